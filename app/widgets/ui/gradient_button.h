#pragma once
// A button on a gradient (gold → copper unless given), its text in the palette's bg colour.
#include "app_export.h"
#include "theme/color_constants.h"

#include <QPushButton>

class APP_EXPORT GradientButton : public QPushButton {
    Q_OBJECT
public:
    explicit GradientButton(const QString& text, QWidget* parent = nullptr);
    void setIconName(const QString& icon); // drawn before the text
    void setRadius(qreal radius);
    void setFontPixelSize(int px);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    PaletteColor m_from{ColorRole::Gold};
    PaletteColor m_to{ColorRole::Copper};
    PaletteColor m_foreground{ColorRole::Bg};
    QString m_icon;
    qreal m_radius = 8;
    int m_hPadding = 20;
};
