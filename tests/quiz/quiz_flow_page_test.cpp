// Practice and review as the user meets them: the category in the query and the title, the
// on-the-spot marking (the fifth option included), the sheet sent at the end and the result
// with its notes, a failed sending, the empty sets and the failed load with their retry,
// "再来一组", and closing the page while a set loads or is being sent.
#include "core/spawn.h"
#include "quiz/quiz_helpers.h"
#include "support/wait.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/filled_action_button.h"

#include <QMutex>
#include <QPointer>
#include <QPushButton>
#include <memory>

using namespace quiztest;

namespace {

// A question with options "甲", "乙", ... (as many as given) and the answer as the server keeps it.
Json question(qint64 id, int optionCount, const std::string& answer, const std::string& explanation = {})
{
    // Six names are on hand and the index is not checked, so optionCount must stay within 0 to 6.
    // The tests use 2 to 5; 5 reaches "戊", the option lettered E.
    static const char* const names[] = {"甲", "乙", "丙", "丁", "戊", "己"};
    Json options = Json::array();
    for (int i = 0; i < optionCount; ++i)
        options.push_back(names[i]);
    // The answer goes in exactly as given: a letter, an option's own text, a padded lower-case
    // letter or a text that names no option. The question's text is built from its id, so id 13
    // reads "第13题".
    return Json{{"id", id},
                {"question", "第" + std::to_string(id) + "题"},
                {"options", options},
                {"answer", answer},
                {"explanation", explanation},
                {"category", "设备维护"}};
}

// Body of a successful practice load. The list sits under "questions"; an empty array is still a
// success, which the page has to treat as an empty set.
QByteArray practiceSet(const Json& questions) { return quizOk(Json{{"questions", questions}}); }

// Body of a graded sheet, made up without looking at what was posted. The first `score` answers
// are right and the rest wrong: graded(2, 3) marks questions 1 and 2 right and question 3 wrong,
// with correct answer B.
QByteArray graded(qint64 score, qint64 total, qint64 removed = 0)
{
    Json answers = Json::array();
    for (qint64 i = 0; i < total; ++i)
        answers.push_back(Json{{"question", "第" + std::to_string(i + 1) + "题"},
                               {"user_answer", "A"},
                               {"correct_answer", i < score ? "A" : "B"},
                               {"correct", i < score}});
    // `removed` is sent even when it is 0; only the review tests give it another value.
    return quizOk(Json{{"score", score}, {"total", total}, {"removed", removed}, {"answers", answers}});
}

// Finds the tile by its letter among those of the question now shown. The result is null when the
// question has fewer options, so a letter passed on to clickOn must exist on that question.
QuizOptionTile* tileOf(QuizFlowPage* page, const QString& letter)
{
    for (QuizOptionTile* t : page->optionTiles())
        if (t->letter() == letter)
            return t;
    return nullptr;
}

// The letters of the tiles in `state`.
QStringList tilesIn(QuizFlowPage* page, QuizOptionState state)
{
    // Letters come in the order of optionTiles(), so tests can compare the whole list and thereby
    // also prove that no further tile is in that state.
    QStringList out;
    for (QuizOptionTile* t : page->optionTiles())
        if (t->state() == state)
            out << t->letter();
    return out;
}

// Each test makes its own FlowWorld and registers its server answers before opening the page,
// because opening starts the load. The request counts checked in the tests are absolute, so a
// world must not be shared between them.
struct FlowWorld : QuizWorld {
    FlowWorld() : QuizWorld(Json::object()) {}

    // Opens `location` and waits until the page leaves loading.
    QuizFlowPage* openFlow(const QString& location = QStringLiteral("/quiz/practice"))
    {
        // The page is made by the router from the location. If something else ends up on top, the
        // cast gives null and settled() hands that null on, which the callers check.
        router->push(location);
        return settled(qobject_cast<QuizFlowPage*>(router->currentPage()));
    }

    // Pushes a review of `questions` as the wrong-answer book does.
    QuizFlowPage* openReview(const QList<QuizQuestion>& questions)
    {
        // No location is involved here: the page is built directly with its questions and no
        // category, so it needs its context filled in by hand before it is constructed.
        PageContext ctx;
        ctx.store = store.get();
        ctx.router = router;
        auto* page = new QuizFlowPage(ctx, QuizFlowMode::Review, std::nullopt, questions);
        // The push is spawned rather than awaited, since its result belongs to the closing of the
        // page and the test has to go on while the page is open.
        spawn(router, router->pushPageForResult(page));
        return settled(qobject_cast<QuizFlowPage*>(router->currentPage()));
    }

