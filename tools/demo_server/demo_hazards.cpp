// The hazard reports (hazards.json), newest first: one in each status of the workflow, one
// rectification sent back with its reason, the before and after photos served as uploads.
// Times are kept in UTC; one of today's not yet due when the demo starts came a few minutes
// ago instead, so nothing was reported from the future. The administrator's dashboard counts
// the overdue ones: not closed, their deadline's day past. Reports, assignments,
// rectifications, acceptances and rejections move a hazard along the workflow: reported →
// assigned → completed → verified, or back to rectifying with the reason.
#include "demo_core.h"

#include <QDate>
#include <QDateTime>
#include <QSet>

#include <stdexcept>

using namespace demo;

namespace {

// Holds the state that the route handlers and the dashboard source share. Handlers walk the list
// in its stored order, so "newest first" depends on hazards.json being in that order and on new
// reports being put at the front.
class DemoHazards final : public DemoFeature {
public:
    DJson hazards = DJson::array();
    // Stays empty when admin.json has no "staff" list; then only accounts can be made responsible.
    DJson staff = DJson::array(); // the crews' drivers of admin.json, who can be made responsible

    // Scans from the front and returns a pointer into the array, so changes made through it are
    // changes to the stored hazard. Don't keep the pointer across an insert into the list: the
    // report handler inserts at the front, which moves the elements.
    DJson* find(qint64 id)
    {
        for (DJson& h : hazards)
            if (integer(h, "id") == id)
                return &h;
        return nullptr;
    }
};

// The hazard id at the end of a write's path ("/hazards/assign/1031").
qint64 demoHazardId(const FakeRequest& req)
{
    // Text that isn't a number gives 0. The report handler numbers from 1 upwards, so 0 normally
    // finds nothing and ends in the "not found" answer.
    return req.path.section(u'/', -1).toLongLong();
}

// A person the forms offer, by id: an account or one of the crews' drivers; null when unknown.
const DJson* demoHazardPerson(const DemoCore& core, const DemoHazards& self, qint64 id)
{
    // Accounts are asked first, so an id found in both places means the account.
    if (const DJson* account = core.user(id))
        return account;
    for (const DJson& person : self.staff)
        if (integer(person, "id") == id)
            return &person;
    return nullptr;
}

bool demoHazardManager(const DJson& user)
{
    const QString role = text(user, "role");
    return role == u"admin" || role == u"ops" || role == u"dept_leader" || role == u"safety_officer";
}

// The day of the deadline itself still counts as in time: "2024-05-10 18:00" is not overdue on
// 2024-05-10 and is from 2024-05-11 on. Only "verified" stops the count, so a completed hazard
// waiting for acceptance can still be overdue.
bool demoHazardOverdue(const DJson& hazard, const QDate& today)
{
    // The first ten characters are the date, so a deadline with a time after it parses too. An
    // empty or malformed one gives an invalid date, which is never overdue.
    const QDate deadline = QDate::fromString(text(hazard, "deadline").left(10), Qt::ISODate);
    return text(hazard, "status") != u"verified" && deadline.isValid() && deadline < today;
}

// A hazard as its notifications name it: its number, place and description.
QString demoHazardLine(const DJson& hazard)
{
    // The space belongs to the place, so a hazard without a location doesn't get two spaces
    // between number and description.
    const QString place = text(hazard, "location").isEmpty() ? QString() : text(hazard, "location") + QLatin1Char(' ');
    return text(hazard, "hazard_no") + QLatin1Char(' ') + place + text(hazard, "description");
}

// The caller reported it or was made responsible for it.
bool demoHazardConcerns(const DJson& hazard, qint64 userId)
{
    return integer(hazard, "reporter_id") == userId || integer(hazard, "responsible_id") == userId;
}

} // namespace

