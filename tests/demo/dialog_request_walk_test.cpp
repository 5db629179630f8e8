// Every dialog that sends a request, walked in the program against the demo backend: with the
// write held, Esc, the back action, a click beside the panel and its cancel control leave it
// open (the entry is busy: its request runs through the kit's runner); once the server refuses,
// the dialog is still there with what was typed, and the server's text shows.
#include "session_helpers.h"
#include "support/fake_platform.h"
#include "support/fake_server/fake_server.h"
#include "support/test_main.h"

#include "navigation/router.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/snack_bar.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>

namespace {

const QString kRefusal = QStringLiteral("演示服务器拒绝了这次提交");

struct DialogWalk {
    const char* name;
    QString role;
    QString route;
    QStringList opens;                      // clicked in turn to open the dialog
    QList<QPair<QString, QString>> typed;   // field objectName -> text
    QStringList chosen;                     // combo boxes set to their first entry
    QString confirm;                        // the button that sends
    QString kept;                           // a field whose text must survive the refusal
};

const QList<DialogWalk>& walks()
{
    static const QList<DialogWalk> list{
        {"add user", "admin", "/admin/users", {"addUserPageButton"},
         {{"userNameField", "张三"}, {"userPhoneField", "13900009999"}}, {}, "addUserButton", "userNameField"},
        {"shop form", "admin", "/admin/shops", {"addShopButton"}, {{"shopNameField", "新修理厂"}}, {},
         "shopSaveButton", "shopNameField"},
        {"bind driver", "dispatcher", "/vehicle-archive/list", {"archiveBindButton"}, {},
         {"bindVehicleBox", "bindDriverBox"}, "bindDriverButton", {}},
        {"new task", "driver", "/tasks/board", {"taskAddButton"}, {{"taskTitleField", "检查轮胎"}}, {},
         "taskCreateButton", "taskTitleField"},
        {"task delete", "driver", "/tasks/board", {"taskCard_1"}, {}, {}, "taskDeleteButton", {}},
        {"part form", "dispatcher", "/inspection/parts", {"addPartButton"}, {{"partNameField", "刹车油"}}, {},
         "partFormSave", "partNameField"},
        {"change password", "driver", "/profile", {"profileChangePassword"},
         {{"oldPasswordField", "demo123"}, {"newPasswordField", "abc12345"}, {"confirmPasswordField", "abc12345"}},
         {}, "confirmPasswordButton", "newPasswordField"},
        {"suggestion", "driver", "/profile", {"profileSuggestion"}, {{"suggestionText", "食堂晚饭早一点"}}, {},
         "suggestionSubmit", "suggestionText"},
        {"weather zone", "admin", "/weather/zones", {"addZoneButton"},
         {{"zoneNameField", "北坑"}, {"zoneCodeField", "BK-9"}}, {}, "zoneSaveButton", "zoneNameField"},
        {"weather threshold", "admin", "/weather/thresholds", {"addThresholdButton"},
         {{"thresholdValueField", "30"}}, {}, "thresholdSaveButton", "thresholdValueField"},
    };
    return list;
}

QString textOf(QWidget* w)
{
    if (auto* line = qobject_cast<QLineEdit*>(w))
        return line->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        return plain->toPlainText();
    return {};
}

QWidget* inEntry(OverlayEntry* entry, const QString& name)
{
    for (QWidget* w : entry->findChildren<QWidget*>(name))
        if (w->isVisibleTo(entry))
            return w;
    return nullptr;
}

// The visible text of the entry: an error box or a line under a field.
bool entrySays(OverlayEntry* entry, const QString& text)
{
    for (QLabel* l : entry->findChildren<QLabel*>())
        if (l->isVisibleTo(entry) && l->text().contains(text))
            return true;
    return false;
}

} // namespace

class DialogRequestWalkTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void heldRequestKeepsTheDialog_data();
    void heldRequestKeepsTheDialog();
};

