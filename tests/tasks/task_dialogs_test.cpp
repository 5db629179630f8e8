// The task board's dialogs as the user meets them: who gets the assignee choice, what "创建"
// sends (once per task, however often it is pressed), the dates the picker offers, and the
// detail's status choice and deletion; a refused creation or deletion keeps its dialog open and
// says why.
#include "tasks/task_helpers.h"

#include "widgets/date_filter_button.h"
#include "widgets/date_time_picker.h"
#include "widgets/ui/floating_add_button.h"
#include "widgets/ui/snack_bar.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>

using namespace tasktest;
using repairtest::canonical;

namespace {

// Presses the board's add button and hands back whatever is on top if it is a creation dialog. The
// cast gives null when something else, or nothing, is on top, so callers check the pointer before
// they use it.
TaskCreateDialog* openCreate(BoardWorld& w, TaskBoardPage* page)
{
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    w.settle();
    return w.dialog<TaskCreateDialog>();
}

// Opens a task the way a user does, by clicking its card at a point near the top left corner
// instead of the centre. The card has to exist, so this suits tasks whose status has a column; a
// task of an unknown status is opened through the page instead.
TaskDetailDialog* openDetail(BoardWorld& w, TaskBoardPage* page, qint64 id)
{
    QTest::mouseClick(page->card(id), Qt::LeftButton, {}, QPoint(60, 12));
    w.settle();
    return w.dialog<TaskDetailDialog>();
}

// Picks `day` in the date picker the button opens.
bool pickDay(BoardWorld& w, DateFilterButton* button, QDate day)
{
    QTest::mouseClick(button, Qt::LeftButton);
    w.settle();
    auto* picker = w.dialog<DatePickerDialog>();
    // Another entry on top means the picker did not open. The false result lets the caller's
    // QVERIFY fail at the pick itself instead of at a later comparison of bodies.
    if (!picker)
        return false;
    picker->calendar()->setSelectedDate(day);
    picker->confirmButton()->click();
    // The picker has to be gone before the caller goes on, since `dialog<>()` looks at the top
    // entry alone and the next pick starts from the creation dialog below.
    w.settle();
    return true;
}

// The bodies of the creations sent so far, oldest first, in canonical form so that they compare as
// text. Callers wait for the request count before they index the list: `value(n)` past the end
// gives an empty string, which would satisfy a check that something is absent.
QStringList postedBodies(const BoardWorld& w)
{
    QStringList out;
    for (const FakeRequest& r : w.server.requests("POST", "/api/tasks"))
        out << canonical(r.body);
    return out;
}

} // namespace

// Qt Test runs each private slot as a test, once per row where a `_data` slot of the same name
// stands beside it. The tests that need a board build their own BoardWorld, so request counts
// start at zero and replaced answers do not reach the next test.
class TaskDialogsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void assigneeChoiceByRole_data();
    void assigneeChoiceByRole();
    void assigneesThatFailToLoad_data();
    void assigneesThatFailToLoad();
    void createBodies();
    void createSendsOnceWhileRunning();
    void refusedCreationKeepsTheDialog();
    void pickerRange_data();
    void pickerRange();
    void datePicking();
    void detailLines_data();
    void detailLines();
    void everyStatusEntrySendsAndCloses_data();
    void everyStatusEntrySendsAndCloses();
    void deleteWithoutConfirmation();
    void refusedDeletionKeepsTheDialog();
};

// One row per role. Four of them may hand a task to somebody else: leader, dept_leader, admin and
// ops. The other three create tasks for themselves.
void TaskDialogsTest::assigneeChoiceByRole_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("assigns");
    QTest::newRow("driver") << "driver" << false;
    QTest::newRow("dispatcher") << "dispatcher" << false;
    QTest::newRow("safety officer") << "safety_officer" << false;
    QTest::newRow("leader") << "leader" << true;
    QTest::newRow("department leader") << "dept_leader" << true;
    QTest::newRow("administrator") << "admin" << true;
    QTest::newRow("operator") << "ops" << true;
}

