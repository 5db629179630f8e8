// The demo backend driven through the program's own services: an order's whole road from the
// driver's report to "accepted", every change pushed as order_updated, and the refusals that
// keep the demo honest.
#include "support/images.h"
#include "support/test_main.h"

#include "demo/backend_helpers.h"

#include "services/app_context.h"
#include "core/app_error.h"
#include "demo_server/demo_backend.h"
#include "demo_server/demo_core.h"
#include "demo_server/demo_repair.h"
#include "models/repair_order.h"
#include "providers/repair_provider.h"
#include "services/auth_service.h"
#include "services/http_client.h"
#include "services/rating_service.h"
#include "services/realtime_service.h"
#include "services/repair_service.h"
#include "services/upload_service.h"
#include "support/fake_platform.h"
#include "support/fake_server/fake_server.h"
#include "support/wait.h"
#include "utils/json_read.h"

#include <QBuffer>
#include <QFile>
#include <QSet>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>

namespace {

// Gives the tests a direct, read-only look at the backend's orders. Expected states are read here
// without a request and whatever role is signed in, while changes go through the services.
struct Env : DemoBackendEnv {
    const DemoRepair& repair() const { return backend->feature<DemoRepair>(); }
};

// The failure's text of a task, empty when it succeeded.
template<class T>
QString errorOf(QCoro::Task<T> task)
{
    // Any value the task yields is dropped, so the same helper serves changes and reads such as
    // getMyOrders.
    auto out = testsupport::outcomeOf(std::move(task));
    return out.error ? errorText(out.error) : QString();
}

// A small valid image. The test uploads these bytes and later compares the served file with them
// byte for byte.
QByteArray pngBytes()
{
    return testsupport::pngOf(Qt::darkGreen);
}

// Reads a URL with a network manager of its own, outside the program's client, so the request
// carries none of that client's sign-in. The HTTP status is returned through the pointer, which
// must not be null.
QByteArray fetch(const QUrl& url, int* status)
{
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(QNetworkRequest(url));
    // The spy is connected before the event loop runs again, so the finished signal cannot slip
    // by. Its wait then runs the loop that the transfer needs, for at most five seconds; with no
    // response by then the status reads 0 and the caller's comparison fails.
    QSignalSpy done(reply, &QNetworkReply::finished);
    done.wait(5000);
    *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The body is copied out before returning, because the local manager owns the reply and
    // deletes it on leaving the function.
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

} // namespace

// Qt Test feeds each _data table to the slot of the same name, one run per row. The slots that
// change orders build a new Env on each run, so no row sees what another one did.
class DemoBackendRoadTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dataReadsTrue();
    void orderGoesFromReportToAccepted();
    void sendBacks_data();
    void sendBacks();
    void refusals_data();
    void refusals();
};

