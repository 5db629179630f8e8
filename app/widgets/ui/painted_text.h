#pragma once
// A painted one-line text in a palette colour (with its opacity), cut with an ellipsis when
// narrow: for the faded texts a QLabel's "fg" role cannot draw. Follows palette changes.
#include "app_export.h"
#include "theme/color_constants.h"

#include <QWidget>

class APP_EXPORT PaintedText : public QWidget {
    Q_OBJECT
public:
    PaintedText(const QString& text, int px, PaletteColor color, int weight = 400, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return m_text; }
    void setColor(PaletteColor color);
    void setAlignment(Qt::Alignment alignment);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_text;
    PaletteColor m_color;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};
