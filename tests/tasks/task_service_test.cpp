// The task board's REST client and its cached lists against the fake server: what each call
// sends, how each answer reads (a server error is a failure, another refusal an empty list; a
// change succeeds only when the server took it), and the actions' invalidations.
#include "support/test_main.h"

#include "providers/task_provider.h"
#include "repair/repair_helpers.h"
#include "services/task_service.h"
#include "state/store.h"
#include "support/page_world.h"
#include "support/service_world.h"

#include <nlohmann/json.hpp>

using namespace repairtest;

namespace {

// Joins the ids in the order of the list, so a row that expects "9,8" also checks that the order
// of the answer is kept. An empty list gives an empty text.
QString taskIds(const QList<TaskItem>& tasks)
{
    QStringList out;
    for (const TaskItem& t : tasks)
        out << QString::number(t.id);
    return out.join(u',');
}

// Compares by name alone; an id or role that was read wrongly would not show here.
QString assigneeNames(const QList<TaskAssignee>& people)
{
    QStringList out;
    for (const TaskAssignee& p : people)
        out << p.name;
    return out.join(u',');
}

// The tasks hold the service: it must outlive them.
QString readOutcome(TaskService& service, const QString& read)
{
    if (read == u"mine")
        return outcomeText(service.getMine(), taskIds);
    if (read == u"assigned")
        return outcomeText(service.getAssigned(), taskIds);
    if (read == u"assignees")
        return outcomeText(service.getAssignees(), assigneeNames);
    // qFatal ends the process, so a misspelt name in a data row stops the run, and the function
    // needs no return here.
    qFatal("unknown read");
}

// The id 5 must agree with the paths in kChangeRequests, where the fake server waits for the call.
QString changeOutcome(TaskService& service, const QString& change)
{
    // Gives no text of its own: the "ok" that the rows expect comes from outcomeText.
    const auto none = [](bool) { return QString(); };
    if (change == u"create")
        return outcomeText(service.create(Json{{"title", "换胎"}}), none);
    if (change == u"update")
        return outcomeText(service.update(5, Json{{"status", "done"}}), none);
    if (change == u"delete")
        return outcomeText(service.deleteTask(5), none);
    qFatal("unknown change");
}

// Method and full path of each change, by the name that changeOutcome takes. The map also serves
// as the list of changes to loop over, so a new entry needs its branch in changeOutcome and, for
// the invalidation test, in the choice of action there.
const QMap<QString, std::pair<QByteArray, QString>> kChangeRequests{
    {"create", {"POST", "/api/tasks"}},
    {"update", {"PUT", "/api/tasks/5"}},
    {"delete", {"DELETE", "/api/tasks/5"}},
};

using TaskServiceFixture = testsupport::ServiceFixture<TaskService>;

// The first task has no status and the second no title, so a read that gives "1,2" also shows that
// either field may be missing.
const QByteArray kTwoTasks = R"({"code":200,"data":[{"id":1,"title":"换胎"},{"id":2,"status":"done"}]})";

// A driver signed in with the task feature registered; both lists answer as given.
struct TaskWorld : testsupport::AppWorld {
    // The watcher for tests that keep both lists watched. A member of the derived struct is
    // destroyed before its base, so these watches end while the inherited world still exists.
    QObject page;

    // The routes stand before start(), so a request made while the world starts already finds its
    // answer.
    TaskWorld()
    {
        server.on("GET", "/api/tasks", FakeResponse::json(kTwoTasks));
        server.on("GET", "/api/tasks/assigned", FakeResponse::json(R"({"code":200,"data":[{"id":9}]})"));
        start({.role = "driver", .features = {registerTaskFeature}});
    }
    // Counts GETs only, so a create, which posts to the same /api/tasks, does not add to it. One
    // load of both lists makes 2.
    int reads() const { return server.count("GET", "/api/tasks") + server.count("GET", "/api/tasks/assigned"); }
};

} // namespace

