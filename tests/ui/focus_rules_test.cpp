// Where the keyboard focus is and where it goes: every kit control shows a ring while it has the
// keys (a list on its current row), a dialog starts where its purpose is and Enter does it, the
// assistant button stays the window's last Tab stop, the keys stay in the page when their
// control goes away, a group of choices is entered at its chosen one, and an opened drop-down
// shows where it stands.
#include "support/test_main.h"

#include "models/user.h"
#include "navigation/router.h"
#include "program/routes.h"
#include "widgets/ai_assistant_button.h"
#include "widgets/ui/add_photo_tile.h"
#include "widgets/ui/chip_row.h"
#include "widgets/ui/combo_list.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/focus_ring.h"
#include "widgets/ui/gradient_button.h"
#include "widgets/ui/icon_button.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStringListModel>
#include <QVBoxLayout>

namespace focusrules {

bool activeShown(QWidget* w)
{
    w->show();
    QApplication::setActiveWindow(w);
    return QTest::qWaitForWindowActive(w);
}

QString focusName()
{
    QWidget* w = QApplication::focusWidget();
    if (!w)
        return QStringLiteral("nothing");
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
}

// What the window shows around `w`.
QImage around(QWidget* w)
{
    const QRect place(w->mapTo(w->window(), QPoint(0, 0)), w->size());
    return w->window()->grab(place.adjusted(-4, -4, 4, 4)).toImage();
}

QWidget* buildControl(const QString& kind, QWidget* parent)
{
    if (kind == u"icon button")
        return new IconButton(QStringLiteral("mail"), ColorRole::Text, QStringLiteral("消息"), 40, parent);
    if (kind == u"dialog text button") {
        auto* b = new QPushButton(QStringLiteral("取消"), parent);
        b->setProperty("variant", QStringLiteral("text"));
        return b;
    }
    if (kind == u"filter chip")
        return new ChipButton(QStringLiteral("今天"), parent);
    if (kind == u"photo tile")
        return new AddPhotoTile(QStringLiteral("photo_library"), QStringLiteral("相册"), parent);
    if (kind == u"submit button")
        return new GradientButton(QStringLiteral("提交报修"), parent);
    if (kind == u"scroll area") {
        auto* area = new QScrollArea(parent);
        area->setFocusPolicy(Qt::StrongFocus);
        auto* content = new QWidget;
        content->setMinimumHeight(600);
        area->setWidget(content);
        area->setFixedHeight(120);
        return area;
    }
    auto* list = new QListView(parent);
    list->setModel(new QStringListModel({QStringLiteral("第一行"), QStringLiteral("第二行")}, list));
    list->setFixedHeight(120);
    return list;
}

// A window with an overlay host, a router whose "/page" shows three buttons (the page takes
// them after the assistant was set, as pages built later do) and "/more" a plain page.
struct RoutedWindow {
    QWidget window;
    Router* router = nullptr;
    AiAssistantButton* assistant = nullptr;
    QPointer<QPushButton> first, second, last;