// Opens the creation dialog as the given role and checks both sides of the rule: a role without
// the choice has no combo box and causes no request for the names, while a role with it gets the
// two people the world serves.
void TaskDialogsTest::assigneeChoiceByRole()
{
    QFETCH(QString, role);
    QFETCH(bool, assigns);
    BoardWorld w(Json::array(), Json::array(), role);
    TaskBoardPage* page = w.openBoard();
    QVERIFY(page);
    // Every role sees both tabs and may create.
    QCOMPARE(page->tabs()->count(), 2);
    TaskCreateDialog* dialog = openCreate(w, page);
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QString("新建任务"));
    QCOMPARE(QApplication::focusWidget(), dialog->titleField());
    // A missing choice is a null pointer, not a hidden widget, so code that uses
    // `assigneeChoice()` has to test it first.
    QCOMPARE(dialog->assigneeChoice() != nullptr, assigns);
    if (!assigns) {
        QCOMPARE(w.server.count("GET", "/api/tasks/assignees"), 0);
        return;
    }
    QComboBox* choice = dialog->assigneeChoice();
    // The names come from the server after the dialog is already open. Reading item texts before
    // both have arrived would compare against an empty box.
    QVERIFY(w.waitUntil([choice] { return choice->count() == 2; }));
    QCOMPARE(choice->itemText(0), QString("演示驾驶员"));
    QCOMPARE(choice->itemText(1), QString("演示调度员"));
    // Nobody is chosen until the user chooses.
    QCOMPARE(choice->currentIndex(), -1);
    QCOMPARE(choice->placeholderText(), QString("派发给（不选=个人任务）"));
}

// The status is the HTTP status, while the answer may carry a code of its own. The first row is a
// failure inside an HTTP 200, the second a failure of the transport, and both lead to the hint
// with the failure note.
void TaskDialogsTest::assigneesThatFailToLoad_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("hint");
    QTest::newRow("server error") << 200 << QByteArray(R"({"code":500,"msg":"忙"})")
                                  << "派发给（不选=个人任务），加载失败";
    QTest::newRow("error status") << 502 << QByteArray("bad gateway") << "派发给（不选=个人任务），加载失败";
    // A refusal is nobody to choose, without a note.
    QTest::newRow("refused") << 200 << QByteArray(R"({"code":403,"msg":"无权"})") << "派发给（不选=个人任务）";
}

// Checks that a list of names that cannot be read leaves an empty choice with the right hint and
// does not stand in the way of a personal task.
void TaskDialogsTest::assigneesThatFailToLoad()
{
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QString, hint);
    BoardWorld w(Json::array(), Json::array(), "leader");
    // Replaces the answer the world set up in its constructor. It has to be in place before the
    // dialog opens, or the two default names could be loaded.
    w.server.on("GET", "/api/tasks/assignees", FakeResponse::text(answer, status));
    TaskBoardPage* page = w.openBoard();
    QVERIFY(page);
    TaskCreateDialog* dialog = openCreate(w, page);
    QVERIFY(dialog);
    QComboBox* choice = dialog->assigneeChoice();
    // An HTTP 502 is asked again, so this waits for at least three requests. A code of 500 inside
    // an HTTP 200 is an answer like any other here, and one request is enough to go on.
    QVERIFY(w.waitUntil([&w, status] { return w.server.count("GET", "/api/tasks/assignees") >= (status >= 500 ? 3 : 1); }));
    QVERIFY(w.waitUntil([choice, &hint] { return choice->placeholderText() == hint; }));
    QCOMPARE(choice->count(), 0);
    // A personal task can still be created.
    dialog->titleField()->setText("写周报");
    QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&w] { return w.server.count("POST", "/api/tasks") == 1; }));
    // With nobody chosen the key is left out altogether, not sent as null or 0. The wait above
    // makes sure there is a body to look at.
    QVERIFY(!postedBodies(w).value(0).contains("assignee_id"));
}

