/*
 * Shows the wrong-answer book one page at a time and lets the user review the page on screen or
 * clear the book. The page watches the provider of its current page number; setPage moves that
 * watch, and render() turns the query's state into the busy, error, empty or list part. showList
 * also gathers the questions that the review button hands to QuizFlowPage. Review and clearing run
 * as coroutines that may outlast the page, so they hold guarded pointers, and they end by
 * invalidating providers, which brings the new state back through render().
 */
#include "pages/quiz/quiz_wrong_page.h"

#include "theme/app_theme.h"
#include "core/crash_view.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "pages/quiz/quiz_flow_page.h"
#include "pages/quiz/quiz_page_parts.h"
#include "providers/quiz_provider.h"
#include "state/store.h"
#include "utils/time_fmt.h"
#include "widgets/quiz/quiz_components.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/card.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/icon_button.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// Used to turn the book's total into a number of pages. The entries themselves arrive already
// split, one list for each page number.
constexpr int kWrongPageSize = 20;
constexpr int kWrongMaxPages = 999;

} // namespace

QuizWrongPage::QuizWrongPage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("quizWrongPage"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_bar = new AppBar(QStringLiteral("错题本"), m_ctx.router, this);
    m_clear = new IconButton(QStringLiteral("delete_outline"), PaletteColor(ColorRole::Text2),
                             QStringLiteral("清空错题本"), 36);
    m_clear->setObjectName(QStringLiteral("quizWrongClear"));
    m_bar->addAction(m_clear);
    col->addWidget(m_bar);
    // The coroutine receives guarded pointers to the page and the store, since either may go while
    // the dialog is open or the request is under way.
    connect(m_clear, &QToolButton::clicked, this,
            [this] { spawn(this, confirmClearSteps(this, m_ctx.store)); });

    auto* body = new QWidget(this);
    m_stack = new QStackedLayout(body);
    col->addWidget(body, 1);
    m_loading = quizLoadingPart(body);
    m_stack->addWidget(m_loading);
    m_errorHost = quizErrorHolder(body);
    m_stack->addWidget(m_errorHost);

    auto* empty = new EmptyState(QStringLiteral("还没有错题"), QStringLiteral("done"), body);
    empty->setObjectName(QStringLiteral("quizWrongEmpty"));
    empty->setIconColor(PaletteColor(ColorRole::Success));
    empty->setHint(QStringLiteral("每日一测或练习答错的题会自动收进来"));
    m_empty = empty;
    m_stack->addWidget(m_empty);

    // The list: the header strip, the cards, the bottom bar.
    m_listPart = new QWidget(body);
    m_listPart->setObjectName(QStringLiteral("quizWrongList"));
    auto* listCol = new QVBoxLayout(m_listPart);
    listCol->setContentsMargins(0, 0, 0, 0);
    listCol->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 12, 20, 4);
    header->setSpacing(8);
    header->addWidget(new IconView(QStringLiteral("bookmark"), 20, ColorRole::Gold, m_listPart));
    m_total = roleLabel(QString(), 15, "text", m_listPart, QFont::DemiBold);
    m_total->setObjectName(QStringLiteral("quizWrongTotal"));
    header->addWidget(m_total);
    header->addStretch(1);
    m_pageText = roleLabel(QString(), 13, "text2", m_listPart);
    m_pageText->setObjectName(QStringLiteral("quizWrongPageText"));
    header->addWidget(m_pageText);
    listCol->addLayout(header);
    const QuizScrollColumn area = quizScrollColumn(QStringLiteral("quizWrongScroll"), m_listPart);
    m_scroll = area.scroll;
    m_column = area.column;
    m_column->setSpacing(0); // the cards' shadows keep them apart
    listCol->addWidget(area.scroll, 1);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 8, 16, 14);
    bar->setSpacing(8);
    m_review = new FilledActionButton(QStringLiteral("复习本页"), PaletteColor(ColorRole::Gold), 44, m_listPart);
    m_review->setObjectName(QStringLiteral("quizWrongReview"));
    m_review->setAccessibleName(QStringLiteral("复习本页"));
    m_review->setTextColor(PaletteColor(ColorRole::Bg));
    m_review->setLeadingIcon(QStringLiteral("replay"));
    bar->addWidget(m_review, 1);
    m_prev = new IconButton(QStringLiteral("chevron_left"), PaletteColor(ColorRole::Text), QStringLiteral("上一页"),
                            44, m_listPart);
    m_prev->setObjectName(QStringLiteral("quizWrongPrevious"));
    bar->addWidget(m_prev);
    m_next = new IconButton(QStringLiteral("chevron_right"), PaletteColor(ColorRole::Text), QStringLiteral("下一页"),
                            44, m_listPart);
    m_next->setObjectName(QStringLiteral("quizWrongNext"));
    bar->addWidget(m_next);
    listCol->addLayout(bar);
    m_stack->addWidget(m_listPart);
    connect(m_review, &QPushButton::clicked, this, [this] {
        // The flow page gets a new context with the store and router set and the rest left at its
        // defaults. The page number and questions are passed as they stand at the click, so
        // turning the page later cannot change what is reviewed or which page is reloaded.
        PageContext flowCtx;
        flowCtx.store = m_ctx.store;
        flowCtx.router = m_ctx.router;
        spawn(this, reviewSteps(this, flowCtx, m_page, m_pageQuestions));
    });
    connect(m_prev, &QToolButton::clicked, this, [this] {
        // A turn by the user's own hand allows render() one more automatic step back, should the
        // page they reach be empty.
        m_steppedBack = false;
        setPage(m_page - 1);
    });
    connect(m_next, &QToolButton::clicked, this, [this] {
        m_steppedBack = false;
        setPage(m_page + 1);
    });

    // The watch is tied to one page number. Whoever changes m_page has to move it too, as setPage
    // does, or the page would go on listening to the old query.
    if (m_ctx.store)
        m_ctx.store->watch(quizWrongProvider(m_page), this, [this] { render(); });
    render();
}

