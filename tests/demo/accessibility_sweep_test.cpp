// The snapshot tool's accessibility sweep on small pages: which names it refuses, which
// controls it lists, and what the keyboard check sees.
#include "support/test_main.h"

#include "accessibility_sweep.h"
#include "widgets/row_buttons.h"
#include "widgets/ui/interface_timer.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/overlay_host.h"

#include <QAccessibleWidget>
#include <QButtonGroup>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringListModel>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QTimer>

namespace {

QStringList problemsOf(const QList<AccessibilityFinding>& findings)
{
    QStringList out;
    for (const AccessibilityFinding& f : findings)
        out << f.objectName + QStringLiteral(": ") + f.problem;
    out.sort();
    return out;
}

template <typename W>
W* add(QWidget* page, const QString& objectName)
{
    auto* w = new W(page);
    w->setObjectName(objectName);
    page->layout()->addWidget(w);
    return w;
}

std::unique_ptr<QWidget> newPage()
{
    auto page = std::make_unique<QWidget>();
    new QVBoxLayout(page.get());
    page->resize(400, 600);
    return page;
}

// Takes the list named "forgetful" from the shared row interfaces, as if someone had given it a
// plain widget's accessibility: screen readers get no rows at all.
QAccessibleInterface* forgetfulRowsFactory(const QString&, QObject* object)
{
    if (object->objectName() == u"forgetful")
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::List);
    return nullptr;
}

// One "领用" button at the right end of every row.
RowButtons::Hooks requisitionButtons(QListView* view)
{
    RowButtons::Hooks hooks;
    hooks.buttons = [view](int row) {
        const QRect r = view->visualRect(view->model()->index(row, 0));
        return QList<RowButton>{{QStringLiteral("领用"), QRect(r.right() - 60, r.top(), 56, r.height())}};
    };
    hooks.press = [](int, const QString&) {};
    return hooks;
}

} // namespace

class AccessibilitySweepTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void judgesNames_data();
    void judgesNames();
    void listsUnnamedControls();
    void namesOfFieldsListsAndHiddenControls();
    void keyboardReach();
    void boardLanesReadOneAfterTheOther_data();
    void boardLanesReadOneAfterTheOther();
    void scrolledListBeforeItsFooter();
    void groupChoicesAndFloatingButtons();
    void buttonsDrawnInRows();
    void comboBoxesNeedALabel();
    void restlessTimersKeepAWindowAwake();
    void framesAndDefaultsAndTheKeysAfterARedraw();
};

void AccessibilitySweepTest::judgesNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("usable");
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("blank") << QStringLiteral("  ") << false;
    QTest::newRow("ligature with underscore") << QStringLiteral("arrow_back") << false;
    QTest::newRow("ligature word") << QStringLiteral("refresh") << false;
    QTest::newRow("lone symbol") << QStringLiteral("×") << false;
    QTest::newRow("dots") << QStringLiteral("...") << false;
    QTest::newRow("English placeholder") << QStringLiteral("TextLabel") << false;
    QTest::newRow("English words") << QStringLiteral("Submit order") << false;
    QTest::newRow("the icon page's own English title") << QStringLiteral("Export App Icon") << true;
    QTest::newRow("Chinese") << QStringLiteral("返回") << true;
    QTest::newRow("Chinese with symbol") << QStringLiteral("+ 添加照片") << true;
    QTest::newRow("abbreviation") << QStringLiteral("VIN") << true;
    QTest::newRow("plate") << QStringLiteral("京A12345") << true;
    QTest::newRow("number") << QStringLiteral("3") << true;
}

void AccessibilitySweepTest::judgesNames()
{
    QFETCH(QString, name);
    QFETCH(bool, usable);
    QCOMPARE(accessibleNameProblem(name).isEmpty(), usable);
}

void AccessibilitySweepTest::listsUnnamedControls()
{
    auto page = newPage();
    add<QToolButton>(page.get(), QStringLiteral("bare"));
    add<QToolButton>(page.get(), QStringLiteral("iconOnly"))->setAccessibleName(QStringLiteral("arrow_back"));
    add<QPushButton>(page.get(), QStringLiteral("named"))->setText(QStringLiteral("提交"));
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));

    const QList<AccessibilityFinding> findings = unnamedControls(page.get());
    QCOMPARE(problemsOf(findings),
             (QStringList{QStringLiteral("bare: no accessible name"), QStringLiteral("iconOnly: icon name \"arrow_back\"")}));
    const AccessibilityFinding& bare = findings[0].objectName == u"bare" ? findings[0] : findings[1];
    QCOMPARE(bare.className, QStringLiteral("QToolButton"));
    QCOMPARE(bare.place.size(), page->findChild<QWidget*>(QStringLiteral("bare"))->size());
    QVERIFY(bare.line(QStringLiteral("driver__home")).startsWith(u"driver__home: no accessible name: QToolButton \"bare\" at "));
}