// Three presses of the create button in one world, so the counts build on each other: no request
// after the blank title, one after the bare title, two after the full form.
void TaskDialogsTest::createBodies()
{
    BoardWorld w(Json::array(), Json::array(), "leader");
    TaskBoardPage* page = w.openBoard();
    QVERIFY(page);

    // A title of blanks: nothing is sent and the dialog stays, without a message.
    TaskCreateDialog* dialog = openCreate(w, page);
    QVERIFY(dialog);
    QTest::keyClicks(dialog->titleField(), "   ");
    QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
    // Gives a request sent by mistake the time to reach the server; without it the count of 0
    // could be read too early.
    w.settle();
    QCOMPARE(w.server.count("POST", "/api/tasks"), 0);
    QCOMPARE(w.dialog<TaskCreateDialog>(), dialog);
    QVERIFY(w.snacks.isEmpty());

    // No dates, nobody chosen: empty date texts, the preset colour, no assignee key; trimmed.
    dialog->titleField()->setText("  写周报  ");
    // This is still the dialog that refused the blanks, so the press also shows that the first
    // attempt left its button usable.
    QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&w] { return !w.dialog<TaskCreateDialog>(); }));
    QCOMPARE(postedBodies(w), QStringList{R"({"title":"写周报","description":"","start_date":"","due_date":"",)"
                                          R"("label":"","label_color":"#e05555"})"});
    // Both lists are fetched again after a creation.
    QVERIFY(w.waitUntil([&w] { return w.mineReads() == 2 && w.server.count("GET", "/api/tasks/assigned") == 2; }));

    // Everything filled in and somebody chosen.
    dialog = openCreate(w, page);
    QVERIFY(dialog);
    // The names have to be there before index 1 is set further down: on an empty combo box that
    // call would select nothing and the body would lack its assignee.
    QVERIFY(w.waitUntil([dialog] { return dialog->assigneeChoice()->count() == 2; }));
    dialog->titleField()->setText("统计加班");
    dialog->descriptionField()->setPlainText(" 按车队汇总 \n");
    QVERIFY(pickDay(w, dialog->startButton(), QDate(2026, 3, 21)));
    QVERIFY(pickDay(w, dialog->dueButton(), QDate(2026, 3, 25)));
    dialog->labelField()->setText(" 报表 ");
    // The choice shows colour names while the body carries the code: entry 4 reads "蓝" and is sent
    // as "#4a90d9".
    dialog->colorChoice()->setCurrentIndex(4);
    QCOMPARE(dialog->colorChoice()->currentText(), QString("蓝"));
    // Index 1 is the second person served, whose id is 3. The expected body ends in
    // `"assignee_id":3`, which tells the id apart from the position in the list.
    dialog->assigneeChoice()->setCurrentIndex(1);
    QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&w] { return w.server.count("POST", "/api/tasks") == 2; }));
    QCOMPARE(postedBodies(w).value(1),
             QString(R"({"title":"统计加班","description":"按车队汇总","start_date":"2026-03-21","due_date":"2026-03-25",)"
                     R"("label":"报表","label_color":"#4a90d9","assignee_id":3})"));
}

// Holds the server's answer back and presses in several ways meanwhile, then checks that all
// requests that went out belong to one creation.
void TaskDialogsTest::createSendsOnceWhileRunning()
{
    BoardWorld w(Json::array());
    TaskBoardPage* page = w.openBoard();
    QVERIFY(page);
    const auto gate = FakeGate::create();
    // The answer waits for the gate, so the creation is still running during the presses below.
    // With an immediate answer the dialog might close before the second one.
    w.server.on("POST", "/api/tasks", FakeResponse::json(R"({"code":200})").heldBy(gate));
    TaskCreateDialog* dialog = openCreate(w, page);
    QVERIFY(dialog);
    dialog->titleField()->setText("换胎");
    // A double click, as the mouse sends it.
    QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
    QTest::mouseDClick(dialog->createButton(), Qt::LeftButton);
    QTest::mouseRelease(dialog->createButton(), Qt::LeftButton);
    // Return in the title field is another way to submit, so it has to be covered by the same
    // guard as the button.
    QTest::keyClick(dialog->titleField(), Qt::Key_Return);
    QVERIFY(w.waitUntil([&w] { return w.server.count("POST", "/api/tasks") >= 1; }));
    QVERIFY(!dialog->createButton()->isEnabled());
    gate->open();
    QVERIFY(w.waitUntil([&w] { return !w.dialog<TaskCreateDialog>(); }));
    // Leaves room for a late second creation to show up before the keys are collected.
    w.settle();
    QSet<QByteArray> keys;
    for (const FakeRequest& r : w.server.requests("POST", "/api/tasks"))
        keys.insert(r.header("Idempotency-Key"));
    // Counts distinct keys, not requests: the same creation sent again under its key is allowed, a
    // second creation with a new key is not. One key also proves that something was sent at all.
    QCOMPARE(keys.size(), 1);
}

// The refusal comes as code 400 in the body. Its message has to appear as a danger snack, and the
// same dialog has to stay with its texts and an enabled button, so the user can shorten the title
// and press again.
void TaskDialogsTest::refusedCreationKeepsTheDialog()
{
    BoardWorld w(Json::array());
    TaskBoardPage* page = w.openBoard();
    QVERIFY(page);
    w.server.on("POST", "/api/tasks", FakeResponse::json(R"({"code":400,"msg":"标题过长"})"));
    TaskCreateDialog* dialog = openCreate(w, page);
    QVERIFY(dialog);
    dialog->titleField()->setText("换胎");
    dialog->labelField()->setText("车辆");
    QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
    QVERIFY(w.snackReads("标题过长", ColorRole::Danger));
    QCOMPARE(w.dialog<TaskCreateDialog>(), dialog);
    QCOMPARE(dialog->titleField()->text(), QString("换胎"));
    QCOMPARE(dialog->labelField()->text(), QString("车辆"));
    QVERIFY(dialog->createButton()->isEnabled());
    // Nothing changed, so nothing is fetched again.
    QCOMPARE(w.mineReads(), 1);
}

// The usual range runs from 2020-01-01 to 2030-01-01 and stretches just far enough to hold the
// preselected day. For 2019-05-01 the first day moves to that date and the last stays; for
// 2031-02-03 it is the other way round.
void TaskDialogsTest::pickerRange_data()
{
    QTest::addColumn<QDate>("preselected");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::newRow("inside") << QDate(2026, 3, 20) << QDate(2020, 1, 1) << QDate(2030, 1, 1);
    QTest::newRow("the last day") << QDate(2030, 1, 1) << QDate(2020, 1, 1) << QDate(2030, 1, 1);
    QTest::newRow("before") << QDate(2019, 5, 1) << QDate(2019, 5, 1) << QDate(2030, 1, 1);
    QTest::newRow("after") << QDate(2031, 2, 3) << QDate(2020, 1, 1) << QDate(2031, 2, 3);
}

void TaskDialogsTest::pickerRange()
{
    QFETCH(QDate, preselected);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QCOMPARE(TaskCreateDialog::pickerRange(preselected), std::make_pair(first, last));
}

// Follows one start button through cancel, pick, reopen and cancel again, then sends a due day
// that lies before the start.
void TaskDialogsTest::datePicking()
{
    BoardWorld w(Json::array());
    TaskBoardPage* page = w.openBoard();
    QVERIFY(page);
    TaskCreateDialog* dialog = openCreate(w, page);
    QVERIFY(dialog);
    DateFilterButton* start = dialog->startButton();
    QCOMPARE(start->accessibleName(), QString("开始"));

    // Today preselected; cancelling keeps nothing picked.
    QTest::mouseClick(start, Qt::LeftButton);
    w.settle();
    auto* picker = w.dialog<DatePickerDialog>();
    QVERIFY(picker);
    // Today is the world's fixed day, 20 March 2026, and not the date of the machine the test runs
    // on.
    QCOMPARE(picker->calendar()->selectedDate(), kBoardDay.date());
    QCOMPARE(picker->calendar()->minimumDate(), QDate(2020, 1, 1));
    QCOMPARE(picker->calendar()->maximumDate(), QDate(2030, 1, 1));
    picker->cancelButton()->click();
    w.settle();
    QCOMPARE(w.dialog<TaskCreateDialog>(), dialog);
    // The button holds an optional text. Cancelling leaves it without a value, although the picker
    // had a day preselected.
    QVERIFY(!start->date());

    // A picked day shows on its button and is preselected the next time.
    QVERIFY(pickDay(w, start, QDate(2029, 12, 30)));
    QCOMPARE(start->date(), std::optional<QString>("2029-12-30"));
    QVERIFY(start->accessibleName().contains("2029-12-30"));
    QTest::mouseClick(start, Qt::LeftButton);
    w.settle();
    picker = w.dialog<DatePickerDialog>();
    QVERIFY(picker);
    QCOMPARE(picker->calendar()->selectedDate(), QDate(2029, 12, 30));
    picker->cancelButton()->click();
    w.settle();
    // Cancelling the second picker keeps the earlier pick; it does not clear the button.
    QCOMPARE(start->date(), std::optional<QString>("2029-12-30"));

    // The dates are not compared: a due day before the start is sent as picked.
    QVERIFY(pickDay(w, dialog->dueButton(), QDate(2026, 1, 2)));
    dialog->titleField()->setText("跨年任务");
    QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&w] { return w.server.count("POST", "/api/tasks") == 1; }));
    QVERIFY(postedBodies(w).value(0).contains(R"("start_date":"2029-12-30","due_date":"2026-01-02")"));
}