    // Returns the page once it has left loading, or null if there was no page or the world did not
    // settle. The outcome of the wait itself is not passed on, so tests that depend on a certain
    // part check currentPart() afterwards.
    QuizFlowPage* settled(QuizFlowPage* page)
    {
        if (page)
            waitUntil([page] { return page->currentPart() != page->loadingPart(); });
        return settle() ? page : nullptr;
    }

    // Answers every question with `letter` and presses the button after each.
    void answerAll(QuizFlowPage* page, const QString& letter)
    {
        // answers() holds one slot for each question, the unanswered ones included, so its size is
        // the number of questions. It is read once, before the clicks start to change the page.
        const int n = int(page->answers().size());
        for (int i = 0; i < n; ++i) {
            // Every question of the set must have an option with this letter. On the last question
            // the button is "交卷", so the final round also sends the sheet.
            clickOn(tileOf(page, letter));
            clickOn(page->nextButton());
        }
    }
};

} // namespace

// Qt Test runs each slot as a test and feeds it the rows of the slot with the same name plus
// "_data". Every row starts from a fresh FlowWorld.
class QuizFlowPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void categoryFromTheQuery_data();
    void categoryFromTheQuery();
    void onTheSpotMarking_data();
    void onTheSpotMarking();
    void practiceSendsTheSheetAndShowsTheResult();
    void reviewResultNotes_data();
    void reviewResultNotes();
    void failedSendingKeepsTheAnswers();
    void aSheetResentAfterALostAnswerIsGradedOnce();
    void emptySetsAndFailedLoadRetry_data();
    void emptySetsAndFailedLoadRetry();
    void closingWhileBusyChangesNothing_data();
    void closingWhileBusyChangesNothing();
};

// The title falls back to "随机练习" both without a category and with an empty one, and in neither
// case may a category parameter be sent on.
void QuizFlowPageTest::categoryFromTheQuery_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("sentQuery");
    QTest::newRow("none") << "/quiz/practice" << "随机练习" << "count=10";
    QTest::newRow("empty") << "/quiz/practice?category=" << "随机练习" << "count=10";
    // The category is percent-encoded UTF-8 in the location; the page must show it decoded in the
    // title and send the same category to the server.
    QTest::newRow("safety") << "/quiz/practice?category=%E5%AE%89%E5%85%A8%E6%93%8D%E4%BD%9C" << "安全操作"
                            << "count=10&category=安全操作";
}

void QuizFlowPageTest::categoryFromTheQuery()
{
    QFETCH(QString, location);
    QFETCH(QString, title);
    QFETCH(QString, sentQuery);
    FlowWorld w;
    w.server.on("GET", QStringLiteral("/api/quiz/practice"), FakeResponse::json(practiceSet(Json::array({question(1, 4, "A")}))));
    QuizFlowPage* page = w.openFlow(location);
    QVERIFY(page && page->currentPart() == page->questionPart());
    QCOMPARE(page->appBar()->title(), title);
    const QList<FakeRequest> gets = w.server.requests("GET", QStringLiteral("/api/quiz/practice"));
    QCOMPARE(gets.size(), 1);
    // Fully decoded, so the row can spell the category in plain characters. Comparing the whole
    // query also proves that "category=" is left out when empty and that count comes first.
    QCOMPARE(gets[0].query.toString(QUrl::FullyDecoded), sentQuery);
}

