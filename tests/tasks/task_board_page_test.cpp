// The task board page: both lists watched from the start, tab counts kept while a list is
// fetched again, the columns and their counts, the done column's three cards, the cards' marks,
// the check control, and dragging a card between columns with the mouse (the card moves only
// once the lists come back; a failed change says why and leaves the board alone).
#include "tasks/task_helpers.h"

#include "widgets/ui/floating_add_button.h"
#include "widgets/ui/pill.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QScrollArea>
#include <QTabBar>

using namespace tasktest;

namespace {

// Four done tasks (the second due yesterday), one late and one due today, and one of a status
// no column shows, due yesterday too.
Json crowdedBoard()
{
    return Json::array({task(1, "todo", {{"due_date", "2026-03-20"}}), task(2, "doing", {{"due_date", "2026-03-17"}}),
                        task(3, "done"), task(4, "done", {{"due_date", "2026-03-19"}}), task(5, "done"),
                        task(6, "done"), task(7, "archived", {{"due_date", "2026-03-19"}})});
}

// The card's drag from its middle to the middle of `target`'s drop area; the release only when
// asked, so a test can look at the drag under way.
void dragCard(TaskCard* card, TaskColumn* target, bool release = true)
{
    const QPoint grab = card->rect().center();
    QTest::mousePress(card, Qt::LeftButton, {}, grab);
    QTest::mouseMove(card, grab + QPoint(0, TaskCard::kDragSlop + 1));
    QTest::mouseMove(card, overColumn(card, target));
    if (release)
        QTest::mouseRelease(card, Qt::LeftButton, {}, overColumn(card, target));
}

double opacityOf(QWidget* w)
{
    const auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

} // namespace

class TaskBoardPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void frame();
    void tabCountsStayWhileAListIsFetchedAgain();
    void listAnswers_data();
    void listAnswers();
    void columnsCountsAndSummary();
    void cardMarks_data();
    void cardMarks();
    void labelColours_data();
    void labelColours();
    void checkControlSends_data();
    void checkControlSends();
    void dropRules();
    void dropOfATaskGoneDuringTheDrag();
    void dragShowsTheCardUnderThePointer();
    void pressesThatAreNoDrag();
    void failedStatusChangeShowsItsMessage();
    void keyboardReachesCardsAndChecks();
    void assignedRows();
};

void TaskBoardPageTest::frame()
{
    BoardWorld w(Json::array(), Json::array({task(9, "doing")}));
    const auto gate = FakeGate::create();
    w.server.on("GET", "/api/tasks", FakeResponse::json(taskOk(Json::array({task(1, "todo")}))).heldBy(gate));
    auto* page = w.open<TaskBoardPage>("/tasks/board");
    QVERIFY(page);
    QCOMPARE(page->tabs()->count(), 2);
    QVERIFY(w.waitUntil([page] { return page->tabs()->tabText(1) == u"我派发的 (1)"; }));
    // Before its list: the name alone.
    QCOMPARE(page->tabs()->tabText(0), QString("我的任务"));
    QCOMPARE(page->mineView()->state(), AsyncView::State::Loading);
    gate->open();
    QVERIFY(w.waitUntil([page] { return page->tabs()->tabText(0) == u"我的任务 (1)"; }));
    // Both lists were asked for, though the second tab was never shown.
    QCOMPARE(w.mineReads(), 1);
    QCOMPARE(w.server.count("GET", "/api/tasks/assigned"), 1);

    QVERIFY(page->addButton()->isVisible());
    page->tabs()->setCurrentIndex(1);
    QVERIFY(!page->addButton()->isVisible());
    QVERIFY(page->assignedView()->isVisible());
    page->tabs()->setCurrentIndex(0);
    QVERIFY(page->addButton()->isVisible());

    // Columns 230 wide, 10 apart; drop areas 60 shorter than the columns' view.
    w.settle();
    QCOMPARE(page->columns().size(), 3);
    const int viewHeight = page->columnsArea()->viewport()->height();
    for (TaskColumn* c : page->columns()) {
        QCOMPARE(c->width(), 230);
        QCOMPARE(c->dropArea()->height(), viewHeight - 60);
    }
    QCOMPARE(page->columns()[1]->x() - page->columns()[0]->geometry().right() - 1, 10);
    w.window->resize(1000, 900);
    w.settle();
    QCOMPARE(page->columns()[0]->dropArea()->height(), page->columnsArea()->viewport()->height() - 60);
}

