/*
 * Drives the ratings service against a fake HTTP server and checks how answers become records,
 * which query and body are sent, and how refusals and a dead connection come back. The reads are
 * table driven: a row gives raw JSON, outcome() runs the service's task to its end and flattens
 * the result into one line of text through a summary() overload, and that line is compared with
 * the row. A failed read becomes "ERROR", with " format" added when the answer could not be
 * understood. The last test leaves HTTP aside and checks what the feature's registration puts into
 * the store.
 */
#include "support/test_main.h"

#include "providers/rating_provider.h"
#include "providers/repair_rating_entry.h"
#include "repair/repair_helpers.h"
#include "services/rating_service.h"
#include "state/store.h"
#include "support/service_world.h"

#include <nlohmann/json.hpp>

using namespace repairtest;

namespace {

QString flag(bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); }

// One line per record, enough to tell every field the reads keep.
QString summary(const QList<RatingTask>& list)
{
    QStringList out;
    for (const RatingTask& t : list)
        out << QStringLiteral("%1#%2[%3|%4|%5]").arg(t.bizType).arg(t.bizId).arg(t.orderNo, t.targetName, t.deadline);
    return out.join(u';');
}

// The three texts and two flags go in with one arg call, so an empty text keeps its surrounding
// spaces: id 6 with nothing else gives "6", four spaces, then "a0 d0". The applicant's name is not
// printed, so a change to how it is read would go unnoticed here.
QString summary(const QList<UnratedItem>& list)
{
    QStringList out;
    for (const UnratedItem& u : list)
        out << QStringLiteral("%1 %2 %3 %4 a%5 d%6")
                   .arg(u.id)
                   .arg(u.applicationNo, u.driverName, u.shift, flag(u.missingApplicantRating), flag(u.missingDriverRating));
    return out.join(u';');
}

// Numbers are printed in their shortest form, so 5 stays "5" and 4.25 stays "4.25". A dimension
// average missing from the answer prints as 0 in its own place and does not shift the others.
QString summary(const QList<RankingEntry>& list)
{
    QStringList out;
    for (const RankingEntry& e : list)
        out << QStringLiteral("%1 %2 %3 [%4 %5 %6 %7] n%8 %9")
                   .arg(e.targetId)
                   .arg(e.targetName)
                   .arg(e.avgScore)
                   .arg(e.dim1Avg)
                   .arg(e.dim2Avg)
                   .arg(e.dim3Avg)
                   .arg(e.dim4Avg)
                   .arg(e.count)
                   .arg(e.shift);
    return out.join(u';');
}

// The separators stay when a text is empty, so "@2026-12-01 10:00=4.75" is a record without a
// comment and "很好@=5" one without a time.
QString summary(const QList<RatingCommentItem>& list)
{
    QStringList out;
    for (const RatingCommentItem& c : list)
        out << QStringLiteral("%1@%2=%3").arg(c.comment, c.createdAt).arg(c.avg);
    return out.join(u';');
}

// Calls the overload for comment lists, which therefore has to be declared above. No comments
// leave empty braces, as in "0/0{}".
QString summary(const MyRating& m)
{
    return QStringLiteral("%1/%2{%3}").arg(m.avg).arg(m.count).arg(summary(m.comments));
}

// The type of the task's result picks the summary overload, so a new kind of read needs its own
// overload above this template. The error's text is left out, which keeps the rows independent of
// its wording; rating_sheet_test.cpp and my_reputation_test.cpp check the texts users see.
template<class T>
QString outcome(QCoro::Task<T> task)
{
    Result<T> r = run(std::move(task));
    if (r.error)
        return QStringLiteral("ERROR") + (r.formatError ? QStringLiteral(" format") : QString());
    // The value may be dereferenced here because the error case has already returned.
    return summary(*r.value);
}

} // namespace

class RatingServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reads_data();
    void reads();
    void querySent();
    void submit_data();
    void submit();
    void transportFailureReachesCaller();
    void registration();
};

