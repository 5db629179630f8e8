// The demo backend's machinery data read through the program's own service: every read
// answers for the roles that use it, and what it answers parses into the records.
#include "support/test_main.h"

#include "demo/backend_helpers.h"

#include "core/app_error.h"
#include "demo_server/demo_machinery.h"
#include "models/application_analysis.h"
#include "services/download_service.h"
#include "services/file_saver_io.h"
#include "services/machinery_service.h"
#include "services/rating_service.h"
#include "services/realtime_service.h"
#include "services/upload_service.h"
#include "utils/json_read.h"

#include <QDate>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

// The shared environment for the tests below, adding push recording and a forgiving read to the
// demo backend. Reads expected to succeed go through read(), which yields a plain value. Calls
// expected to be refused go through testsupport::outcomeOf, because read() swallows the error that
// such a test needs to look at.
struct MachineryDemoEnv : DemoBackendEnv {
    QList<qint64> pushed; // ids of the machinery_updated pushes heard
    // Stays null until signInHearingPushes() runs, so a test that signs in with signIn() records
    // no pushes.
    std::unique_ptr<RealtimeService> realtime;

    // The push handler captures this environment, so the channel is stopped before the members and
    // the base part are destroyed.
    ~MachineryDemoEnv()
    {
        if (realtime)
            realtime->stop();
    }
    // Hides the base method, which returns the token, and reduces it to a bool for QVERIFY. An
    // empty token means that the sign-in failed.
    bool signIn(const QString& role) { return !DemoBackendEnv::signIn(role).isEmpty(); }
    // Signs in and listens to the machinery pushes as that user.
    bool signInHearingPushes(const QString& role)
    {
        // The qualified name is required: a plain signIn() would find the bool version above and
        // lose the token that the channel needs.
        const QString token = DemoBackendEnv::signIn(role);
        if (token.isEmpty())
            return false;
        // The channel offers this sign-in's token whoever signs in on the client later.
        realtime = std::make_unique<RealtimeService>([token] { return token; });
        // The handler is set before start(), so a push that arrives as soon as the channel opens
        // is still recorded.
        realtime->onMachineryUpdated = [this](const Json& data) {
            // A push without a readable id is recorded as -1. It still counts towards the size and
            // makes a comparison with the expected ids fail.
            pushed << jr::readIntTruncating(data, "id").value_or(-1);
        };
        realtime->start(1);
        // Waiting for the socket keeps the test from changing data before its listener is
        // connected, which would lose the push.
        return server.waitForWebSockets(1);
    }

    // Runs the task to its end and returns its value. On failure it logs the error text and
    // returns a default T, so an empty list can mean a failed read as well as no rows, and the
    // warning in the log tells the two apart.
    template<class T>
    T read(QCoro::Task<T> task)
    {
        auto out = testsupport::outcomeOf(std::move(task));
        if (out.error)
            qWarning().noquote() << "demo read failed:" << errorText(out.error);
        return out.value.value_or(T());
    }
};

// Collapses the rows to their distinct statuses. Two pending rows and one assigned row give
// {"pending", "assigned"}, so equality with {"pending"} proves both that the list has rows and
// that no other status is among them.
QSet<QString> statusesOf(const QList<MachineryApplication>& list)
{
    QSet<QString> out;
    for (const MachineryApplication& a : list)
        out << a.status;
    return out;
}

} // namespace

// Each slot builds its own MachineryDemoEnv and signs in as the roles it needs, so no slot relies
// on a session or push record left by another.
class MachineryDemoBackendTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void applicantSeesOwnApplicationsAndCosts();
    void dispatcherReadsBoardAndLists();
    void driverSeesOwnTasks();
    void vehicleTypesArePublic();
    void visitorAppliesWithoutSigningIn();
    void applicantCancelsAndEndsEarly();
    void applicationJoinsOwnAndPendingLists();
    void dispatcherAssigns();
    void dispatcherRevokesAnAssignment();
    void bothPartiesRateAFinishedDispatch();
    void analysisCountsTheApplicationsOfEachPeriod();
    void dailyPlanOfEitherCrew();
    void dispatchRecordsAndTheirExport();
};

