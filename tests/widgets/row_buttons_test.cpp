// Buttons drawn in list rows, as the keyboard and screen readers meet them: what Enter, Space
// and the menu key do on the current row, the rows and buttons in the accessibility tree, and
// a menu that keeps to its row while the rows change.
#include "support/test_main.h"

#include "widgets/row_buttons.h"

#include <QAccessible>
#include <QListView>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>

namespace {

// A list of three rows ("甲", "乙", "丙") whose buttons are declared, not painted: what the
// hooks are asked to do lands in `log` as "click <row text>" or "<button> <row text>".
struct ButtonRowsFixture {
    // Declared before `view`, so it is destroyed after it: members go in reverse order, and the
    // view never outlives the model it shows.
    QStandardItemModel model;
    QListView view;
    // Read each time the `buttons` hook runs, not when the fixture is built, so a test sets or
    // changes it after construction.
    QStringList names;     // the buttons of every row
    QSet<QString> undrawn; // offered as actions only
    QStringList log;
    RowButtons* rows = nullptr;

    // An empty `defaultButton` or a false `clickable` leaves that hook unset, which is how these
    // rows say they have no default or take no click. The other hooks capture `this`, so the
    // fixture has to stay where it was built.
    ButtonRowsFixture(bool clickable, const QString& defaultButton)
    {
        // Display text, accessible text and accessible description differ ("乙", "乙行", "乙说明"), so a
        // check can tell which role a name was read from.
        for (const QString& text : {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}) {
            auto* item = new QStandardItem(text);
            item->setData(text + QStringLiteral("行"), Qt::AccessibleTextRole);
            item->setData(text + QStringLiteral("说明"), Qt::AccessibleDescriptionRole);
            model.appendRow(item);
        }
        view.setModel(&model);
        view.resize(400, 200);
        // Named first, as the app's lists are: Qt makes the view's interface at that moment.
        view.setAccessibleName(QStringLiteral("清单"));
        RowButtons::Hooks hooks;
        // Button i starts at x = 200 + 60 * i and is 50 wide, so the second one covers 260 to 309,
        // inside the 400 wide view. The row's rectangle is asked for on each call and therefore
        // follows inserted and removed rows. A name in `undrawn` gets a null rectangle instead.
        hooks.buttons = [this](int row) {
            QList<RowButton> out;
            const QRect r = view.visualRect(model.index(row, 0));
            for (int i = 0; i < names.size(); ++i)
                out << RowButton{names[i], undrawn.contains(names[i]) ? QRect() : QRect(200 + 60 * i, r.top(), 50, r.height())};
            return out;
        };
        // Looks the text up by row number at the moment of the press. If a stale number were
        // passed after rows moved, the log would show the wrong row's text.
        hooks.press = [this](int row, const QString& name) { log << name + u' ' + model.item(row)->text(); };
        if (clickable)
            hooks.click = [this](int row) { log << QStringLiteral("click ") + model.item(row)->text(); };
        if (!defaultButton.isEmpty())
            hooks.defaultButton = [defaultButton](int) { return defaultButton; };
        rows = RowButtons::attach(&view, std::move(hooks));
    }

    // Gives the view focus and makes `row` current, which the key handling acts on. The wait's
    // result is dropped on purpose: a platform that doesn't activate the window doesn't stop the
    // test here.
    void showOnRow(int row)
    {
        view.show();
        view.activateWindow();
        (void)QTest::qWaitForWindowActive(&view);
        view.setFocus();
        view.setCurrentIndex(model.index(row, 0));
    }
    // Found among the view's descendants by object name. Null means the menu object is gone, while
    // a hidden menu is still returned; `menuEntries` tells the two apart from an open one.
    QMenu* menu() const { return view.findChild<QMenu*>(QStringLiteral("rowButtonsMenu")); }
    QStringList menuEntries() const
    {
        QStringList out;
        if (QMenu* m = menu(); m && m->isVisible())
            for (const QAction* a : m->actions())
                out << a->text();
        return out;
    }
    // Chooses the menu's entry `text` with the keyboard.
    void choose(const QString& text)
    {
        // The menu must exist when this is called. Return triggers whichever action is active, so
        // the wanted entry is made active first.
        QMenu* m = menu();
        for (QAction* a : m->actions())
            if (a->text() == text)
                m->setActiveAction(a);
        QTest::keyClick(m, Qt::Key_Return);
    }
};

// A null interface, or one without actions, gives an empty list, so a comparison fails with a
// readable difference instead of a crash.
QStringList actionNamesOf(QAccessibleInterface* iface)
{
    return iface && iface->actionInterface() ? iface->actionInterface()->actionNames() : QStringList();
}

} // namespace

class RowButtonsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keysOnTheCurrentRow_data();
    void keysOnTheCurrentRow();
    void screenReadersSeeRowsAndButtons();
    void menuKeepsToItsRow();
    void tableRowsSayTheirColumns();
    void rowsSayTheirKeys_data();
    void rowsSayTheirKeys();
};

void RowButtonsTest::keysOnTheCurrentRow_data()
{
    // `done` is the log right after the key and `menu` the entries then on show; both empty means
    // the key did nothing. `key` and `modifiers` travel as int and are cast back in the test.
    QTest::addColumn<bool>("clickable");
    QTest::addColumn<QString>("defaultButton");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QStringList>("done");
    QTest::addColumn<QStringList>("menu");
    const QStringList two{QStringLiteral("入库"), QStringLiteral("编辑")};
    const int none = Qt::NoModifier;
    QTest::newRow("Enter clicks a row that takes clicks") << true << QString() << two << int(Qt::Key_Return) << none
                                                          << QStringList{"click 乙"} << QStringList();
    QTest::newRow("Space too") << true << QString() << two << int(Qt::Key_Space) << none << QStringList{"click 乙"}
                               << QStringList();
    // Keypad Enter arrives with the keypad modifier set, so this modifier must be let through
    // although Ctrl, in the last case, must not be.
    QTest::newRow("keypad Enter") << true << QString() << two << int(Qt::Key_Enter) << int(Qt::KeypadModifier)
                                  << QStringList{"click 乙"} << QStringList();
    QTest::newRow("a row without a click presses its default button")
        << false << QStringLiteral("指派") << QStringList{"指派"} << int(Qt::Key_Return) << none
        << QStringList{"指派 乙"} << QStringList();
    // "领用" is not among "入库" and "编辑", so Enter falls back to the menu listing both and logs no
    // press.
    QTest::newRow("a default the row does not offer is not pressed")
        << false << QStringLiteral("领用") << two << int(Qt::Key_Return) << none << QStringList() << two;
    QTest::newRow("several buttons and no default: their menu")
        << false << QString() << two << int(Qt::Key_Space) << none << QStringList() << two;
    QTest::newRow("menu key") << true << QString() << two << int(Qt::Key_Menu) << none << QStringList() << two;
    // The row has a valid default here, yet the shortcut opens the menu and does not press it.
    QTest::newRow("Shift+F10") << true << QStringLiteral("入库") << two << int(Qt::Key_F10) << int(Qt::ShiftModifier)
                               << QStringList() << two;
    QTest::newRow("no buttons: no menu") << true << QString() << QStringList() << int(Qt::Key_Menu) << none
                                         << QStringList() << QStringList();
    QTest::newRow("Ctrl+Enter is no activation") << true << QString() << two << int(Qt::Key_Return)
                                                 << int(Qt::ControlModifier) << QStringList() << QStringList();
}

void RowButtonsTest::keysOnTheCurrentRow()
{
    QFETCH(bool, clickable);
    QFETCH(QString, defaultButton);
    QFETCH(QStringList, buttons);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QStringList, done);
    QFETCH(QStringList, menu);
    ButtonRowsFixture f(clickable, defaultButton);
    f.names = buttons;
    // The middle row: a handler that fell back to the first or last row would log "甲" or "丙".
    f.showOnRow(1);
    QTest::keyClick(&f.view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Checked before an entry is chosen, because `choose` adds to the same log.
    QCOMPARE(f.log, done);
    QCOMPARE(f.menuEntries(), menu);
    if (menu.isEmpty())
        return;
    // The menu's entry does what the button does, on the row the menu was opened for.
    f.choose(menu.last());
    QCOMPARE(f.log, QStringList{menu.last() + QStringLiteral(" 乙")});
    // The menu has to be deleted, not just hidden, for `menu()` to return null. That may take a
    // turn of the event loop, hence the retry.
    QTRY_VERIFY(!f.menu());
}