void QuizFlowPageTest::onTheSpotMarking_data()
{
    QTest::addColumn<int>("optionCount");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("tap");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<QStringList>("correct");
    QTest::addColumn<QStringList>("wrong");
    QTest::addColumn<QString>("rightLetter"); // after "正确答案：" when wrong
    // An answer given as text is matched against the options: "乙" is the second of 甲, 乙, 丙, 丁, so
    // B is the right tile.
    QTest::newRow("text of B, B chosen") << 4 << "乙" << "B" << "答对了" << QStringList{"B"} << QStringList{} << "";
    QTest::newRow("text of B, A chosen") << 4 << "乙" << "A" << "答错了" << QStringList{"B"} << QStringList{"A"} << "B";
    // Spaces around the letter and its case do not matter: " c " counts as C.
    QTest::newRow("lower-case c, C chosen") << 4 << " c " << "C" << "答对了" << QStringList{"C"} << QStringList{} << "";
    // No option reads so and it is no letter, so any choice is wrong: the chosen tile is marked,
    // and no tile is shown as correct.
    QTest::newRow("matches no option") << 4 << "以上都不对" << "A" << "答错了" << QStringList{} << QStringList{"A"} << "";
    // The fifth option is E on the tile, in the sheet and in the check.
    QTest::newRow("text of the fifth, E chosen") << 5 << "戊" << "E" << "答对了" << QStringList{"E"} << QStringList{} << "";
    QTest::newRow("text of the fifth, D chosen") << 5 << "戊" << "D" << "答错了" << QStringList{"E"} << QStringList{"D"} << "E";
}

void QuizFlowPageTest::onTheSpotMarking()
{
    QFETCH(int, optionCount);
    QFETCH(QString, answer);
    QFETCH(QString, tap);
    QFETCH(QString, verdict);
    QFETCH(QStringList, correct);
    QFETCH(QStringList, wrong);
    QFETCH(QString, rightLetter);
    FlowWorld w;
    // A second question is needed so that the button reads "下一题" instead of "交卷" and the reset of
    // the marking can be seen. Only the first has an explanation.
    const Json set = Json::array({question(1, optionCount, jr::utf8(answer), "因为如此"), question(2, 2, "A")});
    w.server.on("GET", QStringLiteral("/api/quiz/practice"), FakeResponse::json(practiceSet(set)));
    QuizFlowPage* page = w.openFlow();
    QVERIFY(page && page->currentPart() == page->questionPart());
    QCOMPARE(page->positionLabel()->text(), QString("1/2"));
    // The bar counts the question on show, answered or not: the first of two gives 1/2, the second
    // 2/2.
    QCOMPARE(page->progressBar()->targetShare(), 0.5);
    QVERIFY(page->hintLabel()->isVisible());
    QCOMPARE(page->hintLabel()->text(), QString("选择一个答案"));
    QVERIFY(!page->nextButton()->isVisible());
    QVERIFY(!page->feedbackBox()->isVisible());
    QCOMPARE(tileOf(page, "A")->accessibleName(), QString("A. 甲"));
    QVERIFY(tileOf(page, "A")->isTappable());

    clickOn(tileOf(page, tap));
    w.settle(); // the rows and the feedback built for the answer show on the next turn
    QVERIFY(page->isAnswered());
    QCOMPARE(tilesIn(page, QuizOptionState::Correct), correct);
    QCOMPARE(tilesIn(page, QuizOptionState::Wrong), wrong);
    // A tapped tile goes straight to its verdict; in this flow none stays merely selected.
    QVERIFY(tilesIn(page, QuizOptionState::Selected).isEmpty());
    // The checks below rely on the order of the texts: the verdict first, then, for a wrong
    // answer, the label before the right letter.
    const QStringList feedback = visibleTexts(page->feedbackBox());
    QCOMPARE(feedback.value(0), verdict);
    if (verdict == u"答错了") {
        QCOMPARE(feedback.value(1), QString("正确答案："));
        // An answer that names no option leaves the letter empty.
        const auto* letter = page->feedbackBox()->findChild<QLabel*>(QStringLiteral("quizRightLetter"));
        QVERIFY(letter);
        QCOMPARE(letter->text(), rightLetter);
    } else {
        QVERIFY(!feedback.contains(QStringLiteral("正确答案：")));
    }
    QVERIFY(feedback.contains(QStringLiteral("💡 因为如此")));

    // From now on the tiles take no taps.
    for (QuizOptionTile* t : page->optionTiles())
        QVERIFY(!t->isTappable());
    // Another tile than the one tapped: B if A was chosen, otherwise A. Each row has at least four
    // options, so both exist.
    const QString other = tap == u"A" ? QStringLiteral("B") : QStringLiteral("A");
    clickOn(tileOf(page, other));
    // The first tap is final: the late click changes neither the stored answer nor the marks.
    QCOMPARE(page->answers().value(0), std::optional<QString>(tap));
    QCOMPARE(tilesIn(page, QuizOptionState::Wrong), wrong);

    QVERIFY(!page->hintLabel()->isVisible());
    QVERIFY(page->nextButton()->isVisible());
    QCOMPARE(page->nextButton()->text(), QString("下一题"));
    QCOMPARE(page->nextButton()->accessibleName(), QString("下一题"));
    clickOn(page->nextButton());
    QCOMPARE(page->positionLabel()->text(), QString("2/2"));
    QCOMPARE(page->progressBar()->targetShare(), 1.0);
    // isAnswered() speaks of the current question, so it is false again after moving on, though
    // the first answer is kept.
    QVERIFY(!page->isAnswered());
    QVERIFY(page->hintLabel()->isVisible());
    QVERIFY(tilesIn(page, QuizOptionState::Wrong).isEmpty());
    // One row is enough for the picture: here a right and a wrong tile are on show together.
    if (QTest::currentDataTag() == QByteArray("text of B, A chosen"))
        QVERIFY(!w.snapshot(QStringLiteral("quiz_flow_wrong_answer")).isEmpty());
}

