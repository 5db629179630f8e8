// The digital staff's REST client and its cached queries against the fake server: what each call
// sends, how each answer reads (only 200 and 202 succeed; a refusal fails with its msg or the
// call's own text), the registration, and the actions' invalidations.
#include "support/test_main.h"

#include "providers/digital_staff_provider.h"
#include "repair/repair_helpers.h"
#include "services/digital_staff_service.h"
#include "state/store.h"
#include "support/page_world.h"
#include "support/service_world.h"

#include <QSet>
#include <nlohmann/json.hpp>

using namespace repairtest;

namespace {

using ServiceFixture = testsupport::ServiceFixture<DigitalStaffService>;

// Writes the ids in their given order inside brackets, so one string checks content and order:
// reports 3 and 1 give "[3,1]", and no reports give "[]", which can't be mistaken for a missing
// result.
QString ids(const QList<DigitalStaffReport>& reports)
{
    QStringList out;
    for (const DigitalStaffReport& r : reports)
        out << QString::number(r.id);
    return QStringLiteral("[") + out.join(u',') + u']';
}

// The call named `call` on report 12; its outcome.
QString callOutcome(DigitalStaffService& service, const QString& call)
{
    // The branches return different result types; outcomeText brings them all to one text, so the
    // calls can share the data tables below. A formatter that returns an empty string ends up as
    // "ok", a failure as "ERROR" with its text.
    if (call == u"list")
        return outcomeText(service.list(), ids);
    // The space is added even when the title is empty, so an answer with only the id 12 reads "12
    // " with a trailing blank.
    if (call == u"detail")
        return outcomeText(service.detail(12), [](const DigitalStaffReport& r) { return QString::number(r.id) + u' ' + r.title; });
    if (call == u"approve")
        return outcomeText(service.approve(12), [](bool) { return QString(); });
    // This reason has to match the reject body in kCalls, which is compared with what was sent.
    if (call == u"reject")
        return outcomeText(service.reject(12, QStringLiteral("数据有误")), [](bool) { return QString(); });
    if (call == u"regenerate")
        return outcomeText(service.regenerate(12), [](bool) { return QString(); });
    // A misspelt call name aborts the run instead of yielding a text that a row might compare
    // with.
    qFatal("unknown call");
}

// What a call must send, and the text it fails with when the server gives no msg. Method and path
// also tell the fake server where to answer.
struct CallSpec {
    QByteArray method;
    QString path;
    QString body; // canonical; empty: none
    QString fallback;
};

// The keys must be names callOutcome knows. QMap sorts them, so the rows made from them run from
// "approve" to "reject", not in the order written here.
const QMap<QString, CallSpec> kCalls{
    {"list", {"GET", "/api/digital-staff/reports", "", "获取报告列表失败"}},
    {"detail", {"GET", "/api/digital-staff/reports/12", "", "获取报告详情失败"}},
    {"approve", {"POST", "/api/digital-staff/reports/12/approve", "", "审批失败"}},
    {"reject", {"POST", "/api/digital-staff/reports/12/reject", R"({"reason":"数据有误"})", "驳回失败"}},
    {"regenerate", {"POST", "/api/digital-staff/reports/12/regenerate", "", "重新生成失败"}},
};

// Id 3 stands before 1 so that sorting would show up, and the second report has no title, so a
// missing title must not fail the list.
const QByteArray kList = R"({"code":200,"data":[{"id":3,"title":"日报"},{"id":1}]})";
const QByteArray kDetail = R"({"code":200,"data":{"id":12,"title":"周报","status":"draft"}})";

// A leader signed in with the feature registered; the list and report 12 answer as given.
struct LeaderWorld : testsupport::AppWorld {
    // Context object for watches that last the whole test. As a member of the derived struct it is
    // destroyed before the base's store.
    QObject watcher;

