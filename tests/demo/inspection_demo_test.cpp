// The demo backend's inspection, attendance and parts data read through the program's own
// service: every read gives data the records accept, and the writes change what is read next.
#include "support/test_main.h"

#include "demo/backend_helpers.h"

#include "core/app_error.h"
#include "demo_server/demo_inspection.h"
#include "services/download_service.h"
#include "services/file_saver_io.h"
#include "services/inspection_service.h"
#include "utils/json_read.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QSet>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

struct InspectionDemoEnv : DemoBackendEnv {
    bool signedIn(const QString& role) { return !signIn(role).isEmpty(); }
    InspectionService service() { return InspectionService(http()); }
    const DemoInspection& demo() const { return backend->feature<DemoInspection>(); }
};

// The value of a task that must succeed; a failure fails the test through `ok`.
template<class T>
T demoRead(QCoro::Task<T> task, bool* ok)
{
    auto out = testsupport::outcomeOf(std::move(task));
    if (out.error) {
        qWarning("demo read failed: %s", qPrintable(errorText(out.error)));
        *ok = false;
        return T();
    }
    return std::move(*out.value);
}

QString demoMonth()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM"));
}

} // namespace

class InspectionDemoTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void driverReads();
    void officeReads();
    void checksChangeTheDay();
    void partsRoad();
};

void InspectionDemoTest::driverReads()
{
    InspectionDemoEnv env;
    QVERIFY(env.signedIn("driver"));
    InspectionService s = env.service();
    bool ok = true;
    const QList<InspectionRecord> mine = demoRead(s.getMyRecords(std::nullopt), &ok);
    QVERIFY(mine.size() >= 3);
    QCOMPARE(mine.first().inspectionDate, QDate::currentDate().toString(Qt::ISODate)); // newest first
    QVERIFY(!mine.first().plateNumber.value_or(QString()).isEmpty());
    (void)demoRead(s.getMyRecords(demoMonth()), &ok);
    const InspectionRecord yesterday = demoRead(s.getRecordById(2), &ok);
    QCOMPARE(yesterday.photosForType("morning"), QStringList{"/uploads/demo-morning-2.jpg"});
    // Today's morning check of vehicle 1 waits for its evening check.
    QVERIFY(demoRead(s.getPendingEvening(1), &ok).has_value());
    QVERIFY(demoRead(s.getTodayStart(1), &ok).startHours);
    QVERIFY(demoRead(s.getLastReading(1), &ok).lastHours);
    // The morning check's two kinds of vehicle: work hours, and kilometres (a hired truck crane)
    // whose open check of today belongs to its crew driver: the driver takes it over.
    QStringList types;
    for (const Vehicle& v : demoRead(s.getMyVehicles(), &ok))
        types << v.vehicleType;
    QCOMPARE(types, (QStringList{"矿用卡车", "装载机", "随车吊"}));
    QCOMPARE(demoRead(s.getLastReading(104), &ok).lastKm, std::optional<double>(18420.0));
    const std::optional<PendingEvening> open = demoRead(s.getPendingEveningInfo(104), &ok);
    QVERIFY(open);
    QVERIFY(!open->isSelf);
    QCOMPARE(open->driverName, QString("赵铁柱"));
    QCOMPARE(demoRead(s.getTodayStart(104), &ok).startKm, std::optional<double>(18420.0));
    QCOMPARE(demoRead(s.getTodayVehicle(), &ok).vehicleId, std::optional<qint64>(1));
    (void)demoRead(s.getMyAttendanceHistory(demoMonth()), &ok);
    (void)demoRead(s.getTodayAttendance(), &ok);
    QVERIFY(!demoRead(s.getRequisitions(std::nullopt, std::nullopt, std::nullopt), &ok).isEmpty());
    QVERIFY(ok);
}