// What a newcomer reads in the demo: orders numbered in the order they were reported, each
// number carrying its report's date; each quote its own and adding up; and an order in each
// state a form applies to, so the snapshots show every form on a fitting order.
void DemoBackendRoadTest::dataReadsTrue()
{
    // Works on the fixture file alone, with no server or sign-in.
    QFile file(testsupport::fixturePath(QStringLiteral("demo")) + QStringLiteral("/repair.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    Json orders = jr::parse(file.readAll());
    demo::resolveDates(orders, QDate::currentDate()); // as the backend reads it
    // An empty list would let the loop below pass without checking anything.
    QVERIFY(orders.is_array() && !orders.empty());
    // Zero and an empty string come before any real id or time, so the first order passes the
    // comparison without a special case.
    qint64 previousId = 0;
    QString previousReport;
    QSet<QString> statuses;
    QSet<QString> partsLists;
    for (const Json& o : orders) {
        const qint64 id = o.at("id").get<qint64>();
        const QString reported = jr::qstr(o.at("created_at").get<std::string>());
        const QByteArray label = "order " + QByteArray::number(id);
        // Both comparisons are strict, so a repeated id or two reports at the same time fail. The
        // times are compared as text, which follows time only while they are written year first
        // with fixed widths.
        QVERIFY2(id > previousId && reported > previousReport, label);
        previousId = id;
        previousReport = reported;
        // An order with id 7 reported on 2025-03-05 must be numbered WX202503050007: the date
        // without its dashes, then the id padded to four digits.
        QCOMPARE(jr::qstr(o.at("order_no").get<std::string>()),
                 QStringLiteral("WX%1%2").arg(reported.left(10).remove(u'-')).arg(id, 4, 10, QLatin1Char('0')));
        statuses.insert(jr::qstr(o.at("status").get<std::string>()));
        // Orders not yet quoted have no sums to check. Once a quote amount is present, the cost
        // fields below are read with at(), which throws if one is missing.
        if (!o.contains("quote_amount"))
            continue;
        // The parts list is stored as JSON text inside a string field, so it has to be parsed a
        // second time.
        const std::string partsText = o.at("parts_list").get<std::string>();
        double parts = 0;
        for (const Json& part : jr::parse(QByteArray::fromStdString(partsText)))
            parts += part.at("qty").get<double>() * part.at("price").get<double>();
        // The comparison allows for rounding in the running sum. Two parts at 500 give a parts
        // cost of 1000; with 500 for labour and 0 for hours the quote must be 1500.
        QVERIFY2(qFuzzyCompare(parts, o.at("parts_cost").get<double>()), label);
        QVERIFY2(qFuzzyCompare(parts + o.at("labor_cost").get<double>() + o.at("hours_cost").get<double>(),
                               o.at("quote_amount").get<double>()),
                 label);
        // Quotes are told apart by the raw text of their parts lists, so a list copied unchanged
        // from another order is caught.
        QVERIFY2(!partsLists.contains(jr::qstr(partsText)), label + " carries another order's quote");
        partsLists.insert(jr::qstr(partsText));
    }
    for (const char* status : {"pending_quote", "repairing", "completed"})
        QVERIFY2(statuses.contains(QLatin1String(status)), status);
}

// Carries one order through nine steps, signing in the role of each step on the same client. The
// order's state is checked after every step, and the pushes gathered along the way are compared at
// the end.
void DemoBackendRoadTest::orderGoesFromReportToAccepted()
{
    Env env;
    const QString driverToken = env.signIn(QStringLiteral("driver"));
    QVERIFY(!driverToken.isEmpty());

    // Pushes as the program's realtime channel receives them.
    QList<qint64> pushed;
    // The channel offers the driver's token whoever signs in on the client later.
    RealtimeService realtime([driverToken] { return driverToken; });
    // Set before the channel starts so that no push arrives without a listener. A push without an
    // order id is recorded as -1, which makes the final comparison fail instead of going
    // unnoticed.
    realtime.onOrderUpdated = [&pushed](const Json& data) { pushed << jr::readIntTruncating(data, "orderId").value_or(-1); };
    realtime.start(1);
    // The socket must be open before the fault is reported, or the first push could be sent with
    // nobody connected.
    QVERIFY(env.server.waitForWebSockets(1));

    // The photo is uploaded and served back as it was sent.
    UploadService uploads(env.http(), env.ctx->localMedia());
    const QByteArray png = pngBytes();
    auto uploaded = testsupport::outcomeOf(uploads.uploadImage(png, QStringLiteral("fault.png")));
    QVERIFY(uploaded.value);
    const QString photo = *uploaded.value;
    QVERIFY2(photo.startsWith(QLatin1String("/uploads/")), qPrintable(photo));
    int status = 0;
    QCOMPARE(fetch(env.server.url(photo), &status), png);
    QCOMPARE(status, 200);

    const QList<qint64> before = env.repair().orderIds();
    RepairService service(env.http());
    RepairActions actions(service);
    QCOMPARE(errorOf(actions.reportFault(1, QStringLiteral("动臂下沉"), {photo}, 1)), QString());
    const QList<qint64> after = env.repair().orderIds();
    QCOMPARE(after.size(), before.size() + 1);
    // The report's outcome is read only for its error, so the new order is found as the last id in
    // the backend, after checking that exactly one was added.
    const qint64 id = after.last();
    QCOMPARE(env.repair().orderStatus(id), QStringLiteral("pending_dispatcher"));
    auto mine = testsupport::outcomeOf(service.getMyOrders(std::nullopt));
    QVERIFY(mine.value && !mine.value->isEmpty());
    // The driver's own list runs the other way from the backend's ids: the newest order comes
    // first.
    QCOMPARE(mine.value->first().id, id);
    QCOMPARE(mine.value->first().faultImages, QStringList{photo});

    RatingService ratings(env.http());
    // The driver's repair ratings; the dispatch ratings the driver owes stay aside.
    const auto repairOwed = [&ratings] {
        // A failed read gives nullopt and a driver who owes nothing gives an empty list, so
        // callers check the optional before looking at its size.
        auto all = testsupport::outcomeOf(ratings.getTodo());
        std::optional<QList<RatingTask>> out;
        if (all.value) {
            out.emplace();
            for (const RatingTask& t : *all.value)
                if (t.bizType == u"repair")
                    out->append(t);
        }
        return out;
    };
    auto owed = repairOwed();
    QVERIFY(owed);
    // Nothing is owed before the road begins, so the single rating found after it must come from
    // this order.
    QVERIFY(owed->isEmpty());

    // Each step: who, what, which queue lists the order first (if any), the status after.
    struct Step {
        const char* role;
        const char* what;
        // Left empty for steps without a queue to check; the loop tests it before calling.
        std::function<QCoro::Task<QList<RepairOrder>>()> queue;
        // A callable and not a finished task, so that the request is sent only when the loop gets
        // to the step, after its role has signed in.
        std::function<QCoro::Task<void>()> run;
        const char* status;
    };
    // The figures add up as the data set's do: 2 × 500 is 1000 for parts, and 500 for labour makes
    // 1500.
    const RepairQuote quote{.quoteAmount = 1500, .partsCost = 1000, .laborCost = 500,
                            .partsList = {{QStringLiteral("油管"), 2, 500}}, .quoteDetail = QStringLiteral("更换油管"),
                            .estimatedDays = 2, .damagePhotos = {photo}};
    // The order of the rows matters: each one starts from the status the row before it left. The
    // lambdas hold references to the id, the quote and the services, which all outlive the list.
    const QList<Step> road{
        {"dispatcher", "approve", {}, [&] { return service.dispatcherApprove(id); }, "pending_accept"},
        {"repair_shop", "accept", [&] { return service.getPendingAccept(); },
         [&] { return actions.acceptRepairOrder(id); }, "pending_quote"},
        {"repair_shop", "quote", {}, [&] { return actions.submitQuote(id, quote); }, "pending_dispatcher_review"},
        {"dispatcher", "review", {},
         [&] { return service.dispatcherReviewQuote(id, QStringLiteral("SIG-D"), QStringLiteral("1450"), QStringLiteral("询价两家")); },
         "pending_approval"},
        {"leader", "section", [&] { return service.getPendingApproval(); },
         [&] { return actions.approveQuote(id, true, std::nullopt, QStringLiteral("SIG-L")); }, "pending_dept_approval"},
        {"dept_leader", "division", [&] { return service.getPendingDeptApproval(); },
         [&] { return actions.deptApproveQuote(id, true, std::nullopt, QStringLiteral("SIG-P")); }, "approved"},
        {"repair_shop", "progress", {}, [&] { return actions.updateProgress(id, QStringLiteral("已拆检"), {photo}); },
         "repairing"},
        {"repair_shop", "complete", {}, [&] { return actions.completeOrder(id, QStringLiteral("维修完成"), {}); },
         "completed"},
        {"driver", "trial", {}, [&] { return actions.verifyOrder(id, QStringLiteral("试车正常")); }, "accepted"},
    };
    for (const Step& step : road) {
        const QByteArray label = QByteArray(step.role) + ' ' + step.what;
        QVERIFY2(!env.signIn(QString::fromLatin1(step.role)).isEmpty(), label);
        // The dispatcher's queue returns entries of another type, with the id as text, so it does
        // not fit the queue field and is checked here. The views compare the characters of the
        // names, not their addresses.
        if (step.role == QByteArrayView("dispatcher") && QByteArrayView(step.what) == "approve") {
            auto queue = testsupport::outcomeOf(service.getPendingDispatcherOrders());
            QVERIFY2(queue.value, label);
            QVERIFY2(std::any_of(queue.value->begin(), queue.value->end(),
                                 [id](const DispatcherQueueEntry& e) { return e.id == QString::number(id); }),
                     label);
        }
        // The queue is read before the step runs, because the step moves the order on to another
        // status.
        if (step.queue) {
            auto queue = testsupport::outcomeOf(step.queue());
            QVERIFY2(queue.value, label);
            QVERIFY2(std::any_of(queue.value->begin(), queue.value->end(),
                                 [id](const RepairOrder& o) { return o.id == id; }),
                     label);
        }
        QCOMPARE(errorOf(step.run()), QString());
        // Asks the backend itself, not the client, and puts the status actually found into the
        // failure text.
        QVERIFY2(env.repair().orderStatus(id) == QLatin1String(step.status), label + " -> " + env.repair().orderStatus(id).toUtf8());
    }

    // The dispatcher's signature is kept for the next review.
    env.signIn(QStringLiteral("dispatcher"));
    // The last step left the driver signed in, hence the new sign-in above. The signature expected
    // here is the one passed with the review step.
    auto saved = testsupport::outcomeOf(service.getSavedSignature());
    QVERIFY(saved.value);
    QCOMPARE(*saved.value, std::optional<QString>(QStringLiteral("SIG-D")));

    // The driver sees the whole record and owes a rating until it is given.
    env.signIn(QStringLiteral("driver"));
    auto detail = testsupport::outcomeOf(service.getOrderDetail(id));
    QVERIFY(detail.value);
    const RepairOrder& order = detail.value->order;
    QCOMPARE(order.status, QStringLiteral("accepted"));
    QCOMPARE(order.dispatcherReviewSignature, std::optional<QString>(QStringLiteral("SIG-D")));
    QCOMPARE(order.leaderSignature, std::optional<QString>(QStringLiteral("SIG-L")));
    QCOMPARE(order.deptSignature, std::optional<QString>(QStringLiteral("SIG-P")));
    // The 1450 that the dispatcher entered in the review does not replace the shop's amount.
    QCOMPARE(order.quoteAmount, std::optional<double>(1500));
    QCOMPARE(order.damagePhotos, QStringList{photo});
    QCOMPARE(detail.value->progress.size(), 9); // one per step after the report
    // Entries count from 0 for the dispatcher's approval, so index 6 is the shop's progress
    // report, the step that sent the photo along.
    QCOMPARE(detail.value->progress.at(6).images, QStringList{photo});

    owed = repairOwed();
    QVERIFY(owed);
    QCOMPARE(owed->size(), 1);
    QCOMPARE(owed->first().bizId, id);
    QCOMPARE(errorOf(ratings.submit(id, QStringLiteral("repair"), QStringLiteral("修得好"), {5, 4, 5, 5})), QString());
    owed = repairOwed();
    QVERIFY(owed && owed->isEmpty());

    // One push per change of the order, each naming it.
    QVERIFY(QTest::qWaitFor([&] { return pushed.size() >= 10; }, 5000));
    // Ten is the report plus the nine steps. Sign-ins, reads and the rating must push nothing to
    // the driver, as an extra entry would break the equality.
    QCOMPARE(pushed, QList<qint64>(10, id));
}

void DemoBackendRoadTest::sendBacks_data()
{
    // Steps "role:action" on the data set's quoted order waiting for the section, and the
    // status after each.
    QTest::addColumn<QStringList>("steps");
    // Runs parallel to the steps: entry i is the status expected after step i, so both lists of a
    // row need the same length.
    QTest::addColumn<QStringList>("statuses");
    // The approval that sends a newly reported order to the shop sends this one, already quoted,
    // straight back to the section.
    QTest::newRow("section refuses, dispatcher passes it on again")
        << QStringList{"leader:reject", "dispatcher:approve"}
        << QStringList{"pending_dispatcher", "pending_approval"};
    QTest::newRow("section refuses, dispatcher returns it, shop quotes again")
        << QStringList{"leader:reject", "dispatcher:return", "repair_shop:quote"}
        << QStringList{"pending_dispatcher", "rejected", "pending_dispatcher_review"};
    // The division's refusal goes back one level only, so the section's new approval is enough to
    // bring the order before the division again.
    QTest::newRow("division returns it to the section")
        << QStringList{"leader:approve", "dept_leader:reject", "leader:approve"}
        << QStringList{"pending_dept_approval", "pending_approval", "pending_dept_approval"};
}

void DemoBackendRoadTest::sendBacks()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, statuses);
    Env env;
    RepairService service(env.http());
    // An id of 0 stops the test here, before any step is sent for an order that does not exist.
    const qint64 id = env.repair().firstOrderIn(QStringLiteral("pending_approval"));
    QVERIFY(id);
    for (qsizetype i = 0; i < steps.size(); ++i) {
        // "leader:reject" splits into the role "leader" and the action "reject".
        const QString role = steps[i].section(QLatin1Char(':'), 0, 0);
        const QString action = steps[i].section(QLatin1Char(':'), 1);
        QVERIFY(!env.signIn(role).isEmpty());
        QString error;
        // The two leaders are picked by role and the rest by action. The division's branch refuses
        // whatever its action says, and an action not named here ends up as a new quote, so a new
        // kind of step needs its own branch.
        if (role == u"leader")
            error = action == u"approve" ? errorOf(service.approveQuote(id, true, std::nullopt, QStringLiteral("SIG")))
                                         : errorOf(service.approveQuote(id, false, QStringLiteral("预算不足")));
        else if (role == u"dept_leader")
            error = errorOf(service.deptApproveQuote(id, false, QStringLiteral("请科级复核")));
        else if (action == u"approve")
            error = errorOf(service.dispatcherApprove(id));
        else if (action == u"return")
            error = errorOf(service.dispatcherRejectReview(id, QStringLiteral("请重新报价")));
        else
            error = errorOf(service.submitQuote(id, RepairQuote{.quoteAmount = 900, .partsCost = 600, .laborCost = 300}));
        QCOMPARE(error, QString());
        QCOMPARE(env.repair().orderStatus(id), statuses[i]);
        // A returned order carries the reason until it is passed on or quoted again.
        auto detail = testsupport::outcomeOf(service.getOrderDetail(id));
        QVERIFY(detail.value);
        // The comparison is between "no reason stored" and "none expected". After the section
        // refuses, the order is pending_dispatcher and must have one; after the dispatcher passes
        // it on, it must not. The division's refusal ends in pending_approval, just as that
        // passing on does, so it is recognised by the role.
        QCOMPARE(detail.value->order.rejectReason.value_or(QString()).isEmpty(),
                 !(statuses[i] == u"pending_dispatcher" || statuses[i] == u"rejected"
                   || (role == u"dept_leader")));
    }
}

