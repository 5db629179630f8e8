/*
 * Drives the fault report page in a running program against a fake server, a fake file picker and
 * timers that the test runs out by hand, then checks the form, the notices, the posted requests
 * and the stored draft. The server, picker, router, store and collected notices come from the
 * shared page world, and init() gives them default answers before a test starts. A test first
 * replaces the answers it wants different, then calls startApp() and openPage(). A draft has to be
 * stored between those two calls, because the page restores it while opening. Much of the page's
 * work is asynchronous, so results are either awaited through the page's coroutines or polled.
 */
#include "support/test_main.h"
#include "support/driven_timer.h"
#include "support/held_picture.h"

#include "theme/app_theme.h"
#include "program/routes.h"
#include "services/app_context.h"
#include "pages/repair/report_fault_page.h"
#include "providers/auth_provider.h"
#include "providers/external_repair_provider.h"
#include "providers/repair_provider.h"
#include "program/realtime_bridge.h"
#include "program/root_overlays.h"
#include "services/form_draft.h"
#include "services/preferences.h"
#include "services/form_draft_store.h"
#include "services/network_status.h"
#include "services/offline_queue.h"
#include "state/store.h"
#include "support/page_world.h"
#include "support/wait.h"
#include "utils/json_read.h"
#include "widgets/media_thumbnail.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/snack_bar.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

namespace {

// The id 7 ties three places together: the ending of kDraftId, the user the offline queue reports,
// and this answer. Change them together.
const QByteArray kUser = R"({"code":200,"data":{"id":7,"name":"张师傅","phone":"13800000007","role":"driver"}})";
// Vehicle 2 is under repair and must not be offered.
const QByteArray kVehicles = R"({"code":200,"data":[{"id":1,"plate_number":"蒙K1001","model":"PC200","status":"normal"},)"
                              R"({"id":2,"plate_number":"蒙K1002","model":"ZL50","status":"repairing"},)"
                              R"({"id":3,"plate_number":"蒙K1003","status":"normal"}]})";
// The position in the combo differs from the id: index 0 is shop 3 and index 1 is shop 5. With
// vehicle 1 at index 0, a request that mixed up position, vehicle id and shop id would show in the
// body checks.
const QByteArray kShops = R"({"code":200,"data":[{"id":3,"name":"东城修理厂"},{"id":5,"name":"北山汽修"}]})";
const QByteArray kReported = R"({"code":200,"msg":"ok","data":{"order_no":"R20240501001"}})";
// Ends in the id of the signed-in user. The tests use it both to plant a draft before the page
// opens and to read back what the page saved.
const QString kDraftId = QStringLiteral("repair_fault_7");

// Answers an upload with an address made from the file name that was sent, so "one.jpg" comes back
// as "/uploads/one.jpg" and a test can tell from the page's photos which file went up and in which
// order. The name goes into the JSON text without escaping, so test files need plain names.
FakeResponse uploadAnswer(const FakeRequest& request)
{
    return FakeResponse::json(
        QStringLiteral("{\"code\":200,\"msg\":\"ok\",\"data\":{\"url\":\"/uploads/%1\"}}").arg(request.uploadFileName()).toUtf8());
}

Json bodyOf(const FakeRequest& request)
{
    return jr::parse(request.body);
}

} // namespace

// QObject has to stay the first base, as moc requires. The picture folder lives as long as the
// test object, so a file written for one test stays readable until the whole run ends, and a later
// test using the same name overwrites it.
class ReportFaultPageTest : public QObject, testsupport::PageWorld {
    Q_OBJECT

    QTemporaryDir dir; // photos to pick

    // Writes a plain one-colour JPEG and returns its full path. The format is passed explicitly
    // because Qt would otherwise take it from the suffix, and one test uses the name "three",
    // which has none.
    QString writeImage(const QString& name, QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = dir.filePath(name);
        image.save(path, "JPEG", 90);
        return path;
    }

    // Signs in driver 7 from the stored token and puts the page's router in a window.
    void startApp()
    {
        // The program starts at /home, not on the report page, so that there is a page to return
        // to when a sent report closes the form; submitOutcome() checks for that location.
        start({.features = {registerRepairFeature},
               .routes = {testsupport::pageRoute<ReportFaultPage>(QStringLiteral("/repair/report"))},
               .size = {480, 860},
               .startPath = QStringLiteral("/home"),
               .requestTimeoutMs = 3000,
               .dialogsInRouter = false});
        QVERIFY(signedIn());
    }

    // Opens the page and lets it restore its draft and load both lists.
    ReportFaultPage* openPage()
    {
        // Going through the router, as the program does, lets later checks ask the router whether
        // the page is still open. A failure is handed back as null because QVERIFY contains a bare
        // return, which a function with a result cannot use; the tests check the pointer
        // themselves.
        router->push(QStringLiteral("/repair/report"));
        auto* page = qobject_cast<ReportFaultPage*>(router->currentPage());
        if (!page)
            return nullptr;
        return settle() ? page : nullptr;
    }

