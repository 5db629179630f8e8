// The personal task board (tasks.json): each account's own tasks, those the leading roles handed
// to others, and the people a task can be handed to. A task belongs to its owner, who changes
// its status; its owner or whoever handed it over may delete it. Everything lives in memory.
#include "demo_core.h"

#include <stdexcept>

using namespace demo;

namespace {

// Keeps the one task array that the routes below read and change, together with the counter for
// new ids. The factory loads both from the data set, then registers the handlers, which reach this
// object through a weak pointer and answer 500 once it is gone. Reading goes through demoTaskOut,
// which adds people's names at the time of the request, so the stored tasks carry ids alone.
// Creating, changing and deleting work directly on the array, and each handler checks the caller's
// rights itself.
class DemoTasks final : public DemoFeature {
public:
    DJson tasks = DJson::array();
    qint64 nextId = 1;

    // The pointer goes straight into the array, so adding or erasing a task can invalidate it; use
    // it before either happens. Null when no task has the id.
    DJson* task(qint64 id)
    {
        for (DJson& t : tasks)
            if (integer(t, "id") == id)
                return &t;
        return nullptr;
    }
};

// Decides both who may fetch the list of assignees and who may create a task for somebody else.
bool demoTaskAssigns(const DJson& user)
{
    const QString role = text(user, "role");
    return role == u"leader" || role == u"dept_leader" || role == u"admin" || role == u"ops";
}

// A task as the server sends it: the owner's and the assigner's names, and the assigner's role
// on a task somebody else handed over.
DJson demoTaskOut(const DemoCore& core, const DJson& t)
{
    const qint64 ownerId = integer(t, "owner_id");
    const DJson* owner = core.user(ownerId);
    // With owner 4 and assigner 2 the task counts as handed over; with a null assigner, or 4 for
    // both, it is the owner's own and the three assigner fields go out as null.
    const bool handed = t.value("assigner_id", DJson()).is_number_integer() && integer(t, "assigner_id") != ownerId;
    const DJson* assigner = handed ? core.user(integer(t, "assigner_id")) : nullptr;
    DJson out = DJson::object();
    out["id"] = t.at("id");
    for (const char* key : {"title", "description", "status", "start_date", "due_date", "label", "label_color"})
        out[key] = t.value(key, "");
    out["assignee_id"] = ownerId;
    out["assignee_name"] = owner ? DJson(utf8(text(*owner, "name"))) : DJson();
    out["assigner_id"] = handed ? DJson(integer(t, "assigner_id")) : DJson();
    // An assigner the core no longer finds leaves name and role null, while assigner_id is still
    // sent.
    out["assigner_name"] = assigner ? DJson(utf8(text(*assigner, "name"))) : DJson();
    out["assigner_role"] = assigner ? DJson(utf8(text(*assigner, "role"))) : DJson();
    out["created_at"] = t.value("created_at", "");
    return out;
}

std::optional<qint64> demoTaskId(const FakeRequest& req)
{
    bool ok = false;
    // Only the last path segment is read: a path ending in "/12" gives 12, one ending in "/abc"
    // gives no id, which the callers answer with 404.
    const qint64 id = req.path.section(u'/', -1).toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

} // namespace

std::shared_ptr<DemoFeature> makeTasksDemo(DemoCore& core)
{
    auto feature = std::make_shared<DemoTasks>();
    const DJson data = core.loadData(QStringLiteral("tasks.json"));
    // Checked first because the lookup below is on a const object, where a missing key is not
    // allowed.
    if (!data.is_object() || !data.value("tasks", DJson()).is_array())
        throw std::runtime_error("demo data: tasks.json must hold the array tasks");
    feature->tasks = data["tasks"];
    // The counter starts above both the file's next_id and the highest id in use: next_id 5 with a
    // task 9 gives 10. It never goes down, so deleting a task does not free its id for a later
    // one.
    feature->nextId = std::max<qint64>(integer(data, "next_id"), 1);
    for (const DJson& t : feature->tasks)
        feature->nextId = std::max(feature->nextId, integer(t, "id") + 1);

    std::weak_ptr<DemoTasks> weak = feature;
    // The core outlives the routes: it takes them off the server before it goes.
    const auto listOf = [weak, &core](bool assigned) {
        return [weak, &core, assigned](const DJson& user, const FakeRequest&) {
            auto self = weak.lock();
            if (!self)
                return envelope(nullptr, 500, QStringLiteral("服务不可用"));
            const qint64 me = integer(user, "id");
            DJson out = DJson::array();
            for (const DJson& t : self->tasks) {
                const bool mine = integer(t, "owner_id") == me;
                const bool handedByMe = !mine && t.value("assigner_id", DJson()).is_number_integer()
                                        && integer(t, "assigner_id") == me;
                if (assigned ? handedByMe : mine)
                    out.push_back(demoTaskOut(core, t));
            }
            return envelope(out);
        };
    };
    core.route("GET", QStringLiteral("/tasks"), listOf(false));
    core.route("GET", QStringLiteral("/tasks/assigned"), listOf(true));

    // Every colleague but the caller; repair shops and outside requesters take no tasks.
    core.route("GET", QStringLiteral("/tasks/assignees"), [&core](const DJson& user, const FakeRequest&) {
        if (!demoTaskAssigns(user))
            return envelope(nullptr, 403, QStringLiteral("无权派发任务"));
        DJson out = DJson::array();
        for (const DJson& u : core.users()) {
            const QString role = text(u, "role");
            if (integer(u, "id") == integer(user, "id") || role == u"repair_shop" || role == u"external_repair")
                continue;
            out.push_back(DJson{{"id", integer(u, "id")}, {"name", utf8(text(u, "name"))}, {"role", utf8(role)}});
        }
        return envelope(out);
    });

    core.route("POST", QStringLiteral("/tasks"), [weak, &core](const DJson& user, const FakeRequest& req) {
        auto self = weak.lock();
        if (!self)
            return envelope(nullptr, 500, QStringLiteral("服务不可用"));
        const DJson body = bodyOf(req);
        const QString title = text(body, "title").trimmed();
        if (title.isEmpty())
            return envelope(nullptr, 400, QStringLiteral("请填写任务标题"));
        const qint64 me = integer(user, "id");
        qint64 owner = me;
        // A missing or non-integer assignee_id, or the caller's own id, makes a task for the
        // caller and needs no special role.
        if (body.value("assignee_id", DJson()).is_number_integer() && integer(body, "assignee_id") != me) {
            if (!demoTaskAssigns(user))
                return envelope(nullptr, 403, QStringLiteral("无权派发任务"));
            owner = integer(body, "assignee_id");
            if (!core.user(owner))
                return envelope(nullptr, 400, QStringLiteral("派发对象不存在"));
        }
        DJson t = DJson::object();
        // The id is taken only after all checks have passed, so a refused request uses none up.
        t["id"] = self->nextId++;
        t["owner_id"] = owner;
        t["assigner_id"] = owner != me ? DJson(me) : DJson();
        t["title"] = utf8(title);
        for (const char* key : {"description", "start_date", "due_date", "label", "label_color"})
            t[key] = utf8(text(body, key));
        t["status"] = "todo";
        t["created_at"] = utf8(core.stamp());
        self->tasks.push_back(t);
        // Only a task for somebody else sends a notification; it carries the task's id, and an
        // empty due date reads "未定".
        if (owner != me)
            core.notify(owner, QStringLiteral("task_assigned"), QStringLiteral("新任务：") + title,
                        text(user, "name") + QStringLiteral(" 派发给您，截止 ") + (text(t, "due_date").isEmpty() ? QStringLiteral("未定") : text(t, "due_date")),
                        integer(t, "id"));
        return envelope(DJson{{"id", t["id"]}});
    });

    core.route("PUT", QStringLiteral("/tasks/*"), [weak](const DJson& user, const FakeRequest& req) {
        auto self = weak.lock();
        if (!self)
            return envelope(nullptr, 500, QStringLiteral("服务不可用"));
        const std::optional<qint64> id = demoTaskId(req);
        DJson* t = id ? self->task(*id) : nullptr;
        if (!t)
            return envelope(nullptr, 404, QStringLiteral("任务不存在"));
        // The assigner is refused here too: handing a task over gives no right to change its
        // status.
        if (integer(*t, "owner_id") != integer(user, "id"))
            return envelope(nullptr, 403, QStringLiteral("只能修改自己的任务"));
        const QString status = text(bodyOf(req), "status");
        // Status is the one field this route changes, and it may move between these three values
        // in either direction.
        if (status != u"todo" && status != u"doing" && status != u"done")
            return envelope(nullptr, 400, QStringLiteral("任务状态无效"));
        (*t)["status"] = utf8(status);
        return envelope(nullptr);
    });

    core.route("DELETE", QStringLiteral("/tasks/*"), [weak](const DJson& user, const FakeRequest& req) {
        auto self = weak.lock();
        if (!self)
            return envelope(nullptr, 500, QStringLiteral("服务不可用"));
        const std::optional<qint64> id = demoTaskId(req);
        const qint64 me = integer(user, "id");
        // Walks with an iterator because erase needs one; without a valid id the loop never starts
        // and the answer is 404.
        for (auto it = self->tasks.begin(); id && it != self->tasks.end(); ++it) {
            if (integer(*it, "id") != *id)
                continue;
            if (integer(*it, "owner_id") != me && integer(*it, "assigner_id") != me)
                return envelope(nullptr, 403, QStringLiteral("无权删除该任务"));
            // Erasing invalidates the iterator, so the handler must return at once instead of
            // continuing the loop.
            self->tasks.erase(it);
            return envelope(nullptr);
        }
        return envelope(nullptr, 404, QStringLiteral("任务不存在"));
    });
    return feature;
}
