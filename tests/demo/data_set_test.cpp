// The demo data set as the backend serves it on a fixed "today", read through the program's own
// services: one vehicle is one record in every list, the schedule's figures follow from its
// dates and tell the board, the archive card and the driver's alert the same story, nothing
// happened after today, every account has something unread, a dashboard's figures agree
// with the lists they open, and one figure that two pages show is the same on both. Then the demo's own writes: they move what they change elsewhere
// and are stamped as the seeded records are.
#include "support/test_main.h"

#include "demo/backend_helpers.h"

#include "settings/cost_centers.h"
#include "core/clock.h"
#include "services/admin_service.h"
#include "services/digital_staff_service.h"
#include "services/duty_service.h"
#include "services/inspection_service.h"
#include "services/ledger_service.h"
#include "services/machinery_service.h"
#include "services/maintenance_service.h"
#include "services/notification_api.h"
#include "services/repair_service.h"
#include "services/vehicle_archive_service.h"
#include "services/vehicle_service.h"
#include "services/weather_service.h"
#include "utils/json_read.h"
#include "utils/time_fmt.h"

#include <QHash>
#include <QSet>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

// The demo backend and the program's clock both standing at `now`; a failed read is kept
// to be reported by the test that made it.
struct DataEnv : DemoBackendEnv {
    explicit DataEnv(const QDateTime& now) : DemoBackendEnv(now), now(now) { Clock::setNow(now); }
    ~DataEnv() { Clock::reset(); }
    DataEnv(const DataEnv&) = delete;
    DataEnv& operator=(const DataEnv&) = delete;

    bool as(const QString& role)
    {
        if (signIn(role).isEmpty()) {
            failures << QStringLiteral("sign-in as %1 failed").arg(role);
            return false;
        }
        return true;
    }
    QDate today() const { return now.date(); }
    // The fleet as the office reads it (vehicles, archive, maintenance board), then signed in
    // as the driver, the driver's own vehicles.
    struct Fleet {
        QList<Vehicle> vehicles;
        QList<VehicleArchive> archives;
        QList<MaintenanceStatus> board;
        QList<Vehicle> drivers;
    };
    Fleet readFleet()
    {
        Fleet out;
        if (!as(QStringLiteral("dispatcher")))
            return out;
        out.vehicles = read(VehicleService(http()).getVehicles());
        out.archives = read(VehicleArchiveService(http()).getList());
        out.board = read(MaintenanceService(http()).getStatusList());
        if (as(QStringLiteral("driver")))
            out.drivers = read(InspectionService(http()).getMyVehicles());
        return out;
    }
    QString month(int back = 0) const { return today().addMonths(-back).toString(QStringLiteral("yyyy-MM")); }

    QDateTime now;
};

// A local server time ("yyyy-MM-dd HH:mm:ss" or a date) as an instant.
QDateTime demoLocal(const QString& text)
{
    const QDateTime t = QDateTime::fromString(text.left(19), text.size() > 10 ? QStringLiteral("yyyy-MM-dd HH:mm:ss")
                                                                              : QStringLiteral("yyyy-MM-dd"));
    return t.isValid() ? t : QDateTime::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
}

// A UTC server time as an instant.
QDateTime demoUtc(const QString& text)
{
    QDateTime t = QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    t.setTimeZone(QTimeZone::utc());
    return t;
}

const Vehicle* demoVehicle(const QList<Vehicle>& fleet, qint64 id)
{
    const auto it = std::find_if(fleet.begin(), fleet.end(), [id](const Vehicle& v) { return v.id == id; });
    return it == fleet.end() ? nullptr : &*it;
}

QSet<qint64> demoIds(const QList<Vehicle>& vehicles)
{
    QSet<qint64> out;
    for (const Vehicle& v : vehicles)
        out << v.id;
    return out;
}

} // namespace

class DemoDataSetTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data();
    void oneVehicleIsOneRecord();
    void scheduleFollowsFromItsDates();
    void nothingHappensAfterToday();
    void everyAccountHasUnreadNotifications();
    void dashboardsAgreeWithTheirLists();
    void figuresAgreeAcrossPages();
    void writesMoveWhatTheyChange();
};

