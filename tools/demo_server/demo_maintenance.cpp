// The maintenance schedule (maintenance.json): every vehicle's schedule state, each vehicle's
// record history (newest first), recording a maintenance (which moves the schedule on) and the
// spreadsheet export of all records. Changes stay in memory.
#include "demo_core.h"

#include <QDate>
#include <cmath>
#include <stdexcept>

using namespace demo;

namespace {

class DemoMaintenance final : public DemoFeature {
public:
    DJson statuses = DJson::array();
    DJson records = DJson::array();
    qint64 nextId = 100;
};

// Hours left within which a vehicle is due soon, and days likewise.
constexpr double kSoonHours = 50;
constexpr qint64 kSoonDays = 15;

DJson* maintenanceStatusOf(DemoMaintenance& m, qint64 vehicleId)
{
    for (DJson& s : m.statuses)
        if (integer(s, "vehicle_id") == vehicleId)
            return &s;
    return nullptr;
}

double maintenanceReal(const DJson& j, const char* key)
{
    const auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<double>() : 0.0;
}

// The schedule after a maintenance on `date` at the given readings: the next due point one
// interval on, and the status from what is left.
void moveScheduleOn(DJson& s, const QDate& date, double hours, double km)
{
    s["last_maintenance_date"] = utf8(date.toString(Qt::ISODate));
    if (hours > 0)
        s["current_hours"] = hours;
    if (km > 0)
        s["current_km"] = km;
    if (text(s, "status") == u"none")
        return;
    if (text(s, "maintenance_mode") == u"date") {
        const QDate next = date.addMonths(int(integer(s, "maintenance_interval_months")));
        const qint64 days = QDate::currentDate().daysTo(next);
        s["next_maintenance_date"] = utf8(next.toString(Qt::ISODate));
        s["remaining_days"] = days;
        s["status"] = days < 0 ? "overdue" : days <= kSoonDays ? "soon" : "normal";
        return;
    }
    const double current = maintenanceReal(s, "current_hours");
    const double next = current + maintenanceReal(s, "maintenance_interval_hours");
    s["last_maintenance_hours"] = current;
    s["next_maintenance_hours"] = next;
    s["remaining_hours"] = next - current;
    s["status"] = next - current <= 0 ? "overdue" : next - current <= kSoonHours ? "soon" : "normal";
}

QByteArray maintenanceWorkbook(const DemoMaintenance& m)
{
    QList<QStringList> rows;
    rows << QStringList{QStringLiteral("内部编号"), QStringLiteral("保养日期"), QStringLiteral("工时"),
                        QStringLiteral("公里数"), QStringLiteral("类型"), QStringLiteral("内容"),
                        QStringLiteral("费用"), QStringLiteral("操作人")};
    for (const DJson& r : m.records) {
        const DJson* s = nullptr;
        for (const DJson& candidate : m.statuses)
            if (integer(candidate, "vehicle_id") == integer(r, "vehicle_id"))
                s = &candidate;
        rows << QStringList{s ? text(*s, "plate_number") : QString(), text(r, "maintenance_date"),
                            QString::number(maintenanceReal(r, "current_hours")),
                            QString::number(maintenanceReal(r, "current_km")),
                            text(r, "maintenance_type") == u"repair" ? QStringLiteral("维修") : QStringLiteral("常规保养"),
                            text(r, "description"), QString::number(maintenanceReal(r, "cost"), 'f', 2),
                            text(r, "operator_name")};
    }
    return workbook(QStringLiteral("保养记录"), rows);
}

} // namespace

std::shared_ptr<DemoFeature> makeMaintenanceDemo(DemoCore& core)
{
    auto feature = std::make_shared<DemoMaintenance>();
    const DJson data = core.loadData(QStringLiteral("maintenance.json"));
    if (!data.is_object() || !data.value("statuses", DJson()).is_array() || !data.value("records", DJson()).is_array())
        throw std::runtime_error("demo data: maintenance.json must hold the lists statuses and records");
    feature->statuses = data["statuses"];
    feature->records = data["records"];
    for (const DJson& r : feature->records)
        feature->nextId = std::max(feature->nextId, integer(r, "id") + 1);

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

    route("GET", QStringLiteral("/maintenance/list"),
          [](DemoMaintenance& m, const DJson&, const FakeRequest&) { return envelope(m.statuses); });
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
        DJson* status = maintenanceStatusOf(m, integer(body, "vehicle_id"));
        if (!status)
            return envelope(nullptr, 404, QStringLiteral("车辆不存在"));
        const QDate date = QDate::fromString(text(body, "maintenance_date"), Qt::ISODate);
        if (!date.isValid())
            return envelope(nullptr, 400, QStringLiteral("保养日期无效"));
        DJson record = DJson::object();
        record["id"] = m.nextId++;
        record["vehicle_id"] = integer(body, "vehicle_id");
        record["maintenance_date"] = utf8(date.toString(Qt::ISODate));
        record["current_hours"] = maintenanceReal(body, "current_hours");
        record["current_km"] = maintenanceReal(body, "current_km");
        record["maintenance_type"] = "regular";
        record["description"] = utf8(text(body, "description"));
        record["cost"] = maintenanceReal(body, "cost");
        record["parts_info"] = DJson::array();
        const QString operatorName = text(body, "operator_name");
        record["operator_name"] = utf8(operatorName.isEmpty() ? text(me, "name") : operatorName);
        record["remark"] = utf8(text(body, "remark"));
        record["created_at"] = utf8(now());
        m.records.push_back(record);
        moveScheduleOn(*status, date, maintenanceReal(body, "current_hours"), maintenanceReal(body, "current_km"));
        return envelope(nullptr, 200, QStringLiteral("保养记录成功"));
    });
    route("POST", QStringLiteral("/maintenance/export-xlsx"), [](DemoMaintenance& m, const DJson&, const FakeRequest&) {
        return FakeResponse::bytes(maintenanceWorkbook(m), "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    });
    return feature;
}
