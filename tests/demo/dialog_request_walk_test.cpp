// Every dialog that sends a request, walked in the program against the demo backend: with the
// write held, Esc, the back action, a click beside the panel and its cancel control leave it
// open (the entry is busy: its request runs through the kit's runner); once the server refuses,
// the dialog is still there with what was typed, and the server's text shows. Once the table
// ran, every file of the program that sends through the runner must have sent from it.
#include "session_helpers.h"
#include "support/fake_platform.h"
#include "support/fake_server/fake_server.h"
#include "support/test_main.h"

#include "navigation/router.h"
#include "widgets/row_buttons.h"
#include "widgets/ui/dialog_request.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/snack_bar.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>

namespace {

const QString kRefusal = QStringLiteral("演示服务器拒绝了这次提交");

struct DialogWalk {
    const char* name;
    QString role;
    QString route;
    QStringList opens;                      // clicked in turn to open the dialog; "<list>#<row>/<button>"
                                            // is a button the list paints on a row
    QList<QPair<QString, QString>> typed;   // field objectName -> text
    QStringList chosen;                     // combo boxes set to their first entry, buttons clicked
    QString confirm;                        // the button that sends
    QString kept;                           // a field whose text must survive the refusal
    QString phone;                          // signs in with this demo account (demo123) instead of the role's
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
        {"part status", "dispatcher", "/inspection/parts", {"editPartButton"}, {{"partRemarkField", "待停用"}}, {},
         "partStatusButton", "partRemarkField"},
        {"part adjust", "dispatcher", "/inspection/parts", {"editPartButton", "partAdjustButton"},
         {{"adjustAmountField", "2"}, {"adjustReasonField", "盘点多出两个"}}, {}, "adjustConfirm", "adjustReasonField"},
        {"part restock", "dispatcher", "/inspection/parts", {"restockPartButton"},
         {{"restockQuantityField", "5"}, {"restockUnitField", "箱"}}, {}, "restockConfirm", "restockUnitField"},
        {"part thresholds", "dispatcher", "/inspection/parts", {"thresholdsButton"}, {{"thresholdField1", "9"}}, {},
         "thresholdSave1", "thresholdField1"},
        // The second demo driver holds today's duty: the runs are theirs to log.
        {"duty run", "driver", "/duty/on", {"dutyAddRunButton"},
         {{"dutyRunStart", "20:00"}, {"dutyRunEnd", "21:30"}, {"dutyRunWorkField", "运送矿石"}}, {}, "dutyRunSave",
         "dutyRunWorkField", "13800000011"},
        {"maintenance record", "dispatcher", "/ledger/maintenance", {"maintenanceBoard#0/记录保养"},
         {{"maintenanceContentField", "更换机油滤芯"}, {"maintenanceOperatorField", "张师傅"}}, {},
         "maintenanceSaveButton", "maintenanceContentField"},
        // The leader rejects a digital staff's draft report; the dispatcher claims an unassigned matter.
        {"report reject", "leader", "/digital-staff/reports/1", {"rejectButton"}, {{"rejectReasonInput", "数据有误"}}, {},
         "rejectConfirmButton", "rejectReasonInput"},
        {"workspace claim", "dispatcher", "/dispatch/workspace", {"matterCard_2"}, {}, {}, "claimButton", {}},
        // The demo applicant owes the driver of the finished first application a rating.
        {"dispatch rating", "applicant", "/machinery/detail/1", {"rateAsApplicantButton"}, {{"ratingComment", "司机很准时"}},
         {"star_0_5", "star_1_5", "star_2_4", "star_3_5"}, "ratingSubmit", "ratingComment"},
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

// Clicks `opener` as DemoSession::click does; "<list>#<row>/<button>" clicks the button the list
// paints on that row.
bool openWith(DemoSession& s, const QString& opener)
{
    if (!opener.contains(u'/'))
        return s.click(opener);
    const QString list = opener.section(u'#', 0, 0);
    const QString button = opener.section(u'/', 1);
    bool ok = false;
    const int row = opener.section(u'#', 1).section(u'/', 0, 0).toInt(&ok);
    auto* view = qobject_cast<QAbstractItemView*>(s.visibleWidget(list));
    RowButtons* rows = view ? RowButtons::of(view) : nullptr;
    if (!rows || !ok || row < 0 || row >= rows->rowCount())
        return false;
    view->scrollTo(view->model()->index(row, 0));
    for (const RowButton& b : rows->buttons(row)) {
        if (b.name != button || b.rect.isEmpty())
            continue;
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, b.rect.center());
        return s.waitSettled();
    }
    return false;
}

// A path of the source tree ("app/pages/x.cpp") as the compiler may have named it: itself, or
// ending in it (an absolute path, perhaps of another checkout whose object was reused).
bool sameSource(const QString& named, const QString& relative)
{
    return named == relative || named.endsWith(u'/' + relative);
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
    void initTestCase();
    void heldRequestKeepsTheDialog_data();
    void heldRequestKeepsTheDialog();
    void everySenderWasWalked();

private:
    QHash<QString, int> m_sent; // by the rows' windows, added up
};

void DialogRequestWalkTest::initTestCase() {}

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
    if (w.phone.isEmpty())
        s.signInAs(w.role);
    else
        s.signIn(w.phone, QStringLiteral("demo123"));
    QCOMPARE(s.signedInRole(), w.role);
    QVERIFY(s.open(w.route));
    for (const QString& opener : w.opens)
        QVERIFY2(openWith(s, opener), qPrintable(opener));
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
        QWidget* chosen = inEntry(entry, name);
        if (auto* button = qobject_cast<QAbstractButton*>(chosen)) {
            button->click();
            continue;
        }
        auto* box = qobject_cast<QComboBox*>(chosen);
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
    for (auto [file, count] : dialogRequestSites(&s.window()).asKeyValueRange())
        m_sent[file] += count;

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

// The table against the code: each file of app/ that sends through the runner sent at least once
// while the table ran, so a dialog added without a row fails here by its file.
void DialogRequestWalkTest::everySenderWasWalked()
{
    const QString root = testsupport::sourceDir();
    // A call, not the runner's own declaration or definition.
    const QRegularExpression defines(QStringLiteral(R"(Task<std::optional<QString>>\s+runDialogRequest\()"));
    QStringList senders;
    QDirIterator files(root + QStringLiteral("/app"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const QString text = QString::fromUtf8(file.readAll());
        if (!text.contains(QStringLiteral("runDialogRequest(")) || text.contains(defines))
            continue;
        for (const QString& line : text.split(u'\n')) {
            if (line.contains(QStringLiteral("runDialogRequest(")) && !line.trimmed().startsWith(QStringLiteral("//"))) {
                senders << QDir(root).relativeFilePath(path);
                break;
            }
        }
    }
    QVERIFY2(!senders.isEmpty(), qPrintable(QStringLiteral("no file under %1/app sends through the runner").arg(root)));

    const QStringList walked = m_sent.keys();
    QStringList missed;
    for (const QString& sender : std::as_const(senders))
        if (std::none_of(walked.cbegin(), walked.cend(), [&](const QString& w) { return sameSource(w, sender); }))
            missed << sender;
    missed.sort();
    QVERIFY2(missed.isEmpty(), qPrintable(QStringLiteral("sends a dialog request that no row walks: ") + missed.join(u", ")));
}

VARDELO_TEST_MAIN(DialogRequestWalkTest)
#include "dialog_request_walk_test.moc"
