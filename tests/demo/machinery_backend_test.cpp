// The demo backend's machinery data read through the program's own service: every read
// answers for the roles that use it, and what it answers parses into the records.
#include "support/test_main.h"

#include "demo/backend_helpers.h"

#include "core/app_error.h"
#include "demo_server/demo_machinery.h"
#include "services/machinery_service.h"
#include "services/realtime_service.h"
#include "utils/json_read.h"

#include <QSet>
#include <nlohmann/json.hpp>

namespace {

struct MachineryDemoEnv : DemoBackendEnv {
    bool signIn(const QString& role) { return !DemoBackendEnv::signIn(role).isEmpty(); }

    template<class T>
    T read(QCoro::Task<T> task)
    {
        auto out = testsupport::outcomeOf(std::move(task));
        if (out.error)
            qWarning().noquote() << "demo read failed:" << errorText(out.error);
        return out.value.value_or(T());
    }
};

QSet<QString> statusesOf(const QList<MachineryApplication>& list)
{
    QSet<QString> out;
    for (const MachineryApplication& a : list)
        out << a.status;
    return out;
}

} // namespace

class MachineryDemoBackendTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void applicantSeesOwnApplicationsAndCosts();
    void dispatcherReadsBoardAndLists();
    void driverSeesOwnTasks();
    void vehicleTypesArePublic();
    void applicantCancelsAndEndsEarly();
    void applicationJoinsOwnAndPendingLists();
};

void MachineryDemoBackendTest::applicantSeesOwnApplicationsAndCosts()
{
    MachineryDemoEnv env;
    QVERIFY(env.signIn("applicant"));
    MachineryService service(env.ctx->http());
    const auto mine = env.read(service.getMyApplications());
    QVERIFY(mine.size() >= 6);
    const QSet<QString> every{"pending", "assigned", "completed", "early_completed", "cancelled"};
    QVERIFY(statusesOf(mine).contains(every));
    QSet<QString> labels, urgencies;
    for (const MachineryApplication& a : mine) {
        QCOMPARE(a.applicantName, QString("演示机械申请人"));
        labels << a.statusLabel();
        urgencies << a.urgency;
        if (a.assignedVehicleId)
            QVERIFY2(a.vehicleDisplay() != "未指派", qPrintable(a.applicationNo));
    }
    // The department's refusal and the running use both show.
    QVERIFY(labels.contains("部门已驳回") && labels.contains("待部门审批"));
    QCOMPARE(urgencies, (QSet<QString>{"normal", "urgent", "emergency"}));

    const MachineryCostStats cost = env.read(service.getMyCostStats());
    QVERIFY(cost.allTime.totalCost > 0);
    QVERIFY(!cost.recentItems.isEmpty());
    const MachineryApplication detail = env.read(service.getDetail(mine.first().id));
    QCOMPARE(detail, mine.first());
    // Lists for managers only.
    QVERIFY(testsupport::outcomeOf(service.getAllApplications({}, {}, {})).error);
}

void MachineryDemoBackendTest::dispatcherReadsBoardAndLists()
{
    MachineryDemoEnv env;
    QVERIFY(env.signIn("dispatcher"));
    MachineryService service(env.ctx->http());

    const DispatchKanban board = env.read(service.getKanban());
    QVERIFY(!board.date.isEmpty());
    QCOMPARE(board.summary.totalVehicles, qint64(board.vehicles.size()));
    QCOMPARE(board.summary.pendingCount, qint64(board.pendingApplications.size()));
    QVERIFY(board.summary.repairingVehicles >= 1);
    QVERIFY(board.summary.onLeaveDrivers >= 1);

    const Json pending = env.read(service.getPendingList());
    const auto pendingList = MachineryApplication::listFromJson(pending["list"]);
    QVERIFY(!pendingList.isEmpty());
    QCOMPARE(statusesOf(pendingList), QSet<QString>{"pending"});
    QCOMPARE(MachineryStats::fromJson(pending["stats"]).totalDrivers, qint64(board.drivers.size()));

    const auto all = env.read(service.getAllApplications({}, {}, {}));
    QCOMPARE(all.size(), env.backend->feature<DemoMachinery>().applicationIds().size());
    const auto urgent = env.read(service.getAllApplications(QString("pending"), QString("emergency"), {}));
    QVERIFY(!urgent.isEmpty());
    for (const MachineryApplication& a : urgent)
        QVERIFY(a.isPending() && a.urgency == "emergency");

    const Json dispatched = env.read(service.getDispatchedList({}, {}, QString("year")));
    const auto dispatchedList = MachineryApplication::listFromJson(dispatched["list"]);
    QVERIFY(!dispatchedList.isEmpty());
    QCOMPARE(DispatchedStats::fromJson(dispatched["stats"]).totalCount, qint64(dispatchedList.size()));

    const Json busy = env.read(service.getBusyResources());
    QVERIFY(!busy["busyVehicles"].empty() && !busy["busyDrivers"].empty());
    QVERIFY(!env.read(service.getDriverList()).isEmpty());
    QVERIFY(!env.read(service.getAvailableVehicles()).isEmpty());
}

