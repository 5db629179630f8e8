/*
 * Drives the attendance page in its two modes, plain attendance and overtime, against a fake
 * server and a fixed clock. Before each test the clock and a set of default answers are put in
 * place; a test replaces the answers it cares about, and does so before opening the page when the
 * loads at opening are concerned. It then acts through the widgets as a user would and reads the
 * outcome from the requests the server received, the messages shown and the router's current page.
 * An answer registered later for the same request takes the place of the earlier one.
 */
#include "widgets/ui/overlay_host.h"
#include "support/test_main.h"

#include "inspection_page_fixture.h"

#include "theme/app_theme.h"
#include "core/clock.h"
#include "core/day_watch.h"
#include "pages/inspection/attendance_page.h"
#include "services/offline_queue.h"
#include "utils/json_read.h"
#include "widgets/attendance_symbol_chip.h"
#include "widgets/date_time_picker.h"
#include "widgets/month_picker.h"
#include "widgets/picker_chip.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/notice_box.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <nlohmann/json.hpp>

namespace {

const QString kAttTodayPath = QStringLiteral("/api/inspection/attendance/today");
const QString kAttVehiclesPath = QStringLiteral("/api/vehicle-archives/list");
const QString kAttHistoryPath = QStringLiteral("/api/inspection/attendance/report");
const QString kAttSubmitPath = QStringLiteral("/api/inspection/attendance/submit");
// A successful answer whose data is null: the day has no record yet, which is different from a
// failed load.
const QByteArray kAttNoRecord = R"({"code":200,"data":null})";
// Two types out of code-unit order, one repeated; an empty type and one without a type.
const QByteArray kAttVehicles = R"({"code":200,"data":[)"
                              R"({"id":1,"plate_number":"蒙K1001","vehicle_type":"装载机"},)"
                              R"({"id":2,"plate_number":"蒙K2002","vehicle_type":"挖掘机"},)"
                              R"({"id":3,"plate_number":"蒙K1003","vehicle_type":"装载机"},)"
                              R"({"id":4,"plate_number":"蒙K4004","vehicle_type":""},)"
                              R"({"id":5,"plate_number":"蒙K5005"}]})";
// Today (the 15th) with overtime, a long date of the 8th with 7.5 hours and no place, the 1st
// without overtime.
const QByteArray kAttHistory =
    R"({"code":200,"data":[)"
    R"({"id":1,"attendance_date":"2026-03-01","attendance_symbol":"△/Y"},)"
    R"({"id":2,"attendance_date":"2026-03-15","attendance_symbol":"X/夜","overtime_hours":13,)"
    R"("overtime_start":"17:00","overtime_end":"06:00","overtime_location":"北采场"},)"
    R"({"id":3,"attendance_date":"2026-03-08 00:00:00","overtime_hours":7.5,"overtime_start":"18:00",)"
    R"("overtime_end":"01:30"}]})";
const QByteArray kAttAccepted = R"({"code":200,"msg":"提交成功","data":{"overtime_hours":13}})";

// The whole body is spelled out because the test compares text: a missing key, an extra one or a
// value of another type makes it fail, even where the value is empty.
const QString kAttPlainBody = QStringLiteral(
    R"({"attendance_date":"","attendance_symbol":"X/夜","overtime_hours":0.0,"overtime_start":"",)"
    R"("overtime_end":"","overtime_location":"","vehicle_type":"","plate_number":"","blood_pressure_high":0,)"
    R"("blood_pressure_low":0,"blood_oxygen":0,"photos":[],"videos":[],"notes":""})");

QString attendanceBodyText(const QByteArray& body)
{
    // Parsing and dumping brings the expected literal into the compact form, so its layout here
    // does not matter. The body the page sent is not passed through this, so its own formatting is
    // part of the comparison.
    return QString::fromUtf8(jr::dump(jr::parse(body)));
}

QStringList attendanceComboTexts(QComboBox* combo)
{
    // Lists the entries in their order. A placeholder is not an entry, so a combo that shows just
    // its placeholder can still give an empty list.
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

} // namespace

class AttendancePageTest : public InspectionPageFixture {
    Q_OBJECT

    void startApp()
    {
        // The qualified name is needed: this class's startApp hides the fixture's, and a plain
        // call with routes would not compile. Both routes build the same page class, and the flag
        // passed to it selects the overtime mode.
        InspectionPageFixture::startApp(
            {RouteDef::page(QStringLiteral("/inspection/attendance"),
                            [](const PageContext& ctx) -> QWidget* { return new AttendancePage(ctx, false); }),
             RouteDef::page(QStringLiteral("/inspection/attendance/overtime"),
                            [](const PageContext& ctx) -> QWidget* { return new AttendancePage(ctx, true); })});
    }

    // Opens the page and lets today's record, the vehicles and the history arrive.
    AttendancePage* openPage(bool overtime)
    {
        // Gives null when the route did not lead to an attendance page or when settle reports
        // failure, so the QVERIFY(page) in the tests covers both. It cannot be used while an
        // answer is held back by a gate, since it waits for the loads.
        router->push(overtime ? QStringLiteral("/inspection/attendance/overtime") : QStringLiteral("/inspection/attendance"));
        auto* page = qobject_cast<AttendancePage*>(router->currentPage());
        if (!page)
            return nullptr;
        return settle() ? page : nullptr;
    }

