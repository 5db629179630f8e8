// The evening duty (duty.json): today's duty (a rotation person and the second demo driver, who
// switched the duty on, so the demo driver sees a substitute and the switch can change hands),
// the evening reports of today and the two days before (one person reporting twice today, one
// report without a fix) and the vehicle runs of the nights, and the drivers of the board. The caller is on duty when he holds the switch (or,
// with nobody switched on, is the rotation's person). Reports, runs, the switch and the day
// swaps are kept in memory; every change pushes "duty_updated". A switch-on while another holds
// the switch is refused. The export writes the range's duty table or report details.
#include "demo_core.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <vector>

using namespace demo;

namespace {

// Keeps one evening's duty state in memory and answers the /duty routes from it. makeDutyDemo
// loads the data, lets keepInThePast move times that are still ahead, sets the id counters and
// then registers the routes, whose handlers all work on the same DemoDuty object. Read routes
// build their answers from copies of the lists; write routes check the body first, then change the
// state and announce it through pushUpdated. Who is on duty is not stored but worked out from the
// switch and the rotation, and a swap for today has to be written both to the swaps and to today's
// record.
class DemoDuty final : public DemoFeature {
public:
    // Not owned. makeDutyDemo sets it straight after construction, before keepInThePast or a route
    // uses it.
    DemoCore* core = nullptr;
    // Holds "rotationUser" and "switchUser" among its fields. A "switchUser" that is missing or
    // null means that nobody has switched the duty on.
    DJson today = DJson::object();
    // New reports are appended at the end. The listing for one person gets its newest-first order
    // simply by reversing this list, so an insertion elsewhere would upset it.
    DJson reports = DJson::array();
    DJson vehicleOps = DJson::array();
    // Drivers with "id" and "name". The list can grow while the demo runs, because a person who
    // reports without being listed is added.
    DJson board = DJson::array();
    // Day swaps: date "yyyy-MM-dd" → the person named in place of the rotation's.
    std::map<std::string, DJson> overrides;
    // Both counters are set from the loaded records, so an id given out later cannot collide with
    // one from the data set.
    qint64 nextReportId = 1;
    qint64 nextOpId = 1;

    // The payload is empty, so a listener learns only that something changed and has to read the
    // duty again.
    void pushUpdated() { core->push(QStringLiteral("duty_updated"), DJson::object()); }

    // The switch holder wins over the rotation. The result is null when neither is set, so callers
    // test is_object() before they read an id.
    DJson onDuty() const
    {
        const DJson holder = today.value("switchUser", DJson());
        return holder.is_object() ? holder : today.value("rotationUser", DJson());
    }
    // Cuts a user or driver record down to id and name, so that other fields of the account do not
    // reach the stored duty state.
    static DJson person(const DJson& user) { return DJson{{"id", user.value("id", DJson())}, {"name", user.value("name", DJson())}}; }

