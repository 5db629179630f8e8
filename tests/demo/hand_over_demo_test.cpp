// The cross-role flows of the demo walked over its own HTTP API, each step as the demo account
// that takes it: after every write that hands work on, the next person finds an unread
// notification about the record (where the notification page leads, their role may go), the
// list their home, drawer or notification opens holds the record, and the realtime frame the
// program refreshes by was pushed. The flows end in the state the workflows give.
#include "support/test_main.h"

#include "demo/backend_helpers.h"

#include "navigation/guards.h"
#include "demo_server/demo_repair.h"
#include "pages/notification/notification_page.h"
#include "services/auth_service.h"
#include "services/dispatch_service.h"
#include "services/duty_service.h"
#include "services/external_repair_service.h"
#include "services/hazard_service.h"
#include "services/machinery_service.h"
#include "services/notification_api.h"
#include "services/repair_service.h"
#include "services/safety_service.h"
#include "services/task_service.h"
#include "utils/json_read.h"

#include <QBuffer>
#include <QDate>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

struct HandOverEnv : DemoBackendEnv {
    QStringList frames; // the realtime events heard, in order: "order_updated:<orderId>:<source>"
    std::unique_ptr<RealtimeService> realtime;
    User user; // the one signed in

    HandOverEnv() : DemoBackendEnv(QDateTime(QDate(2026, 12, 16), QTime(10, 0)))
    {
        // Someone keeps the program open: every push reaches this socket.
        const QString token = signIn(QStringLiteral("admin"));
        // The channel offers this sign-in's token whoever signs in on the client later.
        realtime = std::make_unique<RealtimeService>([token] { return token; });
        realtime->onOrderUpdated = [this](const Json& d) {
            frames << QStringLiteral("order_updated:%1:%2").arg(jr::intOr(d, "orderId")).arg(jr::textOr(d, "source"));
        };
        realtime->onDispatchUpdated = [this](const Json&) { frames << QStringLiteral("dispatch_updated"); };
        realtime->onDutyUpdated = [this](const Json&) { frames << QStringLiteral("duty_updated"); };
        realtime->start(1);
        server.waitForWebSockets(1);
    }
    ~HandOverEnv()
    {
        realtime->stop();
    }

    bool as(const QString& role)
    {
        const auto account = backend->account(role);
        if (!account)
            return false;
        AuthService auth(http());
        auto out = testsupport::outcomeOf(auth.login(account->phone, account->password));
        if (!out.value)
            return false;
        user = out.value->user;
        return true;
    }
    // A step's failure text; empty when it went through.
    QString step(QCoro::Task<void> task)
    {
        auto out = testsupport::outcomeOf(std::move(task));
        return out.error ? errorText(out.error) : QString();
    }

    // Signed in as `role`: their unread notification of `type` about `recordId`, with the route
    // a tap on it opens (none when the type opens nothing) and whether their role may go there.
    // It is then read, as a tap leaves it, so a later step must bring a new one.
    struct Found {
        std::optional<NotificationItem> item;
        std::optional<QString> route;
        bool admitted = false;
    };
    Found inbox(const QString& role, const QString& type, qint64 recordId)
    {
        Found out;
        if (!as(role))
            return out;
        const NotificationListResult mine = read(NotificationApi(http()).getNotifications());
        for (const NotificationItem& n : mine.list)
            if (!n.isRead && n.type == type && n.orderId == std::optional<qint64>(recordId)) {
                out.item = n;
                break;
            }
        if (out.item) {
            out.route = NotificationPage::routeFor(*out.item);
            out.admitted = out.route && !roleRouteGuard(user, *out.route);
            if (!step(NotificationApi(http()).markRead(out.item->id)).isEmpty())
                failures << QStringLiteral("marking %1 read failed").arg(out.item->id);
        }
        return out;
    }
    bool heard(const QString& frame)
    {
        return server.waitFor([&] { return frames.contains(frame); });
    }
};

QList<qint64> externalIds(const QList<ExternalRepairOrder>& orders)
{
    QList<qint64> out;
    for (const ExternalRepairOrder& o : orders)
        out << o.id;
    return out;
}

