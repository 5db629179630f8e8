/*
 * Works the external-repair report form like a user, against a fake server and scripted file
 * picks, and checks what the form shows, what it posts and what it keeps after a failure. init()
 * sets good answers before a test; the test replaces those it wants different, calls startAs() and
 * then openPage(), fills widgets found by object name, and waits for addPhoto() or submit(). The
 * shop list loads when the page opens, so its answer must be set before that. Messages gather in
 * snacks and requests in server, and most checks read these two; cleanup() stops the application
 * again.
 */
#include "support/test_main.h"

#include "core/app_error.h"
#include "settings/cost_centers.h"
#include "services/app_context.h"
#include "pages/external_repair/report_external_page.h"
#include "pages/login/login_page.h"
#include "providers/external_repair_provider.h"
#include "services/network_status.h"
#include "services/offline_queue.h"
#include "state/store.h"
#include "support/page_world.h"
#include "utils/json_read.h"
#include "widgets/cost_center_picker.h"
#include "widgets/media_thumbnail.h"
#include "widgets/ui/add_photo_tile.h"
#include "widgets/ui/card.h"

#include <QAction>
#include <QBuffer>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QCoro/QCoroSignal>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

// The page's route inside the program; the three paths after it are the ones the server sees, with
// "/api" in front.
const QString kPath = QStringLiteral("/external-repair/report");
const QString kReportApi = QStringLiteral("/api/external-repair/report");
const QString kUploadApi = QStringLiteral("/api/upload/single");
const QString kShopsApi = QStringLiteral("/api/external-repair/shops");
// The ids are one higher than the positions in the combo box: index 0 is shop 1, index 1 is shop
// 2. The tests choose by index and check the id that is posted.
const QByteArray kShops = R"({"code":200,"data":[{"id":1,"name":"演示修理厂一"},{"id":2,"name":"演示修理厂二"}]})";
const QByteArray kReported = R"({"code":200,"msg":"报修成功","data":{"id":40,"order_no":"WW202405010040"}})";

// Builds the stored path from the uploaded file's name, so "a.jpg" comes back as "/uploads/a.jpg".
// Two uploads of one name therefore give the same path twice, which photosAddAndRemove() relies
// on.
FakeResponse uploadAnswer(const FakeRequest& request)
{
    return FakeResponse::json(
        QStringLiteral(R"({"code":200,"data":{"url":"/uploads/%1"}})").arg(request.uploadFileName()).toUtf8());
}

} // namespace

// Named: the test's lambdas hold it (GCC's -Wsubobject-linkage in a batch).
namespace report_external_test_detail {

// The desktop's file picker as the program shows it (Qt's own file dialog, a modal window over
// the page), answered by Enter in its name field.
class WindowedPicker : public FilePicker {
public:
    // Must be set before pick() runs: the dialog's directory, the preselected name and the
    // returned file all come from it.
    QString file;
    // A QPointer turns null once the dialog is deleted, so a test can wait for it both to appear
    // and to be gone.
    QPointer<QDialog> shown;

    QCoro::Task<QList<Picked>> pick(Kind, bool, QStringList) override
    {
        auto* dialog = new QFileDialog(QApplication::activeWindow());
        // Qt's own dialog is built of widgets, so the test can find its name field and send keys
        // to it; a native one would offer no such child.
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setObjectName(QStringLiteral("filePickerDialog"));
        dialog->setDirectory(QFileInfo(file).absolutePath());
        dialog->selectFile(QFileInfo(file).fileName());
        shown = dialog;
        // open() returns at once, unlike exec(), so the event loop goes on and the test can act on
        // the dialog while the coroutine waits for finished.
        dialog->open();
        const int result = co_await qCoro(dialog, &QDialog::finished);
        // Deletion is left to the event loop, since the coroutine may have been resumed from
        // inside the dialog's own signal.
        dialog->deleteLater();
        // A cancelled dialog gives an empty list, not an error.
        if (result != QDialog::Accepted)
            co_return QList<Picked>{};
        // From the dialog only the acceptance counts; the file handed back is the one the test
        // set.
        co_return QList<Picked>{Picked{file, QFileInfo(file).fileName(), QFileInfo(file).size()}};
    }
    QCoro::Task<Picked> takePhoto(int, int) override
    {
        // The co_return after the throw is never reached, but it makes this function a coroutine,
        // so the exception is kept in the task and appears when that is awaited, not at the call.
        throw AppError(QStringLiteral("没有相机"));
        co_return Picked{};
    }
};

} // namespace report_external_test_detail

