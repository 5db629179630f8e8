/*
 * Shows two tabs: the user's own tasks as cards in status columns, and the tasks handed to others
 * as rows. A change of either provider runs render(), which feeds two queries whose callbacks,
 * showMine() and showAssigned(), rebuild the widgets. The check control, the detail dialog and a
 * drop on a column all end in changeStatus(), which sends the change and moves no card; the board
 * follows when the provider changes. While m_dragged is set, showMine() parks a new list in
 * m_pendingMine, and endDrag() brings it out.
 */
#include "pages/task/task_board_page.h"

#include "theme/app_theme.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "pages/task/task_board_parts.h"
#include "pages/task/task_dialogs.h"
#include "providers/auth_provider.h"
#include "providers/task_provider.h"
#include "state/store.h"
#include "widgets/list_query_view.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/floating_add_button.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/snack_bar.h"

#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

namespace {

// The drop areas end this far above the bottom of the columns' view: room for the headers.
constexpr int kTaskHeaderAllowance = 60;
// Keeps a target worth aiming at when the window is low.
constexpr int kTaskMinDropHeight = 120;

// The area comes back without a parent, so the caller has to put it into a layout, which then owns
// it.
QScrollArea* taskScrollArea(const char* name, Qt::ScrollBarPolicy horizontal, Qt::ScrollBarPolicy vertical)
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QString::fromLatin1(name));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(horizontal);
    scroll->setVerticalScrollBarPolicy(vertical);
    scroll->setProperty("transparentViewport", true);
    return scroll;
}

// An icon and a count text side by side in one colour, shown and hidden together (through the
// text's parent).
QLabel* taskSummaryItem(QHBoxLayout* row, const QString& icon, const char* role, ColorRole color, int weight)
{
    auto* item = new QWidget;
    auto* line = new QHBoxLayout(item);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    line->addWidget(new IconView(icon, 16, color, item));
    QLabel* text = roleLabel(QString(), 13, role, item, weight);
    line->addWidget(text);
    row->addWidget(item);
    return text;
}

} // namespace