// The request and answer tests drive the bare service through TaskServiceFixture; the caching and
// invalidation tests go through the store in a TaskWorld. Qt Test runs a test once for each row of
// the _data slot of the same name.
class TaskServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reads_data();
    void reads();
    void changeRequests_data();
    void changeRequests();
    void changeAnswers_data();
    void changeAnswers();
    void registersBothListsAsTheUsers();
    void listsOutliveTheirWatchers();
    void actionsInvalidateOnlyAfterSuccess_data();
    void actionsInvalidateOnlyAfterSuccess();
};

void TaskServiceTest::reads_data()
{
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("outcome");
    // The values are streamed in the order of the columns above and converted to their exact
    // types, as QFETCH needs them. "status" is the HTTP status, while the "code" inside the body
    // is the envelope's own; the rows set the two apart on purpose.
    auto row = [](const char* name, const char* read, const char* path, int status, const char* body,
                  const char* outcome) {
        QTest::newRow(name) << QString(read) << QString(path) << status << QByteArray(body) << QString(outcome);
    };
    row("mine", "mine", "/tasks", 200, kTwoTasks.constData(), "1,2");
    // An envelope code of 202 counts as success just as 200 does.
    row("mine 202", "mine", "/tasks", 200, R"({"code":202,"data":[{"id":4}]})", "4");
    // Missing data and null data both read as an empty list, unlike data of the wrong type further
    // down, which is a failure.
    row("mine without data", "mine", "/tasks", 200, R"({"code":200,"msg":"ok"})", "");
    row("mine null data", "mine", "/tasks", 200, R"({"code":200,"data":null})", "");
    // A refusal below 500 is an empty board, as the server means it: nothing to show.
    row("mine refused", "mine", "/tasks", 200, R"({"code":403,"msg":"无权限"})", "");
    // With an envelope present, HTTP 403 reads the same as code 403 under HTTP 200.
    row("mine refused with its status", "mine", "/tasks", 403, R"({"code":403,"msg":"无权限"})", "");
    // A server error is no empty board.
    row("mine server error", "mine", "/tasks", 200, R"({"code":500,"msg":"数据库连接失败"})", "ERROR 数据库连接失败");
    // Without a msg the text is the read's own.
    row("mine server error without msg", "mine", "/tasks", 200, R"({"code":503})", "ERROR 获取任务失败");
    row("mine server error with its status", "mine", "/tasks", 500, R"({"code":500,"msg":"内部错误"})",
        "ERROR 内部错误");
    row("mine data not a list", "mine", "/tasks", 200, R"({"code":200,"data":{"id":1}})", "ERROR format");
    row("mine element not an object", "mine", "/tasks", 200, R"({"code":200,"data":[1]})", "ERROR format");
    // The id itself is fine; the text "4" in assigner_id is what fails, and one such field fails
    // the whole list.
    row("mine wrongly typed id", "mine", "/tasks", 200, R"({"code":200,"data":[{"id":1,"assigner_id":"4"}]})",
        "ERROR format");
    // Although 404 is below 500, this is a failure and no empty list: there is no envelope to say
    // that the server refused.
    row("mine error status without envelope", "mine", "/tasks", 404, "not found", "ERROR 服务器响应异常(404)");
    row("assigned", "assigned", "/tasks/assigned", 200, R"({"code":200,"data":[{"id":9},{"id":8}]})", "9,8");
    row("assigned refused", "assigned", "/tasks/assigned", 200, R"({"code":401,"msg":"请先登录"})", "");
    row("assigned server error", "assigned", "/tasks/assigned", 200, R"({"code":500})", "ERROR 获取任务失败");
    row("assignees", "assignees", "/tasks/assignees", 200,
        R"({"code":200,"data":[{"id":1,"name":"演示驾驶员"},{"id":3,"name":"演示调度员","role":"dispatcher"}]})",
        "演示驾驶员,演示调度员");
    row("assignees refused", "assignees", "/tasks/assignees", 200, R"({"code":403,"msg":"无权派发"})", "");
    row("assignees server error", "assignees", "/tasks/assignees", 200, R"({"code":500,"msg":"忙"})", "ERROR 忙");
    row("assignees element not an object", "assignees", "/tasks/assignees", 200, R"({"code":200,"data":["演示"]})",
        "ERROR format");
}

