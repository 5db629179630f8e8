/*
 * Runs the evening check page against a fake server, from opening to the posted check. Driver 7 is
 * signed in and the page is opened by its route; it then either restores a stored draft or asks
 * for today's vehicle. Choosing a vehicle starts two reads, the start readings and the check left
 * open on that vehicle, and their answers decide the warnings and whether a takeover reading is
 * needed. submit() shows a confirmation sheet, writes its values back to the form and posts them.
 * Edits also arm a timer that saves the draft, so tests of closing and submitting must account for
 * a save still pending.
 */
#include "widgets/ui/overlay_host.h"
#include "support/test_main.h"
#include "support/driven_timer.h"

#include "check_page_helpers.h"
#include "theme/app_theme.h"
#include "core/clock.h"
#include "pages/inspection/answer_chips.h"
#include "pages/inspection/evening_check_page.h"
#include "services/form_draft.h"
#include "services/form_draft_store.h"
#include "services/offline_queue.h"
#include "utils/json_read.h"
#include "widgets/date_time_picker.h"
#include "widgets/inspection_confirm_sheet.h"
#include "widgets/media_section.h"
#include "widgets/media_thumbnail.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/notice_box.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimer>
#include <nlohmann/json.hpp>

namespace {

// Hours, kilometres, kilometres without a morning check today, kilometres started at 0.
const QByteArray kEveVehicles = R"({"code":200,"data":[)"
                                R"({"id":1,"plate_number":"蒙K1001","vehicle_type":"挖掘机"},)"
                                R"({"id":2,"plate_number":"蒙K2002","vehicle_type":"随车吊"},)"
                                R"({"id":3,"plate_number":"蒙K3003","vehicle_type":"高空车"},)"
                                R"({"id":4,"plate_number":"蒙K4004","vehicle_type":"牵引车"}]})";
// A takeover needs both pending true and is_self false; the name and the date reappear in the
// notice that handoverNoticeFor() builds.
const QByteArray kEveOtherDriver =
    R"({"code":200,"data":{"pending":true,"is_self":false,"driver_name":"李师傅","date":"2026-03-09"}})";
// Differs from the answer above in is_self and the name: the open check is the driver's own, so
// nothing is taken over.
const QByteArray kEveSelf = R"({"code":200,"data":{"pending":true,"is_self":true,"driver_name":"张师傅","date":"2026-03-09"}})";
// The trailing 7 is the id of the user that the harness signs in. With another user the page would
// look for its draft under another id.
const QString kEveDraftId = QStringLiteral("evening_check_7");
const QString kEvePath = QStringLiteral("/api/inspection/evening-check");
const QString kEveTodayPath = QStringLiteral("/api/inspection/today-vehicle");
const QString kEvePendingPath = QStringLiteral("/api/inspection/check-pending-evening");
const QString kEveRestored = QStringLiteral("已恢复上次未提交的晚检草稿");

// The start readings carry the vehicle in the path, whereas the pending check carries it in the
// query; hence the two helpers.
QString startPath(int vehicleId)
{
    return QStringLiteral("/api/inspection/today-start/%1").arg(vehicleId);
}

// Given to server.on(), this limits an answer to one vehicle, while the route without a query
// answers for the others.
QueryParams vehicleQuery(int vehicleId)
{
    return {{QStringLiteral("vehicle_id"), QString::number(vehicleId)}};
}

// Only the unit's word varies, 公里数 for a kilometre vehicle and 工时 for one that counts hours; the
// date and name are those in kEveOtherDriver.
QString handoverNoticeFor(const QString& word)
{
    return QStringLiteral("2026-03-09 李师傅 早检后未提交晚检，您接车请填写接车") + word
           + QStringLiteral("（原司机算到接车点，您算接车点之后）");
}

} // namespace

class EveningCheckPageTest : public QObject {
    Q_OBJECT

    CheckPageHarness h;
    // These references are bound to the harness, and members are initialised in the order of
    // declaration, so h has to stay above them.
    FakeServer& server = h.server;
    QStringList& snacks = h.snacks;

    void startApp()
    {
        // A failed check in a helper leaves the helper only; the calling test goes on and stops at
        // its own check of the page.
        QVERIFY(h.start(QStringLiteral("/inspection/evening-check"),
                        [](const PageContext& ctx) -> QWidget* { return new EveningCheckPage(ctx); }));
    }

    // Opens the page and lets it load the vehicles, restore its draft or ask for today's vehicle.
    EveningCheckPage* openPage()
    {
        // Tests that hold an answer back push the route themselves, because settle() would wait
        // here for the held request.
        h.router->push(QStringLiteral("/inspection/evening-check"));
        auto* page = qobject_cast<EveningCheckPage*>(h.router->currentPage());
        if (!page)
            return nullptr;
        return h.settle() ? page : nullptr;
    }

    // Null when the name or the type does not fit. The name is read as Latin-1, which is enough
    // for the ASCII object names used here.
    template<class T>
    T* find(EveningCheckPage* page, const char* name)
    {
        return page->findChild<T*>(QLatin1String(name));
    }
    QLineEdit* field(EveningCheckPage* page, const char* name) { return find<QLineEdit>(page, name); }
    // In a yes/no row, chip 0 is 是 and chip 1 is 否.
    AnswerChips* answers(EveningCheckPage* page, const char* row) { return find<YesNoRow>(page, row)->chips(); }
    AnswerChips* symbols(EveningCheckPage* page) { return find<AnswerChips>(page, "symbolChips"); }

    // Runs the choice to its end, so both reads have answered when it returns. Tests about late
    // answers keep the task from chooseVehicle() themselves and go on while it is suspended.
    void choose(EveningCheckPage* page, int vehicleId) { QCoro::waitFor(page->chooseVehicle(vehicleId)); }

    // Everything a check needs besides the reading.
    void fillRest(EveningCheckPage* page)
    {
        // The blanks around the place are deliberate: the posted body is expected to hold the
        // trimmed text. The windows question is answered with 否, since an answer is required but
        // not a particular one.
        field(page, "parkingLocation")->setText(QStringLiteral(" 三号停车场 "));
        QTest::mouseClick(answers(page, "parkingSafetyRow")->chip(0), Qt::LeftButton);
        QTest::mouseClick(answers(page, "windowsLockedRow")->chip(1), Qt::LeftButton);
    }

    InspectionConfirmSheet* sheet()
    {
        // Null when nothing is on top or when the top overlay is something else, such as a time
        // picker.
        return qobject_cast<InspectionConfirmSheet*>(OverlayHost::of(h.window.get())->top());
    }

    // Starts a submit, lets `edit` change the sheet, confirms it and waits for the end.
    void submitConfirmed(EveningCheckPage* page, std::function<void(InspectionConfirmSheet*)> edit = {})
    {
        // submit() runs up to the point where it waits for the sheet, so the sheet is already open
        // when the call returns. The task may only be awaited after confirm(); awaited earlier, it
        // would wait for a confirmation that nobody gives.
        QCoro::Task<void> task = page->submit();
        InspectionConfirmSheet* s = sheet();
        QVERIFY(s);
        if (edit)
            edit(s);
        s->confirm();
        QCoro::waitFor(std::move(task));
    }

    // Reads what the store holds now. An edit whose timer has not run out is not in it yet.
    std::optional<Json> draft() { return h.app->formDrafts().load(kEveDraftId); }

    QStringList labelsOf(AnswerChips* chips)
    {
        QStringList out;
        for (int i = 0; i < chips->count(); ++i)
            out << chips->chip(i)->text();
        return out;
    }

