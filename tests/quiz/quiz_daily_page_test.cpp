// Today's quiz as the user meets it: moving through the questions, the dialog about unanswered
// ones and the sheet it sends, the submit button while sending, a failed and a successful
// submission, the review and its way to the leaderboard in both hosts, the empty day, the
// error view's retry and the two entries that are always there.
#include "quiz/quiz_helpers.h"
#include "support/wait.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/filled_action_button.h"

#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTabBar>
#include <algorithm>
#include <atomic>
#include <memory>

using namespace quiztest;

namespace {

// The sheet a submission sent, in canonical JSON.
QString sentSheet(const testsupport::PageWorld& w)
{
    // Takes the latest post, or gives an empty text when none was sent. Parsing and dumping again
    // removes differences in spacing, so the result can be compared with sheetOf(), which goes
    // through the same dump.
    const QList<FakeRequest> posts = w.server.requests("POST", QStringLiteral("/api/quiz/submit"));
    return posts.isEmpty() ? QString() : QString::fromUtf8(jr::dump(jr::parse(posts.last().body)));
}

// The sheet expected for these letters, one per question in order. Ids start at 1: {"C", "A"}
// means C for question 1 and A for question 2. An unanswered question is written as "" and not
// left out.
QString sheetOf(const QStringList& letters)
{
    Json answers = Json::array();
    for (int i = 0; i < letters.size(); ++i)
        answers.push_back(Json{{"question_id", i + 1}, {"user_answer", jr::utf8(letters[i])}});
    return QString::fromUtf8(jr::dump(Json{{"answers", answers}}));
}

// Looks only among the tiles of the question now shown and gives null if the letter isn't there.
// Look the tile up again after moving to another question instead of keeping the pointer.
QuizOptionTile* tileOf(QuizDailyView* view, const QString& letter)
{
    for (QuizOptionTile* t : view->optionTiles())
        if (t->letter() == letter)
            return t;
    return nullptr;
}

QStringList lettersOn(QuizDailyView* view)
{
    QStringList out;
    for (QuizOptionTile* t : view->optionTiles())
        out << t->letter();
    return out;
}

// Gives a list instead of a single letter, so two tiles selected at the same time would show up in
// a comparison.
QStringList chosenOn(QuizDailyView* view)
{
    QStringList out;
    for (QuizOptionTile* t : view->optionTiles())
        if (t->state() == QuizOptionState::Selected)
            out << t->letter();
    return out;
}

} // namespace

// Each test builds a QuizWorld of its own from the JSON for today's quiz and drives the view that
// openDaily() returns. Requests run asynchronously, so the tests wait for a count or a state
// before they compare.
class QuizDailyPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void unansweredQuestionsAreAskedAbout();
    void allAnsweredSubmitsAtOnce();
    void oneQuestionHasOnlyTheSubmitButton();
    void fiveOptionsAreLetteredAToE();
    void submittingShowsProgressAndAFailureKeepsTheAnswers();
    void successShowsTheReloadedReviewAndReloadsTheLeaderboard();
    void reviewOpensTheLeaderboardOnTop();
    void successAfterThePageClosedStillReloads();
    void emptyDayAndRetry();
    void aRetryAfterALostAnswerKeepsTheSheetsKey();
    void aRefusedSubmissionReloadsTheQuiz();
    void openingAgainReadsTodayAgain();
    void entriesPushTheirRoutesInEveryState_data();
    void entriesPushTheirRoutesInEveryState();
};