    LeaderWorld()
    {
        // The answers are set before start(), so a read made while the app comes up would already
        // find them.
        server.on("GET", "/api/digital-staff/reports", FakeResponse::json(kList));
        server.on("GET", "/api/digital-staff/reports/12", FakeResponse::json(kDetail));
        start({.role = "leader", .features = {registerDigitalStaffFeature}});
    }
    // Both counts are taken at the server, so an answer from the cache leaves them unchanged.
    int listReads() const { return server.count("GET", "/api/digital-staff/reports"); }
    int detailReads() const { return server.count("GET", "/api/digital-staff/reports/12"); }
};

} // namespace

class DigitalStaffServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs a slot ending in _data first to fill the table, then the slot of the same name
    // once per row. A slot without such a partner runs once.
    void requests_data();
    void requests();
    void answers_data();
    void answers();
    void readsOfData_data();
    void readsOfData();
    void postsCarryAFreshKey();
    void registersBothQueriesAsTheUsers();
    void queriesKeepTheirAnswer();
    void actionsInvalidateOnlyAfterSuccess_data();
    void actionsInvalidateOnlyAfterSuccess();
};

void DigitalStaffServiceTest::requests_data()
{
    QTest::addColumn<QString>("call");
    for (const QString& call : kCalls.keys())
        QTest::newRow(qPrintable(call)) << call;
}

void DigitalStaffServiceTest::requests()
{
    QFETCH(QString, call);
    const CallSpec spec = kCalls.value(call);
    ServiceFixture f;
    // Each call gets an answer its reader accepts: an array for the list, an object for the
    // detail, and the bare code for the posts.
    f.server.on(spec.method, spec.path,
                FakeResponse::json(call == u"list" ? kList : call == u"detail" ? kDetail : R"({"code":200})"));
    QVERIFY(!callOutcome(f.service, call).startsWith(u"ERROR"));
    const QList<FakeRequest> sent = f.server.requests(spec.method, spec.path);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(canonical(sent[0].body), spec.body);
    // The list is asked for whole, with no filter or paging parameters.
    QVERIFY(sent[0].query.isEmpty());
}

void DigitalStaffServiceTest::answers_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("outcome"); // "<fallback>" stands for the call's own text
    for (const QString& call : kCalls.keys()) {
        // Puts the call's name in front, as in "approve 202", so row names stay distinct across
        // calls.
        const auto row = [&call](const char* name, int status, const QByteArray& body, const QString& outcome) {
            QTest::addRow("%s %s", qPrintable(call), name) << call << status << body << outcome;
        };
        // The reads need data in a successful answer; the posts succeed on the code alone.
        const bool read = call == u"list" || call == u"detail";
        row("200", 200, call == u"list" ? kList : call == u"detail" ? kDetail : R"({"code":200})",
            call == u"list" ? "[3,1]" : call == u"detail" ? "12 周报" : "ok");
        // The HTTP status stays 200 and only the envelope's code is 202. For the detail the pieces
        // join to {"code":202,"data":{"id":12}}, which reads as "12 ".
        row("202", 200, read ? QByteArray(R"({"code":202,"data":)") + (call == u"list" ? "[]}" : R"({"id":12}})")
                             : QByteArray(R"({"code":202})"),
            call == u"list" ? "[]" : call == u"detail" ? "12 " : "ok");
        // HTTP says 200 here, yet the call fails: the envelope's code decides.
        row("refused with msg", 200, R"({"code":403,"msg":"无权审批"})", "ERROR 无权审批");
        // With a failing HTTP status too, the msg is still taken from the body.
        row("refused with its status", 404, R"({"code":404,"msg":"报告不存在"})", "ERROR 报告不存在");
        row("refused without msg", 200, R"({"code":400})", "ERROR <fallback>");
        // The empty list would be valid data for the list call, so this row shows that the code is
        // judged before the data.
        row("server error without msg", 200, R"({"code":500,"data":[]})", "ERROR <fallback>");
        // Only the codes 200 and 202 are a success.
        row("201", 200, R"({"code":201,"data":[]})", "ERROR <fallback>");
        row("2xx without an envelope", 200, "ok", "ERROR <fallback>");
    }
}