void DemoBackendRoadTest::refusals_data()
{
    QTest::addColumn<QString>("role"); // "" for nobody signed in
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("statusAfter"); // of the order the op touches, "" to skip

    // Each op touches the data set's order in the status it is to stay in (statusAfter): the
    // one waiting for the dispatcher, the one being repaired, the one accepted and rated.
    QTest::newRow("nobody signed in") << "" << "myOrders" << "登录已过期，请重新登录" << "";
    QTest::newRow("wrong role") << "driver" << "dispatcherApprove" << "无权操作此工单" << "pending_dispatcher";
    // The shop may accept orders, but this one has not yet been approved by the dispatcher, so the
    // refusal comes from the status and not from the role.
    QTest::newRow("wrong status") << "repair_shop" << "accept" << "工单当前状态不允许此操作" << "pending_dispatcher";
    QTest::newRow("refusal needs a reason") << "dispatcher" << "rejectEmpty" << "请填写驳回原因" << "pending_dispatcher";
    QTest::newRow("complete needs a text") << "repair_shop" << "completeEmpty" << "请填写完工说明" << "repairing";
    QTest::newRow("unknown order") << "dispatcher" << "dispatcherApproveUnknown" << "工单不存在" << "";
    // Needs an accepted order in the data set that this driver has already rated.
    QTest::newRow("rated twice") << "driver" << "rate" << "已评价过" << "accepted";
    QTest::newRow("no report without vehicle") << "driver" << "reportNoVehicle" << "请选择车辆" << "";
}