bool queueHolds(const QList<DispatcherQueueEntry>& queue, qint64 id, const char* source)
{
    return std::any_of(queue.begin(), queue.end(), [&](const DispatcherQueueEntry& e) {
        return e.id == QString::number(id) && e.source == QLatin1String(source);
    });
}

// A small PNG, as the signature pad hands it over.
QString signaturePng()
{
    QImage image(120, 40, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(QPen(Qt::black, 3));
    p.drawLine(10, 30, 110, 10);
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(png.toBase64());
}

} // namespace

class HandOverDemoTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void externalRepairReachesEachNextPerson();
    void repairOrderReachesEachNextPerson();
    void machineryDispatchReachesTheDriver();
    void hazardReachesEachNextPerson();
    void assessmentReachesTheApproverAndComesBackSigned();
    void dutySwapRemindsTheNamedDriver();
    void dispatchMatterAndTaskReachTheirPeople();
};

void HandOverDemoTest::externalRepairReachesEachNextPerson()
{
    HandOverEnv env;
    ExternalRepairService external(env.http());
    RepairService repair(env.http());
    const QString sig = signaturePng();

    QVERIFY(env.as("external_repair"));
    QVERIFY(!env.read(external.reportFault(QStringLiteral("徐工XE215 自编号：W07"), QStringLiteral("示例选矿车间"),
                                           QStringLiteral("示例选矿车间"), QStringLiteral("主泵异响"), {}, 1))
                 .isEmpty());
    const qint64 id = env.read(external.getMyRequests(std::nullopt)).first().id;
    QVERIFY(env.heard(QStringLiteral("order_updated:%1:external").arg(id)));

    // The dispatcher: told, and the home's 维修审批 queue holds it, with its vehicle.
    auto found = env.inbox("dispatcher", "new_external_order", id);
    QVERIFY(found.item && found.admitted);
    QCOMPARE(*found.route, QStringLiteral("/external-repair/detail/%1").arg(id));
    const QList<DispatcherQueueEntry> queue = env.read(repair.getPendingDispatcherOrders());
    QVERIFY(queueHolds(queue, id, "external"));
    for (const DispatcherQueueEntry& e : queue)
        QVERIFY2(!e.plateNumber.value_or(QString()).isEmpty(), "a queue entry without its vehicle");
    QCOMPARE(env.step(repair.dispatcherApproveExternal(id)), QString());

    // The shop, whose pages hold no external list: the notification opens the order.
    found = env.inbox("repair_shop", "new_external_order", id);
    QVERIFY(found.item && found.admitted);
    QVERIFY(externalIds(env.read(external.getShopOrders(std::nullopt))).contains(id));
    QCOMPARE(env.step(external.acceptOrder(id)), QString());
    QCOMPARE(env.step(external.submitQuote(id, 1800, 1200, 600, QStringLiteral("更换主泵密封"), 2)), QString());

    // The quote back at the dispatcher: told, and the queue holds it as a review.
    found = env.inbox("dispatcher", "new_external_order", id);
    QVERIFY(found.item && found.admitted);
    QVERIFY(queueHolds(env.read(repair.getPendingDispatcherOrders()), id, "external"));
    QCOMPARE(env.step(repair.dispatcherReviewQuoteExternal(id, sig)), QString());

    // The section level: the requester (their home's 待审批报价 opens the list) and the leader.
    for (const char* role : {"external_repair", "leader"}) {
        found = env.inbox(role, "new_external_order", id);
        QVERIFY2(found.item && found.admitted, role);
        QVERIFY2(externalIds(env.read(external.getPendingApproval())).contains(id), role);
    }
    QCOMPARE(env.step(external.approveQuote(id, true, std::nullopt, sig)), QString()); // the leader signs

    // The division level, then the shop repairs.
    found = env.inbox("dept_leader", "new_external_order", id);
    QVERIFY(found.item && found.admitted);
    QCOMPARE(env.step(external.approveQuote(id, true, std::nullopt, sig)), QString());
    found = env.inbox("repair_shop", "new_external_order", id);
    QVERIFY(found.item && found.admitted);
    QVERIFY(externalIds(env.read(external.getShopOrders(QStringLiteral("approved")))).contains(id));
    QCOMPARE(env.step(external.updateProgress(id, QStringLiteral("已拆检"))), QString());
    QCOMPARE(env.step(external.completeOrder(id)), QString());

    // The requester accepts what their home's 待验收 banner lists.
    found = env.inbox("external_repair", "new_external_order", id);
    QVERIFY(found.item && found.admitted);
    QVERIFY(externalIds(env.read(external.getMyRequests(QStringLiteral("completed")))).contains(id));
    QCOMPARE(env.step(external.acceptCompletion(id)), QString());

    const ExternalOrderDetailResult done = env.read(external.getOrderDetail(id));
    QCOMPARE(done.order.status, QStringLiteral("accepted"));
    QVERIFY(done.order.dispatcherSignature && done.order.leaderSignature && done.order.deptSignature);
    QVERIFY2(env.failures.isEmpty(), qPrintable(env.failures.join(u'\n')));
}

