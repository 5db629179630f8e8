/*
 * Answers a vehicle inspection API from memory: daily checks, attendance, spare parts with their
 * requisitions, and machine telemetry. makeInspectionDemo loads the fixture into one shared Data,
 * then registers write permissions, routes, a static page and a dashboard figure with DemoCore,
 * and returns a DemoInspection that reads the same Data. A request reaches its handler with the
 * calling user; the handler looks up or changes entries in the maps and replies with an envelope,
 * and changes to checks and parts are announced by a push. Vehicles and accounts stay in DemoCore,
 * so entries hold ids and the names are joined in when an answer is built. Loading also raises the
 * id counters, so it has to come before requests that add entries.
 */
#include "demo_inspection.h"

#include "demo_core.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QTime>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>
#include <stdexcept>

using namespace demo;

// Held through one shared_ptr by the route handlers, the dashboard source and the DemoInspection
// object, so it lives as long as the last of them. The maps are ordered by id, and several lookups
// use that order to settle ties between entries of the same day. Handlers keep references into the
// maps while they work; std::map leaves those valid when other entries are added.
struct DemoInspection::Data {
    // Not owned. It is dereferenced without a null test, so it has to be set before the methods
    // below are used; the fixture loading already needs it.
    DemoCore* core = nullptr;
    std::map<qint64, DJson> records;      // id -> inspection entry (vehicle and day)
    std::map<qint64, DJson> attendance;   // id -> one person's day
    std::map<qint64, DJson> parts;        // id -> catalogue part
    std::map<qint64, DJson> requisitions; // id -> request
    std::map<qint64, DJson> telemetry;    // vehicle id -> latest reading, "read_minutes_ago" before now
    // A vehicle missing here gets no "shift" key in the parking overview.
    QHash<qint64, QString> shifts;        // vehicle id -> shift group
    QHash<qint64, QString> departments;   // department id -> name, as the administration lists them
    // Each counter is the next free id of its map. Loading lifts it to one above the largest id
    // seen: with ids 3 and 7 loaded, the next new entry gets 8. The counters never go down, so the
    // id of a deleted part is not given out again.
    qint64 nextRecordId = 1;
    qint64 nextAttendanceId = 1;
    qint64 nextPartId = 1;
    qint64 nextRequisitionId = 1;

    // Every vehicle checked: the office's fleet, then the hired ones.
    std::vector<DJson> fleet() const
    {
        // The result holds copies. Changing an element leaves the core's vehicle as it was, so a
        // write has to go through core->vehicle(), as takeReading does.
        const DemoCore& c = *core;
        std::vector<DJson> out(c.vehicles().begin(), c.vehicles().end());
        out.insert(out.end(), c.hiredVehicles().begin(), c.hiredVehicles().end());
        return out;
    }
    // Null stands for an unknown id, and the callers test for it before they read a field.
    const DJson* vehicle(qint64 id) const { return core->vehicle(id); }
    // The record as the server sends it: with the vehicle's and driver's names.
    DJson shown(const DJson& r) const
    {
        // Works on a copy, so the joined names never get into the stored record. If the vehicle is
        // not found, plate and type stay as the record has them, possibly absent.
        DJson out = r;
        if (const DJson* v = vehicle(integer(r, "vehicle_id"))) {
            out["plate_number"] = utf8(text(*v, "plate_number"));
            out["vehicle_type"] = utf8(text(*v, "vehicle_type"));
        }
        // Drivers without an account (the crews of the machinery data) carry their own name.
        const DJson* driver = core->user(integer(r, "driver_id"));
        // The account's name wins over one held in the record. With neither, the key is still
        // sent, as null.
        out["driver_name"] = driver ? DJson(utf8(text(*driver, "name"))) : r.value("driver_name", DJson(nullptr));
        return out;
    }
    // Later days first, the newer entry first within a day.
    std::vector<const DJson*> newestFirst() const
    {
        // The pointers refer to entries inside records, so they are meant for use within one
        // request and not for keeping.
        std::vector<const DJson*> out;
        // Walking backwards puts higher ids first, and the stable sort keeps that order within a
        // day. Ids 4 and 6 on the 2nd and id 5 on the 3rd come out as 5, 6, 4. A plain std::sort
        // could swap 6 and 4.
        for (auto it = records.rbegin(); it != records.rend(); ++it)
            out.push_back(&it->second);
        // Dates in yyyy-MM-dd form have fixed widths with the year first, so comparing them as
        // text gives calendar order.
        std::stable_sort(out.begin(), out.end(), [](const DJson* a, const DJson* b) {
            return text(*a, "inspection_date") > text(*b, "inspection_date");
        });
        return out;
    }
    // Scans in id order, so the lowest id would win if a vehicle had two entries on one day.
    // todayRecord asks here before it adds an entry, which keeps new entries to one per vehicle
    // and day.
    DJson* recordOf(qint64 vehicleId, const QString& date)
    {
        for (auto& [id, r] : records)
            if (integer(r, "vehicle_id") == vehicleId && text(r, "inspection_date") == date)
                return &r;
        return nullptr;
    }
    // Takes the greatest inspection_date; because of >=, a higher id replaces a lower one on the
    // same day. Null means the vehicle has no record. The evening check, the pending question and
    // the last reading all start from this entry.
    DJson* latestRecord(qint64 vehicleId)
    {
        DJson* latest = nullptr;
        for (auto& [id, r] : records)
            if (integer(r, "vehicle_id") == vehicleId
                && (!latest || text(r, "inspection_date") >= text(*latest, "inspection_date")))
                latest = &r;
        return latest;
    }
    // Finds today's entry or adds one, and returns a reference into the map, so what a check
    // handler writes lands in the stored record. The user matters only for a new entry: an
    // existing one keeps its driver.
    DJson& todayRecord(qint64 vehicleId, const DJson& user)
    {
        const QString today = core->today().toString(Qt::ISODate);
        if (DJson* r = recordOf(vehicleId, today))
            return *r;
        // A new entry holds its identity and creation time and nothing else. The missing
        // start_hours and end_hours carry meaning: other handlers read their absence as "not
        // started" and "not closed".
        const qint64 id = nextRecordId++;
        records[id] = DJson{{"id", id},
                            {"inspection_date", utf8(today)},
                            {"vehicle_id", vehicleId},
                            {"driver_id", integer(user, "id")},
                            {"created_at", utf8(core->stamp())}};
        return records[id];
    }
    // A check's reading moves the vehicle's hours and kilometres on (never back): the home
    // table, the maintenance board and the archive all read them from the vehicle.
    void takeReading(qint64 vehicleId, double hours, double km)
    {
        DJson* v = core->vehicle(vehicleId);
        if (!v)
            return;
        // A missing or non-numeric value counts as 0, so a vehicle without a reading accepts the
        // first positive one.
        const auto reading = [](const DJson& j, const char* key) {
            const auto it = j.find(key);
            return it != j.end() && it->is_number() ? it->get<double>() : 0.0;
        };
        // Hours and kilometres are judged separately. With 120.5 h and 3000 km on the vehicle, a
        // check reading 118 h and 3050 km changes the kilometres and leaves the hours.
        if (hours > reading(*v, "latest_end_hours"))
            (*v)["latest_end_hours"] = hours;
        if (km > reading(*v, "current_km"))
            (*v)["current_km"] = km;
    }
    // Takes the larger of the start and end values, so it works on a record with just its morning
    // half: start_hours 100 without end_hours gives max(100, 0) = 100. Calling it again for the
    // same record changes nothing, as takeReading wants a strictly larger value.
    void takeReadings(const DJson& r)
    {
        const qint64 vehicleId = integer(r, "vehicle_id");
        const auto number = [&r](const char* key) {
            const auto it = r.find(key);
            return it != r.end() && it->is_number() ? it->get<double>() : 0.0;
        };
        takeReading(vehicleId, std::max(number("start_hours"), number("end_hours")),
                    std::max(number("start_km"), number("current_km")));
    }
    DJson shownPart(const DJson& p) const { return p; }
    // Joins part, person and vehicle into a copy. The joined keys are set even when a lookup
    // fails, then as null, so a reader finds the same keys in each answer; user_name first falls
    // back on the name in the entry.
    DJson shownRequisition(const DJson& r) const
    {
        DJson out = r;
        const auto part = parts.find(integer(r, "part_id"));
        out["part_name"] = part == parts.end() ? DJson(nullptr) : part->second.value("part_name", DJson(nullptr));
        out["part_code"] = part == parts.end() ? DJson(nullptr) : part->second.value("part_code", DJson(nullptr));
        out["unit"] = part == parts.end() ? DJson(nullptr) : part->second.value("unit", DJson(nullptr));
        // A driver without a demo account names themself in the entry.
        const DJson* user = core->user(integer(r, "user_id"));
        out["user_name"] = user ? DJson(utf8(text(*user, "name"))) : r.value("user_name", DJson(nullptr));
        const DJson* v = vehicle(integer(r, "vehicle_id"));
        out["plate_number"] = v ? DJson(utf8(text(*v, "plate_number"))) : DJson(nullptr);
        return out;
    }
    // The message carries the vehicle id and none of the changed data, so a receiver has to fetch
    // the record itself. Send it after the record is written.
    void pushInspection(qint64 vehicleId) { core->push(QStringLiteral("inspection_updated"), DJson{{"vehicle_id", vehicleId}}); }
    // Sent for changes to the catalogue, the stock and the requisitions alike. The empty object
    // does not tell which entry changed.
    void pushParts() { core->push(QStringLiteral("parts_updated"), DJson::object()); }
};

