/*
 * Runs a set of questions one at a time, marking each answer at once, and sends the whole sheet
 * for grading after the last one. load() starts each round and loadSteps() fills the set, either
 * from the server for practice or from the questions handed to the constructor for review. From
 * there choose() and next() move the page on, and render() derives the visible part from the
 * loading flag, the error and the grade. Both server calls run in static coroutines that check
 * their guarded pointers after waiting, since the page may be closed meanwhile.
 */
#include "pages/quiz/quiz_flow_page.h"

#include "theme/app_styles.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "pages/quiz/quiz_page_parts.h"
#include "providers/quiz_provider.h"
#include "state/store.h"
#include "widgets/quiz/quiz_components.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/card.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/form_submit.h"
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

constexpr int kFlowProgressMs = 250;

// The rounding is left to QuizScoreCard, so the subtitle uses the same calculation as the daily
// review; a value of 80 becomes "80%".
QString flowPercentText(const QuizGradeResult& g)
{
    return QString::number(QuizScoreCard::percentage(g.score, g.total)) + QStringLiteral("%");
}

} // namespace

// The form built from a route alone: always practice, with the category taken from the query and
// no questions handed over, so the set is fetched.
QuizFlowPage::QuizFlowPage(const PageContext& ctx, QWidget* parent)
    : QuizFlowPage(ctx, QuizFlowMode::Practice, ctx.queryParam(QStringLiteral("category")), std::nullopt, parent)
{
}

// Review mode takes its questions from this argument and never fetches them; practice mode ignores
// the argument.
QuizFlowPage::QuizFlowPage(const PageContext& ctx, QuizFlowMode mode, std::optional<QString> category,
                           std::optional<QList<QuizQuestion>> questions, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_mode(mode), m_category(std::move(category)), m_handedOver(std::move(questions))
{
    setObjectName(QStringLiteral("quizFlowPage"));
    // The sheet keeps its key until the server has graded or refused it: a 交卷 pressed again
    // after a lost answer is graded once.
    m_formSubmit = new FormSubmit(this, [this] { return sendSheet(); });
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_bar = new AppBar(titleFor(m_mode, m_category), m_ctx.router, this);
    col->addWidget(m_bar);

    auto* body = new QWidget(this);
    m_stack = new QStackedLayout(body);
    col->addWidget(body, 1);
    m_loadingPart = quizLoadingPart(body);
    m_stack->addWidget(m_loadingPart);
    m_errorHost = quizErrorHolder(body);
    m_stack->addWidget(m_errorHost);

    // The question: progress, category and position, the question and its options with the
    // feedback below them, then the bottom bar.
    m_questionPart = new QWidget(body);
    m_questionPart->setObjectName(QStringLiteral("quizFlowQuestion"));
    auto* qCol = new QVBoxLayout(m_questionPart);
    qCol->setContentsMargins(0, 0, 0, 0);
    qCol->setSpacing(0);
    const QuizQuestionParts parts = addQuizQuestionParts(qCol, m_questionPart, kFlowProgressMs);
    m_progress = parts.progress;
    m_categoryTag = parts.category;
    m_position = parts.position;
    m_questionText = parts.questionText;
    m_options = parts.options;
    QWidget* content = parts.column->parentWidget();
    const QMargins shadow = AppStyles::card().shadowExtent();
    m_feedback = new QWidget(content);
    m_feedback->setObjectName(QStringLiteral("quizFeedback"));
    m_feedbackColumn = new QVBoxLayout(m_feedback);
    // The side margins equal the card's shadow extent, which leaves room for the shadow of the
    // feedback box inside this widget.
    m_feedbackColumn->setContentsMargins(shadow.left(), 4, shadow.right(), 0);
    m_feedbackColumn->setSpacing(0);
    parts.column->addWidget(m_feedback);
    parts.column->addStretch(1);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 8, 16, 14);
    // The hint and the button share the bottom bar with equal stretch, and renderQuestion() shows
    // exactly one of them: the hint before an answer, the button after it.
    m_hint = roleLabel(QStringLiteral("选择一个答案"), 14, "text2", m_questionPart);
    m_hint->setObjectName(QStringLiteral("quizHint"));
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setMinimumHeight(44);
    bar->addWidget(m_hint, 1);
    m_next = new FilledActionButton(QStringLiteral("下一题"), PaletteColor(ColorRole::Gold), 44, m_questionPart);
    m_next->setObjectName(QStringLiteral("quizNext"));
    m_next->setTextColor(PaletteColor(ColorRole::Bg));
    m_next->setSpinningText(QStringLiteral("交卷中..."));
    bar->addWidget(m_next, 1);
    qCol->addLayout(bar);
    m_stack->addWidget(m_questionPart);
    connect(m_next, &QPushButton::clicked, this, [this] { next(); });

    // The result, rebuilt for each grade.
    const QuizScrollColumn result = quizScrollColumn(QStringLiteral("quizFlowResult"), body);
    m_resultPart = result.scroll;
    m_resultColumn = result.column;
    m_resultColumn->setSpacing(12);
    m_stack->addWidget(m_resultPart);

    // Comes last because load() renders at once and needs the stack and its parts to exist.
    load();
}