// The repair orders of the own shops hand over the same way, by the types the notification
// page opens a repair order with.
void HandOverDemoTest::repairOrderReachesEachNextPerson()
{
    HandOverEnv env;
    RepairService repair(env.http());
    const qint64 reported = env.backend->feature<DemoRepair>().firstOrderIn(QStringLiteral("pending_dispatcher"));
    const qint64 quoted = env.backend->feature<DemoRepair>().firstOrderIn(QStringLiteral("pending_approval"));
    QVERIFY(reported && quoted);

    QVERIFY(env.as("dispatcher"));
    QCOMPARE(env.step(repair.dispatcherApprove(reported)), QString());
    auto found = env.inbox("repair_shop", "new_order", reported);
    QVERIFY(found.item && found.admitted);
    QCOMPARE(*found.route, QStringLiteral("/repair/detail/%1").arg(reported));

    QVERIFY(env.as("leader"));
    QCOMPARE(env.step(repair.approveQuote(quoted, true, std::nullopt, QStringLiteral("SIG"))), QString());
    found = env.inbox("dept_leader", "quote_pending", quoted);
    QVERIFY(found.item && found.admitted);
    QCOMPARE(env.step(repair.deptApproveQuote(quoted, true, std::nullopt, QStringLiteral("SIG"))), QString());
    found = env.inbox("repair_shop", "quote_approved", quoted);
    QVERIFY(found.item && found.admitted);
    QVERIFY(env.heard(QStringLiteral("order_updated:%1:").arg(quoted)));
    QVERIFY2(env.failures.isEmpty(), qPrintable(env.failures.join(u'\n')));
}

void HandOverDemoTest::machineryDispatchReachesTheDriver()
{
    HandOverEnv env;
    MachineryService machinery(env.http());
    QVERIFY(env.as("dispatcher"));
    const auto pending = env.read(machinery.getPendingList()).list;
    const QList<Vehicle> fleet = env.read(machinery.getAvailableVehicles());
    qint64 id = 0, vehicle = 0;
    for (const MachineryApplication& a : pending)
        for (const Vehicle& v : fleet)
            if (!id && v.vehicleType == a.vehicleType && !v.isRepairing()) {
                id = a.id;
                vehicle = v.id;
            }
    QVERIFY(id && vehicle);
    const qint64 driver = env.backend->account("driver")->userId;
    QVERIFY(env.read(machinery.assign(id, vehicle, driver)) == QStringLiteral("派车成功"));
    const auto found = env.inbox("driver", "machinery_dispatch", id);
    QVERIFY(found.item && found.admitted);
    QCOMPARE(*found.route, QStringLiteral("/machinery/detail/%1").arg(id));
    QVERIFY2(env.failures.isEmpty(), qPrintable(env.failures.join(u'\n')));
}

