// The demo backend's external repairs read through the program's own services: every list
// answers for the roles that use it and parses into the records; a visitor sends a request
// without signing in; an order walks the whole road, each step moving its status as the
// workflow has it and telling every listener with an "order_updated" push.
#include "support/test_main.h"

#include "demo/backend_helpers.h"

#include "services/external_repair_service.h"
#include "services/realtime_service.h"
#include "services/repair_service.h"
#include "services/upload_service.h"
#include "utils/json_read.h"

#include <QBuffer>
#include <QDate>
#include <QImage>
#include <QSet>
#include <nlohmann/json.hpp>

namespace {

// The order of this list does not matter, since it is compared as a set. A status added to the
// workflow has to be added here as well as to the demo data, or everyStatusIsThere() fails.
const QStringList kStatuses{"pending_dispatcher", "pending_dispatcher_review", "pending_accept", "pending_quote",
                            "pending_approval", "pending_dept_approval", "approved", "rejected", "repairing",
                            "completed", "accepted", "cancelled"};

// The demo backend at a fixed moment, plus what these tests need on top: short sign-in, a push
// listener, and calls that run a service task to its end and hand back a plain value or a failure
// text.
struct ExternalDemoEnv : DemoBackendEnv {
    QList<Json> pushed; // the data of the order_updated pushes heard
    // Null until hearing() has signed in; tests that only call as() never open a channel.
    std::unique_ptr<RealtimeService> realtime;

    // The clock is fixed because tests depend on it: new order numbers start with "WB20261216",
    // and the latest creation time allowed is "2026-12-16 02:00:00", which is how 10:00 at UTC+8
    // reads in UTC.
    ExternalDemoEnv() : DemoBackendEnv(QDateTime(QDate(2026, 12, 16), QTime(10, 0))) {}
    // Stops the channel in the destructor body, while `pushed`, which its callback writes to, and
    // the base's server still exist.
    ~ExternalDemoEnv()
    {
        if (realtime)
            realtime->stop();
    }
    // Builds a new service on each call. In env.read(env.service().x()) the temporary lives until
    // the whole expression ends, so it outlasts the task. A task kept beyond that expression needs
    // a named service instead.
    ExternalRepairService service() { return ExternalRepairService(http()); }

    // Later calls through http() go out as this role until the next sign-in, so the order of as()
    // calls decides who acts.
    bool as(const QString& role) { return !signIn(role).isEmpty(); }
    // Signed in as `role`, and listening to the pushes as that user.
    bool hearing(const QString& role)
    {
        const QString token = signIn(role);
        if (token.isEmpty())
            return false;
        // The channel offers this sign-in's token whoever signs in on the client later.
        realtime = std::make_unique<RealtimeService>([token] { return token; });
        // The handler is set before start(), so no push can arrive without one.
        realtime->onOrderUpdated = [this](const Json& data) { pushed << data; };
        realtime->start(1);
        // Returns once the socket is connected. A push sent earlier would reach nobody, and a test
        // that counts pushes would come up short.
        return server.waitForWebSockets(1);
    }

    // A failed read logs its error and yields a default T, so the test goes on. Callers therefore
    // need a check that a default value cannot meet, such as a list that must not be empty.
    template<class T>
    T read(QCoro::Task<T> task)
    {
        QString error;
        std::optional<T> value = demoRead(std::move(task), &error);
        if (!value)
            qWarning().noquote() << "demo read failed:" << error;
        return value.value_or(T());
    }
    // A step's failure text; empty when it went through.
    QString step(QCoro::Task<void> task)
    {
        auto out = testsupport::outcomeOf(std::move(task));
        return out.error ? errorText(out.error) : QString();
    }
    // Reads as whoever is signed in at the moment, so that role must be allowed to see the order.
    QString statusOf(qint64 id) { return read(service().getOrderDetail(id)).order.status; }
};

// Duplicates and order drop out. An empty list gives an empty set, so comparing with {"completed"}
// proves both that nothing else was listed and that something was.
QSet<QString> statusesOf(const QList<ExternalRepairOrder>& orders)
{
    QSet<QString> out;
    for (const ExternalRepairOrder& o : orders)
        out << o.status;
    return out;
}

// Keeps the order of the list, so first() is the id the server listed first.
QList<qint64> idsOf(const QList<ExternalRepairOrder>& orders)
{
    QList<qint64> out;
    for (const ExternalRepairOrder& o : orders)
        out << o.id;
    return out;
}

} // namespace

