// Matters reported to the dispatch section (dispatch.json): every category and status, photos of
// the data set's uploads, progress lines written by the demo accounts that follow the matters
// up. Reporters, assignees and progress writers are accounts; their names come from the
// accounts. Statistics and progress counts are computed when asked for. Every change is kept
// in memory and pushes "dispatch_updated".
#include "demo_dispatch.h"

#include "demo_core.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>

using namespace demo;

// The state shared by the route handlers and the DemoDispatch object, each holding it through a
// shared pointer. Handlers already run under the core's lock when they touch it; the readers of
// DemoDispatch take that lock themselves.
struct DemoDispatch::Data {
    DemoCore* core = nullptr;
    // Ordered by id, which gives matterIds() its order and listWhere() the order of matters with
    // equal times. Inserting a matter leaves pointers to the others valid.
    std::map<qint64, DJson> matters; // progress lines inside, each with the writer's user_id
    // Decides who may be assigned, who is offered as an assignee and who hears of a new matter.
    QStringList assigneeRoles;
    qint64 nextMatterId = 1;
    // Counts over all matters, so a line's id is unique in the whole feature and not just within
    // its matter.
    qint64 nextLineId = 1;

    // Looked up for each answer and not stored in the matter; an unknown account gives an empty
    // name.
    QString nameOf(qint64 userId) const
    {
        const DJson* u = core->user(userId);
        return u ? text(*u, "name") : QString();
    }
    bool isAssignee(qint64 userId) const
    {
        const DJson* u = core->user(userId);
        return u && assigneeRoles.contains(text(*u, "role"));
    }
    // The event carries no data: a client learns that something changed, not what, and has to read
    // again. Call it from a handler only, since the core sends pushes after the handler has
    // returned.
    void pushUpdated() { core->push(QStringLiteral("dispatch_updated"), DJson::object()); }

    // A matter as the server answers it: names from the accounts, the photos as a JSON text,
    // the progress counted; the lines only in a detail.
    DJson record(const DJson& m, bool withProgress) const
    {
        // Anonymity replaces the name in the answer only. The stored matter keeps the real
        // reporter_id, which the reporter's own list and the notice on closing depend on.
        const bool anonymous = integer(m, "is_anonymous") != 0;
        const DJson lines = m.value("progress", DJson::array());
        DJson out = DJson::object();
        // Absent fields are sent as null, so the answer has the same keys for every matter.
        out["id"] = m.value("id", DJson(nullptr));
        out["category"] = m.value("category", DJson(nullptr));
        out["title"] = m.value("title", DJson(nullptr));
        out["description"] = m.value("description", DJson(nullptr));
        // A string holding a JSON array, "[]" when there are no photos.
        out["photos"] = m.value("photos", DJson::array()).dump();
        out["reporter_id"] = m.value("reporter_id", DJson(nullptr));
        out["reporter_name"] = utf8(anonymous ? QStringLiteral("匿名") : nameOf(integer(m, "reporter_id")));
        out["is_anonymous"] = anonymous ? 1 : 0;
        out["location"] = m.value("location", DJson(nullptr));
        out["urgency"] = m.value("urgency", DJson(nullptr));
        out["status"] = m.value("status", DJson(nullptr));
        // An absent and a null assignee_id both mean that nobody is assigned. The type has to be
        // tested, as integer() would read either as 0.
        const bool assigned = m.value("assignee_id", DJson()).is_number_integer();
        out["assignee_id"] = assigned ? m["assignee_id"] : DJson(nullptr);
        out["assignee_name"] = assigned ? DJson(utf8(nameOf(integer(m, "assignee_id")))) : DJson(nullptr);
        out["assigner_name"] = m.value("assigner_name", DJson(nullptr));
        out["created_at"] = m.value("created_at", DJson(nullptr));
        out["updated_at"] = m.value("updated_at", DJson(nullptr));
        out["progress_count"] = lines.size();
        if (withProgress) {
            DJson progress = DJson::array();
            // The lines are read with [] on a const object, which requires the key to exist. The
            // loader sets only the id, so content and created_at must come with each line of the
            // data file.
            for (const DJson& line : lines)
                progress.push_back(DJson{{"id", line["id"]},
                                         {"content", line["content"]},
                                         {"name", utf8(nameOf(integer(line, "user_id")))},
                                         {"created_at", line["created_at"]}});
            out["progress"] = progress;
        }
        return out;
    }
    // Newest first, as the lists show them.
    DJson listWhere(const std::function<bool(const DJson&)>& keep) const
    {
        // Pointers into the map spare copying each matter for the sort; they hold because nothing
        // changes the map while the lock is held.
        std::vector<const DJson*> picked;
        for (const auto& [id, m] : matters)
            if (keep(m))
                picked.push_back(&m);
        // Times written as "yyyy-MM-dd HH:mm:ss" sort correctly as text: "2024-05-02 08:00:00" is
        // greater than "2024-05-01 19:00:00" and comes first. Matters of the same second keep the
        // map's order, lower id first.
        std::stable_sort(picked.begin(), picked.end(), [](const DJson* a, const DJson* b) {
            return text(*a, "created_at") > text(*b, "created_at");
        });
        DJson out = DJson::array();
        for (const DJson* m : picked)
            out.push_back(record(*m, false));
        return out;
    }
    // Cuts the prefix off by its length without comparing it, so it may only be used for paths
    // below "/api/dispatch/reports/". "/api/dispatch/reports/12/status" leaves "12/status", thus
    // matter 12 and the action "status"; without a second part the action is empty. A caller that
    // needs only the matter passes null for `action`.
    DJson* matterOfPath(const FakeRequest& req, QString* action)
    {
        // "/api/dispatch/reports/<id>" or "/api/dispatch/reports/<id>/<action>"
        const QStringList parts = req.path.mid(int(qstrlen("/api/dispatch/reports/"))).split(QLatin1Char('/'));
        bool ok = false;
        const qint64 id = parts.value(0).toLongLong(&ok);
        if (action)
            *action = parts.value(1);
        auto it = matters.find(id);
        // A failed conversion yields 0, so `ok` is tested as well, or a path without a number
        // would find a matter 0.
        return ok && it != matters.end() ? &it->second : nullptr;
    }
};