    // Searches the whole widget tree below the page by object name, so these names are a contract
    // between the page and its tests. A renamed widget, or one that is not a T, gives null. T may
    // be a base class, which keeps a test independent of the exact button or container type.
    template<class T>
    T* find(ReportFaultPage* page, const char* name)
    {
        return page->findChild<T*>(QLatin1String(name));
    }

    // Picks an entry the way a user does. Qt emits activated() only for user interaction and not
    // for setCurrentIndex(), so the signal is sent by hand; without it, code listening for a
    // user's choice would not run.
    void choose(ReportFaultPage* page, const char* combo, int index)
    {
        auto* box = find<QComboBox>(page, combo);
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
    }

    // Makes the form complete: with the default lists index 0 means vehicle 1 and shop 3. The
    // lists must be loaded already. Setting the text counts as an edit, so a draft save is pending
    // afterwards.
    void fillIn(ReportFaultPage* page, const QString& description)
    {
        choose(page, "vehicleCombo", 0);
        choose(page, "shopCombo", 0);
        find<QPlainTextEdit>(page, "description")->setPlainText(description);
    }

    // Asks the program's draft store, not the page, so it shows what was really saved and not what
    // merely stands in the form. Empty when no draft is stored.
    std::optional<Json> draft() { return app->formDrafts().load(kDraftId); }

    // Saves a picture of the window for a person to look at; it is compared with nothing, and the
    // check is only that the file could be written. Pending events run first so that outstanding
    // layout and paint work is in the picture. Reusing a name overwrites the earlier picture.
    void render(ReportFaultPage* page, const QString& name)
    {
        QCoreApplication::processEvents();
        QVERIFY(window->grab().save(testsupport::outputDir() + QStringLiteral("/report_fault_%1.png").arg(name)));
        Q_UNUSED(page);
    }

private Q_SLOTS:
    void initTestCase() { applyAppTheme(); }

    // Runs before every test and every data row. It leaves the program unstarted, so that a test
    // can still replace an answer with another on() call for the same path before the page asks
    // for it.
    void init()
    {
        clearServer();
        // The stored token has to be there before startApp(), which signs in from it and then
        // fetches the user.
        platform.secureStorage.values.insert(QStringLiteral("jwt_token"), QStringLiteral("tok-7"));
        // Picks left over from an earlier test would otherwise be handed to the next one, as
        // answers are queued and taken in order.
        platform.filePicker.answers.clear();
        platform.filePicker.cameraPhoto.reset();
        server.on("GET", QStringLiteral("/api/auth/userinfo"), FakeResponse::json(kUser));
        server.on("GET", QStringLiteral("/api/vehicles"), FakeResponse::json(kVehicles));
        server.on("GET", QStringLiteral("/api/external-repair/shops"), FakeResponse::json(kShops));
        server.onHandler("POST", QStringLiteral("/api/upload/single"), uploadAnswer);
        server.on("POST", QStringLiteral("/api/repair/report"), FakeResponse::json(kReported));
    }

    // Qt Test calls this after a failed test too, so the next one does not begin with a program
    // still running.
    void cleanup() { stop(); }

    void offersNormalVehiclesAndShops()
    {
        startApp();
        ReportFaultPage* page = openPage();
        QVERIFY(page);
        auto* vehicles = find<QComboBox>(page, "vehicleCombo");
        // isVisibleTo() asks whether the widget would show if the page did, so the result does not
        // depend on the window being on screen.
        QVERIFY(vehicles->isVisibleTo(page));
        QStringList labels;
        for (int i = 0; i < vehicles->count(); ++i)
            labels << vehicles->itemText(i);
        // Vehicle 2 is left out, and vehicle 3, which has no model, is labelled with its plate
        // alone and no empty brackets.
        QCOMPARE(labels, (QStringList{QStringLiteral("蒙K1001 (PC200)"), QStringLiteral("蒙K1003")}));
        // Nothing is preselected, so a report cannot go out for a vehicle the user did not choose.
        QCOMPARE(vehicles->currentIndex(), -1);
        auto* shops = find<QComboBox>(page, "shopCombo");
        QCOMPARE(shops->count(), 2);
        QCOMPARE(shops->itemText(1), QStringLiteral("北山汽修"));
        QCOMPARE(shops->placeholderText(), QStringLiteral("请选择修理厂"));
        QVERIFY(!find<QWidget>(page, "shopFailure")->isVisibleTo(page));
        QVERIFY(snacks.isEmpty());
        // Opening the page and filling its lists is not an edit, so no draft may appear.
        QVERIFY(!draft());
        render(page, QStringLiteral("empty"));

        // Only repairing vehicles: the notice instead of a choice.
        server.on("GET", QStringLiteral("/api/vehicles"),
                  FakeResponse::json(R"({"code":200,"data":[{"id":2,"plate_number":"蒙K1002","status":"repairing"}]})"));
        // Invalidating the provider makes the open page fetch the list again and follow the new
        // answer without being reopened. The fetch is asynchronous, hence the polling check after
        // it.
        store->invalidate(vehicleListProvider);
        QTRY_VERIFY(find<QLabel>(page, "noVehicles")->isVisibleTo(page));
        QCOMPARE(find<QLabel>(page, "noVehicles")->text(), QStringLiteral("暂无可用的正常状态车辆"));
    }