// Reads the applicant's list first and uses it as the reference: its first row is later compared
// with the detail read, and its statuses and labels must cover the cases that the pages show.
void MachineryDemoBackendTest::applicantSeesOwnApplicationsAndCosts()
{
    MachineryDemoEnv env;
    QVERIFY(env.signIn("applicant"));
    MachineryService service(env.ctx->http());
    const auto mine = env.read(service.getMyApplications());
    QVERIFY(mine.size() >= 6);
    const QSet<QString> every{"pending", "assigned", "completed", "early_completed", "cancelled"};
    // This is a superset check, so a further status in the demo data would not fail it, while
    // losing one of these five would.
    QVERIFY(statusesOf(mine).contains(every));
    QSet<QString> labels, urgencies;
    for (const MachineryApplication& a : mine) {
        QCOMPARE(a.applicantName, QString("演示机械申请人"));
        labels << a.statusLabel();
        urgencies << a.urgency;
        // Only rows with a vehicle are checked, since the "未指派" placeholder is the expected
        // display for the others.
        if (a.assignedVehicleId)
            QVERIFY2(a.vehicleDisplay() != "未指派", qPrintable(a.applicationNo));
    }
    // The department's refusal and the running use both show.
    QVERIFY(labels.contains("部门已驳回") && labels.contains("待部门审批"));
    // Unlike the status check this one is exact, so a fourth urgency fails it. The extra
    // parentheses keep the macro from splitting its arguments at the commas inside the braces.
    QCOMPARE(urgencies, (QSet<QString>{"normal", "urgent", "emergency"}));

    const MachineryCostStats cost = env.read(service.getMyCostStats());
    QVERIFY(cost.allTime.totalCost > 0);
    QVERIFY(!cost.recentItems.isEmpty());
    // The uses the home dashboard lists: one still waiting for its vehicle, one with it; the
    // department's pending and past bookings are not among them.
    bool waiting = false, withVehicle = false;
    for (const MachineryApplication& a : env.read(service.getActiveApplications())) {
        QVERIFY2(a.isActive() || (a.isPending() && a.approvalStatus == "approved"), qPrintable(a.applicationNo));
        // The flags accumulate over the loop. A single row sets just one of them, depending on its
        // plate, so both end up true only if the list holds at least one row of each kind.
        waiting = waiting || !a.assignedPlate;
        withVehicle = withVehicle || a.assignedPlate;
    }
    QVERIFY(waiting && withVehicle);
    const MachineryApplication detail = env.read(service.getDetail(mine.first().id));
    // Compares the whole record, so the detail read has to fill the same fields as the list row
    // and not just return the same id.
    QCOMPARE(detail, mine.first());
    // Lists for managers only.
    QVERIFY(testsupport::outcomeOf(service.getAllApplications({}, {}, {})).error);
}