namespace {

using DispatchData = DemoDispatch::Data;

// The list serves as the check for loaded and new matters, and its order is the order of the
// monthly figures. A category missing here makes the data file fail to load.
const QStringList& demoDispatchCategories()
{
    static const QStringList codes{QStringLiteral("coordination"), QStringLiteral("hazard"),
                                   QStringLiteral("dispute"),      QStringLiteral("report_back"),
                                   QStringLiteral("tip_off"),      QStringLiteral("sensitive_info"),
                                   QStringLiteral("emergency")};
    return codes;
}

DJson demoDispatchStats(const DispatchData& s)
{
    const QString today = s.core->today().toString(QStringLiteral("yyyy-MM-dd"));
    // The first seven characters of the day are its month: "2024-05-17" gives "2024-05".
    const QString month = today.left(7);
    qint64 todayTotal = 0, processing = 0, todayDone = 0;
    QHash<QString, qint64> byCategory;
    for (const auto& [id, m] : s.matters) {
        const QString created = text(m, "created_at");
        const QString status = text(m, "status");
        // Stored times begin with the day, so comparing the beginning is enough to tell whether a
        // matter was created today.
        todayTotal += created.startsWith(today) ? 1 : 0;
        // Counts the matters in progress whatever their date, unlike the two figures for today.
        processing += status == u"processing" ? 1 : 0;
        // A matter has no closing time of its own, so updated_at stands for it. Assigning and
        // progress lines are refused once a matter is done and do not move that time.
        todayDone += status == u"done" && text(m, "updated_at").startsWith(today) ? 1 : 0;
        if (created.startsWith(month))
            ++byCategory[text(m, "category")];
    }
    DJson months = DJson::array();
    // Walks the fixed list and not the hash, whose order is arbitrary. Categories without a matter
    // this month are left out.
    for (const QString& code : demoDispatchCategories())
        if (byCategory.value(code) > 0)
            months.push_back(DJson{{"category", utf8(code)}, {"c", byCategory.value(code)}});
    return DJson{{"today_total", todayTotal},
                 {"processing", processing},
                 {"today_done", todayDone},
                 {"month_by_category", months}};
}

// One matter of the data file, checked and given its lines' ids.
DJson demoDispatchMatter(DispatchData& s, DJson m)
{
    // The object test comes first because value() throws on other types. `m` is a copy, so the
    // repairs below leave the parsed file as it was.
    if (!m.is_object() || !m.value("id", DJson()).is_number_integer())
        throw std::runtime_error("demo data: dispatch.json: a matter without an integer id");
    if (!demoDispatchCategories().contains(text(m, "category")))
        throw std::runtime_error("demo data: dispatch.json: a matter of an unknown category");
    if (!s.core->user(integer(m, "reporter_id")))
        throw std::runtime_error("demo data: dispatch.json: a reporter who is no account");
    // A matter may come without an assignee; one that is named must hold an assignee role, so the
    // roles have to be loaded before the first matter is checked.
    if (m.value("assignee_id", DJson()).is_number_integer() && !s.isAssignee(integer(m, "assignee_id")))
        throw std::runtime_error("demo data: dispatch.json: an assignee who cannot be chosen");
    // Anything but an array, absence included, becomes an empty one, so later code can walk the
    // photos and append progress lines without testing again.
    if (!m.value("photos", DJson()).is_array())
        m["photos"] = DJson::array();
    if (!m.value("progress", DJson()).is_array())
        m["progress"] = DJson::array();
    for (DJson& line : m["progress"]) {
        if (!s.core->user(integer(line, "user_id")))
            throw std::runtime_error("demo data: dispatch.json: a progress line of no account");
        // Replaces whatever id the file gives. With two lines in the first matter and three in the
        // second, they get 1, 2 and 3, 4, 5.
        line["id"] = s.nextLineId++;
    }
    return m;
}

} // namespace