TaskBoardPage::TaskBoardPage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("taskBoardPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new AppBar(QStringLiteral("任务看板"), m_ctx.router, this);
    column->addWidget(m_bar);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("taskBoardTabs"));
    m_tabs->setAccessibleName(QStringLiteral("任务看板"));
    m_tabs->addTab(QStringLiteral("我的任务"));
    m_tabs->addTab(QStringLiteral("我派发的"));
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(false);
    column->addWidget(m_tabs);
    m_pages = new QStackedLayout;
    column->addLayout(m_pages, 1);

    // "我的任务": the empty note, or the summary line over the three columns.
    auto* mine = new QWidget;
    m_mineStack = new QStackedLayout(mine);
    m_mineEmpty = new EmptyState(QStringLiteral("今天没有待办，享受清闲 ☕"), QStringLiteral("sticky_note_2"), mine);
    m_mineEmpty->setObjectName(QStringLiteral("taskMineEmpty"));
    m_mineEmpty->setHint(QStringLiteral("点右下角 + 记一笔"));
    m_mineStack->addWidget(m_mineEmpty);
    m_board = new QWidget(mine);
    m_board->setObjectName(QStringLiteral("taskBoard"));
    auto* boardColumn = new QVBoxLayout(m_board);
    boardColumn->setContentsMargins(12, 10, 12, 0);
    boardColumn->setSpacing(8);
    m_summary = new QWidget(m_board);
    m_summary->setObjectName(QStringLiteral("taskSummary"));
    auto* summaryRow = new QHBoxLayout(m_summary);
    summaryRow->setContentsMargins(4, 0, 4, 0);
    summaryRow->setSpacing(4);
    m_dueToday = taskSummaryItem(summaryRow, QStringLiteral("today"), "warning", ColorRole::Warning, QFont::Normal);
    m_dueToday->setObjectName(QStringLiteral("taskDueTodayCount"));
    summaryRow->addSpacing(12);
    m_overdue = taskSummaryItem(summaryRow, QStringLiteral("warning"), "danger", ColorRole::Danger, QFont::Bold);
    m_overdue->setObjectName(QStringLiteral("taskOverdueCount"));
    summaryRow->addStretch(1);
    boardColumn->addWidget(m_summary);
    m_columnsArea = taskScrollArea("taskColumnsArea", Qt::ScrollBarAsNeeded, Qt::ScrollBarAlwaysOff);
    auto* row = new QWidget;
    row->setProperty("transparentViewport", true);
    auto* columnsRow = new QHBoxLayout(row);
    columnsRow->setContentsMargins(0, 0, 0, 0);
    columnsRow->setSpacing(10);
    for (const TaskColumnSpec& spec : taskColumns()) {
        auto* c = new TaskColumn(spec, spec.status == u"done" ? std::optional<int>(3) : std::nullopt, row);
        // Aligned to the top, so a short column keeps its own height instead of being stretched to
        // that of the tallest.
        columnsRow->addWidget(c, 0, Qt::AlignTop);
        m_columns << c;
        connect(c->expandButton(), &QPushButton::clicked, this, [this] {
            // orderTabs() sorts by position, so it waits for the next turn of the event loop to
            // give the layout a chance to place what the click has shown.
            QTimer::singleShot(0, this, [this] { orderTabs(); });
        });
    }
    columnsRow->addStretch(1);
    m_columnsArea->setWidget(row);
    // The drop height depends on the viewport, which also changes without the page, for example
    // when the horizontal scroll bar appears.
    m_columnsArea->viewport()->installEventFilter(this);
    boardColumn->addWidget(m_columnsArea, 1);
    m_mineStack->addWidget(m_board);
    m_mineView = new AsyncView(mine, this);
    m_mineView->setObjectName(QStringLiteral("taskMineView"));
    m_pages->addWidget(m_mineView);

    // "我派发的": the empty note, or one row per task.
    auto* assigned = new QWidget;
    m_assignedStack = new QStackedLayout(assigned);
    m_assignedEmpty = new EmptyState(QStringLiteral("还没派过任务"), QStringLiteral("assignment"), assigned);
    m_assignedEmpty->setObjectName(QStringLiteral("taskAssignedEmpty"));
    m_assignedEmpty->setHint(QStringLiteral("在\"我的任务\"新建时可选择派发给他人"));
    m_assignedStack->addWidget(m_assignedEmpty);
    QScrollArea* list = taskScrollArea("taskAssignedList", Qt::ScrollBarAlwaysOff, Qt::ScrollBarAsNeeded);
    auto* listHolder = new QWidget;
    listHolder->setProperty("transparentViewport", true);
    m_assignedList = new QVBoxLayout(listHolder);
    m_assignedList->setContentsMargins(12, 12, 12, 12);
    m_assignedList->setSpacing(8);
    // This stretch stays the last item; showAssigned() inserts its rows in front of it.
    m_assignedList->addStretch(1);
    list->setWidget(listHolder);
    m_assignedStack->addWidget(list);
    m_assignedView = new AsyncView(assigned, this);
    m_assignedView->setObjectName(QStringLiteral("taskAssignedView"));
    m_pages->addWidget(m_assignedView);

    m_add = new FloatingAddButton(this);
    m_add->setObjectName(QStringLiteral("taskAddButton"));
    m_add->setAccessibleName(QStringLiteral("新建任务"));
    m_add->setToolTip(QStringLiteral("新建任务"));
    connect(m_add, &QToolButton::clicked, this, &TaskBoardPage::openCreateDialog);
    // No first call is needed: the first tab and the first page became current when they were
    // added, and the add button belongs to that tab.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        m_pages->setCurrentIndex(index);
        m_add->setVisible(index == 0);
    });

    // A failed list shows its message alone, without a retry: the page has no refresh.
    const auto failure = [](const QString& message) {
        return prefixedFailure(QStringLiteral("加载失败: "), errorText(message));
    };
    // make_shared records the deleter here, where ListQueryView is a complete type, so the page
    // needs no destructor of its own for it.
    m_mineQuery = std::make_shared<ListQueryView<TaskItem>>(
        m_mineView, failure, [this](const QList<TaskItem>& tasks) { showMine(tasks); }, false);
    m_assignedQuery = std::make_shared<ListQueryView<TaskItem>>(
        m_assignedView, failure, [this](const QList<TaskItem>& tasks) { showAssigned(tasks); }, false);
    m_ctx.store->watch(myTasksProvider, this, [this] { render(); });
    m_ctx.store->watch(assignedTasksProvider, this, [this] { render(); });
    render();
}

// Gives null for a status that no column stands for.
TaskColumn* TaskBoardPage::column(const QString& status) const
{
    for (TaskColumn* c : m_columns)
        if (c->spec().status == status)
            return c;
    return nullptr;
}