void QuizFlowPageTest::practiceSendsTheSheetAndShowsTheResult()
{
    FlowWorld w;
    // The ids differ from the positions, so the sheet checked below can only be right if it is
    // built from the ids.
    const Json set = Json::array({question(11, 4, "A"), question(12, 5, "戊"), question(13, 3, "C")});
    w.server.on("GET", QStringLiteral("/api/quiz/practice"), FakeResponse::json(practiceSet(set)));
    auto gate = FakeGate::create();
    // The grading differs from the marking on purpose. B, E, C is right on questions 2 and 3 by
    // the set's own answers, while this body marks 1 and 2 right. The gate holds the reply so that
    // the sending state can be looked at.
    w.server.on("POST", QStringLiteral("/api/quiz/practice/submit"), FakeResponse::json(graded(2, 3)).heldBy(gate));
    w.server.on("GET", QStringLiteral("/api/quiz/wrong"),
                FakeResponse::json(quizOk(Json{{"total", 0}, {"list", Json::array()}})));
    // Two pages of the book and its count are cached before the set is sent.
    (void)w.store->read(quizWrongProvider(1));
    (void)w.store->read(quizWrongProvider(2));
    (void)w.store->read(quizWrongCountProvider);
    QVERIFY(w.waitUntil([&] { return w.store->read(quizWrongCountProvider).hasValue(); }));
    // Both pages and the count ask the same path, so three reads make three requests. This is the
    // base for the 6 expected after grading.
    QCOMPARE(w.gets(QStringLiteral("/api/quiz/wrong")), 3);

    QuizFlowPage* page = w.openFlow();
    QVERIFY(page);
    clickOn(tileOf(page, "B"));
    clickOn(page->nextButton());
    clickOn(tileOf(page, "E"));
    clickOn(page->nextButton());
    clickOn(tileOf(page, "C"));
    QCOMPARE(page->nextButton()->text(), QString("交卷"));
    clickOn(page->nextButton());
    QVERIFY(w.server.waitFor([&] { return w.posts(QStringLiteral("/api/quiz/practice/submit")) == 1; }));
    QVERIFY(page->isSubmitting());
    QCOMPARE(page->nextButton()->text(), QString("交卷中..."));
    QVERIFY(!page->nextButton()->isEnabled());
    // A press while the sheet is under way must not send another; the count of posts is checked
    // once the reply is in.
    clickOn(page->nextButton());
    const Json sent = jr::parse(w.server.requests("POST", QStringLiteral("/api/quiz/practice/submit")).last().body);
    // The fifth option travels as the letter E, not as its text, and the answers keep the order of
    // the questions.
    QCOMPARE(QString::fromUtf8(jr::dump(sent)),
             QString::fromUtf8(jr::dump(Json{{"answers",
                                              Json::array({Json{{"question_id", 11}, {"user_answer", "B"}},
                                                           Json{{"question_id", 12}, {"user_answer", "E"}},
                                                           Json{{"question_id", 13}, {"user_answer", "C"}}})}})));

    // Everything about the sending state has to be checked before this, as the page may move to
    // the result as soon as the reply is let through.
    gate->open();
    QVERIFY(w.waitUntil([&] { return page->currentPart() == page->resultPart(); }));
    w.settle();
    QCOMPARE(w.posts(QStringLiteral("/api/quiz/practice/submit")), 1);
    // The book and its count are fetched again (nobody watches them: on their next read).
    QVERIFY(w.waitUntil([&] {
        (void)w.store->read(quizWrongProvider(1));
        (void)w.store->read(quizWrongProvider(2));
        (void)w.store->read(quizWrongCountProvider);
        // Three requests from before plus one more for each of the three reads. The reads are
        // repeated inside the wait because it is a read that sets off the new fetch.
        return w.gets(QStringLiteral("/api/quiz/wrong")) == 6;
    }));
    const QStringList texts = visibleTexts(page->resultPart());
    // 2 of 3 is 66.7 percent, shown rounded as 67.
    QVERIFY2(texts.contains(QStringLiteral("练习完成 · 正确率 67%")), qPrintable(texts.join(u'|')));
    QVERIFY(texts.contains(QStringLiteral("答错的题已自动进错题本")));
    QVERIFY(texts.contains(QStringLiteral("答题详情")));
    // The server's grading, not the on-the-spot marking.
    QVERIFY(page->resultPart()->findChild<QuizAnswerReviewList*>());
    // graded() names its questions by position, so its third is "第3题"; the set's own third
    // question, with id 13, reads "第13题". This text therefore comes from the server's reply.
    QVERIFY(texts.contains(QStringLiteral("3. 第3题")));
    QVERIFY(!w.snapshot(QStringLiteral("quiz_flow_result")).isEmpty());

    // "再来一组": a fresh set from its first question.
    auto* again = page->resultPart()->findChild<QPushButton*>(QStringLiteral("quizAgain"));
    QVERIFY(again && again->isVisible());
    QCOMPARE(again->accessibleName(), QString("再来一组"));
    clickOn(again);
    QVERIFY(w.waitUntil([&] { return page->currentPart() == page->questionPart(); }));
    // One load from opening the page and one from "再来一组".
    QCOMPARE(w.gets(QStringLiteral("/api/quiz/practice")), 2);
    QCOMPARE(page->currentIndex(), 0);
    QVERIFY(!page->grade());
    // Three empty slots: the new set has three questions and nothing of the old sheet is left in
    // it.
    QCOMPARE(page->answers(), QList<std::optional<QString>>(3));

    // "完成" closes the page.
    w.answerAll(page, "A");
    // The gate is already open, so this second sheet is answered without being held.
    QVERIFY(w.waitUntil([&] { return page->currentPart() == page->resultPart(); }));
    auto* done = page->resultPart()->findChild<QPushButton*>(QStringLiteral("quizDone"));
    QVERIFY(done);
    QCOMPARE(done->accessibleName(), QString("完成"));
    clickOn(done);
    // The page was pushed on top of "/start", which shows again once it closes.
    QVERIFY(w.waitUntil([&] { return w.router->location() == u"/start"; }));
}