void DialogRequestWalkTest::heldRequestKeepsTheDialog_data()
{
    QTest::addColumn<int>("walk");
    for (int i = 0; i < walks().size(); ++i)
        QTest::newRow(walks()[i].name) << i;
}

void DialogRequestWalkTest::heldRequestKeepsTheDialog()
{
    QFETCH(int, walk);
    const DialogWalk& w = walks()[walk];
    QTemporaryDir home;
    FakePlatform platform;
    std::unique_ptr<DemoSession> session = startDemoSession(home, platform);
    QVERIFY(session);
    DemoSession& s = *session;
    s.signInAs(w.role);
    QVERIFY(s.open(w.route));
    for (const QString& opener : w.opens)
        QVERIFY2(s.click(opener), qPrintable(opener));
    OverlayHost* host = OverlayHost::of(&s.window());
    QPointer<OverlayEntry> entry = host->top();
    QVERIFY(entry);
    QStringList snacks;
    connect(host->snackBars(), &SnackBarQueue::shown, entry, [&snacks](const QString& t) { snacks << t; });

    for (const auto& [name, text] : w.typed) {
        QWidget* field = inEntry(entry, name);
        QVERIFY2(field, qPrintable(name));
        if (auto* line = qobject_cast<QLineEdit*>(field))
            line->setText(text);
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
            plain->setPlainText(text);
    }
    for (const QString& name : w.chosen) {
        auto* box = qobject_cast<QComboBox*>(inEntry(entry, name));
        QVERIFY2(box && box->count() > 0, qPrintable(name));
        box->setCurrentIndex(0);
    }

    // Every write from here on waits, then is refused.
    auto gate = FakeGate::create();
    const FakeResponse refusal =
        FakeResponse::json(QStringLiteral(R"({"code":400,"msg":"%1"})").arg(kRefusal).toUtf8()).heldBy(gate);
    for (const QByteArray method : {QByteArray("POST"), QByteArray("PUT"), QByteArray("DELETE"), QByteArray("PATCH")})
        s.server()->on(method, QStringLiteral("/*"), refusal);
    auto writes = [&s] {
        int n = 0;
        for (const FakeRequest& r : s.server()->requests())
            n += r.method != "GET" ? 1 : 0;
        return n;
    };
    const int before = writes();
    auto* confirm = qobject_cast<QAbstractButton*>(inEntry(entry, w.confirm));
    QVERIFY(confirm);
    confirm->click();
    QVERIFY(s.server()->waitFor([&] { return writes() > before; }));
    QVERIFY2(entry->isBusy(), "the request does not run through the dialog's runner");

    QTest::keyClick(entry, Qt::Key_Escape);
    s.router().back();
    QTest::mouseClick(entry, Qt::LeftButton, {}, QPoint(2, 2));
    // Its cancel control (取消, 关闭) is the entry's, and disabled.
    for (QAbstractButton* b : entry->panel()->findChildren<QAbstractButton*>()) {
        const QString t = b->text();
        if (t != u"取消" && t != u"关闭" && b->accessibleName() != u"关闭")
            continue;
        QCOMPARE(entry->cancelButton(), b);
        QVERIFY(!b->isEnabled());
        b->click();
    }
    QCoreApplication::processEvents();
    QVERIFY(entry && !entry->isClosed());
    QCOMPARE(host->top(), entry.data());

    const QString keptText = w.kept.isEmpty() ? QString() : textOf(inEntry(entry, w.kept));
    gate->open();
    QTRY_VERIFY_WITH_TIMEOUT(!entry->isBusy(), 10000);
    QTRY_VERIFY(snacks.join(u'|').contains(kRefusal) || entrySays(entry, kRefusal));
    QVERIFY(entry && !entry->isClosed());
    if (!w.kept.isEmpty())
        QCOMPARE(textOf(inEntry(entry, w.kept)), keptText);
    if (QAbstractButton* cancel = entry->cancelButton())
        QVERIFY(cancel->isEnabled());
}

VARDELO_TEST_MAIN(DialogRequestWalkTest)
#include "dialog_request_walk_test.moc"