    RoutedWindow()
    {
        window.resize(900, 640);
        RouterOptions options;
        options.redirect = appRedirect;
        options.initialLocation = QStringLiteral("/start");
        options.signIn = [] {
            SignInSnapshot signedIn;
            signedIn.isLoggedIn = true;
            signedIn.user = User();
            signedIn.user->role = QStringLiteral("driver");
            return signedIn;
        };
        options.routes = {RouteDef::page(QStringLiteral("/start"), [](const PageContext&) { return new QWidget; }),
                          RouteDef::page(QStringLiteral("/page"),
                                         [this](const PageContext&) {
                                             auto* page = new QWidget;
                                             auto* col = new QVBoxLayout(page);
                                             first = new QPushButton(QStringLiteral("第一个"), page);
                                             second = new QPushButton(QStringLiteral("第二个"), page);
                                             last = new QPushButton(QStringLiteral("最后一个"), page);
                                             for (QPushButton* b : {first.data(), second.data(), last.data()})
                                                 col->addWidget(b);
                                             return page;
                                         }),
                          RouteDef::page(QStringLiteral("/field"), [](const PageContext&) {
                              auto* page = new QWidget;
                              auto* col = new QVBoxLayout(page);
                              col->addWidget(new QPushButton(QStringLiteral("返回"), page));
                              auto* phone = new QLineEdit(page);
                              phone->setObjectName(QStringLiteral("phoneField"));
                              setStartsWithFocus(phone);
                              col->addWidget(phone);
                              return page;
                          })};
        router = new Router(std::move(options), &window);
        router->setGeometry(0, 0, 800, 640);
        router->takeOverOverlays(OverlayHost::of(&window));
        assistant = new AiAssistantButton;
        OverlayHost::of(&window)->setTopmost(assistant);
    }
};

} // namespace focusrules

using namespace focusrules;

class FocusRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { installComboListStart(); }
    void kitControlsShowTheFocus_data();
    void kitControlsShowTheFocus();
    void dialogStartsWhereItsPurposeIs_data();
    void dialogStartsWhereItsPurposeIs();
    void assistantIsTheLastTabStop();
    void keysStayInThePageWhenTheirControlGoes_data();
    void keysStayInThePageWhenTheirControlGoes();
    void redrawnControlGetsTheKeysBack_data();
    void redrawnControlGetsTheKeysBack();
    void escapeOnTheAssistantGoesBack();
    void pageNamesTheControlThatStartsWithTheKeys();
    void tabEntersAGroupAtItsChoice();
    void openedDropDownShowsWhereItStands_data();
    void openedDropDownShowsWhereItStands();
};

void FocusRulesTest::kitControlsShowTheFocus_data()
{
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"icon button", "dialog text button", "filter chip", "photo tile", "submit button",
                             "scroll area", "list"})
        QTest::newRow(kind) << kind;
}

void FocusRulesTest::kitControlsShowTheFocus()
{
    QFETCH(QString, kind);
    QWidget window;
    auto* col = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    col->addWidget(field);
    QWidget* control = buildControl(kind, &window);
    col->addWidget(control, 0, Qt::AlignLeft);
    window.resize(400, 320);
    QVERIFY(activeShown(&window));
    field->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(field->hasFocus());
    QVERIFY(!shownFocusRing());
    const QImage without = around(control);

    QTest::keyClick(field, Qt::Key_Tab);
    QTRY_VERIFY2(control->hasFocus(), qPrintable(focusName()));
    QWidget* ring = shownFocusRing();
    QVERIFY(ring);
    const QRect ringPlace(ring->mapTo(&window, QPoint(0, 0)), ring->size());
    const QRect controlPlace(control->mapTo(&window, QPoint(0, 0)), control->size());
    if (auto* list = qobject_cast<QListView*>(control)) {
        // The list shows its current row at once: the first, without an arrow key.
        QCOMPARE(list->currentIndex().row(), 0);
        const QRect row = list->visualRect(list->currentIndex());
        QCOMPARE(ringPlace, QRect(list->viewport()->mapTo(&window, row.topLeft()), row.size()));
    } else {
        QCOMPARE(ringPlace, controlPlace);
    }
    QVERIFY(around(control) != without);

    // Gone with the keys.
    QTest::keyClick(control, Qt::Key_Tab, Qt::ShiftModifier);
    QTRY_VERIFY(field->hasFocus());
    QTRY_VERIFY(!shownFocusRing());
    QCOMPARE(around(control), without);
}