void QuizFlowPageTest::reviewResultNotes_data()
{
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("note");
    // The number comes from the "removed" field of the reply; 0 has its own wording instead of
    // "已移出 0 道错题".
    QTest::newRow("none removed") << 0 << "没有移出错题，再复习一遍吧";
    QTest::newRow("three removed") << 3 << "已移出 3 道错题";
}

void QuizFlowPageTest::reviewResultNotes()
{
    QFETCH(int, removed);
    QFETCH(QString, note);
    FlowWorld w;
    // 3 of 4 right gives the 75% below. By the questions' own answers all four B's are right, so
    // the share has to come from this reply.
    w.server.on("POST", QStringLiteral("/api/quiz/wrong/review"), FakeResponse::json(graded(3, 4, removed)));
    QList<QuizQuestion> questions;
    for (int i = 1; i <= 4; ++i)
        questions << QuizQuestion::fromJson(question(i, 4, "B"));
    QuizFlowPage* page = w.openReview(questions);
    QVERIFY(page && page->currentPart() == page->questionPart());
    QCOMPARE(page->mode(), QuizFlowMode::Review);
    QCOMPARE(page->appBar()->title(), QString("错题复习"));
    QCOMPARE(page->positionLabel()->text(), QString("1/4"));
    w.answerAll(page, "B");
    QVERIFY(w.waitUntil([&] { return page->currentPart() == page->resultPart(); }));
    // A review brings its questions along and has its own address for the sheet, so neither
    // practice request may be made.
    QCOMPARE(w.gets(QStringLiteral("/api/quiz/practice")), 0);
    QCOMPARE(w.posts(QStringLiteral("/api/quiz/practice/submit")), 0);
    QCOMPARE(w.posts(QStringLiteral("/api/quiz/wrong/review")), 1);
    w.settle();
    const QStringList texts = visibleTexts(page->resultPart());
    QVERIFY2(texts.contains(QStringLiteral("错题复习完成 · 正确率 75%")), qPrintable(texts.join(u'|')));
    QVERIFY(texts.contains(note));
    // Only practice offers another set; a review has a fixed list of questions.
    QVERIFY(!page->resultPart()->findChild<QPushButton*>(QStringLiteral("quizAgain")));
}

