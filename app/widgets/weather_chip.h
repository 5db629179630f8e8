#pragma once
// A small chip of a reading: an icon, a value and an optional label, in a rounded box of the
// secondary surface. Everything is fixed when the chip is made; the colours follow the palette.
#include "app_export.h"
#include "theme/color_constants.h"

#include <QWidget>
#include <optional>

class APP_EXPORT WeatherChip : public QWidget {
    Q_OBJECT
public:
    // `icon` names an icon of the icon font; without `color` the icon takes the secondary text
    // colour.
    WeatherChip(const QString& icon, const QString& value, const std::optional<QString>& label = std::nullopt,
                std::optional<PaletteColor> color = std::nullopt, QWidget* parent = nullptr);

    QString icon() const { return m_icon; }
    QString value() const { return m_value; }
    std::optional<QString> label() const { return m_label; }
    // The icon's colour as painted now.
    QColor iconColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_icon;
    QString m_value;
    std::optional<QString> m_label;
    std::optional<PaletteColor> m_color;
};