void FocusRulesTest::dialogStartsWhereItsPurposeIs_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("startsOn");
    QTest::addColumn<QVariant>("enterAnswers");
    // "确认接单": the keys start on the confirming button, and Enter confirms.
    QTest::newRow("confirmation") << "confirm" << "确认接单" << QVariant(true);
    // Deleting starts on 取消, and Enter there cancels.
    QTest::newRow("destructive") << "danger" << "取消" << QVariant(false);
    // A dialog with a field starts in it, and Enter there runs the primary action.
    QTest::newRow("with a field") << "field" << "field" << QVariant(QStringLiteral("ok"));
    // A text button made the default the Qt way is the dialog's, though it is no QDialog.
    QTest::newRow("default the Qt way") << "qt default" << "确认验收" << QVariant(true);
    // A list to choose from: the keys start on it, and Enter there confirms.
    QTest::newRow("a list to choose from") << "list" << "choices" << QVariant(QStringLiteral("ok"));
}

void FocusRulesTest::dialogStartsWhereItsPurposeIs()
{
    QFETCH(QString, kind);
    QFETCH(QString, startsOn);
    QFETCH(QVariant, enterAnswers);
    QWidget window;
    auto* col = new QVBoxLayout(&window);
    auto* opener = new QPushButton(QStringLiteral("打开"), &window);
    col->addWidget(opener);
    window.resize(640, 480);
    QVERIFY(activeShown(&window));
    opener->setFocus(Qt::TabFocusReason);

    OverlayEntry* dialog = nullptr;
    if (kind == u"qt default") {
        auto* modal = new ModalDialog(QStringLiteral("确认验收"));
        modal->addMessage(QStringLiteral("确认通过？"));
        modal->addButton(QStringLiteral("取消"), QVariant(false));
        modal->addButton(QStringLiteral("确认验收"), QVariant(true))->setDefault(true);
        dialog = modal;
    } else if (kind == u"list") {
        auto* modal = new ModalDialog(QStringLiteral("选择"));
        auto* list = new QListView(modal->panel());
        list->setObjectName(QStringLiteral("choices"));
        list->setModel(new QStringListModel({QStringLiteral("第一项"), QStringLiteral("第二项")}, list));
        modal->body()->addWidget(list);
        modal->addButton(QStringLiteral("取消"), QVariant(false));
        modal->addButton(QStringLiteral("确定"), QVariant(QStringLiteral("ok")), DialogButton::Filled);
        dialog = modal;
    } else if (kind == u"field") {
        auto* modal = new ModalDialog(QStringLiteral("填写"));
        auto* field = new QLineEdit(modal->panel());
        field->setObjectName(QStringLiteral("field"));
        modal->body()->addWidget(field);
        modal->addButton(QStringLiteral("取消"), QVariant(false));
        modal->addButton(QStringLiteral("确定"), QVariant(QStringLiteral("ok")), DialogButton::Filled);
        dialog = modal;
    } else {
        dialog = new ConfirmDialog(kind == u"danger" ? QStringLiteral("确认删除") : QStringLiteral("确认接单"),
                                   QStringLiteral("确认吗？"),
                                   kind == u"danger" ? QStringLiteral("删除") : QStringLiteral("确认接单"),
                                   QStringLiteral("取消"), kind == u"danger");
    }
    OverlayResult result = OverlayHost::of(&window)->push(dialog);
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused && dialog->isAncestorOf(focused));
    if (auto* button = qobject_cast<QPushButton*>(focused))
        QCOMPARE(button->text(), startsOn);
    else
        QCOMPARE(focused->objectName(), startsOn);
    // It shows where the keys are.
    QVERIFY(shownFocusRing() || qobject_cast<QLineEdit*>(focused));

    QTest::keyClick(focused, Qt::Key_Return);
    QTRY_VERIFY(result.await_ready());
    QCOMPARE(result.await_resume(), std::optional<QVariant>(enterAnswers));
    // And the keys go back to the opener.
    QTRY_VERIFY2(opener->hasFocus(), qPrintable(focusName()));
}

