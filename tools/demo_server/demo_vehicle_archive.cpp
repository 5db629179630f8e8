// The vehicle archive (vehicle_archives.json): the archive records with their department and
// type choices, the detail by plate number, create and update (for the roles that manage
// vehicles; an update may rename the record), and the spreadsheet export of the filtered list
// as a small workbook. The records' "/uploads/…" photos are files of the data set, served as
// uploads. A record of a fleet vehicle ("vehicle_id") shows what the fleet keeps of it (plate,
// type, hours, schedule, status, driver) and an update of those writes them to the fleet, so
// the archive card and the maintenance board never disagree. Changes stay in memory.
#include "demo_core.h"

#include <QUrl>
#include <algorithm>
#include <stdexcept>
#include <string_view>

using namespace demo;

namespace {

class DemoVehicleArchive final : public DemoFeature {
public:
    DemoCore* core = nullptr;
    DJson archives = DJson::array();
    qint64 nextId = 100;
};

// What the fleet keeps of a vehicle, under the archive's key and the fleet's.
struct ArchiveFleetKey {
    const char* archive;
    const char* fleet;
};
constexpr ArchiveFleetKey kArchiveFleetKeys[] = {
    {"plate_number", "plate_number"},
    {"vehicle_type", "vehicle_type"},
    {"model", "model"},
    {"hourly_rate", "hourly_rate"},
    {"vehicle_status", "status"},
    {"driver_name", "driver_name"},
    {"maintenance_interval_months", "maintenance_interval_months"},
    {"next_maintenance_date", "next_maintenance_date"},
    {"current_hours", "latest_end_hours"},
    {"current_km", "current_km"},
};

DJson* archiveFleetVehicle(const DemoVehicleArchive& a, const DJson& record)
{
    const qint64 id = integer(record, "vehicle_id");
    if (id <= 0)
        return nullptr;
    for (DJson& v : a.core->vehicles())
        if (integer(v, "id") == id)
            return &v;
    return nullptr;
}

// The record as the server sends it: a fleet vehicle's own figures in it.
DJson archiveShown(const DemoVehicleArchive& a, const DJson& record)
{
    const DJson* v = archiveFleetVehicle(a, record);
    if (!v)
        return record;
    DJson out = record;
    for (const auto& key : kArchiveFleetKeys)
        out[key.archive] = v->value(key.fleet, DJson(nullptr));
    // A vehicle kept by date has no hours schedule, and the other way round.
    const bool byDate = integer(*v, "maintenance_interval_months") >= 1;
    out["maintenance_interval"] = byDate ? 0 : integer(*v, "maintenance_interval_hours");
    out["next_maintenance_hours"] = byDate ? 0 : integer(*v, "next_maintenance_hours");
    if (!byDate)
        out["next_maintenance_date"] = nullptr;
    for (const char* key : {"current_hours", "current_km", "hourly_rate"})
        if (out[key].is_null())
            out[key] = 0;
    return out;
}

// An update's fleet figures go to the fleet record.
void archiveToFleet(DemoVehicleArchive& a, const DJson& record, const DJson& body)
{
    DJson* v = archiveFleetVehicle(a, record);
    if (!v)
        return;
    for (const auto& key : kArchiveFleetKeys)
        if (body.contains(key.archive) && std::string_view(key.archive) != "driver_name")
            (*v)[key.fleet] = body[key.archive];
    if (body.contains("maintenance_interval"))
        (*v)["maintenance_interval_hours"] = body["maintenance_interval"];
    if (body.contains("next_maintenance_hours"))
        (*v)["next_maintenance_hours"] = body["next_maintenance_hours"];
}

QString archiveFilterValue(const FakeRequest& req, const char* key)
{
    return req.query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
}

DJson filteredArchives(const DemoVehicleArchive& a, const QString& department, const QString& type)
{
    DJson out = DJson::array();
    for (const DJson& stored : a.archives) {
        const DJson r = archiveShown(a, stored);
        if (!department.isEmpty() && text(r, "department") != department)
            continue;
        if (!type.isEmpty() && text(r, "vehicle_type") != type)
            continue;
        out.push_back(r);
    }
    return out;
}

// The distinct texts of a key, in the records' order.
DJson archiveChoices(const DemoVehicleArchive& a, const char* key)
{
    DJson out = DJson::array();
    QStringList seen;
    for (const DJson& stored : a.archives) {
        const QString value = text(archiveShown(a, stored), key);
        if (!value.isEmpty() && !seen.contains(value)) {
            seen << value;
            out.push_back(utf8(value));
        }
    }
    return out;
}

// The plate of "/api/vehicle-archives/<plate>": the request's path is already decoded, so
// the rest after the prefix is the whole plate, a "/" in it included.
QString archivePlateOf(const FakeRequest& req)
{
    static const QString prefix = QStringLiteral("/api/vehicle-archives/");
    return req.path.mid(prefix.size());
}

DJson* archiveByPlate(DemoVehicleArchive& a, const QString& plate)
{
    for (DJson& r : a.archives)
        if (text(archiveShown(a, r), "plate_number") == plate)
            return &r;
    return nullptr;
}

QByteArray archiveWorkbook(const DJson& rows)
{
    const std::pair<const char*, const char*> columns[] = {
        {"plate_number", "内部编号"}, {"department", "部门"},  {"vehicle_type", "车型"},
        {"model", "型号"},            {"driver_name", "驾驶员"}, {"vehicle_status", "状态"},
    };
    QList<QStringList> table;
    QStringList header;
    for (const auto& [key, title] : columns)
        header << QString::fromUtf8(title);
    table << header;
    for (const DJson& r : rows) {
        QStringList line;
        for (const auto& [key, title] : columns)
            line << text(r, key);
        table << line;
    }
    return workbook(QStringLiteral("车辆档案"), table);
}

// The payload's fields over a record, "id" and "vehicle_id" kept.
void mergeArchive(DJson& record, const DJson& body)
{
    for (auto it = body.begin(); it != body.end(); ++it)
        if (it.key() != "id" && it.key() != "vehicle_id")
            record[it.key()] = it.value();
}

} // namespace