void AccessibilitySweepTest::namesOfFieldsListsAndHiddenControls()
{
    auto page = newPage();
    // A field named by its label (buddy) passes; one with only a placeholder text does not.
    auto* label = add<QLabel>(page.get(), QStringLiteral("plateLabel"));
    label->setText(QStringLiteral("车牌号"));
    label->setBuddy(add<QLineEdit>(page.get(), QStringLiteral("plate")));
    add<QLineEdit>(page.get(), QStringLiteral("hintOnly"))->setPlaceholderText(QStringLiteral("请输入"));
    // A combo box's current value is no name.
    add<QComboBox>(page.get(), QStringLiteral("vehicle"))->addItem(QStringLiteral("京A12345"));
    // Rows that can be picked need text; rows of a list nobody can pick are only read.
    auto* rows = add<QListWidget>(page.get(), QStringLiteral("rows"));
    rows->addItem(QStringLiteral("工单 1"));
    rows->addItem(QString());
    auto* readOnlyRows = add<QListWidget>(page.get(), QStringLiteral("readOnlyRows"));
    readOnlyRows->setSelectionMode(QAbstractItemView::NoSelection);
    readOnlyRows->addItem(QString());
    add<QPushButton>(page.get(), QStringLiteral("hidden"))->hide();
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));

    QCOMPARE(problemsOf(unnamedControls(page.get())),
             (QStringList{QStringLiteral("hintOnly: no accessible name"), QStringLiteral("rows: no accessible name"),
                          QStringLiteral("vehicle: no accessible name")}));
}

void AccessibilitySweepTest::keyboardReach()
{
    auto page = newPage();
    // Clickable, but Tab passes it by.
    auto* link = add<QLabel>(page.get(), QStringLiteral("moreLink"));
    link->setText(QStringLiteral("查看更多"));
    link->setCursor(Qt::PointingHandCursor);
    // The same inside a card that takes focus and opens on Enter: the card stands in for it.
    auto* card = add<QWidget>(page.get(), QStringLiteral("card"));
    card->setCursor(Qt::PointingHandCursor);
    card->setFocusPolicy(Qt::TabFocus);
    auto* inner = new QLabel(QStringLiteral("详情"), card);
    inner->setObjectName(QStringLiteral("cardLink"));
    inner->setCursor(Qt::PointingHandCursor);
    add<QPlainTextEdit>(page.get(), QStringLiteral("notes"));
    add<QPlainTextEdit>(page.get(), QStringLiteral("remark"))->setTabChangesFocus(true);
    auto* first = add<QPushButton>(page.get(), QStringLiteral("first"));
    first->setText(QStringLiteral("第一"));
    auto* second = add<QPushButton>(page.get(), QStringLiteral("second"));
    second->setText(QStringLiteral("第二"));
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    const QStringList reach{QStringLiteral("moreLink: acts on a click but Tab never reaches it"),
                            QStringLiteral("notes: keeps Tab, so the keyboard cannot leave it")};
    QCOMPARE(problemsOf(keyboardFindings(page.get())), reach);

    // The lower button before the upper one: Tab climbs back up the page.
    QWidget::setTabOrder(second, first);
    QStringList climbing = reach;
    climbing << QStringLiteral("first: Tab comes to it from below (after QPushButton \"second\")");
    climbing.sort();
    QCOMPARE(problemsOf(keyboardFindings(page.get())), climbing);
}

// A board: lanes side by side, each read from top to bottom before the next lane to the right.
void AccessibilitySweepTest::boardLanesReadOneAfterTheOther_data()
{
    QTest::addColumn<bool>("rightLaneFirst");
    QTest::addColumn<QStringList>("problems");
    QTest::newRow("lanes made left to right") << false << QStringList();
    // Tab ends the right lane and climbs back into the left one.
    QTest::newRow("lanes made right to left")
        << true << QStringList{QStringLiteral("card0_0: Tab comes to it from below (after QPushButton \"card1_2\")")};
}