// Rounds up: 40 entries give (40 + 19) / 20 = 2 pages, and 41 give 60 / 20 = 3. An empty book
// still counts as one page, so the text never reads "1/0". The upper bound is applied in 64 bits,
// before the narrowing to int: 19981 entries would make 1000 pages and are held at 999.
int QuizWrongPage::pageCount(qint64 total)
{
    const qint64 pages = total <= 0 ? 0 : (total + kWrongPageSize - 1) / kWrongPageSize;
    return int(qBound(qint64(1), pages, qint64(kWrongMaxPages)));
}

QString QuizWrongPage::rightAnswerText(const QuizQuestion& q)
{
    const QString letter = q.answerLetter();
    // Without a letter the answer is shown as it was stored. With one, the option's label follows
    // after a dot, or is left out when it is empty, so no dot is left hanging.
    if (letter.isEmpty())
        return QStringLiteral("正确答案：") + q.answer;
    const QString label = q.optionLabel();
    return QStringLiteral("正确答案：") + letter + (label.isEmpty() ? QString() : QStringLiteral(" · ") + label);
}

QWidget* QuizWrongPage::currentPart() const { return m_stack->currentWidget(); }

// The stretch at the column's end has no widget and is skipped, so the result is the cards in list
// order.
QList<QWidget*> QuizWrongPage::cards() const { return quizWidgetsIn<QWidget>(m_column); }

// Numbers below 1 are ignored, but there is no upper check here: a page past the end comes back
// empty, and render() deals with that. Asking for the current page leaves the watch alone and just
// renders again.
void QuizWrongPage::setPage(int page)
{
    if (!m_ctx.store || page < 1)
        return;
    if (page != m_page) {
        // The old watch has to go while m_page still holds the old number, because that number
        // picks the provider.
        m_ctx.store->unwatch(quizWrongProvider(m_page), this);
        m_page = page;
        m_ctx.store->watch(quizWrongProvider(m_page), this, [this] { render(); });
    }
    render();
}