void FocusRulesTest::assistantIsTheLastTabStop()
{
    RoutedWindow w;
    QVERIFY(activeShown(&w.window));
    w.router->go(QStringLiteral("/page"));
    QVERIFY(w.last);
    w.first->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w.first, Qt::Key_Tab);
    QTRY_VERIFY2(w.second->hasFocus(), qPrintable(focusName()));
    QTest::keyClick(w.second, Qt::Key_Tab);
    QTRY_VERIFY2(w.last->hasFocus(), qPrintable(focusName()));
    QTest::keyClick(w.last, Qt::Key_Tab);
    QTRY_VERIFY2(w.assistant->hasFocus(), qPrintable(focusName()));
    QTest::keyClick(w.assistant, Qt::Key_Tab, Qt::ShiftModifier);
    QTRY_VERIFY2(w.last->hasFocus(), qPrintable(focusName()));
}

void FocusRulesTest::keysStayInThePageWhenTheirControlGoes_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("hidden") << "hide";
    QTest::newRow("disabled") << "disable";
    QTest::newRow("deleted") << "delete";
}

void FocusRulesTest::keysStayInThePageWhenTheirControlGoes()
{
    QFETCH(QString, how);
    RoutedWindow w;
    QVERIFY(activeShown(&w.window));
    w.router->push(QStringLiteral("/page"));
    w.last->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(w.last->hasFocus());
    // The last control of the page is taken away, as 提交 is after a submission.
    if (how == u"hide")
        w.last->hide();
    else if (how == u"disable")
        w.last->setEnabled(false);
    else
        delete w.last.data();
    QTRY_VERIFY2(w.first->hasFocus(), qPrintable(focusName()));
    QVERIFY(!w.assistant->hasFocus());
    // Esc works from there: back to the page before.
    QTest::keyClick(w.first, Qt::Key_Escape);
    QTRY_COMPARE(w.router->location(), QStringLiteral("/start"));
}

void FocusRulesTest::redrawnControlGetsTheKeysBack_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("userMoved"); // the user took the keys elsewhere meanwhile
    for (const char* how : {"hide", "disable", "rebuild"}) {
        QTest::addRow("%s", how) << how << false;
        QTest::addRow("%s, keys moved meanwhile", how) << how << true;
    }
}

// A part of the page drawn again (a card rebuilt around the control, the control resting while
// its request runs, a row made anew under the same name): the keys come back to the control or
// its successor, unless the user has put them somewhere else meanwhile.
void FocusRulesTest::redrawnControlGetsTheKeysBack()
{
    QFETCH(QString, how);
    QFETCH(bool, userMoved);
    RoutedWindow w;
    QVERIFY(activeShown(&w.window));
    w.router->push(QStringLiteral("/page"));
    QVERIFY(w.second);
    w.second->setObjectName(QStringLiteral("second"));
    QPointer<QWidget> column = w.second->parentWidget();
    w.second->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(w.second->hasFocus());
    if (how == u"hide")
        w.second->hide();
    else if (how == u"disable")
        w.second->setEnabled(false);
    else
        delete w.second.data();
    QTRY_VERIFY2(QApplication::focusWidget() != w.second.data() || !w.second, qPrintable(focusName()));
    // Somewhere else than where Qt or the kit left the keys meanwhile.
    QPointer<QPushButton> chosen = how == u"rebuild" ? w.last : w.first;
    if (userMoved) {
        QVERIFY(!chosen->hasFocus());
        chosen->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(chosen->hasFocus());
    }
    QPointer<QWidget> back = w.second.data();
    if (how == u"hide") {
        w.second->show();
    } else if (how == u"disable") {
        w.second->setEnabled(true);
    } else {
        auto* again = new QPushButton(QStringLiteral("第二个"), column);
        again->setObjectName(QStringLiteral("second"));
        static_cast<QVBoxLayout*>(column->layout())->insertWidget(1, again);
        back = again;
    }
    QVERIFY(back);
    if (userMoved) {
        // What the kit queued has run: the keys stay where the user put them.
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
        QVERIFY2(chosen->hasFocus(), qPrintable(focusName()));
    } else {
        QTRY_VERIFY2(back->hasFocus(), qPrintable(focusName()));
    }
}

