// The maintenance schedule of the fleet (maintenance.json: the record history). Each vehicle's
// schedule is its own record in the fleet: the interval (hours, or months for a vehicle kept
// by date), the next due point, which the last regular maintenance sets one interval on, and
// the current hours and kilometres the checks move. The board's status, remaining hours and
// days are worked out from those when asked for, so the board, the archive card and the
// driver's alert tell one story. Recording a maintenance moves the vehicle's next due point
// on; the spreadsheet export lists every record. Changes stay in memory.
#include "demo_core.h"

#include <QVariant>

#include <QDate>
#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace demo;

namespace {

class DemoMaintenance final : public DemoFeature {
public:
    DemoCore* core = nullptr;
    DJson records = DJson::array();
    qint64 nextId = 100;
};

double maintenanceReal(const DJson& j, const char* key)
{
    const auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<double>() : 0.0;
}

bool keptByDate(const DJson& vehicle)
{
    return integer(vehicle, "maintenance_interval_months") >= 1;
}

// The vehicle's newest regular maintenance, or null.
const DJson* lastRegular(const DemoMaintenance& m, qint64 vehicleId)
{
    const DJson* last = nullptr;
    for (const DJson& r : m.records)
        if (integer(r, "vehicle_id") == vehicleId && text(r, "maintenance_type") == u"regular"
            && (!last || text(r, "maintenance_date") >= text(*last, "maintenance_date")))
            last = &r;
    return last;
}

// One interval on from a regular maintenance, as the server moves the schedule after a save.
// Hours stay whole numbers: the vehicle and the archive read them as such.
void moveScheduleOn(DJson& vehicle, const QDate& date, double hours)
{
    if (keptByDate(vehicle)) {
        const QDate next = date.addMonths(int(integer(vehicle, "maintenance_interval_months")));
        vehicle["next_maintenance_date"] = utf8(next.toString(Qt::ISODate));
        return;
    }
    if (integer(vehicle, "maintenance_interval_hours") > 0 && hours > 0)
        vehicle["next_maintenance_hours"] = std::llround(hours) + integer(vehicle, "maintenance_interval_hours");
}

// The board's line of a vehicle on `today`. A vehicle is due soon within a tenth of its hours
// interval, or within three days per month of its interval (at least a week), as the
// program's alerts count it; overdue once past the point.
DJson statusOf(const DemoMaintenance& m, const DJson& v, const QDate& today)
{
    const qint64 vehicleId = integer(v, "id");
    const bool byDate = keptByDate(v);
    const qint64 months = integer(v, "maintenance_interval_months");
    const double interval = maintenanceReal(v, "maintenance_interval_hours");
    const double hours = maintenanceReal(v, "latest_end_hours");
    const DJson* last = lastRegular(m, vehicleId);
    DJson s = DJson::object();
    s["vehicle_id"] = vehicleId;
    s["plate_number"] = v.value("plate_number", DJson(""));
    s["vehicle_type"] = v.value("vehicle_type", DJson(""));
    s["model"] = v.value("model", DJson(nullptr));
    s["maintenance_mode"] = byDate ? "date" : "hours";
    s["next_maintenance_hours"] = byDate ? 0.0 : maintenanceReal(v, "next_maintenance_hours");
    s["maintenance_interval_hours"] = byDate ? 0.0 : interval;
    s["current_hours"] = hours;
    s["current_km"] = maintenanceReal(v, "current_km");
    s["remaining_hours"] = 0.0;
    s["maintenance_interval_months"] = byDate ? months : 0;
    s["next_maintenance_date"] = nullptr;
    s["remaining_days"] = 0;
    s["last_maintenance_date"] = last ? last->at("maintenance_date") : DJson(nullptr);
    s["last_maintenance_hours"] = last ? maintenanceReal(*last, "current_hours") : 0.0;
    s["status"] = "none";
    if (byDate) {
        const QDate next = QDate::fromString(text(v, "next_maintenance_date"), Qt::ISODate);
        if (!next.isValid())
            return s;
        const qint64 days = today.daysTo(next);
        s["next_maintenance_date"] = utf8(next.toString(Qt::ISODate));
        s["remaining_days"] = days;
        s["status"] = days < 0 ? "overdue" : days <= std::max<qint64>(3 * months, 7) ? "soon" : "normal";
        return s;
    }
    const double next = maintenanceReal(v, "next_maintenance_hours");
    if (interval <= 0 || next <= 0)
        return s;
    const double left = next - hours;
    s["remaining_hours"] = left;
    s["status"] = left < 0 ? "overdue" : left <= interval / 10 ? "soon" : "normal";
    return s;
}

QByteArray maintenanceWorkbook(const DemoMaintenance& m)
{
    QList<QVariantList> rows;
    rows << QVariantList{QStringLiteral("内部编号"), QStringLiteral("保养日期"), QStringLiteral("工时"),
                         QStringLiteral("公里数"), QStringLiteral("类型"), QStringLiteral("内容"),
                         QStringLiteral("费用"), QStringLiteral("操作人")};
    for (const DJson& r : m.records) {
        const DJson* v = m.core->vehicle(integer(r, "vehicle_id"));
        rows << QVariantList{v ? text(*v, "plate_number") : QString(), text(r, "maintenance_date"),
                             maintenanceReal(r, "current_hours"), maintenanceReal(r, "current_km"),
                             text(r, "maintenance_type") == u"repair" ? QStringLiteral("维修") : QStringLiteral("常规保养"),
                             text(r, "description"), maintenanceReal(r, "cost"), text(r, "operator_name")};
    }
    return workbook(QStringLiteral("保养记录"), rows);
}

} // namespace

