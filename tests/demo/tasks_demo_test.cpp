// The demo backend's task board through the program's own client: every account reads its
// board; the driver's fills every column with tasks due, late and handed over by the leaders;
// a leader hands a task over and sees it among the assigned ones; only the owner changes a
// task's status, and only the owner or whoever handed it over deletes it.
#include "demo/backend_helpers.h"

#include "core/clock.h"
#include "models/task.h"
#include "services/task_service.h"
#include "utils/json_read.h"

#include <QSet>
#include <functional>
#include <nlohmann/json.hpp>

namespace {

// All four tests build their environment at this moment, so dates in the demo data can be compared
// with 2026-03-20 whatever day the suite runs on.
const QDateTime kTaskDay(QDate(2026, 3, 20), QTime(9, 0));

// Returns the first match in list order, or nullopt when no task has exactly this title. The
// result is a copy, so callers may pass a list that lives only for the call and keep the task
// afterwards.
std::optional<TaskItem> taskTitled(const QList<TaskItem>& tasks, const QString& title)
{
    for (const TaskItem& t : tasks)
        if (t.title == title)
            return t;
    return std::nullopt;
}

} // namespace

class TasksDemoTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this after each test function, failed ones included, so the time one test sets
    // on the global clock does not reach the next.
    void cleanup() { Clock::reset(); }
    void everyAccountHasABoard();
    void driversBoardFillsEveryColumn();
    void leaderHandsATaskOver();
    void whoMayChangeWhat();
};

void TasksDemoTest::everyAccountHasABoard()
{
    DemoBackendEnv env(kTaskDay);
    TaskService tasks(env.http());
    for (const DemoBackend::Account& account : env.backend->accounts()) {
        QVERIFY(!env.signInAs(account).isEmpty());
        QString error;
        const std::optional<QList<TaskItem>> mine = demoRead(tasks.getMine(), &error);
        // Tests that the read succeeded, not that it found tasks: an account with an empty board
        // passes.
        QVERIFY2(mine, qPrintable(account.role + QStringLiteral(": ") + error));
        QVERIFY2(demoRead(tasks.getAssigned(), &error), qPrintable(account.role + QStringLiteral(": ") + error));
        for (const TaskItem& t : *mine) {
            QCOMPARE(t.assigneeName, std::optional<QString>(account.name));
            // ISO dates order as text the way they do in time, so the first ten characters are
            // enough: "2026-03-19" passes and "2026-03-21" fails.
            QVERIFY2(!t.createdAt.isEmpty() && t.createdAt.left(10) <= kTaskDay.date().toString(Qt::ISODate),
                     qPrintable(t.title));
        }
    }
}

void TasksDemoTest::driversBoardFillsEveryColumn()
{
    // The environment gets its time as an argument. The program's own clock is set to the same
    // moment, so that today is one day on both sides when tasks are judged due or late.
    Clock::setNow(kTaskDay);
    DemoBackendEnv env(kTaskDay);
    TaskService tasks(env.http());
    QVERIFY(!env.signIn("driver").isEmpty());
    const QList<TaskItem> mine = *demoRead(tasks.getMine());
    const auto count = [&mine](const std::function<bool(const TaskItem&)>& test) {
        return std::count_if(mine.begin(), mine.end(), test);
    };
    QVERIFY(count([](const TaskItem& t) { return t.status == u"todo"; }) > 0);
    QVERIFY(count([](const TaskItem& t) { return t.status == u"doing"; }) > 0);
    // At least four finished tasks; the other columns need just one.
    QVERIFY(count([](const TaskItem& t) { return t.status == u"done"; }) > 3);
    QVERIFY(count([](const TaskItem& t) { return t.isDueToday(); }) > 0);
    QVERIFY(count([](const TaskItem& t) { return t.isOverdue(); }) > 0);
    QVERIFY(count([](const TaskItem& t) { return t.assignerRole == u"leader"; }) > 0);
    QSet<QString> colours;
    // The set drops repeats, so the check below asks for four different label colours, not four
    // tasks.
    for (const TaskItem& t : mine)
        colours.insert(t.labelColor);
    QVERIFY(colours.size() > 3);
    // Creating with nobody chosen is the driver's own; handing over is not the driver's to do.
    QVERIFY(demoRead(tasks.getAssignees())->isEmpty());
    QString error;
    // The text is compared as well as the failure, so a create rejected for another reason, such
    // as a missing field, would not pass.
    QVERIFY(!demoDone(tasks.create(Json{{"title", "派给调度员"}, {"assignee_id", 3}}), &error));
    QCOMPARE(error, QString("无权派发任务"));
}