// Checks the dispatcher's reads against each other: counts in a summary must match the rows sent
// with it, and figures that appear in two answers must agree.
void MachineryDemoBackendTest::dispatcherReadsBoardAndLists()
{
    MachineryDemoEnv env;
    QVERIFY(env.signIn("dispatcher"));
    MachineryService service(env.ctx->http());

    const DispatchKanban board = env.read(service.getKanban());
    QVERIFY(!board.date.isEmpty());
    // The cast gives both sides of the comparison the type qint64, as size() returns Qt's own size
    // type.
    QCOMPARE(board.summary.totalVehicles, qint64(board.vehicles.size()));
    QCOMPARE(board.summary.pendingCount, qint64(board.pendingApplications.size()));
    QVERIFY(board.summary.repairingVehicles >= 1);
    QVERIFY(board.summary.onLeaveDrivers >= 1);

    const MachineryPendingList pending = env.read(service.getPendingList());
    const auto& pendingList = pending.list;
    QVERIFY(!pendingList.isEmpty());
    QCOMPARE(statusesOf(pendingList), QSet<QString>{"pending"});
    // The two driver counts come from separate requests, so this ties the pending page's figures
    // to the board's.
    QCOMPARE(pending.stats.totalDrivers, qint64(board.drivers.size()));

    const auto all = env.read(service.getAllApplications({}, {}, {}));
    // The expected number is taken from the backend feature directly, not through the service, so
    // rows lost on the way to the client would show up here.
    QCOMPARE(all.size(), env.backend->feature<DemoMachinery>().applicationIds().size());
    // Some of them applied for today, as the dispatcher's home dashboard counts them.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // The creation time is optional and is tested before use. Matching on the date prefix ignores
    // the time of day, so "2031-05-06 08:00" matches "2031-05-06".
    QVERIFY(std::any_of(all.begin(), all.end(),
                        [&](const MachineryApplication& a) { return a.createdAt && a.createdAt->startsWith(today); }));
    // Status and urgency are combined: each returned row has to satisfy both filters, not either
    // one.
    const auto urgent = env.read(service.getAllApplications(QString("pending"), QString("emergency"), {}));
    QVERIFY(!urgent.isEmpty());
    for (const MachineryApplication& a : urgent)
        QVERIFY(a.isPending() && a.urgency == "emergency");

    const DispatchedList dispatched = env.read(service.getDispatchedList({}, {}, QString("year")));
    const auto& dispatchedList = dispatched.list;
    QVERIFY(!dispatchedList.isEmpty());
    // The total describes the filtered rows, so it has to equal the length of the list that came
    // with it.
    QCOMPARE(dispatched.stats.totalCount, qint64(dispatchedList.size()));

    const BusyResources busy = env.read(service.getBusyResources());
    QVERIFY(!busy.vehicles.isEmpty() && !busy.drivers.isEmpty());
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
    // The driver's name is optional, and an absent one compares unequal to the text, so a task
    // without a driver fails here too.
    for (const MachineryApplication& a : tasks)
        QVERIFY(a.isActive() && a.driverName == QString("演示驾驶员"));
    const auto history = env.read(service.getDriverHistory());
    QVERIFY(!history.isEmpty());
    for (const MachineryApplication& a : history)
        QVERIFY(a.isCompleted());
}

// There is no sign-in before the read, so getting the type back shows that the request is answered
// without a session.
void MachineryDemoBackendTest::vehicleTypesArePublic()
{
    MachineryDemoEnv env;
    MachineryService service(env.ctx->http());
    QVERIFY(env.read(service.getPublicVehicleTypes()).contains("挖掘机"));
}

void MachineryDemoBackendTest::visitorAppliesWithoutSigningIn()
{
    MachineryDemoEnv env;
    MachineryService service(env.ctx->http());
    // The visitor's photo uploads signed out; the application takes the photos as a list.
    const QString photo = env.read(env.ctx->uploads().uploadImage(QByteArray("\xff\xd8\xff\xd9", 4), "a.jpg"));
    // The returned path goes into the application body below, so a failed upload, which read()
    // turns into an empty string, has to stop the test here.
    QVERIFY(photo.startsWith("/uploads/"));
    Json body = Json::object();
    body["applicant_name"] = "访客";
    body["applicant_phone"] = "13900000001";
    body["applicant_dept"] = "机电科";
    body["vehicle_type"] = "挖掘机";
    body["scheduled_start"] = "2031-05-06 08:00";
    body["scheduled_end"] = "2031-05-06 18:00";
    // Sent as the text "1", while the record read back at the end must hold true, so the round
    // trip covers the conversion.
    body["is_hazardous"] = "1";
    body["briefing_files"] = Json::array({jr::utf8(photo)});
    const std::optional<QString> number = env.read(service.submitPublicApplication(body));
    // The number must be present before it is dereferenced as the search text further down, and
    // QVERIFY leaves the test if it is missing.
    QVERIFY(number && number->startsWith("JX"));
    // Incomplete: refused with the server's words.
    Json partial = body;
    // Only this one field is removed from a body that was just accepted, so the refusal can be put
    // down to the missing vehicle type.
    partial.erase("vehicle_type");
    auto refused = testsupport::outcomeOf(service.submitPublicApplication(partial));
    QVERIFY(refused.error);
    QCOMPARE(errorText(refused.error), QString("申请信息不完整"));

    // The dispatcher finds it pending among all applications, by its number.
    QVERIFY(env.signIn("dispatcher"));
    // The service made while signed out is used again: the session belongs to the context's HTTP
    // client, so the service now acts as the dispatcher.
    const auto found = env.read(service.getAllApplications(QString("pending"), {}, *number));
    QCOMPARE(found.size(), 1);
    QCOMPARE(found[0].applicantName, QString("访客"));
    QCOMPARE(found[0].isHazardous, true);
}