// Answers only the second of three questions and leaves the dialog in its three ways: cancel, Esc
// and confirm. Only the last may send something.
void QuizDailyPageTest::unansweredQuestionsAreAskedAbout()
{
    // Each number is the count of options of one question, so this is three questions with four
    // options each.
    QuizWorld w(openQuiz({4, 4, 4}));
    w.server.on("POST", QStringLiteral("/api/quiz/submit"), FakeResponse::json(quizOk(Json{{"score", 1}})));
    QuizDailyView* view = w.openDaily();
    // openDaily() can give null, so the pointer is tested before it is used.
    QVERIFY(view && view->currentPart() == view->flowPart());
    QCOMPARE(view->positionLabel()->text(), QString("1/3"));
    QVERIFY(!view->previousButton()->isVisible());

    clickOn(view->nextButton());
    QCOMPARE(view->positionLabel()->text(), QString("2/3"));
    clickOn(tileOf(view, "B"));
    QCOMPARE(chosenOn(view), QStringList{"B"});
    clickOn(tileOf(view, "B")); // a second tap keeps it chosen
    QCOMPARE(chosenOn(view), QStringList{"B"});
    clickOn(view->nextButton());
    // On the last question the submit button takes the place of the next button.
    QVERIFY(view->submitButton()->isVisible());
    QVERIFY(!view->nextButton()->isVisible());

    clickOn(view->submitButton());
    ConfirmDialog* dialog = openDialog(w);
    QVERIFY(dialog);
    // The dialog counts questions from 1, while currentIndex() counts from 0. Only question 2 has
    // an answer, so 1 and 3 are listed.
    QVERIFY(visibleTexts(dialog).contains(QStringLiteral("第 1, 3 题尚未作答，确定提交吗？")));
    QCOMPARE(visibleTexts(dialog).value(0), QString("提示"));
    QCOMPARE(dialog->cancelButton()->text(), QString("继续答题"));
    QCOMPARE(dialog->confirmButton()->text(), QString("确定提交"));

    // "继续答题": nothing sent, nothing changed.
    clickOn(dialog->cancelButton());
    QVERIFY(w.waitUntil([&] { return w.topEntry() == nullptr; }));
    // Gives a post sent by mistake the time to arrive; without it a count of 0 could simply be too
    // early.
    w.settle();
    QCOMPARE(w.posts(QStringLiteral("/api/quiz/submit")), 0);
    QCOMPARE(view->currentIndex(), 2);
    // One entry for each question from the start, empty until it is answered. Cancelling must keep
    // both the answer and the position.
    QCOMPARE(view->answers(), (QList<std::optional<QString>>{std::nullopt, QStringLiteral("B"), std::nullopt}));
    QVERIFY(view->submitButton()->isEnabled());

    // Esc closes it without sending either.
    clickOn(view->submitButton());
    QVERIFY(openDialog(w));
    QTest::keyClick(w.topEntry(), Qt::Key_Escape);
    QVERIFY(w.waitUntil([&] { return w.topEntry() == nullptr; }));
    w.settle();
    QCOMPARE(w.posts(QStringLiteral("/api/quiz/submit")), 0);

    // "确定提交": "" for the first and third.
    clickOn(view->submitButton());
    // Fetched again, because the dialog from the first round has been closed.
    dialog = openDialog(w);
    QVERIFY(dialog);
    clickOn(dialog->confirmButton());
    QVERIFY(w.server.waitFor([&] { return w.posts(QStringLiteral("/api/quiz/submit")) == 1; }));
    // The empty entries in answers() turn into "" in the sheet, so it still has three lines.
    QCOMPARE(sentSheet(w), sheetOf({"", "B", ""}));
}

void QuizDailyPageTest::allAnsweredSubmitsAtOnce()
{
    QuizWorld w(openQuiz({3, 3}));
    w.server.on("POST", QStringLiteral("/api/quiz/submit"), FakeResponse::json(quizOk(Json{{"score", 2}})));
    QuizDailyView* view = w.openDaily();
    QVERIFY(view);
    clickOn(tileOf(view, "C"));
    clickOn(view->nextButton());
    clickOn(tileOf(view, "A"));
    // Back and forth keeps what was chosen.
    clickOn(view->previousButton());
    // The tiles show the first question again, and its choice is restored from the stored answers.
    QCOMPARE(chosenOn(view), QStringList{"C"});
    clickOn(view->nextButton());
    QCOMPARE(chosenOn(view), QStringList{"A"});
    clickOn(view->submitButton());
    QVERIFY(w.server.waitFor([&] { return w.posts(QStringLiteral("/api/quiz/submit")) == 1; }));
    // The post has arrived and no dialog is open: with nothing unanswered there is nothing to ask
    // about.
    QCOMPARE(w.topEntry(), nullptr);
    QCOMPARE(sentSheet(w), sheetOf({"C", "A"}));
}

