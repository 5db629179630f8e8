// The demo backend's duty and the demo driver's dashboard data, read through the program's own
// services: today's duty names a substitute, and both of the driver's vehicles are due for
// maintenance, one by hours (framed in the vehicle table) and one by date. The evening reports
// and runs of today and the days before; a report, a run and the switch kept in memory, each
// pushing "duty_updated"; a switch-on refused while another holds the switch. The board of a
// date, a day swap kept and named as the rotation's person, and the export's two workbooks.
#include "support/test_main.h"

#include "demo/backend_helpers.h"

#include "core/app_error.h"
#include "pages/home/widgets/vehicle_table.h"
#include "pages/home/driver_dashboard.h"
#include "pages/duty/duty_map_page.h"
#include "services/download_service.h"
#include "services/duty_service.h"
#include "services/file_saver.h"
#include "services/file_saver_io.h"
#include "services/inspection_service.h"
#include "utils/json_read.h"

#include <QFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>


class DutyDemoTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void driverSeesASubstituteAndDueVehicles();
    void reportsAndRunsOfTheNights();
    void writesAreKeptAndPushed();
    void boardSwapsAndExport();
};

void DutyDemoTest::driverSeesASubstituteAndDueVehicles()
{
    DemoBackendEnv env;
    QVERIFY(!env.signIn(QStringLiteral("driver")).isEmpty());
    auto duty = testsupport::outcomeOf(DutyService(env.http()).getToday());
    QVERIFY(!duty.error);
    QVERIFY(duty.value->has_value());
    const std::optional<DriverDashboard::DutyCard> card = DriverDashboard::dutyCard(**duty.value);
    QVERIFY(card);
    QCOMPARE(card->title, QStringLiteral("今日值班：周师傅 | 代值：演示驾驶员二"));

    auto vehicles = testsupport::outcomeOf(InspectionService(env.http()).getMyVehicles());
    QVERIFY(!vehicles.error);
    // The fleet's two first; the hired crane the inspections know follows them.
    const QList<Vehicle>& mine = *vehicles.value;
    QVERIFY(mine.size() >= 2);
    QCOMPARE(mine[0].id, 1);
    QCOMPARE(mine[1].id, 2);
    QVERIFY(mine[0].needsMaintenance() && VehicleTable::isDueByHours(mine[0]));
    QVERIFY(mine[1].needsMaintenance() && !VehicleTable::isDueByHours(mine[1]));
}

void DutyDemoTest::reportsAndRunsOfTheNights()
{
    const QDateTime now(QDate(2027, 3, 2), QTime(22, 30));
    DemoBackendEnv env(now);
    QVERIFY(!env.signIn(QStringLiteral("leader")).isEmpty());
    DutyService service(env.http());
    QString error;
    const auto today = demoRead(service.getReports(QStringLiteral("2027-03-02")), &error);
    QVERIFY2(today && *today, qPrintable(error));
    const DutyReportsResult& r = **today;
    QVERIFY(r.reports.size() >= 3);
    int withoutFix = 0;
    for (const DutyReport& report : r.reports) {
        QVERIFY(report.reportedAt.startsWith(QStringLiteral("2027-03-02 ")));
        QVERIFY(report.userName && !report.userName->isEmpty());
        withoutFix += report.hasPosition() ? 0 : 1;
    }
    QCOMPARE(withoutFix, 1);
    // One person reported twice: the summary map shows one point fewer than the positions.
    const int positioned = int(r.reports.size()) - withoutFix;
    QCOMPARE(DutyMapPage::markersFor(r.reports, false).size(), positioned);
    QCOMPARE(DutyMapPage::markersFor(r.reports, true).size(), positioned - 1);
    QVERIFY(!r.vehicleOps.isEmpty());
    QCOMPARE(r.switchUser->name, QStringLiteral("演示驾驶员二"));

    const auto before = demoRead(service.getReports(QStringLiteral("2027-03-01")));
    QVERIFY(before && *before && !(*before)->reports.isEmpty());
    QVERIFY(!(*before)->switchUser);
    // The demo driver's own history, newest first.
    const auto mine = demoRead(service.getUserReports(1));
    QVERIFY(mine && *mine && (*mine)->reports.size() >= 3);
    QVERIFY((*mine)->reports.first().reportedAt > (*mine)->reports.last().reportedAt);
}

