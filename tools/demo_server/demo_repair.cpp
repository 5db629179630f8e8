/*
 * Keeps the repair orders in memory and moves them along a chain of statuses, from a report
 * through dispatcher, shop, quote and two approvals to repair and acceptance. The order data is
 * loaded once at start, then shared by the route handlers, the dashboard figures and the returned
 * DemoRepair, so they all see the same live state. A write on an existing order runs through one
 * helper that finds the order, checks visibility and status, lets the step edit it in place, then
 * notifies whoever acts next. Status is what ties the steps together: what one step writes decides
 * which step can follow. Ratings come last, once an order is accepted, and are shared with other
 * features that bring their own rating types.
 */
#include "demo_repair.h"

#include "demo_core.h"

#include <QDate>
#include <QHash>
#include <QSet>

#include <map>
#include <stdexcept>

using namespace demo;

// State behind the routes, held by shared pointer. An order, its history and its rated mark live
// in separate containers under the same order id, so code that adds an order has to fill them
// together.
struct DemoRepair::Data {
    // Not owned. It is set before the first route is registered, because the handlers and the
    // history stamps go through it without a null check.
    DemoCore* core = nullptr;
    // Sorted by id, which the code relies on: walking backwards gives the newest reports first,
    // and walking forwards finds the lowest id first.
    std::map<qint64, DJson> orders;
    std::map<qint64, DJson> progress; // order id -> array
    // Filled when a dispatcher approves a quote, not from the loaded data, so it starts out empty.
    QHash<qint64, QString> signatures; // dispatcher id -> saved signature
    QSet<qint64> rated;                // order ids rated by their driver
    // Stays above the ids in use: loading raises it past the highest id found, and a report takes
    // the next one.
    qint64 nextOrderId = 1;
    qint64 nextProgressId = 1;

    // Appends to the end, so a history reads oldest first. Entry ids come from one counter shared
    // by all orders, which keeps them unique across orders and not just within one.
    void addProgress(qint64 orderId, const DJson& user, const QString& action, const QString& content,
                     DJson images = DJson::array())
    {
        progress[orderId].push_back(DJson{{"id", nextProgressId++},
                                          {"action", utf8(action)},
                                          {"content", utf8(content)},
                                          // Kept in UTC: the history shows it in local time.
                                          {"created_at", utf8(core->stampUtc())},
                                          {"user_name", utf8(text(user, "name"))},
                                          {"images", std::move(images)}});
    }
    // Gives null for an unknown id and an empty list where no history is kept. It does not ask who
    // is looking, so the caller checks visibility first.
    DJson detail(qint64 id) const
    {
        const auto it = orders.find(id);
        if (it == orders.end())
            return nullptr;
        const auto p = progress.find(id);
        return DJson{{"order", it->second}, {"progress", p == progress.end() ? DJson::array() : p->second}};
    }
    // The event carries the id alone, without the order's contents.
    void pushUpdated(qint64 orderId) { core->push(QStringLiteral("order_updated"), DJson{{"orderId", orderId}}); }
};

