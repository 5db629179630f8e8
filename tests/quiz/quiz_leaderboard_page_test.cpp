// The monthly leaderboard: its header's month from the local date, the empty month, the error
// view, and likes: sent as tapped (a second tap is never blocked), shown only once the list
// has been reloaded, and a refusal told in a snack bar with the list left as it was.
#include "quiz/quiz_helpers.h"
#include "support/wait.h"

#include <QSet>
#include <atomic>
#include <memory>

using namespace quiztest;

namespace {

// Returns the view even when the wait runs out, because the result of waitUntil is dropped.
// Callers therefore check currentPart() or the tiles themselves. Only a page that does not open
// gives null. The wait knows the list and the empty part, not the error part, so a test of a
// failing load has to open the page itself.
QuizLeaderboardView* openBoard(QuizWorld& w)
{
    auto* page = w.open<QuizLeaderboardPage>(QStringLiteral("/quiz/leaderboard"));
    if (!page)
        return nullptr;
    QuizLeaderboardView* view = page->view();
    w.waitUntil([view] { return view->currentPart() == view->listPart() || view->currentPart() == view->emptyPart(); });
    return view;
}

// The order matters: the tests take tiles[0] for user 3 with 4 likes and tiles[1] for user 1 with
// none.
const Json kTwoRows = leaderboard(Json::array({leaderboardEntry(3, "演示调度员", 4, false), leaderboardEntry(1, "演示驾驶员", 0, false)}));

} // namespace

class QuizLeaderboardPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void headerNamesTheLocalMonth_data();
    void headerNamesTheLocalMonth();
    void emptyMonthHasNoHeader();
    void errorViewRetries();
    void likeShowsTheReloadedList();
    void refusedLikeLeavesTheList();
    void twoQuickTapsSendTwoLikes();
};

void QuizLeaderboardPageTest::headerNamesTheLocalMonth_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("title");
    // The first two rows name the same month in UTC as in Beijing time, so only the last row tells
    // the two readings apart: eight hours on, 23:30 becomes 07:30 on 1 March.
    QTest::newRow("March") << QDateTime(QDate(2026, 3, 5), QTime(10, 0)) << "2026-03 排行榜";
    QTest::newRow("November") << QDateTime(QDate(2025, 11, 30), QTime(23, 59)) << "2025-11 排行榜";
    // 23:30 UTC on the last of February is already March in Beijing.
    QTest::newRow("local, not UTC") << QDateTime(QDate(2026, 2, 28), QTime(23, 30), Qt::UTC) << "2026-03 排行榜";
}

void QuizLeaderboardPageTest::headerNamesTheLocalMonth()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, title);
    QuizWorld w(openQuiz({2}), kTwoRows, now);
    // A refusal is enough here, since the test looks only at the request the tap sends.
    w.server.on("POST", QStringLiteral("/api/quiz/like"), FakeResponse::json(R"({"code":400,"msg":"x"})"));
    QuizLeaderboardView* view = openBoard(w);
    // openBoard also returns on the empty part, so the list has to be confirmed before its header
    // and tiles are read.
    QVERIFY(view && view->currentPart() == view->listPart());
    QCOMPARE(view->headerTitle()->text(), title);
    QVERIFY(visibleTexts(view->listPart()).contains(QStringLiteral("仅每日一测计榜")));
    const QList<QuizLeaderboardTile*> tiles = view->tiles();
    // QCOMPARE leaves the test on a mismatch, which keeps the indexing below within the list.
    QCOMPARE(tiles.size(), 2);
    QCOMPARE(tiles[0]->rankMark(), QString("🥇"));
    QVERIFY(visibleTexts(tiles[0]).contains(QStringLiteral("40分 · 9天")));
    // The like names that month.
    clickOn(tiles[1]->likeChip());
    QVERIFY(w.server.waitFor([&] { return w.posts(QStringLiteral("/api/quiz/like")) == 1; }));
    const QByteArray body = w.server.requests("POST", QStringLiteral("/api/quiz/like")).value(0).body;
    // The first seven characters of "2026-03 排行榜" are "2026-03", so the header and the request are
    // held to one month. Parsing and dumping the body first keeps its spacing out of the
    // comparison.
    QCOMPARE(jr::dump(jr::parse(body)),
             QByteArray(R"({"target_user_id":1,"month":")") + title.left(7).toUtf8() + QByteArray(R"("})"));
}

