/*
 * Checks SafetyService from the outside: which HTTP requests its operations send and what they
 * make of the answers. runSafetyOp turns an operation name into a call with fixed arguments, so
 * the tables can run the same calls against many answers by name. Tests that need several answers,
 * stored photos or saved files set up their own fake server and look at the value or error that
 * run gives back. Reads fail on a refusal or a wrong shape, issuing a notice succeeds by the code
 * of the answer alone, and the saved signature turns a refusal into an empty text.
 */
#include "support/test_main.h"

#include "core/app_error.h"
#include "safety/safety_helpers.h"
#include "services/local_media_store.h"
#include "services/safety_service.h"
#include "support/service_world.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

using namespace repairtest;
using namespace safetytest;

namespace {

// Handed to runAnswered by address, so its signature has to fit what that helper calls. The
// service is built directly in the caller's variable, without a copy or move.
SafetyService safetyOver(testsupport::ServiceContext& env)
{
    return SafetyService(env.http(), env.ctx->downloads());
}

// Gives calls with different result types the one type Task<void>, so a single function can return
// them all. The value is dropped, but an exception from the call is thrown again at the co_await
// and reaches the caller. The task is a by-value parameter, so the coroutine owns it until it
// finishes.
template<class T>
QCoro::Task<void> dropSafetyResult(QCoro::Task<T> task)
{
    // A QCoro task can be moved but not copied.
    co_await std::move(task);
}

// One operation by name, with the arguments the request table expects.
QCoro::Task<void> runSafetyOp(SafetyService& service, const QString& op)
{
    // A plain function, not a coroutine: it starts the chosen call and hands its task on. The
    // names have to match the op columns of the tables exactly.
    if (op == u"users")
        return dropSafetyResult(service.getAllUsers());
    // Without arguments no filter is sent; the request table expects an empty query for it.
    if (op == u"list")
        return dropSafetyResult(service.getAssessments());
    if (op == u"list my")
        return dropSafetyResult(service.getAssessments(true, false, std::nullopt));
    // The status is an empty text here and none in the call before. Both must leave the status
    // parameter out, so an empty choice does not become status= in the query.
    if (op == u"list issuer")
        return dropSafetyResult(service.getAssessments(false, true, QString()));
    if (op == u"list approved")
        return dropSafetyResult(service.getAssessments(false, false, QString("approved")));
    if (op == u"list all filters")
        return dropSafetyResult(service.getAssessments(true, true, QString("pending")));
    if (op == u"pending")
        return dropSafetyResult(service.getPendingAssessments());
    if (op == u"detail")
        return dropSafetyResult(service.getAssessmentDetail(31));
    if (op == u"issue")
        return dropSafetyResult(
            service.issueAssessment("未系安全带", "巡查发现", "通报", {"/uploads/a.jpg", "/uploads/b.jpg"}, 1, "20250301"));
    // No photos and an empty date, to show which of the two still appears in the body.
    if (op == u"issue bare")
        return dropSafetyResult(service.issueAssessment("标题", "内容", "通报", {}, 21, QString()));
    // Returned directly, because resubmitting and approving already give a Task<void>.
    if (op == u"resubmit")
        return service.resubmitAssessment(31, "补充照片", "内容", "通报", {"/uploads/c.jpg"}, 1, "20250302");
    if (op == u"approve")
        return service.approveAssessment(31, true, QString(), "iVBORw0KGgo=");
    // The mirror of the approval: a reason and no signature, where the approval has a signature
    // and no reason.
    if (op == u"reject")
        return service.approveAssessment(31, false, "证据不足", QString());
    if (op == u"signature")
        return dropSafetyResult(service.getSavedSignature());
    // Also reached by a name that matches nothing above, so a misspelt op shows up in the request
    // table as an unexpected PDF request.
    return dropSafetyResult(service.downloadAssessmentPdf(31, "考核通报_KH1.pdf"));
}

} // namespace

