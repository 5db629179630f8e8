#pragma once
// A horizontal track with its filled part: the share of the width (held between a settable
// minimum and 1) in a left-to-right gradient from a colour to that colour 35 % toward black.
#include "app_export.h"
#include "theme/color_constants.h"
#include "widgets/charts/chart_widget.h"

class APP_EXPORT BarTrack : public ChartWidget {
    Q_OBJECT
public:
    explicit BarTrack(QWidget* parent = nullptr);

    void setTitle(const QString& title) { m_title = title; }
    void setValueText(const QString& text) { m_valueText = text; }
    // The value's share of `scale`, held between the minimum and 1.
    void setValue(double value, double scale);
    double fraction() const { return m_fraction; }
    void setMinimumFraction(double minimum) { m_minimum = minimum; }
    void setColor(PaletteColor color);
    // The filled part as painted now.
    QRectF filledRect() const;

    QSize sizeHint() const override { return {120, 8}; }
    QString chartTitle() const override { return m_title; }
    int itemCount() const override { return 1; }
    QString itemLabel(int) const override { return m_title; }
    QString itemValue(int) const override { return m_valueText; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_title;
    QString m_valueText;
    double m_fraction = 0;
    double m_minimum = 0;
    PaletteColor m_color{ColorRole::Gold};
};