void RowButtonsTest::screenReadersSeeRowsAndButtons()
{
    ButtonRowsFixture f(true, QString());
    f.names = QStringList{QStringLiteral("已读"), QStringLiteral("删除")};
    // Row 0 is current while row 1 is examined below, so the focus check cannot pass by confusing
    // the two.
    f.showOnRow(0);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&f.view);
    QVERIFY(list);
    QCOMPARE(list->role(), QAccessible::List);
    QCOMPARE(list->childCount(), 3);
    QAccessibleInterface* row = list->child(1);
    QCOMPARE(row->role(), QAccessible::ListItem);
    QCOMPARE(row->text(QAccessible::Name), QStringLiteral("乙行"));
    // The item's own description comes first, then "。" and the hint about keys. The hint has no
    // Enter part because Enter on this row is its click.
    QCOMPARE(row->text(QAccessible::Description), QStringLiteral("乙说明。菜单键或 Shift+F10：列出本行按钮（已读、删除）"));
    QCOMPARE(row->parent(), list);
    QCOMPARE(list->indexOfChild(row), 1);
    // Compares pointers, so asking for the same row twice must return the same interface object as
    // long as the rows don't change.
    QCOMPARE(list->focusChild(), list->child(0));
    // The row's own action is its click; its buttons are actions and children by name.
    QCOMPARE(actionNamesOf(row), (QStringList{QAccessibleActionInterface::pressAction(), "已读", "删除"}));
    QCOMPARE(row->childCount(), 2);
    QAccessibleInterface* remove = row->child(1);
    QCOMPARE(remove->role(), QAccessible::Button);
    QCOMPARE(remove->text(QAccessible::Name), QStringLiteral("删除"));
    QCOMPARE(remove->parent(), row);
    QCOMPARE(row->indexOfChild(remove), 1);
    // The second button's rectangle in viewport coordinates, as the hook lays it out (260 = 200 +
    // 60). Accessible rectangles are in screen coordinates, so the next check maps it.
    const QRect drawn(260, f.view.visualRect(f.model.index(1, 0)).top(), 50, f.view.visualRect(f.model.index(1, 0)).height());
    QCOMPARE(remove->rect(), QRect(f.view.viewport()->mapToGlobal(drawn.topLeft()), drawn.size()));
    QCOMPARE(row->childAt(remove->rect().center().x(), remove->rect().center().y()), remove);
    QCOMPARE(list->childAt(row->rect().center().x(), row->rect().center().y()), row);

    // A button's press and the row's action of the same name both reach the `press` hook, while
    // the row's own press reaches `click`. The unknown name at the end must add nothing, which
    // leaves three log entries.
    remove->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    row->actionInterface()->doAction(QStringLiteral("已读"));
    row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    row->actionInterface()->doAction(QStringLiteral("不存在"));
    QCOMPARE(f.log, (QStringList{"删除 乙", "已读 乙", "click 乙"}));

    // An action the row offers without drawing it is no child; a row without a click of its own
    // offers no press action.
    f.undrawn << QStringLiteral("已读");
    // With "已读" undrawn, "删除" moves from child 1 to child 0, but both names stay in the row's
    // actions.
    QCOMPARE(row->childCount(), 1);
    QCOMPARE(row->child(0)->text(QAccessible::Name), QStringLiteral("删除"));
    QVERIFY(actionNamesOf(row).contains(QStringLiteral("已读")));
    ButtonRowsFixture plain(false, QString());
    plain.names = QStringList{QStringLiteral("领用")};
    QCOMPARE(actionNamesOf(QAccessible::queryAccessibleInterface(&plain.view)->child(0)), QStringList{"领用"});

    // Changed rows get new interfaces: the old ones no longer stand for a row.
    f.model.removeRow(0);
    // The list is asked again because `row` and `remove` may not be used once the rows have
    // changed. "丙" has moved up from row 2 to row 1.
    QAccessibleInterface* now = list->child(1);
    QVERIFY(now);
    QCOMPARE(now->text(QAccessible::Name), QStringLiteral("丙行"));
    QCOMPARE(list->childCount(), 2);
    QVERIFY(!list->child(2));
}

void RowButtonsTest::menuKeepsToItsRow()
{
    ButtonRowsFixture f(false, QString());
    f.names = QStringList{QStringLiteral("入库"), QStringLiteral("编辑")};
    f.showOnRow(1);
    QTest::keyClick(&f.view, Qt::Key_Menu);
    QCOMPARE(f.menuEntries(), f.names);
    // The menu is named after its row, so a screen reader can say which row the entries apply to.
    QCOMPARE(f.menu()->accessibleName(), QStringLiteral("乙行"));
    // A reload puts a row above it while the menu is open.
    f.model.insertRow(0, new QStandardItem(QStringLiteral("新")));
    // The insert moved "乙" from row 1 to row 2 and put "甲" in row 1. A menu that kept only the
    // number 1 would log "入库 甲".
    f.choose(QStringLiteral("入库"));
    QCOMPARE(f.log, QStringList{"入库 乙"});
    // A row that went meanwhile is not acted on.
    QTest::keyClick(&f.view, Qt::Key_Menu);
    QVERIFY(f.menu());
    // The current index has followed "乙" to row 2. After the removal "丙" holds that number, so a
    // menu working by number would press on "丙"; the log must stay at one entry.
    f.model.removeRow(f.view.currentIndex().row());
    f.choose(QStringLiteral("编辑"));
    QCOMPARE(f.log, QStringList{"入库 乙"});
}