// The class has no members: servers, contexts and services are local to the slots, so one test or
// row can be run alone.
class SafetyServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void requests_data();
    void requests();
    void answers_data();
    void answers();
    void successWithoutDataIsNothingThere();
    void readsKeepWhatTheServerSent();
    void wrongShapesFailTheRead_data();
    void wrongShapesFailTheRead();
    void savedSignature_data();
    void savedSignature();
    void transportFailuresPassOn();
    void localPhotosUploadedForIssueAndResubmit();
    void pdfSavedUnderTheGivenName();
};

// Each row spells out one complete request. Bodies are compared as text, so the order of their
// keys is fixed too.
void SafetyServiceTest::requests_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("query");
    QTest::addColumn<QString>("body");
    const QString none;
    // The people come from an inspection path, not from one under safety.
    QTest::newRow("users") << "users" << QByteArray("GET") << "/api/inspection/all-users" << QStringList() << none;
    QTest::newRow("list") << "list" << QByteArray("GET") << "/api/safety/assessments" << QStringList() << none;
    QTest::newRow("list my") << "list my" << QByteArray("GET") << "/api/safety/assessments" << QStringList{"my=1"}
                             << none;
    QTest::newRow("list issuer, empty status") << "list issuer" << QByteArray("GET") << "/api/safety/assessments"
                                               << QStringList{"issuer=me"} << none;
    QTest::newRow("list approved") << "list approved" << QByteArray("GET") << "/api/safety/assessments"
                                   << QStringList{"status=approved"} << none;
    // All three filters together fix the order of the parameters: my, issuer, status.
    QTest::newRow("list all filters") << "list all filters" << QByteArray("GET") << "/api/safety/assessments"
                                      << QStringList{"my=1", "issuer=me", "status=pending"} << none;
    QTest::newRow("pending") << "pending" << QByteArray("GET") << "/api/safety/pending-assessments" << QStringList()
                             << none;
    QTest::newRow("detail") << "detail" << QByteArray("GET") << "/api/safety/assessment/31" << QStringList() << none;
    // target_id comes first in the body although the call passes it after the photos.
    QTest::newRow("issue") << "issue" << QByteArray("POST") << "/api/safety/assessment" << QStringList()
                           << R"({"target_id":1,"title":"未系安全带","content":"巡查发现","assess_type":"通报",)"
                              R"("photos":["/uploads/a.jpg","/uploads/b.jpg"],"assess_date":"20250301"})";
    // The two missing values are treated differently: photos is sent as an empty array, while the
    // assess_date key is left out altogether.
    QTest::newRow("issue without photos or date")
        << "issue bare" << QByteArray("POST") << "/api/safety/assessment" << QStringList()
        << R"({"target_id":21,"title":"标题","content":"内容","assess_type":"通报","photos":[]})";
    // The body has the same keys as for issuing; the method PUT and the id in the path make it a
    // change to notice 31.
    QTest::newRow("resubmit") << "resubmit" << QByteArray("PUT") << "/api/safety/assessment/31" << QStringList()
                              << R"({"target_id":1,"title":"补充照片","content":"内容","assess_type":"通报",)"
                                 R"("photos":["/uploads/c.jpg"],"assess_date":"20250302"})";
    // Approval and rejection share one path and differ by the approved flag. The part that does
    // not apply is sent as an empty text instead of being left out, unlike the empty date of a
    // notice.
    QTest::newRow("approve") << "approve" << QByteArray("POST") << "/api/safety/assessment/31/approve" << QStringList()
                             << R"({"approved":true,"reject_reason":"","signature":"iVBORw0KGgo="})";
    QTest::newRow("reject") << "reject" << QByteArray("POST") << "/api/safety/assessment/31/approve" << QStringList()
                            << R"({"approved":false,"reject_reason":"证据不足","signature":""})";
    QTest::newRow("signature") << "signature" << QByteArray("GET") << "/api/repair/dispatcher-signature"
                               << QStringList() << none;
    QTest::newRow("pdf") << "pdf" << QByteArray("GET") << "/api/safety/assessment/31/pdf" << QStringList() << none;
}

