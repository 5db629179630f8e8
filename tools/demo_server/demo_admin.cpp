// The administration resources (admin.json): the dashboard (each feature adds the figures of
// its own lists; admin.json gives those of features the demo does not serve), the users (the
// accounts of the core and the crews' drivers without an account, then what was added or
// deleted here), the repair shops (the core's list, shared with the fault report),
// departments, settings, backups, and the export rows and cost report built from the demo
// orders (repair.json as it was at start). Changes stay in memory.
#include "demo_core.h"
#include "models/repair_order.h"

#include <QDateTime>
#include <algorithm>
#include <QMap>
#include <QUrlQuery>
#include <QVariant>
#include <stdexcept>

using namespace demo;

namespace {

// State shared by the handlers below. makeAdminDemo() fills it once and requests then change it in
// place. Repair shops and vehicles are not held here: handlers reach those through the core, so
// other features see the same records.
class DemoAdmin final : public DemoFeature {
public:
    DJson dashboard;
    DJson departments = DJson::array();
    DJson config = DJson::object();
    DJson backups = DJson::array();
    DJson users = DJson::array();
    DJson orders = DJson::array();
    // Ids for records added at run time. nextUserId is raised above the highest loaded user id
    // during setup; nextShopId simply counts up from 100.
    qint64 nextUserId = 100;
    qint64 nextShopId = 100;
    // Read and replaced only by the change-password handler.
    std::string password = "demo123";
};

// Decodes percent escapes, so a Chinese keyword can be compared with stored text. A missing key
// gives an empty string, which the callers treat as no filter.
QString adminQueryValue(const FakeRequest& req, const char* key)
{
    return req.query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
}

// The shop as the administration lists it; the core's records carry "phone" for the contact.
DJson adminShop(const DJson& s)
{
    DJson out = DJson::object();
    out["id"] = s.value("id", DJson(0));
    out["name"] = s.value("name", DJson(""));
    // A shop added or edited here has the contact fields, while a core record may lack them. A
    // record with only id, name and phone "123" is listed with an empty contact person,
    // contact_phone "123" and a null remark.
    out["contact_person"] = s.contains("contact_person") ? s["contact_person"] : DJson("");
    out["contact_phone"] = s.contains("contact_phone") ? s["contact_phone"] : s.value("phone", DJson(""));
    // Without a remark the address takes its place, and null when there is neither.
    out["remark"] = s.contains("remark") ? s["remark"] : s.value("address", DJson(nullptr));
    out["status"] = 1;
    return out;
}

// Linear search by id. An id that no department has gives an empty string, not an error.
QString deptNameOf(const DemoAdmin& a, qint64 id)
{
    for (const DJson& d : a.departments)
        if (integer(d, "id") == id)
            return text(d, "name");
    return {};
}

// The filters of an export: the query of a read, or the JSON body of a spreadsheet post (ids
// as numbers there), as one set of texts by key.
using ExportKeys = QMap<QString, QString>;

ExportKeys exportKeys(const FakeRequest& req)
{
    ExportKeys keys;
    if (req.method != "POST") {
        // insert() replaces an earlier entry, so the last value wins when a key is repeated in the
        // query.
        for (const auto& [key, value] : req.query.queryItems(QUrl::FullyDecoded))
            keys.insert(key, value);
        return keys;
    }
    const DJson body = bodyOf(req);
    // A body that is not an object leaves the map empty, which means an unfiltered export. Numbers
    // go through dump(), so 5 becomes "5" and compares equal to the text of the same id in a
    // query.
    if (body.is_object())
        for (auto it = body.begin(); it != body.end(); ++it)
            keys.insert(QString::fromStdString(it.key()),
                        it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump()));
    return keys;
}