// Days that trip a calendar: the first days of a year (months back cross it), the last day of
// a month (months of unequal length), a leap day before the day's first records.
void DemoDataSetTest::initTestCase_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::newRow("new year") << QDateTime(QDate(2027, 1, 3), QTime(9, 15));
    QTest::newRow("month end") << QDateTime(QDate(2026, 3, 31), QTime(18, 40));
    QTest::newRow("leap day, early") << QDateTime(QDate(2028, 2, 29), QTime(6, 20));
}

void DemoDataSetTest::oneVehicleIsOneRecord()
{
    QFETCH_GLOBAL(QDateTime, now);
    DataEnv env(now);
    const auto [fleet, archives, board, mine] = env.readFleet();
    const TodaySummary today = env.read(InspectionService(env.http()).getTodaySummary());
    const QList<MonthlyLedger> ledgers = env.read(LedgerService(env.http()).getMonthlyLedgers(env.month()));
    QVERIFY2(env.failures.isEmpty(), qPrintable(env.failures.join(u'\n')));
    QVERIFY(fleet.size() >= 6 && !archives.isEmpty() && !board.isEmpty() && !ledgers.isEmpty());

    // Every list that names a plate names it with one id.
    QHash<QString, QSet<qint64>> ids;
    for (const Vehicle& v : fleet + mine)
        ids[v.plateNumber] << v.id;
    for (const VehicleArchive& a : archives)
        if (a.vehicleId > 0)
            ids[a.plateNumber] << a.vehicleId;
    for (const MaintenanceStatus& s : board)
        ids[s.plateNumber] << s.vehicleId;
    for (const UninspectedVehicle& u : today.uninspected)
        ids[u.plateNumber] << u.id;
    for (const MonthlyLedger& l : ledgers)
        ids[l.plateNumber.value_or(QString())] << l.vehicleId;
    for (auto it = ids.cbegin(); it != ids.cend(); ++it)
        QVERIFY2(it.value().size() == 1, qPrintable(it.key()));
    QCOMPARE(demoIds(fleet).size(), fleet.size());

    // A fleet vehicle's archive card and board line carry the fleet's hours and next due point.
    for (const Vehicle& v : fleet) {
        const QByteArray plate = v.plateNumber.toUtf8();
        const auto a = std::find_if(archives.begin(), archives.end(), [&v](const VehicleArchive& r) { return r.vehicleId == v.id; });
        const auto s = std::find_if(board.begin(), board.end(), [&v](const MaintenanceStatus& r) { return r.vehicleId == v.id; });
        QVERIFY2(a != archives.end() && s != board.end(), plate);
        QCOMPARE(a->currentHours, v.latestEndHours.value_or(0));
        QCOMPARE(s->currentHours, v.latestEndHours.value_or(0));
        QCOMPARE(a->vehicleType.value_or(QString()), v.vehicleType);
        QCOMPARE(a->maintenanceIntervalMonths, v.maintenanceIntervalMonths.value_or(0));
        if (s->isDateMode()) {
            QCOMPARE(a->nextMaintenanceDate, v.nextMaintenanceDate);
            QCOMPARE(s->nextMaintenanceDate, v.nextMaintenanceDate);
        } else {
            QCOMPARE(a->nextMaintenanceHours, v.nextMaintenanceHours.value_or(0));
            QCOMPARE(s->nextMaintenanceHours, double(v.nextMaintenanceHours.value_or(0)));
        }
    }
}

