#pragma once
// A small rounded tag: the text in a colour on a faint fill of that colour with a fainter
// border (status pills), or white-on-colour (the "急" tag).
#include "app_export.h"
#include "theme/color_constants.h"

#include <QWidget>

class QPainter;

class APP_EXPORT Pill : public QWidget {
    Q_OBJECT
public:
    enum class Kind {
        Tinted, // text in the colour, fill at 12 %, border at 30 % (both settable)
        Solid,  // text in `foreground` on the colour
    };
    explicit Pill(const QString& text, PaletteColor color = ColorRole::Gold,
                  Kind kind = Kind::Tinted, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    void setColor(PaletteColor color);
    PaletteColor color() const { return m_color; }
    void setForeground(PaletteColor color); // Solid only; white by default
    void setFontPixelSize(int px);
    void setRadius(qreal radius);
    void setFillOpacity(qreal opacity); // Tinted only
    qreal fillOpacity() const { return m_fillOpacity; }
    void setBorderOpacity(qreal opacity); // Tinted only
    qreal borderOpacity() const { return m_borderOpacity; }

    // A tinted pill painted into a list row: its box (text and 8 px on each side) starts at
    // `left` and is centred on `centreY`; `px`-pixel demibold text. The box's width.
    static int paintTinted(QPainter& p, qreal left, qreal centreY, const QString& text, const PaletteColor& color,
                           int px = 12, qreal fillOpacity = 0.12, qreal borderOpacity = 0.3);
    static int tintedWidth(const QString& text, int px = 12);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_text;
    PaletteColor m_color;
    PaletteColor m_foreground{QColor(Qt::white)};
    Kind m_kind;
    int m_px = 12;
    qreal m_radius = -1; // fully rounded
    qreal m_fillOpacity = 0.12;
    qreal m_borderOpacity = 0.3;
};