void SafetyServiceTest::requests()
{
    QFETCH(QString, op);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QStringList, query);
    QFETCH(QString, body);
    // One neutral answer serves all operations, because only what was sent is judged here; the
    // outcome of the call is not looked at.
    const AnsweredOp out = runAnswered(FakeResponse::json(R"({"code":200,"data":null})"), &safetyOver, &runSafetyOp, op);
    // Exactly one request per operation, so a repeated or preparatory request fails the row. It
    // also makes sure that index 0 exists for the lines after it.
    QCOMPARE(out.sent.size(), 1);
    // Empty parts still add their separator. For users the expected text is GET
    // /api/inspection/all-users followed by two spaces, one for the query and one for the body.
    QCOMPARE(requestLine(out.sent[0]), QStringList({QString::fromLatin1(method), path, query.join('&'), body}).join(' '));
    // When no query is expected the target must not even end in a bare question mark.
    QVERIFY(!out.sent[0].target.contains('?') || !query.isEmpty());
}

void SafetyServiceTest::answers_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<QString>("failure"); // empty: success
    const FakeResponse ok = FakeResponse::json(R"({"code":200,"msg":"ok","data":{"id":40}})");
    // Code 202 counts as success just like 200, and the answer needs no data for it.
    const FakeResponse accepted = FakeResponse::json(R"({"code":202,"msg":"已受理"})");
    // A refusal by the code in the body; the row with HTTP 403 sends the same code with a matching
    // HTTP status. Either way the server's own msg must reach the user.
    const FakeResponse refused = FakeResponse::json(R"({"code":403,"msg":"无权下发通报"})");
    // Has no msg, so each operation must supply its own text.
    const FakeResponse bare = FakeResponse::json(R"({"code":500})");
    const FakeResponse status403 = FakeResponse::json(R"({"code":403,"msg":"无权审批"})", 403);
    // The four writing operations share these rows. The name goes into the row title, since titles
    // should be unique for a failure to be traced to its row.
    for (const char* op : {"issue", "resubmit", "approve", "reject"}) {
        QTest::addRow("%s 200", op) << op << ok << "";
        QTest::addRow("%s 202", op) << op << accepted << "";
        QTest::addRow("%s refused with msg", op) << op << refused << "无权下发通报";
        QTest::addRow("%s refused with HTTP 403", op) << op << status403 << "无权审批";
    }
    QTest::newRow("issue without msg") << "issue" << bare << "下发失败";
    QTest::newRow("resubmit without msg") << "resubmit" << bare << "重新提交失败";
    // Approving and rejecting are one service method, hence the same fallback text for both.
    QTest::newRow("approve without msg") << "approve" << bare << "审批失败";
    QTest::newRow("reject without msg") << "reject" << bare << "审批失败";
    // The server has taken the notice: whatever its data, issuing again would make a second one.
    QTest::newRow("issue 200, data a list") << "issue" << FakeResponse::json(R"({"code":200,"data":[]})") << "";
    QTest::newRow("issue 202, data a text") << "issue" << FakeResponse::json(R"({"code":202,"data":"ok"})") << "";
    // A refused read never reads as an empty list or no record.
    const FakeResponse readRefused = FakeResponse::json(R"({"code":403,"msg":"无权查看","data":null})");
    // The data is a well-formed empty list, so a reader that looked at the data before the code
    // would report an empty result instead of a failure.
    const FakeResponse readBare = FakeResponse::json(R"({"code":401001,"data":[]})");
    for (const char* op : {"users", "list", "list approved", "pending", "detail"})
        QTest::addRow("%s refused with msg", op) << op << readRefused << "无权查看";
    QTest::newRow("users without msg") << "users" << readBare << "获取人员列表失败";
    QTest::newRow("list without msg") << "list" << readBare << "获取列表失败";
    QTest::newRow("pending without msg") << "pending" << readBare << "获取列表失败";
    QTest::newRow("detail without msg") << "detail" << readBare << "获取详情失败";
    QTest::newRow("list refused with HTTP 403") << "list" << FakeResponse::json(R"({"code":403,"msg":"无权"})", 403)
                                                << "无权";
}