void DemoDataSetTest::scheduleFollowsFromItsDates()
{
    QFETCH_GLOBAL(QDateTime, now);
    DataEnv env(now);
    const auto [fleet, archives, board, mine] = env.readFleet();
    QVERIFY2(env.failures.isEmpty(), qPrintable(env.failures.join(u'\n')));

    QSet<QString> kinds;
    for (const MaintenanceStatus& s : board) {
        const QByteArray plate = s.plateNumber.toUtf8();
        kinds << (s.isDateMode() ? QStringLiteral("date:") : QStringLiteral("hours:")) + s.status;
        if (s.lastMaintenanceDate)
            QVERIFY2(QDate::fromString(*s.lastMaintenanceDate, Qt::ISODate) <= env.today(), plate);
        if (s.status == u"none")
            continue;
        // The figures are the dates' and readings': nothing stored that they contradict.
        if (s.isDateMode()) {
            const QDate next = QDate::fromString(s.nextMaintenanceDate.value_or(QString()), Qt::ISODate);
            QVERIFY2(next.isValid(), plate);
            QCOMPARE(s.remainingDays, env.today().daysTo(next));
            QCOMPARE(s.status == u"overdue", s.remainingDays < 0);
        } else {
            QCOMPARE(s.remainingHours, s.nextMaintenanceHours - s.currentHours);
            QCOMPARE(s.status == u"overdue", s.remainingHours < 0);
        }
        // The archive card and the driver's alert say what the board says.
        const bool due = s.isAlert();
        const auto a = std::find_if(archives.begin(), archives.end(),
                                    [&s](const VehicleArchive& r) { return r.vehicleId == s.vehicleId; });
        QVERIFY2(a != archives.end(), plate);
        QVERIFY2(a->needsMaintenanceAlert() == due, plate);
        if (s.isDateMode()) {
            const QString expected = s.status == u"overdue" ? QStringLiteral("保养过期")
                                     : s.status == u"soon"  ? QStringLiteral("即将保养")
                                                            : QStringLiteral("正常");
            QCOMPARE(a->dateStatus(), expected);
        }
        const Vehicle* v = demoVehicle(fleet, s.vehicleId);
        QVERIFY2(v && v->needsMaintenance() == due, plate);
    }
    // A vehicle due soon and one overdue, by date and by hours; the rest for contrast.
    for (const char* kind : {"hours:soon", "hours:overdue", "date:soon", "date:overdue", "hours:normal", "date:normal"})
        QVERIFY2(kinds.contains(QLatin1String(kind)), kind);
    QVERIFY(kinds.contains("hours:none") || kinds.contains("date:none"));
    // The driver's home alert counts two of their vehicles.
    QCOMPARE(std::count_if(mine.begin(), mine.end(), [](const Vehicle& v) { return v.needsMaintenance(); }), 2);
}