void AccessibilitySweepTest::boardLanesReadOneAfterTheOther()
{
    QFETCH(bool, rightLaneFirst);
    QFETCH(QStringList, problems);
    auto page = newPage();
    auto* board = add<QWidget>(page.get(), QStringLiteral("board"));
    auto* lanes = new QHBoxLayout(board);
    // Made in Tab order, placed left (0) and right (1).
    for (const int lane : rightLaneFirst ? QList<int>{1, 0} : QList<int>{0, 1}) {
        auto* column = new QWidget(board);
        auto* down = new QVBoxLayout(column);
        for (int row = 0; row < 3; ++row) {
            auto* card = new QPushButton(QStringLiteral("事项"), column);
            card->setObjectName(QStringLiteral("card%1_%2").arg(lane).arg(row));
            down->addWidget(card);
        }
        lanes->insertWidget(lane == 0 ? 0 : -1, column);
    }
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    QCOMPARE(problemsOf(keyboardFindings(page.get())), problems);
}

void AccessibilitySweepTest::scrolledListBeforeItsFooter()
{
    auto page = newPage();
    auto* scroll = add<QScrollArea>(page.get(), QStringLiteral("rows"));
    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    QList<QPushButton*> saves;
    for (int i = 0; i < 30; ++i) {
        saves << new QPushButton(QStringLiteral("保存"), content);
        saves.last()->setObjectName(QStringLiteral("save%1").arg(i));
        rows->addWidget(saves.last());
    }
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    auto* close = add<QPushButton>(page.get(), QStringLiteral("close"));
    close->setText(QStringLiteral("关闭"));
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    // The last rows lie below the view, and so below the footer in the window: still in order.
    QVERIFY(saves.last()->mapTo(page.get(), QPoint(0, 0)).y() > close->mapTo(page.get(), QPoint(0, 0)).y());
    QCOMPARE(problemsOf(keyboardFindings(page.get())), QStringList());

    // Scrolled to the end, the first rows lie above the view: the footer still comes last.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QCOMPARE(problemsOf(keyboardFindings(page.get())), QStringList());

    // A footer put before the rows is still found climbing back up.
    QWidget::setTabOrder(close, saves.first());
    QWidget::setTabOrder(saves.first(), saves[1]);
    QCOMPARE(problemsOf(keyboardFindings(page.get())).filter(QStringLiteral("from below")).size(), 1);
}

void AccessibilitySweepTest::groupChoicesAndFloatingButtons()
{
    auto page = newPage();
    auto* row = add<QWidget>(page.get(), QStringLiteral("chips"));
    auto* across = new QHBoxLayout(row);
    auto* group = new QButtonGroup(page.get());
    QList<QPushButton*> chips;
    for (const QString& name : {QStringLiteral("monthly"), QStringLiteral("annual"), QStringLiteral("trend")}) {
        auto* chip = new QPushButton(name, row);
        chip->setObjectName(name);
        chip->setCheckable(true);
        chip->setAutoExclusive(true);
        group->addButton(chip);
        across->addWidget(chip);
        chips << chip;
    }
    chips[0]->setChecked(true);
    auto* below = add<QPushButton>(page.get(), QStringLiteral("below"));
    below->setText(QStringLiteral("下面"));
    // Placed by hand in the top corner, created last: Tab comes to it after the lowest control.
    auto* floating = new QPushButton(QStringLiteral("公示板"), page.get());
    floating->setObjectName(QStringLiteral("floating"));
    floating->setGeometry(340, 10, 40, 40);
    page->show();
    page->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(page.get()));

    // Once a choice had the focus, Qt keeps Tab on the group's current choice only ...
    chips[0]->setFocus();
    QVERIFY(!(chips[1]->focusPolicy() & Qt::TabFocus));
    QCOMPARE(problemsOf(keyboardFindings(page.get())), QStringList());
    // ... and the arrows reach the others.
    QTest::keyClick(chips[0], Qt::Key_Right);
    QVERIFY(chips[1]->hasFocus());
    QVERIFY(!chips[1]->isChecked()); // moving chooses nothing

    // Choices that are only grouped: the arrows skip what lost Tab, so nothing reaches them.
    for (QPushButton* chip : chips)
        chip->setAutoExclusive(false);
    const QStringList unreached{QStringLiteral("monthly: acts on a click but Tab never reaches it"),
                                QStringLiteral("trend: acts on a click but Tab never reaches it")};
    QCOMPARE(problemsOf(keyboardFindings(page.get())), unreached);
}