void FocusRulesTest::escapeOnTheAssistantGoesBack()
{
    RoutedWindow w;
    QVERIFY(activeShown(&w.window));
    w.router->push(QStringLiteral("/page"));
    w.last->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w.last, Qt::Key_Tab);
    QTRY_VERIFY2(w.assistant->hasFocus(), qPrintable(focusName()));
    QTest::keyClick(w.assistant, Qt::Key_Escape);
    QTRY_COMPARE(w.router->location(), QStringLiteral("/start"));
}

void FocusRulesTest::pageNamesTheControlThatStartsWithTheKeys()
{
    // As the sign-in page starts in its phone field.
    RoutedWindow w;
    QVERIFY(activeShown(&w.window));
    w.router->go(QStringLiteral("/field"));
    QTRY_COMPARE(focusName(), QStringLiteral("QLineEdit \"phoneField\""));
}

void FocusRulesTest::tabEntersAGroupAtItsChoice()
{
    QWidget window;
    auto* col = new QVBoxLayout(&window);
    auto* before = new QLineEdit(&window);
    col->addWidget(before);
    auto* row = new QWidget(&window);
    auto* line = new QHBoxLayout(row);
    auto* group = new QButtonGroup(row);
    QList<QPushButton*> choices;
    for (const QString& text : {QStringLiteral("低"), QStringLiteral("一般"), QStringLiteral("高")}) {
        auto* choice = new QPushButton(text, row);
        choice->setCheckable(true);
        choice->setChecked(text == u"一般"); // chosen before the group knows it, as pages do
        group->addButton(choice);
        line->addWidget(choice);
        choices << choice;
    }
    col->addWidget(row);
    OverlayHost::of(&window); // the window's keeper of the keys
    QVERIFY(activeShown(&window));
    before->setFocus(Qt::TabFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    QTRY_VERIFY2(choices[1]->hasFocus(), qPrintable(focusName()));
}

void FocusRulesTest::openedDropDownShowsWhereItStands_data()
{
    QTest::addColumn<int>("chosen"); // -1: the hint shows
    QTest::addColumn<int>("highlighted");
    QTest::addColumn<int>("afterDown");
    QTest::newRow("with a hint") << -1 << 0 << 1;
    QTest::newRow("with a choice") << 2 << 2 << 3;
}

void FocusRulesTest::openedDropDownShowsWhereItStands()
{
    QFETCH(int, chosen);
    QFETCH(int, highlighted);
    QFETCH(int, afterDown);
    QWidget window;
    auto* col = new QVBoxLayout(&window);
    auto* combo = new QComboBox(&window);
    combo->addItems({QStringLiteral("甲供"), QStringLiteral("乙供"), QStringLiteral("挖掘机"), QStringLiteral("高空车")});
    combo->setPlaceholderText(QStringLiteral("请选择"));
    combo->setCurrentIndex(chosen);
    col->addWidget(combo);
    window.resize(300, 200);
    QVERIFY(activeShown(&window));
    combo->setFocus();
    combo->showPopup();
    QTRY_VERIFY(combo->view()->isVisible());
    QCOMPARE(combo->view()->currentIndex().row(), highlighted);
    QTest::keyClick(combo->view(), Qt::Key_Down);
    QCOMPARE(combo->view()->currentIndex().row(), afterDown);
    QTest::keyClick(combo->view(), Qt::Key_Up);
    QTest::keyClick(combo->view(), Qt::Key_Return);
    QTRY_VERIFY(!combo->view()->isVisible());
    QCOMPARE(combo->currentIndex(), highlighted);
}

VARDELO_TEST_MAIN(FocusRulesTest)
#include "focus_rules_test.moc"