// Follows two of the applicant's own applications, one cancelled and one ended early, through the
// reply, the push and the re-read list, then checks that neither can be changed twice.
void MachineryDemoBackendTest::applicantCancelsAndEndsEarly()
{
    MachineryDemoEnv env;
    QVERIFY(env.signInHearingPushes("applicant"));
    // This has to be a reference: pushes are appended while the test waits, and a copy taken here
    // would stay empty.
    const QList<qint64>& pushed = env.pushed;

    MachineryService service(env.ctx->http());
    // Reads the list afresh on each call and returns the first row with the status. With no match
    // it returns a default record, which the check on the id after each call is there to catch.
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
    // Ending early settles the use at once, so the reply itself already carries the hours and the
    // cost.
    QVERIFY(ended.value->workingHours && ended.value->totalCost);
    // Pushes arrive over the socket separately from the HTTP replies, so the test waits for the
    // count before it compares the contents.
    QVERIFY(env.server.waitFor([&] { return pushed.size() == 2; }));
    // The comparison includes the order: the cancelled id comes first and the ended id second, as
    // the calls were made.
    QCOMPARE(pushed, (QList<qint64>{pending.id, booked.id}));

    // Reads the list again so that the stored rows are checked, not only the replies to the two
    // calls.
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
    // The count still stands at the two accepted changes after three refused calls.
    QCOMPARE(pushed.size(), 2);
}

// Submits through the signed-in form and follows the new row into the applicant's own list and the
// pending list.
void MachineryDemoBackendTest::applicationJoinsOwnAndPendingLists()
{
    MachineryDemoEnv env;
    QVERIFY(env.signInHearingPushes("applicant"));
    const QList<qint64>& pushed = env.pushed;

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
    // The reply is only a message without an id. The push that follows is what tells the test
    // which application was created.
    QCOMPARE(env.read(service.submitApplication(request)), QString("申请已提交"));
    QVERIFY(env.server.waitFor([&] { return pushed.size() == 1; }));

    const auto mine = env.read(service.getMyApplications());
    QVERIFY(!mine.isEmpty());
    const MachineryApplication made = mine.first(); // newest first
    // Ties the first row to the submission just made, since the pushed id is the only one known
    // for it.
    QCOMPARE(made.id, pushed.first());
    QVERIFY(made.applicationNo.startsWith("JX"));
    QCOMPARE(made.status, QString("pending"));
    QCOMPARE(made.workLocation, QString("二号采场"));
    // The schedule has to come back in the same minute format in which it was sent.
    QCOMPARE(made.scheduledStart, QString("2031-05-06 08:00"));
    // This is read while still signed in as the applicant, so the pending list answers that role
    // as well.
    const auto pendingList = env.read(service.getPendingList()).list;
    QVERIFY(std::any_of(pendingList.begin(), pendingList.end(),
                        [&](const MachineryApplication& a) { return a.id == made.id; }));

    // Without a vehicle type or schedule nothing is stored.
    request.vehicleType.clear();
    QVERIFY(testsupport::outcomeOf(service.submitApplication(request)).error);
    // The expected size is that of the list read after the accepted submission, so the refused one
    // must not have added a row.
    QCOMPARE(env.read(service.getMyApplications()).size(), mine.size());
}

