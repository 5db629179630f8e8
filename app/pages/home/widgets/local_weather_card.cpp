#include "pages/home/widgets/local_weather_card.h"

LocalWeatherCard::LocalWeatherCard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("localWeatherCard"));
    hide();
}

#include "moc_local_weather_card.cpp"