// Each row lists the exact lines in their order. A part with nothing to say gives no line, but a
// period with one date keeps the "~" and leaves the other side blank. The last row has no status
// and reads "待办", and its role, driver, gives no source line.
void TaskDialogsTest::detailLines_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("everything") << QByteArray(R"({"id":1,"title":"换胎","status":"doing","description":"左前轮",
        "start_date":"2026-03-18","due_date":"2026-03-21","assigner_role":"dept_leader"})")
                                << QStringList{"左前轮", "状态：进行中", "时间段：2026-03-18 ~ 2026-03-21", "来源：处室派发"};
    QTest::newRow("only a due date") << QByteArray(R"({"id":1,"title":"换胎","status":"todo","due_date":"2026-03-21"})")
                                     << QStringList{"状态：待办", "时间段： ~ 2026-03-21"};
    QTest::newRow("only a start date") << QByteArray(R"({"id":1,"title":"换胎","status":"done","start_date":"2026-03-18",
        "assigner_role":"ops"})") << QStringList{"状态：已完成", "时间段：2026-03-18 ~ ", "来源：超管派发"};
    QTest::newRow("no dates, another role") << QByteArray(R"({"id":1,"title":"换胎","assigner_role":"driver"})")
                                            << QStringList{"状态：待办"};
}