// Chooses an application and resources from the live lists, tries the refused assignments first
// and then the valid one, so the success also shows that the refusals left the application usable.
void MachineryDemoBackendTest::dispatcherAssigns()
{
    MachineryDemoEnv env;
    QVERIFY(env.signInHearingPushes("dispatcher"));
    const QList<qint64>& pushed = env.pushed;
    MachineryService service(env.ctx->http());
    // Gives direct access to the backend's own state, so a status can be checked without relying
    // on the service under test.
    const DemoMachinery& demo = env.backend->feature<DemoMachinery>();

    // One pending application of each kind the page shows: a free match, a match under repair.
    const auto pending = env.read(service.getPendingList()).list;
    const QList<Vehicle> fleet = env.read(service.getAvailableVehicles());
    const BusyResources busy = env.read(service.getBusyResources());
    // Checked here because the search for a vehicle under repair further down dereferences its
    // result without another test.
    QVERIFY(std::any_of(fleet.begin(), fleet.end(), [](const Vehicle& v) { return v.isRepairing(); }));
    QVERIFY(!busy.vehicles.isEmpty());
    // Looks for a pending application whose vehicle type is matched by at least one vehicle that
    // is not under repair.
    const auto target = std::find_if(pending.begin(), pending.end(), [&](const MachineryApplication& a) {
        return std::any_of(fleet.begin(), fleet.end(),
                           [&](const Vehicle& v) { return v.vehicleType == a.vehicleType && !v.isRepairing(); });
    });
    QVERIFY(target != pending.end());
    const qint64 id = target->id;
    const qint64 driverId = env.read(service.getDriverList()).first().id;
    const Vehicle vehicle = *std::find_if(fleet.begin(), fleet.end(),
                                          [&](const Vehicle& v) { return v.vehicleType == target->vehicleType; });

    // A vehicle under repair or an unknown driver is refused.
    const auto repairing = std::find_if(fleet.begin(), fleet.end(), [](const Vehicle& v) { return v.isRepairing(); });
    QVERIFY(testsupport::outcomeOf(service.assign(id, repairing->id, driverId)).error);
    QVERIFY(testsupport::outcomeOf(service.assign(id, vehicle.id, 9999)).error);
    // Both refusals must leave the status as it was, otherwise the assignment below would start
    // from a different state.
    QCOMPARE(demo.applicationStatus(id), QString("pending"));

    auto done = testsupport::outcomeOf(service.assign(id, vehicle.id, driverId));
    // Comparing optionals covers failure too: a refused call has no value, which is unequal to the
    // expected message.
    QCOMPARE(done.value, std::optional<QString>("派车成功"));
    QCOMPARE(demo.applicationStatus(id), QString("assigned"));
    const MachineryApplication assigned = env.read(service.getDetail(id));
    QCOMPARE(assigned.assignedVehicleId, std::optional<qint64>(vehicle.id));
    QCOMPARE(assigned.assignedDriverId, std::optional<qint64>(driverId));
    QCOMPARE(assigned.assignedPlate, std::optional<QString>(vehicle.plateNumber));
    QVERIFY(assigned.driverName && !assigned.driverName->isEmpty());
    // Waits for the complete list rather than a count, so a push with the wrong id or an extra one
    // does not satisfy it.
    QVERIFY(env.server.waitFor([&] { return pushed == QList<qint64>{id}; }));
    // Its booking now blocks the vehicle and the driver.
    const BusyResources after = env.read(service.getBusyResources());
    // Growth by exactly one means that the vehicle was not already counted as busy and is not
    // listed twice.
    QCOMPARE(after.vehicles.size(), busy.vehicles.size() + 1);

    // Assigned once; and never by an applicant.
    QVERIFY(testsupport::outcomeOf(service.assign(id, vehicle.id, driverId)).error);
    QVERIFY(env.signIn("applicant"));
    // The message matters here, as it shows the call being refused for the role and not for the
    // state of the application.
    auto refused = testsupport::outcomeOf(service.assign(pending.last().id, vehicle.id, driverId));
    QVERIFY(refused.error);
    QCOMPARE(errorText(refused.error), QString("无权指派"));
    // The listener still uses the dispatcher's token after the second sign-in, and neither the
    // repeated nor the applicant's attempt added a push.
    QCOMPARE(pushed.size(), 1);
}

