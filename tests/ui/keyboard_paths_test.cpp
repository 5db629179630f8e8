// Keyboard paths work as the mouse does: Enter activates a focused button or tile as Space does,
// a dialog's default button takes the Enter typed in its fields, and a dialog, sheet or drawer
// takes the keys when it opens and gives them back to the control that opened it when it closes.
#include "widgets/ui/overlay_host.h"
#include "program/routes.h"
#include "support/test_main.h"

#include "navigation/router.h"
#include "models/user.h"
#include "widgets/ui/add_photo_tile.h"
#include "widgets/ui/chip_row.h"
#include "widgets/ui/dialogs.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Shows `w` as the active window, so the keys go where the focus is.
bool showActive(QWidget* w)
{
    w->show();
    QApplication::setActiveWindow(w);
    // QApplication::focusWidget() is null while no window of the program is active, so the focus
    // checks mean something only after this wait.
    return QTest::qWaitForWindowActive(w);
}

// True when w itself or a widget inside it has the focus; isAncestorOf() does not count w as its
// own ancestor, hence the first comparison. With no focus at all the answer is false.
bool hasKeys(const QWidget* w)
{
    const QWidget* focused = QApplication::focusWidget();
    return focused && (focused == w || w->isAncestorOf(focused));
}

// QTest::keyClick() cannot mark a press as auto-repeated, so the event for a held key is built by
// hand.
QKeyEvent enterPress(bool autoRepeat)
{
    return QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(u'\r'), autoRepeat);
}

// A page with a button above the one that opens the entries, and a line below.
struct EntryPage {
    QWidget* page = nullptr;
    QPushButton* before = nullptr;
    QToolButton* opener = nullptr; // a bar button: Tab reaches it, a click does not focus it
};

EntryPage buildEntryPage()
{
    EntryPage p;
    p.page = new QWidget;
    auto* col = new QVBoxLayout(p.page);
    p.before = new QPushButton(QStringLiteral("上一个"), p.page);
    p.opener = new QToolButton(p.page);
    p.opener->setObjectName(QStringLiteral("opener"));
    p.opener->setText(QStringLiteral("打开"));
    col->addWidget(p.before);
    col->addWidget(p.opener);
    col->addWidget(new QLineEdit(p.page));
    return p;
}

// The entry of a kind, with a field and a button that answers.
OverlayEntry* buildEntry(const QString& kind)
{
    // The three kinds are handled alike after the branches, which keep the layout to fill and the
    // entry as its base type. A kind other than dialog or sheet gives a drawer.
    QVBoxLayout* body = nullptr;
    OverlayEntry* entry = nullptr;
    if (kind == u"dialog") {
        auto* dialog = new ModalDialog(QStringLiteral("对话框"));
        body = dialog->body();
        entry = dialog;
    } else if (kind == u"sheet") {
        auto* sheet = new BottomSheet(QStringLiteral("底部面板"));
        body = sheet->body();
        entry = sheet;
    } else {
        auto* drawer = new SideDrawer(QStringLiteral("菜单"));
        body = drawer->body();
        entry = drawer;
    }
    body->addWidget(new QLineEdit(entry->panel()));
    auto* answer = new QPushButton(QStringLiteral("确定"), entry->panel());
    answer->setObjectName(QStringLiteral("answer"));
    // finish(true) closes the entry with a value, which is how the test tells an answer from Esc.
    // With entry as the context object, the connection ends when the entry is destroyed.
    QObject::connect(answer, &QPushButton::clicked, entry, [entry] { entry->finish(true); });
    body->addWidget(answer);
    return entry;
}

// A router, signed in, whose first page is an EntryPage; "/more" is a plain page.
struct RoutedPage {
    // Filled by the builder of "/page" below. It is declared before router, so it still exists
    // while the router is destroyed.
    EntryPage p;
    std::unique_ptr<Router> router;