namespace {

using InspectionData = DemoInspection::Data;

// Uses the core's clock and the same yyyy-MM-dd form in which todayRecord stores its date, so the
// two can be compared as text.
QString inspToday(const InspectionData& s)
{
    return s.core->today().toString(Qt::ISODate);
}

// "yyyy-MM-dd HH:mm:ss" of a fixture day at a fixed time.
QString inspStamp(const QString& date, const char* time)
{
    return date + QLatin1Char(' ') + QLatin1String(time);
}

// The id in a path after `prefix` (which follows "/api"), and what comes after it.
qint64 inspPathId(const FakeRequest& req, const QString& prefix, QString* rest = nullptr)
{
    // The 4 skips "/api". With the prefix "/inspection/parts/", the path
    // "/api/inspection/parts/12/adjust" leaves "12/adjust": head is "12" and rest becomes
    // "adjust". That the path really begins with the prefix is not checked here; the route's
    // pattern has to see to it.
    const QString tail = req.path.mid(4 + prefix.size());
    const QString head = tail.section(QLatin1Char('/'), 0, 0);
    // Set before the number is parsed, so the caller gets the remainder even when the id is
    // invalid. For a path that ends with the id it is empty.
    if (rest)
        *rest = tail.section(QLatin1Char('/'), 1);
    // An empty or non-numeric head gives -1. The handlers have no special case for it and look it
    // up like any other id.
    bool ok = false;
    const qint64 id = head.toLongLong(&ok);
    return ok ? id : -1;
}

// Does not tell a missing value from a real 0. Where that matters, as for end_hours in the
// statistics, the callers test contains() first.
double inspReal(const DJson& j, const char* key)
{
    const auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<double>() : 0.0;
}

// Overtime hours the way the server counts them: an end before the start is on the next day.
double inspOvertimeHours(const QString& start, const QString& end)
{
    const QTime a = QTime::fromString(start, QStringLiteral("HH:mm"));
    const QTime b = QTime::fromString(end, QStringLiteral("HH:mm"));
    // Text that is not HH:mm gives 0 hours instead of an error, and attendance/submit then stores
    // that 0.
    if (!a.isValid() || !b.isValid())
        return 0.0;
    // Negative when the end is earlier on the clock: 22:00 to 01:30 gives -1230 minutes, and
    // adding 1440 below makes 210, which is 3.5 hours. Equal times give 0 and so count as a full
    // 24 hours.
    int minutes = a.secsTo(b) / 60;
    if (minutes <= 0)
        minutes += 24 * 60;
    // A tenth of an hour is 6 minutes, so this rounds to one decimal: 100 minutes / 6 = 16.67,
    // rounded to 17, gives 1.7 hours.
    return std::round(minutes / 6.0) / 10.0;
}

// Copies the listed keys that are present. A key missing from the source leaves the target's value
// alone, so a partial form does not wipe what was stored earlier, while an explicit null does
// overwrite it. Keys outside the list are not taken over, so a new form field has to be added to
// the handler's list to be stored.
void inspCopyKeys(DJson& to, const DJson& from, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        if (from.contains(key))
            to[key] = from[key];
}

// Selects the accounts of the work hours report and limits a driver to their own requisitions.
bool inspIsDriver(const DJson& user)
{
    return text(user, "role") == u"driver";
}

} // namespace

// Takes a share in the Data the routes work on, so the getters below show what requests have
// changed.
DemoInspection::DemoInspection(DemoCore& core, std::shared_ptr<InspectionData> data) : m_core(core), m_data(std::move(data)) {}

DemoInspection::~DemoInspection() = default;

QList<qint64> DemoInspection::recordIds() const
{
    // The ids are copied out inside locked(), so the caller keeps no pointer into the map. They
    // come in ascending order.
    return m_core.locked([this] {
        QList<qint64> out;
        for (const auto& [id, r] : m_data->records)
            out.append(id);
        return out;
    });
}

// -1 stands for an unknown part and keeps it apart from a part that has run out, which gives 0.
qint64 DemoInspection::partQuantity(qint64 partId) const
{
    return m_core.locked([this, partId] {
        const auto it = m_data->parts.find(partId);
        return it == m_data->parts.end() ? qint64(-1) : integer(it->second, "quantity");
    });
}

// An empty string means there is no such requisition. Requests made through the routes start as
// "pending" and end as "completed" or "rejected".
QString DemoInspection::requisitionStatus(qint64 id) const
{
    return m_core.locked([this, id] {
        const auto it = m_data->requisitions.find(id);
        return it == m_data->requisitions.end() ? QString() : text(it->second, "status");
    });
}

// The date is compared as text and has to be in yyyy-MM-dd form. A person without an entry on that
// day gives an empty string.
QString DemoInspection::attendanceSymbol(qint64 userId, const QString& date) const
{
    return m_core.locked([this, userId, date] {
        for (const auto& [id, a] : m_data->attendance)
            if (integer(a, "user_id") == userId && text(a, "attendance_date") == date)
                return text(a, "attendance_symbol");
        return QString();
    });
}

