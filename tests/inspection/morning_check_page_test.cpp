/*
 * Drives the morning check form end to end against a fake server, from opening the route to the
 * request body the server receives. A test registers the canned answers it needs, starts the app,
 * pushes the route and then works the widgets by object name, or calls the page's coroutines and
 * waits for them. Answers are usually set before the app starts, while a stored draft goes in
 * after the start and before the page opens, because the page reads it on opening. Gates hold
 * single answers back so that in-between states can be checked without racing the network. Later
 * tests follow the draft through closing, submitting and the offline queue.
 */
#include "support/test_main.h"
#include "support/driven_timer.h"

#include "inspection_page_fixture.h"

#include "theme/app_theme.h"
#include "services/app_context.h"
#include "core/clock.h"
#include "pages/inspection/morning_check_page.h"
#include "providers/auth_provider.h"
#include "providers/inspection_provider.h"
#include "providers/realtime_provider.h"
#include "program/realtime_bridge.h"
#include "program/root_overlays.h"
#include "services/form_draft.h"
#include "services/form_draft_store.h"
#include "services/network_status.h"
#include "services/offline_queue.h"
#include "state/store.h"
#include "support/fake_platform.h"
#include "support/fake_server/fake_server.h"
#include "support/wait.h"
#include "utils/json_read.h"
#include "widgets/inspection_confirm_sheet.h"
#include "widgets/media_thumbnail.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/chip_row.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/notice_box.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/snack_bar.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

namespace {

// The id 7 returns in kDraftId and as the offline queue's current user, so changing it here means
// changing those expectations too.
const QByteArray kUser = R"({"code":200,"data":{"id":7,"name":"张师傅","phone":"13800000007","role":"driver"}})";
// An hours vehicle, a kilometre vehicle and one without a type.
const QByteArray kVehicles = R"({"code":200,"data":[)"
                              R"({"id":1,"plate_number":"蒙K1001","vehicle_type":"挖掘机"},)"
                              R"({"id":2,"plate_number":"蒙K2002","vehicle_type":"随车吊"},)"
                              R"({"id":3,"plate_number":"蒙K3003"}]})";
// Carries both units on purpose: an hours vehicle must show 1250 and ignore 30120, so a mix-up of
// the two shows in the field text.
const QByteArray kReading1 = R"({"code":200,"data":{"last_hours":1250.0,"last_km":30120.0,"date":"2026-03-08"}})";
// Here the hours are the decoy. Vehicle 2 is read in kilometres, so 30268 must appear and 5000
// must not.
const QByteArray kReading2 = R"({"code":200,"data":{"last_hours":5000,"last_km":30268.0,"date":"2026-03-08"}})";
// Belongs to the vehicle without a type, which is treated as an hours vehicle and therefore shows
// 88.
const QByteArray kReading3 = R"({"code":200,"data":{"last_hours":88,"last_km":0}})";
const QByteArray kNotPending = R"({"code":200,"data":{"pending":false}})";
// Date and driver name are the parts that kNotice2 is built from, so the two constants have to
// change together.
const QByteArray kPending2 =
    R"({"code":200,"data":{"pending":true,"is_self":false,"driver_name":"李师傅","date":"2026-03-08"}})";
const QString kNotice2 = QStringLiteral("2026-03-08 李师傅 早检后未提交晚检，请通知其补交——补交仍会记入当天");
const QByteArray kAccepted = R"({"code":200,"msg":"早检提交成功","data":{"id":31}})";
// Ends in the id of the user in kUser. With another id, draft() would look under a key the page
// does not use.
const QString kDraftId = QStringLiteral("morning_check_7");
const QString kCheckPath = QStringLiteral("/api/inspection/morning-check");

// Object names in the order of MorningCheckPage::Option. The tests use one number both as a row
// index here and as an Option, for example 5 for the mental state, so the order must stay in step
// with the enum.
const char* const kRowNames[] = {"oilLevelRow",    "coolantLevelRow", "appearanceRow", "tireConditionRow",
                                 "toolkitCheckRow", "mentalStateRow",  "ppeWearingRow", "overallStatusRow"};

QString readingPath(int vehicleId)
{
    return QStringLiteral("/api/inspection/last-reading/%1").arg(vehicleId);
}

// Puts both sides of a comparison through the same dump, so the layout of the JSON literal in a
// test does not matter and a failure prints two readable strings.
QString canonicalJson(const Json& json)
{
    return QString::fromUtf8(jr::dump(json));
}

// Reads the checked state from the accessibility interface rather than from the widget, so it
// tests what a screen reader is told. A control without such an interface counts as unchecked.
bool isChecked(QWidget* control)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control);
    return a && a->state().checked;
}

} // namespace

// Qt Test runs the private slots: init() before and cleanup() after each test or data row, with
// the rows supplied by the slot of the same name ending in _data. The server, router, store, app,
// window, platform and collected snack texts come from the fixture, so the helpers here work on
// whatever app the running test has started.
class MorningCheckPageTest : public InspectionPageFixture {
    Q_OBJECT

    void startApp()
    {
        // The qualified call reaches the fixture's method, which this one hides. Only the route
        // under test is handed over.
        InspectionPageFixture::startApp({RouteDef::page(
            QStringLiteral("/inspection/morning-check"),
            [](const PageContext& ctx) -> QWidget* { return new MorningCheckPage(ctx); })});
    }

    // Opens the page and lets it load the vehicles and restore its draft.
    MorningCheckPage* openPage()
    {
        // Goes through the router as the app would, so the page is built by the route's own
        // factory with a real context.
        router->push(QStringLiteral("/inspection/morning-check"));
        // Gives null when the router shows some other page, so a wrong route ends in the caller's
        // QVERIFY and not in a bad pointer.
        auto* page = qobject_cast<MorningCheckPage*>(router->currentPage());
        if (!page)
            return nullptr;
        // A failed settle also gives null, which lets one QVERIFY(page) in the test cover both a
        // wrong page and a load that did not finish.
        return settle() ? page : nullptr;
    }

    // Searches the whole tree below the page by type and object name, and gives null when either
    // does not match. Callers mostly use the result directly, so renaming an object in the page
    // has to be followed here.
    template<class T>
    T* find(MorningCheckPage* page, const QString& name)
    {
        return page->findChild<T*>(name);
    }
    QLineEdit* field(MorningCheckPage* page, const char* name) { return find<QLineEdit>(page, QLatin1String(name)); }
    // Valid for 0 up to OptionCount - 1. Option values are passed as well as plain loop counters.
    ChipRow* row(MorningCheckPage* page, int i) { return find<ChipRow>(page, QLatin1String(kRowNames[i])); }

    // Picks the vehicle at `index` of the drop-down and waits for its reading and notice.
    void choose(MorningCheckPage* page, int index)
    {
        // Changing the current index in code does not make a combo box emit activated(), so the
        // page would not hear of the choice from that alone. The helper therefore moves the box
        // and then calls chooseVehicle() itself with the id stored in the item's data; index 1
        // gives id 2.
        auto* combo = find<QComboBox>(page, QStringLiteral("vehicleCombo"));
        combo->setCurrentIndex(index);
        const qint64 id = combo->itemData(index).toLongLong();
        // Runs the event loop until the coroutine ends. By then the reading and the notice have
        // been dealt with, so tests may compare right after choose() without polling.
        QCoro::waitFor(page->chooseVehicle(id));
    }

    // A real mouse click and not a call to a setter, so the path from the chip's click to the
    // stored code is tested as well.
    void tapChip(MorningCheckPage* page, int rowIndex, int chip)
    {
        QTest::mouseClick(row(page, rowIndex)->chip(chip), Qt::LeftButton);
    }

    // Every condition answered with its first chip.
    void answerAll(MorningCheckPage* page)
    {
        // Picks codes such as "high" for the levels and "ok" for the rest, which gets a submit
        // past the checks on the eight rows.
        for (int i = 0; i < MorningCheckPage::OptionCount; ++i)
            tapChip(page, i, 0);
    }

    // Takes text and not numbers so that a test can enter something like "80.5", which the confirm
    // sheet has to refuse.
    void fillHealth(MorningCheckPage* page, const QString& high, const QString& low, const QString& oxygen)
    {
        field(page, "bpHigh")->setText(high);
        field(page, "bpLow")->setText(low);
        field(page, "oxygen")->setText(oxygen);
    }

    // Null when no overlay is open or when the top one is of another kind, so it also serves to
    // prove that no sheet was opened.
    InspectionConfirmSheet* sheet()
    {
        return qobject_cast<InspectionConfirmSheet*>(OverlayHost::of(window.get())->top());
    }