void SafetyServiceTest::answers()
{
    QFETCH(QString, op);
    QFETCH(FakeResponse, answer);
    QFETCH(QString, failure);
    // An empty failure stands for success, so one comparison serves both kinds of row. What a
    // successful call returned is not checked here.
    QCOMPARE(runAnswered(answer, &safetyOver, &runSafetyOp, op).failure, failure);
}

void SafetyServiceTest::successWithoutDataIsNothingThere()
{
    // Two ways of having no data, a null and a missing key, combined with both success codes.
    for (const QByteArray& answer : {QByteArray(R"({"code":200,"data":null})"), QByteArray(R"({"code":202})")}) {
        testsupport::ServiceWorld w;
        // The server keeps the handler, so the answer is captured by value. As the fallback it
        // serves every path the calls below ask for.
        w.server.setFallback([answer](const FakeRequest&) { return FakeResponse::json(answer); });
        SafetyService s = safetyOver(w.env);
        // The outer optional tells whether the call succeeded, so a set optional with an empty
        // list is expected, not an unset one.
        QCOMPARE(run(s.getAllUsers()).value, std::optional<QList<PersonChoice>>(QList<PersonChoice>()));
        QCOMPARE(run(s.getAssessments()).value, std::optional<QList<Assessment>>(QList<Assessment>()));
        QCOMPARE(run(s.getPendingAssessments()).value, std::optional<QList<Assessment>>(QList<Assessment>()));
        const auto detail = run(s.getAssessmentDetail(31));
        // Two layers: the outer value says that the call succeeded, the inner one that there is no
        // such record.
        QVERIFY(detail.value && !detail.value->has_value());
    }
}