// Searches the columns and not the list, so a task whose status has no column gives null although
// the list holds it.
TaskCard* TaskBoardPage::card(qint64 taskId) const
{
    for (TaskColumn* c : m_columns)
        for (TaskCard* card : c->cards())
            if (card->task().id == taskId)
                return card;
    return nullptr;
}

void TaskBoardPage::render()
{
    m_mineQuery->render(m_ctx.store->read(myTasksProvider));
    m_assignedQuery->render(m_ctx.store->read(assignedTasksProvider));
    // Done here and not in the list callbacks, so the counts follow the store even while a drag
    // makes showMine() hold its list back.
    updateTabTitles();
}

void TaskBoardPage::updateTabTitles()
{
    // A list being fetched again keeps its value, and so its count, until the new one arrives.
    const auto title = [](const QString& name, const QueryState<QList<TaskItem>>& q) {
        const QList<TaskItem>* tasks = q.valueOrNull();
        // Five tasks give "我的任务 (5)" and an empty list gives "我的任务 (0)"; the bare name means that
        // no value is there yet.
        return tasks ? QStringLiteral("%1 (%2)").arg(name).arg(tasks->size()) : name;
    };
    const QStringList titles{title(QStringLiteral("我的任务"), m_ctx.store->read(myTasksProvider)),
                             title(QStringLiteral("我派发的"), m_ctx.store->read(assignedTasksProvider))};
    for (int i = 0; i < titles.size(); ++i) {
        // An unchanged title is not set again, which spares the tab bar a new layout.
        if (m_tabs->tabText(i) != titles[i]) {
            m_tabs->setTabText(i, titles[i]);
            m_tabs->setTabToolTip(i, titles[i]);
        }
    }
}

void TaskBoardPage::showMine(const QList<TaskItem>& tasks)
{
    // A rebuild now would replace the card under the pointer, which still has to send dragMoved
    // and dragEnded. A later list overwrites a parked one, so the newest is what remains.
    if (m_dragged) {
        m_pendingMine = tasks;
        return;
    }
    // This list is newer than a parked one. Without the reset, the timer set in endDrag() could
    // put the old list back over it.
    m_pendingMine.reset();
    m_mineStack->setCurrentWidget(tasks.isEmpty() ? static_cast<QWidget*>(m_mineEmpty) : m_board);

    // Tasks of any status count here, those that stand in no column too.
    const auto dueToday = std::count_if(tasks.begin(), tasks.end(), [](const TaskItem& t) { return t.isDueToday(); });
    const auto overdue = std::count_if(tasks.begin(), tasks.end(), [](const TaskItem& t) { return t.isOverdue(); });
    m_dueToday->setText(QStringLiteral("今日到期 %1").arg(dueToday));
    m_overdue->setText(QStringLiteral("逾期 %1").arg(overdue));
    m_dueToday->parentWidget()->setVisible(dueToday > 0);
    m_overdue->parentWidget()->setVisible(overdue > 0);
    m_summary->setVisible(dueToday > 0 || overdue > 0);
    // A count of zero adds an empty text: with 2 due and 0 overdue the join gives "今日到期 2" and a
    // trailing blank, which the trim removes.
    m_summary->setAccessibleName(QStringList{dueToday > 0 ? m_dueToday->text() : QString(),
                                             overdue > 0 ? m_overdue->text() : QString()}
                                     .join(u' ')
                                     .trimmed());

    // Each column goes through the whole list, so its cards keep the list's order, and a task
    // whose status matches no column gets no card.
    for (TaskColumn* c : std::as_const(m_columns)) {
        QList<TaskCard*> cards;
        for (const TaskItem& t : tasks) {
            if (t.status != c->spec().status)
                continue;
            auto* card = new TaskCard(t);
            const qint64 id = t.id;
            const QString next = t.status == u"done" ? QStringLiteral("todo") : QStringLiteral("done");
            // The task is captured by value, since the list it comes from need not outlive this
            // call.
            connect(card, &QAbstractButton::clicked, this, [this, t] { openDetailDialog(t); });
            connect(card->checkButton(), &QAbstractButton::clicked, this, [this, id, next] { changeStatus(id, next); });
            // The card is also the sender, so the connection ends with it and the captured pointer
            // cannot be used after that.
            connect(card, &TaskCard::dragStarted, this, [this, card](QPoint grab) { startDrag(card, grab); });
            connect(card, &TaskCard::dragMoved, this, &TaskBoardPage::moveDrag);
            connect(card, &TaskCard::dragEnded, this, &TaskBoardPage::endDrag);
            cards << card;
        }
        c->setCards(cards);
    }
    // The new cards have no final positions yet, and orderTabs() depends on them.
    QTimer::singleShot(0, this, [this] { orderTabs(); });
}

