#pragma once
// The trend view of the monthly ledger page: for the page's year, every vehicle's compact
// trend card (with a banner for vehicles whose repair cost keeps rising), or one vehicle's
// detail (line chart by dimension, nine small bar charts, the month-over-month table). The
// chosen vehicle and the dimension live as long as the view; a new year keeps both.
#include "app_export.h"
#include "models/ledger.h"
#include "providers/ledger_provider.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class AsyncView;
class ChipRow;
class EmptyState;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class RefreshButton;
class Store;
class TrendChart;
class TrendOverviewList;

class APP_EXPORT TrendView : public QWidget {
    Q_OBJECT
public:
    // `yearChip` (the page's year choice) goes into the view's top bar and belongs to the view
    // until the page takes it back with takeYearChip().
    TrendView(Store& store, const QString& year, QWidget* yearChip = nullptr, QWidget* parent = nullptr);
    ~TrendView() override;

    void setYear(const QString& year);
    QString year() const { return m_year; }
    QWidget* takeYearChip();

    std::optional<qint64> chosenVehicle() const { return m_vehicle; }
    void chooseVehicle(std::optional<qint64> vehicleId);
    int dimension() const { return m_dimension; }
    void setDimension(int dimension);
    TrendFilter currentKey() const { return {m_year, m_vehicle}; }

    // Refetches the query of the current key (F5 and the refresh button); nothing while the
    // view shows an error.
    void refresh();

    AsyncView* body() const { return m_async; }
    TrendOverviewList* overview() const { return m_overview; }
    TrendChart* trendChart() const { return m_chart; }
    QPushButton* backButton() const { return m_back; }
    RefreshButton* refreshButton() const { return m_refresh; }
    EmptyState* emptyState() const { return m_empty; }
    ChipRow* dimensionChips() const { return m_dimensions; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void watchCurrent();
    void render();
    void renderDetail(const VehicleTrend& trend);
    void updateTopBar();
    void paintBackIcon();

    Store& m_store;
    QString m_year;
    std::optional<qint64> m_vehicle;
    int m_dimension = 0;
    std::optional<TrendFilter> m_watched;

    QPointer<QWidget> m_yearChip;
    QWidget* m_topBar;
    QLabel* m_allLabel;
    QPushButton* m_back;
    RefreshButton* m_refresh;
    AsyncView* m_async;
    QStackedWidget* m_pages;
    TrendOverviewList* m_overview;
    EmptyState* m_empty;
    QScrollArea* m_detailScroll;
    QWidget* m_detailSections; // rebuilt for each record
    TrendChart* m_chart;
    ChipRow* m_dimensions;
    std::optional<VehicleTrend> m_shown; // the detail's record
};