void QuizWrongPage::render()
{
    if (!m_ctx.store)
        return;
    const QueryState<QuizWrongList>& q = m_ctx.store->read(quizWrongProvider(m_page));
    if (q.isLoading()) {
        m_stack->setCurrentWidget(m_loading);
        return;
    }
    if (q.hasError()) {
        Store* store = m_ctx.store;
        // The retry keeps the number of the page that failed, so it reloads that one whatever
        // m_page has become.
        const int page = m_page;
        showQuizError(m_errorHost, q.errorMessage(), [store, page] { store->invalidate(quizWrongProvider(page)); });
        m_stack->setCurrentWidget(m_errorHost);
        return;
    }
    const QuizWrongList& book = q.value();
    if (book.list.isEmpty()) {
        // A page emptied by a review, with entries left on the pages before it: the book's
        // last page rather than "还没有错题" with no way back.
        const int last = pageCount(book.total);
        // With 41 entries, page 3 holds one. Once a review removes it, the total is 40, the last
        // page is 2, and 2 < 3 leads back there. The flag allows one such step until a page turn,
        // a review or a clearing resets it, so totals that keep shrinking cannot send the page
        // from one empty list to the next.
        if (book.total > 0 && last < m_page && !m_steppedBack) {
            // Set before the call, because setPage renders at once and comes through this same
            // test. That inner render has already chosen the part, hence the return.
            m_steppedBack = true;
            setPage(last);
            return;
        }
        m_stack->setCurrentWidget(m_empty);
        return;
    }
    showList(book);
}

void QuizWrongPage::showList(const QuizWrongList& book)
{
    const int pages = pageCount(book.total);
    m_total->setText(QStringLiteral("共 %1 道错题").arg(book.total));
    m_pageText->setText(QStringLiteral("第 %1/%2 页").arg(m_page).arg(pages));
    m_prev->setVisible(pages > 1);
    m_next->setVisible(pages > 1);
    // On page 1 of 3 only the next button works, on page 3 only the previous one. With a single
    // page both are hidden.
    m_prev->setEnabled(m_page >= 2);
    m_next->setEnabled(m_page < pages);
    // Comes before the comparison below: after a reload with the same content the busy part may be
    // on screen, and the list has to return even though its cards are kept.
    m_stack->setCurrentWidget(m_listPart);
    // An unchanged book keeps its cards, and with them the scroll position and the focus. The
    // texts and buttons above are set regardless, as they also depend on m_page.
    if (m_shown == book)
        return;
    m_shown = book;
    // Refilled in step with the cards, so that the review takes exactly the questions on screen.
    m_pageQuestions.clear();
    clearQuizColumn(m_column);
    QWidget* host = m_column->parentWidget();
    for (const QuizWrongItem& item : book.list) {
        m_pageQuestions << item.question;
        m_column->addWidget(wrongCard(item, host));
    }
    m_column->addStretch(1);
    // New content starts at the top; otherwise a turned page would open at the scroll position of
    // the one before.
    m_scroll->verticalScrollBar()->setValue(0);
    orderTabByLayout(this);
}