    // Starts a submit and answers the confirm sheet with its texts as they stand.
    void submitConfirmed(MorningCheckPage* page)
    {
        // The coroutine runs at once up to the point where it waits for the sheet, so the sheet
        // can be fetched on the next line without spinning the event loop.
        QCoro::Task<void> task = page->submit();
        InspectionConfirmSheet* s = sheet();
        QVERIFY(s);
        // Has to come before the wait: the task is suspended on the sheet's answer, and waiting
        // first would never return.
        s->confirm();
        QCoro::waitFor(std::move(task));
    }

    // Reads the stored draft past the page. Edits whose save is still pending are not in it, and
    // the result is empty when nothing is stored.
    std::optional<Json> draft() { return app->formDrafts().load(kDraftId); }

    // Writes a picture of the window for a person to look at. The test only checks that the file
    // could be written, not what it shows.
    void render(const QString& name)
    {
        // Lets pending layout and paint work run first, so the picture shows the state just
        // checked.
        QCoreApplication::processEvents();
        QVERIFY(window->grab().save(testsupport::outputDir() + QStringLiteral("/morning_check_%1.png").arg(name)));
    }

    QStringList comboTexts(MorningCheckPage* page)
    {
        auto* combo = find<QComboBox>(page, QStringLiteral("vehicleCombo"));
        QStringList out;
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i);
        return out;
    }