void AccessibilitySweepTest::buttonsDrawnInRows()
{
    QStringListModel rows(QStringList{QStringLiteral("机油滤芯"), QStringLiteral("空气滤芯")});
    auto page = newPage();
    // Real buttons laid over the rows: the stock list interface knows only its cells.
    auto* laidOver = add<QListView>(page.get(), QStringLiteral("laidOver"));
    laidOver->setModel(&rows);
    auto* request = new QPushButton(QStringLiteral("领用"), laidOver->viewport());
    // The same with the rows' buttons declared: each row carries its button.
    auto* declared = add<QListView>(page.get(), QStringLiteral("declared"));
    declared->setModel(&rows);
    RowButtons::attach(declared, requisitionButtons(declared));
    auto* pooled = new QPushButton(QStringLiteral("领用"), declared->viewport());
    // Painted buttons, declared, under an interface that shows no rows.
    QAccessible::installFactory(forgetfulRowsFactory);
    auto* forgetful = add<QListView>(page.get(), QStringLiteral("forgetful"));
    forgetful->setModel(&rows);
    RowButtons::attach(forgetful, requisitionButtons(forgetful));
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    const QRect second = laidOver->visualRect(rows.index(1, 0));
    for (QPushButton* button : {request, pooled})
        button->setGeometry(second.right() - 60, second.top(), 56, second.height());

    const QList<AccessibilityFinding> findings = hiddenRowButtons(page.get());
    const QString problem = QStringLiteral("button \"领用\" drawn in a row is neither a child nor an action of the row");
    QCOMPARE(problemsOf(findings), (QStringList{"forgetful: " + problem, "forgetful: " + problem, "laidOver: " + problem}));
    for (const AccessibilityFinding& f : findings)
        QVERIFY(f.className.endsWith(u" item"));
    QAccessible::removeFactory(forgetfulRowsFactory);
}

void AccessibilitySweepTest::comboBoxesNeedALabel()
{
    auto page = newPage();
    auto* symbolLabel = add<QLabel>(page.get(), QStringLiteral("symbolLabel"));
    symbolLabel->setText(QStringLiteral("考勤符号"));
    auto* symbol = add<QComboBox>(page.get(), QStringLiteral("symbol"));
    symbol->addItem(QStringLiteral("请选择"));
    symbolLabel->setBuddy(symbol);
    // A name alone: read as its value where the platform names a combo box by it.
    add<QComboBox>(page.get(), QStringLiteral("nameOnly"))->setAccessibleName(QStringLiteral("车辆类型"));
    // Its hint is its only visible label: a label nobody sees still names it.
    auto* role = add<QComboBox>(page.get(), QStringLiteral("roleFilter"));
    addUnseenLabel(role, QStringLiteral("角色筛选"));
    // A buddy that is no sibling forms no relation.
    auto* box = add<QWidget>(page.get(), QStringLiteral("box"));
    auto* farLabel = new QLabel(QStringLiteral("所属部门"), page.get());
    auto* department = new QComboBox(box);
    department->setObjectName(QStringLiteral("department"));
    farLabel->setBuddy(department);
    add<QComboBox>(page.get(), QStringLiteral("hidden"))->hide();
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));

    const QString problem = QStringLiteral(": no label relation, so a screen reader hears only its value");
    QCOMPARE(problemsOf(unlabelledComboBoxes(page.get())), (QStringList{"department" + problem, "nameOnly" + problem}));
}

void AccessibilitySweepTest::restlessTimersKeepAWindowAwake()
{
    auto page = newPage();
    auto* shown = add<QLabel>(page.get(), QStringLiteral("pulsing"));
    auto pulse = [&shown](const QString& name) {
        auto* a = new QVariantAnimation(shown);
        a->setObjectName(name);
        a->setStartValue(0.0);
        a->setEndValue(1.0);
        a->setDuration(1000);
        a->setLoopCount(-1);
        return a;
    };
    auto timer = [&shown](const QString& name, int ms, bool singleShot) {
        auto* t = new QTimer(shown);
        t->setObjectName(name);
        t->setSingleShot(singleShot);
        t->start(ms);
        return t;
    };
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    // Found: an endless animation on its own timer, one held only while the window sleeps (it
    // runs again when the window is active), a ticker under a second.
    pulse(QStringLiteral("ownTimer"))->start();
    QWidget otherWindow; // never shown: the sleeping window the animation follows
    QVariantAnimation* waiting = pulse(QStringLiteral("waiting"));
    pauseWhileWindowInactive(waiting, &otherWindow);
    waiting->start();
    QTRY_COMPARE(waiting->state(), QAbstractAnimation::Paused);
    timer(QStringLiteral("ticker"), 500, false);
    auto* spinner = new InterfaceTimer(shown, 16); // a spinner left turning on a settled page
    spinner->setObjectName(QStringLiteral("spinner"));
    spinner->start();
    // Left alone: a pulse stepped by the frame clock, one held while its page is covered, a
    // one-off animation, a throttle and the program's polls.
    loopOnFrames(pulse(QStringLiteral("onFrames")), shown);
    QVariantAnimation* held = pulse(QStringLiteral("held"));
    held->start();
    held->pause();
    QVariantAnimation* once = pulse(QStringLiteral("once"));
    once->setLoopCount(1);
    once->start();
    timer(QStringLiteral("throttle"), 100, true);
    auto* tipDelay = new InterfaceTimer(shown, 300);
    tipDelay->setObjectName(QStringLiteral("tipDelay"));
    tipDelay->setSingleShot(true);
    tipDelay->start();
    // Held on a hidden part of the page (a covered page, a finished start-up view).
    auto* covered = add<QLabel>(page.get(), QStringLiteral("covered"));
    covered->hide();
    auto* coveredPulse = new QVariantAnimation(covered);
    coveredPulse->setDuration(1000);
    coveredPulse->setLoopCount(-1);
    pauseWhileWindowInactive(coveredPulse, covered);
    coveredPulse->start();
    QTRY_COMPARE(coveredPulse->state(), QAbstractAnimation::Paused);
    timer(QStringLiteral("poll"), 30000, false);
    QCOMPARE(problemsOf(restlessTimers(page.get())),
             (QStringList{"ownTimer: an endless animation runs sixty frames a second", "spinner: an interface timer ticks every 16 ms",
                          "ticker: a timer repeats every 500 ms", "waiting: an endless animation runs sixty frames a second"}));
}

