// The snapshot sweep's screen-reader checks of what the mouse works: checkable controls whose
// accessibility action must do what a click does (and are put back afterwards), item views
// whose clicked items need a press action, and the control that has the keys needing a name.
#include "support/test_main.h"

#include "accessibility_sweep.h"
#include "widgets/row_buttons.h"
#include "widgets/ui/kit_accessibility.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStringListModel>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A check box that a screen reader works by Qt's own toggle action: the state flips, no click.
class FlippingBox : public QCheckBox {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;
};

// What a checkable control read by Qt's own toggle action gets: the state flips, no click.
class FlippingAccessible : public QAccessibleWidget {
public:
    explicit FlippingAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::CheckBox) {}
    QStringList actionNames() const override { return {toggleAction()}; }
    void doAction(const QString&) override { static_cast<QAbstractButton*>(widget())->toggle(); }
};

QAccessibleInterface* flippingFactory(const QString& className, QObject* object)
{
    if (className == u"FlippingBox")
        return new FlippingAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

QStringList problemsIn(const QList<AccessibilityFinding>& findings)
{
    QStringList out;
    for (const AccessibilityFinding& f : findings)
        out << f.objectName + QStringLiteral(": ") + f.problem;
    out.sort();
    return out;
}

} // namespace

class CheckableSweepTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        installKitAccessibility();
        QAccessible::installFactory(flippingFactory);
    }
    void checkableActionsAgainstAClick();
    void clickedItemsNeedAPressAction();
    void theFocusedControlNeedsAName();
};

void CheckableSweepTest::checkableActionsAgainstAClick()
{
    QWidget page;
    auto* col = new QVBoxLayout(&page);
    // A switch that moves only when its state is reloaded, as the duty switch does.
    auto* waiting = new QCheckBox(QStringLiteral("值班开关"), &page);
    waiting->setObjectName(QStringLiteral("waiting"));
    int requests = 0;
    connect(waiting, &QCheckBox::clicked, &page, [&](bool on) {
        waiting->setChecked(!on);
        ++requests;
    });
    auto* flipping = new FlippingBox(QStringLiteral("保存草稿"), &page);
    flipping->setObjectName(QStringLiteral("flipping"));
    // A one-of-many choice: trying "高" puts "一般" back.
    auto* group = new QButtonGroup(&page);
    QStringList chosen;
    for (const QString& text : {QStringLiteral("一般"), QStringLiteral("高")}) {
        auto* choice = new QPushButton(text, &page);
        choice->setObjectName(text);
        choice->setCheckable(true);
        group->addButton(choice);
        col->addWidget(choice);
    }
    group->buttons().first()->setChecked(true);
    connect(group, &QButtonGroup::buttonClicked, &page, [&](QAbstractButton* b) { chosen << b->text(); });
    auto* disabled = new QCheckBox(QStringLiteral("已归档"), &page);
    disabled->setEnabled(false);
    // A switch that is off while the page redraws after each click, as the scan review's are:
    // its put-back waits for it instead of being lost.
    auto* busy = new QCheckBox(QStringLiteral("自动裁剪校正"), &page);
    busy->setObjectName(QStringLiteral("busy"));
    int redraws = 0;
    connect(busy, &QCheckBox::clicked, &page, [&] {
        ++redraws;
        busy->setEnabled(false);
        QTimer::singleShot(20, busy, [busy] { busy->setEnabled(true); });
    });
    col->addWidget(busy);
    col->addWidget(waiting);
    col->addWidget(flipping);
    col->addWidget(disabled);
    page.show();

    const QStringList problems = problemsIn(checkableActionFindings(&page));
    QCOMPARE(problems, QStringList{QStringLiteral("flipping: its accessibility action \"Toggle\" skips its click handlers")});
    // Each was tried by its action and by a click, and put back.
    QCOMPARE(requests, 2);
    QVERIFY(!waiting->isChecked());
    QVERIFY(!flipping->isChecked());
    QCOMPARE(group->checkedButton()->text(), QStringLiteral("一般"));
    QCOMPARE(chosen.count(QStringLiteral("高")), 2);
    QVERIFY(!disabled->isChecked());
    QCOMPARE(redraws, 4);
    QVERIFY(!busy->isChecked());
}

void CheckableSweepTest::clickedItemsNeedAPressAction()
{
    QWidget page;
    auto* col = new QVBoxLayout(&page);
    QStringListModel model({QStringLiteral("三号铲车"), QStringLiteral("五号矿卡")});
    const auto addList = [&](const QString& name, bool hand) {
        auto* view = new QListView(&page);
        view->setObjectName(name);
        view->setModel(&model);
        view->setSelectionMode(QAbstractItemView::NoSelection);
        if (hand)
            view->viewport()->setCursor(Qt::PointingHandCursor);
        col->addWidget(view);
        return view;
    };
    addList(QStringLiteral("bare"), true);
    RowButtons::Hooks hooks;
    hooks.click = [](int) {};
    RowButtons::attach(addList(QStringLiteral("pressable"), true), hooks);
    addList(QStringLiteral("readOnly"), false);
    page.resize(400, 600);
    page.show();

    QCOMPARE(problemsIn(itemViewsWithoutActions(&page)),
             QStringList{QStringLiteral("bare: 2 items a click activates offer a screen reader no press action")});
}

void CheckableSweepTest::theFocusedControlNeedsAName()
{
    QWidget page;
    auto* col = new QVBoxLayout(&page);
    auto* panel = new QScrollArea(&page);
    panel->setObjectName(QStringLiteral("panel"));
    panel->setWidget(new QPushButton(QStringLiteral("用车申请"), panel));
    col->addWidget(panel);
    page.show();
    QApplication::setActiveWindow(&page);
    QVERIFY(QTest::qWaitForWindowActive(&page));
    panel->setFocus();
    QVERIFY(panel->hasFocus());
    QCOMPARE(problemsIn(unnamedFocus(&page)), QStringList{QStringLiteral("panel: has the keys but no accessible name")});
    panel->setAccessibleName(QStringLiteral("菜单"));
    QVERIFY(unnamedFocus(&page).isEmpty());
    panel->widget()->setFocus();
    QVERIFY(unnamedFocus(&page).isEmpty());
}

VARDELO_TEST_MAIN(CheckableSweepTest)
#include "checkable_sweep_test.moc"
