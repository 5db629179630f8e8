// The quiz's REST client against the fake server: each call's method, path, query and body,
// refusals with the server's msg or the call's own text, data of the wrong shape, the client's
// own failures passing through, and the queries reset at sign-in and sign-out.
#include "support/test_main.h"

#include "providers/quiz_provider.h"
#include "repair/repair_helpers.h"
#include "services/quiz_service.h"
#include "services/transport_error.h"
#include "state/store.h"
#include "support/service_world.h"

#include <nlohmann/json.hpp>

using namespace repairtest;

namespace {

// Ties a client call to the route it must use. Both requests() and answers() look an entry up by
// name, register the fake reply under its method and path, then start the call through run, so a
// call that goes to another route doesn't get the prepared reply.
struct QuizCall {
    QByteArray method;
    QString path;
    std::function<QString(QuizService&)> run; // the outcome: a summary, or "ERROR <text>"
};

// Question 12 carries a null QString on purpose: an unanswered question still has to reach the
// server, as an empty string, and not be dropped or sent as null.
const QList<QuizSheetAnswer> kSheet{{11, QStringLiteral("A")}, {12, QString()}};

// The keys are the values of the "call" column in both data tables. A key that isn't here makes
// QMap::value() return an empty QuizCall, and running its empty std::function throws, so a new row
// needs a matching entry here first.
QMap<QString, QuizCall> quizCalls()
{
    // Turns a list result into its length. The lambdas below capture it by value because they are
    // returned in the map and run after this local is gone.
    const auto count = [](const auto& list) { return QString::number(list.size()); };
    return {
        {"today", {"GET", "/api/quiz/today", [](QuizService& s) {
             return outcomeText(s.getTodayQuiz(), [](const TodayQuiz& t) {
                 // The done check has to come first: the answer for a finished quiz carries a
                 // result and no questions, so the question list is read just for an open quiz.
                 return t.done ? QStringLiteral("done") : QString::number(t.questions->size());
             });
         }}},
        {"submit", {"POST", "/api/quiz/submit", [](QuizService& s) {
             return outcomeText(s.submitQuiz(kSheet), [](const QuizResult& r) { return QString::number(r.score); });
         }}},
        {"practice", {"GET", "/api/quiz/practice", [count](QuizService& s) {
             return outcomeText(s.getPracticeQuestions(QStringLiteral("设备维护")), count);
         }}},
        {"practiceSubmit", {"POST", "/api/quiz/practice/submit", [](QuizService& s) {
             return outcomeText(s.submitPractice(kSheet), [](const QuizGradeResult& g) { return QString::number(g.score); });
         }}},
        {"wrong", {"GET", "/api/quiz/wrong", [](QuizService& s) {
             return outcomeText(s.getWrong(2, 5), [](const QuizWrongList& l) { return QString::number(l.total); });
         }}},
        {"review", {"POST", "/api/quiz/wrong/review", [](QuizService& s) {
             // Summarised by removed, where practiceSubmit uses the score of the same result type,
             // so the two fields are both covered.
             return outcomeText(s.reviewWrong(kSheet), [](const QuizGradeResult& g) { return QString::number(g.removed); });
         }}},
        {"clear", {"POST", "/api/quiz/wrong/clear", [](QuizService& s) {
             return outcomeText(s.clearWrong(), [](qint64 n) { return QString::number(n); });
         }}},
        {"categories", {"GET", "/api/quiz/categories", [count](QuizService& s) {
             return outcomeText(s.getCategories(), count);
         }}},
        {"leaderboard", {"GET", "/api/quiz/leaderboard", [count](QuizService& s) {
             return outcomeText(s.getLeaderboard(), count);
         }}},
        {"like", {"POST", "/api/quiz/like", [](QuizService& s) {
             return outcomeText(s.likeUser(3, QStringLiteral("2026-03")), [](const QString& said) { return said; });
         }}},
    };
}

using QuizServiceFixture = testsupport::ServiceFixture<QuizService>;

QString quizBodyOf(const FakeRequest& r) { return canonical(r.body); }

} // namespace

// Qt runs a test slot once for each row that its _data slot adds. Every run builds its own fixture
// or store world, so replies and recorded requests don't carry over from one row to the next.
class QuizServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void requests_data();
    void requests();
    void answers_data();
    void answers();
    void practiceWithoutCategorySendsOnlyTheCount();
    void transportFailurePassesThrough();
    void registersTheUserScopedQueries();
    void wrongCountIsTheBookTotal();
};