// Review has a fixed title whatever the category. Practice shows the category's name, or the
// general title when it is absent or empty.
QString QuizFlowPage::titleFor(QuizFlowMode mode, const std::optional<QString>& category)
{
    if (mode == QuizFlowMode::Review)
        return QStringLiteral("错题复习");
    return category && !category->isEmpty() ? *category : QStringLiteral("随机练习");
}

QWidget* QuizFlowPage::currentPart() const { return m_stack->currentWidget(); }

QList<QuizOptionTile*> QuizFlowPage::optionTiles() const { return quizWidgetsIn<QuizOptionTile>(m_options); }

// Starts a round from the beginning; the first load, the error part's retry and the button for
// another set all come through here. The old grade and error must be cleared, as render() would
// otherwise show them again once loading ends.
void QuizFlowPage::load()
{
    m_loading = true;
    m_error.reset();
    m_grade.reset();
    m_index = 0;
    m_answered = false;
    // Numbers this load so that an older one can recognise it has been overtaken: if load 4 is
    // still waiting when load 5 starts, the result of 4 is dropped in loadSteps().
    const quint64 generation = ++m_loadGeneration;
    render();
    spawn(this, loadSteps(this, m_ctx.store, generation));
}

QCoro::Task<> QuizFlowPage::loadSteps(QPointer<QuizFlowPage> self, Store* store, quint64 generation)
{
    if (!self)
        co_return;
    const bool practice = self->isPractice();
    QList<QuizQuestion> set;
    std::exception_ptr failure;
    if (practice) {
        if (!store)
            co_return;
        try {
            QuizActions actions = store->read(quizActionsProvider);
            set = co_await actions.practiceQuestions(self->m_category.value_or(QString()));
        } catch (...) {
            failure = std::current_exception();
        }
    } else {
        // value_or() copies the questions and leaves the member intact, so a later load finds the
        // same set.
        set = self->m_handedOver.value_or(QList<QuizQuestion>());
    }
    // Nothing of the page may be touched before this check: it may have been destroyed during the
    // wait, or a newer load may own its state.
    if (!self || self->m_loadGeneration != generation)
        co_return;
    self->m_loading = false;
    if (failure) {
        // A failed request and an empty set both end as an error text, so beyond this point
        // render() reaches the question part only with at least one question loaded.
        self->m_error = errorText(failure);
    } else if (set.isEmpty()) {
        self->m_error = practice ? QStringLiteral("该分类暂无题目") : QStringLiteral("没有需要复习的错题");
    } else {
        self->m_questions = set;
        // One empty slot per question, matching the set by index; choose(), the marking and the
        // answer sheet all rely on the two lists lining up.
        self->m_answers = QList<std::optional<QString>>(set.size());
        // No question has index -1, so the rows are certain to be rebuilt. Without this a new set
        // starting at question 0 could keep the rows of the old one.
        self->m_shownIndex = -1;
    }
    self->render();
}