    template<class T>
    T* find(AttendancePage* page, const char* name)
    {
        // Looks the child up by its object name and type and gives null when there is none, which
        // a test can use to show that a part was not built at all.
        return page->findChild<T*>(QLatin1String(name));
    }
    QComboBox* combo(AttendancePage* page, const char* name) { return find<QComboBox>(page, name); }
    FilledActionButton* submitButton(AttendancePage* page) { return find<FilledActionButton>(page, "submitButton"); }

    // As a user's choice: the entry becomes current and the combo says it was activated.
    void choose(QComboBox* box, const QString& text)
    {
        const int index = box->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        // setCurrentIndex changes the entry but does not emit activated, which Qt keeps for the
        // user's own choice. It is therefore emitted by hand, or a page listening for it would not
        // notice the choice.
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
    }

    // Null when no overlay is open; the tests wait for that to know that a dialog has closed.
    OverlayEntry* top() { return OverlayHost::of(window.get())->top(); }

    // Opens a time input's picker by a click and answers it.
    void pickTime(AttendancePage* page, const char* field, QTime time)
    {
        QTest::mouseClick(find<QLineEdit>(page, field), Qt::LeftButton);
        // The QTRY macros keep the event loop running while they wait, which lets the dialog
        // appear after the click. The same steps serve any field whose click opens a time picker.
        QTRY_VERIFY(qobject_cast<TimePickerDialog*>(top()));
        auto* dialog = qobject_cast<TimePickerDialog*>(top());
        dialog->hourBox()->setValue(time.hour());
        dialog->minuteBox()->setValue(time.minute());
        dialog->confirmButton()->click();
        // Waits for the overlay to go before reading the field, so that the next pick cannot
        // mistake this dialog for its own. The field then holds two digits for hour and minute:
        // 6:05 reads "06:05".
        QTRY_VERIFY(!top());
        QTRY_COMPARE(find<QLineEdit>(page, field)->text(), time.toString(QStringLiteral("HH:mm")));
    }

    // Submits and waits until the answer is handled.
    void submitNow(AttendancePage* page)
    {
        // A delivered submit closes the page, which may destroy it during the wait, so the page is
        // watched through a guarded pointer and its end counts as handled. When the page refuses
        // the form by itself there is no answer to wait for and the loop ends at once.
        QPointer<AttendancePage> guard(page);
        QTest::mouseClick(submitButton(page), Qt::LeftButton);
        QTRY_VERIFY(!guard || !guard->isSubmitting());
        QCoreApplication::processEvents();
    }

    QStringList historyCells(AttendancePage* page, int row, const QStringList& names)
    {
        // A missing row gives an empty list, so the caller's comparison fails and shows what was
        // expected instead of reading a null row. The symbol is a chip and the other cells are
        // labels, hence the two lookups.
        auto* r = page->findChild<QWidget*>(QStringLiteral("historyRow_%1").arg(row));
        if (!r)
            return {};
        QStringList out;
        for (const QString& name : names) {
            if (name == u"symbol")
                out << r->findChild<AttendanceSymbolChip*>(name)->text();
            else
                out << r->findChild<QLabel*>(name)->text();
        }
        return out;
    }

    // The router decides, not the page object: a page that has been left may still exist for a
    // moment.
    bool pageOpen() { return qobject_cast<AttendancePage*>(router->currentPage()) != nullptr; }

private Q_SLOTS:
    void initTestCase() { applyAppTheme(); }

    void init()
    {
        // The tests depend on this moment: it makes 2026-03 the current month, the 15th today's
        // row and the latest day of the month picker, and 10:30 the time a time picker opens at.
        Clock::setNow(QDateTime(QDate(2026, 3, 15), QTime(10, 30)));
        resetServer();
        server.on("GET", QStringLiteral("/api/auth/userinfo"), FakeResponse::json(signedInDriver()));
        server.on("GET", kAttTodayPath, FakeResponse::json(kAttNoRecord));
        server.on("GET", kAttVehiclesPath, FakeResponse::json(kAttVehicles));
        // The answer without a query serves months that have none of their own, which makes them
        // empty. The next line gives March its rows by matching the month in the query, so the two
        // do not replace each other.
        server.on("GET", kAttHistoryPath, FakeResponse::json(R"({"code":200,"data":[]})"));
        server.on("GET", kAttHistoryPath, FakeResponse::json(kAttHistory), {{QStringLiteral("month"), QStringLiteral("2026-03")}});
        server.on("POST", kAttSubmitPath, FakeResponse::json(kAttAccepted));
    }

    void cleanup() { stopApp(); }

