#pragma once
// A line chart of monthly series over a year: title, a wrapping legend, and a plot that is
// 52 per month wide (at least 320) and scrolls sideways inside the card when wider. Smooth
// curves with a dot per month and a faint area fill; hovering a month lists each series'
// value; a change of data moves the lines over 300 ms. Nothing at all without data.
#include "app_export.h"
#include "theme/color_constants.h"
#include "widgets/charts/chart_geometry.h"
#include "widgets/charts/chart_widget.h"

#include <QList>
#include <QStringList>

class QLabel;
class QScrollArea;
class QVariantAnimation;
class FlowLayout;
class Card;

struct TrendSeries {
    QString name;
    PaletteColor color;
    QList<double> values; // one per month, in month order
};

// The painted plot of a TrendChart (axes, grid, lines, hover lines).
class APP_EXPORT TrendPlotView : public QWidget {
    Q_OBJECT
public:
    explicit TrendPlotView(QWidget* parent = nullptr);

    void setData(const QStringList& labels, const QList<TrendSeries>& series, bool animate);
    void setPlotHeight(int height);
    // The geometry as drawn at the end of any animation.
    charts::TrendPlot plot() const;
    // The month under the pointer, -1 when none.
    int hovered() const { return m_hovered; }
    void setHovered(int position);
    // "总成本: 12345.6", one per series that has a value at `position`.
    QStringList tooltipLines(int position) const;
    QVariantAnimation* animation() const { return m_animation; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent*) override;

private:
    QStringList m_labels;
    QList<TrendSeries> m_series;
    QList<QList<double>> m_from; // the values the lines move from while animating
    charts::ValueAxis m_axis;
    int m_height = 240;
    int m_hovered = -1;
    double m_progress = 1;
    QVariantAnimation* m_animation;
};

class APP_EXPORT TrendChart : public ChartWidget {
    Q_OBJECT
public:
    explicit TrendChart(const QString& title = {}, int height = 240, QWidget* parent = nullptr);

    // Lines move from the values shown before when there were any.
    void setData(const QStringList& labels, const QList<TrendSeries>& series);
    QStringList labels() const { return m_labels; }
    QList<TrendSeries> series() const { return m_series; }
    // No labels, no series, or only empty series: the chart draws nothing and takes no space.
    bool isEmptyChart() const;
    TrendPlotView* plotView() const { return m_plot; }
    QScrollArea* plotScroll() const { return m_scroll; }

    QString chartTitle() const override { return m_title; }
    int itemCount() const override;
    QString itemLabel(int index) const override;
    QString itemValue(int index) const override;

private:
    void rebuildLegend();

    QString m_title;
    QStringList m_labels;
    QList<TrendSeries> m_series;
    Card* m_card;
    QLabel* m_titleLabel;
    QWidget* m_legend;
    FlowLayout* m_legendFlow;
    QScrollArea* m_scroll;
    TrendPlotView* m_plot;
};
