/*
 * Turns the state of one query, quizLeaderboardProvider, into one of four stacked parts, and wraps
 * that view under an app bar as a page. The constructor builds the parts, then sets a watch whose
 * callback is render(), which reads the query and picks the part; the rows are rebuilt whenever a
 * non-empty value is rendered. A like goes from a row's chip to toggleLikeSteps, which invalidates
 * the provider on success, so the change comes back through the watch and render() instead of
 * being patched into the row.
 */
#include "pages/quiz/quiz_leaderboard_page.h"

#include "theme/app_theme.h"
#include "core/clock.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "pages/quiz/quiz_page_parts.h"
#include "providers/quiz_provider.h"
#include "state/store.h"
#include "widgets/quiz/quiz_components.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/snack_bar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

QuizLeaderboardView::QuizLeaderboardView(Store* store, QWidget* parent) : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("quizLeaderboardView"));
    m_stack = new QStackedLayout(this);

    m_loading = quizLoadingPart(this);
    m_stack->addWidget(m_loading);
    m_errorHost = quizErrorHolder(this);
    m_stack->addWidget(m_errorHost);

    auto* empty = roleLabel(QStringLiteral("本月暂无排行数据"), 14, "text2", this);
    empty->setObjectName(QStringLiteral("quizLeaderboardEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    m_empty = empty;
    m_stack->addWidget(m_empty);

    m_listPage = new QWidget(this);
    auto* listCol = new QVBoxLayout(m_listPage);
    listCol->setContentsMargins(0, 0, 0, 0);
    listCol->setSpacing(0);
    auto* header = new QWidget(m_listPage);
    header->setObjectName(QStringLiteral("quizLeaderboardHeader"));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 12, 20, 4);
    headerRow->setSpacing(8);
    headerRow->addWidget(new IconView(QStringLiteral("emoji_events"), 22, ColorRole::Gold, header));
    m_title = roleLabel(QString(), 16, "text", header, QFont::DemiBold);
    m_title->setObjectName(QStringLiteral("quizLeaderboardTitle"));
    headerRow->addWidget(m_title);
    headerRow->addStretch(1);
    headerRow->addWidget(roleLabel(QStringLiteral("仅每日一测计榜"), 12, "text2", header));
    listCol->addWidget(header);
    const QuizScrollColumn area = quizScrollColumn(QStringLiteral("quizLeaderboardList"), m_listPage);
    m_column = area.column;
    m_column->setSpacing(0); // the cards' shadows keep them apart
    area.scroll->setAccessibleName(QStringLiteral("排行榜"));
    listCol->addWidget(area.scroll, 1);
    m_stack->addWidget(m_listPage);

    // Watching starts after the parts exist, because render() switches between them. The direct
    // call below shows the state the store already has. Without a store it returns at once, and
    // the stack stays on its first widget, the busy part.
    if (m_store)
        m_store->watch(quizLeaderboardProvider, this, [this] { render(); });
    render();
}

QString QuizLeaderboardView::monthText(const QDateTime& localNow)
{
    // The date is taken after the conversion to local time, so the month follows the user's
    // calendar: 2026-03-31 18:00 UTC gives "2026-04" on a machine at UTC+8.
    return localNow.toLocalTime().date().toString(QStringLiteral("yyyy-MM"));
}

QWidget* QuizLeaderboardView::currentPart() const { return m_stack->currentWidget(); }

QList<QuizLeaderboardTile*> QuizLeaderboardView::tiles() const { return quizWidgetsIn<QuizLeaderboardTile>(m_column); }

void QuizLeaderboardView::render()
{
    if (!m_store)
        return;
    const QueryState<QList<QuizLeaderboardEntry>>& q = m_store->read(quizLeaderboardProvider);
    // Loading is tested first and the error second, so value() is reached once neither holds. An
    // empty list has a part of its own, since the list page would show a bare header.
    if (q.isLoading())
        m_stack->setCurrentWidget(m_loading);
    else if (q.hasError())
        showError(q.errorMessage());
    else if (q.value().isEmpty())
        m_stack->setCurrentWidget(m_empty);
    else
        showEntries(q.value());
}

void QuizLeaderboardView::showError(const QString& message)
{
    // The retry captures the store pointer, not the view. It just invalidates the provider, and
    // the watch brings the new state back to render().
    Store* store = m_store;
    showQuizError(m_errorHost, message, [store] { store->invalidate(quizLeaderboardProvider); });
    m_stack->setCurrentWidget(m_errorHost);
}

void QuizLeaderboardView::showEntries(const QList<QuizLeaderboardEntry>& entries)
{
    // Worked out at every build, so a view left open past the month's end likes in the new one.
    const QString month = monthText(Clock::now());
    m_title->setText(month + QStringLiteral(" 排行榜"));

    // The keys stay on the chip of the same row across a reload.
    int focusedRow = -1;
    // The focused row has to be found before the column is cleared: clearing hides the tiles, and
    // a hidden widget loses the keyboard focus. The tiles are in row order, so the index here is
    // also the entry's index.
    const QList<QuizLeaderboardTile*> before = tiles();
    for (int i = 0; i < before.size(); ++i)
        if (before[i]->likeChip()->hasFocus())
            focusedRow = i;
    clearQuizColumn(m_column);
    Store* store = m_store;
    QPointer<QuizLeaderboardView> self(this);
    for (int i = 0; i < entries.size(); ++i) {
        const qint64 userId = entries[i].userId;
        // The handler keeps copies of the user id and month, so a tap likes in the month the title
        // shows, even if the calendar has moved on since this build. `self` is a QPointer because
        // the request may outlast the view.
        auto* tile = new QuizLeaderboardTile(
            i, entries[i], [self, store, userId, month] { spawn(nullptr, toggleLikeSteps(self, store, userId, month)); },
            m_column->parentWidget());
        m_column->addWidget(tile);
        // Focus goes by row and not by user: with row 2 focused, a reload that reorders the list
        // leaves focus on row 2, whoever stands there now. If the new list is shorter than that,
        // no chip is given focus.
        if (i == focusedRow)
            tile->likeChip()->setFocus(Qt::OtherFocusReason);
    }
    m_column->addStretch(1);
    orderTabByLayout(this);
    m_stack->setCurrentWidget(m_listPage);
}

// The parameters are taken by value because the coroutine resumes after the caller has returned;
// they live in its frame until the request is done.
QCoro::Task<> QuizLeaderboardView::toggleLikeSteps(QPointer<QuizLeaderboardView> self, Store* store, qint64 userId,
                                                   QString month)
{
    if (!store)
        co_return;
    QuizActions actions = store->read(quizActionsProvider);
    std::exception_ptr failure;
    try {
        const QString said = co_await actions.likeUser(userId, month);
        Q_UNUSED(said); // the reloaded list shows what changed
    } catch (...) {
        // The exception is kept so that both outcomes are settled below, after the try block. A
        // null `failure` then means the like went through.
        failure = std::current_exception();
    }
    // Success needs the store alone, so it does not look at `self`. The snack bar needs a living
    // widget to appear on, so a failure is dropped once the view has gone.
    if (!failure)
        store->invalidate(quizLeaderboardProvider);
    else if (self)
        showDangerSnackBar(self, errorText(failure));
}

QuizLeaderboardPage::QuizLeaderboardPage(const PageContext& ctx, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("quizLeaderboardPage"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new AppBar(QStringLiteral("排行榜"), ctx.router, this));
    m_view = new QuizLeaderboardView(ctx.store, this);
    col->addWidget(m_view, 1);
}

#include "moc_quiz_leaderboard_page.cpp"
