/*
 * Serves the demo backend's machinery booking: applications for a vehicle with driver, their
 * assignment, settlement, ratings, exports and the lists and boards drawn from them.
 * makeMachineryDemo loads machinery.json into one shared Data and registers route handlers that
 * hold that same object, so a change made by a POST shows in the next GET and in the accessors of
 * DemoMachinery. Lists, counters and the kanban are worked out anew from the applications for each
 * request. An application moves from pending to assigned and ends as cancelled or early_completed;
 * the small status predicates decide what each handler lists or accepts. Loading has to come
 * before registration, since joined names and the stored workbooks are prepared once.
 */
#include "demo_machinery.h"

#include "demo_core.h"

#include <QDate>
#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

using namespace demo;

// State shared through shared_ptr by the feature object and the registered handlers, so it lives
// as long as the last of them.
struct DemoMachinery::Data {
    // Not owned. Handlers go on using it after makeMachineryDemo has returned, so the core has to
    // outlive them.
    DemoCore* core = nullptr;
    // Keyed by application id. The ascending order matters: lists walk it backwards to get the
    // newest first, and apply takes the last key plus one as the next id.
    std::map<qint64, DJson> applications;
    DJson drivers = DJson::array();
    DJson vehicleTypes = DJson::array();
    QSet<QPair<QString, qint64>> rated; // (business type, application id)
};