void HandOverDemoTest::hazardReachesEachNextPerson()
{
    HandOverEnv env;
    HazardService hazards(env.http());
    const auto listed = [&](qint64 id) {
        const QList<Hazard> all = env.read(hazards.getHazardList(std::nullopt));
        return std::any_of(all.begin(), all.end(), [id](const Hazard& h) { return h.id == id; });
    };

    // A leader reports one; the managers who assign are told, and their 隐患闭环 lists it.
    QVERIFY(env.as("leader"));
    const auto reported = testsupport::outcomeOf(hazards.reportHazard(
        QStringLiteral("3号排土场"), QStringLiteral("挡车墙被压塌一段"), QStringLiteral("重大"), std::nullopt,
        QString(), {}));
    QVERIFY(reported.value);
    const qint64 id = jr::intOr(reported.value->data(), "id");
    QVERIFY(id > 0);
    auto found = env.inbox("safety_officer", "new_hazard", id);
    QVERIFY(found.item);
    QVERIFY(!roleRouteGuard(env.user, QStringLiteral("/hazard/list")));
    QVERIFY(listed(id));

    // Assigned to the dispatcher, who may not open the list: the home's bulletin board (the
    // same list) opens the hazard, and the notification says so.
    const qint64 dispatcher = env.backend->account("dispatcher")->userId;
    const QString due = QDate(2026, 12, 20).toString(Qt::ISODate);
    QCOMPARE(env.step(hazards.assignHazard(id, dispatcher, due)), QString());
    found = env.inbox("dispatcher", "hazard_assigned", id);
    QVERIFY(found.item && !found.route);
    QVERIFY(listed(id));
    QVERIFY(!roleRouteGuard(env.user, QStringLiteral("/hazard/detail/%1").arg(id)));
    QCOMPARE(env.step(hazards.rectifyHazard(id, {}, QStringLiteral("已重新砌筑挡车墙"))), QString());

    // The reporter and the safety officer are asked to accept it; a refusal goes back.
    for (const char* role : {"leader", "safety_officer"})
        QVERIFY2(env.inbox(role, "hazard_completed", id).item, role);
    QCOMPARE(env.step(hazards.rejectRectify(id, QStringLiteral("高度不足"))), QString());
    QVERIFY(env.inbox("dispatcher", "hazard_rejected", id).item);
    QCOMPARE(env.step(hazards.rectifyHazard(id, {}, QStringLiteral("加高至1.5米"))), QString());
    QVERIFY(env.as("safety_officer"));
    QCOMPARE(env.step(hazards.verifyHazard(id)), QString());
    QVERIFY(env.inbox("dispatcher", "hazard_verified", id).item);
    const std::optional<Hazard> done = env.read(hazards.getHazardDetail(id));
    QVERIFY(done);
    QCOMPARE(done->status, QStringLiteral("verified"));
    QVERIFY2(env.failures.isEmpty(), qPrintable(env.failures.join(u'\n')));
}

void HandOverDemoTest::assessmentReachesTheApproverAndComesBackSigned()
{
    HandOverEnv env;
    SafetyService safety(env.http(), env.ctx->downloads());
    QVERIFY(env.as("safety_officer"));
    const qint64 target = env.backend->account("driver")->userId;
    const IssuedAssessment issued = env.read(safety.issueAssessment(QStringLiteral("关于未系安全带的考核通报"),
                                                        QStringLiteral("出车途中未系安全带。"), QStringLiteral("通报"),
                                                        {}, target, QStringLiteral("20261216")));
    const qint64 id = issued.id.value_or(0);
    QVERIFY(id > 0);

    // Both approvers are told; the notification opens the list of those waiting, which holds it.
    for (const char* role : {"dept_leader", "ops"}) {
        const auto found = env.inbox(role, "assessment_pending", id);
        QVERIFY2(found.item && found.admitted, role);
        QCOMPARE(*found.route, QStringLiteral("/safety/assessment/pending"));
        const QList<Assessment> pending = env.read(safety.getPendingAssessments());
        QVERIFY(std::any_of(pending.begin(), pending.end(), [id](const Assessment& a) { return a.id == id; }));
    }
    QCOMPARE(env.step(safety.approveAssessment(id, true, QString(), signaturePng())), QString()); // as ops

    // The issuer and the person assessed: each notification opens the notice.
    for (const auto& [role, type] : {std::pair{"safety_officer", "assessment_approved"}, std::pair{"driver", "assessment_issued"}}) {
        const auto found = env.inbox(role, type, id);
        QVERIFY2(found.item && found.admitted, role);
        QCOMPARE(*found.route, QStringLiteral("/safety/assessment/detail/%1").arg(id));
    }
    const std::optional<Assessment> notice = env.read(safety.getAssessmentDetail(id));
    QVERIFY(notice);
    QCOMPARE(notice->status, QStringLiteral("approved"));
    QVERIFY2(env.failures.isEmpty(), qPrintable(env.failures.join(u'\n')));
}