    // The records that `keep` accepts, in the data set's order.
    template<class F>
    static DJson where(const DJson& records, F keep)
    {
        DJson out = DJson::array();
        for (const DJson& r : records)
            if (keep(r))
                out.push_back(r);
        return out;
    }
    // The rotation's person of a date: a swap, else today's rotation for today, else nobody.
    DJson rotationOn(const std::string& date) const
    {
        // The swap is looked up first, so it also wins for today. For a date other than today
        // without a swap the answer is null, since the data set knows the rotation of the current
        // day only.
        if (auto it = overrides.find(date); it != overrides.end())
            return it->second;
        return date == utf8(core->today().toString(QStringLiteral("yyyy-MM-dd"))) ? today.value("rotationUser", DJson())
                                                                                   : DJson();
    }
    // Each board driver with the latest report of `date`, in the board's order.
    DJson boardOn(const std::string& date) const
    {
        DJson items = DJson::array();
        qint64 reported = 0;
        for (const DJson& driver : board) {
            // Stays null until a matching report turns up, which is also how the lines below
            // recognise a driver who has not reported. With reports at 18:05 and 21:40 on the
            // date, the second replaces the first and the driver counts once in reportedCount.
            DJson latest;
            for (const DJson& r : reports)
                if (r.value("duty_date", std::string()) == date && integer(r, "user_id") == integer(driver, "id")
                    && (latest.is_null() || text(r, "reported_at") > text(latest, "reported_at")))
                    latest = r;
            DJson item = DJson{{"name", driver.value("name", DJson())}};
            item["status"] = latest.is_null() ? DJson() : latest["status"];
            item["reported_at"] = latest.is_null() ? DJson() : latest["reported_at"];
            reported += latest.is_null() ? 0 : 1;
            items.push_back(item);
        }
        return DJson{{"date", date}, {"items", items}, {"reportedCount", reported}, {"totalCount", board.size()}};
    }
    // Returns null for an unknown id. The pointer leads into the board array, so it must not be
    // used after a driver has been added.
    const DJson* boardDriver(qint64 id) const
    {
        auto it = std::find_if(board.begin(), board.end(), [id](const DJson& d) { return integer(d, "id") == id; });
        return it == board.end() ? nullptr : &*it;
    }
    // Returns vehicleOps.end() for an unknown id, which callers must check before dereferencing.
    // Adding or erasing a run can invalidate the iterator.
    DJson::iterator opById(qint64 id)
    {
        return std::find_if(vehicleOps.begin(), vehicleOps.end(), [id](const DJson& op) { return integer(op, "id") == id; });
    }
};

// Gives an invalid QDate when the text does not fit the format, so callers have to test isValid()
// before they count or compare days.
QDate dutyDay(const DJson& body, const char* key)
{
    return QDate::fromString(text(body, key), QStringLiteral("yyyy-MM-dd"));
}

// The range's duty table (one row a day, at most 62) or its report details.
QByteArray dutyWorkbook(const DemoDuty& duty, QDate from, QDate to, bool reportDetails)
{
    QList<QStringList> rows;
    if (!reportDetails) {
        rows << QStringList{QStringLiteral("日期"), QStringLiteral("值班人")};
        // The header is already in rows, so the size limit of 62 lets exactly 62 days through: the
        // last one is added when the size is 62 and makes it 63. A range whose end lies before its
        // start gives the header alone.
        for (QDate day = from; day <= to && rows.size() <= 62; day = day.addDays(1)) {
            const DJson person = duty.rotationOn(utf8(day.toString(QStringLiteral("yyyy-MM-dd"))));
            rows << QStringList{day.toString(QStringLiteral("yyyy-MM-dd")),
                                person.is_object() ? text(person, "name") : QStringLiteral("-")};
        }
        return workbook(QStringLiteral("值班表"), rows);
    }
    rows << QStringList{QStringLiteral("日期"), QStringLiteral("姓名"), QStringLiteral("状态"), QStringLiteral("位置描述"),
                        QStringLiteral("预计加班结束"), QStringLiteral("报备时间")};
    const QString first = from.toString(QStringLiteral("yyyy-MM-dd"));
    const QString last = to.toString(QStringLiteral("yyyy-MM-dd"));
    for (const DJson& r : duty.reports) {
        const QString date = text(r, "duty_date");
        // Comparing text is enough here, because year, month and day have fixed widths and sort as
        // dates do. Both ends of the range are included.
        if (date >= first && date <= last)
            rows << QStringList{date, text(r, "user_name"), text(r, "status"), text(r, "location_desc"),
                                text(r, "expected_end_time"), text(r, "reported_at")};
    }
    return workbook(QStringLiteral("报备明细"), rows);
}

// One above the highest id, whatever the order of the records: ids 3, 7 and 5 give 8, and an empty
// list gives 1.
qint64 nextIdAfter(const DJson& records)
{
    qint64 last = 0;
    for (const DJson& r : records)
        last = std::max(last, integer(r, "id"));
    return last + 1;
}

// Today's evening has not always come when the demo starts: today's reports whose time is
// still ahead arrived a few minutes apart just before now, in their order, and the runs of a
// night still ahead are last night's.
void keepInThePast(DemoDuty& duty)
{
    const QDateTime now = duty.core->now();
    const std::string today = utf8(now.date().toString(QStringLiteral("yyyy-MM-dd")));
    const QString nowText = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Pointers into duty.reports, so that sorting them leaves the stored order alone while the new
    // times still land in the stored records. The list must not grow while they are in use.
    std::vector<DJson*> ahead;
    for (DJson& r : duty.reports)
        if (r.value("duty_date", std::string()) == today && text(r, "reported_at") > nowText)
            ahead.push_back(&r);
    std::sort(ahead.begin(), ahead.end(),
              [](const DJson* a, const DJson* b) { return text(*a, "reported_at") < text(*b, "reported_at"); });
    // Lower bound for the shifted times, so that they do not slip into yesterday while their
    // duty_date still says today.
    const QDateTime midnight(now.date(), QTime(0, 0));
    // Spaces the reports three minutes apart, the last one three minutes before now. Three of them
    // at 14:00:00 become 13:51:00, 13:54:00 and 13:57:00. At 00:05:00 the first two would fall
    // before midnight, so they become 00:00:00 and 00:00:01, and the third 00:02:00.
    for (size_t i = 0; i < ahead.size(); ++i)
        (*ahead[i])["reported_at"] = utf8(std::max(now.addSecs(-180 * qint64(ahead.size() - i)), midnight.addSecs(qint64(i)))
                                              .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    const std::string yesterday = utf8(now.date().addDays(-1).toString(QStringLiteral("yyyy-MM-dd")));
    const QString clock = now.toString(QStringLiteral("HH:mm"));
    // Only runs dated today are looked at, and their start is compared as "HH:mm" text. At 14:00 a
    // run starting at 20:30 moves to yesterday, while one that started at 09:15 stays.
    for (DJson& op : duty.vehicleOps)
        if (op.value("duty_date", std::string()) == today && text(op, "start_time") > clock)
            op["duty_date"] = yesterday;
}

} // namespace

// Throws when duty.json lacks one of the expected parts, so a broken data set stops the setup
// instead of showing up later in a route.
std::shared_ptr<DemoFeature> makeDutyDemo(DemoCore& core)
{
    auto feature = std::make_shared<DemoDuty>();
    feature->core = &core;
    const DJson data = core.loadData(QStringLiteral("duty.json"));
    if (!data.is_object() || !data.value("today", DJson()).is_object() || !data.value("reports", DJson()).is_array()
        || !data.value("vehicleOps", DJson()).is_array() || !data.value("board", DJson()).is_array())
        throw std::runtime_error(
            "demo data: duty.json must hold the object today and the lists reports, vehicleOps and board");
    feature->today = data["today"];
    feature->reports = data["reports"];
    feature->vehicleOps = data["vehicleOps"];
    feature->board = data["board"];
    keepInThePast(*feature);
    feature->nextReportId = nextIdAfter(feature->reports);
    feature->nextOpId = nextIdAfter(feature->vehicleOps);

    // The handlers hold a weak pointer, so the routes do not keep the feature alive. Each call
    // locks it for its own duration and answers with the 500 envelope once the feature is gone.
    std::weak_ptr<DemoDuty> weak = feature;
    const FakeResponse gone = envelope(nullptr, 500, QStringLiteral("服务不可用"));
    core.route("GET", QStringLiteral("/duty/today"), [weak, gone](const DJson& user, const FakeRequest&) {
        auto self = weak.lock();
        if (!self)
            return gone;
        // A copy, because "isMe" depends on the caller and must not end up in the shared record.
        DJson out = self->today;
        const DJson onDuty = self->onDuty();
        out["isMe"] = onDuty.is_object() && integer(onDuty, "id") == integer(user, "id");
        return envelope(out);
    });

    // A date's reports and runs, or every report of one person (newest first).
    core.route("GET", QStringLiteral("/duty/reports"), [weak, gone](const DJson&, const FakeRequest& req) {
        auto self = weak.lock();
        if (!self)
            return gone;
        DJson out = DJson::object();
        const QString userId = req.queryValue(QStringLiteral("user_id"));
        if (!userId.isEmpty()) {
            // This branch ignores the date and returns no runs. The result is a copy, so reversing
            // it does not touch the stored order.
            DJson mine = DemoDuty::where(self->reports, [&](const DJson& r) { return integer(r, "user_id") == userId.toLongLong(); });
            std::reverse(mine.begin(), mine.end());
            out["reports"] = mine;
            out["vehicleOps"] = DJson::array();
            return envelope(out);
        }
        const std::string date = utf8(req.queryValue(QStringLiteral("date")));
        auto onDate = [&](const DJson& r) { return r.value("duty_date", std::string()) == date; };
        out["reports"] = DemoDuty::where(self->reports, onDate);
        out["vehicleOps"] = DemoDuty::where(self->vehicleOps, onDate);
        // The switch exists for the current day only, so other dates get a null switchUser, while
        // rotationOn can still name the person of a swap.
        const bool isToday = date == utf8(self->core->today().toString(QStringLiteral("yyyy-MM-dd")));
        out["rotationUser"] = self->rotationOn(date);
        out["switchUser"] = isToday ? self->today.value("switchUser", DJson()) : DJson();
        return envelope(out);
    });

    core.route("GET", QStringLiteral("/duty/board"), [weak, gone](const DJson&, const FakeRequest& req) {
        auto self = weak.lock();
        if (!self)
            return gone;
        return envelope(self->boardOn(utf8(req.queryValue(QStringLiteral("date")))));
    });

    // A day swap: the named driver takes the rotation's place on that date.
    core.route("POST", QStringLiteral("/duty/overrides"), [weak, gone](const DJson&, const FakeRequest& req) {
        auto self = weak.lock();
        if (!self)
            return gone;
        const DJson body = bodyOf(req);
        if (!dutyDay(body, "duty_date").isValid())
            return envelope(nullptr, 400, QStringLiteral("日期格式错误"));
        // Only people on the board can take over a day; this includes anyone who joined it by
        // reporting.
        const DJson* driver = self->boardDriver(integer(body, "user_id"));
        if (!driver)
            return envelope(nullptr, 400, QStringLiteral("换班人不在值班名单中"));
        const QDate day = dutyDay(body, "duty_date");
        // The text has passed the date check, so the key has the form that rotationOn looks up. A
        // second swap for the same date replaces the first.
        self->overrides[utf8(text(body, "duty_date"))] = DemoDuty::person(*driver);
        // /duty/today and onDuty read the today record and not the swaps, so without this line a
        // swap for the current day would not show there.
        if (day == self->core->today())
            self->today["rotationUser"] = *driver;
        // The named driver's reminder.
        self->core->notify(integer(*driver, "id"), QStringLiteral("duty_reminder"), QStringLiteral("值班提醒"),
                           QStringLiteral("您已被安排于 %1 值班").arg(day.toString(QStringLiteral("yyyy-MM-dd"))));
        self->pushUpdated();
        return envelope(nullptr, 200, QStringLiteral("调班已保存"));
    });

    core.route("POST", QStringLiteral("/duty/export"), [weak, gone](const DJson&, const FakeRequest& req) {
        auto self = weak.lock();
        if (!self)
            return gone;
        const DJson body = bodyOf(req);
        const QDate from = dutyDay(body, "date_from");
        const QDate to = dutyDay(body, "date_to");
        const QString type = text(body, "type");
        if (!from.isValid() || !to.isValid())
            return envelope(nullptr, 400, QStringLiteral("日期格式错误"));
        if (type != u"duty" && type != u"report")
            return envelope(nullptr, 400, QStringLiteral("导出类型无效"));
        return FakeResponse::bytes(dutyWorkbook(*self, from, to, type == u"report"),
                                   "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    });

    core.route("POST", QStringLiteral("/duty/report"), [weak, gone](const DJson& user, const FakeRequest& req) {
        auto self = weak.lock();
        if (!self)
            return gone;
        const DJson body = bodyOf(req);
        const QString status = text(body, "status");
        // Checked before an id is taken, so a refused report uses up no number and leaves no trace
        // in the list.
        if (!QStringList{QStringLiteral("working"), QStringLiteral("home"), QStringLiteral("dorm"), QStringLiteral("overtime")}.contains(status))
            return envelope(nullptr, 400, QStringLiteral("报备状态无效"));
        DJson report = DJson::object();
        report["id"] = self->nextReportId++;
        report["duty_date"] = utf8(self->core->today().toString(QStringLiteral("yyyy-MM-dd")));
        report["user_id"] = user.value("id", DJson());
        report["user_name"] = user.value("name", DJson());
        report["status"] = utf8(status);
        // A position that is missing or not a number is stored as null, which marks a report
        // without a fix.
        report["latitude"] = body.value("latitude", DJson()).is_number() ? body["latitude"] : DJson();
        report["longitude"] = body.value("longitude", DJson()).is_number() ? body["longitude"] : DJson();
        report["location_desc"] = utf8(text(body, "location_desc"));
        report["expected_end_time"] = utf8(text(body, "expected_end_time"));
        report["reported_at"] = utf8(self->core->stamp());
        self->reports.push_back(report);
        // Whoever reports stands on the board from then on.
        if (!self->boardDriver(integer(user, "id")))
            self->board.push_back(DemoDuty::person(user));
        self->pushUpdated();
        return envelope(DJson{{"id", report["id"]}}, 200, QStringLiteral("报备成功"));
    });

    core.route("POST", QStringLiteral("/duty/switch-on"), [weak, gone](const DJson& user, const FakeRequest&) {
        auto self = weak.lock();
        if (!self)
            return gone;
        // The holder may switch on again and gets the same success answer. Only a different person
        // is refused, so the duty changes hands by a switch-off first.
        const DJson holder = self->today.value("switchUser", DJson());
        if (holder.is_object() && integer(holder, "id") != integer(user, "id"))
            return envelope(nullptr, 400, QStringLiteral("今天已有人开启值班"));
        self->today["switchUser"] = DemoDuty::person(user);
        self->pushUpdated();
        return envelope(nullptr, 200, QStringLiteral("已开启值班"));
    });

    core.route("POST", QStringLiteral("/duty/switch-off"), [weak, gone](const DJson& user, const FakeRequest&) {
        auto self = weak.lock();
        if (!self)
            return gone;
        // Refuses both a caller who is not the holder and any caller while nobody is switched on.
        const DJson holder = self->today.value("switchUser", DJson());
        if (!holder.is_object() || integer(holder, "id") != integer(user, "id"))
            return envelope(nullptr, 403, QStringLiteral("只有开启值班的人可以关闭"));
        // With null here onDuty falls back to the rotation's person.
        self->today["switchUser"] = nullptr;
        self->pushUpdated();
        return envelope(nullptr, 200, QStringLiteral("已关闭值班"));
    });

    // A run with "id" changes that run; one without is a new run of today.
    core.route("POST", QStringLiteral("/duty/vehicle-ops"), [weak, gone](const DJson& user, const FakeRequest& req) {
        auto self = weak.lock();
        if (!self)
            return gone;
        const DJson body = bodyOf(req);
        DJson* op = nullptr;
        if (body.contains("id")) {
            auto it = self->opById(integer(body, "id"));
            if (it == self->vehicleOps.end())
                return envelope(nullptr, 404, QStringLiteral("出车记录不存在"));
            op = &*it;
        } else {
            DJson added = DJson::object();
            added["id"] = self->nextOpId++;
            added["duty_date"] = utf8(self->core->today().toString(QStringLiteral("yyyy-MM-dd")));
            added["user_id"] = user.value("id", DJson());
            added["user_name"] = user.value("name", DJson());
            self->vehicleOps.push_back(added);
            // Taken after push_back, because the array may move its elements when it grows and the
            // local "added" is only a copy.
            op = &self->vehicleOps.back();
        }
        // New and changed runs share this step, so both take the four fields from the body. The
        // id, date and person of an existing run stay as they were.
        for (const char* key : {"start_time", "end_time", "location", "work_content"})
            (*op)[key] = utf8(text(body, key));
        self->pushUpdated();
        return envelope(DJson{{"id", (*op)["id"]}}, 200, QStringLiteral("保存成功"));
    });

    core.route("DELETE", QStringLiteral("/duty/vehicle-ops/*"), [weak, gone](const DJson&, const FakeRequest& req) {
        auto self = weak.lock();
        if (!self)
            return gone;
        // The id is the last part of the path. Text that is not a number reads as 0.
        const qint64 id = req.path.section(QLatin1Char('/'), -1).toLongLong();
        auto it = self->opById(id);
        if (it == self->vehicleOps.end())
            return envelope(nullptr, 404, QStringLiteral("出车记录不存在"));
        self->vehicleOps.erase(it);
        self->pushUpdated();
        return envelope(nullptr, 200, QStringLiteral("删除成功"));
    });
    return feature;
}