void MachineryDemoBackendTest::driverSeesOwnTasks()
{
    MachineryDemoEnv env;
    QVERIFY(env.signIn("driver"));
    MachineryService service(env.ctx->http());
    const auto tasks = env.read(service.getDriverTasks());
    QVERIFY(!tasks.isEmpty());
    for (const MachineryApplication& a : tasks)
        QVERIFY(a.isActive() && a.driverName == QString("演示驾驶员"));
    const auto history = env.read(service.getDriverHistory());
    QVERIFY(!history.isEmpty());
    for (const MachineryApplication& a : history)
        QVERIFY(a.isCompleted());
}

void MachineryDemoBackendTest::vehicleTypesArePublic()
{
    MachineryDemoEnv env;
    MachineryService service(env.ctx->http());
    QVERIFY(env.read(service.getPublicVehicleTypes()).contains("挖掘机"));
}

void MachineryDemoBackendTest::applicantCancelsAndEndsEarly()
{
    MachineryDemoEnv env;
    const QString token = env.DemoBackendEnv::signIn("applicant");
    QVERIFY(!token.isEmpty());
    QList<qint64> pushed;
    RealtimeService realtime;
    realtime.onMachineryUpdated = [&pushed](const Json& data) { pushed << jr::readIntTruncating(data, "id").value_or(-1); };
    realtime.start(token);
    QVERIFY(env.server.waitForWebSockets(1));

    MachineryService service(env.ctx->http());
    auto find = [&](const char* status) {
        for (const MachineryApplication& a : env.read(service.getMyApplications()))
            if (a.status == QLatin1String(status))
                return a;
        return MachineryApplication();
    };
    const MachineryApplication pending = find("pending");
    QVERIFY(pending.id);
    QVERIFY(!testsupport::outcomeOf(service.cancelApplication(pending.id)).error);
    const MachineryApplication booked = find("assigned");
    QVERIFY(booked.id);
    auto ended = testsupport::outcomeOf(service.earlyEnd(booked.id));
    QVERIFY(ended.value);
    QVERIFY(ended.value->contains("working_hours") && ended.value->contains("total_cost"));
    QVERIFY(env.server.waitFor([&] { return pushed.size() == 2; }));
    QCOMPARE(pushed, (QList<qint64>{pending.id, booked.id}));

    for (const MachineryApplication& a : env.read(service.getMyApplications())) {
        if (a.id == pending.id)
            QCOMPARE(a.status, QString("cancelled"));
        if (a.id == booked.id)
            QCOMPARE(a.status, QString("early_completed"));
    }
    // A second time is refused and pushes nothing.
    auto again = testsupport::outcomeOf(service.cancelApplication(pending.id));
    QVERIFY(again.error);
    QCOMPARE(errorText(again.error), QString("只能取消待派车的申请"));
    QVERIFY(testsupport::outcomeOf(service.earlyEnd(booked.id)).error);
    // Someone else's application is not the applicant's to change.
    QVERIFY(testsupport::outcomeOf(service.cancelApplication(10)).error);
    QCOMPARE(pushed.size(), 2);
    realtime.stop();
}

void MachineryDemoBackendTest::applicationJoinsOwnAndPendingLists()
{
    MachineryDemoEnv env;
    const QString token = env.DemoBackendEnv::signIn("applicant");
    QVERIFY(!token.isEmpty());
    QList<qint64> pushed;
    RealtimeService realtime;
    realtime.onMachineryUpdated = [&pushed](const Json& data) { pushed << jr::readIntTruncating(data, "id").value_or(-1); };
    realtime.start(token);
    QVERIFY(env.server.waitForWebSockets(1));

    MachineryService service(env.ctx->http());
    MachineryApplicationRequest request;
    request.applicantDept = "演示运输队";
    request.applicantName = "演示机械申请人";
    request.applicantPhone = "13800000009";
    request.vehicleType = "挖掘机";
    request.applicationType = "short_term";
    request.scheduledStart = "2031-05-06 08:00";
    request.scheduledEnd = "2031-05-06 18:00";
    request.workPurpose = "挖掘基坑";
    request.workLocation = "二号采场";
    request.siteSupervisor = "周工";
    request.isHazardous = true;
    request.urgency = "urgent";
    request.briefingMethod = "现场交底";
    request.feeProvider = "party_a";
    QCOMPARE(env.read(service.submitApplication(request)), QString("申请已提交"));
    QVERIFY(env.server.waitFor([&] { return pushed.size() == 1; }));

    const auto mine = env.read(service.getMyApplications());
    QVERIFY(!mine.isEmpty());
    const MachineryApplication made = mine.first(); // newest first
    QCOMPARE(made.id, pushed.first());
    QVERIFY(made.applicationNo.startsWith("JX"));
    QCOMPARE(made.status, QString("pending"));
    QCOMPARE(made.workLocation, QString("二号采场"));
    QCOMPARE(made.scheduledStart, QString("2031-05-06 08:00"));
    const auto pendingList = MachineryApplication::listFromJson(env.read(service.getPendingList())["list"]);
    QVERIFY(std::any_of(pendingList.begin(), pendingList.end(),
                        [&](const MachineryApplication& a) { return a.id == made.id; }));

    // Without a vehicle type or schedule nothing is stored.
    request.vehicleType.clear();
    QVERIFY(testsupport::outcomeOf(service.submitApplication(request)).error);
    QCOMPARE(env.read(service.getMyApplications()).size(), mine.size());
    realtime.stop();
}

VARDELO_TEST_MAIN(MachineryDemoBackendTest)
#include "machinery_backend_test.moc"