void TaskDialogsTest::detailLines()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, lines);
    BoardWorld w(Json::array({jr::parse(json)}));
    TaskBoardPage* page = w.openBoard();
    QVERIFY(page);
    TaskDetailDialog* dialog = openDetail(w, page, 1);
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QString("换胎"));
    // The whole list is compared, so a superfluous or misplaced line fails as surely as a missing
    // one.
    QCOMPARE(dialog->lines(), lines);
}

void TaskDialogsTest::everyStatusEntrySendsAndCloses_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("the current one too") << "doing" << "doing";
    QTest::newRow("another") << "doing" << "todo";
    QTest::newRow("from an unknown status") << "archived" << "done";
}

// Presses one of the three status buttons and expects exactly one change to be sent, even when the
// pressed status is the one the task already has.
void TaskDialogsTest::everyStatusEntrySendsAndCloses()
{
    QFETCH(QString, status);
    QFETCH(QString, chosen);
    // A task of an unknown status stands in no column: it is opened from the code.
    BoardWorld w(Json::array({task(4, qPrintable(status)), task(5, "todo")}));
    TaskBoardPage* page = w.openBoard();
    QVERIFY(page);
    // The record is built from the same JSON the server serves, so the dialog shows task 4 whether
    // or not it has a card.
    page->openDetailDialog(TaskItem::fromJson(task(4, qPrintable(status))));
    w.settle();
    TaskDetailDialog* dialog = w.dialog<TaskDetailDialog>();
    QVERIFY(dialog);
    // The button of the current status is the checked one. For "archived" the comparison is false
    // three times, so none may be checked.
    for (const char* code : {"todo", "doing", "done"})
        QCOMPARE(dialog->statusButton(code)->isChecked(), status == code);
    QTest::mouseClick(dialog->statusButton(chosen), Qt::LeftButton);
    // Checked straight after the click without waiting: the dialog closes at once and does not
    // stay for the server's answer, unlike on deletion.
    QVERIFY(!w.dialog<TaskDetailDialog>());
    QVERIFY(w.waitUntil([&] { return w.statusChanges() == QStringList{QString(R"(4:{"status":"%1"})").arg(chosen)}; }));
    QVERIFY(w.waitUntil([&w] { return w.mineReads() == 2; }));
}

