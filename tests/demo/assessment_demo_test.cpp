// The demo backend's assessment notices moved through the program's own service: a safety
// officer issues one, a department leader approves or rejects pending ones (the dashboard's
// pending count follows), an approved one downloads as a PDF, the issuer resubmits a rejected
// one; roles without the page are refused.
#include "support/test_main.h"

#include "demo/backend_helpers.h"

#include "services/admin_service.h"
#include "services/file_saver_io.h"
#include "services/safety_service.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <nlohmann/json.hpp>

namespace {

// Saved files stay where the test put them: no file manager opens.
class DemoQuietRevealer : public FileRevealer {
public:
    // Completes at once with true, so code awaiting it carries on as if the file had been shown.
    QCoro::Task<bool> reveal(QString) override { co_return true; }
};

// Runs the task to its end and turns the outcome into text. Comparing the result with an empty
// string asserts success, and comparing it with a message asserts that very refusal.
QString demoDo(QCoro::Task<void> task)
{
    const auto out = testsupport::outcomeOf(std::move(task));
    return out.error ? errorText(out.error) : QString();
}

// The service's answer is itself optional, so demoRead wraps it twice. This flattens both layers:
// a failed read and a notice that is not there come back alike as nullopt.
std::optional<Assessment> noticeOf(SafetyService& safety, qint64 id)
{
    const auto detail = demoRead(safety.getAssessmentDetail(id));
    return detail ? *detail : std::nullopt;
}

// Signs in as admin on the shared client, which replaces whoever was signed in before, so a test
// must sign its next role in again after each call. A failed read gives -1, which cannot equal a
// count compared with the positive starting figure.
qint64 pendingCount(DemoBackendEnv& env)
{
    env.signIn("admin");
    const auto figures = demoRead(AdminService(env.http()).getDashboard());
    return figures ? figures->pendingAssessmentCount : -1;
}

} // namespace

class AssessmentDemoTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void noticeIssuedDecidedAndResubmitted();
    void rolesWithoutThePagesAreRefused();
};