void TaskServiceTest::reads()
{
    QFETCH(QString, read);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, outcome);
    TaskServiceFixture f;
    f.server.on("GET", "/api" + path, FakeResponse::json(body, status));
    QCOMPARE(readOutcome(f.service, read), outcome);
    const FakeRequest sent = f.server.requests("GET", "/api" + path).value(0);
    // The path alone tells the reads apart; nothing is passed in a query or a body.
    QVERIFY(sent.query.isEmpty());
    QVERIFY(sent.body.isEmpty());
}

void TaskServiceTest::changeRequests_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("body"); // canonical JSON; empty: none
    QTest::newRow("create") << "create" << R"({"title":"换胎"})";
    QTest::newRow("update") << "update" << R"({"status":"done"})";
    // A delete sends no body, which canonical() is expected to turn into an empty text.
    QTest::newRow("delete") << "delete" << "";
}

void TaskServiceTest::changeRequests()
{
    QFETCH(QString, change);
    QFETCH(QString, body);
    TaskServiceFixture f;
    // value() returns a copy; binding it to a const reference keeps that copy alive for as long as
    // method and path are used.
    const auto& [method, path] = kChangeRequests.value(change);
    f.server.on(method, path, FakeResponse::json(R"({"code":200})"));
    QCOMPARE(changeOutcome(f.service, change), QString("ok"));
    const QList<FakeRequest> sent = f.server.requests(method, path);
    // Checked before sent[0] is touched, since a failed QCOMPARE leaves the test. It also shows
    // that the change was sent exactly once.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(canonical(sent[0].body), body);
    QVERIFY(sent[0].query.isEmpty());
    // Only a post carries a key of its own.
    QCOMPARE(sent[0].hasHeader("Idempotency-Key"), change == u"create");
}

// No column names a change: each row is played against all three.
void TaskServiceTest::changeAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("200") << 200 << QByteArray(R"({"code":200,"msg":"success"})") << "ok";
    QTest::newRow("202") << 200 << QByteArray(R"({"code":202})") << "ok";
    // The empty body makes the test answer with FakeResponse::empty. Without an envelope the HTTP
    // status decides, here and in the next row.
    QTest::newRow("2xx without an envelope") << 204 << QByteArray() << "ok";
    QTest::newRow("200 with a plain text") << 200 << QByteArray("ok") << "ok";
    // A refusal is no success: its msg, or the change's own text.
    QTest::newRow("refused") << 200 << QByteArray(R"({"code":403,"msg":"只能修改自己的任务"})")
                             << "ERROR 只能修改自己的任务";
    QTest::newRow("refused with its status") << 404 << QByteArray(R"({"code":404,"msg":"任务不存在"})")
                                             << "ERROR 任务不存在";
    // An empty msg counts as none, so the change's own text is shown.
    QTest::newRow("refused without msg") << 200 << QByteArray(R"({"code":400,"msg":""})") << "ERROR 操作失败";
    // For a change a server error and a refusal are both failures; only the reads turn a refusal
    // into an empty list.
    QTest::newRow("server error") << 200 << QByteArray(R"({"code":500})") << "ERROR 操作失败";
    QTest::newRow("error status without envelope") << 500 << QByteArray("boom") << "ERROR 服务器响应异常(500)";
}

void TaskServiceTest::changeAnswers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, outcome);
    // One server serves all three changes, whose methods differ, so no route replaces another.
    TaskServiceFixture f;
    for (const QString& change : kChangeRequests.keys()) {
        const auto& [method, path] = kChangeRequests.value(change);
        // JSON bodies go out through FakeResponse::text as well, and their envelope must still be
        // read.
        f.server.on(method, path, body.isEmpty() ? FakeResponse::empty(status) : FakeResponse::text(body, status));
        QCOMPARE(changeOutcome(f.service, change), outcome);
    }
}