// Each slot builds its own environment, so no test relies on what another one changed.
class ExternalRepairDemoBackendTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyStatusIsThere();
    void eachRoleReadsItsLists();
    void visitorRequestsWithoutSigningIn();
    void anOrderWalksTheRoad();
    void refusalsReturnTheQuoteToTheShop();
    void dispatcherQueueHoldsTheExternalOrders();
};

void ExternalRepairDemoBackendTest::everyStatusIsThere()
{
    ExternalDemoEnv env;
    QVERIFY(env.as("admin"));
    // More than one page: the pager has something to show.
    const ExternalOrderListResult firstPage = env.read(env.service().getAllOrders(std::nullopt, std::nullopt, 1));
    // A full page holds 20 orders, and a total above 20 means at least one more page to fetch.
    QCOMPARE(firstPage.list.size(), 20);
    QVERIFY(firstPage.total > 20);
    ExternalOrderListResult all = firstPage;
    // Stops as soon as the total is reached: with 27 orders, page 2 brings the last 7. The limit
    // of 5 pages keeps an empty or failed page from looping for ever, and caps the demo data this
    // test can take at 100 orders.
    for (qint64 page = 2; all.list.size() < firstPage.total && page <= 5; ++page)
        all.list += env.read(env.service().getAllOrders(std::nullopt, std::nullopt, page)).list;
    QCOMPARE(qint64(all.list.size()), firstPage.total);
    const QSet<QString> statuses = statusesOf(all.list);
    QCOMPARE(statuses, QSet<QString>(kStatuses.begin(), kStatuses.end()));
    // One order showing each trait is enough, so these collect over the loop and are checked once
    // after it.
    bool urgent = false, quoted = false, signedAll = false, photos = false;
    for (const ExternalRepairOrder& o : all.list) {
        // Nothing happened after today; the number carries the report day.
        QVERIFY2(o.createdAt && *o.createdAt <= QStringLiteral("2026-12-16 02:00:00"), qPrintable(o.orderNo));
        // Created at "2026-12-16 01:30:00", an order must have a number starting with
        // "WB20261216".
        QVERIFY2(o.orderNo.startsWith(QStringLiteral("WB") + o.createdAt->left(10).remove(u'-')), qPrintable(o.orderNo));
        urgent = urgent || o.isUrgent;
        // Orders not yet quoted are passed over. Both cost parts are read below without a check,
        // so an order with a positive quote must carry the two of them.
        if (o.quoteAmount && *o.quoteAmount > 0) {
            quoted = true;
            // The quote adds up, and its parts are the server's JSON text.
            QCOMPARE(*o.partsCost + *o.laborCost, *o.quoteAmount);
            QVERIFY(jr::parse(o.partsList.value_or(QString()).toUtf8()).is_array());
        }
        // All three signatures have to be on the same order, which takes one that has passed every
        // signing step.
        signedAll = signedAll || (o.dispatcherSignature && o.leaderSignature && o.deptSignature);
        photos = photos || !o.faultImages.isEmpty();
        const ExternalOrderDetailResult detail = env.read(env.service().getOrderDetail(o.id));
        QCOMPARE(detail.order.id, o.id);
        // A new order may have an empty history: reporting adds no progress entry, as the count in
        // anOrderWalksTheRoad() shows.
        if (o.status != u"pending_dispatcher")
            QVERIFY2(!detail.progress.isEmpty(), qPrintable(o.orderNo));
    }
    QVERIFY(urgent && quoted && signedAll && photos);
    // The signatures are pictures.
    for (const ExternalRepairOrder& o : all.list)
        if (o.dispatcherSignature)
            QVERIFY(!QImage::fromData(QByteArray::fromBase64(o.dispatcherSignature->toLatin1()), "PNG").isNull());
    // Paged by the server.
    const ExternalOrderListResult second = env.read(env.service().getAllOrders(std::nullopt, QString("日立"), 1));
    // Without this the loop below would pass on an empty answer and prove nothing about the
    // search.
    QVERIFY(!second.list.isEmpty());
    for (const ExternalRepairOrder& o : second.list)
        QVERIFY(o.vehicleName.contains(QStringLiteral("日立")));
}