// Throws before anything is registered if the fixture is not an object. The address of the core is
// kept in Data, so the core has to outlive the routes and the returned object.
std::shared_ptr<DemoFeature> makeInspectionDemo(DemoCore& core)
{
    auto data = std::make_shared<InspectionData>();
    InspectionData& s = *data;
    s.core = &core;
    const DJson file = core.loadData(QStringLiteral("inspection.json"));
    if (!file.is_object())
        throw std::runtime_error("demo data: inspection.json must hold an object");
    // An entry is made with the day's first check at 07:30, unless it says otherwise.
    auto dated = [](DJson e, const char* key) {
        if (!e.contains("created_at"))
            e["created_at"] = utf8(inspStamp(text(e, key), "07:30:00"));
        return e;
    };
    // The hired vehicles have to be in the core before the records are read, because takeReadings
    // passes over a vehicle that the core cannot find.
    for (const DJson& v : file.value("leased_vehicles", DJson::array()))
        core.hiredVehicles().push_back(v);
    for (const DJson& r : file.value("records", DJson::array())) {
        DJson e = dated(r, "inspection_date");
        // The last check of the day stamps the entry: an evening one at 18:10, else its own time.
        if (e.contains("end_hours") && !e.contains("updated_at"))
            e["updated_at"] = utf8(inspStamp(text(e, "inspection_date"), "18:10:00"));
        s.nextRecordId = std::max(s.nextRecordId, integer(e, "id") + 1);
        s.takeReadings(e);
        // The id is read before the entry is moved away; afterwards there would be nothing left to
        // read it from. If the fixture repeats an id, the later entry replaces the earlier one.
        const qint64 id = integer(e, "id");
        s.records[id] = std::move(e);
    }
    // Each name is a file in the "uploads/" folder of the demo data, and is registered under its
    // bare name.
    for (const DJson& name : file.value("uploads", DJson::array()))
        core.addUpload(QString::fromStdString(name.get<std::string>()),
                       core.loadFile(QStringLiteral("uploads/") + QString::fromStdString(name.get<std::string>())),
                       "image/jpeg");
    for (const DJson& a : file.value("attendance", DJson::array())) {
        DJson e = dated(a, "attendance_date");
        s.nextAttendanceId = std::max(s.nextAttendanceId, integer(e, "id") + 1);
        const qint64 id = integer(e, "id");
        s.attendance[id] = std::move(e);
    }
    for (const DJson& p : file.value("parts", DJson::array())) {
        DJson e = p;
        // Both stamps are overwritten whatever the fixture holds, so the parts look 30 days old on
        // whichever day the demo is started.
        e["created_at"] = utf8(inspStamp(core.today().addDays(-30).toString(Qt::ISODate), "09:00:00"));
        e["updated_at"] = e["created_at"];
        s.nextPartId = std::max(s.nextPartId, integer(e, "id") + 1);
        const qint64 id = integer(e, "id");
        s.parts[id] = std::move(e);
    }
    for (const DJson& r : file.value("requisitions", DJson::array())) {
        DJson e = r;
        // Stored in UTC like every request made here, but never later than now, so a fresh
        // request is always the newest one.
        const QDateTime nowUtc = core.now().toUTC();
        QDateTime stamp = QDateTime::fromString(text(e, "created_at"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // fromString reads the text as local time. This relabels it as UTC without shifting the
        // clock time; otherwise the comparison with nowUtc would be off by the local offset.
        stamp.setTimeZone(QTimeZone::utc());
        // A missing or unreadable stamp comes here too. The replacement lies as many minutes back
        // as the id says: id 1 one minute, id 3 three minutes. The replaced stamps therefore
        // differ, and a lower id is the newer one.
        if (!stamp.isValid() || stamp >= nowUtc)
            stamp = nowUtc.addSecs(-60 * integer(e, "id"));
        e["created_at"] = utf8(stamp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        s.nextRequisitionId = std::max(s.nextRequisitionId, integer(e, "id") + 1);
        const qint64 id = integer(e, "id");
        s.requisitions[id] = std::move(e);
    }
    // One reading is kept per vehicle; a later one in the fixture replaces an earlier one.
    for (const DJson& t : file.value("telemetry", DJson::array()))
        s.telemetry[integer(t, "vehicle_id")] = t;
    // The browser's fleet map at its default address: it lists the markers it is handed.
    core.addStaticFile(QStringLiteral("/map_fleet.html"), core.loadFile(QStringLiteral("map_fleet.html")),
                       "text/html; charset=utf-8");
    // The names come from the administration's fixture, so a department filter by name matches
    // what is listed there. Without them the table stays empty, and such a filter matches no
    // vehicle.
    for (const DJson& d : core.loadData(QStringLiteral("admin.json")).value("departments", DJson::array()))
        s.departments.insert(integer(d, "id"), text(d, "name"));
    // Kept in a named variable because items() refers to the object it is called on; a temporary
    // could be gone before the loop has used it.
    const DJson shifts = file.value("shifts", DJson::object());
    // JSON object keys are text, so the vehicle id has to be parsed. A key that is not a number
    // would be stored under 0.
    for (const auto& [vehicleId, shift] : shifts.items())
        s.shifts.insert(QString::fromStdString(vehicleId).toLongLong(), QString::fromStdString(shift.get<std::string>()));

    // Who may send each write: the roles whose pages offer it. The three check forms open to
    // drivers (and admin, ops, dept_leader); only a driver requisitions a part; the parts
    // managers (every role that approves) keep the catalogue, its stock and the requisitions;
    // the exports sit on the parts, work statistics and attendance report pages and in the
    // export menu (attendance and blood pressure there for the safety officer too). Attendance
    // is anyone's own.
    const char* driverForms = "driver admin ops dept_leader";
    const char* partsManagers = "admin ops dept_leader dispatcher leader";
    const char* attendanceExports = "leader dispatcher safety_officer admin ops dept_leader";
    // A row gives method, path, admitted roles separated by spaces, and the refusal text. The
    // requisition path also fits the parts wildcard, which names other roles, and its row stands
    // ahead of it. The rows with a final true are the downloads.
    core.admitWrites({
        {"POST", "/inspection/morning-check", driverForms, "无权提交点检"},
        {"POST", "/inspection/mid-check", driverForms, "无权提交点检"},
        {"POST", "/inspection/evening-check", driverForms, "无权提交点检"},
        {"POST", "/inspection/parts/requisition", "driver", "无权领用配件"},
        {"POST", "/inspection/parts/*", partsManagers, "无权管理配件"},
        {"PUT", "/inspection/parts/*", partsManagers, "无权管理配件"},
        {"DELETE", "/inspection/parts/*", partsManagers, "无权管理配件"},
        {"POST", "/inspection/export-parts-xlsx", partsManagers, "无权导出", true},
        {"POST", "/inspection/export-parts-restock-xlsx", partsManagers, "无权导出", true},
        {"POST", "/inspection/export-parts-inventory-xlsx", partsManagers, "无权导出", true},
        {"POST", "/inspection/export-vehicle-work-stats-xlsx", "leader dispatcher driver admin ops dept_leader", "无权导出", true},
        {"POST", "/inspection/export-attendance-xlsx", attendanceExports, "无权导出", true},
        {"POST", "/inspection/export-overtime-xlsx", attendanceExports, "无权导出", true},
        {"POST", "/inspection/export-blood-pressure-xlsx", attendanceExports, "无权导出", true},
        {"POST", "/inspection/export-workhours-xlsx", "leader dispatcher admin ops dept_leader", "无权导出", true},
    });

    using Handler = std::function<FakeResponse(InspectionData&, const DJson& user, const FakeRequest&)>;
    // Adapts the handlers below to the core: the registered lambda holds its own shared_ptr and
    // passes the Data in as `s`. The handlers therefore need not capture it, and Data stays alive
    // as long as a route does.
    auto route = [&core, data](const QByteArray& method, const QString& path, Handler h) {
        core.route(method, path, [data, h](const DJson& user, const FakeRequest& req) { return h(*data, user, req); });
    };

    // ---- checks and records ----
    route("GET", QStringLiteral("/inspection/my-vehicles"), [](InspectionData& s, const DJson& u, const FakeRequest&) {
        return envelope(s.core->vehiclesOf(integer(u, "id")));
    });
    route("GET", QStringLiteral("/inspection/vehicle-types"), [](InspectionData& s, const DJson&, const FakeRequest&) {
        DJson out = DJson::array();
        QSet<QString> seen;
        // Reads the office's own vehicles, not the hired ones. The set drops repeats, and the
        // types keep the order of their first appearance.
        for (const DJson& v : s.core->vehicles()) {
            const QString type = text(v, "vehicle_type");
            if (!seen.contains(type)) {
                seen.insert(type);
                out.push_back(DJson{{"vehicle_type", utf8(type)}});
            }
        }
        return envelope(out);
    });
    route("GET", QStringLiteral("/inspection/my-records"), [](InspectionData& s, const DJson& u, const FakeRequest& req) {
        const QString month = req.queryValue(QStringLiteral("month"));
        DJson out = DJson::array();
        // The month is matched as a prefix of the date, so yyyy-MM selects one month and an empty
        // value selects all records. The reports below use the same test.
        for (const DJson* r : s.newestFirst())
            if (integer(*r, "driver_id") == integer(u, "id") && text(*r, "inspection_date").startsWith(month))
                out.push_back(s.shown(*r));
        return envelope(out);
    });
    route("GET", QStringLiteral("/inspection/today-summary"), [](InspectionData& s, const DJson&, const FakeRequest&) {
        const QString today = inspToday(s);
        const std::vector<DJson> fleet = s.fleet();
        DJson uninspected = DJson::array();
        qint64 inspected = 0;
        for (const DJson& v : fleet) {
            // Any entry for today counts, so a vehicle with just a mid check is already inspected.
            // An evening check that closes an earlier day's entry adds none for today and leaves
            // the vehicle uninspected.
            if (s.recordOf(integer(v, "id"), today)) {
                ++inspected;
                continue;
            }
            uninspected.push_back(DJson{{"id", integer(v, "id")},
                                        {"plate_number", utf8(text(v, "plate_number"))},
                                        {"vehicle_type", v.value("vehicle_type", DJson(nullptr))},
                                        {"driver_name", v.value("driver_name", DJson(nullptr))}});
        }
        // The two counts add up to the total, as each vehicle goes into exactly one: of 12
        // vehicles with 9 entries today, 9 are inspected and 3 are listed.
        return envelope(DJson{{"date", utf8(today)},
                              {"totalVehicles", fleet.size()},
                              {"inspectedCount", inspected},
                              {"uninspectedCount", uninspected.size()},
                              {"uninspected", uninspected}});
    });
    route("GET", QStringLiteral("/inspection/check-pending-evening"), [](InspectionData& s, const DJson& u, const FakeRequest& req) {
        const DJson* latest = s.latestRecord(req.queryValue(QStringLiteral("vehicle_id")).toLongLong());
        // Pending means the latest record has a start reading and no end reading. An entry made by
        // a mid check alone has neither and is not pending.
        if (!latest || !latest->contains("start_hours") || latest->contains("end_hours"))
            return envelope(DJson{{"pending", false}});
        const DJson* driver = s.core->user(integer(*latest, "driver_id"));
        // The date can be that of an earlier day. It is the entry the evening check will close,
        // and is_self tells whether the caller is its driver.
        return envelope(DJson{{"pending", true},
                              {"is_self", integer(*latest, "driver_id") == integer(u, "id")},
                              {"driver_name", utf8(driver ? text(*driver, "name") : text(*latest, "driver_name"))},
                              {"date", utf8(text(*latest, "inspection_date"))}});
    });
    route("GET", QStringLiteral("/inspection/today-start/*"), [](InspectionData& s, const DJson&, const FakeRequest& req) {
        const DJson* r = s.recordOf(inspPathId(req, QStringLiteral("/inspection/today-start/")), inspToday(s));
        // Today's entry may exist without a start reading when the mid check came first, so both
        // cases answer with null data.
        if (!r || !r->contains("start_hours"))
            return envelope(nullptr);
        return envelope(DJson{{"start_hours", r->value("start_hours", 0.0)}, {"start_km", r->value("start_km", 0.0)}});
    });
    route("GET", QStringLiteral("/inspection/last-reading/*"), [](InspectionData& s, const DJson&, const FakeRequest& req) {
        const DJson* r = s.latestRecord(inspPathId(req, QStringLiteral("/inspection/last-reading/")));
        if (!r)
            return envelope(nullptr);
        // end_hours decides for both figures, so hours and kilometres come from the same check. A
        // record from 100 h and 2000 km to 108 h and 2060 km gives 108 and 2060; while it is open
        // it gives 100 and 2000.
        const bool ended = r->contains("end_hours");
        return envelope(DJson{{"last_hours", r->value(ended ? "end_hours" : "start_hours", 0.0)},
                              {"last_km", r->value(ended ? "current_km" : "start_km", 0.0)},
                              {"date", utf8(text(*r, "inspection_date"))}});
    });
    route("GET", QStringLiteral("/inspection/today-vehicle"), [](InspectionData& s, const DJson& u, const FakeRequest&) {
        // Stops at the caller's first entry of today in id order, so a second vehicle on the same
        // day is not reported.
        for (const auto& [id, r] : s.records) {
            if (integer(r, "driver_id") != integer(u, "id") || text(r, "inspection_date") != inspToday(s))
                continue;
            const DJson shown = s.shown(r);
            DJson out{{"vehicle_id", integer(r, "vehicle_id")}};
            // Copied from `shown` because the plate and type are joined in there. The start
            // readings are simply absent if there was no morning check.
            inspCopyKeys(out, shown, {"plate_number", "vehicle_type", "start_hours", "start_km"});
            out["photos"] = r.value("morning_photos", DJson::array());
            out["videos"] = r.value("morning_videos", DJson::array());
            return envelope(out);
        }
        return envelope(nullptr);
    });
    route("GET", QStringLiteral("/inspection/record/*"), [](InspectionData& s, const DJson&, const FakeRequest& req) {
        const auto it = s.records.find(inspPathId(req, QStringLiteral("/inspection/record/")));
        if (it == s.records.end())
            return envelope(nullptr, 404, QStringLiteral("记录不存在"));
        return envelope(s.shown(it->second));
    });
    route("GET", QStringLiteral("/inspection/vehicles-with-records"), [](InspectionData& s, const DJson&, const FakeRequest& req) {
        const QString type = req.queryValue(QStringLiteral("vehicle_type"));
        const QString dept = req.queryValue(QStringLiteral("department_id"));
        DJson out = DJson::array();
        for (const DJson& v : s.core->vehicles()) {
            // An empty parameter switches its filter off; with both given, a vehicle has to meet
            // both.
            if ((!type.isEmpty() && text(v, "vehicle_type") != type)
                || (!dept.isEmpty() && integer(v, "department_id") != dept.toLongLong()))
                continue;
            // Vehicles without a record are left out, so last_date below always has an entry to
            // read from.
            const DJson* latest = s.latestRecord(integer(v, "id"));
            if (!latest)
                continue;
            qint64 count = 0;
            // Counts distinct dates, while count takes each record: three records on two dates
            // give record_count 3 and day_count 2.
            QSet<QString> days;
            for (const auto& [id, r] : s.records) {
                if (integer(r, "vehicle_id") != integer(v, "id"))
                    continue;
                ++count;
                days.insert(text(r, "inspection_date"));
            }
            out.push_back(DJson{{"id", integer(v, "id")},
                                {"plate_number", utf8(text(v, "plate_number"))},
                                {"vehicle_type", utf8(text(v, "vehicle_type"))},
                                {"driver_name", v.value("driver_name", DJson(nullptr))},
                                {"record_count", count},
                                {"day_count", days.size()},
                                {"last_date", utf8(text(*latest, "inspection_date"))}});
        }
        return envelope(out);
    });
    route("GET", QStringLiteral("/inspection/vehicle/*"), [](InspectionData& s, const DJson&, const FakeRequest& req) {
        const qint64 vehicleId = inspPathId(req, QStringLiteral("/inspection/vehicle/"));
        DJson out = DJson::array();
        for (const DJson* r : s.newestFirst())
            if (integer(*r, "vehicle_id") == vehicleId)
                out.push_back(s.shown(*r));
        return envelope(out);
    });
    route("POST", QStringLiteral("/inspection/morning-check"), [](InspectionData& s, const DJson& u, const FakeRequest& req) {
        const DJson body = bodyOf(req);
        const qint64 vehicleId = integer(body, "vehicle_id");
        if (!s.vehicle(vehicleId))
            return envelope(nullptr, 400, QStringLiteral("请选择车辆"));
        // A reference into the stored record, so a second morning check on the same day updates
        // that entry instead of adding another.
        DJson& r = s.todayRecord(vehicleId, u);
        inspCopyKeys(r, body, {"oil_level", "coolant_level", "appearance", "tire_condition", "toolkit_check",
                               "overall_status", "abnormal_desc", "notes", "start_hours", "start_km", "mental_state",
                               "ppe_wearing", "blood_pressure_high", "blood_pressure_low"});
        // todayRecord leaves the driver of an existing entry alone, so it is set here: whoever
        // sends the morning check becomes the driver of the day. The mid and evening checks do not
        // change it.
        r["driver_id"] = integer(u, "id");
        // Each check keeps its media under its own key, and the list is replaced as a whole, not
        // appended to.
        r["morning_photos"] = stringArray(body, "photos");
        r["morning_videos"] = stringArray(body, "videos");
        r["updated_at"] = utf8(s.core->stamp());
        // Has to follow the copy above, since it reads start_hours and start_km from the record.
        s.takeReadings(r);
        s.pushInspection(vehicleId);
        return envelope(DJson{{"id", integer(r, "id")}}, 200, QStringLiteral("早检提交成功"));
    });
    route("POST", QStringLiteral("/inspection/mid-check"), [](InspectionData& s, const DJson& u, const FakeRequest& req) {
        const DJson body = bodyOf(req);
        const qint64 vehicleId = integer(body, "vehicle_id");
        if (!s.vehicle(vehicleId))
            return envelope(nullptr, 400, QStringLiteral("请选择车辆"));
        DJson& r = s.todayRecord(vehicleId, u);
        // "notes" is in the morning list too, so a text sent here replaces the morning's. This
        // check brings no readings, so there is no takeReadings call.
        inspCopyKeys(r, body, {"risk_identify", "safety_briefing", "work_permit", "warning_line", "radio_check",
                               "cross_operation", "work_location", "site_supervisor", "notes"});
        r["mid_photos"] = stringArray(body, "photos");
        r["mid_videos"] = stringArray(body, "videos");
        r["updated_at"] = utf8(s.core->stamp());
        s.pushInspection(vehicleId);
        return envelope(nullptr, 200, QStringLiteral("中检提交成功"));
    });
    route("POST", QStringLiteral("/inspection/evening-check"), [](InspectionData& s, const DJson& u, const FakeRequest& req) {
        const DJson body = bodyOf(req);
        const qint64 vehicleId = integer(body, "vehicle_id");
        if (!s.vehicle(vehicleId))
            return envelope(nullptr, 400, QStringLiteral("请选择车辆"));
        // The evening check closes the vehicle's open morning check, even one of an earlier day.
        DJson* open = s.latestRecord(vehicleId);
        // Closed means end_hours is present. If yesterday's entry lacks it and is the latest, the
        // evening values go there and no entry is made for today. If the latest is closed, or
        // there is none, today's entry is used; sending the evening check twice in a day thus
        // updates the same entry.
        DJson& r = open && !open->contains("end_hours") ? *open : s.todayRecord(vehicleId, u);
        inspCopyKeys(r, body, {"end_hours", "fuel_amount", "parking_location", "parking_safety", "windows_locked",
                               "attendance_symbol"});
        // The form's end_km is stored as current_km, the key that takeReadings, last-reading and
        // the statistics look for.
        r["current_km"] = body.value("end_km", 0.0);
        r["evening_photos"] = stringArray(body, "photos");
        r["evening_videos"] = stringArray(body, "videos");
        r["updated_at"] = utf8(s.core->stamp());
        s.takeReadings(r);
        s.pushInspection(vehicleId);
        return envelope(nullptr, 200, QStringLiteral("晚检提交成功"));
    });

    // ---- fleet views ----
    route("GET", QStringLiteral("/inspection/parking-overview"), [](InspectionData& s, const DJson&, const FakeRequest&) {
        DJson out = DJson::array();
        for (const DJson& v : s.fleet()) {
            const DJson* parked = nullptr;
            // Looks for the latest record that names a parking place, which need not be the latest
            // record: after today's morning check the vehicle still shows where it was left the
            // evening before. On equal dates the higher id wins.
            for (const auto& [id, r] : s.records)
                if (integer(r, "vehicle_id") == integer(v, "id") && !text(r, "parking_location").isEmpty()
                    && (!parked || text(r, "inspection_date") >= text(*parked, "inspection_date")))
                    parked = &r;
            if (!parked)
                continue;
            const DJson shown = s.shown(*parked);
            DJson item{{"vehicle_id", integer(v, "id")}, {"driver_id", integer(*parked, "driver_id")}};
            inspCopyKeys(item, shown, {"plate_number", "vehicle_type", "driver_name", "inspection_date", "parking_location"});
            if (s.shifts.contains(integer(v, "id")))
                item["shift"] = utf8(s.shifts.value(integer(v, "id")));
            out.push_back(item);
        }
        return envelope(out);
    });
    // Readings are stamped when asked for, so a machine "read just now" stays live however long
    // the demo runs.
    const DemoCore* clock = &core;
    // Works on a copy and turns the stored age into a time: 10 minutes asked for at 09:00 gives
    // 08:50:00, and at 09:01 it gives 08:51:00. The two bookkeeping keys are removed from the copy
    // alone, so the next request can compute again.
    const auto telemetryReading = [clock](const DJson& stored) {
        DJson reading = stored;
        const qint64 minutesAgo = integer(reading, "read_minutes_ago");
        reading.erase("read_minutes_ago");
        reading.erase("vehicle_id");
        reading["recorded_at"] = utf8(clock->now().addSecs(-60 * minutesAgo).toString(
            QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        return reading;
    };
    route("GET", QStringLiteral("/inspection/machine-telemetry/*"), [telemetryReading](InspectionData& s, const DJson&,
                                                                                        const FakeRequest& req) {
        QString rest;
        const QString tail = req.path.mid(int(qstrlen("/api/inspection/machine-telemetry/")));
        // Tested before the id is parsed, because "positions" is no number and would come out as
        // -1.
        if (tail == u"positions") {
            DJson out = DJson::array();
            for (const auto& [vehicleId, t] : s.telemetry) {
                const DJson* v = s.vehicle(vehicleId);
                // A reading whose vehicle is unknown is still listed, with an empty plate and
                // type.
                DJson p{{"id", vehicleId},
                        {"plate_number", utf8(v ? text(*v, "plate_number") : QString())},
                        {"vehicle_type", utf8(v ? text(*v, "vehicle_type") : QString())}};
                // Keys the reading lacks are left out of the marker, not sent as 0.
                inspCopyKeys(p, telemetryReading(t), {"gps_lat", "gps_lng", "speed_kmh", "engine_rpm", "recorded_at"});
                out.push_back(p);
            }
            return envelope(out);
        }
        const qint64 vehicleId = inspPathId(req, QStringLiteral("/inspection/machine-telemetry/"), &rest);
        const auto it = s.telemetry.find(vehicleId);
        const DJson* v = s.vehicle(vehicleId);
        // The name comes from the vehicle itself, not from today's record, so it can be given
        // without any telemetry.
        const DJson driver = v ? v->value("driver_name", DJson(nullptr)) : DJson(nullptr);
        if (it == s.telemetry.end())
            return envelope(DJson{{"telemetry", nullptr}, {"current_driver", driver}});
        return envelope(DJson{{"telemetry", telemetryReading(it->second)}, {"current_driver", driver}});
    });
    route("GET", QStringLiteral("/inspection/vehicle-work-stats"), [](InspectionData& s, const DJson&, const FakeRequest& req) {
        const QString month = req.queryValue(QStringLiteral("month"));
        const QString department = req.queryValue(QStringLiteral("department"));
        DJson out = DJson::array();
        for (const DJson& v : s.fleet()) {
            // This filter is a department name while vehicles hold an id, hence the lookup. A
            // vehicle whose id is not in the table gets an empty name and drops out when a filter
            // is set.
            if (!department.isEmpty() && s.departments.value(integer(v, "department_id")) != department)
                continue;
            qint64 count = 0;
            double hours = 0, km = 0, fuel = 0;
            for (const auto& [id, r] : s.records) {
                if (integer(r, "vehicle_id") != integer(v, "id") || !text(r, "inspection_date").startsWith(month))
                    continue;
                ++count;
                // Guarded because a missing end counts as 0: an open record that starts at 1200 h
                // would otherwise take 1200 hours off the sum. The kilometres are guarded in the
                // same way by current_km.
                if (r.contains("end_hours"))
                    hours += inspReal(r, "end_hours") - inspReal(r, "start_hours");
                if (r.contains("current_km"))
                    km += inspReal(r, "current_km") - inspReal(r, "start_km");
                fuel += inspReal(r, "fuel_amount");
            }
            // Vehicles without a record in the month are listed too, with zeros. Both count fields
            // carry the same number.
            out.push_back(DJson{{"vehicle_id", integer(v, "id")},
                                {"plate_number", utf8(text(v, "plate_number"))},
                                {"vehicle_type", utf8(text(v, "vehicle_type"))},
                                {"dispatch_count", count},
                                {"total_records", count},
                                {"total_hours", hours},
                                {"total_km", km},
                                {"total_fuel", fuel}});
        }
        return envelope(out);
    });
    route("GET", QStringLiteral("/inspection/work-hours-report"), [](InspectionData& s, const DJson&, const FakeRequest& req) {
        const QString month = req.queryValue(QStringLiteral("month"));
        const QString driverId = req.queryValue(QStringLiteral("driver_id"));
        const QString deptId = req.queryValue(QStringLiteral("department_id"));
        DJson summary = DJson::array();
        for (const DJson& user : s.core->users()) {
            // Goes by accounts with the driver role, so records of drivers without an account do
            // not appear in this report.
            if (!inspIsDriver(user) || (!driverId.isEmpty() && integer(user, "id") != driverId.toLongLong())
                || (!deptId.isEmpty() && integer(user, "department_id") != deptId.toLongLong()))
                continue;
            DJson rows = DJson::array();
            double hours = 0, km = 0, fuel = 0;
            QSet<QString> days; // a day with two vehicles is one day at work
            for (const auto& [id, r] : s.records) {
                if (integer(r, "driver_id") != integer(user, "id") || !text(r, "inspection_date").startsWith(month))
                    continue;
                days.insert(text(r, "inspection_date"));
                // An open record gives 0 hours but still appears as a row and counts as a day.
                // Closed at 1208.5 after a start at 1200, it gives 8.5.
                const double h = r.contains("end_hours") ? inspReal(r, "end_hours") - inspReal(r, "start_hours") : 0.0;
                const double k = r.contains("current_km") ? inspReal(r, "current_km") - inspReal(r, "start_km") : 0.0;
                hours += h;
                km += k;
                fuel += inspReal(r, "fuel_amount");
                const DJson shown = s.shown(r);
                DJson row{{"work_hours", h}, {"driven_km", k}, {"fuel_amount", inspReal(r, "fuel_amount")}};
                inspCopyKeys(row, shown, {"inspection_date", "plate_number", "vehicle_type"});
                rows.push_back(row);
            }
            // A driver with no entries in the month still gets a line, with zeros and an empty
            // list.
            summary.push_back(DJson{{"driver_id", integer(user, "id")},
                                    {"driver_name", utf8(text(user, "name"))},
                                    {"total_hours", hours},
                                    {"total_fuel", fuel},
                                    {"total_km", km},
                                    {"days", days.size()},
                                    {"records", rows}});
        }
        return envelope(DJson{{"month", utf8(month)}, {"summary", summary}});
    });

    // ---- attendance ----
    route("GET", QStringLiteral("/inspection/attendance/report"), [](InspectionData& s, const DJson& u, const FakeRequest& req) {
        const QString month = req.queryValue(QStringLiteral("month"));
        const bool mine = req.queryValue(QStringLiteral("my")) == u"1";
        const QString driverId = req.queryValue(QStringLiteral("driver_id"));
        const QString deptId = req.queryValue(QStringLiteral("department_id"));
        DJson out = DJson::array();
        for (const auto& [id, a] : s.attendance) {
            // A crew driver without an account names the person and the department in the entry.
            const DJson* person = s.core->user(integer(a, "user_id"));
            const qint64 dept = integer(person ? *person : a, "department_id");
            // All filters apply together. "my" compares with the calling user, while driver_id and
            // department_id come from the query, so combining "my" with another person's id gives
            // an empty list.
            if (!text(a, "attendance_date").startsWith(month) || (mine && integer(a, "user_id") != integer(u, "id"))
                || (!driverId.isEmpty() && integer(a, "user_id") != driverId.toLongLong())
                || (!deptId.isEmpty() && dept != deptId.toLongLong()))
                continue;
            DJson row = a;
            // The person goes out under driver_id, as the checks name it, so user_id is dropped
            // from the copy.
            row.erase("user_id");
            row.erase("department_id");
            row["driver_id"] = integer(a, "user_id");
            row["driver_name"] = person ? DJson(utf8(text(*person, "name"))) : a.value("driver_name", DJson(nullptr));
            out.push_back(row);
        }
        return envelope(out);
    });
    route("GET", QStringLiteral("/inspection/attendance/today"), [](InspectionData& s, const DJson& u, const FakeRequest&) {
        for (const auto& [id, a] : s.attendance)
            if (integer(a, "user_id") == integer(u, "id") && text(a, "attendance_date") == inspToday(s)) {
                DJson row = a;
                row.erase("user_id");
                row["driver_name"] = utf8(text(u, "name"));
                return envelope(row);
            }
        return envelope(nullptr);
    });
    route("POST", QStringLiteral("/inspection/attendance/submit"), [](InspectionData& s, const DJson& u, const FakeRequest& req) {
        const DJson body = bodyOf(req);
        const QString today = inspToday(s);
        DJson* row = nullptr;
        // An entry of the caller for today is extended; one is added if there is none. Overtime,
        // symbol and blood pressure can therefore be sent one after another and end up in the same
        // entry.
        for (auto& [id, a] : s.attendance)
            if (integer(a, "user_id") == integer(u, "id") && text(a, "attendance_date") == today)
                row = &a;
        if (!row) {
            const qint64 id = s.nextAttendanceId++;
            s.attendance[id] = DJson{{"id", id}, {"attendance_date", utf8(today)}, {"user_id", integer(u, "id")},
                                     {"created_at", utf8(s.core->stamp())}};
            row = &s.attendance[id];
        }
        // The answer reports the overtime of this submission. It stays 0 when none was sent, even
        // if the entry already holds some.
        double hours = 0.0;
        // Overtime is taken when both ends are given. Otherwise the stored overtime and its place
        // and vehicle stay as they are.
        if (!text(body, "overtime_start").isEmpty() && !text(body, "overtime_end").isEmpty()) {
            hours = inspOvertimeHours(text(body, "overtime_start"), text(body, "overtime_end"));
            (*row)["overtime_hours"] = hours;
            inspCopyKeys(*row, body, {"overtime_start", "overtime_end", "overtime_location", "vehicle_type", "plate_number"});
        }
        if (!text(body, "attendance_symbol").isEmpty())
            (*row)["attendance_symbol"] = body["attendance_symbol"];
        // A missing or zero figure means it was not measured, and does not overwrite an earlier
        // one.
        for (const char* key : {"blood_pressure_high", "blood_pressure_low", "blood_oxygen"})
            if (integer(body, key) > 0)
                (*row)[key] = integer(body, key);
        // An empty list keeps the media already stored, unlike in the vehicle checks, where the
        // new list replaces the old one.
        if (!stringArray(body, "photos").empty())
            (*row)["photos"] = stringArray(body, "photos");
        if (!stringArray(body, "videos").empty())
            (*row)["videos"] = stringArray(body, "videos");
        // The form names the vehicle by plate, while the push needs an id, hence the search.
        // Without a plate, or with one that no office vehicle has, nothing is pushed.
        for (const DJson& v : s.core->vehicles())
            if (!text(body, "plate_number").isEmpty() && text(v, "plate_number") == text(body, "plate_number"))
                s.pushInspection(integer(v, "id"));
        return envelope(DJson{{"overtime_hours", hours}}, 200, QStringLiteral("提交成功"));
    });

    // ---- spare parts ----
    route("GET", QStringLiteral("/inspection/parts-list"), [](InspectionData& s, const DJson&, const FakeRequest&) {
        DJson out = DJson::array();
        for (const auto& [id, p] : s.parts)
            out.push_back(s.shownPart(p));
        return envelope(out);
    });
    route("GET", QStringLiteral("/inspection/parts/stats"), [](InspectionData& s, const DJson&, const FakeRequest&) {
        qint64 kinds = 0, qty = 0;
        double value = 0;
        for (const auto& [id, p] : s.parts) {
            // Disabled parts stay in the parts list but count in none of the three totals. Active
            // parts of 4 pieces at 2.5 and 10 pieces at 1 give 2 kinds, 14 pieces and a value of
            // 20.
            if (text(p, "status") == u"disabled")
                continue;
            ++kinds;
            qty += integer(p, "quantity");
            value += double(integer(p, "quantity")) * inspReal(p, "unit_price");
        }
        return envelope(DJson{{"kind_count", kinds}, {"total_qty", qty}, {"total_value", value}});
    });
    route("GET", QStringLiteral("/inspection/parts/requisitions"), [](InspectionData& s, const DJson& u, const FakeRequest& req) {
        const QString from = req.queryValue(QStringLiteral("date_from"));
        const QString to = req.queryValue(QStringLiteral("date_to"));
        const QString userId = req.queryValue(QStringLiteral("user_id"));
        std::vector<const DJson*> shown;
        // Walked from the highest id down, so that the stable sort below leaves the later request
        // first when two share a second.
        for (auto it = s.requisitions.rbegin(); it != s.requisitions.rend(); ++it) {
            const DJson& r = it->second;
            // The stamp starts with yyyy-MM-dd, so its first ten characters are the day, counted
            // in UTC as stored. Both bounds are inclusive.
            const QString day = text(r, "created_at").left(10);
            // A driver gets their own requests whatever user_id is asked for; for other roles that
            // parameter is an ordinary filter.
            if ((inspIsDriver(u) && integer(r, "user_id") != integer(u, "id"))
                || (!userId.isEmpty() && integer(r, "user_id") != userId.toLongLong())
                || (!from.isEmpty() && day < from) || (!to.isEmpty() && day > to))
                continue;
            shown.push_back(&r);
        }
        // Newest request first, as the store's server lists them.
        std::stable_sort(shown.begin(), shown.end(), [](const DJson* a, const DJson* b) {
            return text(*a, "created_at") > text(*b, "created_at");
        });
        DJson out = DJson::array();
        for (const DJson* r : shown)
            out.push_back(s.shownRequisition(*r));
        return envelope(out);
    });
    // Every write under "/inspection/parts/": one dispatcher per method.
    route("POST", QStringLiteral("/inspection/parts/*"), [](InspectionData& s, const DJson& u, const FakeRequest& req) {
        const DJson body = bodyOf(req);
        // What follows the prefix picks the action. The fixed words and the confirm and reject
        // forms are tested first; what is left is read as an id followed by an action, such as
        // "12/restock".
        const QString tail = req.path.mid(int(qstrlen("/api/inspection/parts/")));
        if (tail == u"add") {
            if (text(body, "part_name").trimmed().isEmpty())
                return envelope(nullptr, 400, QStringLiteral("请输入配件名称"));
            const qint64 id = s.nextPartId++;
            // A blank code is made from the id, padded to four digits: id 7 gives KT-0007, and id
            // 12345 gives KT-12345. The code is sent back in the message, so the user learns it.
            QString code = text(body, "part_code").trimmed();
            if (code.isEmpty())
                code = QStringLiteral("KT-%1").arg(id, 4, 10, QLatin1Char('0'));
            // A new part starts active with a threshold of 5, which the threshold route below can
            // change.
            s.parts[id] = DJson{{"id", id},
                                {"part_name", utf8(text(body, "part_name"))},
                                {"part_code", utf8(code)},
                                {"quantity", integer(body, "quantity")},
                                {"unit", utf8(text(body, "unit"))},
                                {"unit_price", inspReal(body, "unit_price")},
                                {"threshold", 5},
                                {"remark", utf8(text(body, "remark"))},
                                {"status", "active"},
                                {"created_at", utf8(s.core->stamp())},
                                {"updated_at", utf8(s.core->stamp())}};
            s.pushParts();
            return envelope(DJson{{"id", id}}, 200, QStringLiteral("配件已添加（编码 %1）").arg(code));
        }
        if (tail == u"requisition") {
            const auto part = s.parts.find(integer(body, "part_id"));
            if (part == s.parts.end() || text(part->second, "status") == u"disabled")
                return envelope(nullptr, 400, QStringLiteral("该配件不可领用"));
            // This compares with the stock but reserves nothing. With 5 in stock, two requests for
            // 4 can both be pending; confirming the first leaves 1, and the second is then refused
            // by the stock test at confirmation.
            if (integer(body, "quantity") <= 0 || integer(body, "quantity") > integer(part->second, "quantity"))
                return envelope(nullptr, 400, QStringLiteral("领用数量超过库存"));
            const qint64 id = s.nextRequisitionId++;
            // The approver and the pick-up time stay null until the request is decided. The
            // creation time is in UTC like the loaded requests, which the date filter and the
            // sorting rely on.
            s.requisitions[id] = DJson{{"id", id},
                                       {"part_id", part->first},
                                       {"user_id", integer(u, "id")},
                                       {"vehicle_id", body.contains("vehicle_id") ? DJson(integer(body, "vehicle_id")) : DJson(nullptr)},
                                       {"quantity", integer(body, "quantity")},
                                       {"reason", utf8(text(body, "reason"))},
                                       {"status", "pending"},
                                       {"approved_by", nullptr},
                                       {"picked_up_at", nullptr},
                                       {"created_at", utf8(s.core->stampUtc())}};
            s.pushParts();
            return envelope(DJson{{"id", id}}, 200, QStringLiteral("申请已提交，等待确认"));
        }
        if (tail.startsWith(u"confirm/") || tail.startsWith(u"reject/")) {
            const bool confirm = tail.startsWith(u"confirm/");
            const auto it = s.requisitions.find(tail.section(QLatin1Char('/'), 1).toLongLong());
            if (it == s.requisitions.end())
                return envelope(nullptr, 404, QStringLiteral("领用记录不存在"));
            // A request can be decided once. Without this test a repeated confirmation would take
            // the quantity from the stock again.
            if (text(it->second, "status") != u"pending")
                return envelope(nullptr, 400, QStringLiteral("该申请已处理"));
            if (confirm) {
                // operator[] would add an empty part for an id that is not in the map. This relies
                // on DELETE refusing a part that a requisition names.
                DJson& part = s.parts[integer(it->second, "part_id")];
                // Returns before anything is written to the request, so it stays pending and can
                // be confirmed after a restock.
                if (integer(part, "quantity") < integer(it->second, "quantity"))
                    return envelope(nullptr, 400, QStringLiteral("库存不足"));
                part["quantity"] = integer(part, "quantity") - integer(it->second, "quantity");
                it->second["picked_up_at"] = utf8(s.core->stamp());
            }
            // Set for both outcomes, so approved_by also names the person who rejected a request;
            // picked_up_at is filled on confirmation alone.
            it->second["status"] = confirm ? "completed" : "rejected";
            it->second["approved_by"] = integer(u, "id");
            s.pushParts();
            return envelope(nullptr, 200, confirm ? QStringLiteral("已出库") : QStringLiteral("已驳回"));
        }
        QString action;
        // The part is looked up before the action is examined, so an unknown part is reported
        // first even if the action is unknown as well.
        const auto part = s.parts.find(inspPathId(req, QStringLiteral("/inspection/parts/"), &action));
        if (part == s.parts.end())
            return envelope(nullptr, 404, QStringLiteral("配件不存在"));
        if (action == u"adjust") {
            // The delta may be negative. With 5 in stock, -5 gives 0 and is accepted, while -7
            // gives -2 and is refused. Disabled parts can be adjusted, though they cannot be
            // restocked.
            const qint64 quantity = integer(part->second, "quantity") + integer(body, "delta");
            if (quantity < 0)
                return envelope(nullptr, 400, QStringLiteral("调整后库存不能为负"));
            part->second["quantity"] = quantity;
        } else if (action == u"restock") {
            if (text(part->second, "status") == u"disabled")
                return envelope(nullptr, 400, QStringLiteral("停用的配件不能入库"));
            if (integer(body, "quantity") <= 0)
                return envelope(nullptr, 400, QStringLiteral("入库数量必须大于0"));
            part->second["quantity"] = integer(part->second, "quantity") + integer(body, "quantity");
        } else {
            return envelope(nullptr, 404, QStringLiteral("接口不存在"));
        }
        // The refusals above have returned by now, so the time moves and the push goes out after a
        // real stock change.
        part->second["updated_at"] = utf8(s.core->stamp());
        s.pushParts();
        return envelope(nullptr, 200, action == u"adjust" ? QStringLiteral("库存已调整") : QStringLiteral("入库成功"));
    });
    route("PUT", QStringLiteral("/inspection/parts/*"), [](InspectionData& s, const DJson&, const FakeRequest& req) {
        const DJson body = bodyOf(req);
        // The threshold form names its part in the body and the path holds no id, so it has to be
        // handled before the path is parsed.
        if (req.path.endsWith(u"/parts/threshold")) {
            const auto part = s.parts.find(integer(body, "part_id"));
            if (part == s.parts.end())
                return envelope(nullptr, 404, QStringLiteral("配件不存在"));
            // Out-of-range values are moved to the nearest limit instead of being refused: 0
            // becomes 1, and 1000000 becomes 999999.
            part->second["threshold"] = std::clamp<qint64>(integer(body, "threshold"), 1, 999999);
            s.pushParts();
            return envelope(nullptr, 200, QStringLiteral("阈值已更新"));
        }
        QString action;
        const auto part = s.parts.find(inspPathId(req, QStringLiteral("/inspection/parts/"), &action));
        if (part == s.parts.end())
            return envelope(nullptr, 404, QStringLiteral("配件不存在"));
        if (action == u"status") {
            const QString status = text(body, "status");
            // The stock code compares with "disabled" and treats other values as active, so no
            // third value may get in here.
            if (status != u"active" && status != u"disabled")
                return envelope(nullptr, 400, QStringLiteral("状态无效"));
            part->second["status"] = utf8(status);
        } else {
            // Reached for any action other than "status", and handled as an edit of the part. The
            // name is required even if another field is the one to change.
            if (text(body, "part_name").trimmed().isEmpty())
                return envelope(nullptr, 400, QStringLiteral("请输入配件名称"));
            // Fields missing from the body keep their values. The quantity is not in the list, so
            // an edit cannot change the stock; that is left to adjust, restock and confirm.
            inspCopyKeys(part->second, body, {"part_name", "part_code", "unit", "unit_price", "remark"});
        }
        part->second["updated_at"] = utf8(s.core->stamp());
        s.pushParts();
        return envelope(nullptr, 200, action == u"status" ? QStringLiteral("已更新") : QStringLiteral("保存成功"));
    });
    route("DELETE", QStringLiteral("/inspection/parts/*"), [](InspectionData& s, const DJson&, const FakeRequest& req) {
        const qint64 id = inspPathId(req, QStringLiteral("/inspection/parts/"));
        if (!s.parts.count(id))
            return envelope(nullptr, 404, QStringLiteral("配件不存在"));
        // Requests in any state block the deletion, completed and rejected ones included, because
        // shownRequisition takes the part's name, code and unit from the catalogue.
        for (const auto& [rid, r] : s.requisitions)
            if (integer(r, "part_id") == id)
                return envelope(nullptr, 400, QStringLiteral("该配件有领用记录，无法删除，请改用停用"));
        s.parts.erase(id);
        s.pushParts();
        return envelope(nullptr, 200, QStringLiteral("已删除"));
    });

    // The spreadsheets of the store, the work statistics, the attendance report and the work
    // hours: one stored workbook stands for each. Refused with an HTTP status: a download reads
    // any 200 answer as the file (so is a caller the table above does not admit).
    const QByteArray sheet = core.loadFile(QStringLiteral("machinery_daily_plan.xlsx"));
    for (const char* path : {"/inspection/export-parts-xlsx", "/inspection/export-parts-restock-xlsx",
                             "/inspection/export-parts-inventory-xlsx", "/inspection/export-vehicle-work-stats-xlsx",
                             "/inspection/export-attendance-xlsx", "/inspection/export-overtime-xlsx",
                             "/inspection/export-blood-pressure-xlsx", "/inspection/export-workhours-xlsx"}) {
        // Registered directly, without the route helper, since neither Data nor the user is
        // needed. The byte array is captured by value; Qt shares its contents between copies, so
        // the workbook is held in memory once.
        core.route("POST", QLatin1String(path), [sheet](const DJson&, const FakeRequest& req) {
            const DJson body = bodyOf(req);
            const bool restock = req.path.endsWith(u"restock-xlsx");
            // Applies to the restock export alone. The year has to be a string of four characters;
            // a JSON number is refused like a missing year. is_string() is tested before the text
            // is read.
            if (restock && !(body.contains("year") && body["year"].is_string() && text(body, "year").size() == 4))
                return FakeResponse::json(R"({"code":400,"msg":"年份参数错误"})", 400);
            return FakeResponse::bytes(sheet, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
        });
    }

    // The parts card's badge: the active parts at or below their threshold, as the list marks them.
    core.addDashboardSource([data](DJson& figures) {
        qint64 low = 0;
        // The condition adds 1 or 0. With a threshold of 5, a stock of 5 counts as low and 6 does
        // not; disabled parts never count.
        for (const auto& [id, p] : data->parts)
            low += text(p, "status") != u"disabled" && integer(p, "quantity") <= integer(p, "threshold");
        figures["partsLowStock"] = low;
    });

    return std::make_shared<DemoInspection>(core, data);
}
