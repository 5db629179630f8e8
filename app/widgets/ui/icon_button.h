#pragma once
// A square tool button that shows one icon of the icon font in a palette colour (repainted
// with the active palette); its tooltip is also its accessible name.
#include "app_export.h"
#include "theme/color_constants.h"

#include <QToolButton>

class APP_EXPORT IconButton : public QToolButton {
    Q_OBJECT
public:
    IconButton(const QString& iconName, const PaletteColor& color, const QString& tooltip, int size = 36,
               QWidget* parent = nullptr);

    QString iconName() const { return m_icon; }
    void setIconName(const QString& name)
    {
        m_icon = name;
        update();
    }
    QColor iconColor() const { return m_color.resolve(); }
    // The icon's side in pixels; 0 (the default): 56 % of the button's.
    void setGlyphPixelSize(int pixels)
    {
        m_glyph = pixels;
        update();
    }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QString m_icon;
    PaletteColor m_color;
    int m_glyph = 0;
};