void ExternalRepairDemoBackendTest::eachRoleReadsItsLists()
{
    ExternalDemoEnv env;
    QVERIFY(env.as("external_repair"));
    const QList<ExternalRepairOrder> mine = env.read(env.service().getMyRequests(std::nullopt));
    QVERIFY(mine.size() >= 6);
    for (const ExternalRepairOrder& o : mine)
        QCOMPARE(o.userName, std::optional<QString>(QStringLiteral("演示外部报修")));
    const QList<ExternalRepairOrder> done = env.read(env.service().getMyRequests(QString("completed")));
    QCOMPARE(statusesOf(done), QSet<QString>{"completed"});
    // The same call answers by role: the requester gets the first approval level, dept_leader the
    // second, and ops both.
    QCOMPARE(statusesOf(env.read(env.service().getPendingApproval())), QSet<QString>{"pending_approval"});

    QVERIFY(env.as("repair_shop"));
    for (const ExternalRepairOrder& o : env.read(env.service().getShopOrders(std::nullopt)))
        QCOMPARE(o.repairShopName, std::optional<QString>(QStringLiteral("演示修理厂一")));
    QCOMPARE(statusesOf(env.read(env.service().getPendingAccept())), QSet<QString>{"pending_accept"});
    QCOMPARE(statusesOf(env.read(env.service().getShopOrders(QString("rejected")))), QSet<QString>{"rejected"});

    QVERIFY(env.as("dept_leader"));
    QCOMPARE(statusesOf(env.read(env.service().getPendingApproval())), QSet<QString>{"pending_dept_approval"});
    QVERIFY(env.as("ops"));
    // The parentheses round the expected set keep the preprocessor from reading its comma as a
    // further QCOMPARE argument.
    QCOMPARE(statusesOf(env.read(env.service().getPendingApproval())),
             (QSet<QString>{"pending_approval", "pending_dept_approval"}));

    // Somebody else's request is not the driver's to read.
    QVERIFY(env.as("driver"));
    const QList<qint64> own = idsOf(env.read(env.service().getMyRequests(std::nullopt)));
    QString error;
    // Calls demoRead() directly because a failure is expected here and its text is wanted. The
    // refusal says the order does not exist, not that access is denied.
    QVERIFY(!demoRead(env.service().getOrderDetail(idsOf(mine).first()), &error));
    QCOMPARE(error, QStringLiteral("工单不存在"));
    QVERIFY(!own.isEmpty());
}

// Nobody signs in until the order has been sent; the admin comes in only to read back what was
// stored.
void ExternalRepairDemoBackendTest::visitorRequestsWithoutSigningIn()
{
    ExternalDemoEnv env;
    ExternalRepairService service = env.service();
    const QList<ExternalShop> shops = env.read(service.getShops());
    QCOMPARE(shops.size(), 3);
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    // The inner block ends the buffer's life before the bytes it wrote are used.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPEG");
    }
    const QString photo = env.read(env.ctx->uploads().uploadImage(bytes, QStringLiteral("fault.jpg")));
    QVERIFY2(photo.startsWith(QStringLiteral("/uploads/")), qPrintable(photo));
    // The closing 2 picks the shop, read back below as 演示修理厂二. The call returns the order number,
    // not the id, so the order is later found by searching for that number.
    const QString number = env.read(service.reportFault(QStringLiteral("日立210 自编号：W23"), QStringLiteral("示例选矿车间"),
                                                        QStringLiteral("2566300300 示例选矿车间"),
                                                        QStringLiteral("液压管爆裂"), {photo}, 2));
    QVERIFY2(number.startsWith(QStringLiteral("WB20261216")), qPrintable(number));
    QString refusal;
    // A vehicle of blanks only is refused just like an empty one.
    QVERIFY(!demoRead(service.reportFault(QStringLiteral(" "), QString(), QString(), QStringLiteral("x"), {}, 2), &refusal));
    QCOMPARE(refusal, QStringLiteral("请填写车辆详情"));

    QVERIFY(env.as("admin"));
    const ExternalOrderListResult all = env.read(env.service().getAllOrders(QString("pending_dispatcher"), number, 1));
    QCOMPARE(all.list.size(), 1);
    const ExternalRepairOrder& order = all.list.first();
    // 0 stands for a requester without an account.
    QCOMPARE(order.userId, qint64(0));
    QCOMPARE(order.repairShopName, std::optional<QString>(QStringLiteral("演示修理厂二")));
    QCOMPARE(order.deptName, std::optional<QString>(QStringLiteral("示例选矿车间")));
    QCOMPARE(order.faultImages, QStringList{photo});
}

