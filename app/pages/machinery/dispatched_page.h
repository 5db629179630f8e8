#pragma once
// "/machinery/dispatched": the applications a vehicle was dispatched to today, this month or
// this year, with the period's count, revenue and hours as the server sums them.
#include "app_export.h"
#include "navigation/router.h"
#include "models/machinery.h"
#include "pages/machinery/application_list_view.h"
#include "providers/machinery_provider.h"


class AsyncView;
class ChipRow;
class QLabel;
class RefreshButton;

// Each row as it reads: the number, the applicant, the vehicle, the driver ("-" without one),
// the cost and the hours (both 0.00 when the server has none yet).
struct DispatchedRowText {
    QString number;
    QString applicant;
    QString vehicle;
    QString driver;
    QString cost;
    QString hours;
};
APP_EXPORT DispatchedRowText dispatchedRowText(const MachineryApplication& a);

class APP_EXPORT DispatchedRowModel : public ApplicationListModel {
    Q_OBJECT
public:
    using ApplicationListModel::ApplicationListModel;

protected:
    QString accessibleText(const MachineryApplication& a) const override;
};

class APP_EXPORT DispatchedRowView : public ApplicationListView {
    Q_OBJECT
public:
    explicit DispatchedRowView(QWidget* parent = nullptr);
    DispatchedRowModel* rowModel() const { return static_cast<DispatchedRowModel*>(applicationModel()); }
};

class APP_EXPORT DispatchedPage : public QWidget {
    Q_OBJECT
public:
    explicit DispatchedPage(const PageContext& ctx, QWidget* parent = nullptr);

    // The periods of the buttons, in their order: "today", "month", "year".
    static const QStringList& periods();
    // The key the page opens on: one object for every opening, so a second visit finds the
    // cached month at once.
    static const DispatchedListKey& monthKey();

    QString period() const { return m_period; }
    const DispatchedListKey& queryKey() const { return m_key; }

    RefreshButton* refreshButton() const { return m_refresh; }
    ChipRow* periodButtons() const { return m_periods; }
    AsyncView* body() const { return m_view; }
    QLabel* countLabel() const { return m_count; }
    QLabel* revenueLabel() const { return m_revenue; }
    QLabel* hoursLabel() const { return m_hours; }
    DispatchedRowView* rowList() const { return m_list; }
    QLabel* emptyLabel() const { return m_listArea->emptyLabel(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();
    void periodChosen(int index);
    void render();

    PageContext m_ctx;
    QString m_period = QStringLiteral("month");
    DispatchedListKey m_key;

    RefreshButton* m_refresh;
    ChipRow* m_periods;
    AsyncView* m_view;
    QLabel* m_count;
    QLabel* m_revenue;
    QLabel* m_hours;
    ApplicationListArea* m_listArea;
    DispatchedRowView* m_list;
};