// A single question is the first and the last at once, so both ways of moving are hidden and the
// progress is already full at 1 of 1.
void QuizDailyPageTest::oneQuestionHasOnlyTheSubmitButton()
{
    QuizWorld w(openQuiz({2}));
    QuizDailyView* view = w.openDaily();
    QVERIFY(view && view->currentPart() == view->flowPart());
    QVERIFY(!view->previousButton()->isVisible());
    QVERIFY(!view->nextButton()->isVisible());
    QVERIFY(view->submitButton()->isVisible());
    QCOMPARE(view->submitButton()->text(), QString("提交"));
    QCOMPARE(view->positionLabel()->text(), QString("1/1"));
    QCOMPARE(view->progressBar()->targetShare(), 1.0);
}

void QuizDailyPageTest::fiveOptionsAreLetteredAToE()
{
    QuizWorld w(openQuiz({4, 5}));
    w.server.on("POST", QStringLiteral("/api/quiz/submit"), FakeResponse::json(quizOk(Json{{"score", 1}})));
    QuizDailyView* view = w.openDaily();
    QVERIFY(view);
    // The share counts the question being shown: the first of two gives 0.5 and the second 1.0,
    // whether or not it has been answered.
    QCOMPARE(view->progressBar()->targetShare(), 0.5);
    clickOn(tileOf(view, "D"));
    clickOn(view->nextButton());
    QCOMPARE(view->progressBar()->targetShare(), 1.0);
    // Letters follow the number of options, so the second question goes one further than the
    // first.
    QCOMPARE(lettersOn(view), (QStringList{"A", "B", "C", "D", "E"}));
    QuizOptionTile* fifth = tileOf(view, "E");
    QCOMPARE(fifth->accessibleName(), QString("E. 选项5"));
    QCOMPARE(fifth->focusPolicy(), Qt::StrongFocus);
    // The keyboard chooses as the mouse does.
    fifth->setFocus();
    QTest::keyClick(fifth, Qt::Key_Space);
    QCOMPARE(chosenOn(view), QStringList{"E"});
    QCOMPARE(fifth->accessibleDescription(), QString("已选择"));
    clickOn(view->submitButton());
    QVERIFY(w.server.waitFor([&] { return w.posts(QStringLiteral("/api/quiz/submit")) == 1; }));
    QCOMPARE(sentSheet(w), sheetOf({"D", "E"}));
}

void QuizDailyPageTest::submittingShowsProgressAndAFailureKeepsTheAnswers()
{
    QuizWorld w(openQuiz({3}));
    // Holds the server's answer back so the state during sending can be looked at; without it the
    // submission might be over before the checks run.
    auto gate = FakeGate::create();
    w.server.on("POST", QStringLiteral("/api/quiz/submit"),
                FakeResponse::json(R"({"code":500,"msg":""})").heldBy(gate));
    QuizDailyView* view = w.openDaily();
    QVERIFY(view);
    clickOn(tileOf(view, "B"));
    clickOn(view->submitButton());
    QVERIFY(w.server.waitFor([&] { return w.posts(QStringLiteral("/api/quiz/submit")) == 1; }));
    QVERIFY(view->isSubmitting());
    QCOMPARE(view->submitButton()->text(), QString("提交中..."));
    QVERIFY(view->submitButton()->isSpinning());
    // A disabled button keeps a second tap from sending the sheet again while the first one is
    // under way.
    QVERIFY(!view->submitButton()->isEnabled());

    gate->open();
    QVERIFY(w.snackReads(QStringLiteral("提交失败"), ColorRole::Danger));
    // The message may appear before the sending state has ended, so the button is checked only
    // after this wait.
    QVERIFY(w.waitUntil([&] { return !view->isSubmitting(); }));
    QVERIFY(view->submitButton()->isEnabled());
    QCOMPARE(view->submitButton()->text(), QString("提交"));
    QCOMPARE(view->answers(), (QList<std::optional<QString>>{QStringLiteral("B")}));
    QCOMPARE(chosenOn(view), QStringList{"B"});
    // A refusal reads today's quiz again; the same set keeps what was chosen.
    QVERIFY(w.waitUntil([&] { return w.gets(QStringLiteral("/api/quiz/today")) == 2; }));
    w.settle();
    QCOMPARE(view->currentPart(), view->flowPart());
    QCOMPARE(view->answers(), (QList<std::optional<QString>>{QStringLiteral("B")}));
}