// Revoking settles the use as an early end. The test checks the role, the settlement, and that a
// second attempt is refused because the status is no longer assigned.
void MachineryDemoBackendTest::dispatcherRevokesAnAssignment()
{
    MachineryDemoEnv env;
    QVERIFY(env.signIn("applicant"));
    MachineryService service(env.ctx->http());
    const DemoMachinery& demo = env.backend->feature<DemoMachinery>();
    const QList<qint64> ids = demo.applicationIds();
    // The id comes from the backend's own list, so the test does not depend on which applications
    // the signed-in role can see.
    const auto assigned = std::find_if(ids.begin(), ids.end(), [&](qint64 id) { return demo.applicationStatus(id) == "assigned"; });
    QVERIFY(assigned != ids.end());
    const qint64 id = *assigned;
    // Not the applicant's to revoke.
    QVERIFY(testsupport::outcomeOf(service.revokeAssign(id)).error);

    // Listening starts only now, so the applicant's refused attempt is outside the recorded pushes
    // and the list can be compared with this one id.
    QVERIFY(env.signInHearingPushes("dispatcher"));
    auto done = testsupport::outcomeOf(service.revokeAssign(id));
    QCOMPARE(done.value, std::optional<QString>("指派已撤销，已按撤销时间结算"));
    QVERIFY(env.server.waitFor([&] { return env.pushed == QList<qint64>{id}; }));
    // Settled and ended, not back in the queue.
    const MachineryApplication after = env.read(service.getDetail(id));
    QCOMPARE(after.status, QString("early_completed"));
    QVERIFY(after.settlementEndTime && after.workingHours && after.totalCost);
    const auto pending = env.read(service.getPendingList()).list;
    QVERIFY(std::none_of(pending.begin(), pending.end(), [&](const MachineryApplication& a) { return a.id == id; }));
    // Only an assigned application can be revoked.
    auto again = testsupport::outcomeOf(service.revokeAssign(id));
    QVERIFY(again.error);
    QCOMPARE(errorText(again.error), QString("只能撤销已指派的申请"));
    QCOMPARE(env.pushed.size(), 1);
}