void DigitalStaffServiceTest::answers()
{
    QFETCH(QString, call);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, outcome);
    const CallSpec spec = kCalls.value(call);
    ServiceFixture f;
    // The status and raw body come from the row, because one body is not JSON although its content
    // type says so.
    f.server.on(spec.method, spec.path, FakeResponse::text(body, status, "application/json"));
    // For approve, "ERROR <fallback>" becomes "ERROR 审批失败"; rows without the placeholder stay as
    // they are.
    outcome.replace(QStringLiteral("<fallback>"), spec.fallback);
    QCOMPARE(callOutcome(f.service, call), outcome);
}

void DigitalStaffServiceTest::readsOfData_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("outcome");
    // A null list counts as empty, whereas null for the detail further down is a format error.
    QTest::newRow("list null") << "list" << QByteArray("null") << "[]";
    QTest::newRow("list object") << "list" << QByteArray(R"({"id":1})") << "ERROR format";
    // One bad element fails the whole list; the good report 1 is not returned alone.
    QTest::newRow("list element no object") << "list" << QByteArray(R"([{"id":1},"2"])") << "ERROR format";
    // A numeric text is not converted to an id.
    QTest::newRow("list text id") << "list" << QByteArray(R"([{"id":"1"}])") << "ERROR format";
    QTest::newRow("detail null") << "detail" << QByteArray("null") << "ERROR format";
    QTest::newRow("detail list") << "detail" << QByteArray(R"([{"id":12}])") << "ERROR format";
    // A fraction is cut off, not rounded: 12.9 gives 12.
    QTest::newRow("detail fractional id") << "detail" << QByteArray(R"({"id":12.9,"title":"日报"})") << "12 日报";
}

void DigitalStaffServiceTest::readsOfData()
{
    QFETCH(QString, call);
    QFETCH(QByteArray, data);
    QFETCH(QString, outcome);
    ServiceFixture f;
    // The code is 200 in each row, so only the shape of the data can make the call fail.
    f.server.on("GET", kCalls.value(call).path, FakeResponse::json(R"({"code":200,"data":)" + data + "}"));
    QCOMPARE(callOutcome(f.service, call), outcome);
}

void DigitalStaffServiceTest::postsCarryAFreshKey()
{
    ServiceFixture f;
    f.server.on("POST", "/api/digital-staff/reports/*", FakeResponse::json(R"({"code":200})"));
    // Approve runs twice on the same report, since even a repeat of the same call must get a new
    // key.
    for (const QString& call : {QStringLiteral("approve"), QStringLiteral("approve"), QStringLiteral("reject"),
                                QStringLiteral("regenerate")})
        QCOMPARE(callOutcome(f.service, call), QString("ok"));
    QSet<QByteArray> keys;
    for (const FakeRequest& r : f.server.requests()) {
        QVERIFY(!r.header("Idempotency-Key").isEmpty());
        keys << r.header("Idempotency-Key");
    }
    // The set drops duplicates, so four posts leave four keys only if no two are equal; a key
    // shared by both approvals would leave three.
    QCOMPARE(keys.size(), 4);
}

void DigitalStaffServiceTest::registersBothQueriesAsTheUsers()
{
    testsupport::StoreWorld w;
    registerDigitalStaffFeature(w.store);
    // The comparison includes the order, so the list's query has to be registered before the
    // detail's.
    QCOMPARE(w.store.hooks().userScopedNames(),
             (QStringList{"digitalStaffReportsProvider", "digitalStaffReportDetailProvider"}));
    QVERIFY(w.store.hooks().realtimeEvents().isEmpty());
}