void TaskBoardPage::showAssigned(const QList<TaskItem>& tasks)
{
    // Deleting a row also takes it out of the layout, so the stretch alone is left.
    qDeleteAll(m_assignedRows);
    m_assignedRows.clear();
    for (const TaskItem& t : tasks) {
        auto* row = new TaskAssignedRow(t);
        // The last index is the stretch: with two rows in place count() is 3, and the new row goes
        // in at 2, just before it.
        m_assignedList->insertWidget(m_assignedList->count() - 1, row);
        m_assignedRows << row;
    }
    // 0 is the empty note and 1 the list, in the order the constructor added them.
    m_assignedStack->setCurrentIndex(tasks.isEmpty() ? 0 : 1);
}

void TaskBoardPage::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    m_add->place();
}

bool TaskBoardPage::eventFilter(QObject* watched, QEvent* event)
{
    // The resize is merely observed; it goes on to the base class, so the viewport still handles
    // it.
    if (watched == m_columnsArea->viewport() && event->type() == QEvent::Resize)
        fitDropAreas();
    return QWidget::eventFilter(watched, event);
}

void TaskBoardPage::fitDropAreas()
{
    // A viewport 500 high gives 440; one 150 high would give 90 and is raised to 120.
    const int height = std::max(kTaskMinDropHeight, m_columnsArea->viewport()->height() - kTaskHeaderAllowance);
    for (TaskColumn* c : std::as_const(m_columns))
        c->setDropHeight(height);
}

void TaskBoardPage::orderTabs()
{
    // Cards are made after the page's skeleton: Tab walks them top to bottom across the
    // columns (left to right at one height), each card followed by its check control, then the
    // expand link, and ends at the add button.
    struct Stop {
        QWidget* widget;
        int top;
        int column;
        int inCard;
    };
    QList<Stop> stops;
    for (int i = 0; i < m_columns.size(); ++i) {
        TaskColumn* c = m_columns[i];
        for (TaskCard* card : c->shownCards()) {
            // Measured against the board, which holds all the columns, so tops from different
            // columns can be compared. The check control shares its card's top, and inCard alone
            // puts it second.
            const int top = card->mapTo(m_board, QPoint(0, 0)).y();
            stops << Stop{card, top, i, 0} << Stop{card->checkButton(), top, i, 1};
        }
        // Asks whether the link is hidden within its column, so the answer also holds while the
        // page itself is not on screen yet.
        if (c->expandButton()->isVisibleTo(c))
            stops << Stop{c->expandButton(), c->expandButton()->mapTo(m_board, QPoint(0, 0)).y(), i, 0};
    }
    std::stable_sort(stops.begin(), stops.end(), [](const Stop& a, const Stop& b) {
        // Cards at height 40 in columns 0 and 1 and another at 110 in column 0 are visited in this
        // order: column 0, column 1, then the one at 110.
        return std::tie(a.top, a.column, a.inCard) < std::tie(b.top, b.column, b.inCard);
    });
    QWidget* previous = m_tabs;
    for (const Stop& s : std::as_const(stops)) {
        // Each call links two neighbours, so the chain grows from the tab bar. Without cards the
        // add button follows the tab bar directly.
        QWidget::setTabOrder(previous, s.widget);
        previous = s.widget;
    }
    QWidget::setTabOrder(previous, m_add);
}

TaskColumn* TaskBoardPage::columnAt(QPoint globalPos) const
{
    // Only where the column can be seen: a column scrolled out of the view takes no drop.
    const QWidget* view = m_columnsArea->viewport();
    if (!view->rect().contains(view->mapFromGlobal(globalPos)))
        return nullptr;
    // The whole column counts, not just its drop area.
    for (TaskColumn* c : m_columns)
        if (c->rect().contains(c->mapFromGlobal(globalPos)))
            return c;
    return nullptr;
}

void TaskBoardPage::startDrag(TaskCard* card, QPoint grab)
{
    // From here on showMine() parks new lists, until endDrag() clears this.
    m_dragged = card;
    m_grab = grab;
    // Removes a ghost left by a drag that had no end; deleting a null pointer does nothing.
    delete m_ghost;
    m_ghost = new TaskDragGhost(card->task().title, this);
    m_ghost->show();
    m_ghost->raise();
}

