// Repairs at outside shops (external_orders.json): the requests of the last two weeks, one in
// each status, and the whole road of a new one. Anyone may send a request, signed in or not;
// the server sets every status, as the workflow has it, and tells every change with an
// "order_updated" push naming the order and "source": "external". Times are kept in UTC, as
// the detail page converts them.
#include "demo_external_repair.h"

#include <algorithm>
#include <map>
#include <vector>
#include <stdexcept>

using namespace demo;

// Runs repairs at outside shops as a chain of statuses, from a public request through the
// dispatcher, the shop's quote and two approval levels to the requester's acceptance. build loads
// the orders, splits each one from its progress history and registers the routes, all of which
// share one data object. Most steps go through the change helper, which finds the order, checks
// that the caller may see it and that its status fits, and then calls the step's own function.
// That function sets the next status, adds a progress entry and, where somebody else has to act,
// notifies them through the handOver methods.
void DemoExternalRepair::addProgress(qint64 orderId, const DJson* user, const QString& action, const QString& content)
{
    // The id counter runs across all orders, so an entry id is unique in the whole demo and not
    // just within its order. Without a user the entry carries user id 0 and a null name.
    progress[orderId].push_back(DJson{{"id", nextProgressId++},
                                      {"order_id", orderId},
                                      {"user_id", user ? integer(*user, "id") : 0},
                                      {"action", utf8(action)},
                                      {"content", utf8(content)},
                                      {"user_name", user ? DJson(utf8(text(*user, "name"))) : DJson(nullptr)},
                                      {"created_at", utf8(core->stampUtc())},
                                      {"images", DJson::array()}});
}

// Sends the id and the source but not the new status, so a listener has to read the order again.
void DemoExternalRepair::pushUpdated(qint64 orderId)
{
    core->push(QStringLiteral("order_updated"), DJson{{"orderId", orderId}, {"source", "external"}});
}

// Takes the order itself rather than its id, so the notification always carries the id of the
// order whose text it shows.
void DemoExternalRepair::handOver(const DJson& order, qint64 userId, const QString& title, const QString& content)
{
    core->notify(userId, QStringLiteral("new_external_order"), title, content, integer(order, "id"));
}

// Matches on role and shop together, so an account of another role with the same shop id gets
// nothing. Every account of the shop gets its own notification, and a shop without accounts gets
// none.
void DemoExternalRepair::handOverToShop(const DJson& order, const QString& title, const QString& content)
{
    for (const DJson& u : core->users())
        if (text(u, "role") == u"repair_shop" && integer(u, "repair_shop_id") == integer(order, "repair_shop_id"))
            handOver(order, integer(u, "id"), title, content);
}

void DemoExternalRepair::handOverToRoles(const DJson& order, const QString& roles, const QString& title,
                                         const QString& content)
{
    core->notifyRoles(roles, QStringLiteral("new_external_order"), title, content, integer(order, "id"));
}

// Copies the ids while inside core->locked, so the caller can go through them without touching the
// shared map.
QList<qint64> DemoExternalRepair::orderIds() const
{
    return core->locked([this] {
        QList<qint64> ids;
        for (const auto& [id, order] : orders)
            ids << id;
        return ids;
    });
}

// An unknown id gives an empty string. The lookup uses find, since operator[] would create an
// order.
QString DemoExternalRepair::orderStatus(qint64 orderId) const
{
    return core->locked([this, orderId] {
        const auto it = orders.find(orderId);
        return it == orders.end() ? QString() : text(it->second, "status");
    });
}

// 0 means either an unknown order or a request sent without signing in; the two cannot be told
// apart here.
qint64 DemoExternalRepair::requesterOf(qint64 orderId) const
{
    return core->locked([this, orderId] {
        const auto it = orders.find(orderId);
        return it == orders.end() ? qint64(0) : integer(it->second, "user_id");
    });
}