    RoutedPage()
    {
        RouterOptions options;
        options.redirect = appRedirect;
        options.initialLocation = QStringLiteral("/page");
        options.signIn = [] {
            SignInSnapshot signedIn;
            signedIn.isLoggedIn = true;
            signedIn.user = User();
            signedIn.user->role = QStringLiteral("driver");
            return signedIn;
        };
        // The first page builder captures this, so a RoutedPage must stay where it was constructed
        // and not be copied or moved.
        options.routes = {RouteDef::page(QStringLiteral("/page"),
                                         [this](const PageContext&) {
                                             p = buildEntryPage();
                                             return p.page;
                                         }),
                          RouteDef::page(QStringLiteral("/more"), [](const PageContext&) {
                              auto* page = new QWidget;
                              (new QVBoxLayout(page))->addWidget(new QPushButton(QStringLiteral("返回"), page));
                              return page;
                          })};
        router = std::make_unique<Router>(std::move(options));
        router->resize(800, 600);
        // Called once the router exists, because the overlay host is looked up from the router
        // widget itself.
        router->takeOverOverlays(OverlayHost::of(router.get()));
    }
};

} // namespace

class KeyboardPathsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void enterAndSpaceActivate_data();
    void enterAndSpaceActivate();
    void heldEnterClicksOnce();
    void defaultButtonTakesEnterFromFields_data();
    void defaultButtonTakesEnterFromFields();
    void keysGoIntoAnEntryAndBackToItsOpener_data();
    void keysGoIntoAnEntryAndBackToItsOpener();
    void poppedPageGivesTheKeysBackToTheDialog();
};

// Crosses four controls with three keys for 12 rows, each expecting one click, and adds four
// single cases. Key and modifiers travel as int and are cast back to their Qt types in the test.
void KeyboardPathsTest::enterAndSpaceActivate_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("clicks");

    for (const char* control : {"push button", "tool button", "painted tile", "chip"}) {
        QTest::addRow("%s, Enter", control) << control << int(Qt::Key_Return) << int(Qt::NoModifier) << 1;
        // The keypad's Enter has a key code of its own, Key_Enter, and comes with KeypadModifier,
        // so a handler that knows only Key_Return fails here.
        QTest::addRow("%s, keypad Enter", control) << control << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1;
        QTest::addRow("%s, Space", control) << control << int(Qt::Key_Space) << int(Qt::NoModifier) << 1;
    }
    // A check box leaves Enter to the form around it (a dialog's default button).
    QTest::newRow("check box, Enter") << "check box" << int(Qt::Key_Return) << int(Qt::NoModifier) << 0;
    QTest::newRow("check box, Space") << "check box" << int(Qt::Key_Space) << int(Qt::NoModifier) << 1;
    QTest::newRow("disabled button, Enter") << "disabled button" << int(Qt::Key_Return) << int(Qt::NoModifier) << 0;
    QTest::newRow("Ctrl+Enter") << "push button" << int(Qt::Key_Return) << int(Qt::ControlModifier) << 0;
}

void KeyboardPathsTest::enterAndSpaceActivate()
{
    QFETCH(QString, control);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, clicks);

    QWidget window;
    auto* col = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    col->addWidget(field);
    QAbstractButton* button = nullptr;
    if (control == u"tool button") {
        button = new QToolButton(&window);
        button->setText(QStringLiteral("菜单"));
    } else if (control == u"painted tile") {
        button = new AddPhotoTile(QStringLiteral("photo_camera"), QStringLiteral("拍照"), &window);
    } else if (control == u"chip") {
        auto* chips = new ChipRow({QStringLiteral("全部"), QStringLiteral("待审批")}, &window);
        col->addWidget(chips);
        button = chips->chip(1);
    } else if (control == u"check box") {
        button = new QCheckBox(QStringLiteral("是否现场交底"), &window);
    } else {
        button = new QPushButton(QStringLiteral("提交报修"), &window);
        button->setEnabled(control != u"disabled button");
    }
    // A chip already sits in its row, and the row is in the layout; adding the chip here as well
    // would pull it out of the row.
    if (control != u"chip")
        col->addWidget(button);
    int clicked = 0;
    connect(button, &QAbstractButton::clicked, this, [&clicked] { ++clicked; });
    QVERIFY(showActive(&window));
    button->setFocus(Qt::TabFocusReason);
    // A disabled widget takes no focus, so only enabled ones are checked; the key below is sent to
    // the button directly in either case.
    if (button->isEnabled())
        QCOMPARE(QApplication::focusWidget(), button);

    QTest::keyClick(button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(clicked, clicks);
    if (control == u"chip")
        QCOMPARE(button->isChecked(), clicks == 1);
    // Enter typed in a field is the field's, not a button's.
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(clicked, clicks);
}