void QuizLeaderboardPageTest::emptyMonthHasNoHeader()
{
    // The board argument is left out, so QuizWorld serves its default, a leaderboard without
    // entries.
    QuizWorld w(openQuiz({2}));
    QuizLeaderboardView* view = openBoard(w);
    QVERIFY(view && view->currentPart() == view->emptyPart());
    QVERIFY(visibleTexts(view).contains(QStringLiteral("本月暂无排行数据")));
    QVERIFY(!view->listPart()->isVisible());
    QVERIFY(!view->headerTitle()->isVisible());
}

void QuizLeaderboardPageTest::errorViewRetries()
{
    QuizWorld w(openQuiz({2}), kTwoRows);
    // Replaces the board the constructor has just served, before the page opens, so that the very
    // first load fails.
    w.server.on("GET", QStringLiteral("/api/quiz/leaderboard"), FakeResponse::json(R"({"code":500,"msg":""})"));
    auto* page = w.open<QuizLeaderboardPage>(QStringLiteral("/quiz/leaderboard"));
    QVERIFY(page);
    QuizErrorView* error = nullptr;
    // The lambda fills `error` as it polls, and QVERIFY stops the test if it is still null, so the
    // lines below may dereference it.
    QVERIFY(w.waitUntil([&] { return (error = page->view()->currentPart()->findChild<QuizErrorView*>()) != nullptr; }));
    QCOMPARE(error->text(), QString("获取排行榜失败"));
    QCOMPARE(error->retryButton()->text(), QString("重试"));
    // The good answer has to be in place before the tap, or the retry would fetch the failure
    // again.
    w.server.on("GET", QStringLiteral("/api/quiz/leaderboard"), FakeResponse::json(quizOk(kTwoRows)));
    clickOn(error->retryButton());
    QVERIFY(w.waitUntil([&] { return page->view()->currentPart() == page->view()->listPart(); }));
    QCOMPARE(page->view()->tiles().size(), 2);
}

void QuizLeaderboardPageTest::likeShowsTheReloadedList()
{
    QuizWorld w(openQuiz({2}), kTwoRows);
    // Holds back the answer to the like, which gives the test a moment between sending and
    // answering to look at the list.
    auto gate = FakeGate::create();
    // Both handlers capture by value, so the flag sits behind a shared pointer: each copy then
    // points to the same flag. Being atomic, it can be set and read on different threads without a
    // data race.
    auto liked = std::make_shared<std::atomic<bool>>(false);
    const QByteArray before = quizOk(kTwoRows);
    const QByteArray after = quizOk(
        leaderboard(Json::array({leaderboardEntry(3, "演示调度员", 5, true), leaderboardEntry(1, "演示驾驶员", 0, false)})));
    w.server.onHandler("GET", QStringLiteral("/api/quiz/leaderboard"),
                       [=](const FakeRequest&) { return FakeResponse::json(*liked ? after : before); });
    // The flag flips when the request arrives, not when the gate opens. A reload made too early
    // would thus already bring 5 likes and fail the checks made before the gate opens.
    w.server.onHandler("POST", QStringLiteral("/api/quiz/like"), [=](const FakeRequest&) {
        *liked = true;
        return FakeResponse::json(quizOk(Json{{"liked", true}})).heldBy(gate);
    });
    QuizLeaderboardView* view = openBoard(w);
    QVERIFY(view);
    QuizLikeChip* chip = view->tiles()[0]->likeChip();
    QCOMPARE(chip->text(), QString("4"));
    QVERIFY(!chip->isLiked());
    QCOMPARE(chip->accessibleName(), QString("给 演示调度员 点赞，4 个赞"));
    clickOn(chip);
    QVERIFY(w.server.waitFor([&] { return w.posts(QStringLiteral("/api/quiz/like")) == 1; }));
    // Nothing changes before the server has answered.
    w.settle();
    QCOMPARE(view->tiles()[0]->likeChip()->text(), QString("4"));
    QVERIFY(!view->tiles()[0]->likeChip()->isLiked());
    gate->open();
    // value(0) gives null for an empty list where [0] would be out of range, so the condition can
    // be polled while the list reloads. The chip is looked up anew, so nothing depends on the old
    // tile surviving the reload.
    QVERIFY(w.waitUntil([&] { return view->tiles().value(0) && view->tiles()[0]->likeChip()->isLiked(); }));
    QCOMPARE(view->tiles()[0]->likeChip()->text(), QString("5"));
    QCOMPARE(view->tiles()[0]->likeChip()->accessibleName(), QString("取消点赞 演示调度员，5 个赞"));
    // One request from opening the page and one reload after the like.
    QCOMPARE(w.gets(QStringLiteral("/api/quiz/leaderboard")), 2);
    QVERIFY(w.snacks.isEmpty());
}