void QuizServiceTest::requests_data()
{
    // The values streamed into a row below must follow the order and types of these columns, since
    // QFETCH looks them up by name and type.
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("query"); // as sent, decoded
    QTest::addColumn<QString>("body");  // canonical JSON; empty: none

    // This is kSheet as the server should receive it: answer 11 keeps its "A", and the null answer
    // of 12 has become "".
    const QString sheet = R"({"answers":[{"question_id":11,"user_answer":"A"},{"question_id":12,"user_answer":""}]})";
    QTest::newRow("today") << "today" << "" << "";
    QTest::newRow("submit") << "submit" << "" << sheet;
    // The test passes just the category, so count=10 is the client's own page size. The Chinese
    // category also shows that the text survives URL encoding.
    QTest::newRow("practice") << "practice" << "count=10&category=设备维护" << "";
    QTest::newRow("practice submit") << "practiceSubmit" << "" << sheet;
    QTest::newRow("wrong page") << "wrong" << "page=2&limit=5" << "";
    QTest::newRow("review") << "review" << "" << sheet;
    QTest::newRow("clear sends no body") << "clear" << "" << "";
    QTest::newRow("categories") << "categories" << "" << "";
    QTest::newRow("leaderboard") << "leaderboard" << "" << "";
    QTest::newRow("like") << "like" << "" << R"({"target_user_id":3,"month":"2026-03"})";
}

void QuizServiceTest::requests()
{
    QFETCH(QString, call);
    QFETCH(QString, query);
    QFETCH(QString, body);
    QuizServiceFixture f;
    const QuizCall c = quizCalls().value(call);
    // A null data is enough here, although some calls report it as a format error. The outcome is
    // thrown away below, because this test looks at what was sent and answers() looks at what
    // comes back.
    f.server.on(c.method, c.path, FakeResponse::json(R"({"code":200,"msg":"","data":null})"));
    (void)c.run(f.service);
    const QList<FakeRequest> sent = f.server.requests(c.method, c.path);
    // One call must make exactly one request. QCOMPARE also leaves the test on a mismatch, so
    // sent[0] isn't read from an empty list.
    QCOMPARE(sent.size(), 1);
    // Decoded fully so that the category compares as readable text and not as percent escapes.
    QCOMPARE(sent[0].query.toString(QUrl::FullyDecoded), query);
    QCOMPARE(quizBodyOf(sent[0]), body);
    // The calls that change something on the server must carry a key; for the GET calls nothing is
    // asserted about it.
    if (c.method == "POST")
        QVERIFY(sent[0].hasHeader("Idempotency-Key"));
}

