#pragma once
// "/admin/export": the repair orders and the repair cost report, each narrowed by its own bar
// of filters and downloadable as a spreadsheet of those filters. Two tabs; a tab shown again
// starts with every filter at "all", while the results it fetched stay cached for the visit.
// Opening the page drops the results of earlier visits, so new orders and costs show up.
#include "app_export.h"
#include "navigation/router.h"
#include "models/vehicle_archive.h"
#include "services/admin_service.h"
#include "services/export_body.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QDate>
#include <QListView>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AsyncView;
class DateFilterButton;
class FilledActionButton;
class FilterBox;
class QLabel;
class QStackedLayout;
class QTabBar;
class QVBoxLayout;
class Store;
template<class T>
class ListQueryView;

// What each export posts: only the filters that are set, in the order its export reads them;
// ids as integers. {} when every filter is at "all".
APP_EXPORT ExportBody exportOrdersBody(const ExportFilter& filter);
APP_EXPORT ExportBody costReportBody(const CostFilter& filter);

// The archive's distinct non-empty plates, and vehicle types, sorted by character code.
APP_EXPORT QStringList archivePlateChoices(const QList<VehicleArchive>& archive);
APP_EXPORT QStringList archiveTypeChoices(const QList<VehicleArchive>& archive);

// The three rows of three equal cells above a tab's result: the two date boxes and the first
// drop-down (the status, or the repair type), department, repair shop and vehicle, vehicle
// type, driver and "下载XLSX". A change of any filter emits changed().
class APP_EXPORT ExportFilterBar : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Orders, Cost };
    ExportFilterBar(Store& store, Kind kind, QWidget* parent = nullptr);

    ExportFilter ordersFilter() const;
    CostFilter costFilter() const;

    // Opens the picker on the set date (or today); a picked date replaces it.
    QCoro::Task<void> pickDate(bool start);
    void setDate(bool start, std::optional<QDate> date);

    DateFilterButton* dateBox(bool start) const { return start ? m_startBox : m_endBox; }
    // The status (orders) or the repair type (cost).
    FilterBox* firstFilter() const { return m_firstFilter; }
    FilterBox* departmentFilter() const { return m_departmentFilter; }
    FilterBox* shopFilter() const { return m_shopFilter; }
    FilterBox* plateFilter() const { return m_plateFilter; }
    FilterBox* vehicleTypeFilter() const { return m_typeFilter; }
    FilterBox* driverFilter() const { return m_driverFilter; }
    FilledActionButton* exportButton() const { return m_exportButton; }

Q_SIGNALS:
    void changed();

private:
    void renderChoices();
    FilterBox* addFilter(const QString& name, const QString& accessibleName, int row, int column,
                         std::function<void(const QVariant&)> set);

    Store& m_store;
    Kind m_kind;
    std::optional<QDate> m_start;
    std::optional<QDate> m_end;
    std::optional<QString> m_first; // status code, or "internal" / "external"
    std::optional<qint64> m_shopId;
    std::optional<qint64> m_departmentId;
    std::optional<QString> m_plate;
    std::optional<QString> m_vehicleType;
    QString m_driver; // empty: all drivers

    DateFilterButton* m_startBox;
    DateFilterButton* m_endBox;
    FilterBox* m_firstFilter;
    FilterBox* m_departmentFilter;
    FilterBox* m_shopFilter;
    FilterBox* m_plateFilter;
    FilterBox* m_typeFilter;
    FilterBox* m_driverFilter;
    FilledActionButton* m_exportButton;
};

// The orders of the result, one painted card per row, built only as rows come into view.
class APP_EXPORT ExportOrdersModel : public QAbstractListModel {
    Q_OBJECT
public:
    // A row's texts as shown: number, status, plate · driver · department, the costs, the total.
    enum Part { OrderNo, Status, Who, Costs, Total };
    static QStringList texts(const ExportOrder& order);

    using QAbstractListModel::QAbstractListModel;
    void setOrders(const QList<ExportOrder>& orders);
    int rowCount(const QModelIndex& parent = {}) const override;
    // Display and accessible text: the row's texts joined by blanks; Qt::UserRole: texts().
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<ExportOrder> m_orders;
};

class APP_EXPORT ExportOrdersTab : public QWidget {
    Q_OBJECT
public:
    explicit ExportOrdersTab(Store& store, QWidget* parent = nullptr);
    ~ExportOrdersTab() override;

    ExportFilterBar* filters() const { return m_filters; }
    ExportFilter key() const { return m_filters->ordersFilter(); }
    AsyncView* resultView() const { return m_view; }
    QLabel* countLine() const { return m_count; }
    QLabel* emptyText() const { return m_empty; }
    QListView* list() const { return m_list; }
    ExportOrdersModel* rows() const { return m_model; }

    QCoro::Task<void> exportXlsx();

private:
    void watchResult();
    void showOrders(const QList<ExportOrder>& orders);

    Store& m_store;
    ExportFilterBar* m_filters;
    AsyncView* m_view;
    QStackedLayout* m_stack;
    QLabel* m_count;
    QLabel* m_empty;
    QListView* m_list;
    ExportOrdersModel* m_model;
    std::optional<ExportFilter> m_watched;
    std::unique_ptr<ListQueryView<ExportOrder>> m_query;
};

class APP_EXPORT ExportCostTab : public QWidget {
    Q_OBJECT
public:
    // The detail list shows at most this many items; its title counts them all.
    static constexpr int kShownItems = 25;

    explicit ExportCostTab(Store& store, QWidget* parent = nullptr);

    ExportFilterBar* filters() const { return m_filters; }
    CostFilter key() const { return m_filters->costFilter(); }
    AsyncView* resultView() const { return m_view; }

    QCoro::Task<void> exportXlsx();

private:
    void watchResult();
    void render();
    QWidget* buildReport(const CostReport& report);

    Store& m_store;
    ExportFilterBar* m_filters;
    AsyncView* m_view;
    std::optional<CostFilter> m_watched;
};

class APP_EXPORT ExportPage : public QWidget {
    Q_OBJECT
public:
    explicit ExportPage(const PageContext& ctx, QWidget* parent = nullptr);

    QTabBar* tabBar() const { return m_tabs; }
    // The tab on screen; the other one does not exist.
    ExportOrdersTab* ordersTab() const;
    ExportCostTab* costTab() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void showTab(int index);

    PageContext m_ctx;
    QTabBar* m_tabs;
    QVBoxLayout* m_body;
    QWidget* m_tab = nullptr;
};