void QuizFlowPageTest::failedSendingKeepsTheAnswers()
{
    FlowWorld w;
    w.server.on("GET", QStringLiteral("/api/quiz/practice"),
                FakeResponse::json(practiceSet(Json::array({question(1, 3, "A"), question(2, 3, "B")}))));
    // The failure is told by the code in the body; the page then shows its own "交卷失败".
    w.server.on("POST", QStringLiteral("/api/quiz/practice/submit"), FakeResponse::json(R"({"code":500,"msg":""})"));
    w.server.on("GET", QStringLiteral("/api/quiz/wrong"),
                FakeResponse::json(quizOk(Json{{"total", 0}, {"list", Json::array()}})));
    (void)w.store->read(quizWrongCountProvider);
    // The count must be cached first: only then would a second request reveal that the failed
    // sending had invalidated it.
    QVERIFY(w.waitUntil([&] { return w.store->read(quizWrongCountProvider).hasValue(); }));
    QuizFlowPage* page = w.openFlow();
    QVERIFY(page);
    w.answerAll(page, "C");
    QVERIFY(w.snackReads(QStringLiteral("交卷失败"), ColorRole::Danger));
    QVERIFY(w.waitUntil([&] { return !page->isSubmitting(); }));
    QCOMPARE(page->currentPart(), page->questionPart());
    // Still on the last of the two questions, index 1, so the user can send again without going
    // through the set.
    QCOMPARE(page->currentIndex(), 1);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(page->answers(), (QList<std::optional<QString>>{QStringLiteral("C"), QStringLiteral("C")}));
    QCOMPARE(page->nextButton()->text(), QString("交卷"));
    QVERIFY(page->nextButton()->isEnabled());
    w.settle();
    (void)w.store->read(quizWrongCountProvider);
    w.settle();
    // The read just before would have fetched again had the count been invalidated, and settling
    // gave such a request time to show up.
    QCOMPARE(w.gets(QStringLiteral("/api/quiz/wrong")), 1); // nothing invalidated

    // "交卷" works again.
    w.server.on("POST", QStringLiteral("/api/quiz/practice/submit"), FakeResponse::json(graded(0, 2)));
    clickOn(page->nextButton());
    QVERIFY(w.waitUntil([&] { return page->currentPart() == page->resultPart(); }));
    QCOMPARE(w.posts(QStringLiteral("/api/quiz/practice/submit")), 2);
}