// One click on delete sends the request. The held answer makes the time in between visible: the
// dialog stays, its button is disabled and a second click adds no request.
void TaskDialogsTest::deleteWithoutConfirmation()
{
    BoardWorld w(Json::array({task(4, "todo")}));
    TaskBoardPage* page = w.openBoard();
    QVERIFY(page);
    const auto gate = FakeGate::create();
    w.server.on("DELETE", "/api/tasks/4", FakeResponse::json(R"({"code":200})").heldBy(gate));
    TaskDetailDialog* dialog = openDetail(w, page, 4);
    QVERIFY(dialog);
    // Comes after the detail was opened, since the card was needed for that. The read that follows
    // the deletion now finds an empty list, and the board's empty state proves that this read took
    // place.
    w.serveMine(Json::array());
    QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton);
    QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&w] { return w.server.count("DELETE", "/api/tasks/4") == 1; }));
    // No question asked; the dialog waits for the answer.
    QCOMPARE(w.dialog<TaskDetailDialog>(), dialog);
    QVERIFY(!dialog->deleteButton()->isEnabled());
    gate->open();
    QVERIFY(w.waitUntil([&w] { return !w.dialog<TaskDetailDialog>(); }));
    QVERIFY(w.waitUntil([page] { return page->mineEmpty()->isVisible(); }));
    QCOMPARE(w.server.count("DELETE", "/api/tasks/4"), 1);
}

// A refused deletion shows the server's message, keeps the dialog and enables the button again.
// The single read of each list is the one made when the board opened.
void TaskDialogsTest::refusedDeletionKeepsTheDialog()
{
    BoardWorld w(Json::array({task(4, "todo")}));
    TaskBoardPage* page = w.openBoard();
    QVERIFY(page);
    w.server.on("DELETE", "/api/tasks/4", FakeResponse::json(R"({"code":403,"msg":"无权删除该任务"})"));
    TaskDetailDialog* dialog = openDetail(w, page, 4);
    QVERIFY(dialog);
    QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton);
    QVERIFY(w.snackReads("无权删除该任务", ColorRole::Danger));
    QCOMPARE(w.dialog<TaskDetailDialog>(), dialog);
    QVERIFY(dialog->deleteButton()->isEnabled());
    // A refusal changed nothing: the lists are not fetched again.
    w.settle();
    QCOMPARE(w.mineReads(), 1);
    QCOMPARE(w.server.count("GET", "/api/tasks/assigned"), 1);
}

VARDELO_TEST_MAIN(TaskDialogsTest)
#include "task_dialogs_test.moc"