namespace {

using MachineryData = DemoMachinery::Data;

// Linear search returning a pointer into `list` itself, or null when no entry has the id. The
// pointer holds only while that list is neither changed nor destroyed, so it must not be called on
// a temporary.
const DJson* demoRecordById(const DJson& list, qint64 id)
{
    for (const DJson& e : list)
        if (integer(e, "id") == id)
            return &e;
    return nullptr;
}

// Scheduled times are "yyyy-MM-dd HH:mm": compared as texts, as the server does.
QString demoMinuteNow(const DemoCore& core) { return core.now().toString(QStringLiteral("yyyy-MM-dd HH:mm")); }

bool statusIn(const DJson& app, std::initializer_list<const char*> codes)
{
    const QString status = text(app, "status");
    for (const char* c : codes)
        if (status == QLatin1String(c))
            return true;
    return false;
}

// Judged by status alone: an assignment for next week is booked as well. Whether the use is under
// way at this minute is the question of isRunningNow.
bool isBooked(const DJson& app) { return statusIn(app, {"assigned", "in_progress"}); }

bool isFinished(const DJson& app) { return statusIn(app, {"completed", "early_completed"}); }

// Both fields have to agree, because "pending" alone says nothing about approval. The same test
// fills the dispatcher's queue and guards the assign handler, so what is listed there is also what
// can be assigned.
bool isAwaitingAssignment(const DJson& app)
{
    return text(app, "status") == u"pending" && text(app, "approval_status") == u"approved";
}

// An application marked in_progress counts whatever its planned times are. An assigned one counts
// only inside its plan, both ends included: planned 08:00 to 17:00, it runs at 17:00 and no longer
// at 17:01. The text comparison needs `now` in the same zero-padded minute format as the stored
// times.
bool isRunningNow(const DJson& app, const QString& now)
{
    if (text(app, "status") == u"in_progress")
        return true;
    return text(app, "status") == u"assigned" && text(app, "scheduled_start") <= now
           && now <= text(app, "scheduled_end");
}

// Newest first, as the lists show them.
DJson demoApplicationsWhere(const MachineryData& s, const std::function<bool(const DJson&)>& keep)
{
    DJson out = DJson::array();
    // Reverse id order stands for newest first; no date is compared. Entries are copied, so a
    // caller may keep the result while the stored applications change.
    for (auto it = s.applications.rbegin(); it != s.applications.rend(); ++it)
        if (keep(it->second))
            out.push_back(it->second);
    return out;
}

// `key` picks the side to search, "assigned_vehicle_id" or "assigned_driver_id". If several
// running applications match, the one with the lowest id wins. The pointer leads into the stored
// map; null means the vehicle or driver has no running task.
const DJson* runningApplication(const MachineryData& s, const char* key, qint64 id, const QString& now)
{
    for (const auto& [appId, app] : s.applications)
        if (integer(app, key) == id && isRunningNow(app, now))
            return &app;
    return nullptr;
}

// Takes null for "no task" and answers JSON null. Driver name and plate become null when the
// application lacks the key.
DJson kanbanTaskOf(const DJson* app)
{
    if (!app)
        return nullptr;
    return DJson{{"application_id", integer(*app, "id")},
                 {"application_no", utf8(text(*app, "application_no"))},
                 {"work_location", utf8(text(*app, "work_location"))},
                 {"work_purpose", utf8(text(*app, "work_purpose"))},
                 {"scheduled_start", utf8(text(*app, "scheduled_start"))},
                 {"scheduled_end", utf8(text(*app, "scheduled_end"))},
                 {"driver_name", app->value("driver_name", DJson(nullptr))},
                 {"plate_number", app->value("assigned_plate", DJson(nullptr))}};
}

// Each vehicle falls into exactly one of its three counters. Drivers who are absent fall into
// none, so the driver counters can add up to less than the length of `drivers`.
struct DemoBoard {
    DJson vehicles = DJson::array();
    DJson drivers = DJson::array();
    qint64 availableVehicles = 0, busyVehicles = 0, repairingVehicles = 0;
    qint64 availableDrivers = 0, busyDrivers = 0, onLeaveDrivers = 0;
};

DemoBoard demoBoard(const MachineryData& s)
{
    // Read once, so that every vehicle and driver on the board is judged at the same minute.
    const QString now = demoMinuteNow(*s.core);
    DemoBoard b;
    for (const DJson& v : s.core->vehicles()) {
        const DJson* task = runningApplication(s, "assigned_vehicle_id", integer(v, "id"), now);
        // Repair outranks a running task: a vehicle under repair is shown and counted as repairing
        // even if an application is using it, and its current_task stays null.
        const QString state = text(v, "status") == u"repairing" ? QStringLiteral("repairing")
                              : task                              ? QStringLiteral("busy")
                                                                  : QStringLiteral("available");
        // The operands are counters of one type, so the conditional names the counter itself and
        // the increment lands in the board. Its order of cases must match that of `state` above,
        // or counts and rows would disagree.
        ++(state == u"repairing" ? b.repairingVehicles : task ? b.busyVehicles : b.availableVehicles);
        // "status" passes on the stored value, while "current_status" is the one derived for this
        // minute.
        b.vehicles.push_back(DJson{{"id", integer(v, "id")},
                                   {"plate_number", utf8(text(v, "plate_number"))},
                                   {"vehicle_type", utf8(text(v, "vehicle_type"))},
                                   {"model", utf8(text(v, "model"))},
                                   {"status", utf8(text(v, "status"))},
                                   {"current_status", utf8(state)},
                                   {"current_task", state == u"busy" ? kanbanTaskOf(task) : DJson(nullptr)}});
    }
    for (const DJson& d : s.drivers) {
        const DJson* task = runningApplication(s, "assigned_driver_id", integer(d, "id"), now);
        const bool onLeave = d.value("on_leave", false);
        // Not signed in today: counted in the total only.
        const bool absent = d.value("absent", false);
        // Leave and absence are tested before the task, so a driver marked with either is not
        // shown as busy even when an application names them, and carries no current_task.
        const QString state = onLeave ? QStringLiteral("on_leave")
                              : absent ? QStringLiteral("absent")
                              : task   ? QStringLiteral("busy")
                                       : QStringLiteral("available");
        if (!absent)
            ++(onLeave ? b.onLeaveDrivers : task ? b.busyDrivers : b.availableDrivers);
        b.drivers.push_back(DJson{{"id", integer(d, "id")},
                                  {"name", utf8(text(d, "name"))},
                                  {"phone", utf8(text(d, "phone"))},
                                  {"status", utf8(text(d, "status"))},
                                  {"current_status", utf8(state)},
                                  {"attendance_symbol", d.value("attendance_symbol", DJson(nullptr))},
                                  {"current_task", state == u"busy" ? kanbanTaskOf(task) : DJson(nullptr)}});
    }
    return b;
}

// What the driver list answers: the drivers without the board's own marks.
DJson demoDriverList(const MachineryData& s)
{
    DJson out = DJson::array();
    for (const DJson& d : s.drivers)
        out.push_back(DJson{{"id", integer(d, "id")},
                            {"name", utf8(text(d, "name"))},
                            {"phone", utf8(text(d, "phone"))},
                            {"status", utf8(text(d, "status"))}});
    return out;
}

// Reads a number as double and gives 0.0 when the key is missing or holds null or text. Sums can
// therefore run over applications that have not been settled and carry no cost or hours yet.
double demoReal(const DJson& j, const char* key)
{
    const auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<double>() : 0.0;
}

// Walks one applicant's applications once and fills three views: this month, all time and the
// finished ones. Cancelled applications are left out of all three.
DJson demoCostStats(const MachineryData& s, qint64 userId)
{
    const QString month = s.core->today().toString(QStringLiteral("yyyy-MM"));
    qint64 monthCount = 0, monthCompleted = 0, monthActive = 0, allCount = 0;
    double monthCost = 0, monthHours = 0, allCost = 0;
    DJson recent = DJson::array();
    for (auto it = s.applications.rbegin(); it != s.applications.rend(); ++it) {
        const DJson& a = it->second;
        if (integer(a, "applicant_id") != userId || text(a, "status") == u"cancelled")
            continue;
        ++allCount;
        allCost += demoReal(a, "total_cost");
        // The month is that of the planned start, not of the creation: an application made in
        // April for a start on 2 May counts in May.
        if (text(a, "scheduled_start").startsWith(month)) {
            ++monthCount;
            // Applications still pending raise only the total, so completed and active need not
            // add up to it: two finished, one assigned and one pending give 4, 2 and 1.
            monthCompleted += isFinished(a) ? 1 : 0;
            monthActive += isBooked(a) ? 1 : 0;
            monthCost += demoReal(a, "total_cost");
            monthHours += demoReal(a, "working_hours");
        }
        // Outside the month test on purpose of the result: finished uses of any month are listed,
        // newest first because the loop runs backwards.
        if (isFinished(a))
            recent.push_back(DJson{{"application_no", a.value("application_no", DJson(""))},
                                   {"scheduled_start", a.value("scheduled_start", DJson(""))},
                                   {"scheduled_end", a.value("scheduled_end", DJson(""))},
                                   {"status", a.value("status", DJson(""))},
                                   {"working_hours", demoReal(a, "working_hours")},
                                   {"total_cost", demoReal(a, "total_cost")},
                                   {"created_at", a.value("created_at", DJson(nullptr))}});
    }
    return DJson{{"thisMonth", {{"totalCount", monthCount},
                                {"completedCount", monthCompleted},
                                {"activeCount", monthActive},
                                {"totalCost", monthCost},
                                {"totalHours", monthHours}}},
                 {"allTime", {{"totalCost", allCost}, {"totalCount", allCount}}},
                 {"recentItems", recent}};
}

// All conditions have to hold together: the named period and the explicit bounds. A period other
// than today, month or year, or none at all, restricts nothing.
bool inDispatchedRange(const DJson& app, const FakeRequest& req, const QDate& today)
{
    // The first ten characters are the day, "yyyy-MM-dd". In that form a prefix test finds month
    // and year, and comparing texts gives date order.
    const QString day = text(app, "scheduled_start").left(10);
    const QString period = req.queryValue(QStringLiteral("period"));
    if (period == u"today" && day != today.toString(Qt::ISODate))
        return false;
    if (period == u"month" && !day.startsWith(today.toString(QStringLiteral("yyyy-MM"))))
        return false;
    if (period == u"year" && !day.startsWith(today.toString(QStringLiteral("yyyy"))))
        return false;
    const QString from = req.queryValue(QStringLiteral("date_from"));
    const QString to = req.queryValue(QStringLiteral("date_to"));
    // Both bounds are inclusive, and an empty one leaves its side open: date_from 2024-05-03 alone
    // keeps the 3rd and everything later.
    return (from.isEmpty() || day >= from) && (to.isEmpty() || day <= to);
}

// Status and urgency must match exactly; the keyword may occur in any one of the listed fields,
// regardless of case. An empty filter is passed over, and a keyword of blanks counts as empty
// after trimming.
bool matchesAllFilters(const DJson& app, const FakeRequest& req)
{
    const QString status = req.queryValue(QStringLiteral("status"));
    const QString urgency = req.queryValue(QStringLiteral("urgency"));
    const QString keyword = req.queryValue(QStringLiteral("keyword")).trimmed();
    if (!status.isEmpty() && text(app, "status") != status)
        return false;
    if (!urgency.isEmpty() && text(app, "urgency") != urgency)
        return false;
    if (keyword.isEmpty())
        return true;
    for (const char* key : {"application_no", "applicant_name", "applicant_dept", "vehicle_type", "work_location",
                            "assigned_plate", "driver_name"})
        if (text(app, key).contains(keyword, Qt::CaseInsensitive))
            return true;
    return false;
}

// Defined by exclusion: any role other than applicant and driver counts, so a newly introduced
// role gets the managing lists unless it is added here.
bool isManager(const DJson& user)
{
    const QString role = text(user, "role");
    return role != u"applicant" && role != u"driver";
}

// Whether `user` applied for the application whose id ends the path or, with `driverToo`,
// is its assigned driver.
bool ownsDemoApplication(const MachineryData& s, const DJson& user, const FakeRequest& req, bool driverToo)
{
    // The id is the last segment of the path. Text that is no number converts to 0, which matches
    // nothing because stored ids start at 1, so the answer is false.
    const auto it = s.applications.find(req.path.section(QLatin1Char('/'), -1).toLongLong());
    if (it == s.applications.end())
        return false;
    const qint64 me = integer(user, "id");
    return integer(it->second, "applicant_id") == me || (driverToo && integer(it->second, "assigned_driver_id") == me);
}

// Settled from the planned start to now (nothing before the start); the settled figures.
DJson settleDemoUse(DJson& app, const DemoCore& core)
{
    const QDateTime start = QDateTime::fromString(text(app, "scheduled_start"), QStringLiteral("yyyy-MM-dd HH:mm"));
    const QDateTime end = core.now();
    // Seconds divided by 36 are hundredths of an hour, rounded and then scaled back: 100 minutes
    // are 6000 s, which give 166.67, then 167, then 1.67 hours. An unreadable start counts as zero
    // hours, like one that lies ahead.
    const double hours = start.isValid() && start < end ? std::round(start.secsTo(end) / 36.0) / 100.0 : 0.0;
    // Works from the hours already rounded, so the stored cost agrees with the stored hours: 1.67
    // hours at a rate of 80 give 133.60. Without a rate in the application the cost is 0.
    const double cost = std::round(hours * demoReal(app, "hourly_rate") * 100.0) / 100.0;
    // From here on the application is finished instead of booked: it leaves the active lists and
    // no longer occupies its vehicle and driver on the board, and its ratings fall due.
    app["status"] = "early_completed";
    app["actual_end_time"] = utf8(core.stamp());
    app["settlement_end_time"] = utf8(end.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    app["working_hours"] = hours;
    app["total_cost"] = cost;
    return DJson{{"working_hours", hours}, {"total_cost", cost}};
}

// The dispatch ratings user `me` still owes for a finished application.
QStringList demoRatingsOwed(const MachineryData& s, const DJson& app, qint64 me)
{
    // Does not test whether the application is finished; both callers do that first. A rating is
    // recorded by type and application without the user, which suffices because each type has one
    // rater per application. Someone who is both applicant and driver owes both.
    QStringList out;
    const qint64 id = integer(app, "id");
    if (integer(app, "applicant_id") == me && !s.rated.contains({QStringLiteral("dispatch_driver"), id}))
        out << QStringLiteral("dispatch_driver");
    if (integer(app, "assigned_driver_id") == me && !s.rated.contains({QStringLiteral("dispatch_applicant"), id}))
        out << QStringLiteral("dispatch_applicant");
    return out;
}

} // namespace

DemoMachinery::DemoMachinery(DemoCore& core, std::shared_ptr<MachineryData> data) : m_core(core), m_data(std::move(data)) {}

DemoMachinery::~DemoMachinery() = default;

QString DemoMachinery::applicationStatus(qint64 id) const
{
    // Runs inside the core's locked() and hands out a copy of the text, so nothing refers to the
    // stored record afterwards. An unknown id gives a null QString.
    return m_core.locked([this, id] {
        const auto it = m_data->applications.find(id);
        return it == m_data->applications.end() ? QString() : text(it->second, "status");
    });
}

QList<qint64> DemoMachinery::applicationIds() const
{
    // The ids come in ascending order, that is oldest first, the opposite of the lists sent to
    // clients.
    return m_core.locked([this] {
        QList<qint64> out;
        for (const auto& [id, a] : m_data->applications)
            out.append(id);
        return out;
    });
}

// The board's analysis over the applications' creation dates: "day" the last 14 days,
// "month" the last 6 months, "year" the last 3 years, one trend point each.
static DJson demoApplicationAnalysis(const MachineryData& s, const QString& period)
{
    // Labels run from the oldest point to the current one. A period that is neither "year" nor
    // "month", an empty one included, is treated as days.
    const QDate today = s.core->today();
    QStringList labels;
    int cut = 10; // how much of "yyyy-MM-dd" names a point
    if (period == u"year") {
        cut = 4;
        for (int i = 2; i >= 0; --i)
            labels << QString::number(today.year() - i);
    } else if (period == u"month") {
        cut = 7;
        // addMonths moves to the last day of a shorter month instead of running over into the
        // next, so no month is skipped or doubled: 31 May less one month is 30 April.
        for (int i = 5; i >= 0; --i)
            labels << today.addMonths(-i).toString(QStringLiteral("yyyy-MM"));
    } else {
        for (int i = 13; i >= 0; --i)
            labels << today.addDays(-i).toString(Qt::ISODate);
    }
    // Both vectors run parallel to `labels`: index i holds the figures of the i-th point.
    std::vector<std::map<std::string, int>> types(labels.size());
    std::vector<int> counts(labels.size(), 0);
    std::map<std::string, int> byType, byPlate;
    std::map<std::string, std::string> plateType;
    int total = 0;
    for (const auto& [id, a] : s.applications) {
        // Cutting the creation time to the label's length turns it into a label: with cut 7,
        // "2024-05-07 ..." becomes "2024-05". No match means the application lies outside the
        // span, and it is then left out of every figure, so the trend counts add up to the total.
        const int at = int(labels.indexOf(text(a, "created_at").left(cut)));
        if (at < 0)
            continue;
        const std::string type = utf8(text(a, "vehicle_type"));
        ++total;
        ++counts[at];
        ++types[at][type];
        ++byType[type];
        const QString plate = text(a, "assigned_plate");
        // Only applications with an assigned vehicle enter the ranking, so its counts can add up
        // to less than the total.
        if (!plate.isEmpty()) {
            ++byPlate[utf8(plate)];
            // Overwritten by each further application of the plate, so the type of the one with
            // the highest id remains.
            plateType[utf8(plate)] = utf8(text(a, "assigned_vehicle_type"));
        }
    }
    // The map delivers its keys in ascending order and the stable sort keeps that order among
    // equal counts, so ties always come out the same way.
    auto mostFirst = [](const std::map<std::string, int>& m) {
        std::vector<std::pair<std::string, int>> v(m.begin(), m.end());
        std::stable_sort(v.begin(), v.end(), [](const auto& x, const auto& y) { return x.second > y.second; });
        return v;
    };
    DJson typeList = DJson::array(), trend = DJson::array(), ranking = DJson::array();
    // Percent with one decimal: 1 of 3 gives 333.33, then 333, then 33.3. The total cannot be 0
    // here, because an empty result has no types to loop over.
    for (const auto& [type, n] : mostFirst(byType))
        typeList.push_back({{"vehicle_type", type}, {"count", n}, {"percentage", std::round(n * 1000.0 / total) / 10}});
    // Points without applications are sent too, with count 0 and an empty types object, so the
    // series has no gaps.
    for (qsizetype i = 0; i < labels.size(); ++i) {
        DJson t = DJson::object();
        for (const auto& [type, n] : types[i])
            t[type] = n;
        trend.push_back({{"label", utf8(labels[i])}, {"count", counts[i]}, {"types", t}});
    }
    for (const auto& [plate, n] : mostFirst(byPlate))
        ranking.push_back({{"plate_number", plate}, {"vehicle_type", plateType[plate]}, {"count", n}});
    return DJson{{"period", utf8(period)}, {"totalCount", total}, {"byType", typeList}, {"trend", trend},
                 {"vehicleRanking", ranking}};
}

// Builds the data, then registers the write permissions, routes and rating source on `core`.
// Broken demo data throws before anything is registered.
std::shared_ptr<DemoFeature> makeMachineryDemo(DemoCore& core)
{
    auto data = std::make_shared<MachineryData>();
    MachineryData& s = *data;
    s.core = &core;
    DJson set = core.loadData(QStringLiteral("machinery.json"));
    if (!set.is_object() || !set.value("applications", DJson()).is_array())
        throw std::runtime_error("demo data: machinery.json must hold a list of applications");
    s.drivers = set.value("drivers", DJson::array());
    s.vehicleTypes = set.value("vehicle_types", DJson::array());
    // By reference, because the joined names below are written into the record before it is
    // stored.
    for (DJson& a : set["applications"]) {
        const qint64 id = integer(a, "id");
        // Ids have to be positive: 0 is also what an unreadable id in a path converts to. A
        // repeated id raises no error; the later record replaces the earlier one.
        if (id <= 0)
            throw std::runtime_error("demo data: an application without id");
        // The assignment names what it points at, as the server joins it in.
        if (const DJson* v = demoRecordById(core.vehicles(), integer(a, "assigned_vehicle_id"))) {
            // A copy taken at load. When the assigned id matches no vehicle, the record keeps
            // whatever the file says. The assign handler writes the same fields and has to stay in
            // step with this.
            a["assigned_plate"] = utf8(text(*v, "plate_number"));
            a["assigned_vehicle_type"] = utf8(text(*v, "vehicle_type"));
            a["assigned_vehicle_model"] = utf8(text(*v, "model"));
        }
        if (const DJson* d = demoRecordById(s.drivers, integer(a, "assigned_driver_id"))) {
            a["driver_name"] = utf8(text(*d, "name"));
            a["driver_phone"] = utf8(text(*d, "phone"));
        }
        // Stored only after the joins, since this is a copy and later changes to `a` would not
        // reach it.
        s.applications[id] = a;
    }

    // Who may send each write: the roles whose pages offer it. The assignment page opens from
    // the pending list and the kanban; revoking is on the detail page for those who manage
    // machinery; an applicant cancels and ends their own applications (the driver ends their
    // own tasks), admin and dispatchers end any use; the exports sit on the dispatch pages and
    // in the export menu of the managing roles.
    auto applicantOf = [data](const DJson& user, const FakeRequest& req) {
        return ownsDemoApplication(*data, user, req, false);
    };
    auto applicantOrDriverOf = [data](const DJson& user, const FakeRequest& req) {
        return ownsDemoApplication(*data, user, req, true);
    };
    // The handlers of these paths test the application's state and the body but not who is asking,
    // so that question is settled in this table. A change of roles belongs here.
    core.admitWrites({
        {"POST", "/machinery/apply", "applicant admin ops dept_leader", "无权提交用车申请"},
        {"POST", "/machinery/cancel/*", "", "无权操作此申请", false, applicantOf},
        {"POST", "/machinery/early-end/*", "admin dispatcher", "无权操作此申请", false, applicantOrDriverOf},
        {"POST", "/machinery/assign/*", "dispatcher leader admin ops dept_leader", "无权指派"},
        {"POST", "/machinery/revoke/*", "dispatcher admin ops dept_leader", "无权撤销指派"},
        {"POST", "/machinery/export-daily-xlsx", "dispatcher leader admin ops dept_leader", "无权导出", true},
        {"POST", "/machinery/export-xlsx", "dispatcher leader admin ops dept_leader", "无权导出", true},
    });

    using Handler = std::function<FakeResponse(MachineryData&, const DJson& user, const FakeRequest&)>;
    // Adapts a handler that captures nothing to the core's signature by passing it the shared
    // data. The reference to `core` is used only during registration, while `data` is copied into
    // the stored handler.
    auto route = [&core, data](const QString& path, Handler h) {
        core.route("GET", path, [data, h](const DJson& user, const FakeRequest& req) { return h(*data, user, req); });
    };

    route(QStringLiteral("/machinery/my-applications"), [](MachineryData& s, const DJson& u, const FakeRequest&) {
        const qint64 me = integer(u, "id");
        return envelope(demoApplicationsWhere(s, [me](const DJson& a) { return integer(a, "applicant_id") == me; }));
    });
    route(QStringLiteral("/machinery/active"), [](MachineryData& s, const DJson& u, const FakeRequest&) {
        const qint64 me = integer(u, "id");
        const QString role = text(u, "role");
        // Its first 16 characters are the minute, the format of the planned times, so the
        // comparison below is between like texts.
        const QString at = s.core->stamp();
        return envelope(demoApplicationsWhere(s, [&](const DJson& a) {
            // An applicant's use counts from approval: one still waiting for its vehicle shows
            // too, until its planned end has passed.
            if (role == u"applicant")
                return integer(a, "applicant_id") == me
                       && (isBooked(a) || (isAwaitingAssignment(a) && text(a, "scheduled_end") >= at.left(16)));
            // For every role but applicant only booked applications count. A driver then sees
            // their own, and the remaining roles see all.
            if (!isBooked(a))
                return false;
            if (role == u"driver")
                return integer(a, "assigned_driver_id") == me;
            return true;
        }));
    });
    route(QStringLiteral("/machinery/pending-list"), [](MachineryData& s, const DJson&, const FakeRequest&) {
        const DemoBoard b = demoBoard(s);
        // The queue is chosen by status, while the stats come from the board at this minute. The
        // driver total includes absent drivers, who are not counted as available.
        return envelope(DJson{{"list", demoApplicationsWhere(s, isAwaitingAssignment)},
                              {"stats", {{"totalVehicles", b.vehicles.size()},
                                         {"availableVehicles", b.availableVehicles},
                                         {"totalDrivers", b.drivers.size()},
                                         {"availableDrivers", b.availableDrivers}}}});
    });
    route(QStringLiteral("/machinery/driver-tasks"), [](MachineryData& s, const DJson& u, const FakeRequest&) {
        const qint64 me = integer(u, "id");
        // Booked tasks are listed here and finished ones in driver-history, so ending a use moves
        // it from one list to the other.
        return envelope(demoApplicationsWhere(
            s, [me](const DJson& a) { return integer(a, "assigned_driver_id") == me && isBooked(a); }));
    });
    route(QStringLiteral("/machinery/driver-history"), [](MachineryData& s, const DJson& u, const FakeRequest&) {
        const qint64 me = integer(u, "id");
        return envelope(demoApplicationsWhere(
            s, [me](const DJson& a) { return integer(a, "assigned_driver_id") == me && isFinished(a); }));
    });
    route(QStringLiteral("/machinery/kanban"), [](MachineryData& s, const DJson&, const FakeRequest&) {
        const DemoBoard b = demoBoard(s);
        // Collected once, so that pendingCount in the summary and the list below cannot differ.
        const DJson pending = demoApplicationsWhere(s, isAwaitingAssignment);
        return envelope(DJson{{"date", utf8(s.core->today().toString(Qt::ISODate))},
                              {"summary", {{"totalVehicles", b.vehicles.size()},
                                           {"availableVehicles", b.availableVehicles},
                                           {"busyVehicles", b.busyVehicles},
                                           {"repairingVehicles", b.repairingVehicles},
                                           {"totalDrivers", b.drivers.size()},
                                           {"availableDrivers", b.availableDrivers},
                                           {"busyDrivers", b.busyDrivers},
                                           {"onLeaveDrivers", b.onLeaveDrivers},
                                           {"pendingCount", pending.size()}}},
                              {"vehicles", b.vehicles},
                              {"drivers", b.drivers},
                              {"pendingApplications", pending}});
    });
    route(QStringLiteral("/machinery/application-analysis"), [](MachineryData& s, const DJson& u, const FakeRequest& req) {
        // Reads are not in the table of writes, so this handler checks the role itself, as
        // list-all and dispatched-list do.
        if (!isManager(u))
            return envelope(nullptr, 403, QStringLiteral("无权查看"));
        return envelope(demoApplicationAnalysis(s, req.queryValue(QStringLiteral("period"))));
    });
    route(QStringLiteral("/machinery/my-cost-stats"), [](MachineryData& s, const DJson& u, const FakeRequest&) {
        return envelope(demoCostStats(s, integer(u, "id")));
    });
    route(QStringLiteral("/machinery/list-all"), [](MachineryData& s, const DJson& u, const FakeRequest& req) {
        if (!isManager(u))
            return envelope(nullptr, 403, QStringLiteral("无权查看"));
        return envelope(demoApplicationsWhere(s, [&req](const DJson& a) { return matchesAllFilters(a, req); }));
    });
    route(QStringLiteral("/machinery/dispatched-list"), [](MachineryData& s, const DJson& u, const FakeRequest& req) {
        if (!isManager(u))
            return envelope(nullptr, 403, QStringLiteral("无权查看"));
        const QDate today = s.core->today();
        const DJson list = demoApplicationsWhere(s, [&req, &today](const DJson& a) {
            return integer(a, "assigned_vehicle_id") > 0 && (isBooked(a) || isFinished(a))
                   && inDispatchedRange(a, req, today);
        });
        double revenue = 0, hours = 0;
        // Summed over the filtered list, so the stats describe exactly the rows sent. Uses not yet
        // settled add to the count, and whatever cost or hours they lack adds 0.
        for (const DJson& a : list) {
            revenue += demoReal(a, "total_cost");
            hours += demoReal(a, "working_hours");
        }
        return envelope(DJson{{"list", list},
                              {"stats", {{"totalCount", list.size()}, {"totalRevenue", revenue}, {"totalHours", hours}}}});
    });
    route(QStringLiteral("/machinery/detail/*"), [](MachineryData& s, const DJson&, const FakeRequest& req) {
        bool ok = false;
        // The request path carries the "/api" that the registered pattern leaves out, so the full
        // prefix is cut. If the rest is not a number, `ok` turns false and the answer is 404.
        const qint64 id = req.path.mid(int(qstrlen("/api/machinery/detail/"))).toLongLong(&ok);
        const auto it = s.applications.find(id);
        if (!ok || it == s.applications.end())
            return envelope(nullptr, 404, QStringLiteral("申请不存在"));
        return envelope(it->second);
    });
    route(QStringLiteral("/machinery/busy-resources"), [](MachineryData& s, const DJson&, const FakeRequest&) {
        DJson vehicles = DJson::array(), drivers = DJson::array();
        // Goes by booking, not by the clock as the board does: an assignment for next week is
        // listed with its planned times, so overlaps with a new period can be told. Each booking
        // gives one entry in either list.
        for (const auto& [id, a] : s.applications) {
            if (!isBooked(a))
                continue;
            vehicles.push_back(DJson{{"application_id", id},
                                     {"vehicle_id", integer(a, "assigned_vehicle_id")},
                                     {"scheduled_start", a.value("scheduled_start", DJson(""))},
                                     {"scheduled_end", a.value("scheduled_end", DJson(""))},
                                     {"applicant_name", a.value("applicant_name", DJson(""))},
                                     {"applicant_phone", a.value("applicant_phone", DJson(""))}});
            drivers.push_back(DJson{{"application_id", id},
                                    {"driver_id", integer(a, "assigned_driver_id")},
                                    {"scheduled_start", a.value("scheduled_start", DJson(""))},
                                    {"scheduled_end", a.value("scheduled_end", DJson(""))},
                                    {"plate_number", a.value("assigned_plate", DJson(nullptr))}});
        }
        return envelope(DJson{{"busyVehicles", vehicles}, {"busyDrivers", drivers}});
    });
    route(QStringLiteral("/inspection/driver-list"),
          [](MachineryData& s, const DJson&, const FakeRequest&) { return envelope(demoDriverList(s)); });

    // ---- changes by the applicant: each pushes machinery_updated ----
    // The application of the path's id; who may change it is in the table above.
    auto ownChange = [&core, data](const QString& prefix, std::function<FakeResponse(DJson& app, bool& changed)> change) {
        // Shared frame for changes to one application: finds it, lets `change` edit the stored
        // record in place, and pushes only if `change` reports success through `changed`.
        core.route("POST", prefix + QLatin1Char('*'), [data, prefix, change](const DJson&, const FakeRequest& req) {
            bool ok = false;
            // The 4 is the length of "/api", which the request path has and `prefix` lacks:
            // "/machinery/cancel/" has 18 characters, so from "/api/machinery/cancel/7" everything
            // after the first 22 is taken, "7".
            const qint64 id = req.path.mid(prefix.size() + 4).toLongLong(&ok);
            auto it = data->applications.find(id);
            if (!ok || it == data->applications.end())
                return envelope(nullptr, 404, QStringLiteral("申请不存在"));
            bool changed = false;
            FakeResponse answer = change(it->second, changed);
            if (changed)
                data->core->push(QStringLiteral("machinery_updated"), DJson{{"id", id}});
            return answer;
        });
    };
    ownChange(QStringLiteral("/machinery/cancel/"), [](DJson& app, bool& changed) {
        // Once a vehicle is assigned, cancelling is refused; the use then ends through early-end
        // or revoke, which settle it.
        if (text(app, "status") != u"pending")
            return envelope(nullptr, 400, QStringLiteral("只能取消待派车的申请"));
        app["status"] = "cancelled";
        changed = true;
        return envelope(nullptr, 200, QStringLiteral("申请已取消"));
    });
    ownChange(QStringLiteral("/machinery/early-end/"), [data](DJson& app, bool& changed) {
        if (!isBooked(app))
            return envelope(nullptr, 400, QStringLiteral("该申请当前不在用车中"));
        changed = true;
        return envelope(settleDemoUse(app, *data->core), 200, QStringLiteral("用车已结束"));
    });

    // A revoked assignment is settled at the moment of revoking and ends the use: the
    // application does not go back to the dispatcher's queue.
    core.route("POST", QStringLiteral("/machinery/revoke/*"), [data](const DJson&, const FakeRequest& req) {
        bool ok = false;
        const qint64 id = req.path.mid(int(qstrlen("/api/machinery/revoke/"))).toLongLong(&ok);
        auto it = data->applications.find(id);
        if (!ok || it == data->applications.end())
            return envelope(nullptr, 404, QStringLiteral("申请不存在"));
        // Narrower than early-end, which also accepts in_progress. Revoked at 07:30 with a planned
        // start of 08:00, the use settles at 0 hours and no cost.
        if (text(it->second, "status") != u"assigned")
            return envelope(nullptr, 400, QStringLiteral("只能撤销已指派的申请"));
        settleDemoUse(it->second, *data->core);
        data->core->push(QStringLiteral("machinery_updated"), DJson{{"id", id}});
        return envelope(nullptr, 200, QStringLiteral("指派已撤销，已按撤销时间结算"));
    });

    // Dispatch ratings: the applicant rates the driver, the driver the applicant's organisation.
    DemoRatingSource ratings;
    ratings.types = {QStringLiteral("dispatch_driver"), QStringLiteral("dispatch_applicant")};
    ratings.todo = [data](const DJson& user) {
        DJson out = DJson::array();
        const qint64 me = integer(user, "id");
        // Counted from the day of the request, seven days ahead; nothing is stored for it.
        const QString deadline = data->core->today().addDays(7).toString(Qt::ISODate);
        for (const auto& [id, app] : data->applications) {
            if (!isFinished(app))
                continue;
            for (const QString& type : demoRatingsOwed(*data, app, me))
                out.push_back(DJson{{"biz_type", utf8(type)},
                                    {"biz_id", id},
                                    {"order_no", utf8(text(app, "application_no"))},
                                    {"target_name", utf8(type == u"dispatch_driver" ? text(app, "driver_name")
                                                                                     : text(app, "applicant_dept"))},
                                    {"deadline", utf8(deadline)}});
        }
        return out;
    };
    ratings.submit = [data](const DJson& user, const DJson& body) {
        const QString type = text(body, "biz_type");
        const qint64 id = integer(body, "biz_id");
        const auto it = data->applications.find(id);
        if (it == data->applications.end() || !isFinished(it->second)
            || !demoRatingsOwed(*data, it->second, integer(user, "id")).contains(type))
            return envelope(nullptr, 400, QStringLiteral("该业务无需评价"));
        // Checked before the rating is recorded, so a refused body leaves it owed and it can be
        // sent again.
        if (const QString refusal = ratingDimsError(body); !refusal.isEmpty())
            return envelope(nullptr, 400, refusal);
        data->rated.insert({type, id});
        return envelope(nullptr, 200, QStringLiteral("评价成功"));
    };
    core.addRatingSource(std::move(ratings));

    // A new application waits for the dispatcher under the next number of the day. A visitor's
    // (applicant 0) sends its flag as "1"/"0" and its photos as a list.
    auto apply = [data](qint64 applicant, const FakeRequest& req) {
        const DJson body = bodyOf(req);
        // Only the presence of these three fields is checked, not the format of the times.
        if (text(body, "vehicle_type").isEmpty() || text(body, "scheduled_start").isEmpty()
            || text(body, "scheduled_end").isEmpty())
            return envelope(nullptr, 400, QStringLiteral("申请信息不完整"));
        // One above the highest id, or 1 when there are none. Nothing here erases an application,
        // cancelled ones included, so an id is not given twice.
        const qint64 id = data->applications.empty() ? 1 : data->applications.rbegin()->first + 1;
        DJson app = DJson::object();
        app["id"] = id;
        // The tail is the application's id, padded to at least two digits, and does not restart
        // each day: id 7 on 3 May 2024 gives JX2024050307, id 123 gives JX20240503123.
        app["application_no"] = utf8(QStringLiteral("JX%1%2")
                                         .arg(data->core->today().toString(QStringLiteral("yyyyMMdd")))
                                         .arg(id, 2, 10, QLatin1Char('0')));
        app["applicant_id"] = applicant;
        // Only these keys are taken over from the body, so a request cannot set its own id,
        // status, applicant or cost.
        for (const char* key : {"applicant_name", "applicant_phone", "applicant_dept", "cost_center", "vehicle_type",
                                "application_type", "scheduled_start", "scheduled_end", "work_location",
                                "work_altitude", "work_purpose", "site_supervisor", "urgency", "briefing_method",
                                "fee_provider", "fee_provider_name"})
            app[key] = utf8(text(body, key));
        const DJson files = body.value("briefing_files", DJson(""));
        QStringList paths;
        // A list and a single text both end as one comma-joined text: ["a.jpg","b.jpg"] becomes
        // "a.jpg,b.jpg". List entries that are not text are skipped, and any other type gives an
        // empty value.
        if (files.is_array()) {
            for (const DJson& f : files)
                if (f.is_string())
                    paths << QString::fromStdString(f.get<std::string>());
        } else if (files.is_string()) {
            paths << QString::fromStdString(files.get<std::string>());
        }
        app["briefing_files"] = utf8(paths.join(QLatin1Char(',')));
        const DJson hazardous = body.value("is_hazardous", DJson(false));
        // Stored as 1 or 0 whichever form it came in: true and "1" give 1, everything else gives
        // 0.
        app["is_hazardous"] = (hazardous.is_boolean() && hazardous.get<bool>()) || (hazardous.is_string() && hazardous == "1") ? 1 : 0;
        // Together with the approval below this is what isAwaitingAssignment asks for, so the
        // application is in the dispatcher's queue at once.
        app["status"] = "pending";
        app["approval_status"] = "approved";
        // Kept in UTC, as the program reads it.
        app["created_at"] = utf8(data->core->stampUtc());
        data->applications[id] = app;
        // The dispatchers assign it.
        data->core->notifyRoles(QStringLiteral("dispatcher"), QStringLiteral("new_machinery"), QStringLiteral("新用车申请待派车"),
                                text(app, "application_no") + QLatin1Char(' ') + text(app, "vehicle_type"), id);
        data->core->push(QStringLiteral("machinery_updated"), DJson{{"id", id}});
        return envelope(DJson{{"id", id}, {"application_no", app["application_no"]}}, 200,
                        QStringLiteral("申请已提交"));
    };
    core.route("POST", QStringLiteral("/machinery/apply"),
               [apply](const DJson& user, const FakeRequest& req) { return apply(integer(user, "id"), req); });
    core.publicRoute("POST", QStringLiteral("/machinery/public-apply"),
                     [apply](const DJson*, const FakeRequest& req) { return apply(0, req); });

    // ---- the dispatcher's assignment ----
    core.route("POST", QStringLiteral("/machinery/assign/*"), [data](const DJson& user, const FakeRequest& req) {
        bool ok = false;
        const qint64 id = req.path.mid(int(qstrlen("/api/machinery/assign/"))).toLongLong(&ok);
        auto it = data->applications.find(id);
        if (!ok || it == data->applications.end())
            return envelope(nullptr, 404, QStringLiteral("申请不存在"));
        DJson& app = it->second;
        // Also stops a second assignment, because the first one moves the status away from
        // "pending". All checks come before the first write, so a refusal leaves the application
        // untouched.
        if (!isAwaitingAssignment(app))
            return envelope(nullptr, 400, QStringLiteral("该申请当前不可指派"));
        const DJson body = bodyOf(req);
        const DJson* vehicle = demoRecordById(data->core->vehicles(), integer(body, "assigned_vehicle_id"));
        const DJson* driver = demoRecordById(data->drivers, integer(body, "assigned_driver_id"));
        if (!vehicle || !driver)
            return envelope(nullptr, 400, QStringLiteral("请选择有效的车辆和驾驶员"));
        if (text(*vehicle, "status") == u"repairing")
            return envelope(nullptr, 400, QStringLiteral("该车辆维修中"));
        app["status"] = "assigned";
        app["assigned_vehicle_id"] = integer(*vehicle, "id");
        app["assigned_plate"] = utf8(text(*vehicle, "plate_number"));
        app["assigned_vehicle_type"] = utf8(text(*vehicle, "vehicle_type"));
        app["assigned_vehicle_model"] = utf8(text(*vehicle, "model"));
        // The rate is fixed at assignment, and settlement reads this copy, so a later change to
        // the vehicle's rate does not alter the cost of this use.
        app["hourly_rate"] = demoReal(*vehicle, "hourly_rate");
        app["assigned_driver_id"] = integer(*driver, "id");
        app["driver_name"] = utf8(text(*driver, "name"));
        app["driver_phone"] = utf8(text(*driver, "phone"));
        app["dispatcher_name"] = utf8(text(user, "name"));
        // The driver sent out and the applicant; a driver or applicant without an account gets none.
        const QString line = text(app, "application_no") + QLatin1Char(' ') + text(app, "assigned_plate");
        data->core->notify(integer(*driver, "id"), QStringLiteral("machinery_dispatch"), QStringLiteral("新派车任务"), line, id);
        data->core->notify(integer(app, "applicant_id"), QStringLiteral("machinery_assigned"), QStringLiteral("用车申请已派车"),
                           line, id);
        data->core->push(QStringLiteral("machinery_updated"), DJson{{"id", id}});
        return envelope(nullptr, 200, QStringLiteral("派车成功"));
    });

    // A crew's daily work plan: one stored workbook stands for either crew.
    const QByteArray dailyPlan = core.loadFile(QStringLiteral("machinery_daily_plan.xlsx"));
    // The workbook is read once at registration and travels with the handler as its own copy; the
    // request only decides between the file and a refusal.
    core.route("POST", QStringLiteral("/machinery/export-daily-xlsx"), [dailyPlan](const DJson&, const FakeRequest& req) {
        const QString workClass = text(bodyOf(req), "work_class");
        // Refused with an HTTP status: a download reads any 200 answer as the file.
        if (workClass != u"1" && workClass != u"2")
            return FakeResponse::json(R"({"code":400,"msg":"班组参数错误"})", 400);
        return FakeResponse::bytes(dailyPlan, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    });

    // The dispatch records of any filter: one stored workbook stands for every selection.
    const QByteArray dispatchExport = core.loadFile(QStringLiteral("machinery_dispatch_export.xlsx"));
    core.route("POST", QStringLiteral("/machinery/export-xlsx"), [dispatchExport](const DJson&, const FakeRequest&) {
        return FakeResponse::bytes(dispatchExport, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    });

    core.publicRoute("GET", QStringLiteral("/machinery/public-vehicle-types"),
                     [data](const DJson*, const FakeRequest&) { return envelope(data->vehicleTypes); });

    // Gets the same data as the handlers, so tests that ask it see the live state.
    return std::make_shared<DemoMachinery>(core, data);
}