void ExternalRepairDemoBackendTest::anOrderWalksTheRoad()
{
    ExternalDemoEnv env;
    QVERIFY(env.hearing("external_repair"));
    const QString number = env.read(env.service().reportFault(QStringLiteral("徐工XE215 自编号：W07"), QString(), QString(),
                                                              QStringLiteral("主泵异响"), {}, 1));
    QVERIFY(!number.isEmpty());
    // reportFault() gives only the number, so the id comes from the requester's own list, which
    // must put the newest order first.
    const qint64 id = env.read(env.service().getMyRequests(std::nullopt)).first().id;
    QCOMPARE(env.statusOf(id), QStringLiteral("pending_dispatcher"));

    // Who signs in, what they call, and the status the order must have afterwards.
    struct Step {
        const char* role;
        std::function<QCoro::Task<void>(qint64)> run;
        const char* status;
    };
    // The services outlive the steps' tasks.
    RepairService repair(env.http());
    ExternalRepairService external(env.http());
    RepairService* r = &repair;
    ExternalRepairService* x = &external;
    // The sequence matters, since each step starts from the status the one before it left. The
    // quote of 800 is 500 for parts and 300 for labour.
    const QList<Step> road{
        {"dispatcher", [r](qint64 i) { return r->dispatcherApproveExternal(i); }, "pending_accept"},
        {"repair_shop", [x](qint64 i) { return x->acceptOrder(i); }, "pending_quote"},
        {"repair_shop", [x](qint64 i) { return x->submitQuote(i, 800, 500, 300, "更换主泵密封", 2); },
         "pending_dispatcher_review"},
        {"dispatcher", [r](qint64 i) { return r->dispatcherReviewQuoteExternal(i, "U0lH"); }, "pending_approval"},
        {"external_repair", [x](qint64 i) { return x->approveQuote(i, true, std::nullopt, QString("U0lH")); },
         "pending_dept_approval"},
        {"dept_leader", [x](qint64 i) { return x->approveQuote(i, true, std::nullopt, QString("U0lH")); }, "approved"},
        {"repair_shop", [x](qint64 i) { return x->updateProgress(i, "已拆检"); }, "repairing"},
        {"repair_shop", [x](qint64 i) { return x->completeOrder(i); }, "completed"},
        {"external_repair", [x](qint64 i) { return x->acceptCompletion(i); }, "accepted"},
    };
    for (const Step& step : road) {
        // This changes the client's user only; the push channel keeps the token hearing() gave it,
        // so the requester goes on listening throughout.
        QVERIFY2(env.as(QString::fromLatin1(step.role)), step.role);
        const QString failure = env.step(step.run(id));
        // The expected status names the failed step, because one role takes several of them.
        QVERIFY2(failure.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(step.status), failure)));
        QCOMPARE(env.statusOf(id), QString::fromLatin1(step.status));
    }
    // The report and every step were told, as external orders.
    QVERIFY(env.server.waitFor([&] { return env.pushed.size() >= road.size() + 1; }));
    // Nine steps and the report make ten pushes. They arrive on their own time, hence the wait
    // above before they are looked at.
    for (const Json& data : env.pushed) {
        QCOMPARE(jr::intOr(data, "orderId"), id);
        QCOMPARE(jr::textOr(data, "source"), QStringLiteral("external"));
    }
    const ExternalOrderDetailResult detail = env.read(env.service().getOrderDetail(id));
    QCOMPARE(detail.progress.size(), road.size());
    // The leader's signature comes from the external_repair step: the requester signs the first
    // approval level.
    QVERIFY(detail.order.dispatcherSignature && detail.order.leaderSignature && detail.order.deptSignature);
    QCOMPARE(detail.order.estimatedDays, std::optional<qint64>(2));
    // Done: nobody marks it urgent any more.
    QVERIFY(env.as("leader"));
    // The refusal is about the status, not the role. A role without the right gets 无权操作此工单, as the
    // safety officer does in the next test.
    QCOMPARE(env.step(env.service().markUrgent(id)), QStringLiteral("工单当前状态不允许此操作"));
}