void HandOverDemoTest::dutySwapRemindsTheNamedDriver()
{
    HandOverEnv env;
    DutyService duty(env.http());
    QVERIFY(env.as("dispatcher"));
    const qint64 driver = env.backend->account("driver")->userId;
    const int before = int(env.frames.size());
    QCOMPARE(env.step(duty.saveOverride(QStringLiteral("2026-12-16"), driver)), QString());
    QVERIFY(env.heard(QStringLiteral("duty_updated")));
    QVERIFY(env.frames.size() > before);

    // The driver is reminded (of no record: the notification opens nothing), and the duty of
    // today names them as the rotation's person.
    QVERIFY(env.as("driver"));
    const NotificationListResult mine = env.read(NotificationApi(env.http()).getNotifications());
    QVERIFY(!mine.list.isEmpty());
    QCOMPARE(mine.list.first().type, QStringLiteral("duty_reminder"));
    QVERIFY(!mine.list.first().isRead && !mine.list.first().orderId);
    QVERIFY(mine.list.first().content.contains(QStringLiteral("2026-12-16")));
    const std::optional<DutyToday> today = env.read(duty.getToday());
    QVERIFY(today && today->rotationUser);
    QCOMPARE(today->rotationUser->idKey, QString::number(driver));
    QVERIFY2(env.failures.isEmpty(), qPrintable(env.failures.join(u'\n')));
}

void HandOverDemoTest::dispatchMatterAndTaskReachTheirPeople()
{
    HandOverEnv env;
    DispatchService dispatch(env.http());
    TaskService tasks(env.http());

    // The driver reports a matter; the dispatcher is told, and the workspace lists it.
    QVERIFY(env.as("driver"));
    QCOMPARE(env.step(dispatch.create(Json{{"category", "coordination"}, {"title", "北坑道路需要洒水"}})), QString());
    QVERIFY(env.heard(QStringLiteral("dispatch_updated")));
    const QList<DispatchReport> mine = env.read(dispatch.myReports());
    QVERIFY(!mine.isEmpty());
    const qint64 id = mine.first().id;
    QVERIFY(env.inbox("dispatcher", "dispatch_report", id).item);
    const QList<DispatchReport> all = env.read(dispatch.listReports(std::nullopt));
    QVERIFY(std::any_of(all.begin(), all.end(), [id](const DispatchReport& r) { return r.id == id; }));

    // A leader hands it to one who follows matters up; done, the reporter hears of it.
    QVERIFY(env.as("leader"));
    const QList<DispatchAssignee> assignees = env.read(dispatch.getAssignees());
    QVERIFY(!assignees.isEmpty());
    const qint64 other = assignees.last().id;
    QCOMPARE(env.step(dispatch.assign(id, other)), QString());
    const auto role = [&](qint64 userId) {
        for (const DemoBackend::Account& a : env.backend->accounts())
            if (a.userId == userId)
                return a.role;
        return QString();
    };
    QVERIFY(env.inbox(role(other), "dispatch_assigned", id).item);
    QCOMPARE(env.step(dispatch.updateStatus(id, QStringLiteral("done"))), QString());
    QVERIFY(env.inbox("driver", "dispatch_done", id).item);

    // The leader hands the driver a task: told, and it stands on the driver's board.
    QVERIFY(env.as("leader"));
    const qint64 driver = env.backend->account("driver")->userId;
    QCOMPARE(env.step(tasks.create(Json{{"title", "检查3号排土场挡车墙"}, {"assignee_id", driver}, {"due_date", "2026-12-18"}})),
             QString());
    QVERIFY(env.as("driver"));
    const QList<TaskItem> board = env.read(tasks.getMine());
    const auto task = std::find_if(board.begin(), board.end(),
                                   [](const TaskItem& t) { return t.title == QStringLiteral("检查3号排土场挡车墙"); });
    QVERIFY(task != board.end());
    QVERIFY(env.inbox("driver", "task_assigned", task->id).item);
    QVERIFY2(env.failures.isEmpty(), qPrintable(env.failures.join(u'\n')));
}

VARDELO_TEST_MAIN(HandOverDemoTest)
#include "hand_over_demo_test.moc"
