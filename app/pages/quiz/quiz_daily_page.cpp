/*
 * Turns the state of todayQuizProvider into one of the stacked parts and carries the chosen
 * letters through to a graded submission. Every change ends in render(), whether it comes from the
 * store's watch, a tapped option, the navigation buttons or the submit steps, so the members are
 * changed first and the widgets follow from them. The submit steps are static coroutines holding a
 * guarded pointer, because the view can be destroyed while they wait. A successful submission does
 * not show its own grade: it invalidates the providers, and the review appears once the quiz has
 * been read again.
 */
#include "pages/quiz/quiz_daily_page.h"

#include "theme/app_styles.h"
#include "theme/app_theme.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "pages/quiz/quiz_page_parts.h"
#include "providers/quiz_provider.h"
#include "services/http_hooks.h"
#include "services/transport_error.h"
#include "state/store.h"
#include "widgets/quiz/quiz_components.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/card.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

constexpr int kDailyProgressMs = 300;

// An entry of the strip above the quiz: an outlined button with its icon.
FilledActionButton* dailyEntry(const QString& text, const QString& icon, const char* name, QWidget* parent)
{
    auto* entry = new FilledActionButton(text, PaletteColor(Qt::transparent), 34, parent);
    entry->setObjectName(QString::fromLatin1(name));
    entry->setAccessibleName(text);
    entry->setFont(appFont(13, QFont::Medium));
    entry->setBorderColor(PaletteColor(ColorRole::Border));
    entry->setTextColor(PaletteColor(ColorRole::Text2));
    entry->setLeadingIcon(icon);
    entry->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The width is the text's advance in the entry's own font plus 54, so a text 52 wide gives
    // 106. The font has to be set before this line, or the measurement would be for another one.
    entry->setFixedWidth(QFontMetrics(entry->font()).horizontalAdvance(text) + 18 + 8 + 28);
    return entry;
}

// What the option rows were built for: the position, the question and its options.
QString dailyQuestionKey(int index, const QuizQuestion& q)
{
    // The separators keep neighbouring fields apart: options "ab", "c" and "a", "bc" would
    // otherwise join to the same string. The position is part of the key, so the same question at
    // another index still counts as a different set of rows.
    return QString::number(index) + u'\x1f' + QString::number(q.id) + u'\x1f' + q.question + u'\x1f'
           + q.options.join(u'\x1e');
}

} // namespace

