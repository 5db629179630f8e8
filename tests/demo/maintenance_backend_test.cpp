// The demo backend's maintenance schedule read and changed through the program's own service:
// every kind of card is there, a record joins the history and moves the schedule on, and the
// export is a workbook.
#include "support/test_main.h"

#include "demo/backend_helpers.h"

#include "core/app_error.h"
#include "services/download_service.h"
#include "services/file_saver_io.h"
#include "services/maintenance_service.h"

#include <QDate>
#include <nlohmann/json.hpp>

namespace {

// Returns a pointer into the given list, or null when the vehicle is not in it. The list must
// outlive the pointer and stay unchanged, so callers keep it in a named variable.
const MaintenanceStatus* demoStatusOf(const QList<MaintenanceStatus>& list, qint64 vehicleId)
{
    for (const MaintenanceStatus& s : list)
        if (s.vehicleId == vehicleId)
            return &s;
    return nullptr;
}

} // namespace

// The first slot only reads and exports, while the second adds records and compares the schedule
// before and after.
class MaintenanceDemoBackendTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyKindOfScheduleIsShown();
    void recordMovesTheScheduleOn();
};

void MaintenanceDemoBackendTest::everyKindOfScheduleIsShown()
{
    DemoBackendEnv env;
    QVERIFY(!env.signIn("driver").isEmpty());
    MaintenanceService service(env.http());
    QString error;
    const auto list = demoRead(service.getStatusList(), &error);
    QVERIFY2(list, qPrintable(error));
    QSet<QString> kinds;
    for (const MaintenanceStatus& s : *list) {
        // Joins mode and status into one key, so an overdue date schedule becomes "date:overdue"
        // and the loop below can name whichever combination is missing.
        kinds << (s.isDateMode() ? QStringLiteral("date:") : QStringLiteral("hours:")) + s.status;
        if (s.isDateMode() && s.currentKm > 0)
            kinds << QStringLiteral("km");
    }
    for (const char* kind : {"hours:overdue", "hours:soon", "hours:normal", "date:overdue", "date:soon", "date:normal", "km"})
        QVERIFY2(kinds.contains(QString::fromLatin1(kind)), kind);
    // A vehicle without a schedule may be in either mode, so one of the two keys is enough.
    QVERIFY(kinds.contains("hours:none") || kinds.contains("date:none"));

    const auto history = demoRead(service.getRecords(1));
    QVERIFY(history && history->size() >= 2);
    QVERIFY(history->at(0).maintenanceDate >= history->at(1).maintenanceDate); // newest first
    // An unknown vehicle gives a successful but empty answer, not an error.
    QVERIFY(demoRead(service.getRecords(999))->isEmpty());

    // The export is offered to the approving roles, not to a driver.
    QVERIFY(!env.signIn("dispatcher").isEmpty());
    QTemporaryDir downloads;
    env.ctx->fileSaver().init(std::make_unique<DesktopFileSaver>(nullptr, downloads.path()));
    const auto path = demoRead(env.ctx->downloads().downloadXlsx(QStringLiteral("/maintenance/export-xlsx"),
                                                                            Json::object(),
                                                                            QStringLiteral("保养记录导出.xlsx"), false),
                                          &error);
    QVERIFY2(path, qPrintable(error));
    QFile saved(*path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    // An xlsx file is a zip archive, and these four bytes open its first entry.
    QVERIFY(bytes.startsWith("PK\x03\x04"));
    // Searching the raw bytes finds the text only if the entry holding it is stored uncompressed
    // in the archive.
    QVERIFY(bytes.contains(history->at(0).description.toUtf8()));
}

void MaintenanceDemoBackendTest::recordMovesTheScheduleOn()
{
    DemoBackendEnv env;
    QVERIFY(!env.signIn("dispatcher").isEmpty());
    MaintenanceService service(env.http());
    const auto before = demoRead(service.getStatusList());
    QVERIFY(before);
    const MaintenanceStatus* overdue = nullptr;
    const MaintenanceStatus* dated = nullptr;
    // Picks the first match of each kind. The pointers refer into the list held by before, which
    // therefore has to stay alive to the end of the test.
    for (const MaintenanceStatus& s : *before) {
        if (!overdue && s.status == u"overdue" && !s.isDateMode())
            overdue = &s;
        // A positive interval in months is required because the expected next date is worked out
        // from it below.
        if (!dated && s.isDateMode() && s.status != u"none" && s.maintenanceIntervalMonths > 0)
            dated = &s;
    }
    QVERIFY(overdue && dated);
    const qint64 hoursId = overdue->vehicleId;
    const double interval = overdue->maintenanceIntervalHours;
    const int historyBefore = int(demoRead(service.getRecords(hoursId))->size());

    QString error;
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const auto told = demoRead(
        service.recordMaintenance(hoursId, today, overdue->currentHours + 2, std::nullopt, "更换机油", "演示维修工"), &error);
    QVERIFY2(told, qPrintable(error));
    const auto after = demoRead(service.getStatusList());
    const MaintenanceStatus* moved = demoStatusOf(*after, hoursId);
    QVERIFY(moved);
    QCOMPARE(moved->status, QString("normal"));
    // The next service counts from the recorded reading, not from the missed one. With a current
    // reading of 500 and an interval of 250, recording 502 gives 752.
    QCOMPARE(moved->nextMaintenanceHours, overdue->currentHours + 2 + interval);
    QCOMPARE(moved->lastMaintenanceDate.value_or(QString()), today);
    const auto history = demoRead(service.getRecords(hoursId));
    QCOMPARE(int(history->size()), historyBefore + 1);
    QCOMPARE(history->at(0).description, QString("更换机油"));
    // The call passes no type, so this is the one that the backend fills in.
    QCOMPARE(history->at(0).maintenanceType, QString("regular"));

    // A date schedule moves its next date on by its months.
    const qint64 dateId = dated->vehicleId;
    const int months = int(dated->maintenanceIntervalMonths);
    QVERIFY(demoRead(service.recordMaintenance(dateId, today, std::nullopt, 50000.0, {}, {})));
    const auto dateAfter = demoRead(service.getStatusList());
    const MaintenanceStatus* next = demoStatusOf(*dateAfter, dateId);
    // The months are counted from the recorded date, which is today, and not from the previous due
    // date. addMonths() falls back to the last day of a shorter month.
    QCOMPARE(next->nextMaintenanceDate.value_or(QString()), QDate::currentDate().addMonths(months).toString(Qt::ISODate));
    QCOMPARE(next->currentKm, 50000.0);

    // Refusals.
    demoRead(service.recordMaintenance(99999, today, std::nullopt, std::nullopt, {}, {}), &error);
    QCOMPARE(error, QString("车辆不存在"));
    // This vehicle exists and was accepted above, so only the malformed date can cause the
    // refusal.
    demoRead(service.recordMaintenance(hoursId, "20-1-1", std::nullopt, std::nullopt, {}, {}), &error);
    QCOMPARE(error, QString("保养日期无效"));
}

VARDELO_TEST_MAIN(MaintenanceDemoBackendTest)
#include "maintenance_backend_test.moc"