void DigitalStaffServiceTest::queriesKeepTheirAnswer()
{
    LeaderWorld w;
    QVERIFY(w.signedIn());
    {
        // The watches are bound to this object and end with it when the block closes.
        QObject page;
        const auto& list = w.store->watch(digitalStaffReportsProvider, &page, [] {});
        const auto& detail = w.store->watch(digitalStaffReportDetailProvider(12), &page, [] {});
        // Both answers must have arrived before the page goes, otherwise there would be nothing to
        // keep.
        QVERIFY(w.waitUntil([&] { return list.hasValue() && detail.hasValue(); }));
    }
    // Lets pending events run, so a cleanup queued when the last watcher left would take effect
    // before the next watch.
    QCoreApplication::processEvents();
    // Nobody watches now; watched again they answer without asking.
    const auto& list = w.store->watch(digitalStaffReportsProvider, &w.watcher, [] {});
    QCOMPARE(ids(list.value()), QString("[3,1]"));
    QVERIFY(!list.isFetching());
    QCOMPARE(w.listReads(), 1);
    QCOMPARE(w.detailReads(), 1);
}

void DigitalStaffServiceTest::actionsInvalidateOnlyAfterSuccess_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("taken");
    for (const char* action : {"approve", "reject", "regenerate"}) {
        QTest::addRow("%s taken", action) << QString(action) << QByteArray(R"({"code":200})") << true;
        // The refusal arrives with HTTP 200 and code 400, so the action has to notice it from the
        // envelope.
        QTest::addRow("%s refused", action) << QString(action) << QByteArray(R"({"code":400,"msg":"状态已变化"})")
                                            << false;
    }
}

void DigitalStaffServiceTest::actionsInvalidateOnlyAfterSuccess()
{
    QFETCH(QString, action);
    QFETCH(QByteArray, answer);
    QFETCH(bool, taken);
    LeaderWorld w;
    QVERIFY(w.signedIn());
    // These watches stay active throughout, so an invalidation shows at once as a fetch in
    // progress.
    const auto& list = w.store->watch(digitalStaffReportsProvider, &w.watcher, [] {});
    const auto& detail = w.store->watch(digitalStaffReportDetailProvider(12), &w.watcher, [] {});
    // Another report's query stays as it is.
    w.server.on("GET", "/api/digital-staff/reports/13", FakeResponse::json(R"({"code":200,"data":{"id":13}})"));
    const auto& other = w.store->watch(digitalStaffReportDetailProvider(13), &w.watcher, [] {});
    // All first reads must be finished, or a fetch seen later might not come from the action.
    QVERIFY(w.waitUntil([&] { return list.hasValue() && detail.hasValue() && other.hasValue(); }));
    w.server.on("POST", "/api/digital-staff/reports/12/" + action, FakeResponse::json(answer));

    QCoro::Task<void> task = action == u"approve"  ? approveDigitalStaffReport(w.store.get(), 12)
                             : action == u"reject" ? rejectDigitalStaffReport(w.store.get(), 12, QStringLiteral("有误"))
                                                   : regenerateDigitalStaffReport(w.store.get(), 12);
    // Runs the task to its end and hands a failure back as r.error instead of letting it escape.
    const Result<void> r = run(std::move(task));
    QCOMPARE(r.error.has_value(), !taken);
    // Checked before waiting again: when the action has finished, the refetch must already be
    // under way, and after a refusal nothing may be fetching.
    QCOMPARE(list.isFetching(), taken);
    QCOMPARE(detail.isFetching(), taken);
    QVERIFY(!other.isFetching());
    if (!taken) {
        QCOMPARE(*r.error, QString("状态已变化"));
        return;
    }
    QVERIFY(w.waitUntil([&] { return !list.isFetching() && !detail.isFetching(); }));
    // One read for the first watch and one after the invalidation make two.
    QCOMPARE(w.listReads(), 2);
    QCOMPARE(w.detailReads(), 2);
    QCOMPARE(w.server.count("GET", "/api/digital-staff/reports/13"), 1);
}

// The .moc include that follows is needed because the Q_OBJECT class is declared in this source
// file.
VARDELO_TEST_MAIN(DigitalStaffServiceTest)
#include "digital_staff_service_test.moc"