void DemoDataSetTest::nothingHappensAfterToday()
{
    QFETCH_GLOBAL(QDateTime, now);
    DataEnv env(now);
    const QDate today = env.today();
    QVERIFY(env.as("admin"));

    // Repair orders: numbered by their report's day, their history in order, after the report.
    RepairService repair(env.http());
    const RepairOrderListResult orders = env.read(repair.getAllOrders(std::nullopt, 1, std::nullopt));
    QVERIFY(orders.list.size() >= 10);
    QDate newestReport;
    for (const RepairOrder& o : orders.list) {
        const QDateTime reported = demoLocal(o.createdAt.value_or(QString()));
        QVERIFY2(reported.isValid() && reported.date() <= today, qPrintable(o.orderNo));
        QVERIFY2(o.orderNo.mid(2, 8) == reported.date().toString(QStringLiteral("yyyyMMdd")), qPrintable(o.orderNo));
        newestReport = std::max(newestReport, reported.date());
        QDateTime previous = reported;
        for (const RepairProgress& p : env.read(repair.getOrderDetail(o.id)).progress) {
            const QDateTime at = demoUtc(p.createdAt.value_or(QString()));
            QVERIFY2(at >= previous && at <= env.now, qPrintable(o.orderNo + u' ' + p.action));
            previous = at;
        }
    }
    QVERIFY(newestReport.daysTo(today) <= 7); // recent, not stale

    // The checks, attendance and requisitions of the last weeks.
    InspectionService inspections(env.http());
    QSet<QString> checkDays;
    for (const qint64 vehicle : {1, 2, 3, 104, 201})
        for (const VehicleRecordRow& r : env.read(inspections.getVehicleRecords(vehicle)))
            checkDays << r.inspectionDate;
    QVERIFY(checkDays.contains(today.toString(Qt::ISODate)));
    for (const QString& day : checkDays)
        QVERIFY2(QDate::fromString(day, Qt::ISODate) <= today, qPrintable(day));
    int attendance = 0;
    for (int back = 0; back <= 1; ++back)
        for (const AttendanceRecord& a : env.read(inspections.getAttendanceReport(env.month(back), std::nullopt, std::nullopt))) {
            QVERIFY2(QDate::fromString(a.attendanceDate, Qt::ISODate) <= today, qPrintable(a.attendanceDate));
            ++attendance;
        }
    QVERIFY(attendance >= 15);
    for (const PartRequisition& r : env.read(inspections.getRequisitions(std::nullopt, std::nullopt, std::nullopt)))
        QVERIFY2(demoUtc(r.createdAt.value_or(QString())) <= env.now, qPrintable(r.createdAt.value_or(QString())));

    // Maintenance records, archive entries, backups, machinery applications.
    MaintenanceService maintenance(env.http());
    for (const MaintenanceStatus& s : env.read(maintenance.getStatusList())) {
        QString newer;
        for (const MaintenanceRecord& r : env.read(maintenance.getRecords(s.vehicleId))) {
            QVERIFY2(QDate::fromString(r.maintenanceDate, Qt::ISODate) <= today, qPrintable(r.maintenanceDate));
            QVERIFY(newer.isEmpty() || r.maintenanceDate <= newer); // newest first
            newer = r.maintenanceDate;
        }
    }
    for (const VehicleArchive& a : env.read(VehicleArchiveService(env.http()).getList()))
        for (const auto& day : {a.createdAt, a.purchaseDate, a.manufactureDate})
            if (day)
                QVERIFY2(demoLocal(*day).date() <= today, qPrintable(a.plateNumber + u' ' + *day));
    for (const DbBackup& b : env.read(AdminService(env.http()).getBackupList()))
        QVERIFY2(demoLocal(b.mtime).date() <= today, qPrintable(b.mtime));
    for (const MachineryApplication& a : env.read(MachineryService(env.http()).getAllApplications({}, {}, {}))) {
        QVERIFY2(demoUtc(a.createdAt.value_or(QString())).toLocalTime().date() <= today, qPrintable(a.applicationNo));
        if (a.actualEndTime)
            QVERIFY2(demoLocal(*a.actualEndTime) <= env.now, qPrintable(a.applicationNo));
    }

    // The ledger: this month and the eleven before it, nothing ahead.
    LedgerService ledger(env.http());
    for (int back = 0; back < 12; ++back)
        QVERIFY2(!env.read(ledger.getMonthlyLedgers(env.month(back))).isEmpty(), qPrintable(env.month(back)));
    QVERIFY(env.read(ledger.getMonthlyLedgers(env.month(-1))).isEmpty());
    QVERIFY(!env.read(ledger.getAnnualLedger(QString::number(today.year()))).isEmpty());
    QVERIFY2(env.failures.isEmpty(), qPrintable(env.failures.join(u'\n')));
}

void DemoDataSetTest::everyAccountHasUnreadNotifications()
{
    QFETCH_GLOBAL(QDateTime, now);
    DataEnv env(now);
    NotificationApi api(env.http());
    for (const DemoBackend::Account& account : env.backend->accounts()) {
        QVERIFY(env.as(account.role));
        const NotificationListResult mine = env.read(api.getNotifications());
        QVERIFY2(mine.unread >= 1, qPrintable(account.role));
        QVERIFY2(std::any_of(mine.list.begin(), mine.list.end(), [](const NotificationItem& n) { return n.isRead; }),
                 qPrintable(account.role));
        for (const NotificationItem& n : mine.list)
            QVERIFY2(demoUtc(n.createdAt.value_or(QString())) <= env.now, qPrintable(account.role + u' ' + n.title));
    }
    QVERIFY2(env.failures.isEmpty(), qPrintable(env.failures.join(u'\n')));
}