// The op column selects both the path and the service call in reads(). An expected empty string
// stands for a successful read with no records, since joining an empty list gives an empty string;
// failures always start with "ERROR" and cannot be mistaken for it.
void RatingServiceTest::reads_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("expected");

    // The code is never looked at: null or absent data is an empty list even on a failure.
    QTest::newRow("todo null on failure") << "todo" << QByteArray(R"({"code":500,"msg":"x","data":null})") << "";
    QTest::newRow("todo absent") << "todo" << QByteArray(R"({"code":200})") << "";
    // The id 12.9 is cut to 12, not rounded to 13. The null order number and the absent deadline
    // both end up as empty text, which leaves "[|一厂|]".
    QTest::newRow("todo records, fraction dropped, nulls empty")
        << "todo"
        << QByteArray(R"({"code":200,"data":[{"biz_type":"repair","biz_id":12.9,"order_no":null,"target_name":"一厂"},{"biz_type":"dispatch_driver","biz_id":3,"deadline":"2026-12-20"}]})")
        << "repair#12[|一厂|];dispatch_driver#3[||2026-12-20]";
    QTest::newRow("todo text of wrong type") << "todo" << QByteArray(R"({"code":200,"data":[{"biz_type":"repair","biz_id":1,"order_no":7}]})") << "ERROR format";
    // Numbers in quotes are not converted, so the id "1" is a format failure.
    QTest::newRow("todo id as text") << "todo" << QByteArray(R"({"code":200,"data":[{"biz_type":"repair","biz_id":"1"}]})") << "ERROR format";
    QTest::newRow("todo data not a list") << "todo" << QByteArray(R"({"code":200,"data":{"biz_id":1}})") << "ERROR format";
    QTest::newRow("todo element not an object") << "todo" << QByteArray(R"({"code":200,"data":[1]})") << "ERROR format";

    QTest::newRow("unrated flags 1 and 0")
        << "unrated"
        << QByteArray(R"({"data":[{"id":5,"application_no":"JX-5","applicant_name":"张三","driver_name":"李四","shift":"甲班","missing_applicant_rating":1,"missing_driver_rating":0}]})")
        << "5 JX-5 李四 甲班 a1 d0";
    // A flag is set by the value 1 alone. The number 2, null and a missing key all read as not
    // set, and none of them is an error.
    QTest::newRow("unrated flag 2, null, absent")
        << "unrated" << QByteArray(R"({"data":[{"id":6,"missing_applicant_rating":2,"missing_driver_rating":null}]})")
        << "6    a0 d0";
    // The flag is compared by value, so the real number 1.0 counts as 1.
    QTest::newRow("unrated flag 1.0") << "unrated" << QByteArray(R"({"data":[{"id":6,"missing_driver_rating":1.0}]})") << "6    a0 d1";
    // The first record is fine, yet the bad second one fails the whole read: no partial list is
    // returned. JSON true is not a number and is not taken for 1.
    QTest::newRow("unrated flag as JSON true fails the list")
        << "unrated" << QByteArray(R"({"data":[{"id":1},{"id":2,"missing_driver_rating":true}]})") << "ERROR format";
    QTest::newRow("unrated flag as text") << "unrated" << QByteArray(R"({"data":[{"id":2,"missing_driver_rating":"1"}]})") << "ERROR format";

    QTest::newRow("ranking without dim3")
        << "ranking"
        << QByteArray(R"({"data":[{"target_id":12,"target_name":"王师傅","avg_score":4.5,"dim1_avg":5,"dim2_avg":4.25,"dim4_avg":3.5,"count":9,"shift":"乙班"}]})")
        << "12 王师傅 4.5 [5 4.25 0 3.5] n9 乙班";
    QTest::newRow("ranking id as text") << "ranking" << QByteArray(R"({"data":[{"target_id":"12"}]})") << "ERROR format";
    QTest::newRow("ranking real as text") << "ranking" << QByteArray(R"({"data":[{"target_id":1,"avg_score":"4.5"}]})") << "ERROR format";

    QTest::newRow("detail comments")
        << "detail"
        << QByteArray(R"({"data":[{"biz_type":"repair","comment":"","created_at":"2026-12-01 10:00","avg":4.75},{"comment":"很好","avg":5}]})")
        << "@2026-12-01 10:00=4.75;很好@=5";
    // The business type is checked even though summary() does not print it, so this row is what
    // shows that the field is read at all.
    QTest::newRow("detail business type not text") << "detail" << QByteArray(R"({"data":[{"biz_type":1}]})") << "ERROR format";

    QTest::newRow("mine")
        << "mine" << QByteArray(R"({"code":200,"data":{"avg":4.2,"count":3,"comments":[{"comment":"快","created_at":"t","avg":4}]}})")
        << "4.2/3{快@t=4}";
    QTest::newRow("mine without comments") << "mine" << QByteArray(R"({"data":{"avg":0,"count":0,"comments":null}})") << "0/0{}";
    QTest::newRow("mine data null") << "mine" << QByteArray(R"({"code":200,"data":null})") << "ERROR format";
    QTest::newRow("mine data a list") << "mine" << QByteArray(R"({"code":200,"data":[]})") << "ERROR format";
    QTest::newRow("mine comments not a list") << "mine" << QByteArray(R"({"data":{"comments":{}}})") << "ERROR format";
}

void RatingServiceTest::reads()
{
    QFETCH(QString, op);
    QFETCH(QByteArray, answer);
    QFETCH(QString, expected);

    testsupport::ServiceFixture<RatingService> f;
    // This chain and the one below must stay in step. An op that neither knows falls through to
    // "mine" in both, so a misspelt op would test the wrong read without saying so.
    const QString path = op == "todo"      ? QStringLiteral("/api/ratings/todo")
                         : op == "unrated" ? QStringLiteral("/api/ratings/unrated")
                         : op == "ranking" ? QStringLiteral("/api/ratings/ranking")
                         : op == "detail"  ? QStringLiteral("/api/ratings/ranking-detail")
                                           : QStringLiteral("/api/ratings/mine");
    f.server.on("GET", path, FakeResponse::json(answer));
    QString got;
    if (op == "todo")
        got = outcome(f.service.getTodo());
    else if (op == "unrated")
        got = outcome(f.service.getUnrated());
    else if (op == "ranking")
        got = outcome(f.service.getRanking(QStringLiteral("dispatch_driver"), QStringLiteral("month")));
    else if (op == "detail")
        got = outcome(f.service.getRankingDetail(QStringLiteral("repair"), 7));
    else
        got = outcome(f.service.getMine());
    QCOMPARE(got, expected);
    // A format failure must not make the client ask again.
    QCOMPARE(f.server.count("GET", path), 1);
}