namespace {

using RepairData = DemoRepair::Data;

// The result points into the list passed in, so that list must stay alive and unchanged while the
// pointer is used. Null means no entry has the id; with duplicates the first one wins.
const DJson* findById(const DJson& list, qint64 id)
{
    for (const DJson& e : list)
        if (integer(e, "id") == id)
            return &e;
    return nullptr;
}

// The ownership rule shared by the lists, the detail page and the order changes. A driver is
// matched by user id and a shop account by its shop id; other roles are not narrowed here, and for
// writes their limits come from the admission table.
bool visibleTo(const DJson& order, const DJson& user)
{
    const QString role = text(user, "role");
    if (role == u"driver")
        return integer(order, "driver_id") == integer(user, "id");
    if (role == u"repair_shop")
        return integer(order, "repair_shop_id") == integer(user, "repair_shop_id");
    return true;
}

// Visibility is tested before the caller's own filter, so a filter cannot widen what a user sees.
// The result holds copies, and a caller may alter them without touching the stored orders.
DJson ordersWhere(const RepairData& s, const DJson& user, const std::function<bool(const DJson&)>& keep)
{
    DJson out = DJson::array();
    // Newest first, as a list page shows them.
    for (auto it = s.orders.rbegin(); it != s.orders.rend(); ++it)
        if (visibleTo(it->second, user) && keep(it->second))
            out.push_back(it->second);
    return out;
}

std::function<bool(const DJson&)> statusFilter(const FakeRequest& req)
{
    // Copied out of the request and captured by value, so the predicate does not depend on the
    // request. Without a status in the query every order passes.
    const QString status = req.queryValue(QStringLiteral("status"));
    return [status](const DJson& o) { return status.isEmpty() || text(o, "status") == status; };
}

// The predicate keeps the bare pointer, so the text must outlive it. String literals, as passed
// below, do.
std::function<bool(const DJson&)> statusIs(const char* status)
{
    return [status](const DJson& o) { return text(o, "status") == QLatin1String(status); };
}

// The notification an order's new status leaves the one who acts next, of the types the
// notification page opens the order with: new reports and passed-on ones, quotes to review or
// sign, decided quotes, accepted and finished work.
void handOverOrder(DemoCore& core, const DJson& order)
{
    const QString status = text(order, "status");
    const qint64 id = integer(order, "id");
    const QString line = text(order, "order_no") + QLatin1Char(' ') + text(order, "plate_number");
    // Reaches all shop accounts that carry the order's shop id, so a shop with three accounts gets
    // three notices.
    const auto toShop = [&](const QString& type, const QString& title) {
        for (const DJson& u : core.users())
            if (text(u, "role") == u"repair_shop" && integer(u, "repair_shop_id") == integer(order, "repair_shop_id"))
                core.notify(integer(u, "id"), type, title, line, id);
    };
    // This is the account that reported the order, whatever its role.
    const qint64 driver = integer(order, "driver_id");
    // An order sent back by the section level arrives here too and is announced like a new report.
    // The statuses repairing, accepted and cancelled have no branch below, so reaching them sends
    // nothing.
    if (status == u"pending_dispatcher")
        core.notifyRoles(QStringLiteral("dispatcher"), QStringLiteral("new_order"), QStringLiteral("新报修待审批"), line, id);
    else if (status == u"pending_accept")
        toShop(QStringLiteral("new_order"), QStringLiteral("新工单待接单"));
    else if (status == u"pending_quote")
        core.notify(driver, QStringLiteral("order_accepted"), QStringLiteral("修理厂已接单"), line, id);
    else if (status == u"pending_dispatcher_review")
        core.notifyRoles(QStringLiteral("dispatcher"), QStringLiteral("quote_pending"), QStringLiteral("报价待审核"), line, id);
    else if (status == u"pending_approval")
        core.notifyRoles(QStringLiteral("leader"), QStringLiteral("quote_pending"), QStringLiteral("报价待审批"), line, id);
    else if (status == u"pending_dept_approval")
        core.notifyRoles(QStringLiteral("dept_leader"), QStringLiteral("quote_pending"), QStringLiteral("报价待处室审批"), line, id);
    else if (status == u"approved")
        toShop(QStringLiteral("quote_approved"), QStringLiteral("报价已批准，请开始维修"));
    else if (status == u"rejected")
        toShop(QStringLiteral("quote_rejected"), QStringLiteral("报价被驳回，请重新报价"));
    else if (status == u"completed")
        core.notify(driver, QStringLiteral("repair_completed"), QStringLiteral("维修完成，请验收"), line, id);
}


} // namespace

// Takes a share of the same data the route handlers use, not a copy, so the queries below follow
// changes made over the routes.
DemoRepair::DemoRepair(DemoCore& core, std::shared_ptr<RepairData> data) : m_core(core), m_data(std::move(data)) {}

DemoRepair::~DemoRepair() = default;

QString DemoRepair::orderStatus(qint64 orderId) const
{
    // This query and the two after it read inside the core's locked(). They hand back plain
    // values, so no reference into the maps leaves it. An unknown order gives an empty string.
    return m_core.locked([this, orderId] {
        const auto it = m_data->orders.find(orderId);
        return it == m_data->orders.end() ? QString() : text(it->second, "status");
    });
}

// Ids come out in ascending order, as the map keeps them.
QList<qint64> DemoRepair::orderIds() const
{
    return m_core.locked([this] {
        QList<qint64> out;
        for (const auto& [id, o] : m_data->orders)
            out.append(id);
        return out;
    });
}

// Finds the lowest id in the given status, the oldest report when ids were handed out in order.
// Zero means none; it cannot be mistaken for an order, since loading refuses ids below 1 and new
// ids start at 1.
qint64 DemoRepair::firstOrderIn(const QString& status) const
{
    return m_core.locked([this, &status] {
        for (const auto& [id, o] : m_data->orders)
            if (text(o, "status") == status)
                return id;
        // Spelled as qint64 because both returns of the lambda must deduce the same type; a plain
        // 0 would be an int and would not compile.
        return qint64(0);
    });
}