// The quiz turns from open to done when the post arrives. The review has to come from the second
// read of today's quiz, and the leaderboard has to be loaded again because the score has changed.
void QuizDailyPageTest::successShowsTheReloadedReviewAndReloadsTheLeaderboard()
{
    QuizWorld w(openQuiz({2, 2}));
    // Both handlers capture this pointer by value and so share one flag. It is atomic because a
    // handler need not run on the thread of the test.
    auto submitted = std::make_shared<std::atomic<bool>>(false);
    const QByteArray open = quizOk(openQuiz({2, 2}));
    // 1 of 2 on purpose, while the post below answers 2 of 2. The 50 percent checked later can
    // only come from the reloaded quiz.
    const QByteArray done = quizOk(doneQuiz(1, 2, "2026-03-15"));
    w.server.onHandler("GET", QStringLiteral("/api/quiz/today"), [=](const FakeRequest&) {
        return FakeResponse::json(*submitted ? done : open);
    });
    // The answer to the post is not what the review shows: the reloaded quiz is.
    w.server.onHandler("POST", QStringLiteral("/api/quiz/submit"), [=](const FakeRequest&) {
        *submitted = true;
        return FakeResponse::json(quizOk(Json{{"score", 2}, {"total", 2}}));
    });
    // This route hosts the quiz in tabs. The leaderboard is part of the same page here, unlike the
    // page used in reviewOpensTheLeaderboardOnTop().
    QuizDailyView* view = w.openDaily(QStringLiteral("/admin/quiz"));
    QVERIFY(view);
    auto* page = qobject_cast<QuizPage*>(w.router->currentPage());
    QVERIFY(page);
    QCOMPARE(page->tabs()->count(), 2);
    QCOMPARE(page->tabs()->tabText(0), QString("今日答题"));
    QCOMPARE(page->tabs()->tabText(1), QString("排行榜"));
    // The first load happens before the submission. Waiting for it now makes the second one below
    // attributable to the successful post.
    QVERIFY(w.waitUntil([&] { return w.gets(QStringLiteral("/api/quiz/leaderboard")) == 1; }));

    clickOn(tileOf(view, "A"));
    clickOn(view->nextButton());
    clickOn(tileOf(view, "B"));
    clickOn(view->submitButton());
    QVERIFY(w.waitUntil([&] { return view->currentPart() == view->reviewPart(); }));
    w.settle();
    QVERIFY(w.waitUntil([&] { return w.gets(QStringLiteral("/api/quiz/leaderboard")) == 2; }));
    // Emptied (and one empty place per question again while the quiz reloaded).
    QVERIFY(std::none_of(view->answers().cbegin(), view->answers().cend(),
                         [](const std::optional<QString>& a) { return a.has_value(); }));
    QCOMPARE(view->currentIndex(), 0);
    const QStringList texts = visibleTexts(view->reviewPart());
    QVERIFY2(texts.contains(QStringLiteral("正确率 50% · 2026-03-15 · 今日已完成")), qPrintable(texts.join(u'|')));
    QVERIFY(texts.contains(QStringLiteral("1")));
    QVERIFY(texts.contains(QStringLiteral(" / 2")));
    QVERIFY(texts.contains(QStringLiteral("答题详情")));

    // "查看排行榜" turns to the second tab.
    auto* toBoard = view->reviewPart()->findChild<QPushButton*>(QStringLiteral("quizShowLeaderboard"));
    QVERIFY(toBoard);
    clickOn(toBoard);
    QCOMPARE(page->tabs()->currentIndex(), 1);
    QVERIFY(page->leaderboardView()->isVisible());
    // Same page as before: the button changed the tab and pushed no route.
    QCOMPARE(w.router->currentPage(), page);
}