void TasksDemoTest::leaderHandsATaskOver()
{
    DemoBackendEnv env(kTaskDay);
    TaskService tasks(env.http());
    QVERIFY(!env.signIn("leader").isEmpty());
    const qint64 leader = env.backend->account("leader")->userId;
    const qint64 driver = env.backend->account("driver")->userId;
    const QList<TaskAssignee> people = *demoRead(tasks.getAssignees());
    QVERIFY(!people.isEmpty());
    // Each person offered needs an id, and the leader must not be among them: handing over is to
    // somebody else.
    for (const TaskAssignee& p : people)
        QVERIFY(p.id && *p.id != leader);
    const QList<TaskItem> before = *demoRead(tasks.getAssigned());
    // The same demo task is looked up on the driver's board in whoMayChangeWhat, so renaming it in
    // the data affects both tests.
    QVERIFY(taskTitled(before, "更换演A·00001左前轮胎"));

    // The title is sent with a space on each side and looked up below without them, so the test
    // also pins the trimming. The empty description and start date must be accepted.
    QVERIFY(demoDone(tasks.create(Json{{"title", " 复核轮胎更换 "}, {"description", ""}, {"start_date", ""},
                                       {"due_date", "2026-03-23"}, {"label", "车辆"}, {"label_color", "#e05555"},
                                       {"assignee_id", driver}})));
    const std::optional<TaskItem> handed = taskTitled(*demoRead(tasks.getAssigned()), "复核轮胎更换");
    QVERIFY(handed);
    QCOMPARE(handed->assigneeName, std::optional<QString>("演示驾驶员"));
    QCOMPARE(handed->status, QString("todo"));
    // A task handed over belongs to its assignee: it is listed under the leader's assigned tasks
    // and not on the leader's own board.
    QVERIFY(!taskTitled(*demoRead(tasks.getMine()), "复核轮胎更换"));

    // Signing in again switches the account behind the same service, and the backend keeps the
    // task just created, so the driver can now read it.
    QVERIFY(!env.signIn("driver").isEmpty());
    const std::optional<TaskItem> received = taskTitled(*demoRead(tasks.getMine()), "复核轮胎更换");
    QVERIFY(received);
    QCOMPARE(received->assignerRole, std::optional<QString>("leader"));
    QCOMPARE(received->dueDate, QString("2026-03-23"));
}

void TasksDemoTest::whoMayChangeWhat()
{
    DemoBackendEnv env(kTaskDay);
    TaskService tasks(env.http());
    QVERIFY(!env.signIn("driver").isEmpty());
    // The id is read once as the driver and used again under the other accounts, which may not
    // have the task in their own lists.
    const qint64 tyre = taskTitled(*demoRead(tasks.getMine()), "更换演A·00001左前轮胎")->id;
    QString error;
    QVERIFY(demoDone(tasks.update(tyre, Json{{"status", "doing"}})));
    QCOMPARE(taskTitled(*demoRead(tasks.getMine()), "更换演A·00001左前轮胎")->status, QString("doing"));
    QVERIFY(!demoDone(tasks.update(tyre, Json{{"status", "later"}}), &error));
    QCOMPARE(error, QString("任务状态无效"));

    // Not the dispatcher's task: neither its status nor its deletion.
    QVERIFY(!env.signIn("dispatcher").isEmpty());
    QVERIFY(!demoDone(tasks.update(tyre, Json{{"status", "done"}}), &error));
    QCOMPARE(error, QString("只能修改自己的任务"));
    QVERIFY(!demoDone(tasks.deleteTask(tyre), &error));
    QCOMPARE(error, QString("无权删除该任务"));

    // The leader who handed it over may take it back.
    QVERIFY(!env.signIn("leader").isEmpty());
    // The task is "doing" by now, from the driver's change above, so having been started does not
    // stop the leader from deleting it.
    QVERIFY(demoDone(tasks.deleteTask(tyre)));
    QVERIFY(!taskTitled(*demoRead(tasks.getAssigned()), "更换演A·00001左前轮胎"));
    // A second deletion reports the task as nonexistent, an answer distinct from the refusal the
    // dispatcher got while it was still there.
    QVERIFY(!demoDone(tasks.deleteTask(tyre), &error));
    QCOMPARE(error, QString("任务不存在"));
}

VARDELO_TEST_MAIN(TasksDemoTest)
#include "tasks_demo_test.moc"