void DutyDemoTest::writesAreKeptAndPushed()
{
    DemoPushEnv env(QDateTime(QDate(2027, 3, 2), QTime(21, 0)));
    QVERIFY(env.signInHearing(QStringLiteral("driver"), &RealtimeService::onDutyUpdated));
    DutyService service(env.http());
    const QString day = QStringLiteral("2027-03-02");

    // Another holds the switch: refused with the server's msg, nothing pushed.
    auto refused = testsupport::outcomeOf(service.switchOn(day));
    QVERIFY(refused.error);
    QCOMPARE(errorText(refused.error), QStringLiteral("今天已有人开启值班"));
    QCOMPARE(env.pushes, 0);

    Json report{{"duty_date", "2027-03-02"}, {"status", "overtime"}, {"latitude", nullptr}, {"longitude", nullptr},
                {"location_desc", "K28路段"}, {"expected_end_time", "2027-03-03 01:30"}};
    QVERIFY(testsupport::outcomeOf(service.submitReport(report)).done);
    QVERIFY(env.server.waitFor([&] { return env.pushes == 1; }));
    const auto mine = demoRead(service.getUserReports(1));
    QCOMPARE((*mine)->reports.first().status, QStringLiteral("overtime"));
    QCOMPARE((*mine)->reports.first().locationDesc, QStringLiteral("K28路段"));
    QVERIFY(!(*mine)->reports.first().hasPosition());

    QVERIFY(testsupport::outcomeOf(service.saveVehicleOp(Json{{"duty_date", "2027-03-02"}, {"start_time", "21:10"},
                                                             {"end_time", ""}, {"location", "北坑"}, {"work_content", "拖车"}}))
                .done);
    auto runs = demoRead(service.getReports(day));
    const DutyVehicleOp added = (*runs)->vehicleOps.last();
    QCOMPARE(added.workContent, QStringLiteral("拖车"));
    QVERIFY(testsupport::outcomeOf(service.saveVehicleOp(Json{{"id", added.id}, {"start_time", "21:10"}, {"end_time", "22:00"},
                                                             {"location", "北坑"}, {"work_content", "拖车"}}))
                .done);
    QVERIFY(testsupport::outcomeOf(service.deleteVehicleOp(added.id)).done);
    QVERIFY(env.server.waitFor([&] { return env.pushes == 4; }));
    runs = demoRead(service.getReports(day));
    for (const DutyVehicleOp& op : (*runs)->vehicleOps)
        QVERIFY(op.id != added.id);
    QVERIFY(testsupport::outcomeOf(service.deleteVehicleOp(added.id)).error);
}

void DutyDemoTest::boardSwapsAndExport()
{
    DemoPushEnv env(QDateTime(QDate(2027, 3, 2), QTime(22, 30)));
    QVERIFY(env.signInHearing(QStringLiteral("dispatcher"), &RealtimeService::onDutyUpdated));
    DutyService service(env.http());
    QString error;

    // Today's board: every board driver, the reported ones with their latest status, one the
    // client does not know, some unreported.
    const auto board = demoRead(service.getBoard(QStringLiteral("2027-03-02")), &error);
    QVERIFY2(board && *board, qPrintable(error));
    const DutyBoard& b = **board;
    QCOMPARE(b.totalCount, b.items.size());
    int reported = 0;
    QStringList statuses;
    for (const DutyBoardItem& item : b.items) {
        QVERIFY(!item.name.isEmpty());
        reported += item.reported() ? 1 : 0;
        statuses << item.status.value_or(QString());
    }
    QCOMPARE(b.reportedCount, reported);
    QVERIFY(reported >= 3 && reported < b.items.size());
    QVERIFY(statuses.contains(QStringLiteral("leave")));
    // 李师傅 reported twice: the later one counts.
    QVERIFY(statuses.contains(QStringLiteral("overtime")));
    QVERIFY(!statuses.contains(QStringLiteral("working")) || statuses.count(QStringLiteral("working")) == 1);

    // A swap names the rotation's person of that date; an unknown driver is refused.
    QVERIFY(testsupport::outcomeOf(service.saveOverride(QStringLiteral("2027-03-05"), 22)).done);
    QVERIFY(env.server.waitFor([&] { return env.pushes == 1; }));
    const auto swapped = demoRead(service.getReports(QStringLiteral("2027-03-05")));
    QVERIFY(swapped && *swapped && (*swapped)->rotationUser);
    QCOMPARE((*swapped)->rotationUser->name, QStringLiteral("赵师傅"));
    auto refused = testsupport::outcomeOf(service.saveOverride(QStringLiteral("2027-03-05"), 999));
    QVERIFY(refused.error);
    QCOMPARE(errorText(refused.error), QStringLiteral("换班人不在值班名单中"));

    // Both tables of the range as workbooks; a bad type is refused.
    QTemporaryDir downloads;
    env.ctx->fileSaver().init(std::make_unique<DesktopFileSaver>(nullptr, downloads.path()));
    for (const char* type : {"duty", "report"}) {
        Json body{{"date_from", "2027-03-01"}, {"date_to", "2027-03-05"}, {"type", type}};
        const auto path = demoRead(env.ctx->downloads().downloadXlsx(QStringLiteral("/duty/export"), body,
                                                                     QString::fromLatin1(type) + ".xlsx", false),
                                   &error);
        QVERIFY2(path, qPrintable(error));
        QFile saved(*path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        QVERIFY(bytes.startsWith("PK\x03\x04"));
        QVERIFY(bytes.contains(QStringLiteral("赵师傅").toUtf8()));
    }
    Json bad{{"date_from", "2027-03-01"}, {"date_to", "2027-03-05"}, {"type", "all"}};
    QVERIFY(!demoRead(env.ctx->downloads().downloadXlsx(QStringLiteral("/duty/export"), bad, QStringLiteral("x.xlsx"), false)));
}

VARDELO_TEST_MAIN(DutyDemoTest)
#include "duty_demo_test.moc"