void TaskBoardPageTest::tabCountsStayWhileAListIsFetchedAgain()
{
    BoardWorld w(Json::array({task(1, "todo"), task(2, "doing")}), Json::array({task(9, "doing")}));
    TaskBoardPage* page = w.openBoard();
    QVERIFY(page);
    QCOMPARE(page->tabs()->tabText(0), QString("我的任务 (2)"));
    const auto gate = FakeGate::create();
    w.server.on("GET", "/api/tasks", FakeResponse::json(taskOk(Json::array({task(1, "todo")}))).heldBy(gate));
    w.store->invalidate(myTasksProvider);
    QVERIFY(w.waitUntil([&w] { return w.mineReads() == 2; }));
    w.settle();
    // The old list stays on screen, without a progress indicator, and so does its count.
    QCOMPARE(page->tabs()->tabText(0), QString("我的任务 (2)"));
    QCOMPARE(page->mineView()->state(), AsyncView::State::Data);
    QCOMPARE(boardText(page), QString("todo:1|doing:2|done:"));
    gate->open();
    QVERIFY(w.waitUntil([page] { return page->tabs()->tabText(0) == u"我的任务 (1)"; }));
    QCOMPARE(boardText(page), QString("todo:1|doing:|done:"));
}

void TaskBoardPageTest::listAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("shown"); // the empty note's text, or the failure's
    QTest::addColumn<QString>("tab0");
    // A refusal is an empty board without a message.
    QTest::newRow("403") << QByteArray(R"({"code":403,"msg":"无权限"})") << "今天没有待办，享受清闲 ☕" << "我的任务 (0)";
    QTest::newRow("empty list") << QByteArray(R"({"code":200,"data":[]})") << "今天没有待办，享受清闲 ☕" << "我的任务 (0)";
    // A server error is no empty board: the message alone after the prefix.
    QTest::newRow("500") << QByteArray(R"({"code":500,"msg":"数据库连接失败"})") << "加载失败: 数据库连接失败" << "我的任务";
    QTest::newRow("500 without msg") << QByteArray(R"({"code":500})") << "加载失败: 获取任务失败" << "我的任务";
    QTest::newRow("prefixed msg") << QByteArray(R"({"code":500,"msg":"Exception: 超时"})") << "加载失败: 超时" << "我的任务";
}

void TaskBoardPageTest::listAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, shown);
    QFETCH(QString, tab0);
    BoardWorld w(Json::array());
    w.server.on("GET", "/api/tasks", FakeResponse::json(answer));
    w.server.on("GET", "/api/tasks/assigned", FakeResponse::json(answer));
    TaskBoardPage* page = w.openBoard();
    QVERIFY(page);
    QCOMPARE(page->tabs()->tabText(0), tab0);
    if (shown.startsWith(u"加载失败")) {
        QCOMPARE(page->mineView()->state(), AsyncView::State::Error);
        QCOMPARE(page->mineView()->errorText(), shown);
        QVERIFY(!page->mineView()->retryButton()->isVisibleTo(page->mineView()));
        QCOMPARE(page->assignedView()->errorText(), shown);
    } else {
        QCOMPARE(page->mineView()->state(), AsyncView::State::Data);
        QVERIFY(page->mineEmpty()->isVisible());
        QCOMPARE(page->mineEmpty()->text(), shown);
        page->tabs()->setCurrentIndex(1);
        QVERIFY(page->assignedEmpty()->isVisible());
        QCOMPARE(page->assignedEmpty()->text(), QString("还没派过任务"));
        page->tabs()->setCurrentIndex(0);
    }
    // Creating stays possible whatever the list shows.
    QVERIFY(page->addButton()->isVisible());
}