void DemoDataSetTest::dashboardsAgreeWithTheirLists()
{
    QFETCH_GLOBAL(QDateTime, now);
    DataEnv env(now);
    QVERIFY(env.as("admin"));
    const AdminDashboard dash = env.read(AdminService(env.http()).getDashboard());
    const QList<VehicleArchive> archives = env.read(VehicleArchiveService(env.http()).getList());
    RepairService repair(env.http());
    const LedgerSummary month = env.read(LedgerService(env.http()).getSummary(env.month()));
    InspectionService inspections(env.http());
    const QList<PartItem> parts = env.read(inspections.getPartsList());
    QVERIFY2(env.failures.isEmpty(), qPrintable(env.failures.join(u'\n')));

    QCOMPARE(dash.totalVehicles, qint64(archives.size()));
    QCOMPARE(dash.normalVehicles, qint64(std::count_if(archives.begin(), archives.end(), [](const VehicleArchive& a) {
                 return a.vehicleStatus == u"normal";
             })));
    QCOMPARE(dash.repairingCount, env.read(repair.getAllOrders(std::nullopt, 1, QString("repairing"))).total);
    QCOMPARE(dash.pendingApprovalCount, qint64(env.read(repair.getPendingApproval()).size()));
    QCOMPARE(dash.pendingDeptApprovalCount, qint64(env.read(repair.getPendingDeptApproval()).size()));
    QCOMPARE(dash.partsLowStock, qint64(std::count_if(parts.begin(), parts.end(), [](const PartItem& p) {
                 return !p.isDisabled() && p.isLowStock();
             })));
    // "本月费用" opens the ledger on this month: its repair cost, and figures to open on.
    QVERIFY(dash.monthlyCost > 0);
    QCOMPARE(dash.monthlyCost, month.repairCost);
    QVERIFY(month.totalCost > 0);

    // The driver's lists are one set: the fault report's vehicles, the checks' and the home table's.
    QVERIFY(env.as("driver"));
    const QList<Vehicle> offered = env.read(VehicleService(env.http()).getVehicles());
    const QList<Vehicle> checked = env.read(inspections.getMyVehicles());
    QVERIFY2(env.failures.isEmpty(), qPrintable(env.failures.join(u'\n')));
    QVERIFY(!checked.isEmpty());
    QCOMPARE(demoIds(offered), demoIds(checked));
}