// The server records the sheet but its answer never arrives; the user's second 交卷 carries the
// same key, so the server grades it once. The next sheet is a new one.
void QuizFlowPageTest::aSheetResentAfterALostAnswerIsGradedOnce()
{
    FlowWorld w;
    w.server.on("GET", QStringLiteral("/api/quiz/practice"),
                FakeResponse::json(practiceSet(Json::array({question(1, 3, "A"), question(2, 3, "B")}))));
    // A server that grades each key once and answers a repeat from what it recorded.
    struct Ledger {
        // The handler and the test both use these fields, and each takes the mutex first. The
        // handler holds the ledger through a shared pointer of its own, so it stays alive as long
        // as the handler does.
        QMutex mutex;
        QList<QByteArray> graded;
        bool dropping = true;
    };
    auto ledger = std::make_shared<Ledger>();
    w.server.onHandler("POST", QStringLiteral("/api/quiz/practice/submit"), [ledger](const FakeRequest& r) {
        QMutexLocker lock(&ledger->mutex);
        const QByteArray key = r.header("Idempotency-Key");
        // The key is recorded before the reply is dropped: that is the case under test, a sheet
        // the server has graded though the page never hears of it.
        if (!ledger->graded.contains(key))
            ledger->graded << key;
        if (ledger->dropping)
            return FakeResponse::drop();
        return FakeResponse::json(graded(1, 2));
    });
    // Hands out a copy made under the lock, so the checks can look at the keys without holding it.
    const auto gradedKeys = [ledger] {
        QMutexLocker lock(&ledger->mutex);
        return ledger->graded;
    };
    QuizFlowPage* page = w.openFlow();
    QVERIFY(page);
    w.answerAll(page, "A");
    // Both conditions are needed: isSubmitting() is also false before the sending has begun, so
    // the request must have been seen too. "At least one" leaves open how often a dropped request
    // is tried.
    QVERIFY(w.waitUntil([&] { return w.posts(QStringLiteral("/api/quiz/practice/submit")) >= 1 && !page->isSubmitting(); }));
    QCOMPARE(page->currentPart(), page->questionPart());
    QCOMPARE(page->nextButton()->text(), QString("交卷"));

    {
        // The lock covers just this change; the handler needs the mutex to answer the click that
        // follows.
        QMutexLocker lock(&ledger->mutex);
        ledger->dropping = false;
    }
    clickOn(page->nextButton());
    QVERIFY(w.waitUntil([&] { return page->currentPart() == page->resultPart(); }));
    // The ledger adds a key only once, so a size of 1 means that every request so far bore the
    // same key.
    QCOMPARE(gradedKeys().size(), 1);
    // Requests without a key would also leave a single entry, an empty one, so that case is ruled
    // out here.
    QVERIFY(!gradedKeys().first().isEmpty());
    for (const FakeRequest& r : w.server.requests("POST", QStringLiteral("/api/quiz/practice/submit")))
        QCOMPARE(r.header("Idempotency-Key"), gradedKeys().first());

    // Answered: "再来一组" is another sheet under another key.
    clickOn(page->resultPart()->findChild<QPushButton*>(QStringLiteral("quizAgain")));
    QVERIFY(w.waitUntil([&] { return page->currentPart() == page->questionPart(); }));
    w.answerAll(page, "B");
    QVERIFY(w.waitUntil([&] { return page->currentPart() == page->resultPart(); }));
    // Same page, but a new set: its sheet adds a second key, so the key belongs to the sheet and
    // not to the page.
    QCOMPARE(gradedKeys().size(), 2);
}

void QuizFlowPageTest::emptySetsAndFailedLoadRetry_data()
{
    QTest::addColumn<bool>("review");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty practice") << false << practiceSet(Json::array()) << "该分类暂无题目";
    // A successful reply that lacks "questions" altogether counts as an empty set, not as a
    // failure.
    QTest::newRow("practice without questions") << false << quizOk(Json::object()) << "该分类暂无题目";
    QTest::newRow("failed practice") << false << QByteArray(R"({"code":500,"msg":""})") << "获取练习题失败";
    // The server's own message is shown, with the leading "Exception: " taken off.
    QTest::newRow("server's message") << false << QByteArray(R"({"code":400,"msg":"Exception: 题库维护中"})")
                                      << "题库维护中";
    // The answer column goes unused here, as a review never asks for practice questions.
    QTest::newRow("empty review") << true << QByteArray() << "没有需要复习的错题";
}

void QuizFlowPageTest::emptySetsAndFailedLoadRetry()
{
    QFETCH(bool, review);
    QFETCH(QByteArray, answer);
    QFETCH(QString, message);
    FlowWorld w;
    w.server.on("GET", QStringLiteral("/api/quiz/practice"), FakeResponse::json(answer));
    QuizFlowPage* page = review ? w.openReview({}) : w.openFlow();
    QVERIFY(page);
    QCOMPARE(page->currentPart(), page->errorPart());
    auto* error = page->errorPart()->findChild<QuizErrorView*>();
    QVERIFY(error);
    QCOMPARE(error->text(), message);
    QCOMPARE(error->retryButton()->accessibleName(), QString("重试"));

    // "重试" loads again.
    w.server.on("GET", QStringLiteral("/api/quiz/practice"), FakeResponse::json(practiceSet(Json::array({question(1, 2, "A")}))));
    clickOn(error->retryButton());
    if (review) {
        // Nothing to fetch: the same empty set again, in a new error view.
        QPointer<QuizErrorView> first(error);
        // Text and part are the same before and after this retry, so the only visible sign of it
        // is that the old view goes away; the QPointer turns null when it does.
        QVERIFY(w.waitUntil([&] {
            // Deletions put off with deleteLater are carried out here explicitly, so the wait does
            // not depend on the event loop getting to them.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return first.isNull();
        }));
        QCOMPARE(page->currentPart(), page->errorPart());
        // The old pointer is no longer valid once its view is deleted, so the new view is looked
        // up afresh.
        error = page->errorPart()->findChild<QuizErrorView*>();
        QVERIFY(error);
        QCOMPARE(error->text(), message);
        QCOMPARE(w.gets(QStringLiteral("/api/quiz/practice")), 0);
    } else {
        QVERIFY(w.waitUntil([&] { return page->currentPart() == page->questionPart(); }));
        // The load that failed or came back empty, and the retry.
        QCOMPARE(w.gets(QStringLiteral("/api/quiz/practice")), 2);
    }
}