// All the filters must hold. Dates and status are ignored when empty, but the other keys count as
// soon as they are present: an empty repair_shop_id matches no order. A caller that wants every
// shop, department or vehicle type leaves the key out.
bool orderMatches(const DemoAdmin& a, const DJson& o, const ExportKeys& keys)
{
    // The first ten characters of an ISO timestamp are its day. Days written as yyyy-MM-dd sort as
    // text in calendar order, so plain string comparison works, and both ends of the range are
    // included.
    const QString date = text(o, "created_at").left(10);
    if (!keys.value("date_from").isEmpty() && date < keys.value("date_from"))
        return false;
    if (!keys.value("date_to").isEmpty() && date > keys.value("date_to"))
        return false;
    if (keys.contains("repair_shop_id") && QString::number(integer(o, "repair_shop_id")) != keys.value("repair_shop_id"))
        return false;
    // Orders are compared by department name, so the id from the filter is first translated into a
    // name.
    if (keys.contains("department_id") && text(o, "dept_name") != deptNameOf(a, keys.value("department_id").toLongLong()))
        return false;
    if (!keys.value("status").isEmpty() && text(o, "status") != keys.value("status"))
        return false;
    // A substring match, case-sensitive as QString::contains() is by default.
    if (keys.contains("plate_keyword") && !text(o, "plate_number").contains(keys.value("plate_keyword")))
        return false;
    if (keys.contains("driver_keyword") && !text(o, "driver_name").contains(keys.value("driver_keyword")))
        return false;
    if (keys.contains("vehicle_type") && text(o, "vehicle_type") != keys.value("vehicle_type"))
        return false;
    return true;
}

// Reduces an order to the fields the export shows. Missing texts become null and missing amounts
// 0, so every row has the same keys.
DJson exportRow(const DJson& o)
{
    DJson row = DJson::object();
    for (const char* key : {"order_no", "plate_number", "vehicle_type", "driver_name", "dept_name", "repair_shop_name",
                            "status", "fault_description"})
        row[key] = o.value(key, DJson(nullptr));
    // Two cases end in 0.0: the default of value() covers an absent key, the is_null() test one
    // that is stored as null.
    for (const char* key : {"quote_amount", "parts_cost", "labor_cost", "hours_cost"})
        row[key] = o.value(key, DJson(0.0)).is_null() ? DJson(0.0) : o.value(key, DJson(0.0));
    row["report_date"] = o.value("created_at", DJson(nullptr));
    return row;
}

// Builds the item rows and their totals in one pass, so the summary always describes exactly the
// rows returned. Orders without a quote are left out here, although exportOrders() lists them.
DJson costReport(const DemoAdmin& a, const ExportKeys& keys)
{
    DJson items = DJson::array();
    double total = 0, parts = 0, labor = 0, hours = 0;
    DJson byShop = DJson::object(), byDept = DJson::object();
    const QString type = keys.value("dept_type");
    for (const DJson& o : a.orders) {
        // The null test also protects the conversion to double below, which throws on null.
        if (!orderMatches(a, o, keys) || o.value("quote_amount", DJson(nullptr)).is_null())
            continue;
        // Asking for external departments therefore yields no items and totals of 0.
        if (type == u"external")
            continue; // every demo order is internal
        const double amount = o["quote_amount"].get<double>();
        DJson item = exportRow(o);
        // Two fields beyond exportRow(), which the cost spreadsheet shows as its first columns.
        item["source"] = "内部";
        item["vehicle_name"] = o.value("plate_number", DJson(""));
        items.push_back(item);
        total += amount;
        parts += o.value("parts_cost", DJson(0.0)).get<double>();
        labor += o.value("labor_cost", DJson(0.0)).get<double>();
        hours += o.value("hours_cost", DJson(0.0)).get<double>();
        // Each order is added once to its shop and once to its department. Two orders of one shop
        // quoted at 100 and 250 leave that shop with count 2 and totalAmount 350.
        for (auto [groups, key] : {std::pair{&byShop, "repair_shop_name"}, std::pair{&byDept, "dept_name"}}) {
            // Orders without a name share one group, so the group amounts still add up to the
            // total.
            const std::string name = utf8(text(o, key).isEmpty() ? QStringLiteral("未指定") : text(o, key));
            // operator[] creates a null entry the first time a name appears. It has to be set up
            // before the counters are read.
            DJson& g = (*groups)[name];
            if (g.is_null())
                g = DJson{{"count", 0}, {"totalAmount", 0.0}};
            g["count"] = g["count"].get<qint64>() + 1;
            g["totalAmount"] = g["totalAmount"].get<double>() + amount;
        }
    }
    // The count is taken from items here, before the next statement moves them into the result.
    DJson summary = DJson{{"totalAmount", total},      {"totalParts", parts}, {"totalLabor", labor},
                          {"totalHours", hours},       {"count", qint64(items.size())},
                          {"byShop", std::move(byShop)}, {"byDept", std::move(byDept)}};
    return DJson{{"items", std::move(items)}, {"summary", std::move(summary)}};
}