void AssessmentDemoTest::noticeIssuedDecidedAndResubmitted()
{
    DemoBackendEnv env;
    QTemporaryDir downloads;
    // Set up ahead of the download further down, so that the PDF is written to the temporary
    // folder, which is removed when the test ends.
    env.ctx->fileSaver().init(std::make_unique<DesktopFileSaver>(&env.platform.shareSheet, downloads.path(),
                                                                 std::make_shared<DemoQuietRevealer>()));
    SafetyService safety(env.http(), env.ctx->downloads());
    // Later counts are compared with this starting figure, so the test does not depend on how many
    // pending notices the data set holds.
    const qint64 pendingAtStart = pendingCount(env);
    QVERIFY(pendingAtStart > 0);

    QVERIFY(!env.signIn("safety_officer").isEmpty());
    QString error;
    // Issued without photos. The 21 picks the person the notice is about, whose name the detail
    // shows below.
    const auto issued = demoRead(safety.issueAssessment(QStringLiteral("演示通报"), QStringLiteral("内容"),
                                                        QStringLiteral("通报"), {}, 21, QStringLiteral("20250305")),
                                 &error);
    QVERIFY2(issued, qPrintable(error));
    // The id is optional in the model, so it is checked before the next line dereferences it.
    QVERIFY(issued->id);
    const qint64 id = *issued->id;
    const auto mine = demoRead(safety.getAssessments(false, true, std::nullopt));
    QVERIFY(mine && !mine->isEmpty());
    QCOMPARE(mine->first().id, id); // newest first
    std::optional<Assessment> notice = noticeOf(safety, id);
    QVERIFY(notice);
    QCOMPARE(notice->status, QString("pending"));
    QCOMPARE(notice->targetName, std::optional<QString>("李师傅"));
    QCOMPARE(notice->issuerName, std::optional<QString>("演示安全员"));
    QCOMPARE(notice->assessDate, QString("20250305"));
    QCOMPARE(pendingCount(env), pendingAtStart + 1);

    // The leader sees it waiting, rejects it, then the issuer resubmits it.
    QVERIFY(!env.signIn("dept_leader").isEmpty());
    // The data set has pending notices of its own, so the new one is searched for at any position,
    // and each entry must still be undecided.
    const auto pending = demoRead(safety.getPendingAssessments());
    QVERIFY(pending && std::any_of(pending->begin(), pending->end(), [id](const Assessment& a) { return a.id == id; }));
    for (const Assessment& a : *pending)
        QCOMPARE(a.status, QString("pending"));
    // A rejection carries a reason and no signature. The approvals below are the reverse: an empty
    // reason and a signature.
    QCOMPARE(demoDo(safety.approveAssessment(id, false, QStringLiteral("证据不足"), QString())), QString());
    notice = noticeOf(safety, id);
    QCOMPARE(notice->status, QString("rejected"));
    QCOMPARE(notice->rejectReason, QString("证据不足"));
    QCOMPARE(notice->approverName, QString("演示处室领导"));
    // A decided notice takes no second decision, even with a signature. It stays rejected, which
    // the resubmission below needs.
    QCOMPARE(demoDo(safety.approveAssessment(id, true, QString(), QStringLiteral("c2ln"))), QString("该通报已审批"));

    QVERIFY(!env.signIn("safety_officer").isEmpty());
    // Resubmitting works on the same id: the notice returns to pending, its reject reason is
    // cleared and the new photo list is stored.
    QCOMPARE(demoDo(safety.resubmitAssessment(id, QStringLiteral("演示通报（补充）"), QStringLiteral("补充照片"),
                                              QStringLiteral("通报"), {QStringLiteral("/uploads/demo-mid-10.jpg")}, 21,
                                              QStringLiteral("20250305"))),
             QString());
    notice = noticeOf(safety, id);
    QCOMPARE(notice->status, QString("pending"));
    QCOMPARE(notice->rejectReason, QString());
    QCOMPARE(notice->photos, std::optional<QStringList>(QStringList{"/uploads/demo-mid-10.jpg"}));

    // Approved with a signature: the PDF is there.
    QVERIFY(!env.signIn("ops").isEmpty());
    // The ops account may decide too, so the approval need not come from the leader who rejected
    // the notice.
    QCOMPARE(demoDo(safety.approveAssessment(id, true, QString(), QStringLiteral("c2ln"))), QString());
    QCOMPARE(noticeOf(safety, id)->status, QString("approved"));
    const auto saved = demoRead(safety.downloadAssessmentPdf(id, QStringLiteral("考核通报.pdf")), &error);
    QVERIFY2(saved, qPrintable(error));
    QFile pdf(*saved);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    // The end marker shows that the file was not cut short; trimming allows for a line break after
    // it.
    QVERIFY(bytes.startsWith("%PDF-1.4") && bytes.trimmed().endsWith("%%EOF"));
    // One page, its Chinese text in an embedded font, the signature as an image.
    QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 1);
    // The page count above includes the character after the word, because the page tree's "/Type
    // /Pages" would match otherwise. The font key is matched by its beginning, so FontFile2 and
    // FontFile3 count too.
    QVERIFY(bytes.contains("/FontFile") && bytes.contains("/Subtype /Image"));
    // Issuing added one and the final approval took it away; the rejection and the resubmission
    // between them cancel out.
    QCOMPARE(pendingCount(env), pendingAtStart);
}

void AssessmentDemoTest::rolesWithoutThePagesAreRefused()
{
    DemoBackendEnv env;
    SafetyService safety(env.http(), env.ctx->downloads());
    QVERIFY(!env.signIn("driver").isEmpty());
    // Checks only that an error exists, so the wording of this refusal is free to change.
    QCOMPARE(testsupport::outcomeOf(safety.issueAssessment(QStringLiteral("t"), {}, QStringLiteral("通报"), {}, 1, {}))
                 .error != nullptr,
             true);
    QVERIFY(!env.signIn("safety_officer").isEmpty());
    // Approving is the leaders'; resubmitting is the issuer's, for a rejected notice only.
    QCOMPARE(demoDo(safety.approveAssessment(2009, true, QString(), QStringLiteral("c2ln"))), QString("无权审批考核通报"));
    QCOMPARE(demoDo(safety.resubmitAssessment(2009, QStringLiteral("t"), {}, QStringLiteral("通报"), {}, 22, {})),
             QString("只有被驳回的通报可以重新提交"));
    QVERIFY(!env.signIn("admin").isEmpty());
    // Notice 2008 was issued by someone else, and the expected message is about the issuer, not
    // about the notice's status as for 2009 above.
    QCOMPARE(demoDo(safety.resubmitAssessment(2008, QStringLiteral("t"), {}, QStringLiteral("通报"), {}, 2, {})),
             QString("只能修改自己下发的通报"));
}

VARDELO_TEST_MAIN(AssessmentDemoTest)
#include "assessment_demo_test.moc"