std::shared_ptr<DemoFeature> makeVehicleArchiveDemo(DemoCore& core)
{
    auto feature = std::make_shared<DemoVehicleArchive>();
    feature->core = &core;
    const DJson data = core.loadData(QStringLiteral("vehicle_archives.json"));
    if (!data.is_array())
        throw std::runtime_error("demo data: vehicle_archives.json must hold a list");
    feature->archives = data;
    for (const DJson& record : data)
        for (const DJson& photo : stringArray(record, "photos")) {
            const QString path = QString::fromStdString(photo.get<std::string>());
            if (path.startsWith(QLatin1String("/uploads/")))
                core.addUpload(path.mid(9), core.loadFile(QStringLiteral("uploads/") + path.mid(9)), "image/jpeg");
        }

    // Who may send each write: adding and editing are for those who manage vehicles; the
    // export is on the list page, open to everyone.
    core.admitWrites({
        {"PUT", "/vehicle-archives/*", "admin ops dept_leader dispatcher", "无权修改车辆档案"},
        {"POST", "/vehicle-archives", "admin ops dept_leader dispatcher", "无权添加车辆档案"},
    });

    std::weak_ptr<DemoVehicleArchive> weak = feature;
    auto route = [&core, weak](const QByteArray& method, const QString& path,
                               std::function<FakeResponse(DemoVehicleArchive&, const DJson&, const FakeRequest&)> h) {
        core.route(method, path, [weak, h](const DJson& user, const FakeRequest& req) {
            auto self = weak.lock();
            return self ? h(*self, user, req) : envelope(nullptr, 500, QStringLiteral("服务不可用"));
        });
    };

    // Registered before the exact paths: a later route wins where both match.
    route("GET", QStringLiteral("/vehicle-archives/*"), [](DemoVehicleArchive& a, const DJson&, const FakeRequest& req) {
        const DJson* record = archiveByPlate(a, archivePlateOf(req));
        return record ? envelope(archiveShown(a, *record)) : envelope(nullptr, 404, QStringLiteral("车辆档案不存在"));
    });
    route("PUT", QStringLiteral("/vehicle-archives/*"), [](DemoVehicleArchive& a, const DJson&, const FakeRequest& req) {
        DJson* record = archiveByPlate(a, archivePlateOf(req));
        if (!record)
            return envelope(nullptr, 404, QStringLiteral("车辆档案不存在"));
        const DJson body = bodyOf(req);
        if (body.contains("plate_number")) {
            const QString plate = text(body, "plate_number").trimmed();
            if (plate.isEmpty())
                return envelope(nullptr, 400, QStringLiteral("内部编号不能为空"));
            const DJson* holder = archiveByPlate(a, plate);
            if (holder && holder != record)
                return envelope(nullptr, 400, QStringLiteral("内部编号已存在"));
        }
        DJson saved = body;
        if (body.contains("plate_number"))
            saved["plate_number"] = utf8(text(body, "plate_number").trimmed());
        mergeArchive(*record, saved);
        archiveToFleet(a, *record, saved);
        (*record)["updated_at"] = utf8(a.core->stamp());
        return envelope(nullptr, 200, QStringLiteral("更新成功"));
    });
    route("GET", QStringLiteral("/vehicle-archives/list"), [](DemoVehicleArchive& a, const DJson&, const FakeRequest& req) {
        return envelope(filteredArchives(a, archiveFilterValue(req, "department"), archiveFilterValue(req, "vehicle_type")));
    });
    route("GET", QStringLiteral("/vehicle-archives/departments"),
          [](DemoVehicleArchive& a, const DJson&, const FakeRequest&) { return envelope(archiveChoices(a, "department")); });
    route("GET", QStringLiteral("/vehicle-archives/vehicle-types"), [](DemoVehicleArchive& a, const DJson&, const FakeRequest&) {
        return envelope(archiveChoices(a, "vehicle_type"));
    });
    route("POST", QStringLiteral("/vehicle-archives"), [](DemoVehicleArchive& a, const DJson&, const FakeRequest& req) {
        const DJson body = bodyOf(req);
        const QString plate = text(body, "plate_number").trimmed();
        if (plate.isEmpty())
            return envelope(nullptr, 400, QStringLiteral("内部编号不能为空"));
        if (archiveByPlate(a, plate))
            return envelope(nullptr, 400, QStringLiteral("内部编号已存在"));
        DJson record = DJson::object();
        record["id"] = a.nextId++;
        record["vehicle_id"] = 0;
        mergeArchive(record, body);
        record["plate_number"] = utf8(plate);
        record["created_at"] = utf8(a.core->stamp());
        a.archives.push_back(record);
        return envelope(nullptr, 200, QStringLiteral("创建成功"));
    });
    route("POST", QStringLiteral("/vehicle-archives/export-xlsx"),
          [](DemoVehicleArchive& a, const DJson&, const FakeRequest& req) {
              const DJson body = bodyOf(req);
              const DJson rows = filteredArchives(a, text(body, "department"), text(body, "vehicle_type"));
              return FakeResponse::bytes(archiveWorkbook(rows),
                                         "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
          });
    // "总车辆" opens the archive list: the dashboard counts its records.
    core.addDashboardSource([weak](DJson& figures) {
        auto self = weak.lock();
        if (!self)
            return;
        const DJson all = filteredArchives(*self, QString(), QString());
        figures["totalVehicles"] = all.size();
        figures["normalVehicles"] = std::count_if(all.begin(), all.end(), [](const DJson& r) {
            return text(r, "vehicle_status") == u"normal";
        });
    });
    return feature;
}