    // The attendance form as it opens on a day without a record: the symbol table in its order,
    // nothing chosen, every control named; the history of the current month is asked for.
    void attendanceFormOpensEmpty()
    {
        startApp();
        AttendancePage* page = openPage(false);
        QVERIFY(page);
        QComboBox* symbols = combo(page, "symbolCombo");
        QCOMPARE(attendanceComboTexts(symbols), (QStringList{"请选择", "X", "Y", "Z", "V", "G", "X/夜", "Y/夜", "Z/夜", "V/夜",
                                                   "G/夜", "△", "△/X", "△/Y", "△/Z", "△/V"}));
        QCOMPARE(symbols->currentText(), QStringLiteral("请选择"));
        QVERIFY(symbols->isEnabled());
        QCOMPARE(symbols->accessibleName(), QStringLiteral("考勤符号"));
        // Where a box's name is its value, a screen reader takes its label from the label
        // relation: "考勤符号, 请选择".
        QAccessibleInterface* symbolsIface = QAccessible::queryAccessibleInterface(symbols);
        // Each relation is a pair of the related element and the kind of relation; the element's
        // name is what gets read out before the combo's value.
        const auto labels = symbolsIface->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first().first->text(QAccessible::Name), QStringLiteral("考勤符号"));
        QCOMPARE(symbolsIface->text(QAccessible::Value), QStringLiteral("请选择"));
        QVERIFY(!find<NoticeBox>(page, "submittedBanner")->isVisibleTo(page));
        QVERIFY(submitButton(page)->isVisibleTo(page));
        QCOMPARE(submitButton(page)->text(), QStringLiteral("提交考勤"));
        QCOMPARE(submitButton(page)->accessibleName(), QStringLiteral("提交考勤"));
        // The overtime inputs are not merely hidden in this mode: no such widget exists.
        QVERIFY(!find<QWidget>(page, "overtimeCard"));
        QCOMPARE(page->historyMonth(), QStringLiteral("2026-03"));
        QCOMPARE(find<PickerChip>(page, "historyMonthChip")->text(), QStringLiteral("2026-03"));
        const QList<FakeRequest> history = server.requests("GET", kAttHistoryPath);
        // Exactly one read on opening, and it asks for the driver's own records of the month.
        QCOMPARE(history.size(), 1);
        QCOMPARE(history[0].queryValue(QStringLiteral("my")), QStringLiteral("1"));
        QVERIFY(snacks.isEmpty());

        // Nothing chosen: refused before anything is sent.
        submitNow(page);
        // The check runs in the page, so the message comes without any request and the form stays
        // open.
        QCOMPARE(snacks, QStringList{QStringLiteral("请选择考勤符号")});
        QCOMPARE(server.count("POST", kAttSubmitPath), 0);
        QVERIFY(pageOpen());
    }