    void render(const QString& name)
    {
        // Lets pending layout and paint work finish, so that the picture shows the state the test
        // has just set.
        QCoreApplication::processEvents();
        QVERIFY(h.window->grab().save(testsupport::outputDir() + QStringLiteral("/evening_check_%1.png").arg(name)));
    }

private Q_SLOTS:
    void initTestCase() { applyAppTheme(); }

    void init()
    {
        // Has to come first, since it clears the routes; an answer registered before it would be
        // lost.
        h.reset();
        server.on("GET", QStringLiteral("/api/inspection/my-vehicles"), FakeResponse::json(kEveVehicles));
        // Without a vehicle_id in the answer the pre-fill chooses nothing, so by default the page
        // opens with no vehicle.
        server.on("GET", kEveTodayPath, FakeResponse::json(R"({"code":200,"data":{}})"));
        // The four answers cover the cases of the start reading: hours only, kilometres beside an
        // hour value of 0, no reading at all, and kilometres of 0.
        server.on("GET", startPath(1), FakeResponse::json(R"({"code":200,"data":{"start_hours":1250.0}})"));
        server.on("GET", startPath(2), FakeResponse::json(R"({"code":200,"data":{"start_hours":0,"start_km":5000}})"));
        server.on("GET", startPath(3), FakeResponse::json(R"({"code":200,"data":{}})"));
        server.on("GET", startPath(4), FakeResponse::json(R"({"code":200,"data":{"start_km":0}})"));
        // The general answer applies to vehicles 3 and 4. The two narrower ones make vehicle 2 a
        // takeover and vehicle 1 the driver's own open check.
        server.on("GET", kEvePendingPath, FakeResponse::json(R"({"code":200,"data":{"pending":false}})"));
        server.on("GET", kEvePendingPath, FakeResponse::json(kEveOtherDriver), vehicleQuery(2));
        server.on("GET", kEvePendingPath, FakeResponse::json(kEveSelf), vehicleQuery(1));
        server.on("POST", kEvePath, FakeResponse::json(R"({"code":200,"msg":"晚检已记录"})"));
        server.onHandler("POST", QStringLiteral("/api/upload/single"), [](const FakeRequest&) {
            return FakeResponse::json(R"({"code":200,"msg":"ok","data":{"url":"/uploads/picked.jpg"}})");
        });
    }

    void cleanup()
    {
        h.stop();
        // The clock is global and overtimePicker() pins it, so it is set free again for the tests
        // that follow.
        Clock::reset();
    }

    // The form as it opens for nobody's vehicle: hours asked for, no takeover, every control named.
    void opensEmpty()
    {
        startApp();
        EveningCheckPage* page = openPage();
        QVERIFY(page);
        QCOMPARE(find<AsyncView>(page, "vehiclesView")->state(), AsyncView::State::Data);
        auto* combo = find<QComboBox>(page, "vehicleCombo");
        QCOMPARE(combo->count(), 4);
        QCOMPARE(combo->itemText(1), QStringLiteral("蒙K2002 (随车吊)"));
        // Four vehicles are offered and none is selected; the first one must not be taken by
        // default.
        QCOMPARE(combo->currentIndex(), -1);
        QCOMPARE(combo->placeholderText(), QStringLiteral("请选择车辆"));
        QVERIFY(!find<QWidget>(page, "handoverBox")->isVisibleTo(page));
        QCOMPARE(find<QLabel>(page, "endHoursLabel")->text(), QStringLiteral("下班工时 *"));
        QCOMPARE(field(page, "endHours")->accessibleName(), QStringLiteral("下班工时"));
        // With no vehicle chosen the page behaves as for an hours vehicle: hours are enabled and
        // marked as required, kilometres are disabled and their label says so.
        QVERIFY(field(page, "endHours")->isEnabled());
        QCOMPARE(find<QLabel>(page, "endKmLabel")->text(), QStringLiteral("下班公里（该车型不填写）"));
        QVERIFY(!field(page, "endKm")->isEnabled());
        QCOMPARE(field(page, "fuelAmount")->accessibleName(), QStringLiteral("加油量(L)"));
        QCOMPARE(field(page, "parkingLocation")->accessibleName(), QStringLiteral("停车地点"));
        QCOMPARE(answers(page, "windowsLockedRow")->chip(0)->accessibleName(), QStringLiteral("车窗/门锁是否已关闭 是"));
        // Later tests click by position in this list: chip 5 is X/夜 and chip 12 is △/Y. Inserting
        // a symbol shifts them.
        QCOMPARE(labelsOf(symbols(page)),
                 (QStringList{"X", "Y", "Z", "V", "G", "X/夜", "Y/夜", "Z/夜", "V/夜", "G/夜", "△", "△/X", "△/Y", "△/Z", "△/V"}));
        QCOMPARE(symbols(page)->chip(5)->accessibleName(), QStringLiteral("考勤符号 X/夜"));
        for (const char* name : {"overtimeStart", "overtimeEnd"}) {
            // Typing is blocked because the value comes from the time picker, which a click or the
            // Return key opens.
            QVERIFY(field(page, name)->isReadOnly());
            QCOMPARE(field(page, name)->placeholderText(), QStringLiteral("点击选择"));
        }
        QCOMPARE(field(page, "overtimeStart")->accessibleName(), QStringLiteral("加班开始"));
        QCOMPARE(field(page, "overtimeLocation")->accessibleName(), QStringLiteral("加班地点"));
        QCOMPARE(find<FilledActionButton>(page, "submitButton")->text(), QStringLiteral("提交晚检"));
        QVERIFY(snacks.isEmpty());
        QCOMPARE(server.count("GET", kEveTodayPath), 1);
        // Opening the page is no edit, so it leaves no draft behind.
        QVERIFY(!draft());

        // The attendance page is one tap away.
        QTest::mouseClick(find<QPushButton>(page, "attendanceOnlyButton"), Qt::LeftButton);
        QCOMPARE(h.router->location(), QStringLiteral("/inspection/attendance"));
    }

    // A failed list is the failure's text alone; a reload keeps what was typed and chosen.
    void vehicleListStates()
    {
        startApp();
        EveningCheckPage* page = openPage();
        QVERIFY(page);
        choose(page, 2);
        field(page, "endKm")->setText(QStringLiteral("5100"));
        h.store->invalidate(myVehiclesProvider);
        // Waits for the refetch to end, then lets the page handle the new list; only after that
        // can the selection have been lost.
        QTRY_VERIFY(!h.store->read(myVehiclesProvider).isFetching());
        QCoreApplication::processEvents();
        QCOMPARE(find<QComboBox>(page, "vehicleCombo")->currentText(), QStringLiteral("蒙K2002 (随车吊)"));
        QCOMPARE(field(page, "endKm")->text(), QStringLiteral("5100"));

        // Registered after the first load, so only the refetch below meets it. The "Exception: "
        // in front of the server's text is expected to be cut off.
        server.on("GET", QStringLiteral("/api/inspection/my-vehicles"),
                  FakeResponse::json(R"({"code":500,"msg":"Exception: 车辆服务维护中"})"));
        h.store->invalidate(myVehiclesProvider);
        auto* view = find<AsyncView>(page, "vehiclesView");
        QTRY_COMPARE(view->state(), AsyncView::State::Error);
        QCOMPARE(view->errorText(), QStringLiteral("车辆服务维护中"));
    }