void RatingServiceTest::querySent()
{
    testsupport::ServiceFixture<RatingService> f;
    f.server.on("GET", QStringLiteral("/api/ratings/ranking"), FakeResponse::json(R"({"data":[]})"));
    f.server.on("GET", QStringLiteral("/api/ratings/ranking-detail"), FakeResponse::json(R"({"data":[]})"));
    // Both calls answer with an empty list, so an empty outcome proves the call succeeded before
    // its request is looked at.
    QCOMPARE(outcome(f.service.getRanking(QStringLiteral("dispatch_applicant"), QStringLiteral("quarter"))), QString());
    QCOMPARE(outcome(f.service.getRankingDetail(QStringLiteral("repair"), 7)), QString());
    // value(0) gives a default request when none was recorded, so a missing request shows up as a
    // failed comparison and not as a crash.
    const FakeRequest ranking = f.server.requests("GET", QStringLiteral("/api/ratings/ranking")).value(0);
    QCOMPARE(ranking.queryValue("biz"), QString("dispatch_applicant"));
    QCOMPARE(ranking.queryValue("period"), QString("quarter"));
    const FakeRequest detail = f.server.requests("GET", QStringLiteral("/api/ratings/ranking-detail")).value(0);
    QCOMPARE(detail.queryValue("biz"), QString("repair"));
    QCOMPARE(detail.queryValue("target_id"), QString("7"));
}

void RatingServiceTest::submit_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("error"); // empty: success

    // Success is judged by the code in the body, and 202 counts as well as 200. A refusal gives
    // the server's msg, or the fallback text "评价失败" when there is none.
    QTest::newRow("200") << QByteArray(R"({"code":200,"msg":"ok"})") << "";
    QTest::newRow("202") << QByteArray(R"({"code":202})") << "";
    QTest::newRow("500 without msg") << QByteArray(R"({"code":500})") << "评价失败";
    QTest::newRow("refused with msg") << QByteArray(R"({"code":400,"msg":"该工单已评价"})") << "该工单已评价";
}

void RatingServiceTest::submit()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, error);

    testsupport::ServiceFixture<RatingService> f;
    f.server.on("POST", QStringLiteral("/api/ratings"), FakeResponse::json(answer));
    // The comment is a null QString, and the body below must still carry it as an empty JSON
    // string, neither null nor left out.
    Result<void> r = run(f.service.submit(31, QStringLiteral("repair"), QString(), {5, 4, 3, 1}));
    // No error becomes an empty string, which is how the rows write success.
    QCOMPARE(r.error.value_or(QString()), error);
    const QList<FakeRequest> posts = f.server.requests("POST", QStringLiteral("/api/ratings"));
    QVERIFY(!posts.isEmpty());
    QCOMPARE(canonical(posts.first().body), QString(R"({"biz_type":"repair","biz_id":31,"dims":[5,4,3,1],"comment":""})"));
    // A key must go with the rating; its value is not fixed here, just that it is not empty.
    QVERIFY(!posts.first().header("Idempotency-Key").isEmpty());
}

void RatingServiceTest::transportFailureReachesCaller()
{
    // Even with an offline queue in place, a rating is never kept for later.
    testsupport::ServiceContext env(QStringLiteral("http://127.0.0.1:%1").arg(FakeServer::closedPort()));
    QueueSink sink;
    env.http().setOfflineSink(&sink);
    RatingService service(env.http());
    Result<void> r = run(service.submit(1, QStringLiteral("repair"), QStringLiteral("好"), {5, 5, 5, 5}));
    QVERIFY(r.error);
    QVERIFY(!r.value);
    QCOMPARE(sink.queued, 0);
}

void RatingServiceTest::registration()
{
    testsupport::StoreWorld w;
    registerRatingsFeature(w.store);
    // The comparison is exact and depends on order, so adding, removing or reordering a
    // user-scoped provider in the registration needs a change here. Being on this list is what
    // ties a provider's value to the signed-in user.
    QCOMPARE(w.store.hooks().userScopedNames(), (QStringList{"myRatingTodosProvider", "myRatingProvider",
                                                             "ratingDetailProvider", "unratedListProvider"}));
    // The entry has a value once registration has run; repair code reaches ratings through it.
    QVERIFY(w.store.read(repairRatingEntryProvider).has_value());
}

VARDELO_TEST_MAIN(RatingServiceTest)
#include "rating_service_test.moc"