DemoDispatch::DemoDispatch(DemoCore& core, std::shared_ptr<Data> data) : m_core(core), m_data(std::move(data)) {}

DemoDispatch::~DemoDispatch() = default;

// Takes the core's lock, as the three readers below do. Handlers already run under that lock and
// QMutex is not recursive by default, so calling any of them from a handler would block forever.
QList<qint64> DemoDispatch::matterIds() const
{
    return m_core.locked([this] {
        QList<qint64> out;
        for (const auto& [id, m] : m_data->matters)
            out.append(id);
        return out;
    });
}

// Empty when there is no such matter.
QString DemoDispatch::matterStatus(qint64 id) const
{
    return m_core.locked([this, id] {
        const auto it = m_data->matters.find(id);
        return it == m_data->matters.end() ? QString() : text(it->second, "status");
    });
}

// No value both for an unknown matter and for one that nobody is assigned to.
std::optional<qint64> DemoDispatch::matterAssignee(qint64 id) const
{
    return m_core.locked([this, id]() -> std::optional<qint64> {
        const auto it = m_data->matters.find(id);
        if (it == m_data->matters.end() || !it->second.value("assignee_id", DJson()).is_number_integer())
            return std::nullopt;
        return integer(it->second, "assignee_id");
    });
}

// An unknown matter gives 0.
qint64 DemoDispatch::matterReporter(qint64 id) const
{
    return m_core.locked([this, id]() -> qint64 {
        const auto it = m_data->matters.find(id);
        return it == m_data->matters.end() ? 0 : integer(it->second, "reporter_id");
    });
}