// Loads the orders first and registers routes afterwards, so a handler never meets half-filled
// data. Unusable data throws before any route of this feature exists.
std::shared_ptr<DemoFeature> makeRepairDemo(DemoCore& core)
{
    auto data = std::make_shared<RepairData>();
    RepairData& s = *data;
    s.core = &core;
    const DJson orders = core.loadData(QStringLiteral("repair.json"));
    if (!orders.is_array())
        throw std::runtime_error("demo data: repair.json must hold a list of orders");
    for (const DJson& o : orders) {
        // Works on a copy, because the history and the rated flag are taken out of the order and
        // kept apart. The order sent to clients then carries neither.
        DJson order = o;
        const qint64 id = integer(order, "id");
        if (id <= 0)
            throw std::runtime_error("demo data: an order without id");
        DJson history = order.contains("progress") ? order["progress"] : DJson::array();
        order.erase("progress");
        if (order.value("rated", false) == true)
            s.rated.insert(id);
        order.erase("rated");
        // Ids in the data file are overwritten. Two orders with histories of three and two entries
        // get 1 to 3 and 4 to 5, and the first entry written later gets 6.
        for (DJson& p : history)
            p["id"] = s.nextProgressId++;
        // The moves come after the last read of the history and the order. If an id appears twice
        // in the file, the later entry replaces the earlier order and its history.
        s.progress[id] = std::move(history);
        s.orders[id] = std::move(order);
        // Works for ids in any sequence: 3, 12 and 7 leave the counter at 4, then 13, then 13. An
        // empty file leaves it at 1.
        s.nextOrderId = std::max(s.nextOrderId, id + 1);
    }

    using Handler = std::function<FakeResponse(RepairData&, const DJson& user, const FakeRequest&)>;
    // The registered handler holds its own share of the data, which therefore lives as long as the
    // route does. The data points back to the core with a plain pointer, so the two do not keep
    // each other alive.
    auto route = [&core, data](const QByteArray& method, const QString& path, Handler h) {
        core.route(method, path, [data, h](const DJson& user, const FakeRequest& req) { return h(*data, user, req); });
    };
    // Who may send each write: the roles whose pages offer it. Reporting is open to every role
    // but the two repair-shop ones; the shop's pages (intake queue, quote and progress forms)
    // and the driver's trial acceptance also let admin, ops and dept_leader in; the dispatcher
    // decides alone on the detail page; the section level (leader, admin, ops) approves and
    // marks urgent, the division level (dept_leader, ops, and admin on its queue) approves.
    // A driver or a shop acts on its own orders only (checked by the change itself).
    const char* refused = "无权操作此工单";
    // Role names are separated by spaces, and the same set serves the shop's four steps.
    const char* shopPages = "repair_shop admin ops dept_leader";
    // The paths must match the ones registered below, where the star stands for the order id. The
    // table judges the role alone; whether this particular order belongs to the user is decided
    // later by visibleTo.
    core.admitWrites({
        {"POST", "/repair/report", "driver applicant leader safety_officer dispatcher admin ops dept_leader", "无权报修"},
        {"POST", "/repair/dispatcher-approve/*", "dispatcher", refused},
        {"POST", "/repair/dispatcher-review-quote/*", "dispatcher", refused},
        {"POST", "/repair/accept-order/*", shopPages, refused},
        {"POST", "/repair/submit-quote/*", shopPages, refused},
        {"POST", "/repair/update-progress/*", shopPages, refused},
        {"POST", "/repair/complete/*", shopPages, refused},
        {"POST", "/repair/approve/*", "leader admin ops", refused},
        {"POST", "/repair/dept-approve/*", "dept_leader ops admin", refused},
        {"POST", "/repair/urgent/*", "leader admin ops", refused},
        {"POST", "/repair/accept/*", "driver admin ops dept_leader", refused},
    });

    // An order change: id from the path, the status it must be in; on success the order is
    // stamped and an order_updated event goes out.
    using Change = std::function<FakeResponse(RepairData&, const DJson& user, DJson& order, const DJson& body)>;
    auto change = [route](const QString& prefix, QStringList fromStatus, Change c) {
        // The step receives the stored order itself and nothing is rolled back. Each step must
        // therefore finish its checks before its first assignment.
        route("POST", prefix + QLatin1Char('*'),
              [prefix, fromStatus, c](RepairData& s, const DJson& user, const FakeRequest& req) {
            bool ok = false;
            // The request path starts with "/api", which the prefix lacks, hence the extra 4. For
            // "/repair/accept-order/" that skips 21 + 4 characters of
            // "/api/repair/accept-order/12" and leaves "12". Text that is not a number, such as
            // "12x", clears ok and is answered as a missing order.
            const qint64 id = req.path.mid(prefix.size() + 4).toLongLong(&ok);
            auto it = s.orders.find(id);
            if (!ok || it == s.orders.end())
                return envelope(nullptr, 404, QStringLiteral("工单不存在"));
            if (!visibleTo(it->second, user))
                return envelope(nullptr, 403, QStringLiteral("无权操作此工单"));
            // An empty list allows any status; the urgent mark uses that.
            if (!fromStatus.isEmpty() && !fromStatus.contains(text(it->second, "status")))
                return envelope(nullptr, 400, QStringLiteral("工单当前状态不允许此操作"));
            // Has to be a copy taken before the step runs, since the step overwrites the status in
            // place.
            const QString before = text(it->second, "status");
            FakeResponse answer = c(s, user, it->second, bodyOf(req));
            it->second["updated_at"] = utf8(s.core->stamp());
            // Comparing the two statuses keeps a change that leaves the status alone, such as the
            // urgent mark, from announcing the order a second time.
            if (text(it->second, "status") != before)
                handOverOrder(*s.core, it->second);
            s.pushUpdated(id);
            return answer;
        });
    };

    // ---- repair reads ----
    // The dashboard's repair figures, from the orders as they stand: per status, those waiting
    // at each approval, those under repair and this month's reports.
    core.addDashboardSource([data](DJson& figures) {
        // Matched as a prefix of created_at: in May 2024 the prefix is "2024-05", so a report
        // stamped on any day of that month counts. The source gets no user, so the figures cover
        // all orders and not just the visible ones.
        const QString month = data->core->today().toString(QStringLiteral("yyyy-MM"));
        DJson byStatus = DJson::object();
        qint64 inMonth = 0;
        for (const auto& [id, o] : data->orders) {
            const std::string status = utf8(text(o, "status"));
            // The typed zero is the starting count for a status met for the first time.
            byStatus[status] = byStatus.value(status, qint64(0)) + 1;
            inMonth += text(o, "created_at").startsWith(month);
        }
        figures["repairStats"] = byStatus;
        // A status without orders is absent from byStatus, so the default makes these figures 0
        // instead of leaving them out.
        figures["repairingCount"] = byStatus.value("repairing", qint64(0));
        figures["pendingApprovalCount"] = byStatus.value("pending_approval", qint64(0));
        figures["pendingDeptApprovalCount"] = byStatus.value("pending_dept_approval", qint64(0));
        figures["monthCount"] = inMonth;
    });

    // Same work as shop-orders below; the difference lies in the caller, as visibleTo narrows a
    // driver to their own reports and a shop account to its shop.
    route("GET", QStringLiteral("/repair/my-orders"), [](RepairData& s, const DJson& u, const FakeRequest& req) {
        return envelope(ordersWhere(s, u, statusFilter(req)));
    });
    route("GET", QStringLiteral("/repair/shop-orders"), [](RepairData& s, const DJson& u, const FakeRequest& req) {
        return envelope(ordersWhere(s, u, statusFilter(req)));
    });
    route("GET", QStringLiteral("/repair/pending-accept"), [](RepairData& s, const DJson& u, const FakeRequest&) {
        return envelope(ordersWhere(s, u, statusIs("pending_accept")));
    });
    route("GET", QStringLiteral("/repair/pending-approval"), [](RepairData& s, const DJson& u, const FakeRequest&) {
        return envelope(ordersWhere(s, u, statusIs("pending_approval")));
    });
    route("GET", QStringLiteral("/repair/pending-dept-approval"), [](RepairData& s, const DJson& u, const FakeRequest&) {
        return envelope(ordersWhere(s, u, statusIs("pending_dept_approval")));
    });
    route("GET", QStringLiteral("/repair/pending-dispatcher"), [](RepairData& s, const DJson& u, const FakeRequest&) {
        // The dispatcher acts at two points, on a report and on a quote, and both wait in this one
        // queue.
        DJson list = ordersWhere(s, u, [](const DJson& o) {
            const QString st = text(o, "status");
            return st == u"pending_dispatcher" || st == u"pending_dispatcher_review";
        });
        // Marks the copies in the list, not the stored orders, so the tag does not show up in
        // other answers.
        for (DJson& o : list)
            o["source"] = "internal";
        // Rows from other features are appended as they come, so the newest-first order holds for
        // the repair part but not across the whole list.
        for (const auto& source : s.core->dispatcherQueueSources())
            for (const DJson& o : source(u))
                list.push_back(o);
        return envelope(list);
    });
    route("GET", QStringLiteral("/repair/all-orders"), [](RepairData& s, const DJson& u, const FakeRequest& req) {
        const QString keyword = req.queryValue(QStringLiteral("keyword"));
        const auto byStatus = statusFilter(req);
        // Status and keyword must both match; for the keyword a hit in any one of the four fields
        // is enough, ignoring case.
        DJson all = ordersWhere(s, u, [&](const DJson& o) {
            if (!byStatus(o))
                return false;
            if (keyword.isEmpty())
                return true;
            for (const char* key : {"order_no", "plate_number", "fault_description", "driver_name"})
                if (text(o, key).contains(keyword, Qt::CaseInsensitive))
                    return true;
            return false;
        });
        // Paging comes last, so that pages are cut from the matching orders and not from the full
        // list.
        return envelope(pageOf(all, req));
    });
    route("GET", QStringLiteral("/repair/detail/*"), [](RepairData& s, const DJson& u, const FakeRequest& req) {
        // Text that is not a number turns into 0, which no order has, and so ends in the 404
        // below.
        const qint64 id = req.path.mid(int(qstrlen("/api/repair/detail/"))).toLongLong();
        const auto it = s.orders.find(id);
        // An order the user may not see is answered like a missing one, whereas the order changes
        // tell the two apart with a 403. This check must stay ahead of detail(), which has none.
        if (it == s.orders.end() || !visibleTo(it->second, u))
            return envelope(nullptr, 404, QStringLiteral("工单不存在"));
        return envelope(s.detail(id));
    });
    route("GET", QStringLiteral("/repair/dispatcher-signature"), [](RepairData& s, const DJson& u, const FakeRequest&) {
        const QString sig = s.signatures.value(integer(u, "id"));
        // Null tells the page that this dispatcher has not yet signed a quote since the server
        // started.
        return envelope(sig.isEmpty() ? DJson(nullptr) : DJson{{"signature", utf8(sig)}});
    });

    // ---- repair writes: the order's road ----
    route("POST", QStringLiteral("/repair/report"), [](RepairData& s, const DJson& user, const FakeRequest& req) {
        const DJson body = bodyOf(req);
        const DJson* vehicle = s.core->vehicle(integer(body, "vehicle_id"));
        if (!vehicle)
            return envelope(nullptr, 400, QStringLiteral("请选择车辆"));
        // Trimmed for the test alone: a description of blanks is refused, but an accepted one is
        // stored as typed.
        if (text(body, "fault_description").trimmed().isEmpty())
            return envelope(nullptr, 400, QStringLiteral("请填写故障描述"));
        // Held by reference because the shop pointer below points into this list.
        const DJson& shops = s.core->shops();
        const DJson* shop = findById(shops, integer(body, "repair_shop_id"));
        // An unknown or absent shop id falls back to the first shop. With no shops at all the
        // order gets a null shop id and an empty name.
        if (!shop && !shops.empty())
            shop = &shops.front();
        // Taken after the checks, so a refused report uses up no number.
        const qint64 id = s.nextOrderId++;
        // Order 42 reported on 17 May 2024 becomes WX202405170042. The last part is the order id,
        // so it does not restart each day, and ids above 9999 simply make the number longer.
        const QString orderNo = QStringLiteral("WX%1%2")
                                    .arg(s.core->today().toString(QStringLiteral("yyyyMMdd")))
                                    .arg(id, 4, 10, QLatin1Char('0'));
        // The reporter is entered as the driver even when another role reports, so later notices
        // to the driver reach that account. The null reject_reason matters: it marks the order as
        // a fresh report for the dispatcher's step.
        DJson order{{"id", id},
                    {"order_no", utf8(orderNo)},
                    {"vehicle_id", integer(*vehicle, "id")},
                    {"plate_number", utf8(text(*vehicle, "plate_number"))},
                    {"vehicle_type", utf8(text(*vehicle, "vehicle_type"))},
                    {"driver_id", integer(user, "id")},
                    {"driver_name", utf8(text(user, "name"))},
                    {"driver_phone", utf8(text(user, "phone"))},
                    {"repair_shop_id", shop ? DJson(integer(*shop, "id")) : DJson(nullptr)},
                    {"repair_shop_name", shop ? utf8(text(*shop, "name")) : ""},
                    {"dept_name", utf8(text(user, "dept_name"))},
                    {"fault_description", utf8(text(body, "fault_description"))},
                    {"fault_images", stringArray(body, "fault_images")},
                    {"status", "pending_dispatcher"},
                    {"reject_reason", nullptr},
                    {"is_urgent", 0},
                    {"created_at", utf8(s.core->stamp())},
                    {"updated_at", utf8(s.core->stamp())}};
        // A report does not pass through the change helper, so it sends its own notice and event.
        // The notice comes before the move below, which empties the local order.
        handOverOrder(*s.core, order);
        s.orders[id] = std::move(order);
        s.progress[id] = DJson::array();
        s.pushUpdated(id);
        return envelope(DJson{{"id", id}, {"order_no", utf8(orderNo)}}, 200, QStringLiteral("报修成功"));
    });

    // A missing flag counts as a refusal, and the steps below then ask for a reason.
    auto approved = [](const DJson& body) { return body.value("approved", false) == true; };
    // Trimmed, so that a reason made of blanks is treated as none.
    auto reason = [](const DJson& body) { return text(body, "reject_reason").trimmed(); };

    // The dispatcher passes a new report to the shop, or refuses it; an order the section sent
    // back (with a reason) is either passed on again or returned to the shop for a new quote.
    change(QStringLiteral("/repair/dispatcher-approve/"), {QStringLiteral("pending_dispatcher")},
           [approved, reason](RepairData& s, const DJson& u, DJson& o, const DJson& body) {
               // The status pending_dispatcher has two meanings, and the reason tells them apart:
               // a fresh report has none, while an order sent back by the section level always
               // carries one. It is read first because both branches overwrite the field.
               const bool returned = !text(o, "reject_reason").isEmpty();
               if (approved(body)) {
                   // A returned order already has a shop and a quote, so it skips those steps and
                   // goes straight back to the section level.
                   o["status"] = returned ? "pending_approval" : "pending_accept";
                   o["reject_reason"] = nullptr;
                   s.addProgress(integer(o, "id"), u, QStringLiteral("approved"), QStringLiteral("调度员审批通过"));
               } else {
                   if (reason(body).isEmpty())
                       return envelope(nullptr, 400, QStringLiteral("请填写驳回原因"));
                   // Refusing a fresh report ends it: apart from the urgent mark, no change starts
                   // from cancelled. A returned order becomes rejected, from which the shop can
                   // quote again.
                   o["status"] = returned ? "rejected" : "cancelled";
                   o["reject_reason"] = utf8(reason(body));
                   s.addProgress(integer(o, "id"), u, QStringLiteral("rejected"), reason(body));
               }
               return envelope(nullptr, 200, QStringLiteral("操作成功"));
           });
    change(QStringLiteral("/repair/accept-order/"), {QStringLiteral("pending_accept")},
           [](RepairData& s, const DJson& u, DJson& o, const DJson&) {
               o["status"] = "pending_quote";
               s.addProgress(integer(o, "id"), u, QStringLiteral("accepted_order"), QStringLiteral("修理厂已接单"));
               return envelope(nullptr, 200, QStringLiteral("接单成功"));
           });
    // Also open to rejected orders, so a new quote overwrites the figures of the refused one and
    // goes through the whole review again.
    change(QStringLiteral("/repair/submit-quote/"), {QStringLiteral("pending_quote"), QStringLiteral("rejected")},
           [](RepairData& s, const DJson& u, DJson& o, const DJson& body) {
               const double amount = body.value("quote_amount", 0.0);
               // An absent amount reads as 0 and is refused along with negative ones. Written as a
               // negated comparison, the test would refuse NaN too.
               if (!(amount > 0))
                   return envelope(nullptr, 400, QStringLiteral("报价金额必须大于0"));
               // The total is stored as sent; the separate costs are not added up against it.
               o["quote_amount"] = amount;
               o["parts_cost"] = body.value("parts_cost", 0.0);
               o["labor_cost"] = body.value("labor_cost", 0.0);
               o["hours_cost"] = body.value("hours_cost", 0.0);
               // Stored as the server keeps it: the parts list as JSON text.
               o["parts_list"] = body.value("parts_list", DJson::array()).dump();
               o["quote_detail"] = body.value("quote_detail", "");
               o["estimated_days"] = body.value("estimated_days", 0);
               o["damage_photos"] = stringArray(body, "damage_photos");
               o["status"] = "pending_dispatcher_review";
               // The reason belonged to the previous quote and would otherwise stay on the new
               // one.
               o["reject_reason"] = nullptr;
               // Shown with two decimals: 1234.5 is written as 1234.50.
               s.addProgress(integer(o, "id"), u, QStringLiteral("quote_submitted"),
                             QStringLiteral("报价 %1 元").arg(amount, 0, 'f', 2));
               return envelope(nullptr, 200, QStringLiteral("报价已提交"));
           });
    change(QStringLiteral("/repair/dispatcher-review-quote/"), {QStringLiteral("pending_dispatcher_review")},
           [approved, reason](RepairData& s, const DJson& u, DJson& o, const DJson& body) {
               if (approved(body)) {
                   const QString sig = text(body, "signature");
                   // Tested before anything is written, so an unsigned approval leaves status and
                   // fields as they were.
                   if (sig.isEmpty())
                       return envelope(nullptr, 400, QStringLiteral("请签名"));
                   o["dispatcher_review_signature"] = utf8(sig);
                   o["dispatcher_signature"] = utf8(sig);
                   o["dispatcher_reviewed_at"] = utf8(s.core->stamp());
                   o["inquiry_price"] = body.value("inquiry_price", 0.0);
                   o["inquiry_notes"] = body.value("inquiry_notes", "");
                   o["status"] = "pending_approval";
                   // Kept per dispatcher for the dispatcher-signature route; a later approval
                   // replaces the earlier signature.
                   s.signatures.insert(integer(u, "id"), sig);
                   s.addProgress(integer(o, "id"), u, QStringLiteral("approved"), QStringLiteral("调度员审核报价通过"));
               } else {
                   if (reason(body).isEmpty())
                       return envelope(nullptr, 400, QStringLiteral("请填写驳回原因"));
                   // Goes directly to the shop, which may then submit a new quote.
                   o["status"] = "rejected";
                   o["reject_reason"] = utf8(reason(body));
                   s.addProgress(integer(o, "id"), u, QStringLiteral("rejected"), reason(body));
               }
               return envelope(nullptr, 200, QStringLiteral("操作成功"));
           });
    change(QStringLiteral("/repair/approve/"), {QStringLiteral("pending_approval")},
           [approved, reason](RepairData& s, const DJson& u, DJson& o, const DJson& body) {
               if (approved(body)) {
                   // This also ensures that the key exists before body["signature"] is read below.
                   if (text(body, "signature").isEmpty())
                       return envelope(nullptr, 400, QStringLiteral("请签名"));
                   o["leader_signature"] = body["signature"];
                   o["status"] = "pending_dept_approval";
                   o["reject_reason"] = nullptr;
                   s.addProgress(integer(o, "id"), u, QStringLiteral("approved"), QStringLiteral("科级审批通过"));
               } else {
                   if (reason(body).isEmpty())
                       return envelope(nullptr, 400, QStringLiteral("请填写驳回原因"));
                   // Back to the dispatcher, who re-checks it or returns it to the shop.
                   o["status"] = "pending_dispatcher";
                   // More than a text to show: together with pending_dispatcher it tells the
                   // dispatcher's step that this is a returned order. Without it the order would
                   // pass for a new report and be sent to the shop for acceptance again.
                   o["reject_reason"] = utf8(reason(body));
                   s.addProgress(integer(o, "id"), u, QStringLiteral("rejected"), reason(body));
               }
               return envelope(nullptr, 200, QStringLiteral("操作成功"));
           });
    change(QStringLiteral("/repair/dept-approve/"), {QStringLiteral("pending_dept_approval")},
           [approved, reason](RepairData& s, const DJson& u, DJson& o, const DJson& body) {
               if (approved(body)) {
                   if (text(body, "signature").isEmpty())
                       return envelope(nullptr, 400, QStringLiteral("请签名"));
                   o["dept_signature"] = body["signature"];
                   o["status"] = "approved";
                   o["reject_reason"] = nullptr;
                   s.addProgress(integer(o, "id"), u, QStringLiteral("approved"), QStringLiteral("处室审批通过"));
               } else {
                   if (reason(body).isEmpty())
                       return envelope(nullptr, 400, QStringLiteral("请填写驳回原因"));
                   // Back to the section level, which decides again.
                   o["status"] = "pending_approval";
                   // The section level decides anew, so its earlier signature must not stand for
                   // the new decision.
                   o["leader_signature"] = nullptr;
                   // Stays visible while the section level decides; its approval clears the reason
                   // and its refusal replaces it.
                   o["reject_reason"] = utf8(reason(body));
                   s.addProgress(integer(o, "id"), u, QStringLiteral("rejected"), reason(body));
               }
               return envelope(nullptr, 200, QStringLiteral("操作成功"));
           });
    // The empty status list lets an order be marked at any stage. Marking it twice leaves the flag
    // at 1 but adds a second history entry.
    change(QStringLiteral("/repair/urgent/"), {},
           [](RepairData& s, const DJson& u, DJson& o, const DJson&) {
               o["is_urgent"] = 1;
               s.addProgress(integer(o, "id"), u, QStringLiteral("urgent"), QStringLiteral("标记加急"));
               return envelope(nullptr, 200, QStringLiteral("已标记加急"));
           });
    change(QStringLiteral("/repair/update-progress/"), {QStringLiteral("approved"), QStringLiteral("repairing")},
           [](RepairData& s, const DJson& u, DJson& o, const DJson& body) {
               if (text(body, "content").trimmed().isEmpty())
                   return envelope(nullptr, 400, QStringLiteral("请填写进度说明"));
               // The first update moves an approved order into repair; later ones keep the status
               // and just add to the history.
               o["status"] = "repairing";
               s.addProgress(integer(o, "id"), u, QStringLiteral("progress_update"), text(body, "content"),
                             stringArray(body, "images"));
               return envelope(nullptr, 200, QStringLiteral("进度已更新"));
           });
    // Takes orders under repair alone, so at least one progress update has to come between the
    // approval and the completion.
    change(QStringLiteral("/repair/complete/"), {QStringLiteral("repairing")},
           [](RepairData& s, const DJson& u, DJson& o, const DJson& body) {
               if (text(body, "content").trimmed().isEmpty())
                   return envelope(nullptr, 400, QStringLiteral("请填写完工说明"));
               // The photos are stored twice, on the order and with the history entry written
               // below.
               o["new_photos"] = stringArray(body, "new_photos");
               o["status"] = "completed";
               s.addProgress(integer(o, "id"), u, QStringLiteral("completed"), text(body, "content"),
                             stringArray(body, "new_photos"));
               return envelope(nullptr, 200, QStringLiteral("已完工"));
           });
    change(QStringLiteral("/repair/accept/"), {QStringLiteral("completed")},
           [](RepairData& s, const DJson& u, DJson& o, const DJson& body) {
               if (text(body, "content").trimmed().isEmpty())
                   return envelope(nullptr, 400, QStringLiteral("请填写验收意见"));
               // The end of the road, and the status that makes the order due for a rating by its
               // driver.
               o["status"] = "accepted";
               s.addProgress(integer(o, "id"), u, QStringLiteral("accepted"), text(body, "content"));
               return envelope(nullptr, 200, QStringLiteral("验收成功"));
           });

    // ---- ratings: a driver owes one for each accepted order of theirs ----
    // Other features' ratings join the list and are taken by their own types.
    route("GET", QStringLiteral("/ratings/todo"), [](RepairData& s, const DJson& u, const FakeRequest&) {
        DJson out = DJson::array();
        // Asked for every role, ahead of the driver test below, so other features can give tasks
        // to users who are not drivers.
        for (const DemoRatingSource& source : s.core->ratingSources())
            for (const DJson& task : source.todo(u))
                out.push_back(task);
        if (text(u, "role") != u"driver")
            return envelope(out);
        // An order drops out of the list once its id is in the rated set. The deadline is not
        // stored but counted from the day of the request: asked on 17 May, it reads 24 May.
        for (const auto& [id, o] : s.orders)
            if (integer(o, "driver_id") == integer(u, "id") && text(o, "status") == u"accepted" && !s.rated.contains(id))
                out.push_back(DJson{{"biz_type", "repair"},
                                    {"biz_id", id},
                                    {"order_no", utf8(text(o, "order_no"))},
                                    {"target_name", utf8(text(o, "repair_shop_name"))},
                                    {"deadline", utf8(s.core->today().addDays(7).toString(Qt::ISODate))}});
        return envelope(out);
    });
    route("POST", QStringLiteral("/ratings"), [](RepairData& s, const DJson& u, const FakeRequest& req) {
        const DJson body = bodyOf(req);
        // The first source that claims the type takes over completely, including its own checks
        // and answer; the repair rules below then do not run.
        for (const DemoRatingSource& source : s.core->ratingSources())
            if (source.types.contains(text(body, "biz_type")))
                return source.submit(u, body);
        const qint64 id = integer(body, "biz_id");
        const auto it = s.orders.find(id);
        // The order of the tests matters: the iterator is compared with end() before the driver
        // and the status are read through it. Unknown orders, other drivers' orders and unfinished
        // ones get the same answer.
        if (text(body, "biz_type") != u"repair" || it == s.orders.end() || integer(it->second, "driver_id") != integer(u, "id")
            || text(it->second, "status") != u"accepted")
            return envelope(nullptr, 400, QStringLiteral("该业务无需评价"));
        if (s.rated.contains(id))
            return envelope(nullptr, 400, QStringLiteral("已评价过"));
        // An empty text means the scores are acceptable. The check stands before the insert, so a
        // refused rating can be sent again.
        if (const QString refusal = ratingDimsError(body); !refusal.isEmpty())
            return envelope(nullptr, 400, refusal);
        // Just the fact that the order was rated is kept here, not the scores.
        s.rated.insert(id);
        return envelope(nullptr, 200, QStringLiteral("评价成功"));
    });

    // The routes hold their own share of the data, so they keep working even if the caller lets go
    // of this object.
    return std::make_shared<DemoRepair>(core, data);
}
