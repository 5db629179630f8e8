#pragma once
// "/machinery/driver-tasks": the signed-in driver's machinery dispatches. "当前任务" groups the
// assigned tasks by planned day; "历史任务" lists the past ones as the server orders them. A
// card opens the application's detail; its "提前结束" tag ends a running use early, one at a
// time on the page.
#include "app_export.h"
#include "navigation/router.h"
#include "models/machinery.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QListView>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

template<class T>
class ListQueryView;
class AppBar;
class AsyncView;
class QLabel;
class QScrollArea;
class QStackedLayout;
class QTabBar;
class QVBoxLayout;
class RefreshButton;
class SilentAutoRefresh;

// The past tasks, one row each; the accessible text reads the card line by line.
class APP_EXPORT DriverHistoryModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setTasks(const QList<MachineryApplication>& tasks);
    const MachineryApplication& task(int row) const { return m_tasks[row]; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<MachineryApplication> m_tasks;
};

// The past tasks' painted cards, built as they scroll into view.
class APP_EXPORT DriverHistoryView : public QListView {
    Q_OBJECT
public:
    explicit DriverHistoryView(QWidget* parent = nullptr);
    DriverHistoryModel* historyModel() const { return m_model; }
    // The card of `row` and its "提前结束" tag (empty when the task is not active), in the
    // viewport's coordinates.
    QRect cardRect(int row) const;
    QRect tagRect(int row) const;

Q_SIGNALS:
    void openRequested(const MachineryApplication& task);
    void finishRequested(const MachineryApplication& task);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    DriverHistoryModel* m_model;
    int m_pressedRow = -1;
};

class APP_EXPORT DriverTasksPage : public QWidget {
    Q_OBJECT
public:
    struct DayGroup {
        QString label;
        QList<MachineryApplication> tasks;
        bool operator==(const DayGroup&) const = default;
    };
    // The current tasks by the day of their planned start, as of `now`: today first, the other
    // dated days ascending, "日期待定" last; tasks of one day in the server's order.
    static QList<DayGroup> groupByDay(const QList<MachineryApplication>& tasks, const QDateTime& now);

    explicit DriverTasksPage(const PageContext& ctx, QWidget* parent = nullptr);

    AppBar* appBar() const { return m_bar; }
    QTabBar* tabs() const { return m_tabs; }
    RefreshButton* refreshButton() const { return m_refresh; }
    AsyncView* currentArea() const { return m_currentView; }
    AsyncView* historyArea() const { return m_historyView; }
    QLabel* currentEmpty() const { return m_currentEmpty; }
    QLabel* historyEmpty() const { return m_historyEmpty; }
    DriverHistoryView* historyList() const { return m_historyList; }
    SilentAutoRefresh* currentAutoRefresh() const { return m_currentRefresh; }
    SilentAutoRefresh* historyAutoRefresh() const { return m_historyRefresh; }
    // The id of the task whose early end runs now.
    std::optional<qint64> finishingId() const { return m_finishingId; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();
    void render();
    void showCurrent(const QList<MachineryApplication>& tasks);
    void updateRefreshButton();
    void open(const MachineryApplication& task);
    void tagTapped(const MachineryApplication& task);
    QCoro::Task<void> finish(MachineryApplication task);

    PageContext m_ctx;
    std::optional<qint64> m_finishingId;
    AppBar* m_bar;
    RefreshButton* m_refresh;
    QTabBar* m_tabs;
    AsyncView* m_currentView;
    AsyncView* m_historyView;
    QStackedLayout* m_currentStack;
    QStackedLayout* m_historyStack;
    QLabel* m_currentEmpty;
    QLabel* m_historyEmpty;
    QScrollArea* m_currentScroll;
    QVBoxLayout* m_currentColumn;
    DriverHistoryView* m_historyList;
    SilentAutoRefresh* m_currentRefresh;
    SilentAutoRefresh* m_historyRefresh;
    std::shared_ptr<ListQueryView<MachineryApplication>> m_currentQuery;
    std::shared_ptr<ListQueryView<MachineryApplication>> m_historyQuery;
};