// QObject has to be the first base, as moc requires. PageWorld brings the shared state the tests
// work on: the server, the platform fakes, the router, the store and the list of messages.
class ReportExternalPageTest : public QObject, testsupport::PageWorld {
    Q_OBJECT

    QTemporaryDir dir; // pictures to pick

    // Writes a real JPEG file, because the page reads and scales the picture before it uploads it.
    // A second call with the same name overwrites the first file.
    QString writeImage(const QString& name, QSize size = QSize(200, 100))
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = dir.filePath(name);
        image.save(path, "JPEG", 90);
        return path;
    }

    // Adds one answer to the picker's list. Answers are used in the order they were queued, so a
    // test queues as many as it will pick.
    void queuePick(const QString& name, QSize size = QSize(200, 100))
    {
        platform.filePicker.answers << QList<FilePicker::Picked>{FilePicker::Picked{writeImage(name, size), name, 0}};
    }

    // role "": nobody signed in, the sign-in page below the form.
    void startAs(const QString& role)
    {
        // An empty role changes three things together: no one is signed in, the program starts at
        // "/login" instead of "/home", and the redirect is left to the sign-in state.
        start({.role = role,
               .features = {registerExternalRepairFeature},
               .routes = {testsupport::pageRoute<LoginPage>(QStringLiteral("/login")),
                          testsupport::pageRoute<ReportExternalPage>(kPath)},
               .size = {480, 1100},
               .startPath = role.isEmpty() ? QStringLiteral("/login") : QStringLiteral("/home"),
               .requestTimeoutMs = 3000,
               .redirectBySignIn = role.isEmpty()});
    }

    // Opens the form and lets its shop list load.
    ReportExternalPage* openPage()
    {
        auto* page = open<ReportExternalPage>(kPath);
        // Null means that the form did not open; the tests check for it before they touch a
        // widget.
        if (!page)
            return nullptr;
        // Waits for the end of the load, not for its success: a failed list ends the wait too,
        // which shopList() needs.
        waitUntil([this] {
            const auto& shops = store->read(externalShopsProvider);
            return !shops.isLoading() && !shops.isFetching();
        });
        settle();
        return page;
    }

    // Searches the whole tree below the page by object name. A wrong name or type gives null, and
    // most callers use the result unchecked, so a renamed widget shows up as a crash.
    template<class T>
    static T* find(QWidget* page, const char* name)
    {
        return page->findChild<T*>(QLatin1String(name));
    }

    static void chooseShop(ReportExternalPage* page, int index)
    {
        auto* combo = find<QComboBox>(page, "shopCombo");
        combo->setCurrentIndex(index);
        // Setting the index from code does not emit activated, which Qt keeps for a choice by the
        // user, so the signal is sent by hand for the page to notice.
        Q_EMIT combo->activated(index);
    }

    // The shop is a position in the combo box, not an id; -1 leaves the combo box untouched.
    static void fillIn(ReportExternalPage* page, const QString& vehicle, int shop, const QString& description)
    {
        find<QLineEdit>(page, "vehicleField")->setText(vehicle);
        if (shop >= 0)
            chooseShop(page, shop);
        find<QPlainTextEdit>(page, "descriptionField")->setPlainText(description);
    }

    static AddPhotoTile* addTile(ReportExternalPage* page) { return find<AddPhotoTile>(page, "addPhotoTile"); }

    // Decodes the body of the report post at the given position, the first one by default, so a
    // test with several submits has to pass the index.
    Json sentBody(int index = 0) const
    {
        return jr::parse(server.requests("POST", kReportApi).value(index).body);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The table is shared by the whole program, not owned by a page. Two known entries make
        // the picker's matches predictable, and cleanupTestCase() puts the table back.
        CostCenters::setTable({{QStringLiteral("2566100100"), QStringLiteral("示例选矿一厂")},
                               {QStringLiteral("2566100110"), QStringLiteral("示例选矿一厂-破碎工段")}});
    }
    void cleanupTestCase() { CostCenters::reset(); }

    void init()
    {
        // The tests count requests from zero, so nothing of the test before may remain on the
        // server.
        clearServer();
        platform.secureStorage.values.clear(); // a token a signed-in test left behind
        platform.filePicker.answers.clear();
        // Good answers for the three calls of the form. A test that wants another one sets the
        // same route again, and the later answer wins.
        server.on("GET", kShopsApi, FakeResponse::json(kShops));
        server.onHandler("POST", kUploadApi, uploadAnswer);
        server.on("POST", kReportApi, FakeResponse::json(kReported));
    }

    // Qt Test calls this after a failed test as well, so the next one does not start on top of a
    // running application.
    void cleanup() { stop(); }

    void showsTheForm()
    {
        startAs(QStringLiteral("external_repair"));
        ReportExternalPage* page = openPage();
        QVERIFY(page);
        QCOMPARE(find<QLineEdit>(page, "departmentField")->accessibleName(), QStringLiteral("归属部门"));
        QCOMPARE(find<QLineEdit>(page, "departmentField")->placeholderText(),
                 QStringLiteral("如：选矿一厂、采矿场...（方便签字结算）"));
        QCOMPARE(find<QLineEdit>(page, "vehicleField")->accessibleName(), QStringLiteral("车辆详情"));
        QCOMPARE(find<QLineEdit>(page, "vehicleField")->placeholderText(), QStringLiteral("如：日立210 自编号：W23..."));
        QCOMPARE(find<QPlainTextEdit>(page, "descriptionField")->accessibleName(), QStringLiteral("故障描述"));
        QCOMPARE(find<QPlainTextEdit>(page, "descriptionField")->placeholderText(), QStringLiteral("请详细描述故障情况..."));
        auto* shops = find<QComboBox>(page, "shopCombo");
        // isVisibleTo() asks whether the widget would show if the page did, so the answer does not
        // depend on the state of the window.
        QVERIFY(find<Card>(page, "shopCard")->isVisibleTo(page));
        QCOMPARE(shops->accessibleName(), QStringLiteral("选择修理厂"));
        QCOMPARE(shops->placeholderText(), QStringLiteral("请选择修理厂"));
        // No shop is chosen beforehand, not even with a list loaded: the user has to pick one, and
        // until then the placeholder shows.
        QCOMPARE(shops->currentIndex(), -1);
        QCOMPARE(shops->count(), 2);
        QCOMPARE(shops->itemText(1), QStringLiteral("演示修理厂二"));
        QVERIFY(!find<QWidget>(page, "shopFailure")->isVisibleTo(page));
        QCOMPARE(addTile(page)->text(), QStringLiteral("添加照片"));
        QCOMPARE(addTile(page)->accessibleName(), QStringLiteral("添加照片"));
        QCOMPARE(find<QPushButton>(page, "submitButton")->text(), QStringLiteral("提交报修"));
        QVERIFY(find<CostCenterPicker>(page, "costCenterPicker"));
        QVERIFY(snacks.isEmpty());
        // Signed in, the shops are read with the sign-in like any other call.
        QCOMPARE(server.requests("GET", kShopsApi).value(0).header("Authorization"), QByteArray("Bearer tok"));
        snapshot(QStringLiteral("report_external_form"));
    }

    // The first check that fails speaks; blanks count as empty; nothing is sent.
    void checksInOrder_data()
    {
        QTest::addColumn<QString>("vehicle");
        QTest::addColumn<int>("shop"); // -1: none chosen
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing") << QString() << -1 << QString() << QStringLiteral("请填写车辆详情");
        // A shop is chosen and a fault is described here, so only the blank vehicle, made of
        // spaces and a tab, can be the cause of the message.
        QTest::newRow("blank vehicle before the shop") << QStringLiteral("  \t ") << 0 << QStringLiteral("漏油")
                                                       << QStringLiteral("请填写车辆详情");
        QTest::newRow("no shop") << QStringLiteral("日立210") << -1 << QStringLiteral("漏油") << QStringLiteral("请选择修理厂");
        QTest::newRow("blank description") << QStringLiteral("日立210") << 1 << QStringLiteral(" \n  ")
                                           << QStringLiteral("请填写故障描述");
    }
    void checksInOrder()
    {
        QFETCH(QString, vehicle);
        QFETCH(int, shop);
        QFETCH(QString, description);
        QFETCH(QString, message);
        startAs(QStringLiteral("applicant"));
        ReportExternalPage* page = openPage();
        QVERIFY(page);
        fillIn(page, vehicle, shop, description);
        // Runs the event loop until submit() is through, so the messages and counts below are
        // final.
        QCoro::waitFor(page->submit());
        // Compared with the whole list: with several fields missing there must still be a single
        // message.
        QCOMPARE(snacks, QStringList{message});
        QCOMPARE(server.count("POST", kReportApi), 0);
        QCOMPARE(router->currentPage(), page);
    }

    // Only vehicle, shop and description: the rest goes out empty, the texts trimmed; the number
    // is told and the form closes.
    void leanRequest()
    {
        startAs(QStringLiteral("external_repair"));
        ReportExternalPage* page = openPage();
        QVERIFY(page);
        // Index 1 stands for shop 2, which is the repair_shop_id expected below. Blanks and line
        // breaks at the ends go; the blank inside the vehicle's text stays.
        fillIn(page, QStringLiteral("  日立210 自编号：W23 "), 1, QStringLiteral("\n液压泵异响  "));
        find<QLineEdit>(page, "departmentField")->setText(QStringLiteral("   "));
        QCoro::waitFor(page->submit());
        const QList<FakeRequest> posts = server.requests("POST", kReportApi);
        QCOMPARE(posts.size(), 1);
        // Compared as text, so the order of the keys counts and the empty fields must be present,
        // not left out.
        QCOMPARE(QString::fromUtf8(posts[0].body),
                 QStringLiteral(R"({"vehicle_name":"日立210 自编号：W23","fault_description":"液压泵异响",)"
                                R"("fault_images":[],"department_name":"","cost_center":"","repair_shop_id":2})"));
        QCOMPARE(posts[0].header("Authorization"), QByteArray("Bearer tok"));
        QCOMPARE(snacks, QStringList{QStringLiteral("报修成功，单号：WW202405010040")});
        // The form has closed and may already be deleted, so this goes through the router and no
        // longer through the page pointer.
        QVERIFY(!qobject_cast<ReportExternalPage*>(router->currentPage()));
        QCOMPARE(router->location(), QStringLiteral("/home"));
    }

    // A chosen cost centre goes out as "<code> <name>"; cleared again, as an empty text.
    void costCentre_data()
    {
        QTest::addColumn<bool>("cleared");
        QTest::addColumn<QString>("sent");
        QTest::newRow("chosen") << false << QStringLiteral("2566100110 示例选矿一厂-破碎工段");
        QTest::newRow("chosen, then cleared") << true << QString();
    }
    void costCentre()
    {
        QFETCH(bool, cleared);
        QFETCH(QString, sent);
        startAs(QStringLiteral("driver"));
        ReportExternalPage* page = openPage();
        QVERIFY(page);
        auto* picker = find<CostCenterPicker>(page, "costCenterPicker");
        // Typing the code narrows the picker's list, so choose(0) takes the first match, the
        // second entry of the table, and not the table's first.
        QTest::keyClicks(picker->field(), "2566100110");
        picker->choose(0);
        QCOMPARE(page->costCenter(), QStringLiteral("2566100110 示例选矿一厂-破碎工段"));
        if (cleared)
            picker->clearAction()->trigger();
        fillIn(page, QStringLiteral("日立210"), 0, QStringLiteral("漏油"));
        find<QLineEdit>(page, "departmentField")->setText(QStringLiteral(" 选矿一厂 "));
        QCoro::waitFor(page->submit());
        // Index 0 of the combo box was chosen, so the shop id further down is 1; the department's
        // outer blanks are gone as well.
        const Json body = sentBody();
        QCOMPARE(jr::textOr(body, "cost_center"), sent);
        QCOMPARE(jr::textOr(body, "department_name"), QStringLiteral("选矿一厂"));
        QCOMPARE(jr::intOr(body, "repair_shop_id"), 1);
    }

    // One picture per pick, uploaded at once; a remove takes the first occurrence of its path.
    void photosAddAndRemove()
    {
        // The stored photos, for the thumbnails to show.
        QImage stored(120, 90, QImage::Format_RGB32);
        stored.fill(QColor(0x4a, 0x7a, 0x8c));
        QByteArray jpeg;
        {
            // The inner block closes the buffer before the bytes are handed to the server.
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            stored.save(&buffer, "JPEG");
        }
        server.on("GET", QStringLiteral("/uploads/*"), FakeResponse::bytes(jpeg, "image/jpeg"));
        startAs(QStringLiteral("external_repair"));
        ReportExternalPage* page = openPage();
        QVERIFY(page);
        queuePick(QStringLiteral("a.jpg"));
        // Larger than what is uploaded: both sides shrink by 1920/2400 = 0.8, so 2400 x 1200
        // arrives as 1920 x 960 with its proportions kept.
        queuePick(QStringLiteral("wide.jpg"), QSize(2400, 1200));
        // The same name again gives the path "/uploads/a.jpg" a second time, the duplicate that
        // the removal below needs.
        queuePick(QStringLiteral("a.jpg"));
        for (int i = 0; i < 3; ++i)
            QCoro::waitFor(page->addPhoto());
        QCOMPARE(page->photos(), (QStringList{"/uploads/a.jpg", "/uploads/wide.jpg", "/uploads/a.jpg"}));
        const QList<FakeRequest> uploads = server.requests("POST", kUploadApi);
        QCOMPARE(uploads.size(), 3);
        QCOMPARE(QImage::fromData(uploads[1].uploadFileBytes()).size(), QSize(1920, 960));
        // The row of tiles is rebuilt as photos come in, and old tiles wait for their deferred
        // deletion. Without this call findChildren() would count them too.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the tiles of earlier rows
        QCOMPARE(page->findChildren<MediaThumbnail*>().size(), 3);
        // Object names count from 0 and the spoken names from 1, so "photo_1" is read out as
        // picture 2.
        QCOMPARE(find<MediaThumbnail>(page, "photo_1")->accessibleName(), QStringLiteral("现场照片 2"));
        QCOMPARE(addTile(page)->text(), QStringLiteral("添加照片"));
        // The thumbnails fetch their pictures after they appear; the snapshot has to wait until
        // the three show an image and no placeholder.
        QVERIFY(waitUntil([page] {
            const QList<MediaThumbnail*> tiles = page->findChildren<MediaThumbnail*>();
            return std::all_of(tiles.begin(), tiles.end(),
                               [](MediaThumbnail* t) { return t->content() == MediaThumbnail::Content::Image; });
        }));
        snapshot(QStringLiteral("report_external_photos"));

        // The last tile is the second "a.jpg": its remove takes the first one out.
        auto* remove = find<MediaThumbnail>(page, "photo_2")->findChild<QAbstractButton*>();
        QVERIFY(remove);
        QTest::mouseClick(remove, Qt::LeftButton);
        // Had the tile's own position been removed, "/uploads/a.jpg" would stand first; the
        // expected list begins with "/uploads/wide.jpg" because the first match went.
        QCOMPARE(page->photos(), (QStringList{"/uploads/wide.jpg", "/uploads/a.jpg"}));
        // Tried repeatedly, as the removed tile disappears only when the event loop deletes it.
        QTRY_COMPARE(page->findChildren<MediaThumbnail*>().size(), 2);

        fillIn(page, QStringLiteral("日立210"), 0, QStringLiteral("漏油"));
        QCoro::waitFor(page->submit());
        QCOMPARE(jr::textListOr(sentBody(), "fault_images"), page->photos());
        QVERIFY(snacks.isEmpty() || snacks.last().startsWith(QStringLiteral("报修成功")));
    }

    // 添加照片 with the keys: the picker's window takes them, and once a file is picked they come
    // back to 添加照片, not to a control above it.
    void keysComeBackFromThePicker()
    {
        startAs(QStringLiteral("external_repair"));
        ReportExternalPage* page = openPage();
        QVERIFY(page);
        // Key focus exists only in an active window, so the window is activated before the tile is
        // given the focus.
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        report_external_test_detail::WindowedPicker picker;
        picker.file = writeImage(QStringLiteral("scene.jpg"));
        platform.platform.filePicker = &picker;
        // Declared after the picker and so run before the picker is destroyed: the platform never
        // keeps a pointer to a dead object, even if a check leaves the test early.
        const auto restore = qScopeGuard([this] { platform.platform.filePicker = &platform.filePicker; });
        AddPhotoTile* tile = addTile(page);
        tile->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(tile->hasFocus());
        QTest::keyClick(tile, Qt::Key_Space);
        // Waiting for the active window, and not just for the dialog to exist, makes sure the next
        // key goes to the picker.
        QVERIFY(waitUntil([&] { return picker.shown && QApplication::activeWindow() == picker.shown; }));
        // The upload waits until the window is back: the keys are looked at on either side of it.
        const auto upload = FakeGate::create();
        server.on("POST", kUploadApi,
                  FakeResponse::json(R"({"code":200,"data":{"url":"/uploads/scene.jpg"}})").heldBy(upload));
        // The name field already holds the file, so Enter alone accepts the dialog.
        QTest::keyClick(picker.shown->findChild<QLineEdit*>(), Qt::Key_Return);
        QVERIFY(waitUntil([&] { return !picker.shown; }));
        // The window system hands the window back its activation some time after the picker has
        // gone: the page has taken the photo and redrawn its tiles by then.
        QVERIFY(waitUntil([&] { return server.requests("POST", kUploadApi).size() == 1; }));
        settle();
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // On failure the message names the widget that took the focus instead.
        QTRY_VERIFY2(tile->hasFocus(), qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                                            : QStringLiteral("nothing")));
        upload->open();
        QVERIFY(waitUntil([&] { return page->photos().size() == 1; }));
        settle();
        // Checked a second time because the finished photo changes the row of tiles, and that must
        // not move the focus away from the add tile.
        QTRY_VERIFY2(tile->hasFocus(), qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                                            : QStringLiteral("nothing")));
    }

    // A submit while photos upload waits for them (a second pick may start meanwhile): the
    // tile reads "上传中" until the last upload is over.
    void submitWaitsForEveryUpload()
    {
        // A gate holds an answer back until open() is called, so the test decides when each upload
        // ends and can look at the states in between.
        auto first = FakeGate::create();
        auto second = FakeGate::create();
        server.onSequence("POST", kUploadApi,
                          {FakeResponse::json(R"({"code":200,"data":{"url":"/uploads/one.jpg"}})").heldBy(first),
                           FakeResponse::json(R"({"code":200,"data":{"url":"/uploads/two.jpg"}})").heldBy(second)});
        startAs(QStringLiteral("external_repair"));
        ReportExternalPage* page = openPage();
        QVERIFY(page);
        queuePick(QStringLiteral("one.jpg"));
        queuePick(QStringLiteral("two.jpg"));
        // Clicked, not awaited through addPhoto(): that task could not finish while the gate is
        // closed, and the test would hang here.
        QTest::mouseClick(addTile(page), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return page->uploadsInProgress() == 1; }));
        QCOMPARE(addTile(page)->text(), QStringLiteral("上传中"));
        QCOMPARE(addTile(page)->accessibleName(), QStringLiteral("上传中"));
        QCOMPARE(addTile(page)->iconName(), QStringLiteral("hourglass_empty"));
        // The tile stays enabled during an upload, which is what lets the second pick start.
        QVERIFY(addTile(page)->isEnabled());
        QTest::mouseClick(addTile(page), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return page->uploadsInProgress() == 2; }));

        fillIn(page, QStringLiteral("日立210"), 0, QStringLiteral("漏油"));
        // The submit is turned away with a message and posts nothing. It does not go on by itself
        // later: the test has to submit again after the last upload.
        QCoro::waitFor(page->submit());
        QCOMPARE(snacks, QStringList{QStringLiteral("照片上传中，请稍候")});
        // One of two uploads ends: the count falls from 2 to 1 and the first photo is in the list,
        // but the tile must still say that an upload is running.
        first->open();
        QVERIFY(waitUntil([&] { return page->uploadsInProgress() == 1; }));
        QCOMPARE(page->photos(), QStringList{"/uploads/one.jpg"});
        QCOMPARE(addTile(page)->text(), QStringLiteral("上传中"));
        // Clears the earlier message, so the comparison below sees only that of the second submit.
        dropSnacks();
        QCoro::waitFor(page->submit());
        QCOMPARE(server.count("POST", kReportApi), 0);
        QCOMPARE(snacks, QStringList{QStringLiteral("照片上传中，请稍候")});

        second->open();
        QVERIFY(waitUntil([&] { return page->uploadsInProgress() == 0; }));
        QCOMPARE(addTile(page)->text(), QStringLiteral("添加照片"));
        QCOMPARE(addTile(page)->iconName(), QStringLiteral("add_a_photo"));
        QCoro::waitFor(page->submit());
        // Both photos are posted, in the order in which they were picked.
        QCOMPARE(jr::textListOr(sentBody(), "fault_images"), (QStringList{"/uploads/one.jpg", "/uploads/two.jpg"}));
    }

    // A refused upload is told, its photo left out; a network failure keeps the photo on the
    // device, posted with the request.
    void failedUpload_data()
    {
        QTest::addColumn<int>("kind"); // 0 refused, 1 network
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused") << 0 << QByteArray(R"({"code":400,"msg":"文件类型不支持"})")
                                 << QStringLiteral("上传照片失败: 文件类型不支持");
        QTest::newRow("refused without msg") << 0 << QByteArray(R"({"code":500})") << QStringLiteral("上传照片失败: 上传失败");
        // A msg that already starts with the prefix is shown as it is, even though its colon is
        // the full-width one and not the ASCII colon of the added prefix.
        QTest::newRow("prefix not repeated") << 0 << QByteArray(R"({"code":400,"msg":"上传照片失败：文件过大"})")
                                             << QStringLiteral("上传照片失败：文件过大");
        QTest::newRow("network") << 1 << QByteArray() << QString();
    }
    void failedUpload()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, answer);
        QFETCH(QString, message);
        server.on("POST", kUploadApi, kind == 1 ? FakeResponse::drop() : FakeResponse::json(answer));
        startAs(QStringLiteral("external_repair"));
        ReportExternalPage* page = openPage();
        QVERIFY(page);
        queuePick(QStringLiteral("a.jpg"));
        // Has to be announced before the upload runs. It also works as a check, since Qt Test
        // fails a test whose expected message never comes.
        if (kind == 0)
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^\\[ExternalRepair\\] 照片上传失败: ")));
        QCoro::waitFor(page->addPhoto());
        QCOMPARE(page->uploadsInProgress(), 0);
        QCOMPARE(addTile(page)->text(), QStringLiteral("添加照片"));
        if (kind == 0) {
            QVERIFY(page->photos().isEmpty());
            QCOMPARE(snacks, QStringList{message});
            return;
        }
        QCOMPARE(page->photos().size(), 1);
        QVERIFY(page->photos()[0].startsWith(QStringLiteral("local://")));
        QVERIFY(snacks.isEmpty());
        // Posted with the request once the server answers again.
        server.onHandler("POST", kUploadApi, uploadAnswer);
        fillIn(page, QStringLiteral("日立210"), 0, QStringLiteral("漏油"));
        QCoro::waitFor(page->submit());
        const QStringList sent = jr::textListOr(sentBody(), "fault_images");
        QCOMPARE(sent.size(), 1);
        QVERIFY2(sent[0].startsWith(QStringLiteral("/uploads/")), qPrintable(sent[0]));
    }

    // A failed list shows its retry in the card's place, and the network's return fetches it
    // too; an empty list leaves the card out. Either way the submit stops at the shop.
    void shopList_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<int>("retry"); // 0 none, 1 the button, 2 the network's return
        QTest::newRow("failed, retried") << QByteArray(R"({"code":500,"msg":"服务维护中"})") << true << 1;
        QTest::newRow("failed, network back") << QByteArray(R"({"code":500})") << true << 2;
        QTest::newRow("empty") << QByteArray(R"({"code":200,"data":[]})") << false << 0;
        // An id given as text is not usable, so the entry is dropped and the list counts as empty,
        // not as failed.
        QTest::newRow("no usable id") << QByteArray(R"({"code":200,"data":[{"id":"1","name":"无编号"}]})") << false << 0;
    }
    void shopList()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, failed);
        QFETCH(int, retry);
        server.on("GET", kShopsApi, FakeResponse::json(answer));
        startAs(QString());
        ReportExternalPage* page = openPage();
        QVERIFY(page);
        auto* card = find<Card>(page, "shopCard");
        // In the failed case the card stays to hold the message and the retry; with an empty list
        // it is hidden altogether.
        QCOMPARE(card->isVisibleTo(page), failed);
        QCOMPARE(find<QWidget>(page, "shopFailure")->isVisibleTo(page), failed);
        QVERIFY(!find<QComboBox>(page, "shopCombo")->isVisibleTo(page));
        if (failed) {
            // The page's own text is shown, even in the row where the server sent a msg.
            QCOMPARE(find<QLabel>(page, "shopError")->text(), QStringLiteral("加载修理厂失败"));
            QCOMPARE(find<QPushButton>(page, "shopRetry")->text(), QStringLiteral("重试"));
            if (retry == 1)
                snapshot(QStringLiteral("report_external_shops_failed"));
        }
        fillIn(page, QStringLiteral("日立210"), -1, QStringLiteral("漏油"));
        QCoro::waitFor(page->submit());
        QCOMPARE(snacks, QStringList{QStringLiteral("请选择修理厂")});
        if (!retry)
            return;

        server.on("GET", kShopsApi, FakeResponse::json(kShops));
        if (retry == 1) {
            find<QPushButton>(page, "shopRetry")->click();
        } else {
            // The two calls together make a change from offline to online; that return, not a
            // click, is what fetches the list again.
            app->networkStatus().markFailure();
            app->networkStatus().markSuccess();
        }
        QVERIFY(waitUntil([&] { return find<QComboBox>(page, "shopCombo")->isVisibleTo(page); }));
        QVERIFY(!find<QWidget>(page, "shopFailure")->isVisibleTo(page));
        QCOMPARE(find<QComboBox>(page, "shopCombo")->count(), 2);
        chooseShop(page, 1);
        // Vehicle and description are not filled in again: the texts typed before the reload must
        // have survived it for this submit to go through.
        QCoro::waitFor(page->submit());
        QCOMPARE(jr::intOr(sentBody(), "repair_shop_id"), 2);
    }

    // A refusal or a failure to send is shown alone; the input stays for the next try.
    void submitFailure_data()
    {
        QTest::addColumn<QByteArray>("answer"); // empty: the connection drops
        QTest::addColumn<QString>("message");   // empty: the API client's own text
        QTest::newRow("refused") << QByteArray(R"({"code":400,"msg":"修理厂已停用"})") << QStringLiteral("修理厂已停用");
        // The prefix "Exception: " is cut off, so the user reads only the server's words.
        QTest::newRow("refused with the prefix") << QByteArray(R"({"code":400,"msg":"Exception: 修理厂已停用"})")
                                                 << QStringLiteral("修理厂已停用");
        QTest::newRow("refused without msg") << QByteArray(R"({"code":500})") << QStringLiteral("提交失败");
        QTest::newRow("unreachable") << QByteArray() << QString();
    }
    void submitFailure()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, message);
        server.on("POST", kReportApi, answer.isEmpty() ? FakeResponse::drop() : FakeResponse::json(answer));
        startAs(QStringLiteral("external_repair"));
        ReportExternalPage* page = openPage();
        QVERIFY(page);
        // A photo is uploaded before the submit fails, so the checks below can show that it is
        // kept along with the typed input.
        queuePick(QStringLiteral("a.jpg"));
        QCoro::waitFor(page->addPhoto());
        fillIn(page, QStringLiteral("日立210"), 0, QStringLiteral("漏油"));
        QCoro::waitFor(page->submit());
        QCOMPARE(snacks.size(), 1);
        // The text for a dropped connection belongs to the API client, so the test asks only that
        // there is one and that it carries no exception prefix.
        if (message.isEmpty())
            QVERIFY(!snacks[0].isEmpty() && !snacks[0].startsWith(QStringLiteral("Exception")));
        else
            QCOMPARE(snacks[0], message);
        QCOMPARE(router->currentPage(), page);
        // The form must be ready for another try: the submitting state is over and the button can
        // be pressed again.
        QVERIFY(!page->isSubmitting());
        QVERIFY(find<QPushButton>(page, "submitButton")->isEnabled());
        QCOMPARE(find<QLineEdit>(page, "vehicleField")->text(), QStringLiteral("日立210"));
        QCOMPARE(page->shopId(), std::optional<qint64>(1));
        QCOMPARE(page->photos(), QStringList{"/uploads/a.jpg"});
        // Never kept for a later resend.
        QCOMPARE(app->offlineQueue().count(), 0);
    }

    // A visitor from the sign-in page: nothing carries a sign-in, a 401 is an ordinary failure,
    // and after the request the sign-in page shows again.
    void visitorFromTheSignInPage()
    {
        startAs(QString());
        QVERIFY(!signedIn());
        QCOMPARE(router->location(), QStringLiteral("/login"));
        auto* button = router->currentPage()->findChild<QPushButton*>(QStringLiteral("externalReportButton"));
        QVERIFY(button);
        // The click opens the form at once, so the router's current page can be read directly
        // after it; the shop list still has to be waited for.
        button->click();
        auto* page = qobject_cast<ReportExternalPage*>(router->currentPage());
        QVERIFY(page);
        QVERIFY(waitUntil([&] { return find<QComboBox>(page, "shopCombo")->isVisibleTo(page); }));
        queuePick(QStringLiteral("a.jpg"));
        QCoro::waitFor(page->addPhoto());
        fillIn(page, QStringLiteral("日立210"), 0, QStringLiteral("漏油"));

        // The 401 is given in the body and as the HTTP status. It must not lead to the sign-in
        // page: the form stays open with its photo.
        server.on("POST", kReportApi, FakeResponse::json(R"({"code":401,"msg":"请先登录"})", 401));
        QCoro::waitFor(page->submit());
        QCOMPARE(snacks, QStringList{QStringLiteral("请先登录")});
        QCOMPARE(router->currentPage(), page);
        QCOMPARE(page->photos(), QStringList{"/uploads/a.jpg"});

        server.on("POST", kReportApi, FakeResponse::json(kReported));
        dropSnacks();
        // Submitted again without touching the form, so the post is built from what was left after
        // the refusal.
        QCoro::waitFor(page->submit());
        QVERIFY(snackReads(QStringLiteral("报修成功，单号：WW202405010040")));
        // The sign-in page lies below the form, so closing the form after the success leads back
        // there.
        QCOMPARE(router->location(), QStringLiteral("/login"));
        QVERIFY(qobject_cast<LoginPage*>(router->currentPage()));
        for (const QString& path : {kShopsApi, kUploadApi, kReportApi}) {
            const QList<FakeRequest> sent = server.requests(path == kShopsApi ? "GET" : "POST", path);
            // Without this check a path that was never called would pass the loop below, having no
            // request to look at.
            QVERIFY2(!sent.isEmpty(), qPrintable(path));
            for (const FakeRequest& r : sent)
                QVERIFY2(!r.hasHeader("Authorization"), qPrintable(path));
        }
        // One refused post and one accepted make two: the 401 did not set off a repeat of its own.
        QCOMPARE(server.count("POST", kReportApi), 2);
    }
};

VARDELO_TEST_MAIN(ReportExternalPageTest)
#include "report_external_page_test.moc"