void QuizServiceTest::answers_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("expected");

    // Refusals: the msg, or the call's own text when there is none or it is empty.
    const QList<std::pair<QString, QString>> fixed{
        {"today", "获取题目失败"},       {"submit", "提交失败"},   {"practice", "获取练习题失败"},
        {"practiceSubmit", "交卷失败"}, {"wrong", "获取错题本失败"}, {"review", "提交失败"},
        {"clear", "清空失败"},          {"categories", "获取题库分类失败"},
        {"leaderboard", "获取排行榜失败"}, {"like", "操作失败"}};
    // Gives two rows for each of the ten calls, 20 in all: one reply has no msg at all, the other
    // an empty one, and both must end in the call's own text.
    for (const auto& [call, text] : fixed) {
        // addRow formats like printf, hence qPrintable. In the expected value + binds tighter than
        // <<, so "ERROR " and the text are joined before they are streamed as one column.
        QTest::addRow("%s refused without msg", qPrintable(call))
            << call << QByteArray(R"({"code":500,"data":{}})") << QStringLiteral("ERROR ") + text;
        QTest::addRow("%s refused with empty msg", qPrintable(call))
            << call << QByteArray(R"({"code":400,"msg":""})") << QStringLiteral("ERROR ") + text;
    }
    // The server's msg wins over the fixed text, which for submit would be "提交失败".
    QTest::newRow("refused with msg") << "submit" << QByteArray(R"({"code":400,"msg":"今日已完成答题"})")
                                      << "ERROR 今日已完成答题";

    // Successes, 202 included.
    QTest::newRow("today open") << "today" << QByteArray(R"({"code":200,"data":{"done":false,"questions":[{"id":1}]}})")
                                << "1";
    QTest::newRow("today done") << "today" << QByteArray(R"({"code":202,"data":{"done":true,"result":{"score":4}}})")
                                << "done";
    QTest::newRow("submit") << "submit" << QByteArray(R"({"code":200,"data":{"score":4}})") << "4";
    // An object without questions counts as an empty list, while data that is itself a list fails
    // further down.
    QTest::newRow("practice without questions") << "practice" << QByteArray(R"({"code":200,"data":{}})") << "0";
    QTest::newRow("practice") << "practice" << QByteArray(R"({"code":200,"data":{"questions":[{"id":1},{"id":2}]}})")
                              << "2";
    QTest::newRow("wrong") << "wrong" << QByteArray(R"({"code":200,"data":{"total":9,"list":[]}})") << "9";
    QTest::newRow("review") << "review" << QByteArray(R"({"code":200,"data":{"removed":3}})") << "3";
    // Clearing is lenient about what is left out: no data and no removed both give 0. A removed
    // that is there but is text, as in "4", is an error.
    QTest::newRow("clear without data") << "clear" << QByteArray(R"({"code":200})") << "0";
    QTest::newRow("clear without removed") << "clear" << QByteArray(R"({"code":200,"data":{}})") << "0";
    QTest::newRow("clear") << "clear" << QByteArray(R"({"code":200,"data":{"removed":4}})") << "4";
    QTest::newRow("categories absent") << "categories" << QByteArray(R"({"code":200})") << "0";
    QTest::newRow("categories") << "categories" << QByteArray(R"({"code":200,"data":[{"category":"a","count":2}]})")
                                << "1";
    QTest::newRow("leaderboard absent") << "leaderboard" << QByteArray(R"({"code":200,"data":{}})") << "0";
    QTest::newRow("leaderboard") << "leaderboard"
                                 << QByteArray(R"({"code":200,"data":{"leaderboard":[{"user_id":1},{"user_id":2}]}})")
                                 << "2";
    // The msg comes first even when liked is there; the client's own wording is used when the
    // reply has no msg.
    QTest::newRow("like says the msg") << "like" << QByteArray(R"({"code":200,"msg":"点赞成功","data":{"liked":true}})")
                                       << "点赞成功";
    QTest::newRow("like liked") << "like" << QByteArray(R"({"code":200,"data":{"liked":true}})") << "已点赞";
    // Just the JSON value true reads as liked. A 1 is not converted and is not a format error
    // either: it gives the same text as no data at all.
    QTest::newRow("like liked as 1") << "like" << QByteArray(R"({"code":200,"data":{"liked":1}})") << "已取消点赞";
    QTest::newRow("like without msg or data") << "like" << QByteArray(R"({"code":200})") << "已取消点赞";

    // Data of another shape fails the call.
    QTest::newRow("today data null") << "today" << QByteArray(R"({"code":200,"data":null})") << "ERROR format";
    QTest::newRow("today data a list") << "today" << QByteArray(R"({"code":200,"data":[]})") << "ERROR format";
    QTest::newRow("today question without id")
        << "today" << QByteArray(R"({"code":200,"data":{"questions":[{"question":"q"}]}})") << "ERROR format";
    // Unlike clear and categories, which accept a reply without data, submit has no result to make
    // up and must fail.
    QTest::newRow("submit data null") << "submit" << QByteArray(R"({"code":200})") << "ERROR format";
    QTest::newRow("practice data a list") << "practice" << QByteArray(R"({"code":200,"data":[]})") << "ERROR format";
    QTest::newRow("practice question not an object")
        << "practice" << QByteArray(R"({"code":200,"data":{"questions":[1]}})") << "ERROR format";
    // Numbers sent as text are not converted: "9" fails where 9 gives a total.
    QTest::newRow("wrong total as text") << "wrong" << QByteArray(R"({"code":200,"data":{"total":"9"}})")
                                         << "ERROR format";
    QTest::newRow("clear removed as text") << "clear" << QByteArray(R"({"code":200,"data":{"removed":"4"}})")
                                           << "ERROR format";
    // Categories come as a bare list in data, while the leaderboard sits inside an object. This
    // row and the next swap the two shapes, and both must fail.
    QTest::newRow("categories an object") << "categories" << QByteArray(R"({"code":200,"data":{}})") << "ERROR format";
    QTest::newRow("leaderboard a list") << "leaderboard" << QByteArray(R"({"code":200,"data":[]})") << "ERROR format";
    QTest::newRow("leaderboard entry not an object")
        << "leaderboard" << QByteArray(R"({"code":200,"data":{"leaderboard":["x"]}})") << "ERROR format";
    QTest::newRow("like data a number") << "like" << QByteArray(R"({"code":200,"data":5})") << "ERROR format";
}