// The order of the checks is the rule: loading hides everything else, an error comes before a
// grade, and questions show only when none of the three applies.
void QuizFlowPage::render()
{
    if (m_loading) {
        m_stack->setCurrentWidget(m_loadingPart);
        return;
    }
    if (m_error) {
        showQuizError(m_errorHost, *m_error, [this] { load(); });
        m_stack->setCurrentWidget(m_errorHost);
        return;
    }
    if (m_grade) {
        renderResult();
        return;
    }
    // Showing a question marks the result part as out of date, so the grade of the next round is
    // built afresh.
    m_resultShown = false;
    renderQuestion();
}

void QuizFlowPage::renderQuestion()
{
    const int n = int(m_questions.size());
    if (n == 0)
        return;
    // Keeps the index within the set; the empty set was ruled out above, so the upper bound is at
    // least 0.
    m_index = qBound(0, m_index, n - 1);
    const QuizQuestion& q = m_questions[m_index];
    m_progress->setProgress(m_index, n);
    m_categoryTag->setText(q.category);
    showQuizPosition(m_position, m_index, n);
    m_questionText->setText(q.question);

    // Once answered the rows are built again without a tap action: they only show the marking.
    if (m_shownIndex != m_index || m_shownAnswered != m_answered) {
        // Focus has to be read before the rows are cleared, because the focused tile is removed
        // with them.
        const bool hadFocus = m_options->parentWidget()->focusWidget()
                              && qobject_cast<QuizOptionTile*>(m_options->parentWidget()->focusWidget());
        clearQuizColumn(m_options);
        const std::optional<QString>& chosen = m_answers[m_index];
        const QString right = q.answerLetter();
        for (int i = 0; i < q.options.size(); ++i) {
            const QString letter = quizOptionLetter(i);
            QuizOptionState state = QuizOptionState::Normal;
            QuizAction tap;
            // The right letter is marked whether or not it was chosen, and a different chosen
            // letter is marked wrong. With B right and C chosen, B shows as correct, C as wrong
            // and the others stay normal.
            if (m_answered) {
                if (letter == right)
                    state = QuizOptionState::Correct;
                else if (chosen && *chosen == letter)
                    state = QuizOptionState::Wrong;
            } else {
                if (chosen && *chosen == letter)
                    state = QuizOptionState::Selected;
                tap = [this, letter] { choose(letter); };
            }
            m_options->addWidget(new QuizOptionTile(letter, q.options[i], state, std::move(tap),
                                                    m_options->parentWidget()));
        }
        // Remembers what the rows show, so a render that only changes the submitting flag updates
        // the button and leaves the rows and feedback alone.
        m_shownIndex = m_index;
        m_shownAnswered = m_answered;
        renderFeedback(q);
        orderTabByLayout(this);
        // A keyboard answer keeps the keys on the page: on the button that goes on.
        if (m_answered && hadFocus)
            m_next->setFocus();
    }

    // The same button moves on or hands in: in a set of five it reads 下一题 for indexes 0 to 3 and
    // 交卷 for index 4.
    const bool last = m_index == n - 1;
    m_hint->setVisible(!m_answered);
    m_next->setVisible(m_answered);
    m_next->setEnabled(!m_submitting);
    m_next->setSpinning(m_submitting);
    m_next->setText(m_submitting ? QStringLiteral("交卷中...")
                                 : (last ? QStringLiteral("交卷") : QStringLiteral("下一题")));
    // Copies the text just set, so it must follow setText() for screen readers to hear the current
    // label.
    m_next->setAccessibleName(m_next->text());
    m_stack->setCurrentWidget(m_questionPart);
}

