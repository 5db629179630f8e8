#pragma once
// A small titled bar chart of one monthly series, its scale raised to a nice number; each bar
// carries its value ("¥1235": the unit first) and its label, both cut with an ellipsis when
// they do not fit. Also the spark cell: a tiny bar strip with a caption.
#include "app_export.h"
#include "theme/color_constants.h"
#include "widgets/charts/chart_widget.h"

#include <QList>
#include <QRectF>
#include <QStringList>

struct BarItem {
    QString label;
    double value = 0;
    PaletteColor color;
};

struct APP_EXPORT SimpleBarChartData {
    QList<BarItem> items;
    QString title;
    QString unit;
    int decimals = 0;

    // One item per value, with the label at the same position and the per-bar colour there
    // when `colors` reaches that far, else `defaultColor`.
    static SimpleBarChartData fromLabels(const QStringList& labels, const QList<double>& values,
                                         const QString& title, const QString& unit, PaletteColor defaultColor,
                                         const QList<PaletteColor>& colors = {}, int decimals = 0);
};

// Where each part of a bar chart goes in a widget `width` wide.
struct APP_EXPORT BarChartLayout {
    struct Column {
        QRectF bar;
        QRectF valueRect;
        QRectF labelRect;
        QString valueText; // full text; painted cut to valueRect
    };
    double axisTop = 1;
    QRectF titleRect;
    double baseline = 0; // y of the common base line
    QList<Column> columns;
    int height = 0; // the widget's whole height; 0 without items
};
APP_EXPORT BarChartLayout barChartLayout(const SimpleBarChartData& data, double width);

class APP_EXPORT SimpleBarChart : public ChartWidget {
    Q_OBJECT
public:
    explicit SimpleBarChart(const SimpleBarChartData& data = {}, QWidget* parent = nullptr);

    void setData(const SimpleBarChartData& data);
    const SimpleBarChartData& data() const { return m_data; }
    BarChartLayout layoutNow() const { return barChartLayout(m_data, width()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QString chartTitle() const override { return m_data.title; }
    int itemCount() const override { return int(m_data.items.size()); }
    QString itemLabel(int index) const override;
    QString itemValue(int index) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    SimpleBarChartData m_data;
};

// A cell 80 wide on surface2: one bar per value in a 46 high strip, the caption under it.
class APP_EXPORT SparkCell : public ChartWidget {
    Q_OBJECT
public:
    SparkCell(const QString& caption, const QList<double>& values, PaletteColor color,
              const QStringList& labels = {}, QWidget* parent = nullptr);

    QList<double> barHeights() const; // as drawn
    QString caption() const { return m_caption; }
    QSize sizeHint() const override;

    QString chartTitle() const override { return m_caption; }
    int itemCount() const override { return int(m_values.size()); }
    QString itemLabel(int index) const override { return m_labels.value(index); }
    QString itemValue(int index) const override;

    // Paints a cell into `rect` (80 × cellHeight()): the widget uses it, and so do delegates
    // that draw cards without widgets.
    static void paintCell(QPainter& painter, const QRectF& rect, const QString& caption,
                          const QList<double>& values, const QColor& color, const QFont& font);
    static int cellHeight();
    static constexpr int kWidth = 80;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_caption;
    QList<double> m_values;
    PaletteColor m_color;
    QStringList m_labels;
};
