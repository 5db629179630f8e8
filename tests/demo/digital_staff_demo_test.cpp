// The demo backend's digital-staff reports through the program's own client: the leader reads
// every kind of report with its figures, the driver the published ones only; approving,
// rejecting and regenerating move a report's status in memory, and a refused action says why.
#include "demo/backend_helpers.h"

#include "pages/digital_staff/report_content_views.h"
#include "services/digital_staff_service.h"

#include <QSet>
#include <nlohmann/json.hpp>

namespace {

// Each test builds its own DemoBackendEnv with the clock at this moment, signs in with a role and
// then calls a DigitalStaffService over that environment's http. Reads go through demoRead and
// actions through demoDone, which hand back the server's refusal text in an optional QString. The
// last test is one ordered chain on report 1, where each step depends on the status left by the
// one before.
const QDateTime kReportDay(QDate(2026, 3, 20), QTime(9, 0));

} // namespace

class DigitalStaffDemoTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void leaderReadsEveryKind();
    void driverReadsThePublishedOnes();
    void actionsMoveTheStatus();
};

void DigitalStaffDemoTest::leaderReadsEveryKind()
{
    DemoBackendEnv env(kReportDay);
    DigitalStaffService service(env.http());
    QVERIFY(!env.signIn("leader").isEmpty());
    const QList<DigitalStaffReport> reports = *demoRead(service.list());
    QSet<QString> types;
    QSet<QString> statuses;
    bool groups = false;
    bool folded = false;
    // groups and folded gather over the whole list, because a single report need not have rule
    // groups or folded groups.
    for (const DigitalStaffReport& listed : reports) {
        const DigitalStaffReport r = *demoRead(service.detail(listed.id));
        // The list entry must already equal the full detail, content and data included.
        QCOMPARE(r, listed);
        types << r.reportType;
        statuses << r.status;
        QVERIFY2(!r.content.isEmpty() && !r.dataJson.isEmpty(), qPrintable(r.title));
        // The month prefix is written for kReportDay, so moving that date to another month means
        // changing it here too.
        QVERIFY2(!r.title.contains(u'{') && r.createdAt.startsWith(u"2026-03-"), qPrintable(r.title));
        const ReportDocument document = reportDataDocument(r.dataJson);
        groups = groups || !document.ruleGroups().isEmpty();
        folded = folded || !reportFoldedGroups(r.dataJson).isEmpty();
        if (r.reportType != u"anomaly")
            QVERIFY2(!reportMetricsFor(r.reportType, document).isEmpty(), qPrintable(r.title));
        if (r.status == u"rejected")
            QVERIFY(!r.rejectReason.isEmpty());
    }
    // Set equality ignores order and repeats but fails on an extra value, so a new type or status
    // in the demo data must be added here.
    QCOMPARE(types, (QSet<QString>{"daily", "weekly", "monthly", "anomaly"}));
    QCOMPARE(statuses, (QSet<QString>{"draft", "approved", "rejected"}));
    QVERIFY(groups && folded);
}

void DigitalStaffDemoTest::driverReadsThePublishedOnes()
{
    DemoBackendEnv env(kReportDay);
    DigitalStaffService service(env.http());
    QVERIFY(!env.signIn("driver").isEmpty());
    const QList<DigitalStaffReport> reports = *demoRead(service.list());
    // Without this check an empty list would pass the loop below.
    QVERIFY(!reports.isEmpty());
    for (const DigitalStaffReport& r : reports)
        QCOMPARE(r.status, QString("approved"));
    QString error;
    // Report 1 exists, as the leader acts on it in the next test, yet the driver is told it does
    // not exist.
    QVERIFY(!demoRead(service.detail(1), &error));
    QCOMPARE(error, QString("报告不存在"));
}

void DigitalStaffDemoTest::actionsMoveTheStatus()
{
    DemoBackendEnv env(kReportDay);
    DigitalStaffService service(env.http());
    QVERIFY(!env.signIn("leader").isEmpty());
    QString error;
    // A reason of blanks counts as none, and the refusal leaves the report open, so the next
    // reject succeeds.
    QVERIFY(!demoDone(service.reject(1, QStringLiteral("  ")), &error));
    QCOMPARE(error, QString("请填写驳回原因"));
    QVERIFY(demoDone(service.reject(1, QStringLiteral("核对油量")), &error));
    DigitalStaffReport r = *demoRead(service.detail(1));
    QCOMPARE(r.status, QString("rejected"));
    QCOMPARE(r.rejectReason, QString("核对油量"));
    QVERIFY(!demoDone(service.approve(1), &error));
    QCOMPARE(error, QString("只能审批待审批的报告"));
    // Regenerating turns the rejected report back into a draft, which is what lets the same
    // approve call pass now.
    QVERIFY(demoDone(service.regenerate(1)));
    QCOMPARE(demoRead(service.detail(1))->status, QString("draft"));
    QVERIFY(demoDone(service.approve(1)));
    r = *demoRead(service.detail(1));
    QCOMPARE(r.status, QString("approved"));
    QCOMPARE(r.approvedAt, QString("2026-03-20 09:00:00"));

    QVERIFY(!env.signIn("driver").isEmpty());
    QVERIFY(!demoDone(service.regenerate(5), &error));
    QCOMPARE(error, QString("无权审批报告"));
}

VARDELO_TEST_MAIN(DigitalStaffDemoTest)
#include "digital_staff_demo_test.moc"