void ExternalRepairDemoBackendTest::refusalsReturnTheQuoteToTheShop()
{
    ExternalDemoEnv env;
    QVERIFY(env.as("external_repair"));
    const QList<ExternalRepairOrder> waiting = env.read(env.service().getPendingApproval());
    QVERIFY(!waiting.isEmpty());
    // This order must belong to the shop that repair_shop signs in as, because that account quotes
    // on it again below.
    const qint64 id = waiting.first().id;
    // A refusal needs its reason; the requester's sends the quote back to the shop.
    QCOMPARE(env.step(env.service().approveQuote(id, false, QString(" "), std::nullopt)), QStringLiteral("请填写驳回原因"));
    // Works only because the blank reason before it changed nothing: the order is still waiting
    // for approval.
    QVERIFY(env.step(env.service().approveQuote(id, false, QString("报价偏高"), std::nullopt)).isEmpty());
    QCOMPARE(env.statusOf(id), QStringLiteral("rejected"));
    QCOMPARE(env.read(env.service().getOrderDetail(id)).order.rejectReason, std::optional<QString>("报价偏高"));
    // Only the order's own shop quotes again, and only with an amount.
    QVERIFY(env.as("repair_shop"));
    QCOMPARE(env.step(env.service().submitQuote(id, 0, 0, 0, QString(), std::nullopt)), QStringLiteral("报价金额必须大于0"));
    // The refused zero quote left the order in rejected, from where a new quote is allowed: 2800
    // is 2000 plus 800. It goes to the dispatcher's review again, not straight to the approver.
    QVERIFY(env.step(env.service().submitQuote(id, 2800, 2000, 800, "改用国产泵", std::nullopt)).isEmpty());
    QCOMPARE(env.statusOf(id), QStringLiteral("pending_dispatcher_review"));
    // The dispatcher may return it to the shop again; a role the page offers nothing is refused.
    QVERIFY(env.as("dispatcher"));
    RepairService repair(env.http());
    // Ends in the same status as the requester's refusal, so the shop's way on is the same after
    // either.
    QVERIFY(env.step(repair.dispatcherRejectQuoteExternal(id, "再核价")).isEmpty());
    QCOMPARE(env.statusOf(id), QStringLiteral("rejected"));
    QVERIFY(env.as("safety_officer"));
    QCOMPARE(env.step(env.service().markUrgent(id)), QStringLiteral("无权操作此工单"));
}


void ExternalRepairDemoBackendTest::dispatcherQueueHoldsTheExternalOrders()
{
    ExternalDemoEnv env;
    QVERIFY(env.as("dispatcher"));
    RepairService repair(env.http());
    // Fetches the queue anew on each call, so a call made after an approval sees its effect. Own
    // and external orders share one queue and are told apart by `source`.
    const auto queued = [&](const char* source) {
        QMap<qint64, QString> out; // id -> status
        for (const DispatcherQueueEntry& entry : env.read(repair.getPendingDispatcherOrders()))
            if (entry.source == QLatin1String(source))
                out.insert(entry.id.toLongLong(), entry.status);
        return out;
    };
    const QMap<qint64, QString> external = queued("external");
    // Also makes sure that key() below finds an order; with no match it would return 0.
    QCOMPARE(QSet<QString>(external.begin(), external.end()),
             (QSet<QString>{"pending_dispatcher", "pending_dispatcher_review"}));
    QVERIFY(!queued("internal").isEmpty());

    // Approved, it leaves the queue.
    const qint64 waiting = external.key(QStringLiteral("pending_dispatcher"));
    QCOMPARE(env.step(repair.dispatcherApproveExternal(waiting)), QString());
    QVERIFY(!queued("external").contains(waiting));
    QCOMPARE(env.statusOf(waiting), QString("pending_accept"));
}

// The .moc include that follows is needed because the Q_OBJECT class is defined in this .cpp;
// without it the class has no meta-object code to link.
VARDELO_TEST_MAIN(ExternalRepairDemoBackendTest)
#include "external_repair_backend_test.moc"