    // A draft comes back when it names a vehicle, media or a parking place, and then today's
    // vehicle is not asked for; otherwise the pre-fill runs and sets no takeover.
    void restoreOrPrefill_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("restored");
        QTest::newRow("no draft") << QByteArray() << false;
        QTest::newRow("parking place only") << QByteArray(R"({"parkingLocation":"二号场"})") << true;
        QTest::newRow("media only") << QByteArray(R"({"videos":["/uploads/v.mp4"]})") << true;
        QTest::newRow("vehicle only") << QByteArray(R"({"vehicleId":3})") << true;
        // Fuel and a reading alone do not make a draft worth restoring, so the page pre-fills
        // instead and the stored 6000 must not show up in the kilometre field.
        QTest::newRow("fuel only") << QByteArray(R"({"fuelAmount":"30","endKm":"6000"})") << false;
        // Keys that are present but empty count as nothing: neither a blank place nor an empty
        // photo list brings the draft back.
        QTest::newRow("blank parking place, no media") << QByteArray(R"({"parkingLocation":"","photos":[]})") << false;
    }
    void restoreOrPrefill()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, restored);
        // Only start_km is given, so that the test can tell a missing hour reading, which stays
        // empty, from one of 0.
        server.on("GET", kEveTodayPath, FakeResponse::json(R"({"code":200,"data":{"vehicle_id":2,"plate_number":"蒙K2002",)"
                                                               R"("vehicle_type":"随车吊","start_km":5000}})"));
        startApp();
        // The store belongs to the app, so the draft can be saved only after the start; the page
        // reads it on opening, so it has to be there before openPage().
        if (!stored.isEmpty())
            h.app->formDrafts().save(kEveDraftId, jr::parse(stored));
        EveningCheckPage* page = openPage();
        QVERIFY(page);
        QCOMPARE(snacks, restored ? QStringList{kEveRestored} : QStringList());
        QCOMPARE(server.count("GET", kEveTodayPath), restored ? 0 : 1);
        if (!restored) {
            QCOMPARE(page->vehicleId(), std::optional<qint64>(2));
            QVERIFY(page->isKmVehicle());
            QCOMPARE(page->startKm(), std::optional<double>(5000));
            QCOMPARE(page->startHours(), std::optional<double>());
            QCOMPARE(find<QComboBox>(page, "vehicleCombo")->currentText(), QStringLiteral("蒙K2002 (随车吊)"));
            QCOMPARE(field(page, "endKm")->text(), QString());
            // The pre-fill takes the vehicle from today's answer without asking for an open check.
            // With this default set-up vehicle 2 would otherwise turn into a takeover.
            QCOMPARE(server.count("GET", kEvePendingPath), 0);
            QVERIFY(!page->needsHandover());
        }
        // Filling the form from a draft or from today's vehicle must not count as an edit that
        // schedules a save.
        QVERIFY(!page->isDraftSavePending());
    }

    // Every key of a draft goes back where it came from; a restored takeover shows its box
    // with no text until the vehicle is read again.
    void restoresWholeDraft_data()
    {
        QTest::addColumn<QByteArray>("handoverFlag");
        QTest::addColumn<bool>("handover");
        // Only the JSON value true restores a takeover; neither a number nor a text is converted.
        QTest::newRow("takeover") << QByteArray("true") << true;
        QTest::newRow("1 is no takeover") << QByteArray("1") << false;
        QTest::newRow("text is no takeover") << QByteArray(R"("true")") << false;
    }
    void restoresWholeDraft()
    {
        QFETCH(QByteArray, handoverFlag);
        QFETCH(bool, handover);
        startApp();
        // The draft has odd parts on purpose: startHours is null and has to come back as no value,
        // and the photo list holds the number 7, which has to be dropped. The end reading 4990
        // lies below the start 5000, so the warning can be checked as well.
        h.app->formDrafts().save(
            kEveDraftId,
            jr::parse(R"({"vehicleId":2,"plate":"蒙K2002","vehicleType":"随车吊","startHours":null,"startKm":5000,)"
                      R"("endHours":"","fuelAmount":"35","parkingLocation":"三号停车场","parkingSafety":"是",)"
                      R"("windowsLocked":"否","endKm":"4990","photos":["/uploads/a.jpg",7],"videos":["/uploads/v.mp4"],)"
                      R"("needsHandover":)" + handoverFlag + R"(,"handover":"4800","symbol":"△/Y","otStart":"17:00",)"
                      R"("otEnd":"06:00","otLocation":"矿区"})"));
        EveningCheckPage* page = openPage();
        QVERIFY(page);
        QCOMPARE(snacks, QStringList{kEveRestored});
        QCOMPARE(page->vehicleId(), std::optional<qint64>(2));
        QCOMPARE(find<QComboBox>(page, "vehicleCombo")->currentText(), QStringLiteral("蒙K2002 (随车吊)"));
        QCOMPARE(page->startKm(), std::optional<double>(5000));
        QCOMPARE(page->startHours(), std::optional<double>());
        QCOMPARE(field(page, "endKm")->text(), QStringLiteral("4990"));
        QCOMPARE(field(page, "fuelAmount")->text(), QStringLiteral("35"));
        QCOMPARE(field(page, "parkingLocation")->text(), QStringLiteral("三号停车场"));
        QCOMPARE(answers(page, "parkingSafetyRow")->value(), QStringLiteral("是"));
        QCOMPARE(answers(page, "windowsLockedRow")->value(), QStringLiteral("否"));
        QCOMPARE(page->symbol(), QStringLiteral("△/Y"));
        // Restoring the symbol must also check its chip, and △/Y sits at position 12.
        QVERIFY(symbols(page)->chip(12)->isChecked());
        QCOMPARE(field(page, "handover")->text(), QStringLiteral("4800"));
        QCOMPARE(field(page, "overtimeStart")->text(), QStringLiteral("17:00"));
        QCOMPARE(field(page, "overtimeEnd")->text(), QStringLiteral("06:00"));
        QCOMPARE(field(page, "overtimeLocation")->text(), QStringLiteral("矿区"));
        QCOMPARE(page->media()->photos(), QStringList{QStringLiteral("/uploads/a.jpg")});
        QCOMPARE(page->media()->videos(), QStringList{QStringLiteral("/uploads/v.mp4")});
        QCOMPARE(page->needsHandover(), handover);
        QCOMPARE(find<QWidget>(page, "handoverBox")->isVisibleTo(page), handover);
        // The notice's text is not among the draft's keys, so there is nothing to show until the
        // pending check has been read.
        QCOMPARE(find<NoticeBox>(page, "handoverNotice")->text(), QString());
        // The warning is worked out from the restored values, without the driver typing anything.
        QCOMPARE(find<QLabel>(page, "kmWarning")->text(), QStringLiteral("下班公里(4990)低于上班公里(5000.0)，请核对"));
        QVERIFY(!page->isDraftSavePending());
    }

    void prefillFailureIsShown()
    {
        server.on("GET", kEveTodayPath, FakeResponse::drop());
        startApp();
        EveningCheckPage* page = openPage();
        QVERIFY(page);
        // The read is dropped without an answer, and the message may arrive after the page has
        // settled, so the test waits for it.
        QTRY_COMPARE(snacks, QStringList{QStringLiteral("今日读数预填失败，请手动填写或稍后重试")});
        QVERIFY(!page->vehicleId());
    }

    // The driver's own pick before today's answer arrives stays, with its own readings.
    void pickBeforePrefillWins()
    {
        const auto today = FakeGate::create();
        // The held answer names vehicle 2, the one the driver does not pick, so a late pre-fill
        // would be seen at once in the vehicle and in its start reading.
        server.on("GET", kEveTodayPath, FakeResponse::json(R"({"code":200,"data":{"vehicle_id":2,"plate_number":"蒙K2002",)"
                                                               R"("vehicle_type":"随车吊","start_km":5000}})")
                                             .heldBy(today));
        startApp();
        h.router->push(QStringLiteral("/inspection/evening-check"));
        auto* page = qobject_cast<EveningCheckPage*>(h.router->currentPage());
        QVERIFY(page);
        // The list has to be there before a vehicle can be chosen from it, although the rest of
        // the page is still waiting.
        QTRY_VERIFY(!h.store->read(myVehiclesProvider).isLoading());
        // Makes sure that the request for today's vehicle is already out. Otherwise the pick would
        // come before the question and not between question and answer.
        QTRY_COMPARE(server.count("GET", kEveTodayPath), 1);
        choose(page, 1);
        today->open();
        // Lets the late answer reach the page; without this the checks below could pass before it
        // was handled.
        testsupport::finishRequests(*h.app);
        QCoreApplication::processEvents();
        QCOMPARE(page->vehicleId(), std::optional<qint64>(1));
        QCOMPARE(page->startHours(), std::optional<double>(1250));
        // The 5000 km of the late answer must not be mixed into the readings of vehicle 1.
        QCOMPARE(page->startKm(), std::optional<double>());
        QCOMPARE(find<QComboBox>(page, "vehicleCombo")->currentText(), QStringLiteral("蒙K1001 (挖掘机)"));
    }

    // Another driver's open morning check means a takeover, with the word of the vehicle's
    // unit and an emptied reading; the driver's own open check means none, the reading kept.
    void handover_data()
    {
        QTest::addColumn<int>("vehicle");
        QTest::addColumn<QByteArray>("pending");
        QTest::addColumn<QString>("notice"); // empty: no takeover
        QTest::addColumn<QString>("label");
        QTest::newRow("kilometre vehicle") << 2 << kEveOtherDriver << handoverNoticeFor(QStringLiteral("公里数"))
                                           << QStringLiteral("接车公里数 *");
        QTest::newRow("hours vehicle") << 1 << kEveOtherDriver << handoverNoticeFor(QStringLiteral("工时"))
                                       << QStringLiteral("接车工时 *");
        // The same vehicle as in the row above with is_self true, so the difference lies in the
        // answer and not in the vehicle.
        QTest::newRow("own morning check") << 1 << kEveSelf << QString() << QString();
        QTest::newRow("nothing pending") << 3 << QByteArray(R"({"code":200,"data":{"pending":false}})") << QString()
                                         << QString();
        // The flag must be the JSON value true; the number 1 is not taken for it.
        QTest::newRow("pending 1 is not pending") << 3 << QByteArray(R"({"code":200,"data":{"pending":1}})") << QString()
                                                  << QString();
        // Date, blank, name: both missing leave the blank before the text's own.
        QTest::newRow("name and date missing") << 2 << QByteArray(R"({"code":200,"data":{"pending":true}})")
                                               << QStringLiteral("  早检后未提交晚检，您接车请填写接车公里数（原司机算到接车点，您算接车点之后）")
                                               << QStringLiteral("接车公里数 *");
    }
    void handover()
    {
        QFETCH(int, vehicle);
        QFETCH(QByteArray, pending);
        QFETCH(QString, notice);
        QFETCH(QString, label);
        // Replaces the answer for this vehicle only, and before the choice, which is what reads
        // it.
        server.on("GET", kEvePendingPath, FakeResponse::json(pending), vehicleQuery(vehicle));
        startApp();
        EveningCheckPage* page = openPage();
        QVERIFY(page);
        // The 77 shows what happens to text already in the field: a takeover empties it, since the
        // number belongs to no known handover, and without a takeover it stays untouched.
        field(page, "handover")->setText(QStringLiteral("77"));
        choose(page, vehicle);
        const bool takeover = !notice.isEmpty();
        QCOMPARE(page->needsHandover(), takeover);
        QCOMPARE(find<QWidget>(page, "handoverBox")->isVisibleTo(page), takeover);
        QCOMPARE(field(page, "handover")->text(), takeover ? QString() : QStringLiteral("77"));
        if (takeover) {
            QCOMPARE(find<NoticeBox>(page, "handoverNotice")->text(), notice);
            QCOMPARE(find<QLabel>(page, "handoverLabel")->text(), label);
            QCOMPARE(find<QLabel>(page, "handoverNote")->text(),
                     QStringLiteral("填原司机交班时车上的读数，工时将拆给原司机和您"));
        } else {
            // No takeover means that there is no notice at all, not an empty one.
            QCOMPARE(page->handoverNotice(), std::optional<QString>());
        }
        QVERIFY(snacks.isEmpty());
    }

    // A takeover that cannot be read is said, and picking the vehicle again reads it anew.
    void failedHandoverReadIsSaid()
    {
        // One of the two reads fails while the start readings still answer, so the test can see
        // that they are treated apart.
        server.on("GET", kEvePendingPath, FakeResponse::drop(), vehicleQuery(2));
        startApp();
        EveningCheckPage* page = openPage();
        QVERIFY(page);
        choose(page, 2);
        QVERIFY(!page->needsHandover());
        QCOMPARE(snacks, QStringList{QStringLiteral("接车状态读取失败，请重新选择该车辆再试")});
        QCOMPARE(page->startKm(), std::optional<double>(5000)); // the other read still counts

        server.on("GET", kEvePendingPath, FakeResponse::json(kEveOtherDriver), vehicleQuery(2));
        // The vehicle is already the chosen one. The choice must still run its reads again,
        // because the message asks the driver to do just this.
        choose(page, 2);
        QVERIFY(page->needsHandover());
    }

    // Quick switches: the answers for the vehicle left behind are dropped, whatever their order.
    void staleAnswersDropped()
    {
        // One gate holds both reads of vehicle 2, so they answer together and only after vehicle 3
        // has been chosen.
        const auto left = FakeGate::create();
        server.on("GET", startPath(2), FakeResponse::json(R"({"code":200,"data":{"start_km":5000}})").heldBy(left));
        server.on("GET", kEvePendingPath, FakeResponse::json(kEveOtherDriver).heldBy(left), vehicleQuery(2));
        startApp();
        EveningCheckPage* page = openPage();
        QVERIFY(page);
        // The first choice stays suspended at its reads while the second one runs to its end; its
        // task is kept so that it can be awaited once the gate is open.
        QCoro::Task<void> first = page->chooseVehicle(2);
        choose(page, 3);
        left->open();
        QCoro::waitFor(std::move(first));
        testsupport::finishRequests(*h.app);
        QCOMPARE(page->vehicleId(), std::optional<qint64>(3));
        // Vehicle 3 has no start reading, so the 5000 would have to come from the answer for
        // vehicle 2.
        QCOMPARE(page->startKm(), std::optional<double>());
        QVERIFY(!page->needsHandover());

        // Back to 2 while 3's reads are slow: 2's answers decide.
        server.on("GET", startPath(2), FakeResponse::json(R"({"code":200,"data":{"start_km":5000}})"));
        server.on("GET", kEvePendingPath, FakeResponse::json(kEveOtherDriver), vehicleQuery(2));
        const auto slowReads = FakeGate::create();
        // The 9 occurs nowhere else, so a start reading of 9 could only come from the choice left
        // behind.
        server.on("GET", startPath(3), FakeResponse::json(R"({"code":200,"data":{"start_km":9}})").heldBy(slowReads));
        QCoro::Task<void> slow = page->chooseVehicle(3);
        choose(page, 2);
        slowReads->open();
        QCoro::waitFor(std::move(slow));
        testsupport::finishRequests(*h.app);
        QCOMPARE(page->startKm(), std::optional<double>(5000));
        QVERIFY(page->needsHandover());
    }

    // A vehicle without a morning check today has no start readings.
    void noMorningCheckClearsStart()
    {
        startApp();
        EveningCheckPage* page = openPage();
        QVERIFY(page);
        // Vehicle 2 is chosen first so that there is a value to clear. If its 5000 stayed, the
        // warnings for vehicle 3 would compare with the reading of another vehicle.
        choose(page, 2);
        QCOMPARE(page->startKm(), std::optional<double>(5000));
        choose(page, 3);
        QCOMPARE(page->startKm(), std::optional<double>());
        QCOMPARE(page->startHours(), std::optional<double>());
    }

    // The warnings under the inputs follow the typing; none without a start above 0.
    void warnings_data()
    {
        QTest::addColumn<int>("vehicle");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("warning");
        QTest::newRow("km lower") << 2 << "4990" << "下班公里(4990)低于上班公里(5000.0)，请核对";
        // The limit is exclusive: 6000 - 5000 is exactly 1000 and gives no warning.
        QTest::newRow("km 1000 more") << 2 << "6000" << "";
        QTest::newRow("km 1200 more") << 2 << "6200" << "下班公里比上班公里多 1200 km，疑似误填（上班公里 5000.0），请核对";
        // The difference of 1000.6 is compared as it is and rounded only for the text, which
        // therefore says 1001.
        QTest::newRow("km just over 1000 more") << 2 << "6000.6"
                                                << "下班公里比上班公里多 1001 km，疑似误填（上班公里 5000.0），请核对";
        QTest::newRow("km equal") << 2 << "5000" << "";
        // A typed 0 gives no warning although it is below 5000, and neither does a text that is
        // not a number.
        QTest::newRow("km zero typed") << 2 << "0" << "";
        QTest::newRow("km not a number") << 2 << "4.9.9" << "";
        QTest::newRow("no start km") << 3 << "4990" << "";
        // A start of 0 is treated like a missing one, so nothing is compared with it.
        QTest::newRow("start km 0") << 4 << "4990" << "";
        QTest::newRow("hours lower") << 1 << "1200" << "下班工时(1200)低于上班工时(1250.0)，请核对";
        // The typed text is quoted unchanged, 1200.50 with its last zero, while the start reading
        // is formatted with at least one decimal.
        QTest::newRow("hours as typed") << 1 << "1200.50" << "下班工时(1200.50)低于上班工时(1250.0)，请核对";
        // Hours have a lower check only: 3000 is 1750 above the start and still gives no warning.
        QTest::newRow("hours higher") << 1 << "3000" << "";
    }
    void warnings()
    {
        QFETCH(int, vehicle);
        QFETCH(QString, typed);
        QFETCH(QString, warning);
        startApp();
        EveningCheckPage* page = openPage();
        QVERIFY(page);
        choose(page, vehicle);
        // Vehicle 1 is the only one of the four that counts hours.
        const bool km = vehicle != 1;
        // Sends single key presses, so the warning is worked out for each partial number too; only
        // the one for the finished text is compared.
        QTest::keyClicks(field(page, km ? "endKm" : "endHours"), typed);
        QLabel* line = find<QLabel>(page, km ? "kmWarning" : "hoursWarning");
        QCOMPARE(line->isVisibleTo(page), !warning.isEmpty());
        QCOMPARE(line->text(), warning);
        // The line of the unit that the vehicle does not use stays hidden, whatever the row types.
        QVERIFY(!find<QLabel>(page, km ? "hoursWarning" : "kmWarning")->isVisibleTo(page));
    }

    // The sheet warns while typing and still sends: a warning never blocks.
    void kmWarningLiveInSheet()
    {
        startApp();
        EveningCheckPage* page = openPage();
        QVERIFY(page);
        choose(page, 2);
        field(page, "endKm")->setText(QStringLiteral("6200"));
        fillRest(page);
        submitConfirmed(page, [](InspectionConfirmSheet* s) {
            QCOMPARE(s->findChild<QLabel*>(QStringLiteral("confirmTitle"))->text(), QStringLiteral("确认晚检信息"));
            QCOMPARE(s->findChild<QLabel*>(QStringLiteral("confirmSubtitle"))->text(),
                     QStringLiteral("请核对读数与停车地点，确认后立即提交"));
            QStringList labels, hints;
            // The order of the fields is fixed and used by index in other tests: 0 the reading, 1
            // the fuel, 2 the place, 3 the symbol and, in a takeover only, 4 the takeover reading.
            for (int i = 0; i < s->fieldCount(); ++i) {
                labels << s->findChild<QLabel*>(QStringLiteral("confirmLabel_%1").arg(i))->text();
                hints << s->input(i)->placeholderText();
            }
            // With a takeover: the fifth field.
            QCOMPARE(labels, (QStringList{"下班公里 *", "加油量(L)", "停车地点 *", "考勤符号", "接车公里数 *"}));
            QCOMPARE(hints, (QStringList{"", "", "", "如 X/夜、△；不报考勤留空", "填原司机交班时车上的读数"}));
            QCOMPARE(s->warningLine(0)->text(),
                     QStringLiteral("下班公里比上班公里多 1200 km，疑似误填（上班公里 5000.0），请核对"));
            // 6200 is 1200 above the start and 4990 is below it, so the line has to switch from
            // one warning to the other while the sheet stays open.
            s->input(0)->setText(QStringLiteral("4990"));
            QCOMPARE(s->warningLine(0)->text(), QStringLiteral("下班公里(4990)低于上班公里(5000.0)，请核对"));
            // The takeover reading is still empty, so this confirmation is refused and the sheet
            // stays open with an error under field 4. After it is filled in, the confirmation in
            // submitConfirmed() goes through.
            s->confirm();
            QCOMPARE(s->errorLine(4)->text(), QStringLiteral("请填写接车公里数"));
            s->input(4)->setText(QStringLiteral("4800"));
        });
        QCOMPARE(server.count("POST", kEvePath), 1);
        // The value changed in the sheet is the one the form ends up with, not the 6200 entered
        // before.
        QCOMPARE(field(page, "endKm")->text(), QStringLiteral("4990"));
    }

    // The sixteen keys in order, for each kind of vehicle and takeover.
    void postBody_data()
    {
        QTest::addColumn<int>("vehicle");
        QTest::addColumn<QByteArray>("pending");
        QTest::addColumn<bool>("overtime");
        QTest::addColumn<QByteArray>("expected");
        // The form holds 5120 km, yet end_km goes out as 0.0, since the vehicle counts hours.
        // Without a takeover both handover values are 0.0, and without overtime its texts are
        // empty but their keys are still sent.
        QTest::newRow("hours vehicle, km text left over, no overtime")
            << 1 << kEveSelf << false
            << QByteArray(R"({"vehicle_id":1,"end_hours":1260.5,"fuel_amount":35.5,"attendance_symbol":"X/夜",)"
                          R"("parking_location":"三号停车场","end_km":0.0,"photos":["/uploads/a.jpg"],"videos":[],)"
                          R"("parking_safety":"是","windows_locked":"否","handover_hours":0.0,"handover_km":0.0,)"
                          R"("overtime_start":"","overtime_end":"","overtime_location":"","overtime_date":""})");
        // The mirror image: the 1260.5 hours in the form are dropped, and the takeover reading
        // goes into handover_km. An overtime from 17:00 to 06:00 passes midnight and is accepted
        // as it is.
        QTest::newRow("km vehicle taken over, with overtime")
            << 2 << kEveOtherDriver << true
            << QByteArray(R"({"vehicle_id":2,"end_hours":0.0,"fuel_amount":35.5,"attendance_symbol":"X/夜",)"
                          R"("parking_location":"三号停车场","end_km":5120.0,"photos":["/uploads/a.jpg"],"videos":[],)"
                          R"("parking_safety":"是","windows_locked":"否","handover_hours":0.0,"handover_km":5050.0,)"
                          R"("overtime_start":"17:00","overtime_end":"06:00","overtime_location":"矿区","overtime_date":""})");
        // The same takeover for an hours vehicle has to fill handover_hours and leave handover_km
        // at 0.0.
        QTest::newRow("hours vehicle taken over")
            << 1 << kEveOtherDriver << true
            << QByteArray(R"({"vehicle_id":1,"end_hours":1260.5,"fuel_amount":35.5,"attendance_symbol":"X/夜",)"
                          R"("parking_location":"三号停车场","end_km":0.0,"photos":["/uploads/a.jpg"],"videos":[],)"
                          R"("parking_safety":"是","windows_locked":"否","handover_hours":1255.0,"handover_km":0.0,)"
                          R"("overtime_start":"17:00","overtime_end":"06:00","overtime_location":"矿区","overtime_date":""})");
    }
    void postBody()
    {
        QFETCH(int, vehicle);
        QFETCH(QByteArray, pending);
        QFETCH(bool, overtime);
        QFETCH(QByteArray, expected);
        server.on("GET", kEvePendingPath, FakeResponse::json(pending), vehicleQuery(vehicle));
        startApp();
        EveningCheckPage* page = openPage();
        QVERIFY(page);
        choose(page, vehicle);
        const bool km = vehicle == 2;
        // Both readings are filled in for each kind of vehicle, so that a value sent for the wrong
        // unit would show up in the body.
        field(page, "endHours")->setText(QStringLiteral("1260.5"));
        field(page, "endKm")->setText(QStringLiteral("5120"));
        field(page, "fuelAmount")->setText(QStringLiteral("35.5"));
        fillRest(page);
        QTest::mouseClick(symbols(page)->chip(5), Qt::LeftButton);
        if (overtime) {
            field(page, "overtimeStart")->setText(QStringLiteral("17:00"));
            field(page, "overtimeEnd")->setText(QStringLiteral("06:00"));
            field(page, "overtimeLocation")->setText(QStringLiteral(" 矿区 "));
        }
        // Sets an address as if it had been uploaded before, so the post can be checked without
        // going through an upload.
        page->media()->setMedia({QStringLiteral("/uploads/a.jpg")}, {});
        submitConfirmed(page, [km](InspectionConfirmSheet* s) {
            // Only a takeover adds the fifth field, so the same edit serves the row without one.
            if (s->fieldCount() == 5)
                s->input(4)->setText(km ? QStringLiteral("5050") : QStringLiteral("1255"));
        });
        const QList<FakeRequest> posts = server.requests("POST", kEvePath);
        QCOMPARE(posts.size(), 1);
        // Parsing and writing both sides again evens out their spacing. The order of the keys
        // still counts, because Json keeps them in the order in which they were added.
        QCOMPARE(QString::fromUtf8(jr::dump(jr::parse(posts[0].body))), QString::fromUtf8(jr::dump(jr::parse(expected))));
        QVERIFY(!posts[0].header("Idempotency-Key").isEmpty());
    }

    // The confirmed reading replaces the form's, and the other kind is emptied.
    void sheetWritesBack()
    {
        // The refusal keeps the page open after the post; an accepted check would close it, and
        // its fields could not be read any more.
        server.on("POST", kEvePath, FakeResponse::json(R"({"code":400,"msg":"晚检重复"})"));
        startApp();
        EveningCheckPage* page = openPage();
        QVERIFY(page);
        choose(page, 1);
        field(page, "endHours")->setText(QStringLiteral("1260"));
        field(page, "endKm")->setText(QStringLiteral("321"));
        fillRest(page);
        submitConfirmed(page, [](InspectionConfirmSheet* s) {
            QCOMPARE(s->fieldCount(), 4);
            // The blanks around the reading and around the symbol must be trimmed before they go
            // back to the form; an untrimmed " X/夜 " would match no chip.
            s->input(0)->setText(QStringLiteral(" 1261 "));
            s->input(1)->setText(QStringLiteral("20"));
            s->input(2)->setText(QStringLiteral("四号场"));
            s->input(3)->setText(QStringLiteral(" X/夜 "));
        });
        QCOMPARE(field(page, "endHours")->text(), QStringLiteral("1261"));
        // The 321 km were left in the form of an hours vehicle. Writing the sheet back clears
        // them.
        QCOMPARE(field(page, "endKm")->text(), QString());
        QCOMPARE(field(page, "fuelAmount")->text(), QStringLiteral("20"));
        QCOMPARE(field(page, "parkingLocation")->text(), QStringLiteral("四号场"));
        QCOMPARE(page->symbol(), QStringLiteral("X/夜"));
        QVERIFY(symbols(page)->chip(5)->isChecked());
        // value(0) gives an empty request when there was no post, so a missing one fails the
        // comparison and does not abort the run.
        QCOMPARE(jr::textOr(jr::parse(server.requests("POST", kEvePath).value(0).body), "attendance_symbol"),
                 QStringLiteral("X/夜"));

        // A closed sheet changes nothing and sends nothing.
        QCoro::Task<void> task = page->submit();
        InspectionConfirmSheet* s = sheet();
        QVERIFY(s);
        s->input(0)->setText(QStringLiteral("9"));
        // Dismissing ends submit() as well, so the task can be awaited. The 9 typed into the sheet
        // has to be forgotten, and the count of posts stays at the one from the first round.
        s->dismiss();
        QCoro::waitFor(std::move(task));
        QCOMPARE(field(page, "endHours")->text(), QStringLiteral("1261"));
        QCOMPARE(server.count("POST", kEvePath), 1);
    }

    // Only the table's symbols or nothing: another text keeps the sheet open.
    void symbolOutsideTableRefused()
    {
        startApp();
        EveningCheckPage* page = openPage();
        QVERIFY(page);
        choose(page, 1);
        field(page, "endHours")->setText(QStringLiteral("1260"));
        fillRest(page);
        QCoro::Task<void> task = page->submit();
        InspectionConfirmSheet* s = sheet();
        QVERIFY(s);
        // The slash is missing, so the text looks like X/夜 but is not in the table.
        s->input(3)->setText(QStringLiteral("X夜"));
        s->confirm();
        // The same sheet is still on top, so the refusal neither closed it nor opened another.
        QCOMPARE(sheet(), s);
        QCOMPARE(s->errorLine(3)->text(), QStringLiteral("考勤符号须为考勤表中的符号，不报考勤留空"));
        s->input(3)->clear();
        s->confirm();
        QCoro::waitFor(std::move(task));
        QCOMPARE(server.count("POST", kEvePath), 1);
        // The fallback "?" tells a missing key from an empty one: the symbol has to be sent as an
        // empty text.
        QCOMPARE(jr::textOr(jr::parse(server.requests("POST", kEvePath).value(0).body), "attendance_symbol", "?"),
                 QString());
    }

    // The checks around the sheet, in order; none of them posts.
    void submitChecks_data()
    {
        QTest::addColumn<bool>("vehicle");
        QTest::addColumn<QString>("safety");
        QTest::addColumn<QString>("windows");
        QTest::addColumn<QString>("otStart");
        QTest::addColumn<QString>("otEnd");
        QTest::addColumn<QString>("message");
        // Without a vehicle submit() ends by itself and no sheet is opened. The other rows first
        // confirm the sheet and are stopped after it.
        QTest::newRow("no vehicle") << false << "是" << "是" << "" << "" << "请选择车辆";
        QTest::newRow("parking safety") << true << "" << "是" << "" << "" << "请选择停车地点是否安全";
        // 否 passes as an answer for the parking place, so the check moves on to the windows, which
        // have none.
        QTest::newRow("windows") << true << "否" << "" << "" << "" << "请选择车窗/门锁是否已关闭";
        QTest::newRow("start only") << true << "是" << "是" << "17:00" << "" << "加班开始和结束时间要都选（只报考勤可留空）";
        QTest::newRow("end only") << true << "是" << "是" << "" << "06:00" << "加班开始和结束时间要都选（只报考勤可留空）";
    }
    void submitChecks()
    {
        QFETCH(bool, vehicle);
        QFETCH(QString, safety);
        QFETCH(QString, windows);
        QFETCH(QString, otStart);
        QFETCH(QString, otEnd);
        QFETCH(QString, message);
        startApp();
        EveningCheckPage* page = openPage();
        QVERIFY(page);
        if (vehicle)
            choose(page, 3);
        field(page, "endKm")->setText(QStringLiteral("100"));
        field(page, "parkingLocation")->setText(QStringLiteral("场"));
        // An empty value leaves the question without an answer, as on a fresh form.
        answers(page, "parkingSafetyRow")->setValue(safety);
        answers(page, "windowsLockedRow")->setValue(windows);
        field(page, "overtimeStart")->setText(otStart);
        field(page, "overtimeEnd")->setText(otEnd);
        // The missing vehicle is reported before any sheet exists, and submitConfirmed() would
        // fail while looking for one.
        if (vehicle)
            submitConfirmed(page);
        else
            QCoro::waitFor(page->submit());
        QCOMPARE(snacks, QStringList{message});
        QCOMPARE(server.count("POST", kEvePath), 0);
    }

    // Delivered or queued: the returned text, no draft, the page gone. Refused: the message
    // alone, everything kept, the draft too.
    void submitOutcome_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("closes");
        QTest::newRow("accepted") << FakeResponse::json(R"({"code":200,"msg":"晚检已记录"})") << true
                                  << QStringLiteral("晚检已记录") << true;
        QTest::newRow("accepted without msg") << FakeResponse::json(R"({"code":200})") << true
                                              << QStringLiteral("晚检提交成功") << true;
        // The "Exception: " is cut off the server's text before it is shown.
        QTest::newRow("refused") << FakeResponse::json(R"({"code":400,"msg":"Exception: 今日已晚检"})") << true
                                 << QStringLiteral("今日已晚检") << false;
        // With no text from the server the page falls back to one of its own, as it does for an
        // accepted check without a msg.
        QTest::newRow("refused without msg") << FakeResponse::json(R"({"code":500})") << true
                                             << QStringLiteral("晚检提交失败") << false;
        QTest::newRow("offline") << FakeResponse::drop() << false << QStringLiteral("已离线保存，联网后自动补传") << true;
    }
    void submitOutcome()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(bool, online);
        QFETCH(QString, message);
        QFETCH(bool, closes);
        startApp();
        // The queue has to know its user before the check is submitted, since the offline row
        // expects one entry to be stored there.
        if (!online)
            h.app->offlineQueue().setCurrentUserId(7);
        EveningCheckPage* page = openPage();
        QVERIFY(page);
        choose(page, 1);
        field(page, "endHours")->setText(QStringLiteral("1260"));
        fillRest(page);
        // The typing has left a save pending. That makes the later checks meaningful: closing must
        // not write this draft once the check is delivered or queued.
        QVERIFY(page->isDraftSavePending());
        // Holding the answer keeps the page in its submitting state, so the disabled button and
        // its text can be observed.
        const auto sent = FakeGate::create();
        server.on("POST", kEvePath, answer.heldBy(sent));
        QCoro::Task<void> task = page->submit();
        QVERIFY(sheet());
        sheet()->confirm();
        QTRY_VERIFY(page->isSubmitting());
        auto* button = find<FilledActionButton>(page, "submitButton");
        QCOMPARE(button->text(), QStringLiteral("提交中..."));
        QVERIFY(!button->isEnabled());
        sent->open();
        QCoro::waitFor(std::move(task));
        QCOMPARE(snacks, QStringList{message});
        if (closes) {
            QTRY_VERIFY(!qobject_cast<EveningCheckPage*>(h.router->currentPage()));
            // A page that is removed with deleteLater() is destroyed only when this event is
            // delivered. Its last edits could still be written at that moment, so the draft is
            // looked up afterwards.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!draft());
            if (!online)
                QCOMPARE(h.app->offlineQueue().count(), 1);
            return;
        }
        QCOMPARE(qobject_cast<EveningCheckPage*>(h.router->currentPage()), page);
        QVERIFY(button->isEnabled());
        QCOMPARE(button->text(), QStringLiteral("提交晚检"));
        // After a refusal the pending save still has to happen; the test waits for the timer to
        // write the reading.
        QTRY_COMPARE(jr::textOr(draft().value_or(Json()), "endHours"), QStringLiteral("1260"));
    }

    // Each control's change is saved half a second later.
    void changesScheduleDraft_data()
    {
        QTest::addColumn<QString>("change");
        // The first eight entries are also object names of input fields, which lets the final
        // branch of the test use the text directly. The others are handled by name.
        for (const char* c : {"endHours", "endKm", "fuelAmount", "parkingLocation", "handover", "overtimeStart",
                              "overtimeEnd", "overtimeLocation", "parking safety", "windows", "symbol", "remove photo",
                              "vehicle"})
            QTest::newRow(c) << QString::fromLatin1(c);
    }
    void changesScheduleDraft()
    {
        QFETCH(QString, change);
        startApp();
        // The draft supplies a takeover and a photo, so that each control has something to act on,
        // including the removal of photo_0.
        h.app->formDrafts().save(kEveDraftId, jr::parse(R"({"vehicleId":2,"plate":"蒙K2002","vehicleType":"随车吊",)"
                                                        R"("needsHandover":true,"photos":["/uploads/a.jpg"]})"));
        EveningCheckPage* page = openPage();
        QVERIFY(page);
        // The starting point has to be clean, or a save left over from restoring would be taken
        // for the effect of the change.
        QVERIFY(!page->isDraftSavePending());
        if (change == u"parking safety") {
            QTest::mouseClick(answers(page, "parkingSafetyRow")->chip(0), Qt::LeftButton);
        } else if (change == u"windows") {
            QTest::mouseClick(answers(page, "windowsLockedRow")->chip(1), Qt::LeftButton);
        } else if (change == u"symbol") {
            QTest::mouseClick(symbols(page)->chip(0), Qt::LeftButton);
        } else if (change == u"remove photo") {
            // The button inside the thumbnail is the one that removes the photo.
            QTest::mouseClick(find<MediaThumbnail>(page, "photo_0")->findChild<QAbstractButton*>(), Qt::LeftButton);
            QVERIFY(page->media()->photos().isEmpty());
        } else if (change == u"vehicle") {
            QCoro::Task<void> pick = page->chooseVehicle(1);
            QVERIFY(page->isDraftSavePending()); // at once, before the reads answer
            QCoro::waitFor(std::move(pick));
        } else {
            // setText() also reaches fields that take no typing here: the overtime fields are
            // read-only, and the hours are disabled for a kilometre vehicle.
            field(page, change.toLatin1().constData())->setText(QStringLiteral("7"));
        }
        QVERIFY(page->isDraftSavePending());
        // The half second itself is draftTimingAndClose's to check: here the save runs at once.
        auto* timer = page->findChild<QTimer*>(QStringLiteral("draftTimer"));
        QVERIFY(timer);
        // Replaces the remaining wait with zero. The timer can fire only in the event loop, which
        // first runs in wait(), so a spy created on the next line misses nothing.
        timer->start(0);
        QSignalSpy saves(page, &EveningCheckPage::draftSaved);
        QVERIFY(saves.wait(2000));
        QCOMPARE(saves.count(), 1);
    }

    // Typing postpones the save to half a second after the last key; the draft holds the
    // nineteen keys; edits of the last half second are written when the page closes.
    void draftTimingAndClose()
    {
        startApp();
        EveningCheckPage* page = openPage();
        QVERIFY(page);
        QSignalSpy saves(page, &EveningCheckPage::draftSaved);
        choose(page, 2);
        // The draft's timer, driven by the test: its half second is checked by its interval and
        // its restarts, and run out when the test wants the save.
        auto* timer = page->findChild<QTimer*>(QStringLiteral("draftTimer"));
        QVERIFY(timer);
        // Choosing the vehicle has scheduled a save of its own. It is run out and cleared from the
        // spy, so the counts below belong to the typing alone.
        if (timer->isActive())
            testsupport::runOut(timer);
        QVERIFY(saves.count() >= 1 || saves.wait());
        saves.clear();
        auto* parking = field(page, "parkingLocation");
        parking->setFocus();
        QTest::keyClicks(parking, QStringLiteral("ab"));
        QVERIFY(timer->isActive());
        // Starts counting after "ab", so the restarts it sees come from the next key.
        testsupport::TimerStops restarts(timer);
        QTest::keyClicks(parking, QStringLiteral("c"));
        QVERIFY(restarts.count() >= 1 && timer->isActive()); // the next key starts the half second again
        // Three keys have been typed and nothing has been saved yet, so they will share one save.
        QCOMPARE(saves.count(), 0);
        QVERIFY(timer->isSingleShot());
        QCOMPARE(timer->interval(), DraftTimer::kQuietMs);
        testsupport::runOut(timer);
        QVERIFY(saves.count() == 1 || saves.wait());
        QCOMPARE(saves.count(), 1);
        const Json saved = *draft();
        QStringList keys;
        for (const auto& [key, value] : saved.items())
            keys << QString::fromStdString(key);
        // This key is in the stored draft but not among the page's nineteen, so it is taken out
        // before the comparison.
        keys.removeAll(QStringLiteral("_savedAt"));
        QCOMPARE(keys, (QStringList{"vehicleId", "plate", "vehicleType", "startHours", "startKm", "endHours",
                                    "fuelAmount", "parkingLocation", "parkingSafety", "windowsLocked", "endKm", "photos",
                                    "videos", "needsHandover", "handover", "symbol", "otStart", "otEnd", "otLocation"}));
        QCOMPARE(jr::intOr(saved, "vehicleId"), 2);
        QCOMPARE(jr::realOr(saved, "startKm"), 5000.0);
        QVERIFY(saved["startHours"].is_number()); // 0 as the server sent it
        // A question without an answer is stored as null and not as an empty text.
        QVERIFY(saved["parkingSafety"].is_null());
        QCOMPARE(saved["needsHandover"], Json(true));
        QCOMPARE(jr::textOr(saved, "parkingLocation"), QStringLiteral("abc"));

        QTest::keyClicks(parking, QStringLiteral("d"));
        // The page is popped while this save is still waiting, so the "d" can only reach the draft
        // through the closing of the page.
        QVERIFY(page->isDraftSavePending());
        QVERIFY(h.router->pop());
        QTRY_VERIFY(!qobject_cast<EveningCheckPage*>(h.router->currentPage()));
        // Forces the page's destruction now, so that the draft is read after the last write and
        // not before it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(jr::textOr(*draft(), "parkingLocation"), QStringLiteral("abcd"));
    }

    // The overtime fields open a 24-hour picker on the current time and take "HH:mm";
    // cancelling keeps the text.
    void overtimePicker()
    {
        // The seconds are there to show that they are dropped: the picker opens on 18 and 42.
        Clock::setNow(QDateTime(QDate(2026, 3, 9), QTime(18, 42, 31)));
        startApp();
        EveningCheckPage* page = openPage();
        QVERIFY(page);
        QTest::mouseClick(field(page, "overtimeStart"), Qt::LeftButton);
        auto* picker = qobject_cast<TimePickerDialog*>(OverlayHost::of(h.window.get())->top());
        QVERIFY(picker);
        QCOMPARE(picker->hourBox()->value(), 18);
        QCOMPARE(picker->minuteBox()->value(), 42);
        picker->hourBox()->setValue(7);
        picker->minuteBox()->setValue(5);
        picker->confirmButton()->click();
        // Hour and minute are padded to two digits, 7 and 5 giving "07:05".
        QTRY_COMPARE(field(page, "overtimeStart")->text(), QStringLiteral("07:05"));
        QVERIFY(page->isDraftSavePending());

        // The Return key opens the picker as well, so the field can be used without a mouse.
        QTest::keyClick(field(page, "overtimeStart"), Qt::Key_Return);
        picker = qobject_cast<TimePickerDialog*>(OverlayHost::of(h.window.get())->top());
        QVERIFY(picker);
        // A changed hour makes sure that cancelling really discards something; an untouched picker
        // would prove little.
        picker->hourBox()->setValue(23);
        picker->cancelButton()->click();
        QTRY_VERIFY(!qobject_cast<TimePickerDialog*>(OverlayHost::of(h.window.get())->top()));
        QCOMPARE(field(page, "overtimeStart")->text(), QStringLiteral("07:05"));
    }

    // Readings in the warnings keep at least one decimal.
    void readingText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // Whole numbers get a ".0" and other decimals stay as they are.
        QTest::newRow("whole") << 1200.0 << "1200.0";
        QTest::newRow("fraction") << 1250.25 << "1250.25";
        QTest::newRow("small") << 0.5 << "0.5";
        // Seven digits are written out in full and must not turn into an exponent.
        QTest::newRow("large") << 1234567.0 << "1234567.0";
    }
    void readingText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(EveningCheckPage::readingText(value), text);
    }

    // A takeover with a km warning, as the driver sees it.
    void renders()
    {
        startApp();
        EveningCheckPage* page = openPage();
        QVERIFY(page);
        // Vehicle 2 brings the takeover box, and 6200 against a start of 5000 brings the warning,
        // so one picture shows both.
        choose(page, 2);
        field(page, "endKm")->setText(QStringLiteral("6200"));
        fillRest(page);
        QTest::mouseClick(symbols(page)->chip(5), Qt::LeftButton);
        // Only the saving of the picture is checked; it is written for a person to look at and not
        // compared with a stored one.
        render(QStringLiteral("handover"));
    }
};

VARDELO_TEST_MAIN(EveningCheckPageTest)
#include "evening_check_page_test.moc"