void InspectionDemoTest::officeReads()
{
    InspectionDemoEnv env;
    QVERIFY(env.signedIn("dispatcher"));
    InspectionService s = env.service();
    bool ok = true;
    QVERIFY(!demoRead(s.getVehicleTypes(), &ok).isEmpty());
    // The office's seven vehicles and the two hired ones; the hired machine that has neither a
    // type nor a driver yet waits for its check like the others.
    const TodaySummary today = demoRead(s.getTodaySummary(), &ok);
    QCOMPARE(today.totalVehicles, qint64(9));
    QCOMPARE(today.inspectedCount + today.uninspectedCount, today.totalVehicles);
    QCOMPARE(today.uninspected.size(), int(today.uninspectedCount));
    QVERIFY(std::any_of(today.uninspected.begin(), today.uninspected.end(), [](const UninspectedVehicle& v) {
        return v.plateNumber == u"演C·00201" && !v.vehicleType && !v.driverName;
    }));
    QVERIFY(!demoRead(s.getVehiclesWithRecords(std::nullopt, QString()), &ok).isEmpty());
    QVERIFY(!demoRead(s.getVehicleRecords(1), &ok).isEmpty());
    const QList<ParkingOverviewItem> parked = demoRead(s.getParkingOverview(), &ok);
    QVERIFY(!parked.isEmpty());
    QCOMPARE(demoRead(s.getVehiclePositions(), &ok).size(), 3);
    const std::optional<MachineTelemetry> reading = demoRead(s.getMachineTelemetry(3), &ok);
    QVERIFY(reading && reading->dtcCodes.size() == 2);
    QVERIFY(!demoRead(s.getMachineTelemetry(2), &ok)); // no telemetry for that vehicle
    QCOMPARE(demoRead(s.getVehicleWorkStats(demoMonth(), std::nullopt), &ok).size(), 9);
    // The department is asked for by name; the hired machine belongs to the other one. Its one
    // check was yesterday, so the month is yesterday's.
    const QString yesterdayMonth = QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM"));
    const QList<VehicleWorkStats> mining = demoRead(s.getVehicleWorkStats(yesterdayMonth, QString("演示采矿一队")), &ok);
    QCOMPARE(mining.size(), 1);
    QCOMPARE(mining[0].plateNumber, QString("演C·00201"));
    QCOMPARE(mining[0].dispatchCount, qint64(1));
    QCOMPARE(mining[0].totalHours, 6.5);
    const WorkHoursReport report = demoRead(s.getWorkHoursReport(demoMonth(), std::nullopt, std::nullopt), &ok);
    const QList<WorkHoursSummary> hours = report.requireDrivers();
    // One summary per driver account; the second driver's month has a check without fuel and
    // one without a vehicle, both on one day (one day at work), and is the only one of its
    // department.
    QCOMPARE(hours.size(), 2);
    QCOMPARE(hours[0].driverName, QString("演示驾驶员"));
    QCOMPARE(hours[1].driverName, QString("演示驾驶员二"));
    QCOMPARE(hours[1].days, qint64(1));
    QCOMPARE(hours[1].records.size(), 2);
    QCOMPARE(hours[1].totalHours, 15.5);
    QCOMPARE(hours[1].totalFuel, 35.0);
    QCOMPARE(hours[1].records[0].plateNumber, QString("演C/洒水-07"));
    QCOMPARE(hours[1].records[0].fuelAmount, 0.0);
    QCOMPARE(hours[1].records[1].plateNumber, QString("-")); // none sent
    const WorkHoursReport workshop = demoRead(s.getWorkHoursReport(demoMonth(), std::nullopt, 2), &ok);
    QCOMPARE(workshop.requireDrivers().size(), 1);
    QTemporaryDir downloads;
    env.ctx->fileSaver().init(std::make_unique<DesktopFileSaver>(nullptr, downloads.path()));
    const Json hoursBody{{"month", demoMonth().toStdString()}};
    auto saved = testsupport::outcomeOf(env.ctx->downloads().downloadXlsx(
        QStringLiteral("/inspection/export-workhours-xlsx"), hoursBody, QStringLiteral("h.xlsx"), false));
    QVERIFY2(saved.value && QFile::exists(*saved.value), qPrintable(errorText(saved.error)));
    (void)demoRead(s.getAttendanceReport(demoMonth(), std::nullopt, std::nullopt), &ok);
    // Two days ago: the accounts' days, the crew drivers' (named in their entries) and one
    // person the office has no name for; a department keeps only its own people.
    const QString twoDaysAgo = QDate::currentDate().addDays(-2).toString(Qt::ISODate);
    QSet<QString> present;
    for (const AttendanceRecord& r : demoRead(s.getAttendanceReport(twoDaysAgo.left(7), std::nullopt, std::nullopt), &ok))
        if (r.attendanceDate == twoDaysAgo)
            present << r.driverName.value_or(QStringLiteral("<none>"));
    QCOMPARE(present, (QSet<QString>{"演示驾驶员", "演示调度员", "李师傅", "赵师傅", "<none>"}));
    QSet<QString> mine;
    for (const AttendanceRecord& r : demoRead(s.getAttendanceReport(twoDaysAgo.left(7), std::nullopt, 3), &ok))
        mine << r.driverName.value_or(QString());
    QCOMPARE(mine, QSet<QString>{"赵师傅"});
    const QList<PartItem> parts = demoRead(s.getPartsList(), &ok);
    QVERIFY(std::any_of(parts.begin(), parts.end(), [](const PartItem& p) { return p.isDisabled(); }));
    QVERIFY(std::any_of(parts.begin(), parts.end(), [](const PartItem& p) { return !p.isDisabled() && p.isLowStock(); }));
    QVERIFY(demoRead(s.getPartStats(), &ok).kindCount > 0);
    // Every driver's requests, those of drivers without an account named, in a status the
    // client does not know too.
    QStringList statuses;
    QSet<QString> names;
    for (const PartRequisition& r : demoRead(s.getRequisitions(std::nullopt, std::nullopt, std::nullopt), &ok)) {
        statuses << r.status;
        names << r.userName.value_or(QString());
    }
    statuses.sort();
    QCOMPARE(statuses, (QStringList{"completed", "completed", "pending", "pending", "pending", "pending", "pending",
                                    "rejected", "rejected", "returned"}));
    QCOMPARE(names, (QSet<QString>{"演示驾驶员", "李师傅", "赵师傅"}));
    QVERIFY(ok);
}