private Q_SLOTS:
    // Runs once for the whole class, before the first init(), so every test sees the themed
    // widgets.
    void initTestCase() { applyAppTheme(); }

    // Registers a working answer for each endpoint the page uses, so a test only has to register
    // again what it wants to be different.
    void init()
    {
        resetServer();
        // A picked file left over from a test that stopped early would otherwise be handed to the
        // next one.
        platform.filePicker.answers.clear();
        server.on("GET", QStringLiteral("/api/auth/userinfo"), FakeResponse::json(kUser));
        server.on("GET", QStringLiteral("/api/inspection/my-vehicles"), FakeResponse::json(kVehicles));
        server.on("GET", readingPath(1), FakeResponse::json(kReading1));
        server.on("GET", readingPath(2), FakeResponse::json(kReading2));
        server.on("GET", readingPath(3), FakeResponse::json(kReading3));
        server.on("GET", QStringLiteral("/api/inspection/check-pending-evening"), FakeResponse::json(kNotPending));
        // The extra query condition limits this answer to vehicle 2. Vehicles 1 and 3 get the
        // plain answer above, which is why choosing them shows no notice.
        server.on("GET", QStringLiteral("/api/inspection/check-pending-evening"), FakeResponse::json(kPending2),
                  {{QStringLiteral("vehicle_id"), QStringLiteral("2")}});
        server.on("POST", kCheckPath, FakeResponse::json(kAccepted));
        // The address is the same whatever is uploaded, so mediaTileFollowsCount can expect
        // /uploads/picked.jpg for its picture.
        server.onHandler("POST", QStringLiteral("/api/upload/single"), [](const FakeRequest&) {
            return FakeResponse::json(R"({"code":200,"msg":"ok","data":{"url":"/uploads/picked.jpg"}})");
        });
    }

    // Qt Test calls this after a failed test too, so an app left in the middle of a submit does
    // not reach the next test.
    void cleanup() { stopApp(); }

    // The form as it opens: nothing chosen, the hours reading asked for, every control named.
    void opensEmpty()
    {
        startApp();
        MorningCheckPage* page = openPage();
        QVERIFY(page);
        QCOMPARE(find<AsyncView>(page, QStringLiteral("vehiclesView"))->state(), AsyncView::State::Data);
        auto* combo = find<QComboBox>(page, QStringLiteral("vehicleCombo"));
        // The third vehicle has no type in the list and is shown with empty brackets.
        QCOMPARE(comboTexts(page), (QStringList{QStringLiteral("蒙K1001 (挖掘机)"), QStringLiteral("蒙K2002 (随车吊)"),
                                                QStringLiteral("蒙K3003 ()")}));
        // Without a selection the placeholder is what the driver reads, so index -1 and the
        // placeholder text belong together.
        QCOMPARE(combo->currentIndex(), -1);
        QCOMPARE(combo->placeholderText(), QStringLiteral("请选择车辆"));
        // isVisibleTo() asks whether the widget would show if the page did, so the result does not
        // depend on the test window itself being on screen.
        QVERIFY(!find<NoticeBox>(page, QStringLiteral("pendingEveningNotice"))->isVisibleTo(page));

        // Chip texts per row; the driver's "abnormal" is "不正常", the overall one "异常".
        const QList<QStringList> chips{
            {"高位", "中位", "低位"}, {"高位", "中位", "低位"}, {"正常", "有损坏", "需清洁"}, {"正常", "磨损", "有损坏"},
            {"正常", "缺失"},         {"正常", "不正常"},       {"正常", "缺失"},           {"正常", "异常"}};
        // Rows, chip texts and Option values share one order, so index i addresses the same
        // question in each of them.
        for (int i = 0; i < MorningCheckPage::OptionCount; ++i) {
            QCOMPARE(row(page, i)->labels(), chips[i]);
            QCOMPARE(row(page, i)->currentIndex(), -1);
        }
        // Names a screen reader reads: fields by their labels, chips by row and text.
        QCOMPARE(row(page, 0)->chip(0)->accessibleName(), QStringLiteral("机油油位 高位"));
        // Row 5 is the mental state. The row's title is part of the name because several rows have
        // a chip with the same text, such as "正常".
        QCOMPARE(row(page, 5)->chip(1)->accessibleName(), QStringLiteral("精神状态 不正常"));
        QVERIFY(!isChecked(row(page, 0)->chip(0)));
        QCOMPARE(field(page, "bpHigh")->accessibleName(), QStringLiteral("高压"));
        QCOMPARE(field(page, "bpHigh")->placeholderText(), QStringLiteral("收缩压"));
        QCOMPARE(field(page, "bpLow")->accessibleName(), QStringLiteral("低压"));
        QCOMPARE(field(page, "oxygen")->placeholderText(), QStringLiteral("血氧饱和度%"));
        QCOMPARE(find<QPlainTextEdit>(page, QStringLiteral("abnormalDesc"))->accessibleName(), QStringLiteral("异常描述"));
        QCOMPARE(combo->accessibleName(), QStringLiteral("选择车辆"));

        // Before any vehicle the page asks for work hours.
        QCOMPARE(find<QLabel>(page, QStringLiteral("startHoursLabel"))->text(), QStringLiteral("上班工时 *"));
        // The star that marks a required field is in the label only; the accessible name leaves it
        // out.
        QCOMPARE(field(page, "startHours")->accessibleName(), QStringLiteral("上班工时"));
        QVERIFY(field(page, "startHours")->isEnabled());
        QCOMPARE(find<QLabel>(page, QStringLiteral("startKmLabel"))->text(), QStringLiteral("上班公里（该车型不填写）"));
        // The field for the other unit is disabled and its label says so, which is the hours
        // layout that also applies before a vehicle is chosen.
        QVERIFY(!field(page, "startKm")->isEnabled());

        QCOMPARE(find<QLabel>(page, QStringLiteral("mediaCaption"))->text(),
                 QStringLiteral("拍照/相册（自动压缩，最多6个，已选0个）"));
        QVERIFY(find<QWidget>(page, QStringLiteral("galleryButton"))->isVisibleTo(page));
        QCOMPARE(find<FilledActionButton>(page, QStringLiteral("submitButton"))->text(), QStringLiteral("提交早检"));
        // No draft is stored, so nothing is announced as restored. The next two lines check that
        // opening alone neither stores a draft nor asks for a reading.
        QVERIFY(snacks.isEmpty());
        QVERIFY(!draft());
        QCOMPARE(server.count("GET", readingPath(1)), 0);
        render(QStringLiteral("empty"));
    }

    // First load: progress; failure: the error's text alone, no form.
    void vehicleListStates()
    {
        // The vehicle list stays unanswered until the gate opens, so the loading state can be
        // checked for certain and not just by good timing.
        const auto list = FakeGate::create();
        server.on("GET", QStringLiteral("/api/inspection/my-vehicles"), FakeResponse::json(kVehicles).heldBy(list));
        startApp();
        // Pushed directly, because openPage() waits for the page to settle and the list is still
        // being held back.
        router->push(QStringLiteral("/inspection/morning-check"));
        auto* page = qobject_cast<MorningCheckPage*>(router->currentPage());
        QVERIFY(page);
        auto* view = find<AsyncView>(page, QStringLiteral("vehiclesView"));
        QCOMPARE(view->state(), AsyncView::State::Loading);
        list->open();
        QTRY_COMPARE(view->state(), AsyncView::State::Data);

        // The failure is carried by the code and msg in the body. The msg is what must appear as
        // the error text.
        server.on("GET", QStringLiteral("/api/inspection/my-vehicles"),
                  FakeResponse::json(R"({"code":500,"msg":"车辆服务维护中"})"));
        // Makes the store fetch the list again while the page is open, so the same view goes from
        // data to error.
        store->invalidate(myVehiclesProvider);
        QTRY_COMPARE(view->state(), AsyncView::State::Error);
        QCOMPARE(view->errorText(), QStringLiteral("车辆服务维护中"));
        // The error offers no retry button here, and the form with its drop-down is hidden along
        // with the data.
        QVERIFY(!view->retryButton()->isVisibleTo(view));
        QVERIFY(!find<QComboBox>(page, QStringLiteral("vehicleCombo"))->isVisibleTo(page));
        QCOMPARE(server.count("GET", readingPath(1)), 0);
    }

    // The start reading follows the vehicle's last one, in the unit of its type.
    void prefillsLastReading_data()
    {
        // Position in the drop-down. The vehicle id is one higher, because kVehicles lists the ids
        // 1, 2 and 3 in that order.
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("answer"); // of the vehicle's last reading
        QTest::addColumn<QString>("hours");
        QTest::addColumn<QString>("km");
        QTest::addColumn<bool>("kmVehicle");
        // 1250.0 from the server must be shown as "1250", without a decimal part; the row after it
        // shows that a real fraction, 1250.5, is kept.
        QTest::newRow("whole hours") << 0 << kReading1 << QStringLiteral("1250") << QString() << false;
        QTest::newRow("half hours") << 0 << QByteArray(R"({"code":200,"data":{"last_hours":1250.5}})")
                                    << QStringLiteral("1250.5") << QString() << false;
        // A last reading of 0 leaves the field empty and does not prefill "0". The 9 kilometres in
        // the same answer must not turn up either, since this is an hours vehicle.
        QTest::newRow("zero") << 0 << QByteArray(R"({"code":200,"data":{"last_hours":0,"last_km":9}})") << QString()
                              << QString() << false;
        // An answer without data is no error for the form: the fields simply stay empty. The
        // refused answer in the next row ends the same way.
        QTest::newRow("no reading") << 0 << QByteArray(R"({"code":200,"data":null})") << QString() << QString() << false;
        QTest::newRow("refused") << 0 << QByteArray(R"({"code":404,"msg":"无记录"})") << QString() << QString() << false;
        // A number sent as text is not converted; it is treated like no reading.
        QTest::newRow("hours as text") << 0 << QByteArray(R"({"code":200,"data":{"last_hours":"1250"}})") << QString()
                                       << QString() << false;
        QTest::newRow("kilometre vehicle") << 1 << kReading2 << QString() << QStringLiteral("30268") << true;
        // The page needs a type to choose kilometres. Without one it uses hours, so 88 goes into
        // the hours field.
        QTest::newRow("no type reads hours") << 2 << kReading3 << QStringLiteral("88") << QString() << false;
    }
    // Runs one vehicle and one answer per row and then checks text, enabled state, labels and
    // accessible name together, because all of them follow from isKmVehicle().
    void prefillsLastReading()
    {
        QFETCH(int, index);
        QFETCH(QByteArray, answer);
        QFETCH(QString, hours);
        QFETCH(QString, km);
        QFETCH(bool, kmVehicle);
        // Takes the place of the reading that init() registered for the same path, and is set
        // before the page can ask.
        server.on("GET", readingPath(index + 1), FakeResponse::json(answer));
        startApp();
        MorningCheckPage* page = openPage();
        QVERIFY(page);
        choose(page, index);
        QCOMPARE(page->vehicleId(), std::optional<qint64>(index + 1));
        QCOMPARE(page->isKmVehicle(), kmVehicle);
        QCOMPARE(field(page, "startHours")->text(), hours);
        QCOMPARE(field(page, "startKm")->text(), km);
        // Exactly one of the two reading fields is open for input, the one in the vehicle's unit.
        QCOMPARE(field(page, "startHours")->isEnabled(), !kmVehicle);
        QCOMPARE(field(page, "startKm")->isEnabled(), kmVehicle);
        QCOMPARE(find<QLabel>(page, QStringLiteral("startKmLabel"))->text(),
                 kmVehicle ? QStringLiteral("上班公里 *") : QStringLiteral("上班公里（该车型不填写）"));
        QCOMPARE(find<QLabel>(page, QStringLiteral("startHoursLabel"))->text(),
                 kmVehicle ? QStringLiteral("上班工时（该车型不填写）") : QStringLiteral("上班工时 *"));
        // While the field is unused its accessible name carries the remark that this type does not
        // fill it in; once it is required, the name is the plain label without the star.
        QCOMPARE(field(page, "startKm")->accessibleName(),
                 kmVehicle ? QStringLiteral("上班公里") : QStringLiteral("上班公里（该车型不填写）"));
    }

    // A kilometre vehicle after an hours vehicle: the forced autofill empties the hours, the
    // notice of the other driver's open check shows, and going back clears it.
    void switchingVehicles()
    {
        startApp();
        MorningCheckPage* page = openPage();
        QVERIFY(page);
        // Vehicle 1 brings 1250 hours and no notice, the starting point that the last step has to
        // return to.
        choose(page, 0);
        QCOMPARE(field(page, "startHours")->text(), QStringLiteral("1250"));
        QVERIFY(!page->notice());
        QTest::keyClicks(field(page, "startHours"), QStringLiteral("1")); // the driver's own text goes too

        // Moves from hours to kilometres. The field holds "12501" at this point, 1250 plus the
        // typed digit, and must end up empty and disabled even so.
        choose(page, 1);
        QCOMPARE(field(page, "startHours")->text(), QString());
        QVERIFY(!field(page, "startHours")->isEnabled());
        QCOMPARE(field(page, "startKm")->text(), QStringLiteral("30268"));
        QCOMPARE(page->notice(), std::optional<QString>(kNotice2));
        auto* notice = find<NoticeBox>(page, QStringLiteral("pendingEveningNotice"));
        QVERIFY(notice->isVisibleTo(page));
        QCOMPARE(notice->text(), kNotice2);
        // The notice is repeated as the accessible name, so a screen reader gets the whole
        // sentence.
        QCOMPARE(notice->accessibleName(), kNotice2);
        render(QStringLiteral("km_vehicle_notice"));

        // Back to hours: the 30268 goes, and the hours are filled from a new read as 1250, not as
        // the "12501" that stood there before.
        choose(page, 0);
        QVERIFY(!notice->isVisibleTo(page));
        QCOMPARE(field(page, "startKm")->text(), QString());
        QCOMPARE(field(page, "startHours")->text(), QStringLiteral("1250"));
    }

    // The draft save is scheduled as the vehicle is picked, before its reading has come.
    void pickingSchedulesDraftAtOnce()
    {
        // Holding the reading back separates what happens at the pick itself from what happens
        // when the answer arrives.
        const auto reading = FakeGate::create();
        server.on("GET", readingPath(2), FakeResponse::json(kReading2).heldBy(reading));
        startApp();
        MorningCheckPage* page = openPage();
        QVERIFY(page);
        auto* combo = find<QComboBox>(page, QStringLiteral("vehicleCombo"));
        // Setting the index only moves the box. The activated() signal after it is what a pick by
        // the driver adds, and it is what the page reacts to.
        combo->setCurrentIndex(1);
        Q_EMIT combo->activated(1);
        // No event loop has run since the signal, so the chosen vehicle and the scheduled save are
        // proved to be set within the signal itself.
        QCOMPARE(page->vehicleId(), std::optional<qint64>(2));
        QVERIFY(page->isDraftSavePending());
        // The kilometres are still with the server, so the field must be empty until the gate
        // opens.
        QCOMPARE(field(page, "startKm")->text(), QString());
        reading->open();
        QTRY_COMPARE(field(page, "startKm")->text(), QStringLiteral("30268"));
        QTRY_VERIFY(page->notice().has_value());
    }

    // An answer for a vehicle that is no longer chosen changes nothing, and its notice is not
    // even asked for.
    void lateAnswerForEarlierVehicleIsDropped()
    {
        // Makes the answer for the first vehicle arrive after the second vehicle is completely
        // loaded.
        const auto late = FakeGate::create();
        server.on("GET", readingPath(1), FakeResponse::json(kReading1).heldBy(late));
        startApp();
        MorningCheckPage* page = openPage();
        QVERIFY(page);
        // Started but not waited for: the task stays suspended on the held answer while the driver
        // moves on.
        QCoro::Task<void> first = page->chooseVehicle(1);
        // Index 1 is vehicle 2. Its reading and notice are finished when this returns, with the
        // first task still open.
        choose(page, 1);
        late->open();
        // The first task must still come to its end. It finds that another vehicle is chosen and
        // leaves without writing its 1250 hours.
        QCoro::waitFor(std::move(first));
        QCOMPARE(page->vehicleId(), std::optional<qint64>(2));
        QCOMPARE(field(page, "startHours")->text(), QString());
        QCOMPARE(field(page, "startKm")->text(), QStringLiteral("30268"));
        QCOMPARE(page->notice(), std::optional<QString>(kNotice2));
        const QList<FakeRequest> asked = server.requests("GET", QStringLiteral("/api/inspection/check-pending-evening"));
        // One request in all, for vehicle 2. The dropped task stopped before its own notice query.
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].queryValue(QStringLiteral("vehicle_id")), QStringLiteral("2"));
    }

    // A read that fails prints its line and leaves the form as it was.
    void failedReadsKeepValues_data()
    {
        QTest::addColumn<bool>("readingFails");
        QTest::addColumn<bool>("noticeFails");
        QTest::newRow("last reading") << true << false;
        QTest::newRow("notice") << false << true;
    }
    // Loads vehicle 2 properly first, so there are values that a failing refresh could damage.
    void failedReadsKeepValues()
    {
        QFETCH(bool, readingFails);
        QFETCH(bool, noticeFails);
        startApp();
        MorningCheckPage* page = openPage();
        QVERIFY(page);
        choose(page, 1);
        // Makes the field "302685", which differs from the server's 30268 and so shows whether the
        // refresh wrote to it.
        QTest::keyClicks(field(page, "startKm"), QStringLiteral("5"));
        if (readingFails)
            server.on("GET", readingPath(2), FakeResponse::drop());
        if (noticeFails)
            server.on("GET", QStringLiteral("/api/inspection/check-pending-evening"), FakeResponse::drop());
        // Has to be set up before the refresh. It also makes the test fail when the message does
        // not come, so the logged line is part of what is tested.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(readingFails ? QStringLiteral("^\\[MorningCheck\\] 读取上次读数失败: .+")
                                                                         : QStringLiteral("^\\[MorningCheck\\] 未晚检提醒查询失败: .+")));
        // The second argument forces the autofill, so typed text would be replaced by a reading
        // that arrives.
        QCoro::waitFor(page->refreshVehicleData(2, true));
        // With a failed reading the typed "302685" stays. With only the notice failing, the forced
        // reading succeeds and puts "30268" back.
        QCOMPARE(field(page, "startKm")->text(), readingFails ? QStringLiteral("302685") : QStringLiteral("30268"));
        QCOMPARE(page->notice(), std::optional<QString>(kNotice2));
        // After a failed reading the notice is still asked for.
        if (readingFails)
            QCOMPARE(server.count("GET", QStringLiteral("/api/inspection/check-pending-evening")), 2);
    }

    // A realtime event for the chosen vehicle follows the new reading where the driver has not
    // typed one; the vehicle list reloads under the form, which keeps everything typed.
    void realtimeEventRefreshesWithoutForce_data()
    {
        // Three cases of input: empty text leaves the prefilled value alone, "-" stands for a
        // field the driver has emptied, and anything else is typed in its place.
        QTest::addColumn<QString>("typed"); // into the start hours; empty: left as prefilled
        QTest::addColumn<int>("eventVehicle");
        QTest::addColumn<QString>("hours");
        // The new reading is 1262 against the prefilled 1250, so each outcome has its own number:
        // 1262 followed, 1255 kept, 1250 not asked for again.
        QTest::newRow("prefilled follows") << QString() << 1 << QStringLiteral("1262");
        QTest::newRow("typed stays") << QStringLiteral("1255") << 1 << QStringLiteral("1255");
        QTest::newRow("emptied is filled") << QStringLiteral("-") << 1 << QStringLiteral("1262");
        QTest::newRow("other vehicle") << QString() << 2 << QStringLiteral("1250");
    }
    void realtimeEventRefreshesWithoutForce()
    {
        QFETCH(QString, typed);
        QFETCH(int, eventVehicle);
        QFETCH(QString, hours);
        // Sets the time by hand, so that the later step of one second is the only movement the
        // test makes itself.
        Clock::setNow(QDateTime(QDate(2026, 3, 9), QTime(7, 30)));
        startApp();
        MorningCheckPage* page = openPage();
        QVERIFY(page);
        choose(page, 0);
        fillHealth(page, QStringLiteral("120"), QStringLiteral("80"), QStringLiteral("98"));
        if (typed == u"-") {
            field(page, "startHours")->clear();
        } else if (!typed.isEmpty()) {
            // The text goes in by key presses, since the page has to tell a value typed by the
            // driver from one it filled in itself.
            field(page, "startHours")->clear();
            QTest::keyClicks(field(page, "startHours"), typed);
        }
        // Counted after the vehicle was chosen, so the checks below measure only the requests the
        // event causes.
        const int readings = server.count("GET", readingPath(1));
        const int notices = server.count("GET", QStringLiteral("/api/inspection/check-pending-evening"));
        server.on("GET", readingPath(1), FakeResponse::json(R"({"code":200,"data":{"last_hours":1262.0}})"));
        // Registered without a vehicle condition, so vehicle 1 now has an open check as well. A
        // notice that appears is the sign that the event led to a new query.
        server.on("GET", QStringLiteral("/api/inspection/check-pending-evening"), FakeResponse::json(kPending2));
        // Keeps the reload open long enough to look at the form while the list is still on its
        // way.
        const auto reload = FakeGate::create();
        server.on("GET", QStringLiteral("/api/inspection/my-vehicles"),
                  FakeResponse::json(R"({"code":200,"data":[{"id":1,"plate_number":"蒙K1001","vehicle_type":"挖掘机"},)"
                                     R"({"id":4,"plate_number":"蒙K4004","vehicle_type":"牵引车"}]})")
                      .heldBy(reload));

        Clock::advance(1000);
        // Hands the event to the realtime controller directly, so no socket connection is needed.
        store->read(realtimeControllerProvider)
            .handleEvent(QStringLiteral("inspection_updated"), jr::parse(QStringLiteral("{\"vehicle_id\":%1}").arg(eventVehicle).toUtf8()));
        // The list reloads under the form.
        QTRY_VERIFY(store->read(myVehiclesProvider).isFetching());
        // The old list stays up during the reload. Falling back to the loading state would take
        // the form away from the driver in the middle of typing.
        QCOMPARE(find<AsyncView>(page, QStringLiteral("vehiclesView"))->state(), AsyncView::State::Data);
        reload->open();
        QVERIFY(server.waitFor([this] { return !store->read(myVehiclesProvider).isFetching(); }));
        QCoreApplication::processEvents();
        QCOMPARE(comboTexts(page), (QStringList{QStringLiteral("蒙K1001 (挖掘机)"), QStringLiteral("蒙K4004 (牵引车)")}));
        // Vehicles 2 and 3 are gone and 4 is new, while vehicle 1 is still chosen at its place in
        // the rebuilt list.
        QCOMPARE(find<QComboBox>(page, QStringLiteral("vehicleCombo"))->currentIndex(), 0);

        // The notice is waited for because it is asked for after the reading; once it is there,
        // exactly one more reading has been requested.
        if (eventVehicle == 1) {
            QTRY_COMPARE(page->notice(), std::optional<QString>(kNotice2));
            QCOMPARE(server.count("GET", readingPath(1)), readings + 1);
        } else {
            // An event for vehicle 2 reloads the list but asks for neither the reading nor the
            // notice of vehicle 1.
            QCOMPARE(server.count("GET", QStringLiteral("/api/inspection/check-pending-evening")), notices);
            QCOMPARE(server.count("GET", readingPath(1)), readings);
            QVERIFY(!page->notice());
        }
        QCOMPARE(field(page, "startHours")->text(), hours);
        QCOMPARE(field(page, "bpHigh")->text(), QStringLiteral("120"));
        QCOMPARE(field(page, "oxygen")->text(), QStringLiteral("98"));
        QCOMPARE(page->vehicleId(), std::optional<qint64>(1));
    }

    // A tap chooses; a second tap on the chosen chip keeps it.
    void chipsChooseCodes()
    {
        startApp();
        MorningCheckPage* page = openPage();
        QVERIFY(page);
        // Chip 1 of this row reads "不正常" and stores the code "abnormal"; drafts and the request
        // body carry codes, not chip texts.
        tapChip(page, MorningCheckPage::MentalState, 1);
        QCOMPARE(page->option(MorningCheckPage::MentalState), QStringLiteral("abnormal"));
        QVERIFY(isChecked(row(page, MorningCheckPage::MentalState)->chip(1)));
        QVERIFY(page->isDraftSavePending());
        tapChip(page, MorningCheckPage::MentalState, 1);
        QCOMPARE(page->option(MorningCheckPage::MentalState), QStringLiteral("abnormal"));
        QCOMPARE(row(page, MorningCheckPage::MentalState)->currentIndex(), 1);
        // Two different chips in turn: the second choice replaces the first, so the code is "worn"
        // and chip 2 is no longer checked.
        tapChip(page, MorningCheckPage::TireCondition, 2);
        tapChip(page, MorningCheckPage::TireCondition, 1);
        QCOMPARE(page->option(MorningCheckPage::TireCondition), QStringLiteral("worn"));
        QVERIFY(!isChecked(row(page, MorningCheckPage::TireCondition)->chip(2)));
        // A row nobody touched holds an empty code, which is what the checks before a submit look
        // for.
        QCOMPARE(page->option(MorningCheckPage::OilLevel), QString());
    }

    void restoresDraft_data()
    {
        // JSON as it lies in the store before the page opens. The rows differ in whether it holds
        // a vehicle, a description or media, the contents that decide about a restore.
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("restored");
        QTest::addColumn<QString>("vehicleText"); // shown in the drop-down
        QTest::addColumn<QString>("description");
        QTest::addColumn<int>("media");
        QTest::newRow("vehicle only") << QByteArray(R"({"vehicleId":2,"plate":"蒙K2002","vehicleType":"随车吊"})") << true
                                      << QStringLiteral("蒙K2002 (随车吊)") << QString() << 0;
        // Holds an oil level and blood pressure, but its vehicle is null and its description and
        // media are empty, so the draft is not put back.
        QTest::newRow("blood pressure only")
            << QByteArray(R"({"vehicleId":null,"plate":null,"vehicleType":null,"oilLevel":"high","bpHigh":"120","bpLow":"80","abnormalDesc":"","photos":[],"videos":[]})")
            << false << QString() << QString() << 0;
        // The leading spaces must survive: the description comes back as it was typed.
        QTest::newRow("description only") << QByteArray(R"({"abnormalDesc":"  左前灯不亮"})") << true << QString()
                                          << QStringLiteral("  左前灯不亮") << 0;
        QTest::newRow("a video only") << QByteArray("{\"vehicleId\":null,\"videos\":[\"local://9_1.mp4\"]}") << true
                                      << QString() << QString() << 1;
        // Values of the wrong type are skipped one by one. The text "2" is no vehicle, 5 is no
        // description and 1 is no photo, but the remaining path is valid, so the draft is restored
        // with one item.
        QTest::newRow("wrong types") << QByteArray(R"({"vehicleId":"2","abnormalDesc":5,"photos":[1,"/uploads/a.jpg"]})")
                                     << true << QString() << QString() << 1;
        // Vehicle 9 is not among the three in kVehicles, so the page can only take its plate and
        // type from the draft.
        QTest::newRow("vehicle gone from the list")
            << QByteArray(R"({"vehicleId":9,"plate":"蒙K9009","vehicleType":"牵引车","startKm":"77"})") << true
            << QStringLiteral("蒙K9009 (牵引车)") << QString() << 0;
    }
    void restoresDraft()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, restored);
        QFETCH(QString, vehicleText);
        QFETCH(QString, description);
        QFETCH(int, media);
        startApp();
        // Comes after startApp(), which provides the draft store, and before openPage(), because
        // the page looks for a draft while it opens.
        app->formDrafts().save(kDraftId, jr::parse(stored));
        MorningCheckPage* page = openPage();
        QVERIFY(page);
        // Counts from here on. If the restore had scheduled a save, isDraftSavePending() further
        // down would show it.
        QSignalSpy saves(page, &MorningCheckPage::draftSaved);
        QCOMPARE(snacks, restored ? QStringList{QStringLiteral("已恢复上次未提交的早检草稿")} : QStringList());
        if (restored)
            QCOMPARE(OverlayHost::of(window.get())->snackBars()->current()->durationMs(), 4000);
        QCOMPARE(find<QComboBox>(page, QStringLiteral("vehicleCombo"))->currentText(), vehicleText);
        QCOMPARE(find<QPlainTextEdit>(page, QStringLiteral("abnormalDesc"))->toPlainText(), description);
        QCOMPARE(int(page->photos().size() + page->videos().size()), media);
        // One thumbnail per entry, with photos and videos counted together.
        QCOMPARE(page->findChildren<MediaThumbnail*>().size(), media);
        // Only with a vehicle, a description or media; nothing else restores.
        QCOMPARE(field(page, "bpHigh")->text(), QString());
        // In the row that is not restored, the stored 120 and "high" must stay out of the form.
        QCOMPARE(page->option(MorningCheckPage::OilLevel), QString());
        // Putting the draft back is no edit, and asks the server nothing.
        QVERIFY(!page->isDraftSavePending());
        QCOMPARE(saves.count(), 0);
        QCOMPARE(server.requests("GET", QStringLiteral("/api/inspection/check-pending-evening")).size(), 0);
        QVERIFY(draft()); // an ignored draft stays stored
        // The tag is a plain C string, so it is compared as a QByteArray to match the text and not
        // the pointer.
        if (QTest::currentDataTag() == QByteArray("vehicle gone from the list")) {
            // Listed after the driver's own, kept chosen, read in kilometres.
            QCOMPARE(comboTexts(page).size(), 4);
            // The list has grown from three to four entries, and the stored type decides that the
            // reading is in kilometres.
            QCOMPARE(page->vehicleId(), std::optional<qint64>(9));
            QVERIFY(page->isKmVehicle());
            QCOMPARE(field(page, "startKm")->text(), QStringLiteral("77"));
        }
    }

    // A whole draft: every field, the choices and the media come back; the disabled hours
    // field of a kilometre vehicle keeps its text.
    void restoresWholeDraft()
    {
        // Uses a value in every field and a different choice in neighbouring rows, so that two
        // swapped keys would be noticed.
        startApp();
        const QByteArray stored =
            R"({"vehicleId":2,"plate":"蒙K2002","vehicleType":"随车吊","oilLevel":"mid","coolantLevel":"high",)"
            R"("appearance":"dirty","tireCondition":"worn","toolkitCheck":"ok","mentalState":"abnormal","ppeWearing":"missing",)"
            R"("overallStatus":"","abnormalDesc":"刹车偏软","startHours":"12","startKm":"30300","bpHigh":"125","bpLow":"82",)"
            R"("oxygen":"97","photos":["/uploads/m1.jpg",)" "\"local://7_2.jpg\"" R"(],"videos":["/uploads/v1.mp4"]})";
        app->formDrafts().save(kDraftId, jr::parse(stored));
        MorningCheckPage* page = openPage();
        QVERIFY(page);
        QCOMPARE(page->vehicleId(), std::optional<qint64>(2));
        // One entry per row in Option order. The codes map to the chip positions below: "mid" is
        // position 1 of high, mid and low, and an empty code means no chip, -1.
        const QStringList codes{"mid", "high", "dirty", "worn", "ok", "abnormal", "missing", ""};
        const QList<int> chips{1, 0, 2, 1, 0, 1, 1, -1};
        for (int i = 0; i < MorningCheckPage::OptionCount; ++i) {
            QCOMPARE(page->option(MorningCheckPage::Option(i)), codes[i]);
            QCOMPARE(row(page, i)->currentIndex(), chips[i]);
        }
        QVERIFY(isChecked(row(page, MorningCheckPage::MentalState)->chip(1)));
        // Vehicle 2 is read in kilometres, so this field is disabled, yet its stored 12 is kept
        // and later saved again.
        QCOMPARE(field(page, "startHours")->text(), QStringLiteral("12"));
        QVERIFY(!field(page, "startHours")->isEnabled());
        QCOMPARE(field(page, "startKm")->text(), QStringLiteral("30300"));
        QCOMPARE(field(page, "bpLow")->text(), QStringLiteral("82"));
        QCOMPARE(page->photos(), (QStringList{QStringLiteral("/uploads/m1.jpg"), QStringLiteral("local://7_2.jpg")}));
        QCOMPARE(page->videos(), QStringList{QStringLiteral("/uploads/v1.mp4")});
        QCOMPARE(find<QLabel>(page, QStringLiteral("mediaCaption"))->text(),
                 QStringLiteral("拍照/相册（自动压缩，最多6个，已选3个）"));
        // A restore makes no requests. A fresh reading of 30268 could otherwise take the place of
        // the 30300 the driver had entered.
        QVERIFY(!page->notice());
        QCOMPARE(server.count("GET", readingPath(2)), 0);
        render(QStringLiteral("restored"));

        // Saved back as it came, key for key.
        QTest::keyClicks(field(page, "oxygen"), QStringLiteral("1"));
        // Typing and deleting a digit leaves "97" as it was but still counts as an edit. That
        // schedules a save whose content should equal the stored draft.
        QTest::keyClick(field(page, "oxygen"), Qt::Key_Backspace);
        QVERIFY(page->isDraftSavePending());
        QVERIFY(router->pop());
        QTRY_VERIFY(!qobject_cast<MorningCheckPage*>(router->currentPage()));
        // The page is removed by a deferred delete. Delivering it here makes sure the page has
        // gone, and has written its pending draft, before the store is read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Json saved = *draft();
        // The store adds this time stamp itself, so it is not part of what the page has to
        // reproduce.
        saved.erase("_savedAt");
        QCOMPARE(canonicalJson(saved), canonicalJson(jr::parse(stored)));
    }

    // Every change schedules one save, half a second after the last; the restore does not.
    void changesScheduleDraft_data()
    {
        // Names one kind of change per row. The plain field names double as object names in the
        // last branch of the test.
        QTest::addColumn<QString>("change");
        for (const char* c : {"abnormalDesc", "startHours", "bpHigh", "bpLow", "oxygen", "chip", "remove photo",
                              "remove video", "vehicle", "autofill"})
            QTest::newRow(c) << QString::fromLatin1(c);
    }
    void changesScheduleDraft()
    {
        QFETCH(QString, change);
        Clock::setNow(QDateTime(QDate(2026, 3, 9), QTime(7, 30)));
        startApp();
        // Two photos and a video so that something can be removed, and vehicle 1 without hours so
        // that there is an empty field for the autofill to fill.
        app->formDrafts().save(kDraftId, jr::parse(R"({"vehicleId":1,"plate":"蒙K1001","vehicleType":"挖掘机",)"
                                                   R"("photos":["/uploads/a.jpg","/uploads/b.jpg"],"videos":["/uploads/v.mp4"]})"));
        MorningCheckPage* page = openPage();
        QVERIFY(page);
        // The baseline: after the restore nothing is scheduled, so a pending save further down can
        // only come from the change under test.
        QVERIFY(!page->isDraftSavePending());
        if (change == u"abnormalDesc") {
            QTest::keyClicks(find<QPlainTextEdit>(page, QStringLiteral("abnormalDesc")), QStringLiteral("x"));
        } else if (change == u"chip") {
            tapChip(page, 0, 0);
        } else if (change == u"remove photo") {
            // The button inside a thumbnail removes it. Taking photo_0 away leaves b.jpg as the
            // only photo.
            QTest::mouseClick(find<MediaThumbnail>(page, QStringLiteral("photo_0"))->findChild<QAbstractButton*>(),
                              Qt::LeftButton);
            QCOMPARE(page->photos(), QStringList{QStringLiteral("/uploads/b.jpg")});
        } else if (change == u"remove video") {
            QTest::mouseClick(find<MediaThumbnail>(page, QStringLiteral("video_0"))->findChild<QAbstractButton*>(),
                              Qt::LeftButton);
            QVERIFY(page->videos().isEmpty());
        } else if (change == u"vehicle") {
            // Index 2 is the vehicle without a type, id 3, which differs from the restored one.
            choose(page, 2);
        } else if (change == u"autofill") {
            // The restored draft read no reading; an event for its vehicle fills the empty field.
            Clock::advance(1000);
            store->read(realtimeControllerProvider)
                .handleEvent(QStringLiteral("inspection_updated"), jr::parse(R"({"vehicle_id":1})"));
            // The page filled this field itself, without any key press, and that has to schedule a
            // save just like typing.
            QTRY_COMPARE(field(page, "startHours")->text(), QStringLiteral("1250"));
        } else {
            QTest::keyClicks(field(page, change.toLatin1().constData()), QStringLiteral("7"));
        }
        QVERIFY(page->isDraftSavePending());
        // The half second itself is draftTimingAndClose's to check: here the save runs at once.
        auto* timer = page->findChild<QTimer*>(QStringLiteral("draftTimer"));
        QVERIFY(timer);
        // Starting a running timer again replaces its interval, so the save runs on the next pass
        // of the event loop. The spy created after this line misses nothing, because the timer
        // cannot fire before the loop runs.
        timer->start(0);
        QSignalSpy saves(page, &MorningCheckPage::draftSaved);
        QVERIFY(saves.wait(2000));
        // A single save, after which nothing is pending: the save does not schedule another one.
        QCOMPARE(saves.count(), 1);
        QVERIFY(!page->isDraftSavePending());
    }

    // Keystrokes within half a second give one save half a second after the last; the edits
    // of the last half second are saved when the page closes.
    void draftTimingAndClose()
    {
        startApp();
        MorningCheckPage* page = openPage();
        QVERIFY(page);
        QSignalSpy saves(page, &MorningCheckPage::draftSaved);
        auto* high = field(page, "bpHigh");
        // The keys should reach a focused field, as they would when a driver types.
        high->setFocus();
        // The draft's timer, driven by the test: its half second is checked by its interval and
        // its restarts, and run out when the test wants the save.
        auto* timer = page->findChild<QTimer*>(QStringLiteral("draftTimer"));
        QVERIFY(timer);
        testsupport::TimerStops restarts(timer);
        // Two key presses in a row. The first starts the quiet period and the second must start it
        // over, not add a save of its own.
        QTest::keyClicks(high, QStringLiteral("12"));
        QVERIFY(!draft());
        QVERIFY(restarts.count() >= 1 && timer->isActive()); // the second key started it over
        QVERIFY(timer->isSingleShot());
        // The length is compared with the page's own constant, so the test need not wait in real
        // time.
        QCOMPARE(timer->interval(), DraftTimer::kQuietMs);
        QCOMPARE(saves.count(), 0);
        testsupport::runOut(timer);
        // The signal may already have been emitted while the timer was run out, so waiting is only
        // needed when it has not.
        QVERIFY(saves.count() == 1 || saves.wait());
        QCOMPARE(saves.count(), 1);
        QCOMPARE(jr::textOr(*draft(), "bpHigh"), QStringLiteral("12"));

        // Extends the saved "12" to "120". The page closes before the quiet period is over, so
        // only the save at closing can store it.
        QTest::keyClicks(high, QStringLiteral("0"));
        QVERIFY(page->isDraftSavePending());
        QVERIFY(router->pop());
        QTRY_VERIFY(!qobject_cast<MorningCheckPage*>(router->currentPage()));
        // Delivers the page's deferred delete before the draft is read, so the last save has
        // surely been written.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(jr::textOr(*draft(), "bpHigh"), QStringLiteral("120"));
    }

    // The checks before the confirm sheet, in order; none of them opens it or posts.
    void submitChecks_data()
    {
        // The rows are built so that one check is the first to fail. All eight answers without a
        // vehicle show that the vehicle is checked first.
        QTest::addColumn<bool>("vehicle");
        QTest::addColumn<int>("answered"); // rows answered, from the top
        QTest::addColumn<QString>("message");
        QTest::newRow("no vehicle") << false << 8 << QStringLiteral("请选择车辆");
        // With n rows answered from the top, row n is the first open one. Three answers, for
        // instance, leave the tyres, row 3, to be named in the message.
        QTest::newRow("nothing chosen") << true << 0 << QStringLiteral("请选择机油油位");
        QTest::newRow("coolant") << true << 1 << QStringLiteral("请选择冷却液位");
        QTest::newRow("appearance") << true << 2 << QStringLiteral("请选择外观情况");
        QTest::newRow("tyres") << true << 3 << QStringLiteral("请选择轮胎状况");
        QTest::newRow("toolkit") << true << 4 << QStringLiteral("请选择随车九样");
        QTest::newRow("mental state") << true << 5 << QStringLiteral("请选择精神状态");
        QTest::newRow("protective clothing") << true << 6 << QStringLiteral("请选择劳保穿戴");
        QTest::newRow("overall") << true << 7 << QStringLiteral("请选择总体状态");
    }
    void submitChecks()
    {
        QFETCH(bool, vehicle);
        QFETCH(int, answered);
        QFETCH(QString, message);
        startApp();
        MorningCheckPage* page = openPage();
        QVERIFY(page);
        if (vehicle)
            choose(page, 0);
        for (int i = 0; i < answered; ++i)
            tapChip(page, i, 0);
        // Can be waited for without a sheet to answer, because submit() returns at the first check
        // that fails.
        QCoro::waitFor(page->submit());
        // Compares the whole list, so a second message from a later check would fail too.
        QCOMPARE(snacks, QStringList{message});
        QVERIFY(!sheet());
        QCOMPARE(server.count("POST", kCheckPath), 0);
    }

    // The sheet shows the reading of the vehicle's kind and the health values; dismissing it
    // sends nothing and changes nothing, confirming writes the trimmed values back.
    void confirmSheet()
    {
        startApp();
        MorningCheckPage* page = openPage();
        QVERIFY(page);
        // Vehicle 2 is read in kilometres, so the sheet's first field must be the kilometres,
        // prefilled with 30268.
        choose(page, 1);
        answerAll(page);
        field(page, "startHours")->setText(QStringLiteral("33")); // left over, disabled
        // The 80.5 passes the page's checks and is stopped only in the sheet, which wants a whole
        // number.
        fillHealth(page, QStringLiteral("120"), QStringLiteral("80.5"), QStringLiteral("98"));

        QCoro::Task<void> task = page->submit();
        InspectionConfirmSheet* s = sheet();
        QVERIFY(s);
        QCOMPARE(s->findChild<QLabel*>(QStringLiteral("confirmTitle"))->text(), QStringLiteral("确认早检信息"));
        QCOMPARE(s->findChild<QLabel*>(QStringLiteral("confirmSubtitle"))->text(), QStringLiteral("请核对读数，确认后立即提交"));
        // One reading and three health values. The reading in the other unit is not offered for
        // confirmation, although its field still holds 33.
        QCOMPARE(s->fieldCount(), 4);
        QStringList labels, initial, hints;
        for (int i = 0; i < 4; ++i) {
            labels << s->findChild<QLabel*>(QStringLiteral("confirmLabel_%1").arg(i))->text();
            initial << s->input(i)->text();
            hints << s->input(i)->placeholderText();
        }
        QCOMPARE(labels, (QStringList{"上班公里 *", "高压 *", "低压 *", "血氧 *"}));
        QCOMPARE(initial, (QStringList{"30268", "120", "80.5", "98"}));
        QCOMPARE(hints, (QStringList{"", "收缩压(整数)", "舒张压(整数)", "血氧饱和度(整数%)"}));
        // The diastolic value must be whole, and is required with its own text.
        s->confirm();
        // The text is the field's label, star included, followed by the rule that was broken.
        QCOMPARE(s->errorLine(2)->text(), QStringLiteral("低压 *必须为整数"));
        QVERIFY(s->errorLine(2)->isVisibleTo(s));
        s->input(2)->clear();
        s->confirm();
        QCOMPARE(s->errorLine(2)->text(), QStringLiteral("请填写血压"));
        // After both refused attempts the same sheet is still open, so the driver can correct the
        // value in place.
        QCOMPARE(sheet(), s);
        render(QStringLiteral("confirm_sheet"));

        s->dismiss();
        // Dismissing resumes submit(), which ends without a request. The form keeps 33 and 80.5,
        // since values are written back only after a confirmation.
        QCoro::waitFor(std::move(task));
        QCOMPARE(server.count("POST", kCheckPath), 0);
        QCOMPARE(field(page, "startHours")->text(), QStringLiteral("33"));
        QCOMPARE(field(page, "bpLow")->text(), QStringLiteral("80.5"));
        QVERIFY(snacks.isEmpty());

        // Confirmed: trimmed values written back, the other reading emptied.
        const auto accepted = FakeGate::create();
        // Keeps the request open, so the button and the submitting state can be looked at while it
        // runs.
        server.on("POST", kCheckPath, FakeResponse::json(kAccepted).heldBy(accepted));
        // The variable can be used again because the dismissed submit has already finished.
        task = page->submit();
        s = sheet();
        QVERIFY(s);
        // The blanks around 30300, and after the 80 below, check that the sheet's values are
        // trimmed before they go back into the form.
        s->input(0)->setText(QStringLiteral(" 30300 "));
        s->input(2)->setText(QStringLiteral("80 "));
        s->confirm();
        QTRY_VERIFY(page->isSubmitting());
        QCOMPARE(field(page, "startKm")->text(), QStringLiteral("30300"));
        // The 33 left over from the form is cleared on confirming, so the hours cannot contradict
        // the kilometres that are sent.
        QCOMPARE(field(page, "startHours")->text(), QString());
        QCOMPARE(field(page, "bpLow")->text(), QStringLiteral("80"));
        auto* button = find<FilledActionButton>(page, QStringLiteral("submitButton"));
        QCOMPARE(button->text(), QStringLiteral("提交中..."));
        QVERIFY(!button->isEnabled());
        // One submit at a time.
        QCoro::waitFor(page->submit());
        // A submit called while another is running returns at once and opens no second sheet.
        QVERIFY(!sheet());
        accepted->open();
        QCoro::waitFor(std::move(task));
        // Across the dismissed, the confirmed and the repeated submit, only the confirmed one
        // reached the server.
        QCOMPARE(server.count("POST", kCheckPath), 1);
    }

    // What the server receives, for each kind of vehicle: the other reading is 0.
    void postBody_data()
    {
        // The drop-down index also decides which field the test fills: index 1 uses the
        // kilometres, index 0 the hours.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("reading");
        QTest::addColumn<QByteArray>("sentReadings"); // the body's vehicle and readings
        QTest::newRow("hours vehicle") << 0 << QStringLiteral("1250.5")
                                       << QByteArray(R"("vehicle_id":1,"start_hours":1250.5,"start_km":0.0)");
        QTest::newRow("kilometre vehicle") << 1 << QStringLiteral("30268")
                                           << QByteArray(R"("vehicle_id":2,"start_hours":0.0,"start_km":30268.0)");
    }
    void postBody()
    {
        QFETCH(int, index);
        QFETCH(QString, reading);
        QFETCH(QByteArray, sentReadings);
        startApp();
        // A draft is the short way to attached media: both entries are server paths and are
        // expected unchanged in the body.
        app->formDrafts().save(kDraftId, jr::parse(R"({"photos":["/uploads/a.jpg"],"videos":["/uploads/v.mp4"]})"));
        MorningCheckPage* page = openPage();
        QVERIFY(page);
        // The restored draft has announced itself with a message of its own, which is cleared away
        // before the submit.
        dropSnacks();
        choose(page, index);
        // Traced through the chip order, these give low, high, damaged, worn, missing, abnormal,
        // ok and abnormal, the codes expected in the body.
        const QList<int> chips{2, 0, 1, 1, 1, 1, 0, 1};
        for (int i = 0; i < MorningCheckPage::OptionCount; ++i)
            tapChip(page, i, chips[i]);
        // The space in front and the line break at the end must arrive unchanged: unlike the
        // sheet's values, the description is not trimmed.
        find<QPlainTextEdit>(page, QStringLiteral("abnormalDesc"))->setPlainText(QStringLiteral(" 后视镜破损\n"));
        field(page, index == 1 ? "startKm" : "startHours")->setText(reading);
        fillHealth(page, QStringLiteral("120"), QStringLiteral("80"), QStringLiteral("98"));
        submitConfirmed(page);
        const QList<FakeRequest> posts = server.requests("POST", kCheckPath);
        QCOMPARE(posts.size(), 1);
        const Json readings = jr::parse("{" + sentReadings + "}");
        // The zeros for the vehicle and the two readings are placeholders, overwritten by the
        // row's own values in the loop below. The health values were entered as text and have to
        // be sent as numbers.
        Json expected = jr::parse(R"({"vehicle_id":0,"oil_level":"low","coolant_level":"high","appearance":"damaged",)"
                                  R"("tire_condition":"worn","toolkit_check":"missing","overall_status":"abnormal",)"
                                  R"("abnormal_desc":" 后视镜破损\n","notes":"","start_hours":0,"start_km":0,)"
                                  R"("photos":["/uploads/a.jpg"],"videos":["/uploads/v.mp4"],"mental_state":"abnormal",)"
                                  R"("ppe_wearing":"ok","blood_pressure_high":120,"blood_pressure_low":80,"blood_oxygen":98})");
        for (const auto& [key, value] : readings.items())
            expected[key] = value;
        QCOMPARE(canonicalJson(jr::parse(posts[0].body)), canonicalJson(expected));
        // Only its presence is checked here. That it stays the same over repeated attempts is
        // checked by offlineCheckIsQueuedThenDelivered.
        QVERIFY(!posts[0].header("Idempotency-Key").isEmpty());
    }

    void submitOutcome_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("closes");
        QTest::newRow("accepted") << FakeResponse::json(kAccepted) << QStringLiteral("早检提交成功") << true;
        // A body with code 202 counts as success as well, and the driver sees the same message as
        // for 200.
        QTest::newRow("accepted later by the server") << FakeResponse::json(R"({"code":202,"msg":"已受理"})")
                                                      << QStringLiteral("早检提交成功") << true;
        // The "Exception: " in front of the server's msg is cut off before it is shown.
        QTest::newRow("refused") << FakeResponse::json(R"({"code":400,"msg":"Exception: 该车辆今日已早检"})")
                                 << QStringLiteral("该车辆今日已早检") << false;
        // Without a msg the page falls back to a text of its own.
        QTest::newRow("refused without msg") << FakeResponse::json(R"({"code":500})") << QStringLiteral("早检提交失败")
                                             << false;
    }
    void submitOutcome()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(QString, message);
        QFETCH(bool, closes);
        server.on("POST", kCheckPath, answer);
        startApp();
        MorningCheckPage* page = openPage();
        QVERIFY(page);
        choose(page, 0);
        answerAll(page);
        fillHealth(page, QStringLiteral("120"), QStringLiteral("80"), QStringLiteral("98"));
        // Leaves a draft save pending at the moment of the submit. That edit must vanish after a
        // success and still be stored after a refusal.
        QTest::keyClicks(find<QPlainTextEdit>(page, QStringLiteral("abnormalDesc")), QStringLiteral("ok"));
        QVERIFY(page->isDraftSavePending());
        submitConfirmed(page);
        QCOMPARE(snacks, QStringList{message});
        QCOMPARE(OverlayHost::of(window.get())->snackBars()->current()->durationMs(), 4000);
        if (closes) {
            QTRY_VERIFY(!qobject_cast<MorningCheckPage*>(router->currentPage()));
            QCOMPARE(router->location(), QStringLiteral("/home"));
            // Cleared, and the pending edit is not written back as the page goes.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!draft());
        } else {
            // After a refusal the same page object stays open with its choices, and the button can
            // be pressed again.
            QCOMPARE(qobject_cast<MorningCheckPage*>(router->currentPage()), page);
            QVERIFY(!page->isSubmitting());
            QVERIFY(find<FilledActionButton>(page, QStringLiteral("submitButton"))->isEnabled());
            QCOMPARE(find<FilledActionButton>(page, QStringLiteral("submitButton"))->text(), QStringLiteral("提交早检"));
            QCOMPARE(page->option(MorningCheckPage::OilLevel), QStringLiteral("high"));
            QTRY_COMPARE(jr::textOr(draft().value_or(Json::object()), "abnormalDesc"), QStringLiteral("ok"));
            // The prefilled reading is in the stored draft along with the typed description, so
            // closing the app now would lose neither.
            QCOMPARE(jr::textOr(*draft(), "startHours"), QStringLiteral("1250"));
        }
    }

    // On a dead network the check is queued and the form goes; once the server answers again
    // the queue delivers it once, under its first key.
    void offlineCheckIsQueuedThenDelivered()
    {
        startApp();
        // The program's own bridge: it loads the queue for the signed-in user and flushes it.
        const std::unique_ptr<RealtimeBridge> bridge(createRealtimeBridge(*store));
        OfflineQueue* queue = &app->offlineQueue();
        // The queue has to know its user before anything is put into it, so the test waits for the
        // sign-in to get through to id 7.
        QTRY_COMPARE(queue->currentUserId(), std::optional<qint64>(7));

        MorningCheckPage* page = openPage();
        QVERIFY(page);
        choose(page, 1);
        answerAll(page);
        fillHealth(page, QStringLiteral("118"), QStringLiteral("76"), QStringLiteral("97"));
        // Only from here on does the post fail; the reading and the notice of the vehicle were
        // fetched normally.
        server.on("POST", kCheckPath, FakeResponse::drop());
        submitConfirmed(page);
        QCOMPARE(snacks, QStringList{QStringLiteral("已离线保存，联网后自动补传")});
        QTRY_VERIFY(!qobject_cast<MorningCheckPage*>(router->currentPage()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The queue now holds the check, so the draft is cleared as after a success. Keeping it
        // would invite the driver to submit the same check again.
        QVERIFY(!draft());
        QCOMPARE(queue->count(), 1);
        // Remembered before the delivery, because the entry leaves the queue once the server has
        // accepted it.
        const QByteArray key = queue->entries().first().key().toUtf8();
        QVERIFY(!key.isEmpty());

        server.on("POST", kCheckPath, FakeResponse::json(kAccepted));
        // Counts the dropped attempts made so far. The delivery must add exactly one to them.
        const int attempts = server.count("POST", kCheckPath);
        // Any request that succeeds shows that the network is back, and that sets the queue going;
        // the answer itself is not used.
        QCoro::waitFor(app->http().get(QStringLiteral("/inspection/my-vehicles")));
        QTRY_COMPARE(queue->count(), 0);
        const QList<FakeRequest> posts = server.requests("POST", kCheckPath);
        QCOMPARE(posts.size(), attempts + 1);
        // The same key on the dropped attempts and the delivered one lets a server recognise them
        // as one check.
        for (const FakeRequest& r : posts)
            QCOMPARE(r.header("Idempotency-Key"), key);
        const Json body = jr::parse(posts.last().body);
        // The queued body still holds what was confirmed: vehicle 2, the 30268 kilometres and an
        // oxygen value of 97.
        QCOMPARE(jr::intOr(body, "vehicle_id"), 2);
        QCOMPARE(jr::realOr(body, "start_km"), 30268.0);
        QCOMPARE(jr::intOr(body, "blood_oxygen"), 97);
    }

    // The add tile shows while fewer than six items are attached, and opens the gallery with
    // room for the rest.
    void mediaTileFollowsCount()
    {
        startApp();
        // Four photos and two videos make six: the limit covers both kinds together.
        app->formDrafts().save(kDraftId, jr::parse(R"({"photos":["/uploads/1.jpg","/uploads/2.jpg","/uploads/3.jpg",)"
                                                   R"("/uploads/4.jpg"],"videos":["/uploads/a.mp4","/uploads/b.mp4"]})"));
        MorningCheckPage* page = openPage();
        QVERIFY(page);
        auto* tile = find<QAbstractButton>(page, QStringLiteral("galleryButton"));
        QVERIFY(!tile->isVisibleTo(page));
        QCOMPARE(find<QLabel>(page, QStringLiteral("mediaCaption"))->text(),
                 QStringLiteral("拍照/相册（自动压缩，最多6个，已选6个）"));

        // Removing one video leaves five items, so there is room again and the tile comes back.
        QTest::mouseClick(find<MediaThumbnail>(page, QStringLiteral("video_0"))->findChild<QAbstractButton*>(),
                          Qt::LeftButton);
        QCOMPARE(page->videos(), QStringList{QStringLiteral("/uploads/b.mp4")});
        QVERIFY(tile->isVisibleTo(page));
        // Removes the second photo, 2.jpg, and the others keep their order. Three photos and one
        // video remain.
        QTest::mouseClick(find<MediaThumbnail>(page, QStringLiteral("photo_1"))->findChild<QAbstractButton*>(),
                          Qt::LeftButton);
        QCOMPARE(page->photos(),
                 (QStringList{QStringLiteral("/uploads/1.jpg"), QStringLiteral("/uploads/3.jpg"), QStringLiteral("/uploads/4.jpg")}));
        QCOMPARE(find<QLabel>(page, QStringLiteral("mediaCaption"))->text(),
                 QStringLiteral("拍照/相册（自动压缩，最多6个，已选4个）"));

        // The gallery: photos or a video, two more at most.
        QTemporaryDir pics;
        // A real JPEG on disk, so that the page has an image it can open and compress before the
        // upload.
        QImage image(QSize(120, 80), QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = pics.filePath(QStringLiteral("site.jpg"));
        QVERIFY(image.save(path, "JPEG"));
        // Queued before the sheet opens, because the fake picker answers from this list instead of
        // showing a dialog.
        platform.filePicker.answers << QList<FilePicker::Picked>{FilePicker::Picked{path, QStringLiteral("site.jpg"), 0}};
        tile->click();
        OverlayEntry* source = OverlayHost::of(window.get())->top();
        QVERIFY(source);
        QCOMPARE(source->objectName(), QStringLiteral("mediaSourceSheet"));
        auto* photos = source->findChild<QAbstractButton*>(QStringLiteral("pickPhotos"));
        QVERIFY(photos);
        QVERIFY(source->findChild<QAbstractButton*>(QStringLiteral("pickVideo")));
        // Six allowed less the four attached leaves two, and the sheet tells the driver so.
        QCOMPARE(photos->accessibleDescription(), QStringLiteral("还可选2张"));
        photos->click();
        // Three photos become four once the upload has been answered, which takes a few passes of
        // the event loop.
        QTRY_COMPARE(page->photos().size(), 4);
        QCOMPARE(page->photos().last(), QStringLiteral("/uploads/picked.jpg"));
        // Adding media is an edit like any other and schedules a draft save.
        QVERIFY(page->isDraftSavePending());
    }
};

// Supplies the program's entry point for this class. The moc output is included after it because a
// class with Q_OBJECT that is defined in a .cpp file needs its generated code in the same
// translation unit.
VARDELO_TEST_MAIN(MorningCheckPageTest)
#include "morning_check_page_test.moc"