void TaskBoardPageTest::columnsCountsAndSummary()
{
    BoardWorld w(crowdedBoard());
    TaskBoardPage* page = w.openBoard();
    QVERIFY(page);
    // The task of another status stands in no column but counts in the tab and the summary.
    QCOMPARE(page->tabs()->tabText(0), QString("我的任务 (7)"));
    QCOMPARE(boardText(page), QString("todo:1|doing:2|done:3,4,5"));
    QVERIFY(page->summary()->isVisible());
    QCOMPARE(page->dueTodayCount()->text(), QString("今日到期 1"));
    QCOMPARE(page->overdueCount()->text(), QString("逾期 2"));

    // Three done cards, the rest behind the link; the header counts them all.
    TaskColumn* done = page->column("done");
    QCOMPARE(done->countText(), QString("4"));
    QVERIFY(done->expandButton()->isVisible());
    QCOMPARE(done->expandButton()->text(), QString("展开全部 1 条"));
    QTest::mouseClick(done->expandButton(), Qt::LeftButton);
    QCOMPARE(boardText(page), QString("todo:1|doing:2|done:3,4,5,6"));
    QVERIFY(!done->expandButton()->isVisible());
    // Expanded for the page's life, through a refetch too.
    w.store->invalidate(myTasksProvider);
    QVERIFY(w.waitUntil([&w] { return w.mineReads() == 2; }));
    w.settle();
    QVERIFY(w.waitUntil([page] { return boardText(page) == u"todo:1|doing:2|done:3,4,5,6"; }));

    // A fresh visit starts collapsed, and shows the kept lists without asking again.
    w.router->pop();
    w.settle();
    page = w.open<TaskBoardPage>("/tasks/board");
    w.settle();
    QCOMPARE(boardText(page), QString("todo:1|doing:2|done:3,4,5"));
    QCOMPARE(w.mineReads(), 2);

    // Without anything due or late, no summary; an empty column shows its hint.
    w.serveMine(Json::array({task(1, "todo"), task(2, "done", {{"due_date", "2026-03-01"}})}));
    w.store->invalidate(myTasksProvider);
    QVERIFY(w.waitUntil([page] { return boardText(page) == u"todo:1|doing:|done:2"; }));
    QVERIFY(!page->summary()->isVisible());
    QVERIFY(page->column("doing")->dropArea()->showsEmptyHint());
    QVERIFY(!page->column("todo")->dropArea()->showsEmptyHint());
    QVERIFY(!page->column("done")->expandButton()->isVisible());
}

void TaskBoardPageTest::cardMarks_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("due");
    QTest::addColumn<QString>("strip");   // "-" for none
    QTest::addColumn<QString>("dueText"); // "-" without a due line
    QTest::addColumn<QString>("dueColor");
    QTest::addColumn<QString>("name");
    QTest::newRow("due today") << "todo" << "2026-03-20" << "warning" << "今天" << "warning" << "任务1，待办，今天";
    QTest::newRow("late") << "doing" << "2026-03-18" << "danger" << "已逾期 2 天" << "danger" << "任务1，进行中，已逾期 2 天";
    QTest::newRow("ahead") << "todo" << "2026-03-23" << "-" << "还有 3 天" << "text" << "任务1，待办，还有 3 天";
    QTest::newRow("no due date") << "todo" << "" << "-" << "-" << "text" << "任务1，待办";
    // Done and due yesterday: no strip, the plain text colour, "昨天".
    QTest::newRow("done, due yesterday") << "done" << "2026-03-19" << "-" << "昨天" << "text" << "任务1，已完成，昨天";
}

