#pragma once
// The local weather above the home page's dashboard. It takes no room while there is no
// weather to show, which for now is always.
#include "app_export.h"

#include <QWidget>

class APP_EXPORT LocalWeatherCard : public QWidget {
    Q_OBJECT
public:
    explicit LocalWeatherCard(QWidget* parent = nullptr);
};