void DemoDataSetTest::figuresAgreeAcrossPages()
{
    QFETCH_GLOBAL(QDateTime, now);
    DataEnv env(now);
    QVERIFY(env.as("admin"));

    // Weather: "<n>个活跃预警" and its red and orange chips count the warnings the list labels
    // active; a warning raised by a threshold reads at least its level's threshold (the zone's
    // own, else the global one); the local weather lies within the zones' readings.
    WeatherService weather(env.http());
    const std::optional<WeatherDashboard> dashboard = env.read(weather.getDashboard());
    QVERIFY(dashboard);
    qint64 active = 0, red = 0, orange = 0;
    for (const WeatherWarning& w : env.read(weather.getWarnings()))
        if (w.status == u"active") {
            ++active;
            red += w.level == u"red";
            orange += w.level == u"orange";
        }
    QCOMPARE(dashboard->summary.totalActive, active);
    QCOMPARE(dashboard->summary.redCount, red);
    QCOMPARE(dashboard->summary.orangeCount, orange);
    const ApiResponse thresholds = env.read(env.http().get(QStringLiteral("/weather/thresholds")));
    int checked = 0;
    for (const WeatherWarning& w : env.read(weather.getWarnings())) {
        if (w.source != u"threshold" || !w.measuredValue || w.status == u"resolved")
            continue;
        std::optional<Json> own, global;
        for (const Json& t : thresholds.data())
            if (jr::textOr(t, "weather_type") == w.weatherType && jr::textOr(t, "level") == w.level) {
                if (jr::textOr(t, "zone_name") == w.zoneName.value_or(QString()))
                    own = t;
                else if (t.value("zone_id", Json()).is_null())
                    global = t;
            }
        const std::optional<Json> t = own ? own : global;
        QVERIFY2(t, qPrintable(w.title.value_or(QString())));
        double value = *w.measuredValue;
        if (w.measuredUnit == u"km/h" && jr::textOr(*t, "threshold_unit") == u"m/s")
            value /= 3.6;
        const double limit = jr::realOr(*t, "threshold_value", 0);
        // Visibility falls to its threshold; everything else rises to it.
        const bool reached = jr::textOr(*t, "threshold_unit") == u"m" ? value <= limit : value >= limit;
        QVERIFY2(reached, qPrintable(QStringLiteral("%1: %2 against %3").arg(w.title.value_or(QString())).arg(value).arg(limit)));
        ++checked;
    }
    QVERIFY(checked >= 1);
    double coldest = 100, warmest = -100;
    for (const WeatherDashboardZone& z : dashboard->zones)
        for (const WeatherData& r : z.latestData)
            if (r.dataType == u"temperature") {
                coldest = std::min(coldest, r.value);
                warmest = std::max(warmest, r.value);
            }
    const std::optional<Json> local = env.read(weather.getLocalWeather(41.2, 108.5));
    QVERIFY(local);
    const double temp = jr::realOr((*local)["current"], "temp", 100);
    QVERIFY2(temp >= coldest - 3 && temp <= warmest + 3, qPrintable(QString::number(temp)));

    // The digital staff's daily reports: the vehicles on the books are the homes' count, and a
    // day's vehicles and fuel are its checks' (a report sent back for its figures aside).
    const AdminDashboard figures = env.read(AdminService(env.http()).getDashboard());
    QHash<QString, QSet<qint64>> checkedOn;
    QHash<QString, double> fuelOn;
    QList<qint64> vehicles{104, 201};
    for (const Vehicle& v : env.read(AdminService(env.http()).getVehicles()))
        vehicles << v.id;
    InspectionService inspections(env.http());
    for (const qint64 vehicle : vehicles)
        for (const VehicleRecordRow& r : env.read(inspections.getVehicleRecords(vehicle))) {
            checkedOn[r.inspectionDate] << vehicle;
            fuelOn[r.inspectionDate] += r.fuelAmount;
        }
    QVERIFY(env.as("leader"));
    int dailies = 0;
    for (const DigitalStaffReport& r : env.read(DigitalStaffService(env.http()).list())) {
        if (r.reportType != u"daily")
            continue;
        const Json data = Json::parse(r.dataJson.toStdString());
        QCOMPARE(jr::intOr(data, "在编车辆数"), figures.totalVehicles);
        if (r.status == u"rejected")
            continue;
        QCOMPARE(jr::intOr(data, "实际作业车数"), qint64(checkedOn.value(r.period).size()));
        QCOMPARE(jr::realOr(data, "加油量L", -1), fuelOn.value(r.period));
        ++dailies;
    }
    QVERIFY(dailies >= 1);

    // Work hours: "<n>天出勤" counts the days, not the checks.
    for (int back = 0; back <= 1; ++back)
        for (const WorkHoursSummary& s :
             env.read(inspections.getWorkHoursReport(env.month(back), std::nullopt, std::nullopt)).requireDrivers()) {
            QSet<QString> days;
            for (const WorkHoursDay& row : s.records)
                days << row.inspectionDate;
            QCOMPARE(s.days, qint64(days.size()));
        }

    // Duty: tonight's reports are not stamped ahead of now, and whoever reports, the dispatcher
    // too, stands on 报备全览.
    QVERIFY(env.as("dispatcher"));
    DutyService duty(env.http());
    const QString today = env.today().toString(Qt::ISODate);
    QVERIFY(demoDone(duty.submitReport(Json{{"status", "home"}})));
    const std::optional<DutyReportsResult> reports = env.read(duty.getReports(today));
    const std::optional<DutyBoard> board = env.read(duty.getBoard(today));
    QVERIFY(reports && board);
    QSet<QString> onBoard;
    for (const DutyBoardItem& item : board->items)
        if (item.reported())
            onBoard << item.name;
    for (const DutyReport& r : reports->reports) {
        QVERIFY2(demoLocal(r.reportedAt) <= env.now, qPrintable(r.reportedAt));
        QVERIFY2(onBoard.contains(r.userName.value_or(QString())), qPrintable(r.userName.value_or(QString())));
    }
    QVERIFY(onBoard.contains(QStringLiteral("演示调度员")));

    // The dispatcher's repair-approval queue names every entry's vehicle, outside ones too.
    const QList<DispatcherQueueEntry> queue = env.read(RepairService(env.http()).getPendingDispatcherOrders());
    QVERIFY(std::any_of(queue.begin(), queue.end(), [](const DispatcherQueueEntry& e) { return e.isExternal(); }));
    for (const DispatcherQueueEntry& e : queue)
        QVERIFY2(!e.plateNumber.value_or(QString()).isEmpty(), qPrintable(e.id));
    QVERIFY2(env.failures.isEmpty(), qPrintable(env.failures.join(u'\n')));
}