void QuizFlowPageTest::closingWhileBusyChangesNothing_data()
{
    QTest::addColumn<bool>("whileSending");
    QTest::newRow("loading") << false;
    QTest::newRow("sending") << true;
}

void QuizFlowPageTest::closingWhileBusyChangesNothing()
{
    QFETCH(bool, whileSending);
    FlowWorld w;
    auto gate = FakeGate::create();
    const QByteArray set = practiceSet(Json::array({question(1, 3, "A")}));
    w.server.on("GET", QStringLiteral("/api/quiz/practice"),
                whileSending ? FakeResponse::json(set) : FakeResponse::json(set).heldBy(gate));
    w.server.on("POST", QStringLiteral("/api/quiz/practice/submit"), FakeResponse::json(graded(1, 1)).heldBy(gate));
    w.server.on("GET", QStringLiteral("/api/quiz/wrong"),
                FakeResponse::json(quizOk(Json{{"total", 0}, {"list", Json::array()}})));
    (void)w.store->read(quizWrongCountProvider);
    QVERIFY(w.waitUntil([&] { return w.store->read(quizWrongCountProvider).hasValue(); }));

    // Pushed directly instead of through openFlow(), which waits for loading to end, and in the
    // loading row that cannot happen before the gate opens.
    w.router->push(QStringLiteral("/quiz/practice"));
    // A QPointer, because the test has to notice the page being deleted while it still holds on to
    // it.
    QPointer<QuizFlowPage> page = qobject_cast<QuizFlowPage*>(w.router->currentPage());
    QVERIFY(page);
    if (whileSending) {
        QVERIFY(w.waitUntil([&] { return page->currentPart() == page->questionPart(); }));
        w.answerAll(page, "A");
        // The sheet must have reached the server before the page closes, otherwise the row would
        // not test a sending under way.
        QVERIFY(w.server.waitFor([&] { return w.posts(QStringLiteral("/api/quiz/practice/submit")) == 1; }));
    } else {
        QVERIFY(w.server.waitFor([&] { return w.gets(QStringLiteral("/api/quiz/practice")) == 1; }));
        QCOMPARE(page->currentPart(), page->loadingPart());
    }
    QVERIFY(w.router->pop());
    // The page must be gone before the gate opens, so that the held reply arrives with no page
    // left to take it.
    QVERIFY(w.waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return page.isNull();
    }));
    gate->open();
    // The late reply has to be dealt with before the checks below, or they could pass only because
    // nothing had happened yet.
    testsupport::finishRequests(*w.app);
    w.settle();
    if (whileSending) {
        // The grading still reaches the book's count.
        QVERIFY(w.waitUntil([&] {
            (void)w.store->read(quizWrongCountProvider);
            // One request from caching the count at the start and one after the grading: the
            // sending runs to its end without the page and still invalidates the count.
            return w.gets(QStringLiteral("/api/quiz/wrong")) == 2;
        }));
    } else {
        (void)w.store->read(quizWrongCountProvider);
        w.settle();
        // A load that was cut short graded nothing, so the cached count still holds and reading it
        // makes no request.
        QCOMPARE(w.gets(QStringLiteral("/api/quiz/wrong")), 1);
    }
    // In neither row may the late reply show a message or move the user away from where closing
    // the page left them.
    QVERIFY(w.snacks.isEmpty());
    QCOMPARE(w.router->location(), QString("/start"));
}

// The test class is declared in this .cpp with Q_OBJECT, so its moc output has to be included
// below.
VARDELO_TEST_MAIN(QuizFlowPageTest)
#include "quiz_flow_page_test.moc"