void TaskBoardPageTest::cardMarks()
{
    QFETCH(QString, status);
    QFETCH(QString, due);
    QFETCH(QString, strip);
    QFETCH(QString, dueText);
    QFETCH(QString, dueColor);
    QFETCH(QString, name);
    BoardWorld w(Json::array({task(1, qPrintable(status), {{"due_date", jr::utf8(due)}})}));
    TaskBoardPage* page = w.openBoard();
    QVERIFY(page);
    TaskCard* card = page->card(1);
    QVERIFY(card);
    const auto roleName = [](ColorRole role) {
        return role == ColorRole::Danger ? QString("danger") : role == ColorRole::Warning ? QString("warning") : QString("text");
    };
    QCOMPARE(card->stripColor() ? roleName(*card->stripColor()) : QString("-"), strip);
    QCOMPARE(card->dueLine() != nullptr, dueText != u"-");
    // The card reads its due text as it shows it.
    QCOMPARE(card->accessibleName(), name);
    if (card->dueLine()) {
        QVERIFY(name.endsWith(dueText));
        QCOMPARE(roleName(card->dueColor()), dueColor);
    }
    QCOMPARE(card->checkButton()->isChecked(), status == u"done");
}

void TaskBoardPageTest::labelColours_data()
{
    QTest::addColumn<QString>("labelColor");
    QTest::addColumn<bool>("dot");
    QTest::addColumn<QColor>("chip"); // invalid: the accent
    QTest::newRow("red") << "#e05555" << true << QColor(0xe0, 0x55, 0x55);
    QTest::newRow("one number, not a short form") << "#fff" << true << QColor(0x00, 0x0f, 0xff);
    QTest::newRow("any first character") << "x5a9e5f" << true << QColor(0x5a, 0x9e, 0x5f);
    QTest::newRow("upper case") << "#4A90D9" << true << QColor(0x4a, 0x90, 0xd9);
    QTest::newRow("empty: accent, no dot") << "" << false << QColor();
    QTest::newRow("not hexadecimal") << "#e0555z" << true << QColor();
    QTest::newRow("a colour name read as a number") << "red" << true << QColor(0x00, 0x00, 0xed);
    QTest::newRow("a colour name that is none") << "green" << true << QColor();
    QTest::newRow("a blank after it") << "#e05555 " << true << QColor();
    QTest::newRow("a sign") << "#-e05555" << true << QColor();
    QTest::newRow("the first character alone") << "#" << true << QColor();
}