    // Today's record decides whether the day is locked: a symbol locks it, blanks or none do not.
    void todaysSymbolLocksTheDay_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("shown");
        QTest::newRow("symbol") << QByteArray(R"({"id":9,"attendance_date":"2026-03-15","attendance_symbol":"Y"})")
                                << true << "Y";
        // Blanks do not count as a symbol for the lock, yet the combo shows them untrimmed, as the
        // record holds them.
        QTest::newRow("only blanks") << QByteArray(R"({"id":9,"attendance_symbol":"  "})") << false << "  ";
        QTest::newRow("none") << QByteArray(R"({"id":9,"attendance_symbol":null})") << false << "请选择";
        // A symbol the table lacks is shown as the server holds it.
        QTest::newRow("unknown symbol") << QByteArray(R"({"id":9,"attendance_symbol":"Q"})") << true << "Q";
    }

    void todaysSymbolLocksTheDay()
    {
        QFETCH(QByteArray, record);
        QFETCH(bool, locked);
        QFETCH(QString, shown);
        // Replaces the default answer before the app starts, because the page reads today's record
        // as it opens.
        server.on("GET", kAttTodayPath, FakeResponse::json(R"({"code":200,"data":)" + record + "}"));
        startApp();
        AttendancePage* page = openPage(false);
        QVERIFY(page);
        QCOMPARE(page->isSubmittedToday(), locked);
        QCOMPARE(combo(page, "symbolCombo")->currentText(), shown);
        QCOMPARE(combo(page, "symbolCombo")->isEnabled(), !locked);
        QCOMPARE(find<NoticeBox>(page, "submittedBanner")->isVisibleTo(page), locked);
        QCOMPARE(find<NoticeBox>(page, "submittedBanner")->text(), QStringLiteral("今日考勤已提交"));
        // A locked day shows the banner and hides the submit button; an open day does the reverse.
        // The two are checked together so that they cannot drift apart.
        QCOMPARE(submitButton(page)->isVisibleTo(page), !locked);
    }

    // Left open past midnight, yesterday's submission no longer locks the page: it asks for the
    // new day's record and offers the submission again.
    void newDayUnlocksTheDay()
    {
        server.on("GET", kAttTodayPath,
                  FakeResponse::json(R"({"code":200,"data":{"id":9,"attendance_date":"2026-03-15","attendance_symbol":"Y"}})"));
        startApp();
        AttendancePage* page = openPage(false);
        QVERIFY(page);
        QVERIFY(page->isSubmittedToday());
        // The order of the next three steps counts. The new day's answer must be ready before the
        // page asks, and the clock must have moved before the watch looks at it, or the watch
        // would still find the 15th.
        server.on("GET", kAttTodayPath, FakeResponse::json(R"({"code":200,"data":null})"));
        Clock::setNow(Clock::now().addDays(1));
        // Makes the watch's timer fire on the next turn of the event loop instead of waiting for
        // midnight.
        page->dayWatch()->timer()->start(0);
        // The first read came from opening the page, the second comes from the change of day. Its
        // arrival at the server does not mean the page has the answer yet, so the requests are
        // finished and pending events run before the checks.
        QVERIFY(server.waitFor([this] { return server.count("GET", kAttTodayPath) == 2; }));
        testsupport::finishRequests(*app);
        QCoreApplication::processEvents();
        QVERIFY(!page->isSubmittedToday());
        QVERIFY(combo(page, "symbolCombo")->isEnabled());
        QVERIFY(!find<NoticeBox>(page, "submittedBanner")->isVisibleTo(page));
        QVERIFY(submitButton(page)->isVisibleTo(page));
    }

    // A plain day sends the symbol and empty values in the fourteen keys, then says so, reloads
    // the month and closes; an answer whose data is no object still counts as delivered.
    void plainDaySubmit_data()
    {
        QTest::addColumn<QByteArray>("answer");
        // The usual answer carries an object in data. The other row keeps the success code but
        // puts a list there, which must not turn a delivered submit into a failure.
        QTest::newRow("hours") << kAttAccepted;
        QTest::newRow("data a list") << QByteArray(R"({"code":200,"data":[]})");
    }

    void plainDaySubmit()
    {
        QFETCH(QByteArray, answer);
        server.on("POST", kAttSubmitPath, FakeResponse::json(answer));
        startApp();
        AttendancePage* page = openPage(false);
        QVERIFY(page);
        choose(combo(page, "symbolCombo"), QStringLiteral("X/夜"));
        QCOMPARE(page->selectedSymbol(), QStringLiteral("X/夜"));
        // Opening the page has already read the history, so the later check needs the count as it
        // stands now, before the submit.
        const int historyReads = server.count("GET", kAttHistoryPath);
        submitNow(page);
        const QList<FakeRequest> posts = server.requests("POST", kAttSubmitPath);
        QCOMPARE(posts.size(), 1);
        QCOMPARE(QString::fromUtf8(posts[0].body), attendanceBodyText(kAttPlainBody.toUtf8()));
        QCOMPARE(snacks, QStringList{QStringLiteral("考勤提交成功")});
        QTRY_VERIFY(!pageOpen());
        // The message is also kept in the store, where it can be read after the page has closed.
        QCOMPARE(store->read(inspectionActionsProvider).text(), std::optional<QString>(QStringLiteral("考勤提交成功")));
        // The month's history was dropped: the next reader asks again.
        (void)store->read(myAttendanceHistoryProvider(QStringLiteral("2026-03")));
        // The read above must cause one new request. Had the old rows still been held, the count
        // would stay where it was.
        QTRY_COMPARE(server.count("GET", kAttHistoryPath), historyReads + 1);
    }

    // A refusal shows the server's message alone and keeps the form for another try.
    void refusedSubmitKeepsTheForm()
    {
        // The gate holds the answer back, which gives the test time to look at the page while the
        // submit is under way.
        const auto refusal = FakeGate::create();
        server.on("POST", kAttSubmitPath, FakeResponse::json(R"({"code":400,"msg":"今日已锁定"})").heldBy(refusal));
        startApp();
        AttendancePage* page = openPage(false);
        QVERIFY(page);
        choose(combo(page, "symbolCombo"), QStringLiteral("△/Y"));
        // A plain click and not submitNow, which would wait for an answer that cannot come before
        // the gate opens.
        QTest::mouseClick(submitButton(page), Qt::LeftButton);
        QVERIFY(page->isSubmitting());
        QCOMPARE(submitButton(page)->text(), QStringLiteral("提交中..."));
        QVERIFY(!submitButton(page)->isEnabled());
        refusal->open();
        QTRY_VERIFY(!page->isSubmitting());
        QCOMPARE(snacks, QStringList{QStringLiteral("今日已锁定")});
        QVERIFY(pageOpen());
        // The choice must survive the refusal, so that the driver can submit again without filling
        // in the form anew.
        QCOMPARE(combo(page, "symbolCombo")->currentText(), QStringLiteral("△/Y"));
        QCOMPARE(submitButton(page)->text(), QStringLiteral("提交考勤"));
        QVERIFY(submitButton(page)->isEnabled());
    }

    // On a dead network the submit waits in the offline queue: the page says so and closes,
    // in either mode.
    void queuedSubmitCloses_data()
    {
        QTest::addColumn<bool>("overtime");
        QTest::newRow("attendance") << false;
        QTest::newRow("overtime") << true;
    }

    void queuedSubmitCloses()
    {
        QFETCH(bool, overtime);
        // One record serves both modes. Its blank symbol leaves the attendance form unlocked, and
        // its vehicle, hours and times fill the overtime form so that it passes the page's checks
        // without further input.
        server.on("GET", kAttTodayPath,
                  FakeResponse::json(R"({"code":200,"data":{"id":3,"attendance_symbol":"","vehicle_type":"装载机",)"
                                     R"("plate_number":"蒙K1003","overtime_hours":2,"overtime_start":"18:00",)"
                                     R"("overtime_end":"20:00"}})"));
        startApp();
        app->offlineQueue().setCurrentUserId(7);
        AttendancePage* page = openPage(overtime);
        QVERIFY(page);
        // The attendance form needs a symbol of its own, since the record's is blank; the overtime
        // form is complete from the record.
        if (!overtime)
            choose(combo(page, "symbolCombo"), QStringLiteral("G"));
        // The connection is dropped for the submit alone, so the page has loaded normally before
        // the network fails. A drop differs from a refusal: there is no answer, so the submit is
        // kept for later instead of being rejected.
        server.on("POST", kAttSubmitPath, FakeResponse::drop());
        submitNow(page);
        QCOMPARE(snacks, QStringList{QStringLiteral("已离线保存，联网后自动补传")});
        QTRY_VERIFY(!pageOpen());
        QCOMPARE(app->offlineQueue().count(), 1);
    }

    // Today's record fills the form once: the vehicle always, the overtime inputs only when the
    // record has overtime; a later answer does not overwrite what the driver chose since.
    void prefillFromToday_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QStringList>("inputs");
        // The hours decide, not the times: with 0 hours the 17:00 and 18:00 in the record are
        // ignored and the three inputs stay empty. The vehicle is taken over all the same.
        QTest::newRow("without overtime")
            << QByteArray(R"({"id":3,"attendance_symbol":"X","vehicle_type":"挖掘机","plate_number":"蒙K2002",)"
                          R"("overtime_hours":0,"overtime_start":"17:00","overtime_end":"18:00"})")
            << QStringList{"", "", ""};
        // With 13 hours the inputs are filled, and the place keeps its leading blank because it is
        // taken as it stands.
        QTest::newRow("with overtime")
            << QByteArray(R"({"id":3,"vehicle_type":"挖掘机","plate_number":"蒙K2002","overtime_hours":13,)"
                          R"("overtime_start":"17:00","overtime_end":"06:00","overtime_location":" 北采场"})")
            << QStringList{"17:00", "06:00", " 北采场"};
    }

    void prefillFromToday()
    {
        QFETCH(QByteArray, record);
        QFETCH(QStringList, inputs);
        server.on("GET", kAttTodayPath, FakeResponse::json(R"({"code":200,"data":)" + record + "}"));
        startApp();
        AttendancePage* page = openPage(true);
        QVERIFY(page);
        QCOMPARE(page->vehicleType(), std::optional<QString>(QStringLiteral("挖掘机")));
        QCOMPARE(page->vehicleNumber(), std::optional<QString>(QStringLiteral("蒙K2002")));
        QCOMPARE(combo(page, "vehicleTypeCombo")->currentText(), QStringLiteral("挖掘机"));
        QCOMPARE(combo(page, "vehicleNumberCombo")->currentText(), QStringLiteral("蒙K2002"));
        QCOMPARE((QStringList{find<QLineEdit>(page, "overtimeStart")->text(), find<QLineEdit>(page, "overtimeEnd")->text(),
                              find<QLineEdit>(page, "overtimePlace")->text()}),
                 inputs);
        // The overtime form is never locked by the day's symbol.
        QVERIFY(submitButton(page)->isVisibleTo(page));

        // The new type empties the number, and loading the same record again must bring back
        // neither the old type nor the old number. An empty number alone is therefore no reason to
        // fill the form again.
        choose(combo(page, "vehicleTypeCombo"), QStringLiteral("装载机"));
        QCoro::waitFor(page->loadToday());
        QCOMPARE(page->vehicleType(), std::optional<QString>(QStringLiteral("装载机")));
        QVERIFY(!page->vehicleNumber());
    }

    // Types distinct, non-empty, ascending; numbers of the chosen type in list order, all while
    // none is chosen; choosing another type empties the number.
    void vehicleChoices()
    {
        startApp();
        AttendancePage* page = openPage(true);
        QVERIFY(page);
        QComboBox* types = combo(page, "vehicleTypeCombo");
        QComboBox* numbers = combo(page, "vehicleNumberCombo");
        QCOMPARE(types->accessibleName(), QStringLiteral("车辆类型"));
        QCOMPARE(numbers->accessibleName(), QStringLiteral("车辆编号"));
        QCOMPARE(types->placeholderText(), QStringLiteral("请选择车辆类型"));
        QCOMPARE(numbers->placeholderText(), QStringLiteral("请选择车辆编号"));
        // Five vehicles give two types: the repeated one appears once, and the blank and the
        // missing one are left out. The order is by code unit, so 挖 (U+6316) comes before 装
        // (U+88C5), though the list starts with the latter.
        QCOMPARE(attendanceComboTexts(types), (QStringList{"挖掘机", "装载机"}));
        // No entry is current, so the box shows its placeholder and the page has no type yet.
        QCOMPARE(types->currentIndex(), -1);
        // While no type is chosen, the vehicles with a blank or missing type are offered too;
        // choosing a type takes them out.
        QCOMPARE(attendanceComboTexts(numbers), (QStringList{"蒙K1001", "蒙K2002", "蒙K1003", "蒙K4004", "蒙K5005"}));

        choose(types, QStringLiteral("装载机"));
        QCOMPARE(attendanceComboTexts(numbers), (QStringList{"蒙K1001", "蒙K1003"}));
        choose(numbers, QStringLiteral("蒙K1003"));
        QCOMPARE(page->vehicleNumber(), std::optional<QString>(QStringLiteral("蒙K1003")));
        choose(types, QStringLiteral("挖掘机"));
        // The number chosen before belongs to the other type, so keeping it would pair a loader's
        // plate with an excavator. The page's value and the box are checked apart, because both
        // must be emptied.
        QVERIFY(!page->vehicleNumber());
        QCOMPARE(numbers->currentIndex(), -1);
        QCOMPARE(attendanceComboTexts(numbers), QStringList{"蒙K2002"});
    }

    // A prefilled type and number the list lacks are still shown, also before the list comes.
    void prefilledVehicleOutsideTheList()
    {
        server.on("GET", kAttTodayPath,
                  FakeResponse::json(R"({"code":200,"data":{"id":3,"vehicle_type":"推土机","plate_number":"蒙K9009"}})"));
        const auto list = FakeGate::create();
        server.on("GET", kAttVehiclesPath, FakeResponse::json(kAttVehicles).heldBy(list));
        startApp();
        // Pushed directly, since openPage waits for the loads and the vehicle list is held back
        // here.
        router->push(QStringLiteral("/inspection/attendance/overtime"));
        auto* page = qobject_cast<AttendancePage*>(router->currentPage());
        QVERIFY(page);
        QTRY_COMPARE(combo(page, "vehicleTypeCombo")->currentText(), QStringLiteral("推土机"));
        QCOMPARE(combo(page, "vehicleNumberCombo")->currentText(), QStringLiteral("蒙K9009"));
        // Before the list comes, the record's own plate is the one entry, which is what lets the
        // box show it.
        QCOMPARE(attendanceComboTexts(combo(page, "vehicleNumberCombo")), QStringList{"蒙K9009"});
        list->open();
        // The unlisted type is added after the sorted ones and not sorted in: by code unit 推
        // (U+63A8) would stand between 挖 (U+6316) and 装 (U+88C5).
        QTRY_COMPARE(attendanceComboTexts(combo(page, "vehicleTypeCombo")), (QStringList{"挖掘机", "装载机", "推土机"}));
        QCOMPARE(combo(page, "vehicleTypeCombo")->currentText(), QStringLiteral("推土机"));
        QCOMPARE(combo(page, "vehicleNumberCombo")->currentText(), QStringLiteral("蒙K9009"));
    }

    // The overtime checks, first failing one only; nothing is sent.
    void overtimeChecks_data()
    {
        QTest::addColumn<QStringList>("filled");
        QTest::addColumn<QString>("refusal");
        // The rows follow the order of the checks: both times, then the type, then the number. In
        // each row the first gap decides the message, so the empty form reports the times and says
        // nothing of the vehicle.
        QTest::newRow("nothing") << QStringList{} << "请填写加班起止时间";
        // Type and number are filled here, which leaves the missing end as the one reason for the
        // refusal.
        QTest::newRow("start only") << QStringList{"start", "type", "number"} << "请填写加班起止时间";
        QTest::newRow("no type") << QStringList{"start", "end"} << "请选择车辆类型";
        QTest::newRow("no number") << QStringList{"start", "end", "type"} << "请选择车辆编号";
    }

    void overtimeChecks()
    {
        QFETCH(QStringList, filled);
        QFETCH(QString, refusal);
        startApp();
        AttendancePage* page = openPage(true);
        QVERIFY(page);
        if (filled.contains("start"))
            pickTime(page, "overtimeStart", QTime(17, 0));
        // The end lies before the start on the clock, 17:00 to 06:00. That is a shift over
        // midnight and passes the time check, as the rows that get as far as the vehicle show.
        if (filled.contains("end"))
            pickTime(page, "overtimeEnd", QTime(6, 0));
        if (filled.contains("type"))
            choose(combo(page, "vehicleTypeCombo"), QStringLiteral("装载机"));
        // Chosen after the type, because a change of type would empty the number again.
        if (filled.contains("number"))
            choose(combo(page, "vehicleNumberCombo"), QStringLiteral("蒙K1001"));
        submitNow(page);
        QCOMPARE(snacks, QStringList{refusal});
        QCOMPARE(server.count("POST", kAttSubmitPath), 0);
        QVERIFY(pageOpen());
    }

    // Overtime sends no symbol, the picked times and the place as typed (here none), the type
    // and the number; the text names the overtime.
    void overtimeSubmit()
    {
        startApp();
        AttendancePage* page = openPage(true);
        QVERIFY(page);
        pickTime(page, "overtimeStart", QTime(17, 0));
        // Five past six shows that the minutes are sent with a leading zero, "06:05".
        pickTime(page, "overtimeEnd", QTime(6, 5));
        choose(combo(page, "vehicleTypeCombo"), QStringLiteral("装载机"));
        choose(combo(page, "vehicleNumberCombo"), QStringLiteral("蒙K1003"));
        QCOMPARE(find<QLineEdit>(page, "overtimePlace")->accessibleName(), QStringLiteral("加班地点"));
        QCOMPARE(find<QLineEdit>(page, "overtimePlace")->placeholderText(), QStringLiteral("如：矿区A区"));
        QCOMPARE(submitButton(page)->accessibleName(), QStringLiteral("提交加班"));
        submitNow(page);
        const QList<FakeRequest> posts = server.requests("POST", kAttSubmitPath);
        QCOMPARE(posts.size(), 1);
        // The hours stay 0.0 although 17:00 to 06:05 was picked: the page sends the two times and
        // does not work out the duration itself.
        QCOMPARE(QString::fromUtf8(posts[0].body),
                 attendanceBodyText(R"({"attendance_date":"","attendance_symbol":"","overtime_hours":0.0,)"
                               R"("overtime_start":"17:00","overtime_end":"06:05","overtime_location":"",)"
                               R"("vehicle_type":"装载机","plate_number":"蒙K1003","blood_pressure_high":0,)"
                               R"("blood_pressure_low":0,"blood_oxygen":0,"photos":[],"videos":[],"notes":""})"));
        QCOMPARE(snacks, QStringList{QStringLiteral("加班提交成功")});
        QTRY_VERIFY(!pageOpen());
    }

    // The time inputs take no typing; a click opens the 24-hour picker at the current time, and
    // cancelling leaves the input as it was.
    void timeInputs()
    {
        startApp();
        AttendancePage* page = openPage(true);
        QVERIFY(page);
        auto* start = find<QLineEdit>(page, "overtimeStart");
        QCOMPARE(start->accessibleName(), QStringLiteral("开始"));
        QCOMPARE(find<QLineEdit>(page, "overtimeEnd")->accessibleName(), QStringLiteral("结束"));
        QCOMPARE(start->placeholderText(), QStringLiteral("HH:MM"));
        QVERIFY(start->isReadOnly());
        start->setFocus();
        // The keys go to the focused input and must leave it empty, so a time can enter it just
        // through the picker, which yields a valid one.
        QTest::keyClicks(start, QStringLiteral("1700"));
        QCOMPARE(start->text(), QString());

        pickTime(page, "overtimeStart", QTime(21, 7));
        QCOMPARE(start->text(), QStringLiteral("21:07"));

        // The Return key opens the picker as well, so the input can be used without a mouse.
        QTest::keyClick(start, Qt::Key_Return);
        QTRY_VERIFY(qobject_cast<TimePickerDialog*>(top()));
        auto* dialog = qobject_cast<TimePickerDialog*>(top());
        // The picker starts at the clock's 10:30 and not at the 21:07 the input already holds.
        QCOMPARE(dialog->time(), QTime(10, 30));
        dialog->cancelButton()->click();
        QTRY_VERIFY(!top());
        QCOMPARE(start->text(), QStringLiteral("21:07"));
    }

    // A failed load of today's record or of the vehicles is shown once; the page stays usable.
    // A refused vehicle list is just empty.
    void loadFailures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("answer"); // empty: the connection drops
        QTest::addColumn<QString>("shown");
        // A refusal for today's record brings the page's own text, and the server's message does
        // not appear in it.
        QTest::newRow("today refused") << kAttTodayPath << QByteArray(R"({"code":500,"msg":"维护中"})")
                                       << "今日考勤预填失败，请手动填写或稍后重试";
        QTest::newRow("vehicles unreachable") << kAttVehiclesPath << QByteArray() << "车辆列表加载失败，请检查网络后重试";
        // An empty expected text means that no message may appear. An unreachable server is
        // reported, but a refused list just leaves the boxes without entries.
        QTest::newRow("vehicles refused") << kAttVehiclesPath << QByteArray(R"({"code":500,"msg":"维护中"})") << "";
    }

    void loadFailures()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, answer);
        QFETCH(QString, shown);
        // Replaces one of the default answers; the other loads still succeed, so the message can
        // be traced to this one failure.
        server.on("GET", path, answer.isEmpty() ? FakeResponse::drop() : FakeResponse::json(answer));
        startApp();
        AttendancePage* page = openPage(true);
        QVERIFY(page);
        QTRY_COMPARE(snacks, shown.isEmpty() ? QStringList() : QStringList{shown});
        if (path == kAttVehiclesPath)
            QCOMPARE(combo(page, "vehicleTypeCombo")->count(), 0);
        pickTime(page, "overtimeStart", QTime(17, 0));
        QCOMPARE(find<QLineEdit>(page, "overtimeStart")->text(), QStringLiteral("17:00"));
    }

    // The month's rows, latest first, today's marked; dates cut at the front; the symbol chips
    // in their colours, or the overtime period, hours and place.
    void historyRows_data()
    {
        QTest::addColumn<bool>("overtime");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<QStringList>>("rows");
        // The server sends the 1st, the 15th and the 8th; the page sorts them latest first. The
        // first five characters of a date are dropped, so "2026-03-15" gives "03-15" and the long
        // date keeps its time: "03-08 00:00:00". A record without a symbol shows "-".
        QTest::newRow("attendance") << false << QStringList{"date", "symbol"}
                                    << QList<QStringList>{{"03-15", "X/夜"}, {"03-08 00:00:00", "-"}, {"03-01", "△/Y"}};
        // Hours are written with one decimal, 13 as "13.0h". Each cell falls back to "-" on its
        // own: the 8th has a period and hours but no place, the 1st has none of the three.
        QTest::newRow("overtime") << true << QStringList{"date", "period", "hours", "place"}
                                  << QList<QStringList>{{"03-15", "17:00 → 06:00", "13.0h", "北采场"},
                                                        {"03-08 00:00:00", "18:00 → 01:30", "7.5h", "-"},
                                                        {"03-01", "-", "-", "-"}};
    }

    void historyRows()
    {
        QFETCH(bool, overtime);
        QFETCH(QStringList, names);
        QFETCH(QList<QStringList>, rows);
        startApp();
        AttendancePage* page = openPage(overtime);
        QVERIFY(page);
        QCOMPARE(find<AsyncView>(page, "historyView")->state(), AsyncView::State::Data);
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(historyCells(page, i, names), rows[i]);
        // Rows are numbered from 0, so a row with the number of expected rows would be one too
        // many.
        QVERIFY(!page->findChild<QWidget*>(QStringLiteral("historyRow_%1").arg(rows.size())));
        // The latest row is also today's here, because the clock stands on the 15th. The row below
        // it must carry neither the mark nor the badge.
        auto* today = page->findChild<QWidget*>(QStringLiteral("historyRow_0"));
        QVERIFY(today->property("today").toBool());
        QVERIFY(today->findChild<QWidget*>(QStringLiteral("todayBadge")));
        auto* other = page->findChild<QWidget*>(QStringLiteral("historyRow_1"));
        QVERIFY(!other->property("today").toBool());
        QVERIFY(!other->findChild<QWidget*>(QStringLiteral("todayBadge")));
        if (!overtime) {
            const auto chip = [page](int row) {
                return page->findChild<QWidget*>(QStringLiteral("historyRow_%1").arg(row))
                    ->findChild<AttendanceSymbolChip*>(QStringLiteral("symbol"));
            };
            // The colour follows the symbol: the night shift X/夜 is gold, the missing symbol has
            // the secondary text colour and △/Y the warning colour.
            QVERIFY(chip(0)->color().isRole(ColorRole::Gold));
            QVERIFY(chip(1)->color().isRole(ColorRole::Text2));
            QVERIFY(chip(2)->color().isRole(ColorRole::Warning));
        }
    }

    // The month chip opens the month picker at the month's first day; a picked month loads its
    // own history (empty here), cancelling keeps the month; a failed month is asked again.
    void historyMonths()
    {
        // January alone fails; the other months keep the answers from init.
        server.on("GET", kAttHistoryPath, FakeResponse::json(R"({"code":500,"msg":"报表服务维护中"})"),
                  {{QStringLiteral("month"), QStringLiteral("2026-01")}});
        startApp();
        AttendancePage* page = openPage(false);
        QVERIFY(page);
        auto* chip = find<PickerChip>(page, "historyMonthChip");

        // Opens the picker, checks its limits and its selected day, then confirms the given day or
        // cancels when there is none. The latest day is the clock's today, so no future day can be
        // picked.
        const auto pick = [&](std::optional<QDate> day) {
            QTest::mouseClick(chip, Qt::LeftButton);
            QTRY_VERIFY(qobject_cast<MonthPickerDialog*>(top()));
            auto* dialog = qobject_cast<MonthPickerDialog*>(top());
            QCOMPARE(dialog->calendar()->minimumDate(), QDate(2020, 1, 1));
            QCOMPARE(dialog->calendar()->maximumDate(), QDate(2026, 3, 15));
            // A month is text such as "2026-02", and adding "-01" gives the day that must be
            // selected on opening, whichever day was picked last time.
            QCOMPARE(dialog->calendar()->selectedDate(), QDate::fromString(page->historyMonth() + "-01", Qt::ISODate));
            if (day) {
                dialog->calendar()->setSelectedDate(*day);
                dialog->confirmButton()->click();
                // Any day stands for its month: the 20th of February gives "2026-02".
                QTRY_COMPARE(page->historyMonth(), monthText(*day));
            } else {
                dialog->cancelButton()->click();
            }
            QTRY_VERIFY(!top());
        };

        pick(std::nullopt);
        // A failed check inside the lambda returns from the lambda only, so the test has to ask
        // for itself whether to stop. Without this it would go on with a dialog in an unknown
        // state.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(page->historyMonth(), QStringLiteral("2026-03"));
        pick(QDate(2026, 2, 20));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(page->historyMonth(), QStringLiteral("2026-02"));
        QCOMPARE(chip->text(), QStringLiteral("2026-02"));
        auto* view = find<AsyncView>(page, "historyView");
        QTRY_VERIFY(page->findChild<QLabel*>(QStringLiteral("historyEmpty")));
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("historyEmpty"))->text(), QStringLiteral("暂无记录"));
        // A month without records is a successful load that shows a text, not an error.
        QCOMPARE(view->state(), AsyncView::State::Data);

        pick(QDate(2026, 1, 9));
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE(view->state(), AsyncView::State::Error);
        // The server's own message is shown after the prefix, unlike the fixed texts used when the
        // prefill fails.
        QCOMPARE(view->errorText(), QStringLiteral("加载失败: 报表服务维护中"));
        const auto januaryReads = [this] {
            int n = 0;
            // The comparison counts as 0 or 1, so the sum is the number of history requests that
            // asked for January.
            for (const FakeRequest& r : server.requests("GET", kAttHistoryPath))
                n += r.queryValue(QStringLiteral("month")) == u"2026-01";
            return n;
        };
        QCOMPARE(januaryReads(), 1);
        // The answer for January now succeeds. The page already stands on that month, so picking
        // it once more must send a new request and not show the failed result again: the count
        // goes from 1 to 2.
        server.on("GET", kAttHistoryPath, FakeResponse::json(kAttHistory), {{QStringLiteral("month"), QStringLiteral("2026-01")}});
        pick(QDate(2026, 1, 9));
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE(view->state(), AsyncView::State::Data);
        QCOMPARE(januaryReads(), 2);
    }
};

VARDELO_TEST_MAIN(AttendancePageTest)
#include "attendance_page_test.moc"