// Rebuilds the box under the options. The old one is cleared first, even when nothing is answered
// yet, so the previous question's verdict does not carry over.
void QuizFlowPage::renderFeedback(const QuizQuestion& q)
{
    clearQuizColumn(m_feedbackColumn);
    m_feedback->setVisible(m_answered);
    if (!m_answered)
        return;
    const QString right = q.answerLetter();
    const std::optional<QString>& chosen = m_answers[m_index];
    // The verdict is worked out here from the question's own answer letter, without asking the
    // server; the score comes later with the grade.
    const bool correct = chosen && *chosen == right;
    const ColorRole tone = correct ? ColorRole::Success : ColorRole::Danger;
    Card::Style style;
    style.color = PaletteColor(tone, 0.08);
    style.borderColor = PaletteColor(tone, 0.3);
    style.padding = 14;
    auto* box = new Card(style, m_feedback);
    box->setObjectName(QStringLiteral("quizFeedbackBox"));
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new IconView(correct ? QStringLiteral("check_circle") : QStringLiteral("cancel"), 22,
                                PaletteColor(tone), box),
                   0, Qt::AlignVCenter);
    QLabel* verdict = roleLabel(correct ? QStringLiteral("答对了") : QStringLiteral("答错了"), 16,
                                correct ? "success" : "danger", box, QFont::DemiBold);
    verdict->setObjectName(QStringLiteral("quizVerdict"));
    row->addWidget(verdict);
    if (!correct) {
        row->addSpacing(8);
        row->addWidget(roleLabel(QStringLiteral("正确答案："), 14, "text2", box));
        QLabel* letter = roleLabel(right, 14, "success", box, QFont::Bold);
        letter->setObjectName(QStringLiteral("quizRightLetter"));
        letter->setVisible(!right.isEmpty()); // an answer that names no option has no letter
        row->addWidget(letter);
    }
    row->addStretch(1);
    box->body()->addLayout(row);
    if (!q.explanation.isEmpty()) {
        QLabel* why = roleLabel(QStringLiteral("💡 ") + q.explanation, 14, "text2", box);
        why->setObjectName(QStringLiteral("quizExplanation"));
        why->setWordWrap(true);
        box->body()->addWidget(why);
    }
    // Gives the box one spoken sentence in place of its separate labels, for example 答错了，正确答案：B.
    // The explanation is not part of it.
    QStringList spoken{verdict->text()};
    if (!correct)
        spoken << QStringLiteral("正确答案：") + right;
    box->setAccessibleName(spoken.join(QStringLiteral("，")));
    m_feedbackColumn->addWidget(box);
}

// Reached only with a grade set, which makes the dereference below valid. The part is brought
// forward first, and its content is built once per grade.
void QuizFlowPage::renderResult()
{
    m_stack->setCurrentWidget(m_resultPart);
    if (m_resultShown)
        return;
    m_resultShown = true;
    clearQuizColumn(m_resultColumn);
    QWidget* host = m_resultColumn->parentWidget();
    const QuizGradeResult& g = *m_grade;
    QString subtitle;
    QString note;
    if (isPractice()) {
        subtitle = QStringLiteral("练习完成 · 正确率 ") + flowPercentText(g);
        note = QStringLiteral("答错的题已自动进错题本");
    } else {
        subtitle = QStringLiteral("错题复习完成 · 正确率 ") + flowPercentText(g);
        // Zero removed questions gives the encouragement to try again; 3 gives 已移出 3 道错题.
        note = g.removed < 1 ? QStringLiteral("没有移出错题，再复习一遍吧")
                             : QStringLiteral("已移出 ") + QString::number(g.removed) + QStringLiteral(" 道错题");
    }
    m_resultColumn->addWidget(new QuizScoreCard(g.score, g.total, subtitle, note, host));
    QLabel* heading = roleLabel(QStringLiteral("答题详情"), 16, "text", host, QFont::DemiBold);
    heading->setObjectName(QStringLiteral("quizResultHeading"));
    m_resultColumn->addWidget(heading);
    m_resultColumn->addWidget(new QuizAnswerReviewList(g.answers, host));
    // Only practice can offer another set, since a review is tied to the questions it was handed.
    // load() leaves this column in place, so the button is not removed during its own click.
    if (isPractice()) {
        auto* again = new FilledActionButton(QStringLiteral("再来一组"), PaletteColor(ColorRole::Gold), 44, host);
        again->setObjectName(QStringLiteral("quizAgain"));
        again->setAccessibleName(again->text());
        again->setTextColor(PaletteColor(ColorRole::Bg));
        again->setLeadingIcon(QStringLiteral("refresh"));
        connect(again, &QPushButton::clicked, this, [this] { load(); });
        m_resultColumn->addWidget(again);
    }
    auto* done = new FilledActionButton(QStringLiteral("完成"), PaletteColor(Qt::transparent), 44, host);
    done->setObjectName(QStringLiteral("quizDone"));
    done->setAccessibleName(done->text());
    done->setBorderColor(PaletteColor(ColorRole::Border));
    done->setTextColor(PaletteColor(ColorRole::Text));
    connect(done, &QPushButton::clicked, this, [this] {
        if (m_ctx.router)
            m_ctx.router->pop();
    });
    m_resultColumn->addWidget(done);
    m_resultColumn->addStretch(1);
    orderTabByLayout(this);
}

