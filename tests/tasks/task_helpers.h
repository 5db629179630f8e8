#pragma once
// Shared by the task board's page tests: tasks as the server sends them, and a signed-in world
// on a fixed day whose router opens the board. Both lists answer as served until a test serves
// them otherwise; every change is taken.
#include "pages/task/task_board_page.h"
#include "pages/task/task_board_parts.h"
#include "pages/task/task_dialogs.h"
#include "providers/task_provider.h"
#include "repair/repair_helpers.h"
#include "support/page_world.h"
#include "support/test_main.h"
#include "utils/json_read.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/empty_state.h"

#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <nlohmann/json.hpp>

namespace tasktest {

// Friday 20 March 2026, 10:00 local time.
inline const QDateTime kBoardDay(QDate(2026, 3, 20), QTime(10, 0));

inline QByteArray taskOk(const Json& data)
{
    return jr::dump(Json{{"code", 200}, {"msg", "success"}, {"data", data}});
}

// A task of id `id` in `status`, titled "任务<id>", with the given keys beside.
inline Json task(qint64 id, const char* status, Json more = Json::object())
{
    Json t = Json{{"id", id}, {"title", "任务" + std::to_string(id)}, {"status", status}};
    for (auto& [key, value] : more.items())
        t[key] = value;
    return t;
}

struct BoardWorld : testsupport::PageWorld {
    explicit BoardWorld(const Json& mine, const Json& assigned = Json::array(), const QString& role = "driver")
    {
        serveMine(mine);
        serveAssigned(assigned);
        server.on("GET", "/api/tasks/assignees",
                  FakeResponse::json(taskOk(Json::array({Json{{"id", 1}, {"name", "演示驾驶员"}},
                                                         Json{{"id", 3}, {"name", "演示调度员"}}}))));
        for (const char* method : {"PUT", "DELETE"})
            server.on(method, "/api/tasks/*", FakeResponse::json(R"({"code":200,"msg":"success"})"));
        server.on("POST", "/api/tasks", FakeResponse::json(R"({"code":200,"data":{"id":99}})"));
        start({.role = role,
               .features = {registerTaskFeature},
               .routes = {testsupport::pageRoute<TaskBoardPage>("/tasks/board")},
               .size = QSize(1000, 720),
               .now = kBoardDay});
    }

    void serveMine(const Json& list) { server.on("GET", "/api/tasks", FakeResponse::json(taskOk(list))); }
    void serveAssigned(const Json& list)
    {
        server.on("GET", "/api/tasks/assigned", FakeResponse::json(taskOk(list)));
    }

    // The board with both lists shown.
    TaskBoardPage* openBoard()
    {
        auto* page = open<TaskBoardPage>("/tasks/board");
        if (!page || !waitUntil([page] {
                return page->mineView()->state() != AsyncView::State::Loading
                       && page->assignedView()->state() != AsyncView::State::Loading;
            }))
            return nullptr;
        settle();
        return page;
    }

    int mineReads() const { return server.count("GET", "/api/tasks"); }
    // The bodies of the status changes sent, as "<id>:<canonical body>".
    QStringList statusChanges() const
    {
        QStringList out;
        for (const FakeRequest& r : server.requests())
            if (r.method == "PUT")
                out << r.path.section(u'/', -1) + u':' + repairtest::canonical(r.body);
        return out;
    }

    template<class Dialog>
    Dialog* dialog() const
    {
        return qobject_cast<Dialog*>(topEntry());
    }
};

// The statuses of the columns' cards, "todo:1,2|doing:3|done:4" (shown cards only).
inline QString boardText(TaskBoardPage* page)
{
    QStringList columns;
    for (TaskColumn* c : page->columns()) {
        QStringList ids;
        for (TaskCard* card : c->shownCards())
            ids << QString::number(card->task().id);
        columns << c->spec().status + u':' + ids.join(u',');
    }
    return columns.join(u'|');
}

// The point in `card` over the middle of `target`'s drop area.
inline QPoint overColumn(TaskCard* card, TaskColumn* target)
{
    TaskDropArea* area = target->dropArea();
    return card->mapFromGlobal(area->mapToGlobal(area->rect().center()));
}

} // namespace tasktest