// One finished dispatch gives two separate ratings, one owed by each party. The test settles them
// in turn and checks that one does not settle or reveal the other.
void MachineryDemoBackendTest::bothPartiesRateAFinishedDispatch()
{
    MachineryDemoEnv env;
    RatingService ratings(env.ctx->http());
    const DemoMachinery& demo = env.backend->feature<DemoMachinery>();
    const QList<qint64> ids = demo.applicationIds();
    const auto completed = std::find_if(ids.begin(), ids.end(), [&](qint64 id) { return demo.applicationStatus(id) == "completed"; });
    QVERIFY(completed != ids.end());
    const qint64 id = *completed;
    // Reads the to-do list anew for whoever is signed in at that moment. Type and id must both
    // match, because the same dispatch id is used with both rating types.
    const auto owed = [&](const QString& type) {
        const QList<RatingTask> todo = env.read(ratings.getTodo());
        return std::any_of(todo.begin(), todo.end(), [&](const RatingTask& t) { return t.bizType == type && t.bizId == id; });
    };
    const QList<int> stars{5, 4, 5, 4};

    // The applicant owes the driver's rating, not the organisation's.
    QVERIFY(env.signIn("applicant"));
    QVERIFY(owed("dispatch_driver"));
    QVERIFY(!owed("dispatch_applicant"));
    QVERIFY(testsupport::outcomeOf(ratings.submit(id, "dispatch_applicant", "", stars)).error);
    QVERIFY(testsupport::outcomeOf(ratings.submit(id, "dispatch_driver", "", {})).error);
    // Accepted after two refusals, one for the wrong party's type and one for missing stars, so
    // failed attempts do not use up the rating.
    QVERIFY(!testsupport::outcomeOf(ratings.submit(id, "dispatch_driver", "准时到场", stars)).error);
    QVERIFY(!owed("dispatch_driver"));
    QVERIFY(testsupport::outcomeOf(ratings.submit(id, "dispatch_driver", "", stars)).error);

    // The driver owes the organisation's, and the repair ratings stay as they were.
    QVERIFY(env.signIn("driver"));
    // The applicant's rating is already stored here, so this task still being open shows that the
    // two are tracked apart.
    QVERIFY(owed("dispatch_applicant"));
    QVERIFY(!owed("dispatch_driver"));
    QVERIFY(!testsupport::outcomeOf(ratings.submit(id, "dispatch_applicant", "", stars)).error);
    QVERIFY(!owed("dispatch_applicant"));
    // The id is valid for a dispatch but is sent with the repair type, so the type has to be taken
    // into account and not the id alone.
    QVERIFY(testsupport::outcomeOf(ratings.submit(id, "repair", "", stars)).error);
}

void MachineryDemoBackendTest::analysisCountsTheApplicationsOfEachPeriod()
{
    MachineryDemoEnv env;
    QVERIFY(env.signIn("dispatcher"));
    MachineryService service(env.ctx->http());
    for (const char* period : {"day", "month", "year"}) {
        const ApplicationAnalysis a = env.read(service.getApplicationAnalysis(QString::fromLatin1(period)));
        QVERIFY2(a.totalCount > 0, period);
        QVERIFY2(a.trend.size() > 1, period);
        // The same applications are counted by type and by trend point, and both sums must reach
        // the total. With points of 3 and 2, the types must also add up to 5.
        qint64 types = 0, points = 0;
        for (const TypeCount& t : a.byType)
            types += t.count;
        for (const TrendPoint& p : a.trend) {
            qint64 inPoint = 0;
            // Each point is split by type as well, and that split has to add up to the point's own
            // count.
            for (const auto& [type, n] : p.types)
                inPoint += n;
            QCOMPARE(inPoint, p.count);
            points += p.count;
        }
        QCOMPARE(types, a.totalCount);
        QCOMPARE(points, a.totalCount);
        QVERIFY2(!a.vehicleRanking.isEmpty(), period);
    }
    // The last fortnight, day by day, labelled with whole dates.
    const ApplicationAnalysis days = env.read(service.getApplicationAnalysis(QStringLiteral("day")));
    // Fourteen daily points ending today reach back to the date thirteen days ago.
    QCOMPARE(days.trend.size(), 14);
    QCOMPARE(days.trend.last().label, QDate::currentDate().toString(Qt::ISODate));
}

