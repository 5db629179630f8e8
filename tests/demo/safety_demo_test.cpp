// The demo backend's safety data read through the program's own services: the person list is
// the people the user administration lists, accounts first, then the crews' drivers, none with
// a password; the hazards and notices give the bulletin board something in every tab and
// range, nothing in them happened after today, and the administrator's dashboard counts them.
#include "support/test_main.h"

#include "demo/backend_helpers.h"

#include "core/clock.h"
#include "services/admin_service.h"
#include "services/api_response.h"
#include "services/http_client.h"
#include "services/hazard_service.h"
#include "services/safety_service.h"
#include "pages/home/widgets/bulletin_board_duty.h"

#include <QSet>
#include <QTimeZone>
#include <algorithm>
#include <nlohmann/json.hpp>

class SafetyDemoTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { Clock::reset(); }
    void personListIsTheUserAdministrationsPeople();
    void boardHasSomethingEverywhere_data();
    void boardHasSomethingEverywhere();
};

void SafetyDemoTest::personListIsTheUserAdministrationsPeople()
{
    DemoBackendEnv env;
    QVERIFY(!env.signIn("safety_officer").isEmpty());
    QString error;
    SafetyService safety(env.http(), env.ctx->downloads());
    const auto people = demoRead(safety.getAllUsers(), &error);
    QVERIFY2(people, qPrintable(error));
    QList<qint64> ids;
    for (const PersonChoice& p : *people) {
        QVERIFY(p.id);
        ids << *p.id;
    }
    // As sent: integer ids, texts for names and roles, never a password.
    const ApiResponse sent = QCoro::waitFor(env.http().get(QStringLiteral("/inspection/all-users")));
    QVERIFY(sent.data().is_array() && qsizetype(sent.data().size()) == people->size());
    for (const Json& p : sent.data()) {
        QVERIFY(p["id"].is_number_integer() && p["name"].is_string() && p["role"].is_string());
        QVERIFY(!p.contains("password"));
    }
    // Every demo account is there, under its role, before the drivers without an account.
    const QList<DemoBackend::Account> accounts = env.backend->accounts();
    QVERIFY(people->size() > accounts.size());
    for (int i = 0; i < accounts.size(); ++i) {
        const PersonChoice& p = (*people)[i];
        QCOMPARE(p.id, std::optional<qint64>(accounts[i].userId));
        QCOMPARE(p.role, accounts[i].role);
        QCOMPARE(p.name, accounts[i].name);
    }

    // The same people as the user administration lists, in the same order.
    QVERIFY(!env.signIn("admin").isEmpty());
    AdminService admin(env.http());
    const auto users = demoRead(admin.getUsers(std::nullopt, std::nullopt), &error);
    QVERIFY2(users, qPrintable(error));
    QList<qint64> adminIds;
    for (const AdminUser& u : *users)
        adminIds << u.id;
    QCOMPARE(ids, adminIds);
}

void SafetyDemoTest::boardHasSomethingEverywhere_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::newRow("Wednesday") << QDateTime(QDate(2026, 12, 16), QTime(15, 0));
    QTest::newRow("Monday, early") << QDateTime(QDate(2027, 3, 1), QTime(6, 20));
    QTest::newRow("Sunday, month end") << QDateTime(QDate(2026, 5, 31), QTime(21, 0));
}

void SafetyDemoTest::boardHasSomethingEverywhere()
{
    QFETCH(QDateTime, now);
    Clock::setNow(now);
    DemoBackendEnv env(now);
    QVERIFY(!env.signIn("dispatcher").isEmpty());
    QString error;
    const auto hazards = demoRead(HazardService(env.http()).getHazardList(std::nullopt), &error);
    QVERIFY2(hazards, qPrintable(error));
    SafetyService safety(env.http(), env.ctx->downloads());
    const auto approved = demoRead(safety.getAssessments(false, false, QStringLiteral("approved")), &error);
    QVERIFY2(approved, qPrintable(error));
    const auto notices = demoRead(safety.getAssessments(false, false, std::nullopt), &error);
    QVERIFY2(notices, qPrintable(error));
    const auto people = demoRead(safety.getAllUsers(), &error);
    QVERIFY2(people, qPrintable(error));

    // Every status, one rectification sent back; numbered by the local day of the report,
    // newest first, none after now.
    QSet<QString> statuses;
    QString previous = QStringLiteral("9999");
    for (const Hazard& h : *hazards) {
        statuses << h.status;
        QDateTime at = QDateTime::fromString(h.createdAt, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        at.setTimeZone(QTimeZone::utc());
        QVERIFY2(at.isValid() && at <= now, qPrintable(h.hazardNo));
        QCOMPARE(h.hazardNo.mid(2, 8), at.toLocalTime().date().toString(QStringLiteral("yyyyMMdd")));
        QVERIFY2(h.createdAt <= previous, qPrintable(h.hazardNo));
        previous = h.createdAt;
    }
    QCOMPARE(statuses, (QSet<QString>{"reported", "assigned", "rectifying", "completed", "verified"}));
    QVERIFY(std::any_of(hazards->begin(), hazards->end(), [](const Hazard& h) { return h.rejectReason.has_value(); }));

    // Something this week, more this month, more before.
    const qsizetype week = DutyStats::periodHazards(*hazards, DutyRange::Week).size();
    const qsizetype month = DutyStats::periodHazards(*hazards, DutyRange::Month).size();
    QVERIFY(week > 0);
    QVERIFY(month > 0 && hazards->size() > std::max(week, month));

    // The notice tab's approved ones only; the others exist for the approval pages.
    QVERIFY(!approved->isEmpty());
    for (const Assessment& a : *approved)
        QCOMPARE(a.status, QStringLiteral("approved"));
    QVERIFY(notices->size() > approved->size());
    for (const Assessment& a : *notices)
        QVERIFY2(a.status != u"rejected" || !a.rejectReason.isEmpty(), qPrintable(a.assessNo));

    // The persons on the list, the safety officer first of all time; the demo's reporters and
    // responsible persons are people of the list.
    const QList<DutyRow> rows = DutyStats::rows(*hazards, *people, DutyRange::All);
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows.first().name, QStringLiteral("演示安全员"));
    QSet<qint64> ids;
    for (const PersonChoice& p : *people)
        ids << p.id.value_or(-1);
    for (const Hazard& h : *hazards) {
        QVERIFY2(ids.contains(h.reporterId), qPrintable(h.hazardNo));
        QVERIFY2(!h.responsibleId || ids.contains(*h.responsibleId), qPrintable(h.hazardNo));
    }

    // The administrator's figures are counted from these lists.
    QVERIFY(!env.signIn("admin").isEmpty());
    const auto figures = demoRead(AdminService(env.http()).getDashboard(), &error);
    QVERIFY2(figures, qPrintable(error));
    const qint64 overdue = std::count_if(hazards->begin(), hazards->end(), [&now](const Hazard& h) {
        return h.status != u"verified" && !h.deadline.isEmpty()
               && QDate::fromString(h.deadline, Qt::ISODate) < now.date();
    });
    QVERIFY(overdue > 0);
    QCOMPARE(figures->hazardOverdue, overdue);
    QCOMPARE(figures->pendingAssessmentCount,
             qint64(std::count_if(notices->begin(), notices->end(), [](const Assessment& a) { return a.status == u"pending"; })));
}

VARDELO_TEST_MAIN(SafetyDemoTest)
#include "safety_demo_test.moc"