void QuizDailyPageTest::reviewOpensTheLeaderboardOnTop()
{
    QuizWorld w(doneQuiz(3, 3, "2026-03-15"));
    QuizDailyView* view = w.openDaily();
    // A quiz that is already done opens on the review straight away, without going through the
    // questions.
    QVERIFY(view && view->currentPart() == view->reviewPart());
    w.settle();
    auto* card = view->reviewPart()->findChild<QuizScoreCard*>();
    QVERIFY(card);
    QCOMPARE(card->color(), ColorRole::Success);
    QVERIFY2(visibleTexts(view->reviewPart()).contains(QStringLiteral("正确率 100% · 2026-03-15 · 今日已完成")),
             qPrintable(visibleTexts(view->reviewPart()).join(u'|')));
    clickOn(view->reviewPart()->findChild<QPushButton*>(QStringLiteral("quizShowLeaderboard")));
    // Without tabs there is nothing to switch to, so the button pushes the leaderboard as a page
    // of its own.
    QVERIFY(w.waitUntil([&] { return qobject_cast<QuizLeaderboardPage*>(w.router->currentPage()) != nullptr; }));
    QCOMPARE(w.router->location(), QString("/quiz/leaderboard"));
}

// The user leaves while the sheet is still on its way. The success must still drop the stored
// quiz, or the next visit would offer the same questions again.
void QuizDailyPageTest::successAfterThePageClosedStillReloads()
{
    QuizWorld w(openQuiz({2}));
    auto gate = FakeGate::create();
    w.server.on("POST", QStringLiteral("/api/quiz/submit"), FakeResponse::json(quizOk(Json{{"score", 1}})).heldBy(gate));
    QuizDailyView* view = w.openDaily();
    QVERIFY(view);
    clickOn(tileOf(view, "A"));
    clickOn(view->submitButton());
    QVERIFY(w.server.waitFor([&] { return w.posts(QStringLiteral("/api/quiz/submit")) == 1; }));
    // Becomes null when the view is deleted, which is how the wait below notices it.
    QPointer<QuizDailyView> gone(view);
    QVERIFY(w.router->pop());
    QVERIFY(w.waitUntil([&] {
        // Deferred deletion normally waits until control returns to an outer event loop, so it is
        // carried out by hand here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return gone.isNull();
    }));
    // Opened only after the view is gone, so the answer meets no widget.
    gate->open();
    // Once dropped, the next read of today's quiz asks the server again.
    QVERIFY(w.waitUntil([&] {
        (void)w.store->read(todayQuizProvider);
        return w.gets(QStringLiteral("/api/quiz/today")) == 2;
    }));
    // There is no page left to report to, so no message may appear either.
    QVERIFY(w.snacks.isEmpty());
}