void QuizLeaderboardPageTest::refusedLikeLeavesTheList()
{
    QuizWorld w(openQuiz({2}), kTwoRows);
    w.server.on("POST", QStringLiteral("/api/quiz/like"), FakeResponse::json(R"({"code":400})"));
    QuizLeaderboardView* view = openBoard(w);
    QVERIFY(view);
    clickOn(view->tiles()[0]->likeChip());
    QVERIFY(w.snackReads(QStringLiteral("操作失败"), ColorRole::Danger));
    // Gives a reload that should not happen the time to show up before the requests are counted;
    // the single one is the opening load.
    w.settle();
    QCOMPARE(view->tiles()[0]->likeChip()->text(), QString("4"));
    QCOMPARE(w.gets(QStringLiteral("/api/quiz/leaderboard")), 1);

    // The server's own words when it gives them.
    w.dropSnacks();
    w.server.on("POST", QStringLiteral("/api/quiz/like"), FakeResponse::json(R"({"code":400,"msg":"不能给自己点赞"})"));
    clickOn(view->tiles()[1]->likeChip());
    QVERIFY(w.snackReads(QStringLiteral("不能给自己点赞"), ColorRole::Danger));
}

void QuizLeaderboardPageTest::twoQuickTapsSendTwoLikes()
{
    QuizWorld w(openQuiz({2}), kTwoRows);
    auto gate = FakeGate::create();
    // With the answer held, the first like is still pending when the second tap comes.
    w.server.on("POST", QStringLiteral("/api/quiz/like"), FakeResponse::json(quizOk(Json{{"liked", true}})).heldBy(gate));
    QuizLeaderboardView* view = openBoard(w);
    QVERIFY(view);
    QuizLikeChip* chip = view->tiles()[0]->likeChip();
    clickOn(chip);
    clickOn(chip);
    QSet<QByteArray> keys;
    QVERIFY(w.server.waitFor([&] {
        // The condition can run several times, so the set is built afresh on each pass. It counts
        // distinct keys, not requests: one like sent twice under the same key would leave a single
        // entry and fail the test.
        keys.clear();
        for (const FakeRequest& r : w.server.requests("POST", QStringLiteral("/api/quiz/like")))
            keys.insert(r.header("Idempotency-Key"));
        return keys.size() == 2;
    }));
    gate->open();
    // At least two, not exactly two: the opening load plus one or more reloads, as the test leaves
    // open whether two likes share one.
    QVERIFY(w.waitUntil([&] { return w.gets(QStringLiteral("/api/quiz/leaderboard")) >= 2; }));
}

VARDELO_TEST_MAIN(QuizLeaderboardPageTest)
#include "quiz_leaderboard_page_test.moc"
