/*
 * Drives MidCheckPage through a router and a fake server, checking what it shows, what it posts
 * and which snack messages appear. init() resets the harness and installs default answers before
 * each test; a test that needs other first answers replaces them before startApp(), because the
 * page reads the vehicles and today's vehicle as it opens. openPage() then returns the settled
 * page, fill() completes the form, and submit() is judged by the shared snacks list and the
 * requests the server recorded.
 */
#include "support/test_main.h"

#include "check_page_helpers.h"

#include "theme/app_theme.h"
#include "services/app_context.h"
#include "pages/inspection/answer_chips.h"
#include "pages/inspection/mid_check_page.h"
#include "providers/auth_provider.h"
#include "providers/inspection_provider.h"
#include "services/offline_queue.h"
#include "state/store.h"
#include "support/fake_platform.h"
#include "support/fake_server/fake_server.h"
#include "support/wait.h"
#include "utils/json_read.h"
#include "widgets/media_section.h"
#include "widgets/media_thumbnail.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/snack_bar.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

namespace {

// The ids are not positions: id 3 sits at index 1. That vehicle has no type, so its label ends in
// "(-)".
const QByteArray kMidVehicles = R"({"code":200,"data":[)"
                                R"({"id":1,"plate_number":"蒙K1001","vehicle_type":"挖掘机"},)"
                                R"({"id":3,"plate_number":"蒙K3003"}]})";
// An empty object stands for a day without a vehicle, which the page takes without a message.
const QByteArray kMidNoToday = R"({"code":200,"data":{}})";
const QString kMidPath = QStringLiteral("/api/inspection/mid-check");
const QString kMidVehiclesPath = QStringLiteral("/api/inspection/my-vehicles");
const QString kMidTodayPath = QStringLiteral("/api/inspection/today-vehicle");

// Object names in the order in which submit() checks the answers. The position is the row number
// used throughout: 0 is the risk question, 3 the warning line, 5 the cross operation.
const char* const kMidRows[] = {"riskIdentifyRow", "safetyBriefingRow", "workPermitRow",
                                "warningLineRow",  "radioCheckRow",     "crossOperationRow"};

} // namespace

// One harness serves all the tests, so init() and cleanup() are what keep them apart.
class MidCheckPageTest : public QObject {
    Q_OBJECT

    CheckPageHarness h;
    // Bound to members of h, which therefore has to be declared before them.
    FakeServer& server = h.server;
    QStringList& snacks = h.snacks;

    // Registers a single route whose factory builds the page under test; nothing is opened until
    // the router is pushed.
    void startApp()
    {
        QVERIFY(h.start(QStringLiteral("/inspection/mid-check"),
                        [](const PageContext& ctx) -> QWidget* { return new MidCheckPage(ctx); }));
    }

    // Opens the page and lets its two first reads answer.
    MidCheckPage* openPage()
    {
        // Taken before the push, so that an earlier read of the same path cannot satisfy the wait
        // below.
        const int before = server.count("GET", kMidTodayPath);
        h.router->push(QStringLiteral("/inspection/mid-check"));
        // A null result, here or after a failed wait, is left to the caller's QVERIFY(page).
        auto* page = qobject_cast<MidCheckPage*>(h.router->currentPage());
        if (!page)
            return nullptr;
        if (!server.waitFor([this, before] { return server.count("GET", kMidTodayPath) > before; }) || !h.settle())
            return nullptr;
        return page;
    }

    QComboBox* combo(MidCheckPage* page) { return page->findChild<QComboBox*>(QStringLiteral("vehicleCombo")); }
    QLineEdit* line(MidCheckPage* page, const char* name) { return page->findChild<QLineEdit*>(QLatin1String(name)); }
    // `row` indexes kMidRows, so it must be 0 to 5. In the row returned, chip 0 is "是" and chip 1
    // is "否".
    AnswerChips* chips(MidCheckPage* page, int row)
    {
        return page->findChild<YesNoRow*>(QLatin1String(kMidRows[row]))->chips();
    }

    // Holds only real entries; the placeholder shown at index -1 is not among them.
    QStringList comboTexts(MidCheckPage* page)
    {
        QStringList out;
        for (int i = 0; i < combo(page)->count(); ++i)
            out << combo(page)->itemText(i);
        return out;
    }