namespace demo_external_repair {

using Data = DemoExternalRepair;

// An order as a notification names it: its number and vehicle.
QString orderLine(const DJson& order)
{
    return text(order, "order_no") + QLatin1Char(' ') + text(order, "vehicle_name");
}

// The test for 0 matters because requests sent without signing in are stored with user_id 0.
// Without it, a user record whose id reads as 0 would count as the requester of all of them.
bool isRequester(const DJson& order, const DJson& user)
{
    return integer(user, "id") != 0 && integer(order, "user_id") == integer(user, "id");
}

// The role is part of the test, so a user of another role does not match even if the shop ids
// happen to be equal.
bool isShopOf(const DJson& order, const DJson& user)
{
    return text(user, "role") == u"repair_shop" && integer(order, "repair_shop_id") == integer(user, "repair_shop_id");
}

// Compares whole names, so "leader" does not match a user whose role is "dept_leader".
bool roleIn(const DJson& user, std::initializer_list<const char*> roles)
{
    const QString role = text(user, "role");
    for (const char* r : roles)
        if (role == QLatin1String(r))
            return true;
    return false;
}

// The requester, the order's shop and the office see an order; nobody else.
bool visibleTo(const DJson& order, const DJson& user)
{
    return isRequester(order, user) || isShopOf(order, user)
        || roleIn(user, {"dispatcher", "leader", "dept_leader", "admin", "ops"});
}

// Newest first, as the list pages show them: by report time, then by id.
DJson ordersWhere(const Data& s, const std::function<bool(const DJson&)>& keep)
{
    std::vector<const DJson*> kept;
    // Walks the map from its highest id down. Together with the stable sort below this settles
    // ties: if orders 4 and 6 have the same created_at, 6 comes first.
    for (auto it = s.orders.rbegin(); it != s.orders.rend(); ++it)
        if (keep(it->second))
            kept.push_back(&it->second);
    // Sorts pointers instead of whole JSON records. created_at has a fixed-width form, so
    // comparing the text compares the times.
    std::stable_sort(kept.begin(), kept.end(), [](const DJson* a, const DJson* b) {
        return text(*a, "created_at") > text(*b, "created_at");
    });
    DJson out = DJson::array();
    for (const DJson* o : kept)
        out.push_back(*o);
    return out;
}

// "active": every order on its way, from the shop's acceptance to the repair.
bool statusIn(const DJson& order, const FakeRequest& req)
{
    const QString status = req.queryValue(QStringLiteral("status"));
    // An order still waiting for the dispatcher's first decision does not count as active, nor
    // does one that is rejected, completed, accepted or cancelled. Any other status value is
    // matched exactly, and an empty one lets every order through.
    if (status == u"active")
        return QStringList{QStringLiteral("pending_accept"), QStringLiteral("pending_quote"),
                           QStringLiteral("pending_dispatcher_review"), QStringLiteral("pending_approval"),
                           QStringLiteral("pending_dept_approval"), QStringLiteral("approved"),
                           QStringLiteral("repairing")}
            .contains(text(order, "status"));
    return status.isEmpty() || text(order, "status") == status;
}

// A time the data set gives for today that has not come yet when the demo starts: a few
// minutes before now instead, so nothing happened after the present.
void notInTheFuture(DJson& record, const char* key, const QDateTime& nowUtc)
{
    QDateTime at = QDateTime::fromString(text(record, key), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // A value that is not in the expected form is left as it is.
    if (!at.isValid())
        return;
    // fromString reads the text as local time. This call keeps the clock figures and declares them
    // UTC, with no conversion, as the data set means them. With the present at 09:00:00 UTC,
    // 12:30:00 then counts as ahead and becomes 08:55:00, while 08:40:00 stays.
    at.setTimeSpec(Qt::UTC);
    if (at > nowUtc)
        record[key] = utf8(nowUtc.addSecs(-5 * 60).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

// Sets up the whole feature in one call. It throws if the data file has no orders list or an order
// has no positive id.
std::shared_ptr<DemoFeature> build(DemoCore& core)
{
    auto data = std::make_shared<Data>();
    Data& s = *data;
    s.core = &core;
    const DJson file = core.loadData(QStringLiteral("external_orders.json"));
    if (!file.is_object() || !file.value("orders", DJson()).is_array())
        throw std::runtime_error("demo data: external_orders.json must hold the list orders");
    const QDateTime nowUtc = core.now().toUTC();
    for (const DJson& o : file["orders"]) {
        DJson order = o;
        const qint64 id = integer(order, "id");
        if (id <= 0)
            throw std::runtime_error("demo data: an external order without id");
        // The history is taken out and kept in its own map, so the list routes return orders
        // without it and the detail route puts the two side by side.
        DJson history = order.value("progress", DJson::array());
        order.erase("progress");
        notInTheFuture(order, "created_at", nowUtc);
        notInTheFuture(order, "updated_at", nowUtc);
        for (DJson& p : history) {
            // Ids in the file, if there are any, are overwritten, so loaded entries and those
            // added later by addProgress share one sequence.
            p["id"] = s.nextProgressId++;
            p["order_id"] = id;
            p["images"] = DJson::array();
            notInTheFuture(p, "created_at", nowUtc);
        }
        s.progress[id] = std::move(history);
        s.orders[id] = std::move(order);
        // Keeps the counter above the highest id seen, whatever the order in the file: ids 9 and
        // then 3 leave it at 10 or more.
        s.nextOrderId = std::max(s.nextOrderId, id + 1);
    }
    for (const DJson& name : file.value("uploads", DJson::array()))
        core.addUpload(QString::fromStdString(name.get<std::string>()),
                       core.loadFile(QStringLiteral("uploads/") + QString::fromStdString(name.get<std::string>())),
                       "image/jpeg");

    using Handler = std::function<FakeResponse(Data&, const DJson& user, const FakeRequest&)>;
    // The handlers capture the shared pointer, so the data lives at least as long as the routes.
    // The data points back to the core with a plain pointer, so the two do not own each other.
    auto route = [&core, data](const QByteArray& method, const QString& path, Handler h) {
        core.route(method, path, [data, h](const DJson& user, const FakeRequest& req) { return h(*data, user, req); });
    };

    // Who may send each change: the roles the detail page offers it to. The shop acts on its
    // own orders and the requester on their own (checked by the change itself); the section
    // level, the requester among them, approves at "pending_approval", the division level at
    // "pending_dept_approval".
    const char* refused = "无权操作此工单";
    // Lets a person in because of the order rather than a role. An unknown order gives false.
    auto requester = [data](const DJson& user, const FakeRequest& req) {
        const qint64 id = req.path.section(u'/', -1).toLongLong();
        const auto it = data->orders.find(id);
        return it != data->orders.end() && isRequester(it->second, user);
    };
    // This table knows roles and paths only. Whether a shop account belongs to the order's shop,
    // or a leader is at the right level, is checked in the steps below, so a new step usually
    // needs an entry here and a check there.
    core.admitWrites({
        {"POST", "/external-repair/dispatcher-approve/*", "dispatcher", refused},
        {"POST", "/external-repair/dispatcher-review-quote/*", "dispatcher", refused},
        {"POST", "/external-repair/accept-order/*", "repair_shop", refused},
        {"POST", "/external-repair/submit-quote/*", "repair_shop", refused},
        {"POST", "/external-repair/update-progress/*", "repair_shop", refused},
        {"POST", "/external-repair/complete/*", "repair_shop", refused},
        {"POST", "/external-repair/approve/*", "leader dept_leader admin ops", refused, false, requester},
        {"POST", "/external-repair/accept-completion/*", "", refused, false, requester},
        {"POST", "/external-repair/urgent/*", "leader admin ops", refused},
    });

    // A change of one order: the id from the path and the statuses it may be in; on success
    // the order is stamped and the change pushed.
    using Change = std::function<FakeResponse(Data&, const DJson& user, DJson& order, const DJson& body)>;
    // Registers one step. A step with an empty fromStatus list can be called in any status and has
    // to check the status itself, as "urgent" does.
    auto change = [route](const QString& action, QStringList fromStatus, Change c) {
        const QString prefix = QStringLiteral("/external-repair/%1/").arg(action);
        route("POST", prefix + QLatin1Char('*'), [prefix, fromStatus, c](Data& s, const DJson& user, const FakeRequest& req) {
            bool ok = false;
            // Something other than a whole number in this place leaves ok false and ends in the
            // 404 below.
            const qint64 id = req.path.mid(prefix.size() + 4).toLongLong(&ok);
            auto it = s.orders.find(id);
            // An order the caller may not see gets the same answer as one that does not exist, so
            // the reply does not reveal that the id is in use.
            if (!ok || it == s.orders.end() || !visibleTo(it->second, user))
                return envelope(nullptr, 404, QStringLiteral("工单不存在"));
            if (!fromStatus.isEmpty() && !fromStatus.contains(text(it->second, "status")))
                return envelope(nullptr, 400, QStringLiteral("工单当前状态不允许此操作"));
            FakeResponse answer = c(s, user, it->second, bodyOf(req));
            it->second["updated_at"] = utf8(s.core->stampUtc());
            s.pushUpdated(id);
            return answer;
        });
    };
    // A body without "approved" counts as a refusal, and the steps then ask for a reason.
    auto approved = [](const DJson& body) { return body.value("approved", false) == true; };
    // Trimmed, so a reason made of blanks counts as missing.
    auto reason = [](const DJson& body) { return text(body, "reject_reason").trimmed(); };
    auto refusal = [](const QString& message) { return envelope(nullptr, 400, message); };

    // The requests and quotes waiting for the dispatcher join the repair orders' queue.
    core.addDispatcherQueueSource([data](const DJson& user) {
        // visibleTo is applied here as well, so a caller does not find orders in the queue that
        // the detail route would deny.
        DJson list = ordersWhere(*data, [&](const DJson& o) {
            const QString status = text(o, "status");
            return visibleTo(o, user) && (status == u"pending_dispatcher" || status == u"pending_dispatcher_review");
        });
        // The queue names a vehicle by its plate; an outside vehicle is named in free text.
        for (DJson& o : list) {
            // Set on the copies from ordersWhere, so neither field is stored with the order. The
            // source tells these entries from the repair orders in the same queue.
            o["source"] = "external";
            o["plate_number"] = o.value("vehicle_name", DJson());
        }
        return list;
    });

    // ---- reads ----
    route("GET", QStringLiteral("/external-repair/my-requests"), [](Data& s, const DJson& u, const FakeRequest& req) {
        return envelope(ordersWhere(s, [&](const DJson& o) { return isRequester(o, u) && statusIn(o, req); }));
    });
    route("GET", QStringLiteral("/external-repair/shop-orders"), [](Data& s, const DJson& u, const FakeRequest& req) {
        return envelope(ordersWhere(s, [&](const DJson& o) { return isShopOf(o, u) && statusIn(o, req); }));
    });
    route("GET", QStringLiteral("/external-repair/pending-accept"), [](Data& s, const DJson& u, const FakeRequest&) {
        // The three office roles see the waiting orders of all shops, a shop account only its own.
        // Other callers get an empty list rather than an error.
        const bool office = roleIn(u, {"admin", "ops", "dept_leader"});
        return envelope(ordersWhere(s, [&](const DJson& o) {
            return text(o, "status") == u"pending_accept" && (office || isShopOf(o, u));
        }));
    });
    // The quoted orders waiting for the caller: their own for a requester, every one at the
    // section level for a leader or an administrator, at the division level for a division
    // leader; ops signs at both.
    route("GET", QStringLiteral("/external-repair/pending-approval"), [](Data& s, const DJson& u, const FakeRequest&) {
        return envelope(ordersWhere(s, [&](const DJson& o) {
            const QString status = text(o, "status");
            // The same split between the two levels is checked again in the "approve" step. Both
            // places have to change together, or the list would offer orders that the caller
            // cannot sign.
            if (status == u"pending_approval")
                return isRequester(o, u) || roleIn(u, {"leader", "admin", "ops"});
            return status == u"pending_dept_approval" && roleIn(u, {"dept_leader", "ops"});
        }));
    });
    route("GET", QStringLiteral("/external-repair/all-orders"), [](Data& s, const DJson& u, const FakeRequest& req) {
        const QString keyword = req.queryValue(QStringLiteral("keyword")).trimmed();
        DJson all = ordersWhere(s, [&](const DJson& o) {
            if (!visibleTo(o, u) || !statusIn(o, req))
                return false;
            if (keyword.isEmpty())
                return true;
            // One matching field is enough, and case does not matter.
            for (const char* key : {"order_no", "vehicle_name", "fault_description", "user_name", "dept_name"})
                if (text(o, key).contains(keyword, Qt::CaseInsensitive))
                    return true;
            return false;
        });
        // The page is cut after filtering, so it is filled with orders that the caller may see and
        // that match the keyword.
        return envelope(pageOf(all, req));
    });
    route("GET", QStringLiteral("/external-repair/detail/*"), [](Data& s, const DJson& u, const FakeRequest& req) {
        const qint64 id = req.path.section(u'/', -1).toLongLong();
        const auto it = s.orders.find(id);
        if (it == s.orders.end() || !visibleTo(it->second, u))
            return envelope(nullptr, 404, QStringLiteral("工单不存在"));
        return envelope(DJson{{"order", it->second}, {"progress", s.progress[id]}});
    });

    // ---- the request: open to anyone, signed in or not ----
    core.publicRoute("POST", QStringLiteral("/external-repair/report"), [data](const DJson* user, const FakeRequest& req) {
        // Here user is a pointer and may be null, because the route also serves callers who are
        // not signed in. Each use below tests it first.
        Data& s = *data;
        const DJson body = bodyOf(req);
        const QString vehicle = text(body, "vehicle_name").trimmed();
        const QString fault = text(body, "fault_description").trimmed();
        if (vehicle.isEmpty())
            return envelope(nullptr, 400, QStringLiteral("请填写车辆详情"));
        if (fault.isEmpty())
            return envelope(nullptr, 400, QStringLiteral("请填写故障描述"));
        const DJson* shop = nullptr;
        for (const DJson& candidate : s.core->shops())
            if (integer(candidate, "id") == integer(body, "repair_shop_id"))
                shop = &candidate;
        // The request names its shop from the start, since the order goes to that shop once the
        // dispatcher agrees.
        if (!shop)
            return envelope(nullptr, 400, QStringLiteral("请选择修理厂"));
        // Taken after all checks, so a refused request uses up no number.
        const qint64 id = s.nextOrderId++;
        // The id is padded to four digits and not cut: 17 ends the number with 0017, while 12345
        // keeps its five digits.
        const QString orderNo = QStringLiteral("WB%1%2")
                                    .arg(s.core->today().toString(QStringLiteral("yyyyMMdd")))
                                    .arg(id, 4, 10, QLatin1Char('0'));
        // Free text that goes into both name fields below. When it is blank they are null rather
        // than empty, and department_id is null in either case.
        const QString dept = text(body, "department_name").trimmed();
        DJson order{{"id", id},
                    {"order_no", utf8(orderNo)},
                    {"user_id", user ? integer(*user, "id") : 0},
                    {"user_name", user ? DJson(utf8(text(*user, "name"))) : DJson(nullptr)},
                    {"vehicle_name", utf8(vehicle)},
                    {"fault_description", utf8(fault)},
                    {"status", "pending_dispatcher"},
                    {"reject_reason", nullptr},
                    {"is_urgent", 0},
                    {"repair_shop_id", integer(*shop, "id")},
                    {"repair_shop_name", utf8(text(*shop, "name"))},
                    {"department_id", nullptr},
                    {"dept_name", dept.isEmpty() ? DJson(nullptr) : DJson(utf8(dept))},
                    {"department_name", dept.isEmpty() ? DJson(nullptr) : DJson(utf8(dept))},
                    {"cost_center", utf8(text(body, "cost_center"))},
                    {"fault_images", stringArray(body, "fault_images")},
                    {"created_at", utf8(s.core->stampUtc())},
                    {"updated_at", utf8(s.core->stampUtc())}};
        // Starts the history as an empty array, so the detail route returns a list even before the
        // first entry.
        s.progress[id] = DJson::array();
        // Has to come before the order is moved into the map, since the notification reads the
        // order's id. The three texts are filled in by one arg call, so a "%1" typed into the
        // fault description is not taken for a placeholder.
        s.handOverToRoles(order, QStringLiteral("dispatcher"), QStringLiteral("新外修申请待审批"),
                          QStringLiteral("%1 %2：%3").arg(orderNo, vehicle, fault));
        s.orders[id] = std::move(order);
        s.pushUpdated(id);
        return envelope(DJson{{"id", id}, {"order_no", utf8(orderNo)}}, 200, QStringLiteral("报修成功"));
    });

    // ---- the road of an order ----
    // The dispatcher passes a request to its shop, or turns it down for good.
    change(QStringLiteral("dispatcher-approve"), {QStringLiteral("pending_dispatcher")},
           [approved, reason, refusal](Data& s, const DJson& u, DJson& o, const DJson& body) {
               // Approval passes the order on to the shop chosen in the request; the dispatcher
               // does not choose another one here.
               if (approved(body)) {
                   o["status"] = "pending_accept";
                   s.addProgress(integer(o, "id"), &u, QStringLiteral("approved"), QStringLiteral("调度员审批通过"));
                   s.handOverToShop(o, QStringLiteral("新外修工单待接单"), orderLine(o));
                   return envelope(nullptr, 200, QStringLiteral("审批通过"));
               }
               if (reason(body).isEmpty())
                   return refusal(QStringLiteral("请填写驳回原因"));
               // No step takes an order on from "cancelled", so the requester has to send a new
               // request. A refused quote gets "rejected" instead, which lets the shop quote
               // again.
               o["status"] = "cancelled";
               o["reject_reason"] = utf8(reason(body));
               s.addProgress(integer(o, "id"), &u, QStringLiteral("rejected"), reason(body));
               s.handOver(o, integer(o, "user_id"), QStringLiteral("外修申请被驳回"),
                          QStringLiteral("%1 驳回原因：%2").arg(text(o, "order_no"), reason(body)));
               return envelope(nullptr, 200, QStringLiteral("已驳回"));
           });
    change(QStringLiteral("accept-order"), {QStringLiteral("pending_accept")},
           [refusal](Data& s, const DJson& u, DJson& o, const DJson&) {
               // Most foreign shop accounts are already stopped by visibleTo. This check catches
               // one that can see the order because it sent the request itself, to a different
               // shop.
               if (!isShopOf(o, u))
                   return refusal(QStringLiteral("该工单不属于本修理厂"));
               o["status"] = "pending_quote";
               s.addProgress(integer(o, "id"), &u, QStringLiteral("accepted_order"), QStringLiteral("修理厂已接单"));
               return envelope(nullptr, 200, QStringLiteral("接单成功"));
           });
    // A new quote, also after a rejection: it goes to the dispatcher's review.
    change(QStringLiteral("submit-quote"), {QStringLiteral("pending_quote"), QStringLiteral("rejected")},
           [refusal](Data& s, const DJson& u, DJson& o, const DJson& body) {
               if (!isShopOf(o, u))
                   return refusal(QStringLiteral("该工单不属于本修理厂"));
               const double amount = body.value("quote_amount", 0.0);
               // Written as a negation so that NaN is refused too. A missing amount reads as 0 and
               // is refused as well.
               if (!(amount > 0))
                   return refusal(QStringLiteral("报价金额必须大于0"));
               o["quote_amount"] = amount;
               o["parts_cost"] = body.value("parts_cost", 0.0);
               o["labor_cost"] = body.value("labor_cost", 0.0);
               o["hours_cost"] = body.value("hours_cost", 0.0);
               // Kept as the server keeps it: the parts as JSON text.
               o["parts_list"] = body.value("parts_list", DJson::array()).dump();
               o["quote_detail"] = body.value("quote_detail", "");
               o["estimated_days"] = body.value("estimated_days", DJson());
               o["status"] = "pending_dispatcher_review";
               // Clears the reason of an earlier refusal, which no longer applies to the new
               // quote.
               o["reject_reason"] = nullptr;
               s.addProgress(integer(o, "id"), &u, QStringLiteral("quote_submitted"),
                             QStringLiteral("报价 %1 元").arg(amount, 0, 'f', 2));
               s.handOverToRoles(o, QStringLiteral("dispatcher"), QStringLiteral("外修报价待审核"),
                                 QStringLiteral("%1 报价 ¥%2").arg(orderLine(o)).arg(amount, 0, 'f', 2));
               return envelope(nullptr, 200, QStringLiteral("报价已提交"));
           });
    // The dispatcher signs the quote on, or returns it to the shop.
    change(QStringLiteral("dispatcher-review-quote"), {QStringLiteral("pending_dispatcher_review")},
           [approved, reason, refusal](Data& s, const DJson& u, DJson& o, const DJson& body) {
               if (approved(body)) {
                   // Only an approval needs a signature. A refusal needs a reason instead, which
                   // is checked further down.
                   if (text(body, "signature").isEmpty())
                       return refusal(QStringLiteral("请签名"));
                   // The same signature is stored under both keys.
                   o["dispatcher_signature"] = body["signature"];
                   o["dispatcher_review_signature"] = body["signature"];
                   o["inquiry_price"] = body.value("inquiry_price", 0.0);
                   o["inquiry_notes"] = body.value("inquiry_notes", "");
                   o["status"] = "pending_approval";
                   s.addProgress(integer(o, "id"), &u, QStringLiteral("approved"), QStringLiteral("调度员审核报价通过"));
                   // The section level: the requester, or a leader for them.
                   s.handOver(o, integer(o, "user_id"), QStringLiteral("外修报价待审批"), orderLine(o));
                   s.handOverToRoles(o, QStringLiteral("leader"), QStringLiteral("外修报价待审批"), orderLine(o));
                   return envelope(nullptr, 200, QStringLiteral("审核通过"));
               }
               if (reason(body).isEmpty())
                   return refusal(QStringLiteral("请填写驳回原因"));
               // "rejected" is one of the two statuses from which submit-quote may start, so the
               // shop can answer with a new quote.
               o["status"] = "rejected";
               o["reject_reason"] = utf8(reason(body));
               s.addProgress(integer(o, "id"), &u, QStringLiteral("rejected"), reason(body));
               s.handOverToShop(o, QStringLiteral("外修报价被驳回，请重新报价"),
                                QStringLiteral("%1 驳回原因：%2").arg(text(o, "order_no"), reason(body)));
               return envelope(nullptr, 200, QStringLiteral("已驳回"));
           });
    // The section level (the requester, a leader, an administrator) signs, then the division
    // level; a refusal at either returns the quote to the shop.
    change(QStringLiteral("approve"), {QStringLiteral("pending_approval"), QStringLiteral("pending_dept_approval")},
           [approved, reason, refusal](Data& s, const DJson& u, DJson& o, const DJson& body) {
               // Read before the status changes. The lines after the change still need to know
               // which level signed, and by then the order's status names the next one.
               const bool section = text(o, "status") == u"pending_approval";
               // The route's role list covers both levels, so the right one is checked here. A
               // leader may sign at the first level but gets 403 once the order waits for the
               // division; ops may sign at both.
               const bool allowed = section ? isRequester(o, u) || roleIn(u, {"leader", "admin", "ops"})
                                            : roleIn(u, {"dept_leader", "ops"});
               if (!allowed)
                   return envelope(nullptr, 403, QStringLiteral("无权操作此工单"));
               if (approved(body)) {
                   if (text(body, "signature").isEmpty())
                       return refusal(QStringLiteral("请签名"));
                   o[section ? "leader_signature" : "dept_signature"] = body["signature"];
                   // Two signatures in turn: the first moves the order to the division level, the
                   // second to "approved", which is where the shop may start work.
                   o["status"] = section ? "pending_dept_approval" : "approved";
                   o["reject_reason"] = nullptr;
                   s.addProgress(integer(o, "id"), &u, QStringLiteral("approved"),
                                 section ? QStringLiteral("科级审批通过") : QStringLiteral("处室审批通过"));
                   if (section)
                       s.handOverToRoles(o, QStringLiteral("dept_leader"), QStringLiteral("外修报价待处室审批"), orderLine(o));
                   else
                       s.handOverToShop(o, QStringLiteral("外修报价已批准，请开始维修"), orderLine(o));
                   return envelope(nullptr, 200, QStringLiteral("审批通过"));
               }
               if (reason(body).isEmpty())
                   return refusal(QStringLiteral("请填写驳回原因"));
               o["status"] = "rejected";
               o["reject_reason"] = utf8(reason(body));
               // Both signatures go, even when the division level refuses after the section has
               // signed, because the next quote has to be approved again from the start.
               o["leader_signature"] = nullptr;
               o["dept_signature"] = nullptr;
               s.addProgress(integer(o, "id"), &u, QStringLiteral("rejected"), reason(body));
               s.handOverToShop(o, QStringLiteral("外修报价被驳回，请重新报价"),
                                QStringLiteral("%1 驳回原因：%2").arg(text(o, "order_no"), reason(body)));
               return envelope(nullptr, 200, QStringLiteral("已驳回"));
           });
    change(QStringLiteral("update-progress"), {QStringLiteral("approved"), QStringLiteral("repairing")},
           [refusal](Data& s, const DJson& u, DJson& o, const DJson& body) {
               if (!isShopOf(o, u))
                   return refusal(QStringLiteral("该工单不属于本修理厂"));
               const QString content = text(body, "content").trimmed();
               if (content.isEmpty())
                   return refusal(QStringLiteral("请填写进度描述"));
               // The first report moves the order from "approved" to "repairing"; later ones leave
               // the status there and only add to the history.
               o["status"] = "repairing";
               s.addProgress(integer(o, "id"), &u, QStringLiteral("progress_update"), content);
               return envelope(nullptr, 200, QStringLiteral("进度已更新"));
           });
    // Allowed straight from "approved" too, so a shop can finish a repair without having reported
    // any progress.
    change(QStringLiteral("complete"), {QStringLiteral("approved"), QStringLiteral("repairing")},
           [refusal](Data& s, const DJson& u, DJson& o, const DJson&) {
               if (!isShopOf(o, u))
                   return refusal(QStringLiteral("该工单不属于本修理厂"));
               o["status"] = "completed";
               s.addProgress(integer(o, "id"), &u, QStringLiteral("completed"), QStringLiteral("维修完成，等待验收"));
               // The requester is told because accepting the work is the next step and is theirs
               // alone.
               s.handOver(o, integer(o, "user_id"), QStringLiteral("外修已完工，请验收"), orderLine(o));
               return envelope(nullptr, 200, QStringLiteral("已完工"));
           });
    change(QStringLiteral("accept-completion"), {QStringLiteral("completed")},
           [refusal](Data& s, const DJson& u, DJson& o, const DJson&) {
               // Office roles can see the order but cannot accept it in the requester's place.
               if (!isRequester(o, u))
                   return refusal(QStringLiteral("仅报修人可验收"));
               o["status"] = "accepted";
               s.addProgress(integer(o, "id"), &u, QStringLiteral("accepted"), QStringLiteral("验收通过"));
               return envelope(nullptr, 200, QStringLiteral("验收成功"));
           });
    // Passes no list of statuses, so the function below rules out the two final ones itself. An
    // order can be marked at any point before them.
    change(QStringLiteral("urgent"), {},
           [refusal](Data& s, const DJson& u, DJson& o, const DJson&) {
               const QString status = text(o, "status");
               if (status == u"accepted" || status == u"cancelled")
                   return refusal(QStringLiteral("工单当前状态不允许此操作"));
               // Marking works once. No step here sets the mark back, and a second try is refused
               // so that the history gets no repeated entry.
               if (integer(o, "is_urgent") == 1)
                   return refusal(QStringLiteral("已是加急工单"));
               o["is_urgent"] = 1;
               s.addProgress(integer(o, "id"), &u, QStringLiteral("urgent"), QStringLiteral("标记加急"));
               return envelope(nullptr, 200, QStringLiteral("已标记加急"));
           });

    // The feature and the route handlers share this object, so it stays alive until the last of
    // them is gone.
    return data;
}

} // namespace demo_external_repair

// The entry point for the rest of the demo server. Exceptions from build about a faulty data set
// pass through to the caller.
std::shared_ptr<DemoFeature> makeExternalRepairDemo(DemoCore& core)
{
    return demo_external_repair::build(core);
}