// Loads the data, registers the routes, the write rules and the dashboard source, and returns the
// feature. The handlers hold it only weakly, so the caller must keep the returned pointer for them
// to work. Some also capture the core by reference, so it must outlive them.
std::shared_ptr<DemoFeature> makeHazardsDemo(DemoCore& core)
{
    auto feature = std::make_shared<DemoHazards>();
    const DJson data = core.loadData(QStringLiteral("hazards.json"));
    // The hazard list is required, and a wrong shape stops the start with an exception; the staff
    // list below is optional.
    if (!data.is_object() || !data.value("hazards", DJson()).is_array())
        throw std::runtime_error("demo data: hazards.json must hold an object with a \"hazards\" list");
    feature->hazards = data["hazards"];
    const DJson admin = core.loadData(QStringLiteral("admin.json"));
    if (admin.is_object() && admin.value("staff", DJson()).is_array())
        feature->staff = admin["staff"];

    const QString nowUtc = core.stampUtc();
    QSet<QString> served;
    int early = 0;
    for (DJson& h : feature->hazards) {
        // Compares the stamps as text, which gives time order because both have the year first and
        // fixed-width fields. The first future entry moves to 5 minutes before now, the second to
        // 10, the third to 15, so in a newest-first list the moved ones keep their order.
        if (text(h, "created_at") > nowUtc)
            h["created_at"] = utf8(core.now().toUTC().addSecs(-300 * ++early).toString(
                QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        // "photos_after" may be null for a hazard not yet rectified; looping over a null value
        // does nothing.
        for (const char* key : {"photos_before", "photos_after"})
            for (const DJson& path : h.value(key, DJson::array())) {
                // An entry that isn't a string becomes an empty URL, which the prefix check below
                // skips.
                const QString url = path.is_string() ? QString::fromStdString(path.get<std::string>()) : QString();
                if (!url.startsWith(QLatin1String("/uploads/")) || served.contains(url))
                    continue;
                // Hazards may share a photo; remembering the URL loads and registers it once.
                served.insert(url);
                // The prefix "/uploads/" is 9 characters long, so "/uploads/a.jpg" is registered
                // as "a.jpg" and read from "uploads/a.jpg".
                core.addUpload(url.mid(9), core.loadFile(QStringLiteral("uploads/") + url.mid(9)), "image/jpeg");
            }
    }

    // The routes are handed to the core, so a shared pointer captured in them would keep the
    // feature alive as long as they exist. With the weak one, a handler locks it for the length of
    // a request and answers 500 if the feature is gone.
    std::weak_ptr<DemoHazards> weak = feature;
    // "status" keeps one status; "my"=1 the caller's own (reported or responsible for).
    core.route("GET", QStringLiteral("/hazards/list"), [weak](const DJson& user, const FakeRequest& req) {
        auto self = weak.lock();
        if (!self)
            return envelope(nullptr, 500, QStringLiteral("服务不可用"));
        // The presence of the key switches the filter on, not its value. Both filters can be
        // combined, and a hazard must then pass both.
        const bool filtered = req.query.hasQueryItem(QStringLiteral("status"));
        const QString status = req.queryValue(QStringLiteral("status"));
        const bool mine = req.queryValue(QStringLiteral("my")) == u"1";
        DJson list = DJson::array();
        for (const DJson& h : self->hazards) {
            if (filtered && text(h, "status") != status)
                continue;
            if (mine && !demoHazardConcerns(h, integer(user, "id")))
                continue;
            list.push_back(h);
        }
        return envelope(list);
    });
    core.route("GET", QStringLiteral("/hazards/detail/*"), [weak](const DJson&, const FakeRequest& req) {
        auto self = weak.lock();
        if (!self)
            return envelope(nullptr, 500, QStringLiteral("服务不可用"));
        const DJson* h = self->find(demoHazardId(req));
        return h ? envelope(*h) : envelope(nullptr, 404, QStringLiteral("隐患不存在"));
    });
    // The list the export drawer turns into a CSV: flat rows, newest first; with a range, those
    // reported on its days (local calendar). Only the managing roles export.
    core.route("GET", QStringLiteral("/hazards/export"), [weak](const DJson& user, const FakeRequest& req) {
        auto self = weak.lock();
        if (!self)
            return envelope(nullptr, 500, QStringLiteral("服务不可用"));
        // A different set from the roles that assign: "leader" and "dispatcher" may export, while
        // "safety_officer" is not listed.
        static const QStringList exporters{QStringLiteral("admin"), QStringLiteral("ops"), QStringLiteral("leader"),
                                           QStringLiteral("dept_leader"), QStringLiteral("dispatcher")};
        if (!exporters.contains(text(user, "role")))
            return envelope(nullptr, 403, QStringLiteral("无权导出"));
        // A missing or malformed date is invalid and leaves that end of the range open. Both end
        // days are included.
        const QDate from = QDate::fromString(req.queryValue(QStringLiteral("date_from")), Qt::ISODate);
        const QDate to = QDate::fromString(req.queryValue(QStringLiteral("date_to")), Qt::ISODate);
        DJson rows = DJson::array();
        for (const DJson& h : self->hazards) {
            QDateTime created = QDateTime::fromString(text(h, "created_at"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            // The stored text names no zone, so it was parsed as local time. This relabels the
            // same clock reading as UTC without converting it; the next line then converts. At
            // UTC+8, "2024-05-10 17:30:00" becomes 01:30 on 2024-05-11 and is filtered under that
            // day.
            created.setTimeSpec(Qt::UTC);
            const QDate day = created.toLocalTime().date();
            if ((from.isValid() && day < from) || (to.isValid() && day > to))
                continue;
            DJson row = DJson::object();
            // A field the hazard lacks is written as null, so the rows all have the same columns.
            for (const char* key : {"hazard_no", "location", "description", "severity", "status", "reporter_name",
                                    "responsible_name", "deadline", "created_at"})
                row[key] = h.value(key, DJson());
            rows.push_back(row);
        }
        return envelope(rows);
    });
    core.route("GET", QStringLiteral("/hazards/alerts"), [weak, &core](const DJson&, const FakeRequest&) {
        auto self = weak.lock();
        if (!self)
            return envelope(nullptr, 500, QStringLiteral("服务不可用"));
        qint64 overdue = 0, pending = 0;
        for (const DJson& h : self->hazards) {
            // The comparisons add 1 or 0. The two counts are independent: a reported hazard whose
            // deadline has passed is in both.
            overdue += demoHazardOverdue(h, core.today());
            pending += text(h, "status") == u"reported";
        }
        return envelope(DJson{{"overdue", overdue}, {"pending", pending}});
    });

    // Who may change what: the report page's roles report; managers assign; the responsible
    // person rectifies; managers and the reporter accept or reject.
    const auto refused = "无权限操作";
    // Looks the hazard up at request time, so it also covers those reported while the demo runs.
    // An unknown id gives false.
    const auto reporterOf = [weak](const DJson& user, const FakeRequest& req) {
        auto self = weak.lock();
        const DJson* h = self ? self->find(demoHazardId(req)) : nullptr;
        return h && integer(*h, "reporter_id") == integer(user, "id");
    };
    core.admitWrites({
        {"POST", "/hazards/report", "safety_officer leader dispatcher admin ops dept_leader", refused},
        {"POST", "/hazards/assign/*", "safety_officer admin ops dept_leader", refused},
        {"POST", "/hazards/rectify/*", "", refused,  false,
         [weak](const DJson& user, const FakeRequest& req) {
             // Reads the responsible person as it stands at the request, so an assignment takes
             // effect for the next write. No role is listed for this path, so the rule rests on
             // this check.
             auto self = weak.lock();
             const DJson* h = self ? self->find(demoHazardId(req)) : nullptr;
             return h && integer(*h, "responsible_id") == integer(user, "id");
         }},
        {"POST", "/hazards/verify/*", "safety_officer admin ops dept_leader", refused, false, reporterOf},
        {"POST", "/hazards/reject-rectify/*", "safety_officer admin ops dept_leader", refused, false, reporterOf},
    });

    core.route("POST", QStringLiteral("/hazards/report"), [weak, &core](const DJson& user, const FakeRequest& req) {
        auto self = weak.lock();
        if (!self)
            return envelope(nullptr, 500, QStringLiteral("服务不可用"));
        const DJson body = bodyOf(req);
        // Trimmed for the check only: a description of blanks is refused, but an accepted one is
        // stored as it was sent.
        if (text(body, "description").trimmed().isEmpty())
            return envelope(nullptr, 400, QStringLiteral("请填写隐患描述"));
        // The new id is one above the highest in the list, or 1 when the list is empty.
        qint64 id = 0;
        for (const DJson& h : self->hazards)
            id = std::max(id, integer(h, "id"));
        ++id;
        DJson hazard = DJson::object();
        hazard["id"] = id;
        // The date and the last four digits of the id, padded with zeros: id 1031 on 2024-05-10
        // gives "YH202405101031", id 7 ends in "0007", and id 12345 ends in "2345". Look hazards
        // up by id, since the number keeps only part of it.
        hazard["hazard_no"] = utf8(QStringLiteral("YH%1%2").arg(core.today().toString(QStringLiteral("yyyyMMdd"))).arg(id % 10000, 4, 10, QLatin1Char('0')));
        hazard["reporter_id"] = integer(user, "id");
        hazard["reporter_name"] = utf8(text(user, "name"));
        // Naming a responsible person is optional here. A missing, non-integer or unknown id
        // leaves both fields null instead of refusing the report, and the name comes from the
        // person found, not from the request.
        const DJson* person = nullptr;
        if (body.contains("responsible_id") && body["responsible_id"].is_number_integer())
            person = demoHazardPerson(core, *self, body["responsible_id"].get<qint64>());
        hazard["responsible_id"] = person ? DJson(integer(*person, "id")) : DJson(nullptr);
        hazard["responsible_name"] = person ? DJson(utf8(text(*person, "name"))) : DJson(nullptr);
        hazard["location"] = utf8(text(body, "location"));
        hazard["description"] = utf8(text(body, "description"));
        const QString severity = text(body, "severity");
        hazard["severity"] = utf8(severity.isEmpty() ? QStringLiteral("一般") : severity);
        // Holds even when the report names a responsible person: rectifying is refused until the
        // assign step has moved the hazard on.
        hazard["status"] = "reported"; // a manager still assigns it
        hazard["deadline"] = utf8(text(body, "deadline"));
        hazard["photos_before"] = stringArray(body, "photos_before");
        hazard["photos_after"] = nullptr;
        hazard["rectify_desc"] = nullptr;
        hazard["reject_reason"] = nullptr;
        hazard["created_at"] = utf8(core.stampUtc());
        // At the front, which keeps the list newest first for the handlers that return it in
        // stored order.
        self->hazards.insert(self->hazards.begin(), hazard);
        // The managers who assign it.
        core.notifyRoles(QStringLiteral("safety_officer admin ops dept_leader"), QStringLiteral("new_hazard"),
                         QStringLiteral("新隐患待指派"), demoHazardLine(hazard), id, integer(user, "id"));
        return envelope(DJson{{"id", id}});
    });

    // One workflow step: the hazard must stand at one of `from`; `change` moves it on.
    // `handOver` names the notification the step leaves its next person, after a change.
    using Step = std::function<FakeResponse(DJson& hazard, const DJson& user, const DJson& body)>;
    using HandOver = std::function<void(const DJson& hazard, const DJson& user)>;
    // Registers the route for one step. The checks run in order: unknown hazard 404, wrong status
    // 400 with `refusal`, then `change` with its own checks. The handler outlives this call, so it
    // captures the arguments by value.
    const auto step = [&core, weak](const char* path, QStringList from, QString refusal, Step change, HandOver handOver) {
        core.route("POST", QString::fromLatin1(path), [weak, from, refusal, change, handOver](const DJson& user, const FakeRequest& req) {
            auto self = weak.lock();
            if (!self)
                return envelope(nullptr, 500, QStringLiteral("服务不可用"));
            DJson* h = self->find(demoHazardId(req));
            if (!h)
                return envelope(nullptr, 404, QStringLiteral("隐患不存在"));
            if (!from.contains(text(*h, "status")))
                return envelope(nullptr, 400, refusal);
            // Taken before `change` edits the hazard in place. A different status afterwards is
            // the sign of success, so `change` must set a new status when it succeeds and leave it
            // alone when it refuses; otherwise the notification is missed or sent wrongly.
            const QString before = text(*h, "status");
            FakeResponse answer = change(*h, user, bodyOf(req));
            if (text(*h, "status") != before)
                handOver(*h, user);
            return answer;
        });
    };
    // Accepts only "reported", so a hazard can't be given to someone else through this step once
    // it is assigned.
    step("/hazards/assign/*", {QStringLiteral("reported")}, QStringLiteral("该隐患已指派"),
         [weak, &core](DJson& h, const DJson&, const DJson& body) {
             auto self = weak.lock();
             const DJson* person = self && body.contains("responsible_id") && body["responsible_id"].is_number_integer()
                                       ? demoHazardPerson(core, *self, body["responsible_id"].get<qint64>())
                                       : nullptr;
             // Unlike in a report, an unknown person is refused here. The check comes before the
             // first write, so a refused assignment leaves the hazard as it was.
             if (!person)
                 return envelope(nullptr, 400, QStringLiteral("请选择整改人"));
             h["responsible_id"] = integer(*person, "id");
             h["responsible_name"] = utf8(text(*person, "name"));
             // Replaces the deadline given in the report; the overdue counts follow the new one.
             h["deadline"] = utf8(text(body, "deadline"));
             h["status"] = "assigned";
             return envelope(nullptr, 200, QStringLiteral("指派成功"));
         },
         [&core](const DJson& h, const DJson&) {
             core.notify(integer(h, "responsible_id"), QStringLiteral("hazard_assigned"), QStringLiteral("隐患待整改"),
                         demoHazardLine(h) + QStringLiteral("，期限 ") + text(h, "deadline"), integer(h, "id"));
         });
    // "assigned" is the first attempt, "rectifying" a further one after a rejection. A new attempt
    // overwrites the photos and the description of the one before, while the last reject reason
    // stays on the hazard.
    step("/hazards/rectify/*", {QStringLiteral("assigned"), QStringLiteral("rectifying")}, QStringLiteral("当前状态不可提交整改"),
         [](DJson& h, const DJson&, const DJson& body) {
             if (text(body, "rectify_desc").trimmed().isEmpty())
                 return envelope(nullptr, 400, QStringLiteral("请填写整改说明"));
             h["photos_after"] = stringArray(body, "photos_after");
             h["rectify_desc"] = utf8(text(body, "rectify_desc"));
             h["status"] = "completed";
             return envelope(nullptr, 200, QStringLiteral("提交成功"));
         },
         // The reporter and the safety officers accept it.
         [&core](const DJson& h, const DJson& user) {
             const QString title = QStringLiteral("隐患整改待验收");
             core.notifyRoles(QStringLiteral("safety_officer"), QStringLiteral("hazard_completed"), title,
                              demoHazardLine(h), integer(h, "id"), integer(h, "reporter_id"));
             // The reporter is told separately, whatever their role, unless they did the
             // rectification themselves.
             if (integer(h, "reporter_id") != integer(user, "id"))
                 core.notify(integer(h, "reporter_id"), QStringLiteral("hazard_completed"), title, demoHazardLine(h),
                             integer(h, "id"));
         });
    // "verified" ends the workflow: no step accepts it as a starting status, and the hazard drops
    // out of the overdue counts.
    step("/hazards/verify/*", {QStringLiteral("completed")}, QStringLiteral("当前状态不可验收"),
         [](DJson& h, const DJson&, const DJson&) {
             h["status"] = "verified";
             return envelope(nullptr, 200, QStringLiteral("验收通过"));
         },
         [&core](const DJson& h, const DJson&) {
             core.notify(integer(h, "responsible_id"), QStringLiteral("hazard_verified"), QStringLiteral("隐患整改已验收"),
                         demoHazardLine(h), integer(h, "id"));
         });
    // The responsible person and the deadline stay as they are, so the same person can submit
    // again and the hazard can become overdue meanwhile.
    step("/hazards/reject-rectify/*", {QStringLiteral("completed")}, QStringLiteral("当前状态不可驳回"),
         [](DJson& h, const DJson&, const DJson& body) {
             if (text(body, "reject_reason").trimmed().isEmpty())
                 return envelope(nullptr, 400, QStringLiteral("请填写驳回原因"));
             h["reject_reason"] = utf8(text(body, "reject_reason"));
             h["status"] = "rectifying";
             return envelope(nullptr, 200, QStringLiteral("已驳回"));
         },
         [&core](const DJson& h, const DJson&) {
             // Sends the number and the reason in place of the usual place and description, so the
             // person reads at once what to redo.
             core.notify(integer(h, "responsible_id"), QStringLiteral("hazard_rejected"), QStringLiteral("隐患整改被驳回"),
                         text(h, "hazard_no") + QStringLiteral(" 驳回原因：") + text(h, "reject_reason"), integer(h, "id"));
         });

    // Counts afresh on each call, with the same test as the alerts route, so both follow status
    // changes and the passing of days. If the feature is gone, the figures are left untouched.
    core.addDashboardSource([weak, &core](DJson& figures) {
        auto self = weak.lock();
        if (!self)
            return;
        qint64 overdue = 0;
        for (const DJson& h : self->hazards)
            overdue += demoHazardOverdue(h, core.today());
        figures["hazardOverdue"] = overdue;
    });
    return feature;
}