void InspectionDemoTest::checksChangeTheDay()
{
    InspectionDemoEnv env;
    QVERIFY(env.signedIn("driver"));
    InspectionService s = env.service();
    const QList<qint64> before = env.demo().recordIds();
    bool ok = true;

    // Vehicle 2's check of yesterday is still open: its evening check closes it.
    QVERIFY(demoRead(s.getPendingEvening(2), &ok).has_value());
    EveningCheckInput evening;
    evening.vehicleId = 2;
    evening.endHours = 2318;
    evening.parkingLocation = "三号停车场";
    evening.attendanceSymbol = "Y";
    QCOMPARE(demoRead(s.submitEveningCheck(evening), &ok), QString("晚检提交成功"));
    QVERIFY(!demoRead(s.getPendingEvening(2), &ok).has_value());
    QCOMPARE(env.demo().recordIds(), before);

    MorningCheckInput morning;
    morning.vehicleId = 2;
    morning.startHours = 2318;
    morning.ppeWearing = "missing";
    QVERIFY(!demoRead(s.submitMorningCheck(morning), &ok).queued);
    QCOMPARE(env.demo().recordIds().size(), before.size() + 1);
    MidCheckInput mid;
    mid.vehicleId = 2;
    mid.workLocation = "北采场";
    mid.photos = {"/uploads/mid.jpg"};
    (void)demoRead(s.submitMidCheck(mid), &ok);
    const InspectionRecord today = demoRead(s.getRecordById(env.demo().recordIds().last()), &ok);
    QCOMPARE(today.ppeWearingLabel(), QString("缺失"));
    QCOMPARE(today.photosForType("mid"), QStringList{"/uploads/mid.jpg"});
    // The excavator, the four vehicles nobody drives today and the hired machine.
    QCOMPARE(demoRead(s.getTodaySummary(), &ok).uninspectedCount, qint64(6));

    AttendanceDetails overtime;
    overtime.overtimeStart = "17:00";
    overtime.overtimeEnd = "06:00";
    overtime.plateNumber = "演A·00002";
    QCOMPARE(demoRead(s.submitAttendance(QString(""), overtime), &ok).overtimeHours, 13.0);
    QCOMPARE(demoRead(s.submitAttendance(QString("X")), &ok).overtimeHours, 0.0);
    QCOMPARE(env.demo().attendanceSymbol(1, QDate::currentDate().toString(Qt::ISODate)), QString("X"));
    QVERIFY(demoRead(s.getTodayAttendance(), &ok).has_value());
    QVERIFY(ok);
}

void InspectionDemoTest::partsRoad()
{
    InspectionDemoEnv env;
    QVERIFY(env.signedIn("driver"));
    InspectionService s = env.service();
    bool ok = true;
    const QString asked = demoRead(s.requisitionPart(1, 2, "保养", 1), &ok);
    QVERIFY(!asked.isEmpty());
    // A driver reads only their own.
    for (const PartRequisition& r : demoRead(s.getRequisitions(std::nullopt, std::nullopt, std::nullopt), &ok))
        QCOMPARE(r.userName, std::optional<QString>("演示驾驶员"));
    // A disabled part cannot be asked for.
    QCOMPARE(errorText(testsupport::outcomeOf(s.requisitionPart(4, 1, "", 1)).error), QString("该配件不可领用"));

    QVERIFY(env.signedIn("admin"));
    const qint64 stock = env.demo().partQuantity(1);
    const QList<PartRequisition> pending = demoRead(s.getRequisitions(std::nullopt, std::nullopt, std::nullopt), &ok);
    const qint64 newest = pending.first().id;
    QVERIFY(pending.first().isPending());

    QVERIFY(testsupport::outcomeOf(s.confirmRequisition(newest)).done);
    QCOMPARE(env.demo().requisitionStatus(newest), QString("completed"));
    QCOMPARE(env.demo().partQuantity(1), stock - 2);
    QVERIFY(!demoRead(s.addPart("", "刹车油", 4, "", "瓶", 35.5), &ok).isEmpty());
    QCOMPARE(demoRead(s.adjustPartStock(1, -1, "盘亏"), &ok), QString("库存已调整"));
    QVERIFY(testsupport::outcomeOf(s.restockPart(1, 10, QString(), std::nullopt)).done);
    QCOMPARE(env.demo().partQuantity(1), stock - 2 - 1 + 10);
    QCOMPARE(demoRead(s.updateThreshold(1, 30), &ok), QString("阈值已更新"));
    QCOMPARE(demoRead(s.setPartStatus(3, "disabled"), &ok), QString("已更新"));
    // A part with requisitions stays; one without goes.
    QVERIFY(testsupport::outcomeOf(s.deletePart(1)).error);
    const QList<PartItem> parts = demoRead(s.getPartsList(), &ok);
    QVERIFY(testsupport::outcomeOf(s.deletePart(parts.last().id)).done);
    QVERIFY(ok);
}

VARDELO_TEST_MAIN(InspectionDemoTest)
#include "inspection_demo_test.moc"