// Either crew's daily plan is the stored workbook; another crew is refused.
void MachineryDemoBackendTest::dailyPlanOfEitherCrew()
{
    MachineryDemoEnv env;
    QVERIFY(env.signIn("dispatcher"));
    QTemporaryDir downloads;
    // Sends saved files to the temporary folder. This has to come before the first download, and
    // the folder is removed when the test leaves its scope.
    env.ctx->fileSaver().init(std::make_unique<DesktopFileSaver>(nullptr, downloads.path()));
    QFile stored(testsupport::fixturePath(QStringLiteral("demo/machinery_daily_plan.xlsx")));
    QVERIFY(stored.open(QIODevice::ReadOnly));
    // Read once, before the loop: a second readAll() on the same open file would start at its end
    // and return nothing.
    const QByteArray workbook = stored.readAll();
    for (const char* crew : {"1", "2", "3"}) {
        const Json body = Json{{"work_class", crew}};
        auto out = testsupport::outcomeOf(env.ctx->downloads().downloadXlsx(
            QStringLiteral("/machinery/export-daily-xlsx"), body, QStringLiteral("plan%1.xlsx").arg(crew), false));
        // A plain == would compare the two pointers and not the characters, hence qstrcmp. Crew
        // "3" is the refused case and saves no file to compare.
        if (qstrcmp(crew, "3") == 0) {
            QVERIFY(out.error);
            continue;
        }
        QVERIFY2(out.value, qPrintable(errorText(out.error)));
        // The download's value is the path of the saved file, which is opened again to compare
        // what was really written.
        QFile saved(*out.value);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), workbook);
    }
}

// The dispatched list holds a use without plate, driver, hours or cost, and its stats add up
// what the rows carry; the export is the stored workbook, for the dispatch office only.
void MachineryDemoBackendTest::dispatchRecordsAndTheirExport()
{
    MachineryDemoEnv env;
    QVERIFY(env.signIn("dispatcher"));
    MachineryService service(env.ctx->http());
    const DispatchedList all = env.read(service.getDispatchedList({}, {}, {}));
    const QList<MachineryApplication>& list = all.list;
    // The two methods must return the same rows in the same order, so a page can use either one.
    QCOMPARE(env.read(service.getDispatchedApplications({}, {}, {})), list);
    // The missing details must arrive as absent values. An empty plate or a cost of 0 would not
    // satisfy this check.
    QVERIFY(std::any_of(list.begin(), list.end(), [](const MachineryApplication& a) {
        return !a.assignedPlate && !a.driverName && !a.workingHours && !a.totalCost;
    }));
    double revenue = 0;
    // A row without a cost adds 0 to the sum, so unpriced uses leave the revenue unchanged.
    for (const MachineryApplication& a : list)
        revenue += a.totalCost.value_or(0);
    QCOMPARE(all.stats.totalRevenue, revenue);
    const QString yesterday = QDate::currentDate().addDays(-1).toString(Qt::ISODate);
    // Using one date for both ends selects that whole day, so the bounds are inclusive. The first
    // ten characters of the start are its date, as in "2031-05-06 08:00".
    for (const MachineryApplication& a : env.read(service.getDispatchedApplications(yesterday, yesterday, {})))
        QCOMPARE(a.scheduledStart.left(10), yesterday);

    QTemporaryDir downloads;
    env.ctx->fileSaver().init(std::make_unique<DesktopFileSaver>(nullptr, downloads.path()));
    QFile stored(testsupport::fixturePath(QStringLiteral("demo/machinery_dispatch_export.xlsx")));
    QVERIFY(stored.open(QIODevice::ReadOnly));
    // The body carries filters, yet the saved bytes must still equal the whole stored workbook.
    const Json body{{"date_from", "2025-03-01"}, {"vehicle_type", "挖掘机"}};
    auto out = testsupport::outcomeOf(
        env.ctx->downloads().downloadXlsx(QStringLiteral("/machinery/export-xlsx"), body, QStringLiteral("d.xlsx"), false));
    QVERIFY2(out.value, qPrintable(errorText(out.error)));
    QFile saved(*out.value);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), stored.readAll());
    QVERIFY(env.signIn("applicant"));
    auto refused = testsupport::outcomeOf(
        env.ctx->downloads().downloadXlsx(QStringLiteral("/machinery/export-xlsx"), body, QStringLiteral("e.xlsx"), false));
    QVERIFY(refused.error);
    // The reason is prefixed with "导出失败：" on the download path, so the expected text differs from
    // a bare refusal message.
    QCOMPARE(errorText(refused.error), QString("导出失败：无权导出"));
}

VARDELO_TEST_MAIN(MachineryDemoBackendTest)
#include "machinery_backend_test.moc"