void KeyboardPathsTest::heldEnterClicksOnce()
{
    QWidget window;
    auto* col = new QVBoxLayout(&window);
    auto* button = new QPushButton(QStringLiteral("提交报修"), &window);
    col->addWidget(button);
    int clicked = 0;
    connect(button, &QAbstractButton::clicked, this, [&clicked] { ++clicked; });
    QVERIFY(showActive(&window));
    button->setFocus();
    // One first press and two repeats, as from a key held down, must give a single click. No
    // release is sent, so that click has to come from a press.
    for (bool repeat : {false, true, true}) {
        QKeyEvent press = enterPress(repeat);
        QApplication::sendEvent(button, &press);
    }
    QCOMPARE(clicked, 1);
}

void KeyboardPathsTest::defaultButtonTakesEnterFromFields_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("defaultEnabled");
    QTest::addColumn<QString>("clicked"); // which button Enter clicked, if any

    QTest::newRow("Enter in a field: the default button") << "field" << true << "confirm";
    QTest::newRow("Enter on another button: that button") << "other" << true << "other";
    QTest::newRow("a disabled default takes no Enter") << "field" << false << "";
    QTest::newRow("a text area keeps Enter for its lines") << "area" << true << "";
}

void KeyboardPathsTest::defaultButtonTakesEnterFromFields()
{
    QFETCH(QString, focus);
    QFETCH(bool, defaultEnabled);
    QFETCH(QString, clicked);

    QWidget window;
    window.resize(640, 480);
    QVERIFY(showActive(&window));
    auto* dialog = new ModalDialog(QStringLiteral("添加用户"));
    auto* field = new QLineEdit(dialog->panel());
    auto* area = new QPlainTextEdit(dialog->panel());
    dialog->body()->addWidget(field);
    dialog->body()->addWidget(area);
    QString pressed;
    QPushButton* other = dialog->addButton(QStringLiteral("取消"), [&pressed] { pressed = QStringLiteral("other"); });
    // The first filled button is the dialog's confirming one.
    QPushButton* confirm = dialog->addButton(
        QStringLiteral("添加"), [&pressed] { pressed = QStringLiteral("confirm"); }, DialogButton::Filled);
    // The filled button becomes the default although 取消 was added before it.
    QCOMPARE(dialog->defaultButton(), confirm);
    // Disabled only after it became the default, so the row with false tests a default button that
    // is disabled, not a dialog without one.
    confirm->setEnabled(defaultEnabled);
    auto answer = showOverlay(&window, dialog);

    QWidget* target = other;
    if (focus == u"field")
        target = field;
    else if (focus == u"area")
        target = area;
    target->setFocus(Qt::TabFocusReason);
    QTest::keyClick(target, Qt::Key_Return);
    QCOMPARE(pressed, clicked);
    // Enter must reach the text area as a line break, not just miss the buttons.
    if (focus == u"area")
        QCOMPARE(area->toPlainText(), QStringLiteral("\n"));
    // The button callbacks only record a name, so the dialog is closed here; dismissing it gives
    // the task no value.
    dialog->dismiss();
    QVERIFY(!QCoro::waitFor(std::move(answer)).has_value());
}