void SafetyServiceTest::readsKeepWhatTheServerSent()
{
    testsupport::ServiceWorld w;
    serveSafetyReads(w.server);
    // The photos are sent as a text holding an array, and the status is missing, so this one
    // record passes through two special cases of reading.
    w.server.on("GET", "/api/safety/assessment/31",
                FakeResponse::json(okEnvelope(R"({"id":31,"assess_no":"KH1","photos":"[\"/a.jpg\"]"})")));
    SafetyService s = safetyOver(w.env);

    // Each person with every field the server sent.
    const auto users = run(s.getAllUsers());
    QVERIFY(users.value);
    QCOMPARE(users.value->size(), 5);
    // Built field by field and compared as a whole, so a lost phone number or department also
    // fails the test. For an integer id both id and wholeId are set.
    PersonChoice first;
    first.id = 8;
    first.wholeId = 8;
    first.name = QStringLiteral("安全员王");
    first.role = QStringLiteral("safety_officer");
    first.phone = QStringLiteral("13800000008");
    first.deptName = QStringLiteral("安全环保处");
    QCOMPARE(users.value->first(), first);

    const auto list = run(s.getAssessments());
    QVERIFY(list.value);
    QCOMPARE(list.value->size(), 4);
    QCOMPARE(list.value->first().assessNo, QString("KH20250301001"));
    QCOMPARE(list.value->first().photos, std::optional<QStringList>({"/uploads/kh31-1.jpg", "/uploads/kh31-2.jpg"}));

    const auto detail = run(s.getAssessmentDetail(31));
    QVERIFY(detail.value && detail.value->has_value());
    QCOMPARE((*detail.value)->assessNo, QString("KH1"));
    // The answer had no status; approved is the default given while reading.
    QCOMPARE((*detail.value)->status, QString("approved"));
}

// Only the data is given here. The test wraps it in a successful envelope, so the failure can come
// from its shape alone.
void SafetyServiceTest::wrongShapesFailTheRead_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("users an object") << "users" << QByteArray(R"({"id":1})");
    // The first person is good, but one element that is no object fails the whole read; no
    // shortened list is returned.
    QTest::newRow("users element a number") << "users" << QByteArray(R"([{"id":1},2])");
    // A list nested inside an object is not searched for; the data itself has to be the array.
    QTest::newRow("list an object") << "list" << QByteArray(R"({"list":[]})");
    QTest::newRow("list with an id as real") << "list" << QByteArray(R"([{"id":1},{"id":2.0}])");
    QTest::newRow("pending element a text") << "pending" << QByteArray(R"(["KH1"])");
    // Holds the wanted record, but inside a list. Issuing a notice, by contrast, accepts a list as
    // data, because there the notice has already been taken.
    QTest::newRow("detail a list") << "detail" << QByteArray(R"([{"id":31}])");
    QTest::newRow("detail title a number") << "detail" << QByteArray(R"({"id":31,"title":5})");
}

void SafetyServiceTest::wrongShapesFailTheRead()
{
    QFETCH(QString, op);
    QFETCH(QByteArray, data);
    // Looks at formatError rather than the failure text, which separates an unreadable answer from
    // a refusal by the server.
    QVERIFY(runAnswered(FakeResponse::json(okEnvelope(data)), &safetyOver, &runSafetyOp, op).formatError);
}

// Whatever is wrong with the answer, the result is an empty text. The refused row carries a
// signature of "x" on purpose: data that comes with a refusal must not be used.
void SafetyServiceTest::savedSignature_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("signature");
    QTest::newRow("saved") << QByteArray(R"({"code":200,"data":{"signature":"iVBORw0KGgo="}})") << "iVBORw0KGgo=";
    QTest::newRow("202") << QByteArray(R"({"code":202,"data":{"signature":"abc"}})") << "abc";
    QTest::newRow("none saved") << QByteArray(R"({"code":200,"data":{}})") << "";
    QTest::newRow("null signature") << QByteArray(R"({"code":200,"data":{"signature":null}})") << "";
    QTest::newRow("no data") << QByteArray(R"({"code":200})") << "";
    // Data of the wrong shape fails the other reads but only means no signature here.
    QTest::newRow("data a list") << QByteArray(R"({"code":200,"data":["x"]})") << "";
    // The caller goes on without one: a refusal is no signature, not a failure.
    QTest::newRow("refused") << QByteArray(R"({"code":403,"msg":"无权","data":{"signature":"x"}})") << "";
}

void SafetyServiceTest::savedSignature()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, signature);
    testsupport::ServiceWorld w;
    w.server.on("GET", "/api/repair/dispatcher-signature", FakeResponse::json(answer));
    const auto out = run(safetyOver(w.env).getSavedSignature());
    // value_or is needed because the message may be built even when the check passes and there is
    // no error to read.
    QVERIFY2(!out.error, qPrintable(out.error.value_or(QString())));
    QCOMPARE(*out.value, signature);
}

void SafetyServiceTest::transportFailuresPassOn()
{
    // Points at a port where nothing listens, so each call fails while connecting and no answer
    // exists to interpret.
    testsupport::ServiceContext env(QStringLiteral("http://127.0.0.1:%1").arg(FakeServer::closedPort()));
    // Set before the calls, so the check of the queue at the end is made with a current user in
    // place.
    env.ctx->offlineQueue().setCurrentUserId(7);
    // The signature is in this list too: it forgives a refusal by the server, but not a server
    // that cannot be reached.
    for (const char* op : {"users", "list", "pending", "detail", "issue", "resubmit", "approve", "signature"}) {
        SafetyService service = safetyOver(env);
        const QString failure = failureOf(runSafetyOp(service, QString::fromLatin1(op)));
        QVERIFY2(!failure.isEmpty(), op);
    }
    // None of these paths is kept for later.
    QVERIFY(env.ctx->offlineQueue().entries().isEmpty());
}