    // The vehicle, both required texts and `answered` rows with "是".
    void fill(MidCheckPage* page, int answered)
    {
        // Takes the vehicle's id, not its place in the list.
        page->chooseVehicle(1);
        // The blanks around the text are deliberate input: the posted body must lose them, while a
        // refused form must still show them.
        line(page, "workLocation")->setText(QStringLiteral(" 3号矿坑 "));
        line(page, "siteSupervisor")->setText(QStringLiteral("王工"));
        // Clicks toggle, so this expects rows that have no answer yet; a row already at "是" would
        // be cleared. `answered` may be at most 6, the length of kMidRows.
        for (int row = 0; row < answered; ++row)
            QTest::mouseClick(chips(page, row)->chip(0), Qt::LeftButton);
    }

    void render(const QString& name)
    {
        // Lets pending layout and painting finish before the window is grabbed. A picture that
        // cannot be written fails the test.
        QCoreApplication::processEvents();
        QVERIFY(h.window->grab().save(testsupport::outputDir() + QStringLiteral("/mid_check_%1.png").arg(name)));
    }

private Q_SLOTS:
    void initTestCase() { applyAppTheme(); }

    void init()
    {
        h.reset();
        // Defaults for a plain run. Setting the same method and path again replaces the answer,
        // which the tests below rely on.
        server.on("GET", kMidVehiclesPath, FakeResponse::json(kMidVehicles));
        server.on("GET", kMidTodayPath, FakeResponse::json(kMidNoToday));
        server.on("POST", kMidPath, FakeResponse::json(R"({"code":200,"msg":"ok"})"));
    }

    void cleanup() { h.stop(); }