void DemoBackendRoadTest::refusals()
{
    QFETCH(QString, role);
    QFETCH(QString, op);
    QFETCH(QString, error);
    QFETCH(QString, statusAfter);
    Env env;
    // With an empty role no sign-in is made, so the request goes out without a session.
    if (!role.isEmpty())
        QVERIFY(!env.signIn(role).isEmpty());
    RepairService service(env.http());
    RatingService ratings(env.http());
    // Compared at the end to show that a refused request, above all the report, added no order.
    const int ordersBefore = env.repair().orderIds().size();
    QString got;
    qint64 id = 0;
    // Looks the order up in the backend, so it works for any role and also when nobody is signed
    // in.
    const auto orderIn = [&env](const char* status) { return env.repair().firstOrderIn(QLatin1String(status)); };
    if (op == u"myOrders") {
        got = errorOf(service.getMyOrders(std::nullopt));
    } else if (op.startsWith(u"dispatcherApprove")) {
        // Both approval operations arrive here. The one ending in "Unknown" uses 999, an id that
        // the data set must leave free.
        id = op.endsWith(u"Unknown") ? 999 : orderIn("pending_dispatcher");
        got = errorOf(service.dispatcherApprove(id));
    } else if (op == u"accept") {
        id = orderIn("pending_dispatcher");
        got = errorOf(service.acceptRepairOrder(id));
    } else if (op == u"rejectEmpty") {
        id = orderIn("pending_dispatcher");
        // Two spaces and not an empty string: a reason made only of blanks has to be refused as
        // well.
        got = errorOf(service.dispatcherReject(id, QStringLiteral("  ")));
    } else if (op == u"completeEmpty") {
        id = orderIn("repairing");
        got = errorOf(service.completeOrder(id, QString(), {}));
    } else if (op == u"rate") {
        id = orderIn("accepted");
        got = errorOf(ratings.submit(id, QStringLiteral("repair"), QString(), {5, 5, 5, 5}));
    } else if (op == u"reportNoVehicle") {
        // Here 999 stands for the vehicle, and the backend answers an unknown one with the request
        // to choose a vehicle.
        got = errorOf(service.reportFault(999, QStringLiteral("异响"), {}, 1));
    }
    // Every row expects a message, so an operation that no branch above handles leaves this text
    // empty and fails here.
    QCOMPARE(got, error);
    // Rows without a status have no existing order to look at. For the others the refused call
    // must have left the order as it was.
    if (!statusAfter.isEmpty())
        QCOMPARE(env.repair().orderStatus(id), statusAfter);
    QCOMPARE(env.repair().orderIds().size(), ordersBefore);
}

VARDELO_TEST_MAIN(DemoBackendRoadTest)
#include "backend_road_test.moc"