void SafetyServiceTest::localPhotosUploadedForIssueAndResubmit()
{
    testsupport::ServiceWorld w;
    // The uploads are answered in the order they arrive: s1.jpg for the first, s2.jpg for the
    // second. The notice must therefore be issued before the other is resubmitted, or the expected
    // paths would be swapped.
    w.server.onSequence("POST", "/api/upload/single",
                        {FakeResponse::json(R"({"code":200,"data":{"url":"/uploads/s1.jpg"}})"),
                         FakeResponse::json(R"({"code":200,"data":{"url":"/uploads/s2.jpg"}})")});
    w.server.on("POST", "/api/safety/assessment", FakeResponse::json(R"({"code":200,"data":{"id":40}})"));
    w.server.on("PUT", "/api/safety/assessment/31", FakeResponse::json(R"({"code":200})"));
    const auto first = QCoro::waitFor(w.env.ctx->localMedia().save("FIRST", "a.jpg"));
    const auto second = QCoro::waitFor(w.env.ctx->localMedia().save("SECOND", "b.jpg"));
    // Saving gives an optional reference to the stored photo; both are dereferenced in the calls
    // below.
    QVERIFY(first && second);
    SafetyService s = safetyOver(w.env);
    // Mixes a local photo with one already on the server. Only the first is uploaded and replaced,
    // and the order is kept: the body has s1.jpg, then kept.jpg.
    QVERIFY(!run(s.issueAssessment("t", "c", "通报", {*first, "/uploads/kept.jpg"}, 1, QString())).error);
    QVERIFY(!run(s.resubmitAssessment(31, "t", "c", "通报", {*second}, 1, QString())).error);

    // The auto return type copies the photos out of the parsed body, which is a temporary; a
    // reference to them would dangle once the lambda returns.
    const auto photosOf = [&w](const QByteArray& method, const QString& path) {
        return jr::parse(w.server.requests(method, path).first().body)["photos"];
    };
    QCOMPARE(photosOf("POST", "/api/safety/assessment"), Json::array({"/uploads/s1.jpg", "/uploads/kept.jpg"}));
    QCOMPARE(photosOf("PUT", "/api/safety/assessment/31"), Json::array({"/uploads/s2.jpg"}));
    // Two uploads for two local photos; a third would mean that kept.jpg had been uploaded again.
    QCOMPARE(w.server.count("POST", "/api/upload/single"), 2);
}

void SafetyServiceTest::pdfSavedUnderTheGivenName()
{
    testsupport::ServiceWorld w;
    w.server.on("GET", "/api/safety/assessment/31/pdf", FakeResponse::bytes("%PDF-1.4 notice", "application/pdf"));
    w.server.on("GET", "/api/safety/assessment/32/pdf", FakeResponse::json(R"({"code":404,"msg":"无此通报"})", 404));
    QTemporaryDir downloads;
    // Set up before the first download, so the file goes to the temporary directory, which is
    // removed when the test ends.
    w.env.ctx->fileSaver().init(
        std::make_unique<DesktopFileSaver>(&w.env.platform.shareSheet, downloads.path(), std::make_shared<QuietRevealer>()));
    SafetyService s = safetyOver(w.env);
    const auto saved = run(s.downloadAssessmentPdf(31, "考核通报_KH1.pdf"));
    QVERIFY2(saved.value, qPrintable(saved.error.value_or(QString())));
    // Only the name is compared, as the directory differs from run to run. The non-ASCII
    // characters must survive in it.
    QCOMPARE(QFileInfo(*saved.value).fileName(), QString("考核通报_KH1.pdf"));
    QFile file(*saved.value);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file must hold the bytes as served, with nothing of the answer changed or added.
    QCOMPARE(file.readAll(), QByteArray("%PDF-1.4 notice"));
    // The body has a msg, 无此通报, but a failed download does not show it: the text is built from
    // HTTP status 404. The other operations pass the server's msg on.
    QCOMPARE(run(s.downloadAssessmentPdf(32, "考核通报_KH2.pdf")).error, std::optional<QString>("下载失败：服务器错误 404"));
}

VARDELO_TEST_MAIN(SafetyServiceTest)
#include "safety_service_test.moc"