// The first choice is final: once m_answered is set, further letters are ignored until next()
// moves to another question.
void QuizFlowPage::choose(const QString& letter)
{
    if (m_answered || m_index < 0 || m_index >= m_answers.size())
        return;
    m_answers[m_index] = letter;
    m_answered = true;
    render();
}

// Does nothing before an answer, during a submission or once a grade is there, so a stray click
// cannot skip a question or send the sheet twice.
void QuizFlowPage::next()
{
    if (!m_answered || m_submitting || m_grade)
        return;
    if (m_index < m_questions.size() - 1) {
        ++m_index;
        // The new question starts unanswered; together with the changed index this makes
        // renderQuestion() build tappable rows again.
        m_answered = false;
        render();
        return;
    }
    // On the last question the form helper takes over and calls back into sendSheet(), set up in
    // the constructor.
    spawn(this, m_formSubmit->submit());
}

// An ordinary function that returns a task, so the flag and the disabled button are in place
// before the request starts. The sheet is built here from the questions and answers as they stand.
QCoro::Task<> QuizFlowPage::sendSheet()
{
    m_submitting = true;
    render();
    return submitSteps(this, m_ctx.store, m_mode, quizAnswerSheet(m_questions, m_answers));
}

// Mode and sheet are passed by value so that the request needs nothing from the page, which may
// close while it runs.
QCoro::Task<> QuizFlowPage::submitSteps(QPointer<QuizFlowPage> self, QPointer<Store> store, QuizFlowMode mode,
                                        QList<QuizSheetAnswer> sheet)
{
    if (!store)
        co_return;
    std::optional<QuizGradeResult> graded;
    std::exception_ptr failure;
    try {
        QuizActions actions = store->read(quizActionsProvider);
        if (mode == QuizFlowMode::Practice)
            graded = co_await actions.submitPractice(sheet);
        else
            graded = co_await actions.reviewWrong(sheet);
    } catch (...) {
        failure = std::current_exception();
    }
    // Done before the page is checked: a graded sheet can change the wrong-answer book and its
    // count even if the user has already left.
    if (graded && store) {
        store->invalidate(quizWrongCountProvider);
        store->invalidate(quizWrongProvider);
    }
    if (!self)
        co_return;
    // With a grade set, the render below goes to the result. On failure the index and answers
    // stay, so the last question remains on screen and 交卷 can be pressed again.
    if (graded)
        self->m_grade = std::move(graded);
    else
        showDangerSnackBar(self, errorText(failure));
    // Cleared before render(), which reads the flag to enable the button and stop its spinner.
    self->m_submitting = false;
    self->render();
}

#include "moc_quiz_flow_page.cpp"