// Three kinds and two ways to close give six rows; "answer" ends with a result, "Esc" without one.
void KeyboardPathsTest::keysGoIntoAnEntryAndBackToItsOpener_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("close");

    for (const char* kind : {"dialog", "sheet", "drawer"}) {
        QTest::addRow("%s, Esc", kind) << kind << "Esc";
        QTest::addRow("%s, answered by Enter", kind) << kind << "answer";
    }
}

void KeyboardPathsTest::keysGoIntoAnEntryAndBackToItsOpener()
{
    QFETCH(QString, kind);
    QFETCH(QString, close);

    RoutedPage r;
    const EntryPage& p = r.p;
    QVERIFY(showActive(r.router.get()));
    // The task exists only once the opener was clicked, so this starts out empty and the click
    // handler puts the task in place.
    std::optional<QCoro::Task<std::optional<QVariant>>> shown;
    QPointer<OverlayEntry> entry;
    connect(p.opener, &QToolButton::clicked, this, [&] {
        entry = buildEntry(kind);
        shown.emplace(showOverlay(p.page, entry));
    });

    // Tab brings the user to the bar button; Enter opens the entry, which takes the keys.
    p.opener->setFocus(Qt::TabFocusReason);
    QTest::keyClick(p.opener, Qt::Key_Return);
    QVERIFY(entry && entry->isVisible());
    QVERIFY2(hasKeys(entry), qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing"));

    if (close == u"Esc") {
        // Esc goes to whichever widget has the focus, as a real key press would; the check above
        // showed that it lies inside the entry.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    } else {
        auto* answer = entry->findChild<QPushButton*>(QStringLiteral("answer"));
        answer->setFocus(Qt::TabFocusReason);
        QTest::keyClick(answer, Qt::Key_Return);
    }
    // Waiting runs the event loop until the entry has given its result, so the checks after it see
    // the state after closing. Reading *shown is valid because the entry was seen open, which
    // means the handler has filled it.
    const std::optional<QVariant> result = QCoro::waitFor(std::move(*shown));
    QCOMPARE(result.has_value(), close == u"answer");
    // The one entry left is the first page: closing the overlay in either way must neither pop
    // that page nor leave an entry of its own behind.
    QCOMPARE(r.router->entryCount(), 1);
    QCOMPARE(QApplication::focusWidget(), p.opener);
}

void KeyboardPathsTest::poppedPageGivesTheKeysBackToTheDialog()
{
    RoutedPage r;
    Router& router = *r.router;
    QVERIFY(showActive(&router));
    // Focused before the dialog opens, so this is the control the dialog would give the keys back
    // to.
    r.p.opener->setFocus(Qt::TabFocusReason);
    auto* dialog = new ModalDialog(QStringLiteral("对话框"));
    auto* more = dialog->addButton(QStringLiteral("查看更多"), [&router] { router.push(QStringLiteral("/more")); });
    auto shown = showOverlay(r.p.page, dialog);
    more->setFocus(Qt::TabFocusReason);

    QTest::keyClick(more, Qt::Key_Return);
    QCOMPARE(router.location(), QStringLiteral("/more"));
    // The pushed page lies over the open dialog, whose button must not keep the keys meanwhile.
    QVERIFY(!hasKeys(dialog));
    QVERIFY(router.pop());
    // The focus returns to the very button that had it before the push, not just to some place in
    // the dialog.
    QCOMPARE(QApplication::focusWidget(), more);
    // The opener went with its page's reload: the keys stay on the page, not on nothing.
    delete r.p.opener;
    // With the opener deleted, the dialog has no such control to return to when Esc closes it, so
    // the checks below ask only for some focused widget inside the router.
    QTest::keyClick(more, Qt::Key_Escape);
    QVERIFY(!QCoro::waitFor(std::move(shown)).has_value());
    QVERIFY(QApplication::focusWidget());
    QVERIFY(router.isAncestorOf(QApplication::focusWidget()));
}

VARDELO_TEST_MAIN(KeyboardPathsTest)
#include "keyboard_paths_test.moc"