// Keeps the order of the data file and includes orders that have no quote yet.
DJson exportOrders(const DemoAdmin& a, const ExportKeys& keys)
{
    DJson list = DJson::array();
    for (const DJson& o : a.orders)
        if (orderMatches(a, o, keys))
            list.push_back(exportRow(o));
    return list;
}

// A column of an exported workbook: its title and its cell of a row.
struct ExportColumn {
    // Only the pointer is kept, so the title must outlive the column; the callers pass string
    // literals. The text is read as UTF-8 when the header row is written.
    const char* title;
    std::function<QVariant(const DJson& row)> cell;
};

// The lambda stores the key as a pointer, so it too must be a literal or live as long as the
// column.
ExportColumn textColumn(const char* key, const char* title)
{
    return {title, [key](const DJson& r) { return QVariant(text(r, key)); }};
}

// An amount in yuan as a number cell, 0 when the order has none; the sum of several keys.
ExportColumn amountColumn(std::initializer_list<const char*> keys, const char* title)
{
    // An initializer_list does not own its elements, so the keys are copied into a list that the
    // lambda keeps for itself.
    const QList<const char*> summed(keys);
    return {title, [summed](const DJson& r) {
                double sum = 0;
                for (const char* key : summed)
                    if (r.contains(key) && r[key].is_number())
                        sum += r[key].get<double>();
                return QVariant(sum);
            }};
}

// The status as the pages name it ("已完成", not "accepted").
ExportColumn statusColumn(const char* title)
{
    return {title, [](const DJson& r) { return QVariant(repairStatusLabel(text(r, "status"))); }};
}

// Writes the header as the first line, then one line per row. Titles and cells are taken from the
// same column list in the same order, so adding or moving a column needs a change in one place
// only.
FakeResponse exportWorkbook(const QString& sheet, const QList<ExportColumn>& columns, const DJson& rows)
{
    QList<QVariantList> table;
    QVariantList header;
    for (const ExportColumn& column : columns)
        header << QString::fromUtf8(column.title);
    table << header;
    for (const DJson& r : rows) {
        QVariantList line;
        for (const ExportColumn& column : columns)
            line << column.cell(r);
        table << line;
    }
    return FakeResponse::bytes(workbook(sheet, table),
                               "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
}

// The figures admin.json gives (those of features the demo does not serve), then each
// feature's own, counted from the lists the dashboard opens.
DJson adminDashboardFigures(const DemoAdmin& a, const DemoCore& core)
{
    // Works on a copy, so figures written for one request do not pile up in the stored dashboard.
    // The sources run afterwards and can therefore overwrite figures from the file.
    DJson out = a.dashboard;
    for (const DemoCore::DashboardSource& source : core.dashboardSources())
        source(out);
    return out;
}

} // namespace