std::shared_ptr<DemoFeature> makeDispatchDemo(DemoCore& core)
{
    auto data = std::make_shared<DispatchData>();
    DispatchData& s = *data;
    // Set before anything else, because checking the matters asks the core for their accounts.
    s.core = &core;
    const DJson file = core.loadData(QStringLiteral("dispatch.json"));
    if (!file.is_object() || !file.value("matters", DJson()).is_array())
        throw std::runtime_error("demo data: dispatch.json must hold the array matters");
    // Entries that are not text are skipped. This loop has to run before the matters are loaded,
    // as their assignees are checked against these roles.
    for (const DJson& role : file.value("assignee_roles", DJson::array()))
        if (role.is_string())
            s.assigneeRoles << QString::fromStdString(role.get<std::string>());
    // Several matters may show the same photo; each file is read and registered once.
    QSet<QString> served;
    for (const DJson& entry : file["matters"]) {
        DJson m = demoDispatchMatter(s, entry);
        const qint64 id = integer(m, "id");
        for (const DJson& photo : m.value("photos", DJson::array())) {
            const QString path = photo.is_string() ? QString::fromStdString(photo.get<std::string>()) : QString();
            if (path.startsWith(QLatin1String("/uploads/")) && !served.contains(path)) {
                served.insert(path);
                // "/uploads/" has nine characters, so "/uploads/a.jpg" is registered as "a.jpg"
                // and read from "uploads/a.jpg" in the data set. A file that cannot be read throws
                // and the feature is not made.
                core.addUpload(path.mid(9), core.loadFile(QStringLiteral("uploads/") + path.mid(9)), "image/jpeg");
            }
        }
        // The id and photos are read before this line because it moves the matter away. If the
        // file repeats an id, the later matter replaces the earlier one.
        s.matters[id] = std::move(m);
        // Keeps the next id above every loaded one, whatever their order: after 7 and 3 it is 8.
        s.nextMatterId = std::max(s.nextMatterId, id + 1);
    }
    // The feature and the handlers below share `data`, so the handlers do not depend on the
    // feature object staying alive.
    auto feature = std::make_shared<DemoDispatch>(core, data);

    // Claiming, closing and sending back are the dispatchers' and the managing roles', and
    // each assignee's on his own matters; assigning is the superiors'.
    auto assigneeOf = [data](const DJson& user, const FakeRequest& req) {
        // Runs before the call's handler, so it finds the matter from the path by itself. An
        // unknown or unassigned matter admits nobody extra.
        const DJson* m = data->matterOfPath(req, nullptr);
        return m && m->value("assignee_id", DJson()).is_number_integer() && integer(*m, "assignee_id") == integer(user, "id");
    };
    // A dispatcher may change the status of any matter but add progress only to those assigned to
    // him. The assign row has no such exception: being the assignee does not allow passing the
    // matter on.
    core.admitWrites({
        {"POST", "/dispatch/reports/*/status", "dispatcher admin ops", "无权操作此事项", false, assigneeOf},
        {"POST", "/dispatch/reports/*/progress", "admin ops", "无权操作此事项", false, assigneeOf},
        {"POST", "/dispatch/reports/*/assign", "admin ops leader dept_leader", "无权指派"},
    });

    core.route("GET", QStringLiteral("/dispatch/reports"), [data](const DJson&, const FakeRequest& req) {
        const QString category = req.queryValue(QStringLiteral("category"));
        // Only an absent parameter means all categories. "?category=" is a filter for the empty
        // category, which no matter has, and so gives an empty list.
        const bool all = !req.query.hasQueryItem(QStringLiteral("category"));
        return envelope(data->listWhere([&](const DJson& m) { return all || text(m, "category") == category; }));
    });
    core.route("GET", QStringLiteral("/dispatch/my-reports"), [data](const DJson& user, const FakeRequest&) {
        const qint64 me = integer(user, "id");
        // Compares the stored id, so the caller's anonymous matters are listed too.
        return envelope(data->listWhere([me](const DJson& m) { return integer(m, "reporter_id") == me; }));
    });
    core.route("GET", QStringLiteral("/dispatch/stats"),
               [data](const DJson&, const FakeRequest&) { return envelope(demoDispatchStats(*data)); });
    core.route("GET", QStringLiteral("/dispatch/assignees"), [data](const DJson&, const FakeRequest&) {
        DJson out = DJson::array();
        for (const DJson& u : data->core->users())
            if (data->assigneeRoles.contains(text(u, "role")))
                out.push_back(DJson{{"id", u["id"]}, {"name", u["name"]}, {"role", u["role"]}});
        return envelope(out);
    });
    core.route("GET", QStringLiteral("/dispatch/reports/*"), [data](const DJson&, const FakeRequest& req) {
        QString action;
        const DJson* m = data->matterOfPath(req, &action);
        // The route takes everything below "reports/", so a read with an action after the id has
        // to be turned away here.
        if (!m || !action.isEmpty())
            return envelope(nullptr, 404, QStringLiteral("事项不存在"));
        return envelope(data->record(*m, true));
    });

    core.route("POST", QStringLiteral("/dispatch/reports"), [data](const DJson& user, const FakeRequest& req) {
        const DJson body = bodyOf(req);
        const QString title = text(body, "title").trimmed();
        const QString category = text(body, "category");
        if (title.isEmpty())
            return envelope(nullptr, 400, QStringLiteral("请填写标题"));
        if (!demoDispatchCategories().contains(category))
            return envelope(nullptr, 400, QStringLiteral("事项类别无效"));
        // Accepts a JSON true or any number but 0. A text such as "1" does not count, and an
        // absent field means not anonymous.
        const DJson anonymous = body.value("is_anonymous", DJson(false));
        const bool isAnonymous = (anonymous.is_boolean() && anonymous.get<bool>())
                                 || (anonymous.is_number() && anonymous.get<double>() != 0);
        // Taken after the checks, so a refused report uses up no id.
        const qint64 id = data->nextMatterId++;
        const QString now = data->core->stamp();
        data->matters[id] = DJson{{"id", id},
                                  {"category", utf8(category)},
                                  {"title", utf8(title)},
                                  {"description", utf8(text(body, "description"))},
                                  {"photos", stringArray(body, "photos")},
                                  {"reporter_id", user["id"]},
                                  {"is_anonymous", isAnonymous ? 1 : 0},
                                  {"location", utf8(text(body, "location"))},
                                  // The demo marks emergencies for attention.
                                  {"urgency", category == u"emergency" ? "urgent" : "normal"},
                                  {"status", "pending"},
                                  {"assignee_id", nullptr},
                                  {"created_at", utf8(now)},
                                  {"updated_at", utf8(now)},
                                  {"progress", DJson::array()}};
        // Those who follow matters up: every account of the assignee roles.
        data->core->notifyRoles(data->assigneeRoles.join(QLatin1Char(' ')), QStringLiteral("dispatch_report"),
                                QStringLiteral("新的调度上报"), title, id, integer(user, "id"));
        // Only queued here: the event leaves after the handler has returned, when a client that
        // reads again finds the new matter.
        data->pushUpdated();
        return envelope(DJson{{"id", id}}, 200, QStringLiteral("上报成功"));
    });

    core.route("POST", QStringLiteral("/dispatch/reports/*"), [data](const DJson& user, const FakeRequest& req) {
        QString action;
        DJson* m = data->matterOfPath(req, &action);
        if (!m)
            return envelope(nullptr, 404, QStringLiteral("事项不存在"));
        const DJson body = bodyOf(req);
        // One time for the whole call, so a new progress line and the matter's updated_at agree.
        const QString now = data->core->stamp();
        if (action == u"status") {
            const QString status = text(body, "status");
            if (status != u"pending" && status != u"processing" && status != u"done")
                return envelope(nullptr, 400, QStringLiteral("状态无效"));
            // Claiming a matter nobody follows makes the claimer its assignee.
            if (status == u"processing" && !m->value("assignee_id", DJson()).is_number_integer()) {
                (*m)["assignee_id"] = user["id"];
                (*m)["assigner_name"] = user["name"];
            }
            // Has to run before the status is overwritten below, as it compares the new one with
            // the stored one. The reporter is told when the matter becomes done, not when "done"
            // is sent again.
            if (status == u"done" && text(*m, "status") != u"done")
                data->core->notify(integer(*m, "reporter_id"), QStringLiteral("dispatch_done"),
                                   QStringLiteral("您上报的事项已办结"), text(*m, "title"), integer(*m, "id"));
            (*m)["status"] = utf8(status);
        } else if (action == u"assign") {
            // The type is tested before get(), and the account must hold an assignee role. Both
            // refusals come before the first write, so a refused call leaves the matter unchanged.
            const DJson assignee = body.value("assignee_id", DJson());
            if (!assignee.is_number_integer() || !data->isAssignee(assignee.get<qint64>()))
                return envelope(nullptr, 400, QStringLiteral("请选择有效的调度员"));
            if (text(*m, "status") == u"done")
                return envelope(nullptr, 400, QStringLiteral("已完成的事项不能指派"));
            (*m)["assignee_id"] = assignee;
            (*m)["assigner_name"] = user["name"];
            // Assigning does not change the status: a pending matter stays pending until someone
            // sends "processing". The notice goes out on each assignment, also to the same person
            // again.
            data->core->notify(assignee.get<qint64>(), QStringLiteral("dispatch_assigned"), QStringLiteral("调度事项已指派给您"),
                               text(*m, "title"), integer(*m, "id"));
        } else if (action == u"progress") {
            const QString content = text(body, "content").trimmed();
            if (content.isEmpty())
                return envelope(nullptr, 400, QStringLiteral("请填写进度"));
            // A done matter takes no more lines until its status is set back to "pending" or
            // "processing", which the status action allows.
            if (text(*m, "status") == u"done")
                return envelope(nullptr, 400, QStringLiteral("已完成的事项不能更新进度"));
            (*m)["progress"].push_back(DJson{{"id", data->nextLineId++},
                                             {"user_id", user["id"]},
                                             {"content", utf8(content)},
                                             {"created_at", utf8(now)}});
        } else {
            // Like the refusals above, this returns before updated_at is written and the event is
            // pushed, so clients are told only of calls that went through.
            return envelope(nullptr, 404, QStringLiteral("接口不存在"));
        }
        (*m)["updated_at"] = utf8(now);
        data->pushUpdated();
        return envelope(nullptr, 200, QStringLiteral("操作成功"));
    });
    return feature;
}