// A frame and a scroll area holding controls as Tab stops, a dialog with buttons that never said
// what Enter presses, and a control redrawn without a name, which the keys cannot follow.
void AccessibilitySweepTest::framesAndDefaultsAndTheKeysAfterARedraw()
{
    auto page = newPage();
    OverlayHost::of(page.get()); // the kit's keeper of the keys, as every window has
    auto* area = add<QScrollArea>(page.get(), QStringLiteral("column"));
    auto* content = new QWidget;
    auto* inside = new QVBoxLayout(content);
    inside->addWidget(new QPushButton(QStringLiteral("内部"), content));
    area->setWidget(content);
    add<QFrame>(page.get(), QStringLiteral("panel"));
    auto* rows = add<QWidget>(page.get(), QStringLiteral("rows"));
    auto* rowColumn = new QVBoxLayout(rows);
    const auto fillRows = [rows, rowColumn] {
        for (QWidget* old : rows->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
            delete old;
        auto* named = new QPushButton(QStringLiteral("第一行"), rows);
        named->setObjectName(QStringLiteral("row_1"));
        rowColumn->addWidget(named);
        rowColumn->addWidget(new QPushButton(QStringLiteral("第二行"), rows));
    };
    fillRows();
    page->show();
    QApplication::setActiveWindow(page.get());
    QVERIFY(QTest::qWaitForWindowActive(page.get()));
    // Made stops by hand after they showed, past the kit's own rule.
    area->setFocusPolicy(Qt::StrongFocus);
    page->findChild<QFrame*>(QStringLiteral("panel"))->setFocusPolicy(Qt::StrongFocus);
    QCOMPARE(problemsOf(frameTabStops(page.get())),
             (QStringList{QStringLiteral("column: a scroll area that holds controls is a Tab stop of its own"),
                          QStringLiteral("panel: a frame that is no control is a Tab stop")}));

    auto* dialog = new ModalDialog(QStringLiteral("确认"));
    dialog->setObjectName(QStringLiteral("confirmation"));
    dialog->addButton(QStringLiteral("取消"), QVariant(false));
    QPushButton* confirm = dialog->addButton(QStringLiteral("确认验收"), QVariant(true));
    OverlayResult answer = OverlayHost::of(page.get())->push(dialog);
    QCOMPARE(problemsOf(dialogsWithoutDefault(page.get())),
             QStringList{QStringLiteral("confirmation: a dialog with buttons that never says what Enter presses")});
    dialog->setDefaultButton(confirm);
    QVERIFY(dialogsWithoutDefault(page.get()).isEmpty());
    dialog->dismiss();
    QTRY_VERIFY(answer.await_ready());

    area->setFocusPolicy(Qt::ClickFocus);
    page->findChild<QFrame*>(QStringLiteral("panel"))->setFocusPolicy(Qt::NoFocus);
    const QStringList found = problemsOf(focusAfterRedraw(rows, [&fillRows] {
        fillRows();
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    }));
    QCOMPARE(found.size(), 1);
    QVERIFY2(found.first().contains(QStringLiteral("nothing tells its successor")), qPrintable(found.first()));
}

VARDELO_TEST_MAIN(AccessibilitySweepTest)
#include "accessibility_sweep_test.moc"
