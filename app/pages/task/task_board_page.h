#pragma once
// "/tasks/board": the personal task board. "我的任务" shows the signed-in user's tasks in three
// columns between which cards are dragged (a card's check control marks it done or not done, a
// click opens it to change its status or delete it, the add button creates one); "我派发的"
// lists the tasks the user handed to others. Both lists are watched while the page is shown,
// whichever tab is selected. The board moves a card only once the server's lists come back;
// a failed change shows its message and leaves the board as it was.
#include "app_export.h"
#include "navigation/router.h"
#include "models/task.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

template<class T>
class ListQueryView;
class AppBar;
class AsyncView;
class EmptyState;
class FloatingAddButton;
class QLabel;
class QScrollArea;
class QStackedLayout;
class QTabBar;
class QVBoxLayout;
class TaskCard;
class TaskColumn;
class TaskDragGhost;

class APP_EXPORT TaskBoardPage : public QWidget {
    Q_OBJECT
public:
    explicit TaskBoardPage(const PageContext& ctx, QWidget* parent = nullptr);

    QTabBar* tabs() const { return m_tabs; }
    FloatingAddButton* addButton() const { return m_add; }
    AsyncView* mineView() const { return m_mineView; }
    AsyncView* assignedView() const { return m_assignedView; }
    EmptyState* mineEmpty() const { return m_mineEmpty; }
    EmptyState* assignedEmpty() const { return m_assignedEmpty; }
    // The summary line above the columns; hidden without tasks due today or late.
    QWidget* summary() const { return m_summary; }
    QLabel* dueTodayCount() const { return m_dueToday; }
    QLabel* overdueCount() const { return m_overdue; }
    QList<TaskColumn*> columns() const { return m_columns; }
    TaskColumn* column(const QString& status) const;
    // The card of a task on the board; null when none shows it.
    TaskCard* card(qint64 taskId) const;
    QScrollArea* columnsArea() const { return m_columnsArea; }
    QList<QWidget*> assignedRows() const { return m_assignedRows; }
    // Shown while a card is dragged.
    TaskDragGhost* dragGhost() const { return m_ghost; }

    // Sends {"status": status} for the task without waiting; a failure shows its message.
    void changeStatus(qint64 taskId, const QString& status);
    void openCreateDialog();
    void openDetailDialog(const TaskItem& task);

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    void updateTabTitles();
    void showMine(const QList<TaskItem>& tasks);
    void showAssigned(const QList<TaskItem>& tasks);
    void fitDropAreas();
    void orderTabs();
    TaskColumn* columnAt(QPoint globalPos) const;
    void startDrag(TaskCard* card, QPoint grab);
    void moveDrag(QPoint globalPos);
    void endDrag(QPoint globalPos);
    QCoro::Task<void> sendStatus(qint64 taskId, QString status);

    PageContext m_ctx;
    AppBar* m_bar;
    QTabBar* m_tabs;
    QStackedLayout* m_pages;
    AsyncView* m_mineView;
    QStackedLayout* m_mineStack;
    EmptyState* m_mineEmpty;
    QWidget* m_board;
    QWidget* m_summary;
    QLabel* m_dueToday;
    QLabel* m_overdue;
    QScrollArea* m_columnsArea;
    QList<TaskColumn*> m_columns;
    AsyncView* m_assignedView;
    QStackedLayout* m_assignedStack;
    EmptyState* m_assignedEmpty;
    QVBoxLayout* m_assignedList;
    QList<QWidget*> m_assignedRows;
    FloatingAddButton* m_add;
    std::shared_ptr<ListQueryView<TaskItem>> m_mineQuery;
    std::shared_ptr<ListQueryView<TaskItem>> m_assignedQuery;
    // The drag under way: the card and the ghost following the pointer. A list that arrives
    // meanwhile waits for the drop, so the card under the pointer stays.
    QPointer<TaskCard> m_dragged;
    QPoint m_grab;
    TaskDragGhost* m_ghost = nullptr;
    std::optional<QList<TaskItem>> m_pendingMine;
};