void QuizServiceTest::answers()
{
    QFETCH(QString, call);
    QFETCH(QByteArray, answer);
    QFETCH(QString, expected);
    QuizServiceFixture f;
    const QuizCall c = quizCalls().value(call);
    f.server.on(c.method, c.path, FakeResponse::json(answer));
    // Since run folds results and errors into one text, this single comparison covers the success,
    // refusal and format rows alike.
    QCOMPARE(c.run(f.service), expected);
}

void QuizServiceTest::practiceWithoutCategorySendsOnlyTheCount()
{
    QuizServiceFixture f;
    f.server.on("GET", "/api/quiz/practice", FakeResponse::json(R"({"code":200,"data":{"questions":[]}})"));
    // A null category means all questions: the parameter has to be left out altogether, not sent
    // as an empty "category=".
    QCOMPARE(outcomeText(f.service.getPracticeQuestions(QString()), [](const auto& l) { return QString::number(l.size()); }),
             QString("0"));
    // value(0) gives a default request if none was sent, so the comparison fails with a message
    // where an index would assert.
    QCOMPARE(f.server.requests("GET", "/api/quiz/practice").value(0).query.toString(QUrl::FullyDecoded),
             QString("count=10"));
}

void QuizServiceTest::transportFailurePassesThrough()
{
    QuizServiceFixture f;
    // Two ways for the transport to fail: a 404 with no body for the POST, and a dropped
    // connection for the GET. Both must surface as TransportError and not as the call's own
    // refusal text.
    f.server.on("POST", "/api/quiz/submit", FakeResponse::empty(404));
    f.server.on("GET", "/api/quiz/leaderboard", FakeResponse::drop());
    const auto submit = testsupport::outcomeOf(f.service.submitQuiz(kSheet));
    QVERIFY(exceptionAs<TransportError>(submit.error));
    // Nothing is kept for later: the post failed at once.
    QCOMPARE(f.server.count("POST", "/api/quiz/submit"), 1);
    const auto board = testsupport::outcomeOf(f.service.getLeaderboard());
    QVERIFY(exceptionAs<TransportError>(board.error));
}

void QuizServiceTest::registersTheUserScopedQueries()
{
    testsupport::StoreWorld w;
    registerQuizFeature(w.store);
    // The comparison covers the order as well as the names, so a query registered in another place
    // in the sequence fails here too.
    QCOMPARE(w.store.hooks().userScopedNames(),
             (QStringList{"todayQuizProvider", "quizLeaderboardProvider", "quizCategoriesProvider", "quizWrongProvider",
                          "quizWrongCountProvider"}));
}

void QuizServiceTest::wrongCountIsTheBookTotal()
{
    testsupport::StoreWorld w;
    registerQuizFeature(w.store);
    // The total of 7 differs from the single listed entry on purpose, so a count taken from the
    // length of the list would give 1 and fail.
    w.server.on("GET", "/api/quiz/wrong", FakeResponse::json(R"({"code":200,"data":{"total":7,"list":[{"id":1}]}})"));
    const auto count = testsupport::outcomeOf(w.store.fetch(quizWrongCountProvider));
    QCOMPARE(count.value, std::optional<qint64>(7));
    const auto page = testsupport::outcomeOf(w.store.fetch(quizWrongProvider(3)));
    QVERIFY(page.value);
    const QList<FakeRequest> sent = w.server.requests("GET", "/api/quiz/wrong");
    // The count and the page are separate queries with separate requests. The first outcome is
    // taken before the second fetch starts, which fixes their order in the list.
    QCOMPARE(sent.size(), 2);
    // The count needs nothing but the total, so it asks for the smallest page, with one entry,
    // where the book itself asks for 20.
    QCOMPARE(sent[0].query.toString(QUrl::FullyDecoded), QString("page=1&limit=1"));
    QCOMPARE(sent[1].query.toString(QUrl::FullyDecoded), QString("page=3&limit=20"));
}

VARDELO_TEST_MAIN(QuizServiceTest)
#include "quiz_service_test.moc"