    // A failed list is not stuck: "重试" and the network's return both fetch it again.
    void failedListsCanBeRetried_data()
    {
        QTest::addColumn<bool>("byNetwork");
        QTest::newRow("retry buttons") << false;
        QTest::newRow("network back") << true;
    }
    void failedListsCanBeRetried()
    {
        QFETCH(bool, byNetwork);
        // One refusal carries a message and the other does not: the vehicle error shows its fixed
        // text followed by the server's, while the shop error falls back to the fixed text alone.
        server.on("GET", QStringLiteral("/api/vehicles"), FakeResponse::json(R"({"code":500,"msg":"车辆服务维护中"})"));
        server.on("GET", QStringLiteral("/api/external-repair/shops"), FakeResponse::json(R"({"code":500})"));
        startApp();
        ReportFaultPage* page = openPage();
        QVERIFY(page);
        QVERIFY(find<QLabel>(page, "vehicleError")->isVisibleTo(page));
        QCOMPARE(find<QLabel>(page, "vehicleError")->text(), QStringLiteral("加载车辆失败: 车辆服务维护中"));
        QVERIFY(find<QWidget>(page, "shopFailure")->isVisibleTo(page));
        QCOMPARE(find<QLabel>(page, "shopError")->text(), QStringLiteral("加载修理厂失败"));
        QVERIFY(!find<QWidget>(page, "shopSection")->isVisibleTo(page));
        render(page, QStringLiteral("lists_failed"));
        // With both lists missing, submit() still answers with the first check, the one for the
        // vehicle.
        QCoro::waitFor(page->submit());
        QCOMPARE(snacks.value(0), QStringLiteral("请选择车辆"));

        // The good answers must be in place before the retry starts, or the second fetch would
        // fail like the first.
        server.on("GET", QStringLiteral("/api/vehicles"), FakeResponse::json(kVehicles));
        server.on("GET", QStringLiteral("/api/external-repair/shops"), FakeResponse::json(kShops));
        if (byNetwork) {
            // The failure comes first so that the success is a return from offline to online,
            // which is the change that makes the page fetch its failed lists again.
            app->networkStatus().markFailure();
            app->networkStatus().markSuccess();
        } else {
            find<QPushButton>(page, "vehicleRetry")->click();
            find<QPushButton>(page, "shopRetry")->click();
        }
        QTRY_VERIFY(find<QComboBox>(page, "vehicleCombo")->isVisibleTo(page));
        QTRY_VERIFY(find<QWidget>(page, "shopSection")->isVisibleTo(page));
        QVERIFY(!find<QWidget>(page, "shopFailure")->isVisibleTo(page));
        QCOMPARE(find<QComboBox>(page, "vehicleCombo")->count(), 2);
    }