// Loads the data, declares who may write and registers the routes. The routes hold only a weak
// pointer to the feature, so the caller must keep the returned pointer for as long as they should
// answer. The core is captured by reference and has to outlive its handlers.
std::shared_ptr<DemoFeature> makeAdminDemo(DemoCore& core)
{
    auto feature = std::make_shared<DemoAdmin>();
    const DJson data = core.loadData(QStringLiteral("admin.json"));
    // Stops at startup with a clear message; calling value() on anything but an object would throw
    // a less helpful type error.
    if (!data.is_object())
        throw std::runtime_error("demo data: admin.json must hold an object");
    feature->dashboard = data.value("dashboard", DJson::object());
    feature->departments = data.value("departments", DJson::array());
    feature->config = data.value("config", DJson::object());
    feature->backups = data.value("backups", DJson::array());
    feature->orders = core.loadData(QStringLiteral("repair.json"));
    // The accounts were opened when the office started using the program, some weeks ago.
    const std::string opened = utf8(core.today().addDays(-45).toString(Qt::ISODate) + QStringLiteral(" 09:00:00"));
    // The accounts are copied, so adding or deleting a user through these routes changes this list
    // and not the core's accounts.
    for (const DJson& u : core.users()) {
        DJson user = DemoCore::publicUser(u);
        user["created_at"] = opened;
        feature->users.push_back(user);
    }
    // Drivers of the crews who never sign in to the app: listed like every user.
    for (const DJson& u : data.value("staff", DJson::array())) {
        DJson user = u;
        user["created_at"] = opened;
        feature->users.push_back(user);
    }
    // With a highest id of 42 the counter stays at 100; with 140 it becomes 141. New users thus
    // never repeat a loaded id.
    for (const DJson& u : feature->users)
        feature->nextUserId = std::max(feature->nextUserId, integer(u, "id") + 1);

    // Who may send each write: the roles whose pages offer it. Users are the administrators'
    // (admin, ops, dept_leader); repair shops are kept by leaders and administrators; the
    // configuration and backup pages open to admin, leader and dispatcher (and ops,
    // dept_leader); drivers are bound to vehicles by those who manage vehicles. Everyone
    // changes their own password.
    const char* refused = "无权操作";
    // Each entry repeats the method and path of a route registered below, so renaming a route
    // means changing both places.
    core.admitWrites({
        {"POST", "/admin/users/add", "admin ops dept_leader", refused},
        {"DELETE", "/admin/users/*", "admin ops dept_leader", refused},
        {"POST", "/admin/repair-shops/add", "leader admin ops dept_leader", refused},
        {"PUT", "/admin/repair-shops/*", "leader admin ops dept_leader", refused},
        {"DELETE", "/admin/repair-shops/*", "leader admin ops dept_leader", refused},
        {"POST", "/admin/config/save", "admin leader dispatcher ops dept_leader", refused},
        {"POST", "/admin/backup-db", "admin leader dispatcher ops dept_leader", refused},
        {"POST", "/admin/vehicles/bind", "admin ops dept_leader dispatcher", refused},
    });

    // The core stores the handlers. A shared pointer in each would keep the feature alive for as
    // long as the routes exist.
    std::weak_ptr<DemoAdmin> weak = feature;
    // Every handler of this file: the feature's state, or a refusal once it is gone.
    auto route = [&core, weak](const QByteArray& method, const QString& path,
                               std::function<FakeResponse(DemoAdmin&, const DJson&, const FakeRequest&)> h) {
        // lock() holds the feature for the length of the call, so the reference passed to the
        // handler stays valid while it runs.
        core.route(method, path, [weak, h](const DJson& user, const FakeRequest& req) {
            auto self = weak.lock();
            return self ? h(*self, user, req) : envelope(nullptr, 500, QStringLiteral("服务不可用"));
        });
    };

    // Counted anew on each request, so the figures follow changes made since the last one.
    route("GET", QStringLiteral("/admin/dashboard"), [&core](DemoAdmin& a, const DJson&, const FakeRequest&) {
        return envelope(adminDashboardFigures(a, core));
    });
    // The role must match exactly; the keyword may occur in either the name or the phone. An empty
    // filter lets every user through.
    route("GET", QStringLiteral("/admin/users"), [](DemoAdmin& a, const DJson&, const FakeRequest& req) {
        const QString role = adminQueryValue(req, "role");
        const QString keyword = adminQueryValue(req, "keyword");
        DJson list = DJson::array();
        for (const DJson& u : a.users) {
            if (!role.isEmpty() && text(u, "role") != role)
                continue;
            if (!keyword.isEmpty() && !text(u, "name").contains(keyword) && !text(u, "phone").contains(keyword))
                continue;
            list.push_back(u);
        }
        return envelope(list);
    });
    // Checks the name first, then the phone, and stores nothing unless both pass.
    route("POST", QStringLiteral("/admin/users/add"), [&core](DemoAdmin& a, const DJson&, const FakeRequest& req) {
        const DJson body = bodyOf(req);
        // A name of blanks only is refused, but trimming serves the check alone: the name is
        // stored as it was sent.
        if (text(body, "name").trimmed().isEmpty())
            return envelope(nullptr, 400, QStringLiteral("姓名不能为空"));
        // Only a non-empty phone has to be unique, so several users may have none.
        for (const DJson& u : a.users)
            if (!text(body, "phone").isEmpty() && text(u, "phone") == text(body, "phone"))
                return envelope(nullptr, 400, QStringLiteral("手机号已存在"));
        DJson user = DJson::object();
        user["id"] = a.nextUserId++;
        user["name"] = body.value("name", DJson(""));
        user["phone"] = body.value("phone", DJson(""));
        user["role"] = body.value("role", DJson("driver"));
        user["department_id"] = body.value("department_id", DJson(nullptr));
        const qint64 dept = integer(body, "department_id");
        // A zero id means no department and is stored as null. The name is copied now, as the list
        // shows it from the user's own record.
        user["dept_name"] = dept ? DJson(utf8(deptNameOf(a, dept))) : DJson(nullptr);
        user["repair_shop_id"] = body.value("repair_shop_id", DJson(nullptr));
        user["shop_name"] = nullptr;
        user["status"] = 1;
        user["created_at"] = utf8(core.stamp());
        a.users.push_back(user);
        return envelope(nullptr, 200, QStringLiteral("添加成功"));
    });
    // The refusals come in a fixed order: one's own account, then an administrator, then an
    // unknown id.
    route("DELETE", QStringLiteral("/admin/users/*"), [](DemoAdmin& a, const DJson& me, const FakeRequest& req) {
        // The id is the last path segment: "/admin/users/105" gives 105, and text that is not a
        // number gives 0.
        const qint64 id = req.path.section('/', -1).toLongLong();
        if (id == integer(me, "id"))
            return envelope(nullptr, 400, QStringLiteral("不能删除当前登录的账号"));
        for (auto it = a.users.begin(); it != a.users.end(); ++it) {
            if (integer(*it, "id") != id)
                continue;
            if (text(*it, "role") == u"admin")
                return envelope(nullptr, 403, QStringLiteral("管理员账号不能删除"));
            // Erasing invalidates the iterator, so the handler returns at once and does not
            // continue the loop.
            a.users.erase(it);
            return envelope(nullptr, 200, QStringLiteral("删除成功"));
        }
        return envelope(nullptr, 404, QStringLiteral("用户不存在"));
    });
    route("POST", QStringLiteral("/admin/change-password"), [](DemoAdmin& a, const DJson&, const FakeRequest& req) {
        const DJson body = bodyOf(req);
        if (utf8(text(body, "old_pwd")) != a.password)
            return envelope(nullptr, 400, QStringLiteral("原密码错误"));
        // The length is checked only after the old password has matched, so a request wrong on
        // both counts reports the old one.
        if (text(body, "new_pwd").size() < 6)
            return envelope(nullptr, 400, QStringLiteral("新密码至少6位"));
        a.password = utf8(text(body, "new_pwd")); // kept for the change dialog only; sign-in stays demo123
        return envelope(nullptr, 200, QStringLiteral("密码修改成功"));
    });

    // Reads the core's list on each request and converts the records on the way out; the stored
    // ones stay as they are.
    route("GET", QStringLiteral("/admin/repair-shops"), [&core](DemoAdmin&, const DJson&, const FakeRequest&) {
        DJson list = DJson::array();
        for (const DJson& s : core.shops())
            list.push_back(adminShop(s));
        return envelope(list);
    });
    route("POST", QStringLiteral("/admin/repair-shops/add"), [&core](DemoAdmin& a, const DJson&, const FakeRequest& req) {
        DJson body = bodyOf(req);
        if (text(body, "name").trimmed().isEmpty())
            return envelope(nullptr, 400, QStringLiteral("名称不能为空"));
        // Built field by field, so other keys in the body are not stored. The id comes from the
        // counter, whatever the body says.
        DJson shop = DJson::object();
        shop["id"] = a.nextShopId++;
        for (const char* key : {"name", "contact_person", "contact_phone", "remark"})
            shop[key] = body.value(key, DJson(""));
        // The core's records keep the contact number under "phone", so both keys must hold the
        // same value. The update handler does the same.
        shop["phone"] = shop["contact_phone"];
        core.shops().push_back(shop);
        return envelope(nullptr, 200, QStringLiteral("添加成功"));
    });
    route("PUT", QStringLiteral("/admin/repair-shops/*"), [&core](DemoAdmin&, const DJson&, const FakeRequest& req) {
        const qint64 id = req.path.section('/', -1).toLongLong();
        const DJson body = bodyOf(req);
        for (DJson& s : core.shops()) {
            if (integer(s, "id") != id)
                continue;
            // Replaces all four fields, and one missing from the body becomes empty. The caller
            // has to send the whole record, not just what changed.
            for (const char* key : {"name", "contact_person", "contact_phone", "remark"})
                s[key] = body.value(key, DJson(""));
            s["phone"] = s["contact_phone"];
            return envelope(nullptr, 200, QStringLiteral("更新成功"));
        }
        return envelope(nullptr, 404, QStringLiteral("修理厂不存在"));
    });
    // A shop that is still referred to by a user or an order cannot be deleted, which would leave
    // that reference pointing at nothing. Both checks run before the list is touched.
    route("DELETE", QStringLiteral("/admin/repair-shops/*"), [&core](DemoAdmin& a, const DJson&, const FakeRequest& req) {
        const qint64 id = req.path.section('/', -1).toLongLong();
        for (const DJson& u : a.users)
            if (integer(u, "repair_shop_id") == id)
                return envelope(nullptr, 400, QStringLiteral("该修理厂有关联账号，不能删除"));
        for (const DJson& o : a.orders)
            if (integer(o, "repair_shop_id") == id)
                return envelope(nullptr, 400, QStringLiteral("该修理厂有关联工单，不能删除"));
        // A reference to the core's own list: a copy here would leave the shop in place.
        DJson& shops = core.shops();
        for (auto it = shops.begin(); it != shops.end(); ++it) {
            if (integer(*it, "id") == id) {
                shops.erase(it);
                return envelope(nullptr, 200, QStringLiteral("删除成功"));
            }
        }
        return envelope(nullptr, 404, QStringLiteral("修理厂不存在"));
    });

    route("GET", QStringLiteral("/admin/departments"),
          [](DemoAdmin& a, const DJson&, const FakeRequest&) { return envelope(a.departments); });
    route("GET", QStringLiteral("/admin/config"),
          [](DemoAdmin& a, const DJson&, const FakeRequest&) { return envelope(a.config); });
    route("POST", QStringLiteral("/admin/config/save"), [](DemoAdmin& a, const DJson&, const FakeRequest& req) {
        // A body without "config" counts as an empty set of changes: it is answered with success
        // and alters nothing.
        const DJson values = bodyOf(req).value("config", DJson::object());
        if (!values.is_object())
            return envelope(nullptr, 400, QStringLiteral("配置格式错误"));
        // Merges instead of replacing, so settings that were not sent keep their value. Saving b =
        // 2 over a = 1, b = 1 leaves a = 1, b = 2.
        for (auto it = values.begin(); it != values.end(); ++it)
            a.config[it.key()] = it.value();
        return envelope(nullptr, 200, QStringLiteral("保存成功"));
    });
    route("GET", QStringLiteral("/admin/backup-list"),
          [](DemoAdmin& a, const DJson&, const FakeRequest&) { return envelope(a.backups); });
    // Only adds an entry to the list, with a fixed size text; no database is dumped.
    route("POST", QStringLiteral("/admin/backup-db"), [&core](DemoAdmin& a, const DJson&, const FakeRequest&) {
        const QString stamp = core.now().toString(QStringLiteral("yyyyMMdd_HHmmss"));
        // The plain name is tried first. While it is taken, the loop below appends _2, then _3 and
        // so on until no entry has the name.
        QString name = QStringLiteral("vardelo_%1.sql.gz").arg(stamp);
        // Two backups in one second keep names of their own.
        for (int n = 2; std::any_of(a.backups.begin(), a.backups.end(),
                                    [&](const DJson& b) { return b.value("name", std::string()) == utf8(name); });
             ++n)
            name = QStringLiteral("vardelo_%1_%2.sql.gz").arg(stamp).arg(n);
        DJson backup = DJson{{"name", utf8(name)}, {"size", "3.4 MB"}, {"mtime", utf8(core.stamp())}};
        // New entries go to the front, so the one dropped below is the last in the list. When
        // seven exist, the eighth pushes out the oldest.
        a.backups.insert(a.backups.begin(), backup);
        while (a.backups.size() > 7) // the server keeps the newest seven
            a.backups.erase(a.backups.end() - 1);
        return envelope(nullptr, 200, QStringLiteral("备份成功"));
    });
    // The same filters and rows as the spreadsheet route for orders below, returned as JSON.
    route("GET", QStringLiteral("/admin/export-orders"), [](DemoAdmin& a, const DJson&, const FakeRequest& req) {
        return envelope(exportOrders(a, exportKeys(req)));
    });
    route("GET", QStringLiteral("/admin/cost-report"),
          [](DemoAdmin& a, const DJson&, const FakeRequest& req) { return envelope(costReport(a, exportKeys(req))); });
    // The spreadsheets of the export page: the rows its lists show for the same filters.
    route("POST", QStringLiteral("/admin/export-orders-xlsx"), [](DemoAdmin& a, const DJson&, const FakeRequest& req) {
        // The columns and figures of the export page: labour and work hours as one "人工工时费".
        return exportWorkbook(QStringLiteral("维修工单明细"),
                              {textColumn("order_no", "工单号"),
                               textColumn("plate_number", "车牌号"),
                               textColumn("driver_name", "驾驶员"),
                               textColumn("dept_name", "归属部门"),
                               textColumn("repair_shop_name", "修理厂"),
                               statusColumn("状态"),
                               amountColumn({"parts_cost"}, "配件费"),
                               amountColumn({"labor_cost", "hours_cost"}, "人工工时费"),
                               amountColumn({"quote_amount"}, "合计")},
                              exportOrders(a, exportKeys(req)));
    });
    route("POST", QStringLiteral("/admin/export-cost-xlsx"), [](DemoAdmin& a, const DJson&, const FakeRequest& req) {
        // Only the items are used; the summary is not written to the sheet. The report is a
        // temporary that lives until the end of this statement, long enough for the workbook to be
        // built from it.
        return exportWorkbook(QStringLiteral("维修费用报表"),
                              {textColumn("source", "来源"),
                               textColumn("vehicle_name", "车辆"),
                               textColumn("driver_name", "驾驶员"),
                               textColumn("repair_shop_name", "修理厂"),
                               textColumn("dept_name", "归属部门"),
                               amountColumn({"quote_amount"}, "金额")},
                              costReport(a, exportKeys(req))["items"]);
    });
    // Finds the vehicle in the core's list and changes it in place, so other features reading that
    // list see the new driver.
    route("POST", QStringLiteral("/admin/vehicles/bind"), [&core](DemoAdmin& a, const DJson&, const FakeRequest& req) {
        const DJson body = bodyOf(req);
        for (DJson& v : core.vehicles()) {
            if (integer(v, "id") == integer(body, "vehicle_id")) {
                // The vehicle names its driver wherever it is shown (home table, archive card).
                const qint64 driverId = integer(body, "driver_id");
                // Searches this feature's list, so drivers without an account and users added at
                // run time can be bound too.
                const auto driver = std::find_if(a.users.begin(), a.users.end(),
                                                 [driverId](const DJson& u) { return integer(u, "id") == driverId; });
                // The id is stored as sent. When no user has it, name and phone are set to null,
                // so the details of the previous driver do not linger.
                v["current_driver_id"] = driverId;
                v["driver_name"] = driver != a.users.end() ? driver->value("name", DJson(nullptr)) : DJson(nullptr);
                v["driver_phone"] = driver != a.users.end() ? driver->value("phone", DJson(nullptr)) : DJson(nullptr);
                return envelope(nullptr, 200, QStringLiteral("绑定成功"));
            }
        }
        return envelope(nullptr, 404, QStringLiteral("车辆不存在"));
    });
    // From here on the caller's pointer keeps the feature alive; once it is released, the routes
    // answer with code 500.
    return feature;
}