// Builds the fixed widgets once; later renders switch between the stacked parts and refill only
// the option rows and the review column.
QuizDailyView::QuizDailyView(const PageContext& ctx, std::function<void()> onLeaderboard, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_onLeaderboard(std::move(onLeaderboard))
{
    setObjectName(QStringLiteral("quizDailyView"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // The practice set and the wrong-answer book, whatever state today's quiz is in.
    auto* entries = new QWidget(this);
    entries->setObjectName(QStringLiteral("quizEntries"));
    auto* entryRow = new QHBoxLayout(entries);
    entryRow->setContentsMargins(16, 10, 16, 6);
    entryRow->setSpacing(10);
    entryRow->addStretch(1);
    m_practice = dailyEntry(QStringLiteral("随机练习"), QStringLiteral("shuffle"), "quizPracticeEntry", entries);
    m_wrongBook = dailyEntry(QStringLiteral("错题本"), QStringLiteral("menu_book"), "quizWrongBookEntry", entries);
    entryRow->addWidget(m_practice);
    entryRow->addWidget(m_wrongBook);
    col->addWidget(entries);
    connect(m_practice, &QPushButton::clicked, this, [this] {
        if (m_ctx.router)
            m_ctx.router->push(QStringLiteral("/quiz/practice"));
    });
    connect(m_wrongBook, &QPushButton::clicked, this, [this] {
        if (m_ctx.router)
            m_ctx.router->push(QStringLiteral("/quiz/wrong"));
    });

    auto* body = new QWidget(this);
    // The stacked layout shows one part at a time, and the first one added, the loading part, is
    // current until render() picks another.
    m_stack = new QStackedLayout(body);
    col->addWidget(body, 1);

    m_loading = quizLoadingPart(body);
    m_stack->addWidget(m_loading);
    m_errorHost = quizErrorHolder(body);
    m_stack->addWidget(m_errorHost);

    m_empty = new EmptyState(QStringLiteral("今日暂无题目"), QStringLiteral("quiz"), body);
    m_empty->setObjectName(QStringLiteral("quizDailyEmpty"));
    m_stack->addWidget(m_empty);

    // The question flow: progress, category and position, the question, the bottom bar.
    m_flow = new QWidget(body);
    m_flow->setObjectName(QStringLiteral("quizFlow"));
    auto* flowCol = new QVBoxLayout(m_flow);
    flowCol->setContentsMargins(0, 0, 0, 0);
    flowCol->setSpacing(0);
    const QuizQuestionParts parts = addQuizQuestionParts(flowCol, m_flow, kDailyProgressMs);
    m_progress = parts.progress;
    m_category = parts.category;
    m_position = parts.position;
    m_questionText = parts.questionText;
    m_options = parts.options;
    parts.column->addStretch(1);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 8, 16, 14);
    bar->setSpacing(12);
    m_prev = new QPushButton(QStringLiteral("上一题"), m_flow);
    m_prev->setObjectName(QStringLiteral("quizPrevious"));
    m_prev->setProperty("variant", QStringLiteral("outlined"));
    m_prev->setCursor(Qt::PointingHandCursor);
    m_prev->setMinimumWidth(112);
    bar->addWidget(m_prev);
    bar->addStretch(1);
    m_next = new QPushButton(QStringLiteral("下一题"), m_flow);
    m_next->setObjectName(QStringLiteral("quizNext"));
    m_next->setCursor(Qt::PointingHandCursor);
    m_next->setMinimumWidth(112);
    bar->addWidget(m_next);
    m_submit = new FilledActionButton(QStringLiteral("提交"), PaletteColor(ColorRole::Gold), 42, m_flow);
    m_submit->setObjectName(QStringLiteral("quizSubmit"));
    m_submit->setTextColor(PaletteColor(ColorRole::Bg));
    m_submit->setLeadingIcon(QStringLiteral("check"));
    m_submit->setSpinningText(QStringLiteral("提交中..."));
    m_submit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_submit->setFixedWidth(150);
    bar->addWidget(m_submit);
    flowCol->addLayout(bar);
    m_stack->addWidget(m_flow);
    connect(m_prev, &QPushButton::clicked, this, [this] { goTo(m_index - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { goTo(m_index + 1); });
    // The flag is tested here and again inside the steps, since a confirmation dialog can stay
    // open between the click and the sending.
    connect(m_submit, &QPushButton::clicked, this, [this] {
        if (!m_submitting)
            spawn(this, handleSubmitSteps(this, m_ctx.store));
    });

    // The review, rebuilt for each result.
    const QuizScrollColumn review = quizScrollColumn(QStringLiteral("quizReview"), body);
    m_review = review.scroll;
    m_reviewColumn = review.column;
    m_reviewColumn->setSpacing(12);
    m_stack->addWidget(m_review);

    if (m_ctx.store) {
        // The quiz may have been taken on another device, or the day changed, since it was read.
        m_ctx.store->invalidate(todayQuizProvider);
        // Each later change of the provider comes back through render(); this is how an
        // invalidation made by the retry button or by a submission reaches the screen.
        m_ctx.store->watch(todayQuizProvider, this, [this] { render(); });
    }
    // Shows the state as it stands now. Without a store render() returns at once and the loading
    // part stays.
    render();
}

QString QuizDailyView::unansweredText(const QList<int>& numbers)
{
    QStringList parts;
    for (int n : numbers)
        parts << QString::number(n);
    return QStringLiteral("第 ") + parts.join(QStringLiteral(", ")) + QStringLiteral(" 题尚未作答，确定提交吗？");
}

QWidget* QuizDailyView::currentPart() const { return m_stack->currentWidget(); }

QList<QuizOptionTile*> QuizDailyView::optionTiles() const { return quizWidgetsIn<QuizOptionTile>(m_options); }

// Picks the part to show, in a fixed order: loading, then error, then the value. The value may be
// used only after the first two checks have passed.
void QuizDailyView::render()
{
    if (!m_ctx.store)
        return;
    const QueryState<TodayQuiz>& q = m_ctx.store->read(todayQuizProvider);
    if (q.isLoading()) {
        m_stack->setCurrentWidget(m_loading);
        return;
    }
    if (q.hasError()) {
        showError(q.errorMessage());
        return;
    }
    const TodayQuiz& today = q.value();
    // A finished quiz needs both the flag and a result to show the review. Otherwise a non-empty
    // question list opens the flow, and a missing or empty list gives the empty part. showFlow()
    // relies on this for having at least one question.
    if (today.done && today.result)
        showReview(*today.result);
    else if (today.questions && !today.questions->isEmpty())
        showFlow(*today.questions);
    else
        m_stack->setCurrentWidget(m_empty);
}

void QuizDailyView::showError(const QString& message)
{
    Store* store = m_ctx.store;
    // The retry only invalidates the provider; the watch then brings the new state to render().
    // The pointer cannot be null here, as render() returns earlier without a store.
    showQuizError(m_errorHost, message, [store] { store->invalidate(todayQuizProvider); });
    m_stack->setCurrentWidget(m_errorHost);
}

// Brings the flow in line with the members. It runs for every tap as well as for new data, so it
// must keep the position and the letters already chosen.
void QuizDailyView::showFlow(const QList<QuizQuestion>& questions)
{
    // An idempotency key belongs to one sheet, so another set of questions must not be sent under
    // it. The comparison has to come before m_questions is overwritten on the next line.
    if (questions != m_questions)
        m_sheetKey.clear();
    m_questions = questions;
    const int n = int(questions.size());
    // There is one slot per question, empty until a letter is chosen; the lookup by m_index below
    // depends on that. After a graded submission the list has been cleared, so its size 0 differs
    // from n and fresh slots are made.
    if (m_answers.size() != n)
        m_answers = QList<std::optional<QString>>(n);
    // Keeps the index valid if the set has become shorter: index 7 in a set of 5 becomes 4. The
    // upper bound is never negative because n is at least 1.
    m_index = qBound(0, m_index, n - 1);
    const QuizQuestion& q = questions[m_index];

    m_progress->setProgress(m_index, n);
    m_category->setText(q.category);
    showQuizPosition(m_position, m_index, n);
    m_questionText->setText(q.question);

    const std::optional<QString>& chosen = m_answers[m_index];
    const auto stateOf = [&chosen](const QString& letter) {
        return chosen && *chosen == letter ? QuizOptionState::Selected : QuizOptionState::Normal;
    };
    const QString key = dailyQuestionKey(m_index, q);
    // Rows are rebuilt only when the position or the question's content changes. Choosing a letter
    // leaves the key as it was and merely updates the states, so the tile being tapped is not
    // removed in the middle of its own callback.
    if (key != m_shownQuestion) {
        clearQuizColumn(m_options);
        for (int i = 0; i < q.options.size(); ++i) {
            const QString letter = quizOptionLetter(i);
            m_options->addWidget(new QuizOptionTile(letter, q.options[i], stateOf(letter),
                                                    [this, letter] { choose(letter); }, m_options->parentWidget()));
        }
        // Recorded after the rebuild, so the next render of the same question takes the cheaper
        // branch. The tab order is set again because the new tiles were created after the buttons
        // that follow them on screen.
        m_shownQuestion = key;
        orderTabByLayout(this);
    } else {
        for (QuizOptionTile* tile : optionTiles())
            tile->setState(stateOf(tile->letter()));
    }

    // The submit button takes the place of the next button on the last question. In a set of one
    // question neither navigation button shows, only submit.
    const bool last = m_index == n - 1;
    m_prev->setVisible(m_index > 0);
    m_next->setVisible(!last);
    m_submit->setVisible(last);
    m_submit->setEnabled(!m_submitting);
    m_submit->setSpinning(m_submitting);
    m_submit->setText(m_submitting ? QStringLiteral("提交中...") : QStringLiteral("提交"));
    m_stack->setCurrentWidget(m_flow);
}

void QuizDailyView::showReview(const QuizResult& result)
{
    // The part is switched before the comparison, so an unchanged result still comes to the front
    // without its cards being built again.
    m_stack->setCurrentWidget(m_review);
    if (m_shownResult == result)
        return;
    m_shownResult = result;
    clearQuizColumn(m_reviewColumn);
    QWidget* host = m_reviewColumn->parentWidget();
    const qint64 percent = QuizScoreCard::percentage(result.score, result.total);
    // Both values go into one arg() call, which fills the markers in a single pass, so text inside
    // the date cannot be mistaken for a marker. The percent sign after the first marker is
    // literal: 80 reads as 80%.
    const QString subtitle = QStringLiteral("正确率 %1% · %2 · 今日已完成").arg(QString::number(percent), result.quizDate);
    m_reviewColumn->addWidget(new QuizScoreCard(result.score, result.total, subtitle, std::nullopt, host));
    QLabel* heading = roleLabel(QStringLiteral("答题详情"), 16, "text", host, QFont::DemiBold);
    heading->setObjectName(QStringLiteral("quizReviewHeading"));
    m_reviewColumn->addWidget(heading);
    m_reviewColumn->addWidget(new QuizAnswerReviewList(result.answers, host));
    auto* toBoard = new FilledActionButton(QStringLiteral("查看排行榜"), PaletteColor(Qt::transparent), 44, host);
    toBoard->setObjectName(QStringLiteral("quizShowLeaderboard"));
    toBoard->setAccessibleName(QStringLiteral("查看排行榜"));
    toBoard->setBorderColor(PaletteColor(ColorRole::Border));
    toBoard->setTextColor(PaletteColor(ColorRole::Text));
    toBoard->setLeadingIcon(QStringLiteral("leaderboard"));
    connect(toBoard, &QPushButton::clicked, this, [this] {
        if (m_onLeaderboard)
            m_onLeaderboard();
    });
    m_reviewColumn->addWidget(toBoard);
    m_reviewColumn->addStretch(1);
    orderTabByLayout(this);
}

// Records the letter for the current question, replacing any earlier choice, and lets render()
// move the highlight.
void QuizDailyView::choose(const QString& letter)
{
    if (m_index < 0 || m_index >= m_answers.size())
        return;
    m_answers[m_index] = letter;
    render();
}

// Ignores an index outside the set. The answers are left alone, so returning to a question shows
// its letter selected again.
void QuizDailyView::goTo(int index)
{
    if (index < 0 || index >= m_questions.size())
        return;
    m_index = index;
    render();
}

// Collects the gaps, asks if there are any, then hands a finished sheet to doSubmitSteps().
QCoro::Task<> QuizDailyView::handleSubmitSteps(QPointer<QuizDailyView> self, Store* store)
{
    if (!self || !store || self->m_submitting)
        co_return;
    QList<int> unanswered;
    // Positions are turned into the numbers users see: gaps at indexes 0 and 2 are reported as 1
    // and 3. value() gives an empty answer for an index beyond the list, which counts as a gap
    // too.
    for (int i = 0; i < self->m_questions.size(); ++i) {
        const std::optional<QString> a = self->m_answers.value(i);
        if (!a || a->isEmpty())
            unanswered << i + 1;
    }
    if (!unanswered.isEmpty()) {
        ConfirmOptions options;
        options.confirmText = QStringLiteral("确定提交");
        options.cancelText = QStringLiteral("继续答题");
        const std::optional<bool> go =
            co_await confirmDialog(self, QStringLiteral("提示"), unansweredText(unanswered), options);
        // While the dialog was open the view may have gone or another submission may have begun,
        // so both are checked again. An empty optional counts as a no.
        if (!self || !go.value_or(false) || self->m_submitting)
            co_return;
    }
    // The sheet is built after the dialog and passed on by value, so later changes to the view do
    // not alter what is being sent.
    QList<QuizSheetAnswer> sheet = quizAnswerSheet(self->m_questions, self->m_answers);
    co_await doSubmitSteps(self, store, std::move(sheet));
}

QCoro::Task<> QuizDailyView::doSubmitSteps(QPointer<QuizDailyView> self, Store* store, QList<QuizSheetAnswer> sheet)
{
    // The fresh key is used only when no earlier attempt left one. After a lost answer m_sheetKey
    // is still set, and the retry replaces this key with that one.
    QString key = newIdempotencyKey();
    if (self) {
        if (self->m_sheetKey.isEmpty())
            self->m_sheetKey = key;
        key = self->m_sheetKey;
        // The flag is set before the request is awaited; the render then disables the button and
        // starts its spinner, and further submit steps return early.
        self->m_submitting = true;
        self->render();
    }
    QuizActions actions = store->read(quizActionsProvider);
    std::exception_ptr failure;
    try {
        // The review comes from the reloaded quiz, not from this answer.
        const QuizResult graded = co_await actions.submitQuiz(sheet, key);
        Q_UNUSED(graded);
    } catch (...) {
        // Only stores the exception, so that success and failure share the code below that
        // releases the view.
        failure = std::current_exception();
    }
    // The server's answer came, graded or refused; after a network failure it may have graded
    // the sheet all the same, so a retry goes under the same key.
    const bool answered = !failure || !isNetworkFailure(failure);
    if (answered && self)
        self->m_sheetKey.clear();
    if (!failure) {
        invalidateAfterDailyQuiz(*store);
        // With the list emptied and the index at 0, a later set starts at its first question with
        // nothing chosen.
        if (self) {
            self->m_answers.clear();
            self->m_index = 0;
        }
    } else {
        // A refusal ("今日已完成答题", a sheet taken elsewhere) leaves today's quiz as the server
        // has it now: read it again rather than offer a submission that can never go through.
        if (answered)
            store->invalidate(todayQuizProvider);
        // The letters and the position are kept on failure, so after a network error the same
        // sheet can be sent again without answering anew.
        if (self)
            showDangerSnackBar(self, errorText(failure));
    }
    if (self) {
        // Runs after success and failure alike; without it the submit button would stay disabled.
        self->m_submitting = false;
        self->render();
    }
}

QuizDailyPage::QuizDailyPage(const PageContext& ctx, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("quizDailyPage"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new AppBar(QStringLiteral("每日一测"), ctx.router, this));
    // The pointer is copied out because the callback outlives this constructor, while ctx is only
    // a reference to the caller's object.
    Router* router = ctx.router;
    m_view = new QuizDailyView(
        ctx,
        [router] {
            if (router)
                router->push(QStringLiteral("/quiz/leaderboard"));
        },
        this);
    col->addWidget(m_view, 1);
}

#include "moc_quiz_daily_page.cpp"