// A lost connection says nothing about whether the sheet was taken. The page therefore keeps the
// sheet's key for the next try, so that both carry the same one and the server can recognise a
// repeat.
void QuizDailyPageTest::aRetryAfterALostAnswerKeepsTheSheetsKey()
{
    QuizWorld w(openQuiz({2}));
    auto drops = std::make_shared<std::atomic<bool>>(true);
    w.server.onHandler("POST", QStringLiteral("/api/quiz/submit"), [=](const FakeRequest&) {
        return *drops ? FakeResponse::drop() : FakeResponse::json(quizOk(Json{{"score", 1}, {"total", 1}}));
    });
    QuizDailyView* view = w.openDaily();
    QVERIFY(view);
    clickOn(tileOf(view, "A"));
    clickOn(view->submitButton());
    // At least one and not exactly one, because the dropped post may be sent more than once before
    // the page gives up.
    QVERIFY(w.waitUntil([&] { return w.posts(QStringLiteral("/api/quiz/submit")) >= 1 && !view->isSubmitting(); }));
    QVERIFY(!view->sheetKey().isEmpty());
    QCOMPARE(view->currentPart(), view->flowPart());
    QCOMPARE(w.gets(QStringLiteral("/api/quiz/today")), 1); // nothing was refused

    *drops = false;
    // Counted afresh for that reason: the later wait needs a post beyond those already made.
    const int before = w.posts(QStringLiteral("/api/quiz/submit"));
    clickOn(view->submitButton());
    QVERIFY(w.waitUntil([&] { return w.posts(QStringLiteral("/api/quiz/submit")) > before && !view->isSubmitting(); }));
    QSet<QByteArray> keys;
    for (const FakeRequest& r : w.server.requests("POST", QStringLiteral("/api/quiz/submit")))
        keys << r.header("Idempotency-Key");
    // A set holds equal keys once, so size 1 means that all posts, dropped and answered, used the
    // same key.
    QCOMPARE(keys.size(), 1);
    // Needed besides the size: if the header were missing everywhere, the set would hold a single
    // empty value.
    QVERIFY(!keys.begin()->isEmpty());
    // A successful submission ends the key's life; another sheet must not reuse it.
    QVERIFY(view->sheetKey().isEmpty());
}

// Here the server did answer and said no, unlike the lost answer above. The key is dropped and
// today's quiz is read again, which in this case turns the page to the review.
void QuizDailyPageTest::aRefusedSubmissionReloadsTheQuiz()
{
    QuizWorld w(openQuiz({2}));
    auto submitted = std::make_shared<std::atomic<bool>>(false);
    const QByteArray open = quizOk(openQuiz({2}));
    const QByteArray done = quizOk(doneQuiz(1, 1, "2026-03-15"));
    w.server.onHandler("GET", QStringLiteral("/api/quiz/today"), [=](const FakeRequest&) {
        return FakeResponse::json(*submitted ? done : open);
    });
    // Taken on another device meanwhile.
    w.server.onHandler("POST", QStringLiteral("/api/quiz/submit"), [=](const FakeRequest&) {
        *submitted = true;
        return FakeResponse::json(R"({"code":400,"msg":"今日已完成答题"})");
    });
    QuizDailyView* view = w.openDaily();
    QVERIFY(view);
    clickOn(tileOf(view, "B"));
    clickOn(view->submitButton());
    QVERIFY(w.snackReads(QStringLiteral("今日已完成答题"), ColorRole::Danger));
    QVERIFY(w.waitUntil([&] { return view->currentPart() == view->reviewPart(); }));
    // One read on opening and one after the refusal.
    QCOMPARE(w.gets(QStringLiteral("/api/quiz/today")), 2);
    QVERIFY(view->sheetKey().isEmpty());
}

void QuizDailyPageTest::openingAgainReadsTodayAgain()
{
    QuizWorld w(openQuiz({2}));
    QuizDailyView* view = w.openDaily();
    QVERIFY(view);
    QCOMPARE(view->currentPart(), view->flowPart());
    w.router->pop();
    w.settle();
    // Replaced only after the page was left, so the finished quiz can be seen only if opening
    // again really asks the server.
    w.server.on("GET", QStringLiteral("/api/quiz/today"), FakeResponse::json(quizOk(doneQuiz(2, 2, "2026-03-15"))));
    view = w.openDaily();
    QVERIFY(view);
    // The view may start out with the earlier state, so wait for the change instead of testing at
    // once.
    QVERIFY(w.waitUntil([&] { return view->currentPart() == view->reviewPart(); }));
    QCOMPARE(w.gets(QStringLiteral("/api/quiz/today")), 2);
}