// Builds one entry from top to bottom: category and error count, question, right answer, then the
// explanation and the time of the last error. Those last two are added only when they have text,
// so an entry without them leaves no empty rows.
QWidget* QuizWrongPage::wrongCard(const QuizWrongItem& item, QWidget* parent) const
{
    const QuizQuestion& q = item.question;
    auto* card = new Card(parent);
    card->setObjectName(QStringLiteral("quizWrongCard"));
    QVBoxLayout* body = card->body();
    body->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->addWidget(new QuizCategoryTag(q.category, card), 0, Qt::AlignVCenter);
    top->addStretch(1);
    auto* count = new Pill(QStringLiteral("错 %1 次").arg(item.wrongCount), ColorRole::Danger, Pill::Kind::Tinted, card);
    count->setObjectName(QStringLiteral("quizWrongCount"));
    count->setFontPixelSize(11);
    top->addWidget(count, 0, Qt::AlignVCenter);
    body->addLayout(top);
    QLabel* question = roleLabel(q.question, 15, "text", card, QFont::Medium);
    question->setObjectName(QStringLiteral("quizWrongQuestion"));
    question->setWordWrap(true);
    body->addWidget(question);
    QLabel* right = roleLabel(rightAnswerText(q), 14, "success", card, QFont::Medium);
    right->setObjectName(QStringLiteral("quizWrongAnswer"));
    right->setWordWrap(true);
    body->addWidget(right);
    if (!q.explanation.isEmpty()) {
        QLabel* why = roleLabel(QStringLiteral("💡 ") + q.explanation, 13, "text2", card);
        why->setObjectName(QStringLiteral("quizWrongExplanation"));
        why->setWordWrap(true);
        body->addWidget(why);
    }
    if (!item.lastWrongAt.isEmpty()) {
        QLabel* when = roleLabel(QStringLiteral("最近答错：") + TimeFmt::display(item.lastWrongAt), 12, "text2", card);
        when->setObjectName(QStringLiteral("quizWrongWhen"));
        body->addWidget(when);
    }
    card->setAccessibleName(q.question);
    return card;
}

QCoro::Task<> QuizWrongPage::reviewSteps(QPointer<QuizWrongPage> self, PageContext ctx, int page,
                                         QList<QuizQuestion> questions)
{
    // The review can last long, so router and store are held through guarded pointers. The store
    // is tested again after the wait.
    QPointer<Router> router = ctx.router;
    QPointer<Store> store = ctx.store;
    if (!router || !store)
        co_return;
    auto* flow = new QuizFlowPage(ctx, QuizFlowMode::Review, std::nullopt, questions);
    try {
        // Execution stays here until the pushed page delivers its result. An exception is reported
        // and the steps carry on, since answers may have been graded before it and the lists
        // should be reloaded either way.
        co_await router->pushPageForResult(flow);
    } catch (...) {
        reportUiError(std::current_exception());
    }
    // Reset before the invalidation, because the render that follows may find this page emptied by
    // the review and need its step back.
    if (self)
        self->m_steppedBack = false;
    if (store) {
        // Done even if the wrong-answer page has closed, because the providers belong to the
        // store. `page` is the one the review started from, not the one shown now.
        store->invalidate(quizWrongProvider(page));
        store->invalidate(quizWrongCountProvider);
    }
}

QCoro::Task<> QuizWrongPage::confirmClearSteps(QPointer<QuizWrongPage> self, QPointer<Store> store)
{
    if (!self || !store)
        co_return;
    ConfirmOptions options;
    options.confirmText = QStringLiteral("清空");
    options.danger = true;
    const std::optional<bool> go =
        co_await confirmDialog(self, QStringLiteral("清空错题本"), QStringLiteral("清空后不可恢复，确定吗？"), options);
    // No answer from the dialog counts as a no. The store is tested again because it may have gone
    // while the dialog was open.
    if (!go.value_or(false) || !store)
        co_return;
    QuizActions actions = store->read(quizActionsProvider);
    std::exception_ptr failure;
    try {
        const qint64 removed = co_await actions.clearWrong();
        Q_UNUSED(removed); // not shown
    } catch (...) {
        failure = std::current_exception();
    }
    // After a failure nothing is invalidated: the list stays as it was, and the message appears if
    // the page is still there.
    if (failure) {
        if (self)
            showDangerSnackBar(self, errorText(failure));
        co_return;
    }
    if (store) {
        // Page 1 is invalidated before it is shown, so setPage(1) does not render the entries from
        // before the clearing as if they were current. The count has its own provider and must be
        // reloaded separately.
        store->invalidate(quizWrongProvider(1));
        store->invalidate(quizWrongCountProvider);
    }
    if (self) {
        self->m_steppedBack = false;
        self->setPage(1);
    }
}

#include "moc_quiz_wrong_page.cpp"