void DemoDataSetTest::writesMoveWhatTheyChange()
{
    QFETCH_GLOBAL(QDateTime, now);
    DataEnv env(now);
    QVERIFY(env.as("driver"));
    InspectionService inspections(env.http());
    MaintenanceService maintenance(env.http());
    VehicleArchiveService archive(env.http());

    // A morning check's hours reading moves the vehicle on: the home table, the board and the
    // archive card all show it, and the board's remainder follows.
    const Vehicle before = env.read(inspections.getMyVehicles()).value(0);
    QVERIFY(before.id > 0 && before.latestEndHours);
    const double reading = *before.latestEndHours + 37.5;
    MorningCheckInput check;
    check.vehicleId = before.id;
    check.startHours = reading;
    (void)env.read(inspections.submitMorningCheck(check));
    const QList<Vehicle> mine = env.read(inspections.getMyVehicles());
    QCOMPARE(demoVehicle(mine, before.id)->latestEndHours, std::optional<double>(reading));
    for (const MaintenanceStatus& s : env.read(maintenance.getStatusList()))
        if (s.vehicleId == before.id) {
            QCOMPARE(s.currentHours, reading);
            QCOMPARE(s.remainingHours, s.nextMaintenanceHours - reading);
        }
    for (const VehicleArchive& a : env.read(archive.getList()))
        if (a.vehicleId == before.id)
            QCOMPARE(a.currentHours, reading);

    // A fault reported now shows now as its report time, and the dispatcher's approval in the
    // same instant shows the same time in the history, which the server keeps in UTC.
    RepairService repair(env.http());
    (void)env.read(repair.reportFault(before.id, QStringLiteral("左后轮异响"), {}, 1));
    const RepairOrder reported = env.read(repair.getMyOrders(std::nullopt)).value(0);
    QCOMPARE(reported.createdAt, std::optional<QString>(now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    QVERIFY(env.as("dispatcher"));
    QVERIFY(!testsupport::outcomeOf(repair.dispatcherApprove(reported.id)).error);
    const OrderDetailResult detail = env.read(repair.getOrderDetail(reported.id));
    QCOMPARE(detail.progress.size(), 1);
    QCOMPARE(TimeFmt::displayUtc(detail.progress.first().createdAt.value_or(QString())),
             TimeFmt::display(*reported.createdAt));
    // Binding a driver names them on the vehicle's archive card too.
    QVERIFY(env.as("admin"));
    (void)env.read(AdminService(env.http()).bindDriver(21, 14));
    const std::optional<VehicleArchive> bound = env.read(archive.getDetail(QStringLiteral("演A·00014")));
    QVERIFY(bound);
    QCOMPARE(bound->driverName, std::optional<QString>("李师傅"));
    QVERIFY2(env.failures.isEmpty(), qPrintable(env.failures.join(u'\n')));

    // The cost centre picker offers the demo's own table, which names every application's centre.
    const QList<CostCenter> centres = CostCenters::load(testsupport::fixturePath(QStringLiteral("demo/cost_centers.json")));
    QVERIFY(centres.size() >= 5);
    QStringList choices;
    for (const CostCenter& c : centres)
        choices << c.code + u' ' + c.name;
    for (const MachineryApplication& a : env.read(MachineryService(env.http()).getAllApplications({}, {}, {})))
        QVERIFY2(choices.contains(a.costCenter), qPrintable(a.costCenter));
}

VARDELO_TEST_MAIN(DemoDataSetTest)
#include "data_set_test.moc"
