#pragma once
// A ring chart: the slices above 0 clockwise from the top with small gaps and no labels, each
// shaded toward a darker tone of its colour; one full grey ring when no slice is above 0. Two
// centre texts (large bold over small). Changes move linearly over a settable duration.
#include "app_export.h"
#include "theme/color_constants.h"
#include "widgets/charts/chart_geometry.h"
#include "widgets/charts/chart_widget.h"

#include <QList>

class ValueTween;

struct DonutSlice {
    QString label;
    double value = 0;
    PaletteColor color;
};

class APP_EXPORT DonutChart : public ChartWidget {
    Q_OBJECT
public:
    explicit DonutChart(QWidget* parent = nullptr);

    void setTitle(const QString& title) { m_title = title; }
    void setSlices(const QList<DonutSlice>& slices);
    const QList<DonutSlice>& slices() const { return m_slices; }
    void setCentreTexts(const QString& primary, const QString& secondary);
    QString primaryText() const { return m_primary; }
    QString secondaryText() const { return m_secondary; }
    void setAnimationDuration(int ms);
    ValueTween* tween() const { return m_tween; }
    // The geometry at the end of any move.
    charts::DonutLayout layoutNow() const;

    QSize sizeHint() const override { return {150, 150}; }
    QString chartTitle() const override { return m_title; }
    int itemCount() const override { return int(m_slices.size()); }
    QString itemLabel(int index) const override;
    QString itemValue(int index) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_title;
    QList<DonutSlice> m_slices;
    QString m_primary;
    QString m_secondary;
    ValueTween* m_tween;
};

// A colour blended `amount` of the way toward black, alpha kept.
APP_EXPORT QColor darkenTowardBlack(const QColor& color, double amount);