    // Each row is a stored draft and what the page should make of it. The notice depends on
    // whether the stored draft holds anything, not on whether every value could be used.
    void restoresDraft_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("notice");
        QTest::addColumn<int>("vehicleIndex"); // in the combo; -1 none
        QTest::addColumn<qint64>("vehicleId"); // selected; 0 none
        QTest::addColumn<QString>("shop");     // shown
        QTest::addColumn<QString>("description");
        QTest::addColumn<int>("photos");
        QTest::newRow("only a shop") << QByteArray(R"({"vehicleId":null,"shopId":5,"description":"","photos":[]})") << true
                                     << -1 << qint64(0) << QStringLiteral("北山汽修") << QString() << 0;
        // A draft whose fields are all null or empty counts as none, so the user is told nothing.
        QTest::newRow("empty draft") << QByteArray(R"({"vehicleId":null,"shopId":null,"description":"","photos":[]})")
                                     << false << -1 << qint64(0) << QString() << QString() << 0;
        // Vehicle 2 exists but is not offered, so the choice is dropped while the description
        // survives.
        QTest::newRow("vehicle under repair") << QByteArray(R"({"vehicleId":2,"shopId":null,"description":"漏油","photos":[]})")
                                              << true << -1 << qint64(0) << QString() << QStringLiteral("漏油") << 0;
        // Vehicle 3 sits at index 1 because vehicle 2 is not in the combo. The leading spaces of
        // the description are kept, and a photo still waiting on the device counts like an
        // uploaded one.
        QTest::newRow("whole draft")
            << QByteArray("{\"vehicleId\":3,\"shopId\":3,\"description\":\"  刹车异响\",\"photos\":[\"/uploads/a.jpg\",\"local://1_2.jpg\"]}")
            << true << 1 << qint64(3) << QStringLiteral("东城修理厂") << QStringLiteral("  刹车异响") << 2;
        // Ids that are no whole numbers are no vehicle and no shop (3.0 is not 3, "3" is no id),
        // nor is one beyond an id wrapped into one; a description or photo that is no text is
        // left out.
        QTest::newRow("ids of another kind")
            << QByteArray(R"({"vehicleId":3.0,"shopId":"3","description":5,"photos":[7,"/uploads/a.jpg",null]})") << true
            << -1 << qint64(0) << QString() << QString() << 1;
        // The vehicle id here is 2^64 - 1, which would become -1 if it were forced into a signed
        // 64-bit id. The shop id 3.9 must not be cut down to 3, and photos given as an object
        // instead of a list yield none.
        QTest::newRow("ids beyond an id")
            << QByteArray(R"({"vehicleId":18446744073709551615,"shopId":3.9,"description":"漏油","photos":{}})") << true
            << -1 << qint64(0) << QString() << QStringLiteral("漏油") << 0;
    }
    void restoresDraft()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, notice);
        QFETCH(int, vehicleIndex);
        QFETCH(qint64, vehicleId);
        QFETCH(QString, shop);
        QFETCH(QString, description);
        QFETCH(int, photos);
        startApp();
        // The store belongs to the running program, so this comes after startApp(); the page reads
        // the draft while opening, so it comes before openPage().
        app->formDrafts().save(kDraftId, jr::parse(stored));
        ReportFaultPage* page = openPage();
        QVERIFY(page);
        QSignalSpy saves(page, &ReportFaultPage::draftSaved);
        QCOMPARE(snacks, notice ? QStringList{QStringLiteral("已恢复上次未提交的报修草稿")} : QStringList());
        if (notice)
            QCOMPARE(OverlayHost::of(window.get())->snackBars()->current()->durationMs(), 4000);
        QCOMPARE(find<QComboBox>(page, "vehicleCombo")->currentIndex(), vehicleIndex);
        // No selection is mapped to 0, the value the data rows use for it.
        QCOMPARE(page->selectedVehicleId().value_or(0), vehicleId);
        QCOMPARE(find<QComboBox>(page, "shopCombo")->currentText(), shop);
        QCOMPARE(find<QPlainTextEdit>(page, "description")->toPlainText(), description);
        // Only text entries count: [7,"/uploads/a.jpg",null] gives one photo, and the thumbnails
        // have to match that number.
        QCOMPARE(page->photos().size(), photos);
        QCOMPARE(page->findChildren<MediaThumbnail*>().size(), photos);
        // Putting the draft back is no edit.
        QVERIFY(!page->isDraftSavePending());
        QCOMPARE(saves.count(), 0);
        // One row only, since every row would write to the same picture file.
        if (QTest::currentDataTag() == QByteArray("whole draft"))
            render(page, QStringLiteral("restored"));
    }

    // Typing that never pauses half a second still reaches the disk: the longest wait runs from
    // the first unsaved key and no later key starts it over; once it is up, the file on disk
    // (read apart from the program) holds what was typed while the typing goes on.
    void steadyTypingIsOnDiskWithinSeconds()
    {
        startApp();
        ReportFaultPage* page = openPage();
        QVERIFY(page);
        auto* description = find<QPlainTextEdit>(page, "description");
        description->setFocus();
        auto* longest = page->findChild<QTimer*>(QStringLiteral("draftLongestWait"));
        QVERIFY(longest);
        QVERIFY(longest->isSingleShot());
        // The upper bound on how much typing can be lost: at most five seconds' worth, however
        // steadily the user types.
        QVERIFY(longest->interval() <= 5000);
        // Opens the settings file by its path and digs the description out of the stored JSON
        // text. A missing key reads as an empty string, which is no JSON object, so an empty
        // result means that no description has been written yet.
        const auto onDisk = [this]() -> QString {
            QSettings file(app->preferences().filePath(), QSettings::IniFormat);
            const Json stored = jr::tryParse(file.value(FormDraftStore::keyFor(kDraftId)).toString().toUtf8());
            return stored.is_object() ? jr::textOr(stored, "description") : QString();
        };
        // Key_A without a modifier types a small "a". This first unsaved key is what starts the
        // longest wait.
        QTest::keyClick(description, Qt::Key_A);
        QVERIFY(longest->isActive());
        // Created after the first key, so that it counts only what later keys do to the timer; the
        // count must stay 0.
        testsupport::TimerStops restarts(longest);
        // Keys closer together than half a second (the quiet wait never runs out between them).
        for (const QChar c : QStringLiteral("bcdefghij"))
            QTest::keyClicks(description, QString(c));
        QCOMPARE(restarts.count(), 0);
        QVERIFY(longest->isActive());
        QVERIFY(onDisk().isEmpty());
        // Runs the timer out at once instead of waiting for its interval, which keeps the test
        // quick and independent of machine load.
        testsupport::runOut(longest);
        QCOMPARE(onDisk(), QStringLiteral("abcdefghij"));
        // The save has to clear the pending state, since the next key counts as a first unsaved
        // one and starts the longest wait again only then.
        QVERIFY(!page->isDraftSavePending());
        // The typing goes on: the next stretch is written the same way.
        QTest::keyClicks(description, QStringLiteral("k"));
        QVERIFY(longest->isActive());
        testsupport::runOut(longest);
        QCOMPARE(onDisk(), QStringLiteral("abcdefghijk"));
    }

    // Three photos picked at once, 提交 pressed as soon as the first thumbnail shows while the
    // second is still being read: the report is refused, and once the pick is done one report
    // carries all three.
    void submitWaitsForTheWholePick()
    {
        QFile source(writeImage(QStringLiteral("source.jpg"), QSize(300, 200)));
        QVERIFY(source.open(QIODevice::ReadOnly));
        // The held file gets the bytes of a real picture, so once released it decodes and uploads
        // like its neighbours.
        testsupport::HeldPicture second(dir.filePath(QStringLiteral("two.jpg")), source.readAll());
        QVERIFY(second.made());
        // One list is the result of one visit to the picker, so these three pictures form a single
        // pick.
        platform.filePicker.answers << QList<FilePicker::Picked>{
            FilePicker::Picked{writeImage(QStringLiteral("one.jpg"), QSize(300, 200)), QString(), 0},
            FilePicker::Picked{second.path(), QString(), 0},
            FilePicker::Picked{writeImage(QStringLiteral("three.jpg"), QSize(300, 200)), QString(), 0}};
        startApp();
        ReportFaultPage* page = openPage();
        QVERIFY(page);
        // The form is complete before the pick, so the unfinished photos are the only thing that
        // can stop the report.
        fillIn(page, QStringLiteral("发动机异响"));
        // Clicked rather than awaited: the pick cannot finish while the second picture is held, so
        // waiting for it here would never end.
        find<QAbstractButton>(page, "galleryButton")->click();
        // Both conditions together mark the gap between two uploads: the first photo is in and the
        // second has not been sent yet. A check that looked only at running uploads would let the
        // report through here.
        QVERIFY(waitUntil([&] { return page->photos().size() == 1 && second.isBeingRead(); }));
        QCoro::waitFor(page->submit());
        QVERIFY(snackReads(QStringLiteral("照片上传中，请稍候")));
        // Gives a wrongly started report time to reach the server before the requests are counted.
        QVERIFY(settle());
        QCOMPARE(server.requests("POST", QStringLiteral("/api/repair/report")).size(), 0);

        second.release();
        QVERIFY(waitUntil([&] { return page->photos().size() == 3; }));
        QCoro::waitFor(page->submit());
        const QList<FakeRequest> reports = server.requests("POST", QStringLiteral("/api/repair/report"));
        QCOMPARE(reports.size(), 1);
        // A braced list of three strings makes a JSON array, so this compares the photos and their
        // order with those picked.
        QCOMPARE(bodyOf(reports[0])["fault_images"],
                 (Json{"/uploads/one.jpg", "/uploads/two.jpg", "/uploads/three.jpg"}));
    }

    // Keystrokes within half a second save once, half a second after the last; the edits of the
    // last half second are kept when the page closes.
    void draftFollowsEdits()
    {
        startApp();
        ReportFaultPage* page = openPage();
        QVERIFY(page);
        QSignalSpy saves(page, &ReportFaultPage::draftSaved);
        auto* description = find<QPlainTextEdit>(page, "description");
        description->setFocus();
        // The draft's timer, driven by the test: its half second is checked by its interval and
        // its restarts, and run out when the test wants the save.
        auto* timer = page->findChild<QTimer*>(QStringLiteral("draftTimer"));
        QVERIFY(timer);
        testsupport::TimerStops restarts(timer);
        QTest::keyClicks(description, QStringLiteral("abc"));
        QVERIFY(page->isDraftSavePending());
        QCOMPARE(saves.count(), 0);
        QVERIFY(!draft());
        QVERIFY(restarts.count() >= 2 && timer->isActive()); // each key after the first started it over
        QVERIFY(timer->isSingleShot());
        QCOMPARE(timer->interval(), DraftTimer::kQuietMs);
        testsupport::runOut(timer);
        // The save may finish while the timer is run out or shortly after. wait() only sees
        // signals that come later, so the count is looked at first.
        QVERIFY(saves.count() == 1 || saves.wait());
        QCOMPARE(saves.count(), 1);
        QVERIFY(!page->isDraftSavePending());
        QCOMPARE(jr::textOr(*draft(), "description"), QStringLiteral("abc"));

        // Index 1 is shop 5, the id expected in the stored draft further down.
        choose(page, "shopCombo", 1);
        QTest::keyClicks(description, QStringLiteral("d"));
        QVERIFY(page->isDraftSavePending());
        // The page is closed while the save is still pending, so "abcd" can only be stored by the
        // closing itself.
        QVERIFY(router->pop());
        QTRY_VERIFY(!router->currentPage() || !qobject_cast<ReportFaultPage*>(router->currentPage()));
        QTRY_COMPARE(jr::textOr(draft().value_or(Json::object()), "description"), QStringLiteral("abcd"));
        QCOMPARE(jr::intOr(*draft(), "shopId"), 5);
        // A vehicle that was never chosen is stored as null.
        QVERIFY(jr::member(*draft(), "vehicleId")->is_null());
    }

    void galleryPhotosUploadOneAfterAnother()
    {
        // The first upload is held until the submit was refused; then each answer comes late.
        const auto first = FakeGate::create();
        // Replaces the upload handler from init(). Only "one.jpg" waits at the gate; the others
        // get no gate, just the delay.
        server.onHandler("POST", QStringLiteral("/api/upload/single"), [first](const FakeRequest& r) {
            // delay is the subject: a gap of at least the delay between arrivals shows each upload waited for the answer before it; load only widens it
            return uploadAnswer(r).heldBy(r.uploadFileName() == u"one.jpg" ? first : nullptr).withDelay(150);
        });
        // The picker gives no display names: the upload names come from the paths.
        platform.filePicker.answers << QList<FilePicker::Picked>{
            FilePicker::Picked{writeImage(QStringLiteral("one.jpg"), QSize(200, 100)), QString(), 0},
            FilePicker::Picked{writeImage(QStringLiteral("wide.jpg"), QSize(2400, 1200)), QString(), 0},
            FilePicker::Picked{writeImage(QStringLiteral("three"), QSize(200, 100)), QString(), 0}};
        startApp();
        ReportFaultPage* page = openPage();
        QVERIFY(page);
        auto* submit = find<QPushButton>(page, "submitButton");
        QVERIFY(submit->isEnabled());
        find<QAbstractButton>(page, "galleryButton")->click();
        QTRY_COMPARE(page->uploadsInProgress(), 1);
        QVERIFY(!submit->isEnabled());
        fillIn(page, QStringLiteral("发动机异响"));
        // submit() is called directly because the button is disabled at this point; the method has
        // to refuse on its own as well.
        QCoro::waitFor(page->submit());
        QCOMPARE(snacks.value(0), QStringLiteral("照片上传中，请稍候"));
        first->open();
        QTRY_COMPARE(page->photos().size(), 3);
        QTRY_VERIFY(submit->isEnabled());

        const QList<FakeRequest> sent = server.requests("POST", QStringLiteral("/api/upload/single"));
        QCOMPARE(sent.size(), 3);
        // Each answer takes at least 150 ms, and 140 leaves a little room for timing differences.
        // Uploads sent side by side would arrive almost together and fail this.
        QVERIFY(sent[1].receivedAtMs - sent[0].receivedAtMs >= 140);
        QVERIFY(sent[2].receivedAtMs - sent[1].receivedAtMs >= 140);
        // The file "three" was picked without a suffix and is uploaded as "three.jpg". The order
        // is that of the pick.
        QCOMPARE(page->photos(), (QStringList{QStringLiteral("/uploads/one.jpg"), QStringLiteral("/uploads/wide.jpg"),
                                              QStringLiteral("/uploads/three.jpg")}));
        // The large picture is scaled down before it is sent, keeping its proportions: 2400 x 1200
        // times 0.8 is 1920 x 960.
        QCOMPARE(QImage::fromData(sent[1].uploadFileBytes(), "JPEG").size(), QSize(1920, 960));
        QCOMPARE(page->findChildren<MediaThumbnail*>().size(), 3);
        // The draft is saved after the quiet wait and not with the upload, so the stored list is
        // polled until it catches up.
        QTRY_COMPARE(jr::textListOr(draft().value_or(Json::object()), "photos"), page->photos());
        render(page, QStringLiteral("filled"));

        // Removing a photo takes it out of the form and the draft.
        auto* remove = page->findChild<MediaThumbnail*>(QStringLiteral("photo_1"))->findChild<QAbstractButton*>();
        QVERIFY(remove);
        QTest::mouseClick(remove, Qt::LeftButton);
        // No overlay opens, so the photo goes without a confirmation question and the list can be
        // checked right after the click.
        QVERIFY(OverlayHost::of(window.get())->entries().isEmpty());
        QCOMPARE(page->photos(), (QStringList{QStringLiteral("/uploads/one.jpg"), QStringLiteral("/uploads/three.jpg")}));
        QTRY_COMPARE(jr::textListOr(draft().value_or(Json::object()), "photos"), page->photos());
    }

    void cameraPhotoUpload_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("uploaded") << QByteArray() << QString();
        QTest::newRow("refused") << QByteArray(R"({"code":400,"msg":"文件类型不支持"})")
                                 << QStringLiteral("上传照片失败: 文件类型不支持");
    }
    void cameraPhotoUpload()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, message);
        // An empty answer in the row means that the upload handler from init() stays in place and
        // accepts the photo.
        if (!answer.isEmpty())
            server.on("POST", QStringLiteral("/api/upload/single"), FakeResponse::json(answer));
        // The picker offers the display name "shot.jpg", yet the upload is expected under a name
        // beginning with "camera_", so a camera photo is named by the program and not by the
        // picker.
        platform.filePicker.cameraPhoto =
            FilePicker::Picked{writeImage(QStringLiteral("shot.jpg"), QSize(1600, 1200)), QStringLiteral("shot.jpg"), 0};
        startApp();
        ReportFaultPage* page = openPage();
        QVERIFY(page);
        QCoro::waitFor(page->addFromCamera());
        const QList<FakeRequest> sent = server.requests("POST", QStringLiteral("/api/upload/single"));
        QCOMPARE(sent.size(), 1);
        // Never uploaded nameless.
        QVERIFY2(sent[0].uploadFileName().startsWith(QStringLiteral("camera_")), qPrintable(sent[0].uploadFileName()));
        // Camera pictures come out smaller than gallery ones: 1600 x 1200 times 0.6 is 960 x 720.
        QCOMPARE(QImage::fromData(sent[0].uploadFileBytes(), "JPEG").size(), QSize(960, 720)); // watermarked
        if (message.isEmpty()) {
            QCOMPARE(page->photos(), QStringList{QStringLiteral("/uploads/") + sent[0].uploadFileName()});
            QVERIFY(snacks.isEmpty());
        } else {
            QVERIFY(page->photos().isEmpty());
            QCOMPARE(snacks, QStringList{message});
        }
        // The count must return to 0 after a refusal too, since the page disables its submit
        // button while an upload is running.
        QCOMPARE(page->uploadsInProgress(), 0);
    }

    // The checks come in this order, and none of them posts anything.
    void submitChecks_data()
    {
        QTest::addColumn<int>("filled"); // 0 nothing, 1 vehicle, 2 + shop, 3 + description
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("message");
        QTest::newRow("no vehicle") << 0 << QString() << QStringLiteral("请选择车辆");
        QTest::newRow("no shop") << 1 << QString() << QStringLiteral("请选择修理厂");
        // A description made of blanks and a line break is text, but it counts as empty once
        // trimmed.
        QTest::newRow("spaces only") << 3 << QStringLiteral("   \n ") << QStringLiteral("请填写故障描述");
    }
    void submitChecks()
    {
        QFETCH(int, filled);
        QFETCH(QString, description);
        QFETCH(QString, message);
        startApp();
        ReportFaultPage* page = openPage();
        QVERIFY(page);
        if (filled >= 1)
            choose(page, "vehicleCombo", 0);
        if (filled >= 2)
            choose(page, "shopCombo", 0);
        find<QPlainTextEdit>(page, "description")->setPlainText(description);
        QCoro::waitFor(page->submit());
        // Comparing the whole list shows that checking stops at the first gap: with nothing filled
        // in, the vehicle message is the only one.
        QCOMPARE(snacks, QStringList{message});
        QCOMPARE(server.count("POST", QStringLiteral("/api/repair/report")), 0);
        QCOMPARE(qobject_cast<ReportFaultPage*>(router->currentPage()), page);
    }

    void submitOutcome_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("closes");
        QTest::newRow("created") << kReported << QStringLiteral("已提交（弱网时会自动补传）") << true;
        // Code 202 counts as success just like 200, with the same notice and the same closing of
        // the page.
        QTest::newRow("accepted") << QByteArray(R"({"code":202,"msg":"已受理"})") << QStringLiteral("已提交（弱网时会自动补传）")
                                  << true;
        // The "Exception: " prefix in the server's text is removed before the user sees it.
        QTest::newRow("refused") << QByteArray(R"({"code":400,"msg":"Exception: 该车辆已有未完成的报修"})")
                                 << QStringLiteral("该车辆已有未完成的报修") << false;
        QTest::newRow("refused without msg") << QByteArray(R"({"code":500})") << QStringLiteral("报修失败") << false;
    }
    void submitOutcome()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, message);
        QFETCH(bool, closes);
        server.on("POST", QStringLiteral("/api/repair/report"), FakeResponse::json(answer));
        startApp();
        // Planting a draft gives the form an uploaded photo without going through the picker.
        app->formDrafts().save(kDraftId, jr::parse(R"({"vehicleId":null,"shopId":null,"description":"","photos":["/uploads/p.jpg"]})"));
        ReportFaultPage* page = openPage();
        QVERIFY(page);
        // Restoring the draft has shown its own notice; dropping it leaves only the message from
        // submit() for the comparison below.
        dropSnacks();
        // The blanks around the text tell two rules apart: the posted description is trimmed,
        // while the draft kept after a refusal still has them.
        fillIn(page, QStringLiteral("  刹车异响 "));
        QVERIFY(page->isDraftSavePending());
        QCoro::waitFor(page->submit());

        const QList<FakeRequest> posts = server.requests("POST", QStringLiteral("/api/repair/report"));
        QCOMPARE(posts.size(), 1);
        const Json body = bodyOf(posts[0]);
        // These ids come from the entries at index 0: vehicle 1 and shop 3.
        QCOMPARE(jr::intOr(body, "vehicle_id"), 1);
        QCOMPARE(jr::textOr(body, "fault_description"), QStringLiteral("刹车异响"));
        QCOMPARE(jr::textListOr(body, "fault_images"), QStringList{QStringLiteral("/uploads/p.jpg")});
        QCOMPARE(jr::intOr(body, "repair_shop_id"), 3);
        QVERIFY(!posts[0].header("Idempotency-Key").isEmpty());
        QCOMPARE(snacks, QStringList{message});
        if (closes) {
            QTRY_VERIFY(!qobject_cast<ReportFaultPage*>(router->currentPage()));
            QCOMPARE(router->location(), QStringLiteral("/home"));
            // Cleared, and the pending edit is not written back when the page goes.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // Pages waiting for deletion have just been destroyed, so a save made on closing would
            // already be visible here.
            QVERIFY(!draft());
        } else {
            QCOMPARE(qobject_cast<ReportFaultPage*>(router->currentPage()), page);
            // A refused report has to leave the form usable: no longer submitting, and with the
            // button enabled again.
            QVERIFY(!page->isSubmitting());
            QVERIFY(find<QPushButton>(page, "submitButton")->isEnabled());
            // Kept as typed, for the next try.
            QTRY_COMPARE(jr::textOr(draft().value_or(Json::object()), "description"), QStringLiteral("  刹车异响 "));
        }
    }

    // On a dead network the report is queued and counts as sent; once the server answers
    // again the queue delivers it once, with its first key and the photos uploaded.
    void offlineReportIsQueuedThenDelivered()
    {
        startApp();
        // The program's own bridge: it loads the queue for the signed-in user and flushes it.
        const std::unique_ptr<RealtimeBridge> bridge(createRealtimeBridge(*store));
        OfflineQueue* queue = &app->offlineQueue();
        // The queue must know its user before the report is made, and the bridge sets that some
        // time after it is created.
        QTRY_COMPARE(queue->currentUserId(), std::optional<qint64>(7));

        // Two separate answers, one for each of the two gallery visits: the first happens while
        // the server answers, the second after it has gone.
        platform.filePicker.answers << QList<FilePicker::Picked>{
            FilePicker::Picked{writeImage(QStringLiteral("before.jpg"), QSize(200, 100)), QStringLiteral("before.jpg"), 0}};
        platform.filePicker.answers << QList<FilePicker::Picked>{
            FilePicker::Picked{writeImage(QStringLiteral("during.jpg"), QSize(200, 100)), QStringLiteral("during.jpg"), 0}};
        ReportFaultPage* page = openPage();
        QVERIFY(page);
        QCoro::waitFor(page->addFromGallery());
        QCOMPARE(page->photos(), QStringList{QStringLiteral("/uploads/before.jpg")});

        // The network goes: the next photo is kept on the device, without a notice here.
        server.on("POST", QStringLiteral("/api/upload/single"), FakeResponse::drop());
        server.on("POST", QStringLiteral("/api/repair/report"), FakeResponse::drop());
        QCoro::waitFor(page->addFromGallery());
        QCOMPARE(page->photos().size(), 2);
        QVERIFY(page->photos()[1].startsWith(QStringLiteral("local://")));
        QVERIFY(snacks.isEmpty());
        fillIn(page, QStringLiteral("液压管爆裂"));
        QCoro::waitFor(page->submit());
        QCOMPARE(snacks, QStringList{QStringLiteral("已提交（弱网时会自动补传）")});
        QTRY_VERIFY(!qobject_cast<ReportFaultPage*>(router->currentPage()));
        QVERIFY(!draft());
        QCOMPARE(queue->count(), 1);
        // Remembered so that the later delivery can be compared with the key the report was queued
        // under.
        const QByteArray key = queue->entries().first().key().toUtf8();
        QVERIFY(!key.isEmpty());

        // The server is back; the first answer it gives brings the network flag back.
        server.onHandler("POST", QStringLiteral("/api/upload/single"), uploadAnswer);
        server.on("POST", QStringLiteral("/api/repair/report"), FakeResponse::json(kReported));
        // Attempts that ended in a dropped connection were recorded by the server as well. Their
        // number is not assumed, only that the delivery adds exactly one.
        const int attempts = server.count("POST", QStringLiteral("/api/repair/report"));
        QVERIFY(!app->networkStatus().isOnline());
        // Any request that gets an answer will do. It turns the network flag back to online, on
        // which the bridge flushes the queue, so nothing here calls the queue directly.
        QCoro::waitFor(app->http().get(QStringLiteral("/vehicles")));
        QTRY_COMPARE(queue->count(), 0);

        const QList<FakeRequest> posts = server.requests("POST", QStringLiteral("/api/repair/report"));
        QCOMPARE(posts.size(), attempts + 1);
        // The direct attempts and the queued delivery must share one key, so that a server that
        // had received an earlier attempt could recognise the repeat.
        for (const FakeRequest& r : posts)
            QCOMPARE(r.header("Idempotency-Key"), key);
        const Json body = bodyOf(posts.last());
        const QStringList images = jr::textListOr(body, "fault_images");
        QCOMPARE(images.size(), 2);
        QCOMPARE(images[0], QStringLiteral("/uploads/before.jpg"));
        QVERIFY2(images[1].startsWith(QStringLiteral("/uploads/")) && images[1].endsWith(QStringLiteral(".jpg")),
                 qPrintable(images[1]));
        QCOMPARE(jr::textOr(body, "fault_description"), QStringLiteral("液压管爆裂"));
    }
};

// Supplies the program's entry point for this class. The class is declared in a .cpp file, so its
// moc output has to be included here, after the declaration.
VARDELO_TEST_MAIN(ReportFaultPageTest)
#include "report_fault_page_test.moc"