void QuizDailyPageTest::emptyDayAndRetry()
{
    // No "questions" key at all. entriesPushTheirRoutesInEveryState() covers the empty array, and
    // both count as a day without questions.
    QuizWorld w(Json{{"done", false}});
    QuizDailyView* view = w.openDaily();
    QVERIFY(view && view->currentPart() == view->emptyPart());
    QVERIFY(visibleTexts(view->emptyPart()).contains(QStringLiteral("今日暂无题目")));

    // A failure shows the error view; its retry loads again.
    w.server.on("GET", QStringLiteral("/api/quiz/today"),
                FakeResponse::json(R"({"code":500,"msg":"Exception: 获取题目失败"})"));
    // Makes the open page read again, now from the failing route set above.
    w.store->invalidate(todayQuizProvider);
    QVERIFY(w.waitUntil([&] { return view->currentPart() == view->errorPart(); }));
    auto* error = view->errorPart()->findChild<QuizErrorView*>();
    QVERIFY(error);
    // The "Exception: " at the start of the server's message is cut off before it is shown.
    QCOMPARE(error->text(), QString("获取题目失败"));
    w.server.on("GET", QStringLiteral("/api/quiz/today"), FakeResponse::json(quizOk(openQuiz({2}))));
    clickOn(error->retryButton());
    QVERIFY(w.waitUntil([&] { return view->currentPart() == view->flowPart(); }));
    // Three reads: opening, the one after invalidate() and the retry.
    QCOMPARE(w.gets(QStringLiteral("/api/quiz/today")), 3);
}

// One row for each state of the page: questions, review, empty and error. The two hosts alternate,
// so the entries are checked on the page of its own and within the tabs.
void QuizDailyPageTest::entriesPushTheirRoutesInEveryState_data()
{
    QTest::addColumn<QByteArray>("today");
    QTest::addColumn<QString>("host");
    QTest::newRow("questions, own page") << quizOk(openQuiz({2})) << "/quiz/daily";
    QTest::newRow("review, tabs") << quizOk(doneQuiz(1, 2, "2026-03-15")) << "/admin/quiz";
    QTest::newRow("no questions") << quizOk(Json{{"done", false}, {"questions", Json::array()}}) << "/quiz/daily";
    QTest::newRow("error, tabs") << QByteArray(R"({"code":500})") << "/admin/quiz";
}

void QuizDailyPageTest::entriesPushTheirRoutesInEveryState()
{
    QFETCH(QByteArray, today);
    QFETCH(QString, host);
    // The object given here is only a filler: the row's answer replaces the route before
    // openDaily() makes the first request.
    QuizWorld w(Json::object());
    w.server.on("GET", QStringLiteral("/api/quiz/today"), FakeResponse::json(today));
    QuizDailyView* view = w.openDaily(host);
    QVERIFY(view);
    QVERIFY(view->practiceEntry()->isVisible());
    QVERIFY(view->wrongBookEntry()->isVisible());
    QCOMPARE(view->practiceEntry()->accessibleName(), QString("随机练习"));
    QCOMPARE(view->wrongBookEntry()->accessibleName(), QString("错题本"));
    clickOn(view->practiceEntry());
    QCOMPARE(w.router->location(), QString("/quiz/practice"));
    QVERIFY(w.router->pop());
    // After going back, the location must be the host's route again before the second entry is
    // tried, or that entry would be clicked while its page is still covered.
    QVERIFY(w.waitUntil([&] { return w.router->location() == host; }));
    clickOn(view->wrongBookEntry());
    QCOMPARE(w.router->location(), QString("/quiz/wrong"));
}

VARDELO_TEST_MAIN(QuizDailyPageTest)
#include "quiz_daily_page_test.moc"