void RowButtonsTest::tableRowsSayTheirColumns()
{
    QStandardItemModel model(0, 3);
    QTableView view;
    model.setHorizontalHeaderLabels({QStringLiteral("工单号"), QStringLiteral("状态"), QStringLiteral("备注")});
    // The third cell is empty, so the title "备注" must not appear in the row's name.
    model.appendRow({new QStandardItem(QStringLiteral("WX1")), new QStandardItem(QStringLiteral("待报价")),
                     new QStandardItem()});
    view.setModel(&model);
    RowButtons::Hooks hooks;
    hooks.click = [](int) {};
    RowButtons* rows = RowButtons::attach(&view, std::move(hooks));
    view.resize(500, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // One item a row, named by each filled column's title and text.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&view);
    QCOMPARE(table->childCount(), 1);
    QCOMPARE(table->child(0)->text(QAccessible::Name), QStringLiteral("工单号 WX1，状态 待报价"));
    // The row's rectangle runs from the first column to the last, empty cell included, in viewport
    // coordinates.
    QCOMPARE(rows->rowRect(0),
             view.visualRect(model.index(0, 0)).united(view.visualRect(model.index(0, 2))));
}

VARDELO_TEST_MAIN(RowButtonsTest)
#include "row_buttons_test.moc"

void RowButtonsTest::rowsSayTheirKeys_data()
{
    QTest::addColumn<bool>("clickable");
    QTest::addColumn<QString>("defaultButton");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("moreKeys");
    QTest::addColumn<QString>("keys");
    // The part common to each case with buttons; %1 takes the button names joined by "、".
    const QString menu = QStringLiteral("菜单键或 Shift+F10：列出本行按钮（%1）");
    QTest::newRow("a row that takes clicks: its menu") << true << QString() << QStringList{"入库", "编辑"} << QString()
                                                       << menu.arg("入库、编辑");
    // The Enter and Space part comes before the menu part, joined by "；", and names the button
    // that those keys press.
    QTest::newRow("Enter presses the default button")
        << false << QStringLiteral("指派") << QStringList{"指派"} << QString()
        << QStringLiteral("回车或空格键：指派；") + menu.arg("指派");
    QTest::newRow("no default: Enter lists them") << false << QString() << QStringList{"入库", "编辑"} << QString()
                                                  << QStringLiteral("回车或空格键：列出本行按钮；") + menu.arg("入库、编辑");
    // One button without a default is still listed in a menu, not pressed. The text from
    // `moreKeys` goes last.
    QTest::newRow("the view's own keys") << false << QString() << QStringList{"删除"} << QStringLiteral("Delete 键：删除")
                                         << QStringLiteral("回车或空格键：列出本行按钮；") + menu.arg("删除")
                                                + QStringLiteral("；Delete 键：删除");
    // Without buttons the description stays empty even though `moreKeys` has something to say.
    QTest::newRow("no buttons: nothing to say") << false << QString() << QStringList() << QStringLiteral("Delete 键：删除")
                                                << QString();
}

// The row's description tells a screen-reader user the keys that reach its buttons, and the
// keys do what it says.
void RowButtonsTest::rowsSayTheirKeys()
{
    QFETCH(bool, clickable);
    QFETCH(QString, defaultButton);
    QFETCH(QStringList, buttons);
    QFETCH(QString, moreKeys);
    QFETCH(QString, keys);
    QStandardItemModel model;
    model.appendRow(new QStandardItem(QStringLiteral("甲")));
    QListView view;
    view.setModel(&model);
    RowButtons::Hooks hooks;
    // Holds a reference to the local `buttons`, which is declared before the view and so outlives
    // it and its hooks.
    hooks.buttons = [&buttons](int) {
        QList<RowButton> out;
        for (const QString& name : buttons)
            out << RowButton{name, QRect()};
        return out;
    };
    hooks.press = [](int, const QString&) {};
    if (clickable)
        hooks.click = [](int) {};
    if (!defaultButton.isEmpty())
        hooks.defaultButton = [defaultButton](int) { return defaultButton; };
    if (!moreKeys.isEmpty())
        hooks.moreKeys = [moreKeys](int) { return moreKeys; };
    RowButtons::attach(&view, std::move(hooks));
    // The item has no description of its own, so the hint stands alone without a leading "。". The
    // view need not be shown for this.
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(&view)->child(0);
    QCOMPARE(row->text(QAccessible::Description), keys);
}