void TaskBoardPageTest::labelColours()
{
    QFETCH(QString, labelColor);
    QFETCH(bool, dot);
    QFETCH(QColor, chip);
    if (!chip.isValid() && !labelColor.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^\\[TaskBoard\\] 标签颜色解析失败: "));
    const PaletteColor read = taskHexColor(labelColor);
    if (chip.isValid()) {
        QCOMPARE(read.resolve(), chip);
        QCOMPARE(read.resolve().alpha(), 255);
    } else {
        QVERIFY(read.isRole(ColorRole::Gold));
    }

    if (!chip.isValid() && !labelColor.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^\\[TaskBoard\\] 标签颜色解析失败: "));
    BoardWorld w(Json::array({task(1, "todo", {{"label", "车辆"}, {"label_color", jr::utf8(labelColor)}})}));
    TaskBoardPage* page = w.openBoard();
    QVERIFY(page);
    TaskCard* card = page->card(1);
    QCOMPARE(card->labelDot() != nullptr, dot);
    QVERIFY(card->labelChip());
    QCOMPARE(card->labelChip()->text(), QString("车辆"));
    if (chip.isValid())
        QCOMPARE(card->labelChip()->color().resolve(), chip);
    else
        QVERIFY(card->labelChip()->color().isRole(ColorRole::Gold));
}

void TaskBoardPageTest::checkControlSends_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("sent");
    QTest::newRow("done goes back to todo") << "done" << "todo";
    QTest::newRow("doing is done") << "doing" << "done";
    QTest::newRow("todo is done") << "todo" << "done";
}

void TaskBoardPageTest::checkControlSends()
{
    QFETCH(QString, status);
    QFETCH(QString, sent);
    BoardWorld w(Json::array({task(5, qPrintable(status))}));
    TaskBoardPage* page = w.openBoard();
    QVERIFY(page);
    // Not awaited: a second press while the first change is on its way sends again.
    const auto gate = FakeGate::create();
    w.server.on("PUT", "/api/tasks/5", FakeResponse::json(R"({"code":200})").heldBy(gate));
    TaskCheckButton* check = page->card(5)->checkButton();
    QTest::mouseClick(check, Qt::LeftButton);
    QTest::mouseClick(check, Qt::LeftButton);
    const QString expected = QStringLiteral("5:{\"status\":\"%1\"}").arg(sent);
    QVERIFY(w.waitUntil([&w] { return w.statusChanges().size() == 2; }));
    QCOMPARE(w.statusChanges(), (QStringList{expected, expected}));
    // The control shows the server's status, not the click.
    QCOMPARE(check->isChecked(), status == u"done");
    QVERIFY(!w.topEntry()); // the check keeps its click: no detail
    gate->open();
    QVERIFY(w.waitUntil([&w] { return w.mineReads() >= 2; }));
}

void TaskBoardPageTest::dropRules()
{
    BoardWorld w(Json::array({task(1, "todo"), task(2, "doing")}));
    TaskBoardPage* page = w.openBoard();
    QVERIFY(page);

    // Onto its own column: nothing.
    dragCard(page->card(1), page->column("todo"));
    w.settle();
    QVERIFY(w.statusChanges().isEmpty());
    QCOMPARE(boardText(page), QString("todo:1|doing:2|done:"));
    QVERIFY(!w.topEntry());

    // Onto another: only the status, and the card stays put until the lists come back.
    const auto gate = FakeGate::create();
    w.server.on("GET", "/api/tasks",
                FakeResponse::json(taskOk(Json::array({task(1, "done"), task(2, "doing")}))).heldBy(gate));
    dragCard(page->card(1), page->column("done"));
    QVERIFY(w.waitUntil([&w] { return w.statusChanges() == QStringList{R"(1:{"status":"done"})"}; }));
    QVERIFY(w.waitUntil([&w] { return w.mineReads() == 2; }));
    w.settle();
    QCOMPARE(boardText(page), QString("todo:1|doing:2|done:"));
    QCOMPARE(opacityOf(page->card(1)), 1.0);
    QVERIFY(!page->dragGhost());
    gate->open();
    QVERIFY(w.waitUntil([page] { return boardText(page) == u"todo:|doing:2|done:1"; }));
    QCOMPARE(w.server.count("GET", "/api/tasks/assigned"), 2);
}

void TaskBoardPageTest::dropOfATaskGoneDuringTheDrag()
{
    BoardWorld w(Json::array({task(1, "todo"), task(2, "doing")}));
    TaskBoardPage* page = w.openBoard();
    QVERIFY(page);
    TaskCard* card = page->card(1);
    dragCard(card, page->column("done"), false);
    // Meanwhile the list comes back without the task: the card under the pointer stays until
    // the drop, which then finds nothing to change.
    w.serveMine(Json::array({task(2, "doing")}));
    w.store->invalidate(myTasksProvider);
    QVERIFY(w.waitUntil([&w] { return w.mineReads() == 2 && !w.store->read(myTasksProvider).isFetching(); }));
    w.settle();
    QCOMPARE(page->card(1), card);
    QTest::mouseRelease(card, Qt::LeftButton, {}, overColumn(card, page->column("done")));
    QVERIFY(w.waitUntil([page] { return boardText(page) == u"todo:|doing:2|done:"; }));
    QVERIFY(w.statusChanges().isEmpty());
}

void TaskBoardPageTest::dragShowsTheCardUnderThePointer()
{
    BoardWorld w(Json::array({task(1, "todo", {{"title", "更换演A·00001左前轮胎"}, {"due_date", "2026-03-20"}}),
                              task(2, "doing"), task(3, "done")}));
    TaskBoardPage* page = w.openBoard();
    QVERIFY(page);
    TaskCard* card = page->card(1);
    TaskColumn* doing = page->column("doing");
    const QPoint grab(40, 12);
    QTest::mousePress(card, Qt::LeftButton, {}, grab);
    QVERIFY(!page->dragGhost()); // a press alone is no drag
    const QPoint over = overColumn(card, doing);
    QTest::mouseMove(card, over);

    // The source at 30 %, the ghost of the title alone, 210 wide, held where it was grabbed.
    QVERIFY(card->isDragged());
    QCOMPARE(opacityOf(card), 0.3);
    TaskDragGhost* ghost = page->dragGhost();
    QVERIFY(ghost && ghost->isVisible());
    QCOMPARE(ghost->cardRect().width(), 210);
    QCOMPARE(ghost->title(), QString("更换演A·00001左前轮胎"));
    QCOMPARE(ghost->mapToGlobal(ghost->cardRect().topLeft()) + grab, card->mapToGlobal(over));
    // The column under the pointer lights up, the others not.
    QVERIFY(doing->dropArea()->isHovered());
    QVERIFY(!page->column("todo")->dropArea()->isHovered());
    w.snapshot(QStringLiteral("task_board_drag"));

    // Beside the columns nothing lights up, and a drop there changes nothing.
    const QPoint beside = card->mapFromGlobal(page->mapToGlobal(QPoint(page->width() - 20, page->height() - 20)));
    QTest::mouseMove(card, beside);
    QVERIFY(!doing->dropArea()->isHovered());
    QTest::mouseRelease(card, Qt::LeftButton, {}, beside);
    w.settle();
    QVERIFY(!page->dragGhost());
    QCOMPARE(opacityOf(card), 1.0);
    QVERIFY(w.statusChanges().isEmpty());
    QVERIFY(!w.topEntry());
}

void TaskBoardPageTest::pressesThatAreNoDrag()
{
    BoardWorld w(Json::array({task(1, "todo")}));
    TaskBoardPage* page = w.openBoard();
    QVERIFY(page);
    TaskCard* card = page->card(1);
    // A trembling click is a click: the detail opens.
    QTest::mousePress(card, Qt::LeftButton, {}, QPoint(60, 20));
    QTest::mouseMove(card, QPoint(61, 21));
    QTest::mouseRelease(card, Qt::LeftButton, {}, QPoint(61, 21));
    w.settle();
    QVERIFY(!page->dragGhost());
    auto* detail = w.dialog<TaskDetailDialog>();
    QVERIFY(detail);
    QCOMPARE(detail->title(), QString("任务1"));
    detail->closeButton()->click();
    w.settle();

    // A press on the check control that moves is the control's, never a drag.
    TaskCheckButton* check = card->checkButton();
    QTest::mousePress(check, Qt::LeftButton, {}, check->rect().center());
    QTest::mouseMove(check, check->mapFromGlobal(page->column("doing")->dropArea()->mapToGlobal(QPoint(40, 40))));
    QVERIFY(!page->dragGhost());
    QVERIFY(!card->isDragged());
    QTest::mouseMove(check, check->rect().center());
    QTest::mouseRelease(check, Qt::LeftButton, {}, check->rect().center());
    QVERIFY(w.waitUntil([&w] { return w.statusChanges() == QStringList{R"(1:{"status":"done"})"}; }));
}

void TaskBoardPageTest::failedStatusChangeShowsItsMessage()
{
    BoardWorld w(Json::array({task(1, "todo")}));
    TaskBoardPage* page = w.openBoard();
    QVERIFY(page);
    w.server.on("PUT", "/api/tasks/1", FakeResponse::json(R"({"code":403,"msg":"只能修改自己的任务"})"));
    dragCard(page->card(1), page->column("doing"));
    QVERIFY(w.snackReads("只能修改自己的任务", ColorRole::Danger));
    w.settle();
    // Nothing was fetched again; the card stays where it was.
    QCOMPARE(w.mineReads(), 1);
    QCOMPARE(boardText(page), QString("todo:1|doing:|done:"));

    w.dropSnacks();
    w.server.on("PUT", "/api/tasks/1", FakeResponse::json(R"({"code":400})"));
    QTest::mouseClick(page->card(1)->checkButton(), Qt::LeftButton);
    QVERIFY(w.snackReads("操作失败", ColorRole::Danger));
    QCOMPARE(w.mineReads(), 1);
}

void TaskBoardPageTest::keyboardReachesCardsAndChecks()
{
    BoardWorld w(Json::array({task(1, "todo"), task(2, "doing"), task(3, "todo")}));
    TaskBoardPage* page = w.openBoard();
    QVERIFY(page);
    // Top to bottom across the columns, each card before its check control.
    page->tabs()->setFocus(Qt::TabFocusReason);
    QStringList order;
    for (int i = 0; i < 7; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* f = QApplication::focusWidget();
        order << (qobject_cast<TaskCard*>(f) ? f->objectName()
                  : qobject_cast<TaskCheckButton*>(f) ? "check"
                                                      : f->objectName());
    }
    QCOMPARE(order, (QStringList{"taskCard_1", "check", "taskCard_2", "check", "taskCard_3", "check", "taskAddButton"}));
    // Enter on a card opens it; its status choice is the keyboard's way to move it.
    page->card(2)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(page->card(2), Qt::Key_Return);
    auto* detail = w.dialog<TaskDetailDialog>();
    QVERIFY(detail);
    QTest::keyClick(detail->statusButton("done"), Qt::Key_Space);
    QVERIFY(w.waitUntil([&w] { return w.statusChanges() == QStringList{R"(2:{"status":"done"})"}; }));
}

void TaskBoardPageTest::assignedRows()
{
    BoardWorld w(Json::array(),
                 Json::array({task(8, "done", {{"assignee_name", "演示驾驶员"}, {"due_date", "2026-03-19"}}),
                              task(9, "doing", {{"due_date", "2026-03-18"}, {"label_color", "#4a90d9"}}),
                              task(10, "archived", {{"assignee_name", "演示调度员"}, {"due_date", "2026-03-20"}})}),
                 "leader");
    TaskBoardPage* page = w.openBoard();
    QVERIFY(page);
    QCOMPARE(page->tabs()->tabText(1), QString("我派发的 (3)"));
    page->tabs()->setCurrentIndex(1);
    w.settle();
    const QList<QWidget*> rows = page->assignedRows();
    QCOMPARE(rows.size(), 3);
    auto* done = static_cast<TaskAssignedRow*>(rows[0]);
    auto* late = static_cast<TaskAssignedRow*>(rows[1]);
    auto* other = static_cast<TaskAssignedRow*>(rows[2]);
    QCOMPARE(done->assigneeLine(), QString("派给：演示驾驶员 · 已完成"));
    QCOMPARE(late->assigneeLine(), QString("派给：- · 进行中"));
    QCOMPARE(other->assigneeLine(), QString("派给：演示调度员 · 已完成"));
    QCOMPARE(done->dueColor(), ColorRole::Text2);
    QCOMPARE(late->dueColor(), ColorRole::Danger);
    QCOMPARE(other->dueColor(), ColorRole::Warning);
    QVERIFY(!done->findChild<QWidget*>("taskLabelDot"));
    QVERIFY(late->findChild<QWidget*>("taskLabelDot"));
    // Rows react to no tap and no drag.
    QTest::mouseClick(late, Qt::LeftButton);
    QTest::mousePress(late, Qt::LeftButton, {}, QPoint(20, 10));
    QTest::mouseMove(late, QPoint(200, 80));
    QTest::mouseRelease(late, Qt::LeftButton, {}, QPoint(200, 80));
    w.settle();
    QVERIFY(!w.topEntry());
    QVERIFY(!page->dragGhost());
    QVERIFY(w.statusChanges().isEmpty());
}

VARDELO_TEST_MAIN(TaskBoardPageTest)
#include "task_board_page_test.moc"