    // What the driver sees first: "-" for a missing type, the required marks, the hints, and
    // a name for every control.
    void opensEmpty()
    {
        startApp();
        MidCheckPage* page = openPage();
        QVERIFY(page);
        QCOMPARE(comboTexts(page), (QStringList{QStringLiteral("蒙K1001 (挖掘机)"), QStringLiteral("蒙K3003 (-)")}));
        // Index -1 means nothing is chosen, and that is when the placeholder text shows.
        QCOMPARE(combo(page)->currentIndex(), -1);
        QCOMPARE(combo(page)->placeholderText(), QStringLiteral("请选择车辆"));
        QCOMPARE(combo(page)->accessibleName(), QStringLiteral("选择车辆"));
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("workLocationLabel"))->text(), QStringLiteral("作业地点（必填）"));
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("siteSupervisorLabel"))->text(),
                 QStringLiteral("现场监护人（必填）"));
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("notesLabel"))->text(), QStringLiteral("备注"));
        QCOMPARE(line(page, "workLocation")->accessibleName(), QStringLiteral("作业地点"));
        QCOMPARE(line(page, "siteSupervisor")->accessibleName(), QStringLiteral("现场监护人"));
        QCOMPARE(line(page, "siteSupervisor")->placeholderText(), QStringLiteral("填现场负责监护的人员姓名"));
        QCOMPARE(page->findChild<QPlainTextEdit*>(QStringLiteral("notes"))->accessibleName(), QStringLiteral("备注"));
        // The accessible name joins the question and the answer, so "是" and "否" can be told apart
        // between the six rows.
        QCOMPARE(chips(page, 3)->chip(0)->accessibleName(), QStringLiteral("是否拉设警戒线 是"));
        QCOMPARE(chips(page, 3)->chip(1)->accessibleName(), QStringLiteral("是否拉设警戒线 否"));
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("mediaCaption"))->text(),
                 QStringLiteral("拍照/相册（自动压缩，最多6个，已选0个）"));
        auto* submit = page->findChild<FilledActionButton*>(QStringLiteral("submitButton"));
        QCOMPARE(submit->text(), QStringLiteral("提交中检"));
        QCOMPARE(submit->accessibleName(), QStringLiteral("提交中检"));
        QVERIFY(snacks.isEmpty());
    }

    // Today's vehicle is chosen when the server knows one; no vehicle or a refusal choose
    // nothing silently; a failed request says so.
    void todaysVehicle_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        // The expected place in the list, with -1 for no choice.
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("messages");
        // Id 3 is the second vehicle in the list, hence index 1.
        QTest::newRow("known") << FakeResponse::json(R"({"code":200,"data":{"vehicle_id":3,"plate_number":"蒙K3003"}})")
                               << 1 << QStringList();
        QTest::newRow("none today") << FakeResponse::json(kMidNoToday) << -1 << QStringList();
        QTest::newRow("refused") << FakeResponse::json(R"({"code":500,"msg":"维护中"})") << -1 << QStringList();
        QTest::newRow("unreachable") << FakeResponse::drop() << -1
                                     << QStringList{QStringLiteral("今日车辆预填失败，请手动选择车辆")};
    }
    void todaysVehicle()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(int, index);
        QFETCH(QStringList, messages);
        // Replaced before the app starts, since the page asks for it as soon as it opens.
        server.on("GET", kMidTodayPath, answer);
        startApp();
        MidCheckPage* page = openPage();
        QVERIFY(page);
        QTRY_COMPARE(snacks, messages);
        QCOMPARE(combo(page)->currentIndex(), index);
        // The id the page would post and the entry it shows must agree: both set or both empty.
        QCOMPARE(page->vehicleId().has_value(), index >= 0);
    }

    // A vehicle the driver picks before today's answer arrives is kept.
    void driverChoiceOutranksLatePrefill()
    {
        const auto today = FakeGate::create();
        // Held back by the gate, so the driver's choice of id 1 surely comes before the server's
        // id 3.
        server.on("GET", kMidTodayPath,
                  FakeResponse::json(R"({"code":200,"data":{"vehicle_id":3,"plate_number":"蒙K3003"}})").heldBy(today));
        startApp();
        // openPage() is not used here, because it waits for both first reads to be answered and
        // this one is still held.
        h.router->push(QStringLiteral("/inspection/mid-check"));
        auto* page = qobject_cast<MidCheckPage*>(h.router->currentPage());
        QVERIFY(page);
        QTRY_COMPARE(combo(page)->count(), 2);
        combo(page)->setCurrentIndex(0);
        // QComboBox emits activated() only when a user picks an entry, not on setCurrentIndex(),
        // so the signal is sent by hand to stand for the driver's tap.
        Q_EMIT combo(page)->activated(0);
        today->open();
        // The late answer has to be taken in before the checks; otherwise they would pass simply
        // because it had not arrived.
        testsupport::finishRequests(*h.app);
        QCoreApplication::processEvents();
        QCOMPARE(page->vehicleId(), std::optional<qint64>(1));
        QCOMPARE(combo(page)->currentText(), QStringLiteral("蒙K1001 (挖掘机)"));
    }

    // The list is read once; the choice and the entries survive later drawing. A failed list
    // leaves the drop-down empty without a word, and opening it asks again.
    void vehicleListReadOnceAndRetried()
    {
        server.on("GET", kMidVehiclesPath, FakeResponse::json(R"({"code":500,"msg":"车辆服务维护中"})"));
        // Only the list fails here; today's answer arrives and names id 1.
        server.on("GET", kMidTodayPath, FakeResponse::json(R"({"code":200,"data":{"vehicle_id":1,"plate_number":"蒙K1001"}})"));
        startApp();
        MidCheckPage* page = openPage();
        QVERIFY(page);
        QTRY_COMPARE(server.count("GET", kMidVehiclesPath), 1);
        // Today's vehicle is chosen even without the list, shown by its plate.
        QCOMPARE(comboTexts(page), QStringList{QStringLiteral("蒙K1001 (-)")});
        QCOMPARE(page->vehicleId(), std::optional<qint64>(1));
        QVERIFY(snacks.isEmpty());

        server.on("GET", kMidVehiclesPath, FakeResponse::json(kMidVehicles));
        combo(page)->showPopup();
        QTRY_COMPARE(combo(page)->count(), 2);
        combo(page)->hidePopup();
        QCOMPARE(combo(page)->currentText(), QStringLiteral("蒙K1001 (挖掘机)"));
        // The failed read and the one caused by opening the list.
        QCOMPARE(server.count("GET", kMidVehiclesPath), 2);

        // Loaded: typing, answering and opening again read nothing more.
        fill(page, 2);
        combo(page)->showPopup();
        combo(page)->hidePopup();
        // Gives a stray read the time to reach the server, so that the unchanged count below means
        // something.
        testsupport::finishRequests(*h.app);
        QCOMPARE(server.count("GET", kMidVehiclesPath), 2);
        QCOMPARE(page->vehicleId(), std::optional<qint64>(1));
        QVERIFY(snacks.isEmpty());
    }

    // A second tap clears an answer; the chosen chip carries its tone.
    void answerChipsToggle()
    {
        startApp();
        MidCheckPage* page = openPage();
        QVERIFY(page);
        AnswerChips* row = chips(page, 0);
        QTest::mouseClick(row->chip(1), Qt::LeftButton);
        QCOMPARE(page->answer(MidCheckPage::RiskIdentify), QStringLiteral("否"));
        QVERIFY(row->chip(1)->isChecked());
        QCOMPARE(row->chip(1)->property("chipTone").toString(), QStringLiteral("danger"));
        // The tone belongs to the chip and not to its state: chip 0 has "success" although chip 1
        // is the checked one.
        QCOMPARE(row->chip(0)->property("chipTone").toString(), QStringLiteral("success"));
        QTest::mouseClick(row->chip(1), Qt::LeftButton);
        QCOMPARE(page->answer(MidCheckPage::RiskIdentify), QString());
        QVERIFY(!row->chip(1)->isChecked());
        // Going from "否" straight to "是" must move the answer over, without clearing the first by
        // hand.
        QTest::mouseClick(row->chip(1), Qt::LeftButton);
        QTest::mouseClick(row->chip(0), Qt::LeftButton);
        QCOMPARE(page->answer(MidCheckPage::RiskIdentify), QStringLiteral("是"));
        QVERIFY(!row->chip(1)->isChecked());
        // Reads the state as assistive tools get it, which the widget's own isChecked() would not
        // prove.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(row->chip(0));
        QVERIFY(a && a->state().checked);
    }

    // The checks in order; none of them posts.
    void submitChecks_data()
    {
        QTest::addColumn<bool>("vehicle");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("supervisor");
        // How many rows are answered from the top, which is also the number of the first open row:
        // 3 leaves row 3, the warning line, to be reported.
        QTest::addColumn<int>("answered");
        QTest::addColumn<QString>("message");
        QTest::newRow("no vehicle") << false << "坑口" << "王工" << 6 << "请选择车辆";
        // Made of blanks only, so the check has to trim the text before testing it for emptiness.
        QTest::newRow("blank location") << true << "  " << "王工" << 6 << "请填写作业地点";
        QTest::newRow("no supervisor") << true << "坑口" << " " << 6 << "请填写现场监护人";
        QTest::newRow("risk") << true << "坑口" << "王工" << 0 << "请选择是否进行现场风险辨识";
        QTest::newRow("briefing") << true << "坑口" << "王工" << 1 << "请选择是否进行安全确认交底";
        QTest::newRow("permit") << true << "坑口" << "王工" << 2 << "请选择作业票是否齐全";
        QTest::newRow("warning line") << true << "坑口" << "王工" << 3 << "请选择是否拉设警戒线";
        QTest::newRow("radio") << true << "坑口" << "王工" << 4 << "请选择对讲机是否正常";
        QTest::newRow("cross operation") << true << "坑口" << "王工" << 5 << "请选择是否涉及交叉作业";
    }
    void submitChecks()
    {
        QFETCH(bool, vehicle);
        QFETCH(QString, location);
        QFETCH(QString, supervisor);
        QFETCH(int, answered);
        QFETCH(QString, message);
        startApp();
        MidCheckPage* page = openPage();
        QVERIFY(page);
        if (vehicle)
            page->chooseVehicle(3);
        line(page, "workLocation")->setText(location);
        line(page, "siteSupervisor")->setText(supervisor);
        // Answered with "否", to show that a negative answer satisfies the checks just as well;
        // only an open row stops the submit.
        for (int row = 0; row < answered; ++row)
            QTest::mouseClick(chips(page, row)->chip(1), Qt::LeftButton);
        // Runs the event loop until the coroutine has ended, so the message is there when it is
        // compared.
        QCoro::waitFor(page->submit());
        // Exactly one message, even where several fields are lacking: the "risk" row leaves six
        // answers open and names the first.
        QCOMPARE(snacks, QStringList{message});
        QCOMPARE(server.count("POST", kMidPath), 0);
    }

    // The twelve keys in order: texts trimmed, empty notes "", no media [].
    void postBody_data()
    {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QStringList>("photos");
        QTest::addColumn<QStringList>("videos");
        // The end of the expected JSON, from notes to the closing brace; postBody() appends it to
        // the part that is the same for both rows.
        QTest::addColumn<QByteArray>("tail");
        QTest::newRow("bare") << QString() << QStringList() << QStringList()
                              << QByteArray(R"("notes":"","photos":[],"videos":[]})");
        // The blanks in front and the line break behind must be gone from the posted notes.
        QTest::newRow("with notes and media")
            << QStringLiteral("  已到达现场\n") << QStringList{"/uploads/a.jpg", "/uploads/b.jpg"}
            << QStringList{"/uploads/v.mp4"}
            << QByteArray(R"("notes":"已到达现场","photos":["/uploads/a.jpg","/uploads/b.jpg"],"videos":["/uploads/v.mp4"]})");
    }
    void postBody()
    {
        QFETCH(QString, notes);
        QFETCH(QStringList, photos);
        QFETCH(QStringList, videos);
        QFETCH(QByteArray, tail);
        startApp();
        MidCheckPage* page = openPage();
        QVERIFY(page);
        fill(page, 6);
        // fill() has set this row to "是"; the click switches it, so that one key in the body
        // differs from its neighbours.
        QTest::mouseClick(chips(page, 5)->chip(1), Qt::LeftButton); // cross operation: 否
        line(page, "siteSupervisor")->setText(QStringLiteral(" 王工 "));
        page->findChild<QPlainTextEdit*>(QStringLiteral("notes"))->setPlainText(notes);
        page->media()->setMedia(photos, videos);
        QCoro::waitFor(page->submit());
        const QList<FakeRequest> posts = server.requests("POST", kMidPath);
        QCOMPARE(posts.size(), 1);
        const QByteArray expected = R"({"vehicle_id":1,"risk_identify":"是","safety_briefing":"是","work_permit":"是",)"
                                    R"("warning_line":"是","radio_check":"是","cross_operation":"否",)"
                                    R"("work_location":"3号矿坑","site_supervisor":"王工",)"
                                    + tail;
        // Both sides go through the same parse and dump, so spacing and escaping in the raw text
        // cannot make them differ.
        QCOMPARE(QString::fromUtf8(jr::dump(jr::parse(posts[0].body))), QString::fromUtf8(jr::dump(jr::parse(expected))));
        // Only its presence can be checked, as the test does not know the key in advance.
        QVERIFY(!posts[0].header("Idempotency-Key").isEmpty());
    }

    // Accepted or queued, the page says which and closes; refused, it keeps everything and
    // shows the message alone.
    void submitOutcome_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        // False for the row whose connection is dropped; that one also needs a user for the queue.
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("closes");
        QTest::newRow("accepted") << FakeResponse::json(R"({"code":200,"msg":"ok"})") << true
                                  << QStringLiteral("中检提交成功") << true;
        // The "Exception: " in front of the server's text must not reach the driver.
        QTest::newRow("refused") << FakeResponse::json(R"({"code":400,"msg":"Exception: 今日已中检"})") << true
                                 << QStringLiteral("今日已中检") << false;
        // Without a msg the page falls back on its own wording.
        QTest::newRow("refused without msg") << FakeResponse::json(R"({"code":500})") << true
                                             << QStringLiteral("中检提交失败") << false;
        QTest::newRow("offline") << FakeResponse::drop() << false << QStringLiteral("已离线保存，联网后自动补传") << true;
    }
    void submitOutcome()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(bool, online);
        QFETCH(QString, message);
        QFETCH(bool, closes);
        startApp();
        // The queue is given its user before the form is sent; the offline row later expects one
        // saved entry in it.
        if (!online)
            h.app->offlineQueue().setCurrentUserId(7);
        MidCheckPage* page = openPage();
        QVERIFY(page);
        fill(page, 6);
        // Holding the answer keeps the submit under way long enough to look at the busy button;
        // otherwise it could be over before the checks run.
        const auto sent = FakeGate::create();
        server.on("POST", kMidPath, answer.heldBy(sent));
        // A QCoro task starts running at the call, so the page is already at work while the test
        // goes on. It is awaited below, by move, since a task cannot be copied.
        QCoro::Task<void> task = page->submit();
        auto* button = page->findChild<FilledActionButton*>(QStringLiteral("submitButton"));
        QTRY_VERIFY(page->isSubmitting());
        QCOMPARE(button->text(), QStringLiteral("提交中..."));
        QVERIFY(!button->isEnabled());
        sent->open();
        QCoro::waitFor(std::move(task));
        QCOMPARE(snacks, QStringList{message});
        if (closes) {
            // Closing means that the router no longer shows this kind of page.
            QTRY_VERIFY(!qobject_cast<MidCheckPage*>(h.router->currentPage()));
            if (!online)
                QCOMPARE(h.app->offlineQueue().count(), 1);
            // Leaves before `page` and `button` are used again, because a closed page may already
            // be deleted.
            return;
        }
        // The very same object, so the entries were kept and not rebuilt.
        QCOMPARE(qobject_cast<MidCheckPage*>(h.router->currentPage()), page);
        QVERIFY(button->isEnabled());
        QCOMPARE(button->text(), QStringLiteral("提交中检"));
        // The blanks are still there: trimming applies to the posted body, not to the field.
        QCOMPARE(line(page, "workLocation")->text(), QStringLiteral(" 3号矿坑 "));
        QCOMPARE(page->answer(MidCheckPage::CrossOperation), QStringLiteral("是"));
    }

    // The add tile goes at six items and comes back when one is removed.
    void mediaTileFollowsCount()
    {
        startApp();
        MidCheckPage* page = openPage();
        QVERIFY(page);
        // Four photos and two videos share the one limit of six.
        page->media()->setMedia({"/uploads/1.jpg", "/uploads/2.jpg", "/uploads/3.jpg", "/uploads/4.jpg"},
                                {"/uploads/a.mp4", "/uploads/b.mp4"});
        auto* tile = page->findChild<QAbstractButton*>(QStringLiteral("galleryButton"));
        // isVisibleTo() asks whether the tile itself is hidden within the page, regardless of
        // whether the window is on screen.
        QVERIFY(!tile->isVisibleTo(page));
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("mediaCaption"))->text(),
                 QStringLiteral("拍照/相册（自动压缩，最多6个，已选6个）"));
        // The names count from zero, so photo_1 is the second photo and 2.jpg must go. The click
        // lands on the button inside the thumbnail.
        QTest::mouseClick(page->findChild<MediaThumbnail*>(QStringLiteral("photo_1"))->findChild<QAbstractButton*>(),
                          Qt::LeftButton);
        QCOMPARE(page->media()->photos(), (QStringList{"/uploads/1.jpg", "/uploads/3.jpg", "/uploads/4.jpg"}));
        QVERIFY(tile->isVisibleTo(page));
        QTest::mouseClick(page->findChild<MediaThumbnail*>(QStringLiteral("video_0"))->findChild<QAbstractButton*>(),
                          Qt::LeftButton);
        // video_0 was a.mp4, so b.mp4 remains. Six items less one photo and one video give the 4
        // in the caption below.
        QCOMPARE(page->media()->videos(), QStringList{"/uploads/b.mp4"});
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("mediaCaption"))->text(),
                 QStringLiteral("拍照/相册（自动压缩，最多6个，已选4个）"));
    }

    // Writes mid_check_filled.png for people to look at. It is compared with nothing, so this
    // fails only if the page cannot be opened or the picture not saved.
    void renders()
    {
        startApp();
        MidCheckPage* page = openPage();
        QVERIFY(page);
        fill(page, 6);
        QTest::mouseClick(chips(page, 5)->chip(1), Qt::LeftButton);
        render(QStringLiteral("filled"));
    }
};

VARDELO_TEST_MAIN(MidCheckPageTest)
#include "mid_check_page_test.moc"