void TaskServiceTest::registersBothListsAsTheUsers()
{
    testsupport::StoreWorld w;
    registerTaskFeature(w.store);
    // The comparison depends on order, so the names must come back exactly in this sequence.
    QCOMPARE(w.store.hooks().userScopedNames(), (QStringList{"assignedTasksProvider", "myTasksProvider"}));
    QVERIFY(w.store.hooks().realtimeEvents().isEmpty());
}

void TaskServiceTest::listsOutliveTheirWatchers()
{
    TaskWorld w;
    QVERIFY(w.signedIn());
    {
        // Destroyed at the end of this block, which leaves both lists without a watcher.
        QObject watcher;
        const auto& mine = w.store->watch(myTasksProvider, &watcher, [] {});
        const auto& assigned = w.store->watch(assignedTasksProvider, &watcher, [] {});
        QVERIFY(w.waitUntil([&] { return mine.hasValue() && assigned.hasValue(); }));
    }
    // Lets work queued by the watcher's end run first; a list dropped at that point would show up
    // in the checks below.
    QCoreApplication::processEvents();
    // Nobody watches now; the board opened again shows the last lists without asking.
    QObject again;
    const auto& mine = w.store->watch(myTasksProvider, &again, [] {});
    // Read without any waiting, so the value can only be the one kept from the first load.
    QCOMPARE(taskIds(mine.value()), QString("1,2"));
    QVERIFY(!mine.isFetching());
    // One GET for each list from the first load; asking again would make it 3.
    QCOMPARE(w.reads(), 2);
}

void TaskServiceTest::actionsInvalidateOnlyAfterSuccess_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("refetched");
    // Three changes with two answers each make six rows. "refetched" also stands for success, as
    // the test expects an error exactly when it is false.
    for (const QString& change : kChangeRequests.keys()) {
        QTest::addRow("%s taken", qPrintable(change)) << change << QByteArray(R"({"code":200})") << true;
        QTest::addRow("%s refused", qPrintable(change)) << change << QByteArray(R"({"code":403,"msg":"无权操作"})")
                                                        << false;
    }
}

void TaskServiceTest::actionsInvalidateOnlyAfterSuccess()
{
    QFETCH(QString, change);
    QFETCH(QByteArray, answer);
    QFETCH(bool, refetched);
    TaskWorld w;
    QVERIFY(w.signedIn());
    // Both stay watched through w.page during the action, which the refetch at once depends on.
    const auto& mine = w.store->watch(myTasksProvider, &w.page, [] {});
    const auto& assigned = w.store->watch(assignedTasksProvider, &w.page, [] {});
    // The first load must be over: if mine were still fetching, that would pass for the refetch
    // checked below.
    QVERIFY(w.waitUntil([&] { return mine.hasValue() && assigned.hasValue() && !mine.isFetching(); }));
    const auto& [method, path] = kChangeRequests.value(change);
    w.server.on(method, path, FakeResponse::json(answer));

    TaskActions& actions = w.store->read(taskActionsProvider);
    // Only the chosen branch is evaluated, so a single request goes out.
    QCoro::Task<void> task = change == u"create"   ? actions.create(Json{{"title", "新任务"}})
                             : change == u"update" ? actions.update(5, Json{{"status", "doing"}})
                                                   : actions.deleteTask(5);
    const Result<void> r = run(std::move(task));
    QCOMPARE(r.error.has_value(), !refetched);
    // A watched list that is invalidated is fetched again at once.
    QCOMPARE(mine.isFetching(), refetched);
    // Checked right after the action ends, before waitUntil gives the new fetches time to finish.
    QCOMPARE(assigned.isFetching(), refetched);
    if (!refetched) {
        QCOMPARE(*r.error, QString("无权操作"));
        return;
    }
    QVERIFY(w.waitUntil([&] { return !mine.isFetching() && !assigned.isFetching(); }));
    // The first load and one refetch; a 3 would mean that the list was fetched once too often.
    QCOMPARE(w.server.count("GET", "/api/tasks"), 2);
    QCOMPARE(w.server.count("GET", "/api/tasks/assigned"), 2);
}

VARDELO_TEST_MAIN(TaskServiceTest)
#include "task_service_test.moc"