// With the pointer at (300, 200) in the page, a grab at (20, 10) and the ghost's card at (8, 8)
// inside the ghost, the ghost moves to (272, 182). Its card then starts at (280, 190), again 20
// and 10 from the pointer.
void TaskBoardPage::moveDrag(QPoint globalPos)
{
    if (!m_ghost)
        return;
    // Held where the card was grabbed; the ghost's card sits inside its shadow's room.
    m_ghost->move(mapFromGlobal(globalPos) - m_grab - m_ghost->cardRect().topLeft());
    // Null outside the columns. Each move sets the state of every column, so the one just left
    // loses its highlight.
    TaskColumn* over = columnAt(globalPos);
    for (TaskColumn* c : std::as_const(m_columns))
        c->dropArea()->setHovered(c == over);
}

void TaskBoardPage::endDrag(QPoint globalPos)
{
    // Both values are read before m_dragged is cleared. If it is null by now, the target is null
    // too and no change is sent.
    const qint64 id = m_dragged ? m_dragged->task().id : 0;
    TaskColumn* target = m_dragged ? columnAt(globalPos) : nullptr;
    m_dragged.clear();
    delete m_ghost;
    m_ghost = nullptr;
    for (TaskColumn* c : std::as_const(m_columns))
        c->dropArea()->setHovered(false);
    if (target) {
        // The list as it stands now, which may have changed during the drag.
        const QList<TaskItem>* tasks = m_ctx.store->read(myTasksProvider).valueOrNull();
        // Stays empty when the list has no value or no longer holds the task, and then the drop
        // sends nothing.
        std::optional<QString> status;
        if (tasks)
            for (const TaskItem& t : *tasks)
                if (!status && t.id == id)
                    status = t.status;
        // A drop on the column the task already belongs to asks for no change.
        if (status && *status != target->spec().status)
            changeStatus(id, target->spec().status);
    }
    // The card stays where it was until the lists come back; a list that came meanwhile
    // shows now, after the card under the pointer has done its part.
    if (m_pendingMine) {
        const QList<TaskItem> pending = *m_pendingMine;
        // Checked again when the timer fires: a new drag may have begun, whose own end then shows
        // the parked list, or showMine() may have run with a newer one and cleared it.
        QTimer::singleShot(0, this, [this, pending] {
            if (!m_dragged && m_pendingMine)
                showMine(pending);
        });
    }
}

void TaskBoardPage::changeStatus(qint64 taskId, const QString& status)
{
    // Nothing waits for the result here; sendStatus() reports a failure itself.
    spawn(this, sendStatus(taskId, status));
}

// The status is taken by value, because the coroutine can resume after its caller has returned,
// when a reference might be dangling.
QCoro::Task<void> TaskBoardPage::sendStatus(qint64 taskId, QString status)
{
    // The page may be closed while the request runs; after the wait this tells whether a snack bar
    // can still be shown on it.
    QPointer<TaskBoardPage> self(this);
    const TaskStatusChange change{status};
    std::optional<QString> failure;
    try {
        TaskActions& actions = m_ctx.store->read(taskActionsProvider);
        co_await actions.update(taskId, change);
    } catch (...) {
        // The exception becomes a text inside the handler, where it is still the current one, and
        // is reported below.
        failure = errorText(std::current_exception());
    }
    if (!failure)
        co_return;
    if (self)
        showDangerSnackBar(self, *failure);
    else
        qInfo().noquote() << QStringLiteral("[TaskBoard] 状态修改失败: ") + *failure;
}

void TaskBoardPage::openCreateDialog()
{
    // Read at each click, so the dialog fits the user who is signed in at that moment.
    const bool assign = canAssignTasks(m_ctx.store->read(authProvider).state().user);
    spawn(this, showOverlay(this, new TaskCreateDialog(*m_ctx.store, assign)));
}

void TaskBoardPage::openDetailDialog(const TaskItem& task)
{
    QPointer<TaskBoardPage> self(this);
    // The dialog's choice takes the same path as the check control. The guard makes it do nothing
    // once the page is gone, and the id is all it needs of the task.
    auto* dialog = new TaskDetailDialog(*m_ctx.store, task, [self, id = task.id](const QString& status) {
        if (self)
            self->changeStatus(id, status);
    });
    spawn(this, showOverlay(this, dialog));
}

#include "moc_task_board_page.cpp"
