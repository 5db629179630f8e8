#pragma once
// A plain line chart: y from 0 to a given maximum, one straight polyline per series with a
// filled dot at every point, thin grid lines, no frame, no value labels; labels under the
// points the caller picks. Changes move linearly over a settable duration.
#include "app_export.h"
#include "theme/color_constants.h"
#include "widgets/charts/chart_geometry.h"
#include "widgets/charts/chart_widget.h"

#include <QList>
#include <QStringList>

class ValueTween;

struct LineSeries {
    QString name;
    PaletteColor color;
    QList<double> values; // one per label position
};

class APP_EXPORT LineChart : public ChartWidget {
    Q_OBJECT
public:
    explicit LineChart(QWidget* parent = nullptr);

    void setTitle(const QString& title) { m_title = title; }
    // `labelIndices`: the positions whose label is drawn.
    void setData(const QList<LineSeries>& series, const QStringList& labels, double yMax,
                 const QList<int>& labelIndices);
    const QList<LineSeries>& series() const { return m_series; }
    const QStringList& labels() const { return m_labels; }
    double yMax() const { return m_yMax; }
    void setLineWidth(double width);
    void setDotRadius(double radius);
    void setAnimationDuration(int ms);
    ValueTween* tween() const { return m_tween; }
    // The geometry at the end of any move.
    charts::LineChartLayout layoutNow() const;

    QSize sizeHint() const override { return {300, 150}; }
    QString chartTitle() const override { return m_title; }
    int itemCount() const override { return int(m_series.size()); }
    QString itemLabel(int index) const override;
    QString itemValue(int index) const override; // "03-07: 2, 03-08: 0 ..."

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_title;
    QList<LineSeries> m_series;
    QStringList m_labels;
    QList<int> m_labelIndices;
    double m_yMax = 1;
    double m_lineWidth = 2;
    double m_dotRadius = 3;
    ValueTween* m_tween;
};