std::shared_ptr<DemoFeature> makeMaintenanceDemo(DemoCore& core)
{
    auto feature = std::make_shared<DemoMaintenance>();
    feature->core = &core;
    const DJson data = core.loadData(QStringLiteral("maintenance.json"));
    if (!data.is_object() || !data.value("records", DJson()).is_array())
        throw std::runtime_error("demo data: maintenance.json must hold the list records");
    feature->records = data["records"];
    for (const DJson& r : feature->records) {
        feature->nextId = std::max(feature->nextId, integer(r, "id") + 1);
        if (!core.vehicle(integer(r, "vehicle_id")))
            throw std::runtime_error("demo data: a maintenance record names a vehicle outside the fleet");
    }
    // Each vehicle's next due point, from its last regular maintenance.
    for (DJson& v : core.vehicles())
        if (const DJson* last = lastRegular(*feature, integer(v, "id")))
            moveScheduleOn(v, QDate::fromString(text(*last, "maintenance_date"), Qt::ISODate),
                           maintenanceReal(*last, "current_hours"));

    // Who may send each write: the maintenance board opens to the ledger's roles, and only
    // those who approve see its export (also in their export menu).
    core.admitWrites({
        {"POST", "/maintenance/record", "leader dispatcher driver admin ops dept_leader", "无权记录保养"},
        {"POST", "/maintenance/export-xlsx", "admin ops dept_leader dispatcher leader", "无权导出", true},
    });

    std::weak_ptr<DemoMaintenance> weak = feature;
    auto route = [&core, weak](const QByteArray& method, const QString& path,
                               std::function<FakeResponse(DemoMaintenance&, const DJson&, const FakeRequest&)> h) {
        core.route(method, path, [weak, h](const DJson& user, const FakeRequest& req) {
            auto self = weak.lock();
            return self ? h(*self, user, req) : envelope(nullptr, 500, QStringLiteral("服务不可用"));
        });
    };

    route("GET", QStringLiteral("/maintenance/list"), [](DemoMaintenance& m, const DJson&, const FakeRequest&) {
        DJson out = DJson::array();
        for (const DJson& v : m.core->vehicles())
            out.push_back(statusOf(m, v, m.core->today()));
        return envelope(out);
    });
    route("GET", QStringLiteral("/maintenance/records/*"), [](DemoMaintenance& m, const DJson&, const FakeRequest& req) {
        bool ok = false;
        const qint64 vehicleId = req.path.section(QLatin1Char('/'), -1).toLongLong(&ok);
        if (!ok)
            return envelope(nullptr, 400, QStringLiteral("车辆编号无效"));
        DJson out = DJson::array();
        for (const DJson& r : m.records)
            if (integer(r, "vehicle_id") == vehicleId)
                out.push_back(r);
        std::stable_sort(out.begin(), out.end(), [](const DJson& a, const DJson& b) {
            return text(a, "maintenance_date") > text(b, "maintenance_date");
        });
        return envelope(out);
    });
    route("POST", QStringLiteral("/maintenance/record"), [](DemoMaintenance& m, const DJson& me, const FakeRequest& req) {
        const DJson body = bodyOf(req);
        DJson* vehicle = nullptr;
        for (DJson& v : m.core->vehicles())
            if (integer(v, "id") == integer(body, "vehicle_id"))
                vehicle = &v;
        if (!vehicle)
            return envelope(nullptr, 404, QStringLiteral("车辆不存在"));
        const QDate date = QDate::fromString(text(body, "maintenance_date"), Qt::ISODate);
        if (!date.isValid())
            return envelope(nullptr, 400, QStringLiteral("保养日期无效"));
        const double hours = maintenanceReal(body, "current_hours");
        const double km = maintenanceReal(body, "current_km");
        DJson record = DJson::object();
        record["id"] = m.nextId++;
        record["vehicle_id"] = integer(body, "vehicle_id");
        record["maintenance_date"] = utf8(date.toString(Qt::ISODate));
        record["current_hours"] = hours;
        record["current_km"] = km;
        record["maintenance_type"] = "regular";
        record["description"] = utf8(text(body, "description"));
        record["cost"] = maintenanceReal(body, "cost");
        record["parts_info"] = DJson::array();
        const QString operatorName = text(body, "operator_name");
        record["operator_name"] = utf8(operatorName.isEmpty() ? text(me, "name") : operatorName);
        record["remark"] = utf8(text(body, "remark"));
        record["created_at"] = utf8(m.core->stamp());
        m.records.push_back(record);
        // The readings taken at the maintenance are the vehicle's, as a check's are.
        if (hours > maintenanceReal(*vehicle, "latest_end_hours"))
            (*vehicle)["latest_end_hours"] = hours;
        if (km > maintenanceReal(*vehicle, "current_km"))
            (*vehicle)["current_km"] = km;
        if (lastRegular(m, integer(*vehicle, "id")) == &m.records.back())
            moveScheduleOn(*vehicle, date, hours > 0 ? hours : maintenanceReal(*vehicle, "latest_end_hours"));
        return envelope(nullptr, 200, QStringLiteral("保养记录成功"));
    });
    route("POST", QStringLiteral("/maintenance/export-xlsx"), [](DemoMaintenance& m, const DJson&, const FakeRequest&) {
        return FakeResponse::bytes(maintenanceWorkbook(m), "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    });
    core.addDashboardSource([weak](DJson& figures) {
        auto self = weak.lock();
        if (!self)
            return;
        qint64 overdue = 0, soon = 0;
        for (const DJson& v : self->core->vehicles()) {
            const QString status = text(statusOf(*self, v, self->core->today()), "status");
            overdue += status == u"overdue";
            soon += status == u"soon";
        }
        figures["maintOverdue"] = overdue;
        figures["maintSoon"] = soon;
    });
    return feature;
}
