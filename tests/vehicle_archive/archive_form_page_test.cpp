/*
 * Exercises the vehicle archive form, in both its create and its edit route, through the real page
 * widget and a fake server. A test typically builds its own ArchiveWorld, registers the server
 * answers it needs, opens the page by route, types into fields found by their label and clicks the
 * submit button. Loading, saving and uploading are asynchronous, so the tests wait on a condition
 * before they look at recorded requests, snack messages or the router's location. Answers must be
 * registered before the action that triggers the request. What the form would send is checked
 * either from payload() directly or from the body the fake server received.
 */
#include "archive_page_world.h"

#include "support/snacks.h"
#include "widgets/date_time_picker.h"
#include "widgets/media_thumbnail.h"
#include "widgets/ui/add_photo_tile.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/filled_action_button.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

using FormSteps = QList<QPair<QString, QString>>; // (field label or "@mode"/"@switch", text)

// Runs the steps on the page: a field label types its text, "@mode" taps "工时" or "日期",
// "@switch" turns on the switch of that name.
void runFormSteps(ArchiveFormPage* page, const FormSteps& steps)
{
    // Steps run strictly in order, and the order matters: a type entered after a kilometre value
    // can hide that value again, and a mode tap changes which fields count.
    for (const auto& [target, text] : steps) {
        // Only "日期" and "行为监控" are compared. Other texts fall through to the hours button or the
        // camera switch, so a step must spell these two exactly.
        if (target == u"@mode") {
            (text == u"日期" ? page->dateModeButton() : page->hoursModeButton())->click();
        } else if (target == u"@switch") {
            (text == u"行为监控" ? page->behaviorSwitch() : page->cameraSwitch())->click();
        } else {
            QLineEdit* field = page->field(target);
            // QVERIFY2 returns from this helper only. A missing label is recorded as a failure,
            // but the calling test carries on with its next statement.
            QVERIFY2(field, qPrintable(target));
            field->setText(text);
        }
    }
}

// Finds a widget by the name that assistive tools read, not by object name. isVisibleTo(page) asks
// whether the widget would show if the page did, so it works even when the window itself is not on
// screen. Fields hidden by the current mode are skipped, and the result is nullptr when nothing
// matches.
template<class W>
W* formNamed(QWidget* page, const QString& name)
{
    for (W* w : page->findChildren<W*>())
        if (w->accessibleName() == name && w->isVisibleTo(page))
            return w;
    return nullptr;
}

QString formDump(const Json& value)
{
    return QString::fromStdString(value.dump());
}

// A record that is maintained by hours with every field set.
const QByteArray kFormRecord = R"({"id":7,"vehicle_id":3,"plate_number":"E-1","department":"Ostrel",
  "vehicle_type":"挖掘机","model":"CAT 390D","manufacture_date":"2019-04-01","purchase_date":"2019-06-01",
  "vin":"LVIN123","insurance_expiry":"2025-12-31","inspection_date":"2025-08-01","maintenance_interval":250,
  "next_maintenance_hours":1250,"maintenance_interval_months":0,"next_maintenance_km":0,"asset_value":460000,
  "hourly_rate":180.5,"has_behavior_monitor":1,"has_360_camera":true,"photos":["/uploads/e1.jpg"]})";

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data is not a
// test itself; it fills the table of rows for the slot of the same name, which then runs once per
// row. Because Q_OBJECT stands in a .cpp file, the generated .moc has to be included at the end.
class ArchiveFormPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void createWithOnlyThePlateSendsTheDefaults();
    void emptyPlateSendsNothing();
    void typeProposesTheModeUntilOneIsChosen();
    void payloadFollowsTheMode_data();
    void payloadFollowsTheMode();
    void editFillsTheRecordAndDecidesTheMode_data();
    void editFillsTheRecordAndDecidesTheMode();
    void departmentOutsideTheChoicesIsKept();
    void editSavesUnderTheOpenedPlate_data();
    void editSavesUnderTheOpenedPlate();
    void failedSaveKeepsEverything();
    void recordThatCannotLoadBlocksTheSave();
    void reloadNeverWipesTypedText();
    void photosAddRemoveAndFailedUploads();
    void offlinePhotoIsUploadedBeforeTheUpdate();
    void datePickerOpensOnTheFieldsDay();
    void controlsCarryTheirNames();
};

// Fixes the complete request body as one exact string, so key order, empty texts and the split
// between whole numbers and reals (500 against 0.0) are all part of the expectation.
void ArchiveFormPageTest::createWithOnlyThePlateSendsTheDefaults()
{
    ArchiveWorld w;
    auto* page = w.open<ArchiveFormPage>(QStringLiteral("/vehicle-archive/add"));
    QVERIFY(page && !page->isEdit());
    QCOMPARE(page->submitButton()->text(), QString("创建档案"));
    QVERIFY(page->submitButton()->isEnabled());
    QCOMPARE(page->departmentBox()->currentText(), QString("Velmor"));
    QCOMPARE(page->field("保养间隔(h)")->text(), QString("500"));
    for (const char* label : {"资产净值(元)", "小时单价(元/h)", "下次保养工时", "保养间隔(月)", "下次保养公里数（选填，仅记录不提醒）"})
        QCOMPARE(page->field(QString::fromUtf8(label))->text(), QString("0"));
    w.snapshot(QStringLiteral("archive_form_create"));

    // The blanks around the plate must be gone in the body below, where it reads "X-1".
    page->field("内部编号")->setText(QStringLiteral("  X-1 "));
    page->submitButton()->click();
    // No waiting happens between the click and these two checks, so the busy text and the disabled
    // button must be set within the click itself. That is what stops a second click from sending
    // the record twice.
    QCOMPARE(page->submitButton()->text(), QString("提交中..."));
    QVERIFY(!page->submitButton()->isEnabled());
    // The request has to be counted first, because first() below must not be called on an empty
    // list.
    QVERIFY(w.waitUntil([&] { return w.server.count("POST", "/api/vehicle-archives") == 1; }));
    QCOMPARE(QString::fromUtf8(w.server.requests("POST", "/api/vehicle-archives").first().body),
             QString(R"({"plate_number":"X-1","department":"Velmor","vehicle_type":"","model":"","manufacture_date":"",)"
                     R"("purchase_date":"","asset_value":0.0,"hourly_rate":0.0,"vin":"","insurance_expiry":"",)"
                     R"("inspection_date":"","maintenance_interval":500,"next_maintenance_hours":0,)"
                     R"("maintenance_interval_months":0,"next_maintenance_date":"","maintenance_interval_km":0,)"
                     R"("next_maintenance_km":0,"has_behavior_monitor":false,"has_360_camera":false,"photos":[]})"));
    QVERIFY(w.waitUntil([&] { return w.router->location() == u"/start"; }));
    QCOMPARE(w.lastSnack(), QString("档案已创建"));
}

// A plate of blanks counts as empty after trimming. The type is filled in to show that other
// content does not make up for it.
void ArchiveFormPageTest::emptyPlateSendsNothing()
{
    ArchiveWorld w;
    auto* page = w.open<ArchiveFormPage>(QStringLiteral("/vehicle-archive/add"));
    page->field("类型")->setText(QStringLiteral("挖掘机"));
    page->field("内部编号")->setText(QStringLiteral("   "));
    page->submitButton()->click();
    QVERIFY(w.waitUntil([&] { return !w.snacks.isEmpty(); }));
    QCOMPARE(w.snacks, QStringList{"请输入内部编号"});
    QCOMPARE(w.server.count("POST", "/api/vehicle-archives"), 0);
    QCOMPARE(w.router->currentPage(), page);
    // The refusal must not leave the form in its busy state, or the user could not correct the
    // plate and try again.
    QVERIFY(page->submitButton()->isEnabled());
}

// Follows the difference between a proposed mode, which changes with every edit of the type, and a
// chosen one, which a tap on a mode button fixes.
void ArchiveFormPageTest::typeProposesTheModeUntilOneIsChosen()
{
    ArchiveWorld w;
    auto* page = w.open<ArchiveFormPage>(QStringLiteral("/vehicle-archive/add"));
    const QString km = QStringLiteral("下次保养公里数（选填，仅记录不提醒）");
    QVERIFY(!page->isDateMode());
    QVERIFY(page->isFieldShown("保养间隔(h)") && !page->isFieldShown("保养间隔(月)") && !page->isFieldShown(km));

    // 300 differs from the default of 500 on purpose: it has to survive the trip into date mode
    // and back, which is checked after the type is cleared.
    page->field("保养间隔(h)")->setText(QStringLiteral("300"));
    page->field("类型")->setText(QStringLiteral("重型牵引车"));
    QVERIFY(page->isDateMode());
    QVERIFY(page->dateModeButton()->isChecked() && !page->hoursModeButton()->isChecked());
    QCOMPARE(page->field("保养间隔(月)")->text(), QString("4"));
    QVERIFY(page->isFieldShown("保养间隔(月)") && page->isFieldShown("下次保养日期") && page->isFieldShown(km));
    QVERIFY(!page->isFieldShown("保养间隔(h)"));

    // An empty type is not a date type, so with nothing chosen yet the proposal falls back to
    // hours.
    page->field("类型")->clear();
    QVERIFY(!page->isDateMode());
    QCOMPARE(page->field("保养间隔(h)")->text(), QString("300"));
    QVERIFY(!page->isFieldShown(km));

    // Hours mode is already showing, yet tapping it still counts as a choice. From here on the
    // date type "高空车" no longer moves the mode.
    page->hoursModeButton()->click();
    QVERIFY(page->isModeChosen());
    page->field("类型")->setText(QStringLiteral("高空车"));
    QVERIFY(!page->isDateMode());
    QVERIFY(page->isFieldShown(km)); // the kilometre field follows the type in either mode

    // A chosen date mode with a month interval that is no whole number of at least 1.
    page->field("保养间隔(月)")->setText(QStringLiteral("0"));
    // Choosing a mode replaces an unusable interval with that mode's default: 0 months becomes 4
    // here, and -5 hours becomes 500 below. Each text is set while its field is hidden and read
    // after the tap.
    page->dateModeButton()->click();
    QCOMPARE(page->field("保养间隔(月)")->text(), QString("4"));
    page->field("保养间隔(h)")->setText(QStringLiteral("-5"));
    page->hoursModeButton()->click();
    QCOMPARE(page->field("保养间隔(h)")->text(), QString("500"));
}

// Each row names the steps to run, one key of the payload and the JSON text expected for it. The
// rows cover fallbacks for unreadable numbers and the values that the mode or the type suppresses.
void ArchiveFormPageTest::payloadFollowsTheMode_data()
{
    QTest::addColumn<FormSteps>("steps");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value"); // as JSON

    using S = FormSteps;
    // 0 is a readable whole number and goes out unchanged, while "abc" and "250.5" in the next
    // rows fall back to 500. No mode is tapped here, so the default that comes with a mode choice
    // does not step in.
    QTest::newRow("hours interval 0 parses") << S{{"保养间隔(h)", "0"}} << "maintenance_interval" << "0";
    QTest::newRow("hours interval as text") << S{{"保养间隔(h)", "abc"}} << "maintenance_interval" << "500";
    QTest::newRow("hours interval real") << S{{"保养间隔(h)", "250.5"}} << "maintenance_interval" << "500";
    QTest::newRow("next hours") << S{{"下次保养工时", " 1200 "}} << "next_maintenance_hours" << "1200";
    QTest::newRow("next hours as text") << S{{"下次保养工时", "x"}} << "next_maintenance_hours" << "0";
    // The date field is hidden in hours mode but still holds its text. The payload must follow the
    // mode, not whatever was left in a hidden field.
    QTest::newRow("hours mode drops the date")
        << S{{"下次保养日期", "2025-05-01"}} << "next_maintenance_date" << R"("")";
    QTest::newRow("hours mode months 0") << S{{"保养间隔(月)", "6"}} << "maintenance_interval_months" << "0";
    // The mirror case: after the tap on "日期" the typed 300 hours are ignored and 0 is sent.
    QTest::newRow("date mode interval 0")
        << S{{"@mode", "日期"}, {"保养间隔(h)", "300"}} << "maintenance_interval" << "0";
    QTest::newRow("date mode next hours 0")
        << S{{"@mode", "日期"}, {"下次保养工时", "900"}} << "next_maintenance_hours" << "0";
    QTest::newRow("date mode months") << S{{"@mode", "日期"}, {"保养间隔(月)", "6"}} << "maintenance_interval_months"
                                      << "6";
    // "半年" is no number, so the months fall back to 4, the same default that a mode choice fills
    // in.
    QTest::newRow("date mode months as text")
        << S{{"@mode", "日期"}, {"保养间隔(月)", "半年"}} << "maintenance_interval_months" << "4";
    QTest::newRow("date mode date") << S{{"@mode", "日期"}, {"下次保养日期", "2025-05-01"}} << "next_maintenance_date"
                                    << R"("2025-05-01")";
    QTest::newRow("km of a date type") << S{{"类型", "牵引车"}, {"下次保养公里数（选填，仅记录不提醒）", "12000"}}
                                       << "next_maintenance_km" << "12000";
    // The last type decides. 12000 is entered while "牵引车" allows it, then "挖掘机" takes the
    // kilometre field away and the payload reports 0.
    QTest::newRow("km dropped when the type changes")
        << S{{"类型", "牵引车"}, {"下次保养公里数（选填，仅记录不提醒）", "12000"}, {"类型", "挖掘机"}}
        << "next_maintenance_km" << "0";
    QTest::newRow("km as text") << S{{"类型", "高空车"}, {"下次保养公里数（选填，仅记录不提醒）", "约一万"}}
                                << "next_maintenance_km" << "0";
    // Even a type that shows the kilometre field sends 0 as the kilometre interval.
    QTest::newRow("km interval always 0") << S{{"类型", "高空车"}} << "maintenance_interval_km" << "0";
    QTest::newRow("asset real") << S{{"资产净值(元)", "12.5"}} << "asset_value" << "12.5";
    QTest::newRow("asset text") << S{{"资产净值(元)", "十万"}} << "asset_value" << "0.0";
    // 1e999 is beyond the range of a double and would become infinity, which JSON cannot express,
    // so it has to end up as 0.0 like unreadable text.
    QTest::newRow("asset infinite") << S{{"资产净值(元)", "1e999"}} << "asset_value" << "0.0";
    QTest::newRow("rate trimmed") << S{{"小时单价(元/h)", " 80 "}} << "hourly_rate" << "80.0";
    QTest::newRow("texts trimmed") << S{{"具体型号", " CAT 390D "}} << "model" << R"("CAT 390D")";
    QTest::newRow("monitor") << S{{"@switch", "行为监控"}} << "has_behavior_monitor" << "true";
    QTest::newRow("camera") << S{{"@switch", "360环影"}} << "has_360_camera" << "true";
}

// Reads payload() without submitting, so the plate may stay empty and no server answer is needed.
void ArchiveFormPageTest::payloadFollowsTheMode()
{
    // The alias is needed here: the comma inside QPair<QString, QString> would otherwise split the
    // macro's arguments.
    QFETCH(FormSteps, steps);
    QFETCH(QString, key);
    QFETCH(QString, value);
    ArchiveWorld w;
    auto* page = w.open<ArchiveFormPage>(QStringLiteral("/vehicle-archive/add"));
    runFormSteps(page, steps);
    const Json body = page->payload().toJson();
    // The key count is the same in both modes. Values that do not apply are sent as 0 or as empty
    // text instead of being left out.
    QCOMPARE(int(body.size()), 20);
    QCOMPARE(formDump(body.at(key.toStdString())), value);
}

// Covers how a loaded record settles the mode: months above 0 give date mode, a non-zero hour
// interval gives hours mode, and only a record with neither leaves the decision to the type.
void ArchiveFormPageTest::editFillsTheRecordAndDecidesTheMode_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("dateMode");
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<QString>("intervalField");
    QTest::addColumn<QString>("intervalText");

    // The hour interval is absent here, and the last row shows that an absent one reads as 500.
    // Date mode still wins, so the months are looked at before the hours.
    QTest::newRow("months: date, chosen") << QByteArray(R"({"plate_number":"E-1","maintenance_interval_months":3})")
                                          << true << true << "保养间隔(月)" << "3";
    // Nothing in the record fixes the mode, so it is only proposed, and the interval field shows
    // the default 4 instead of 0. The next row does the same for hours with 500.
    QTest::newRow("no interval, km type: date proposed")
        << QByteArray(R"({"plate_number":"E-1","maintenance_interval":0,"vehicle_type":"高空车"})") << true << false
        << "保养间隔(月)" << "4";
    QTest::newRow("no interval, other type: hours proposed")
        << QByteArray(R"({"plate_number":"E-1","maintenance_interval":0,"vehicle_type":"挖掘机"})") << false << false
        << "保养间隔(h)" << "500";
    QTest::newRow("hours: hours chosen even for a km type")
        << QByteArray(R"({"plate_number":"E-1","maintenance_interval":250,"vehicle_type":"牵引车"})") << false << true
        << "保养间隔(h)" << "250";
    QTest::newRow("absent interval reads 500: hours chosen") << QByteArray(R"({"plate_number":"E-1"})") << false << true
                                                             << "保养间隔(h)" << "500";
}

// Loads each record, checks the resulting mode, then swaps the type for one of the other kind to
// see whether the mode follows.
void ArchiveFormPageTest::editFillsTheRecordAndDecidesTheMode()
{
    QFETCH(QByteArray, record);
    QFETCH(bool, dateMode);
    QFETCH(bool, chosen);
    QFETCH(QString, intervalField);
    QFETCH(QString, intervalText);
    ArchiveWorld w;
    w.serveRecord("E-1", record);
    auto* page = w.open<ArchiveFormPage>(QStringLiteral("/vehicle-archive/edit/E-1"));
    QVERIFY(page && page->isEdit());
    QVERIFY(w.waitUntil([&] { return page->isLoaded(); }));
    QCOMPARE(page->isDateMode(), dateMode);
    QCOMPARE(page->isModeChosen(), chosen);
    QCOMPARE(page->field(intervalField)->text(), intervalText);

    // Only a proposed mode still follows the type.
    const QString otherType = VehicleArchive::isDateMaintenanceType(page->field("类型")->text()) ? "挖掘机" : "牵引车";
    page->field("类型")->setText(otherType);
    // For example, the row with "高空车" changes to "挖掘机" and must drop to hours, while the record
    // without an interval goes from no type to "牵引车" and must stay on hours.
    QCOMPARE(page->isDateMode(), chosen ? dateMode : !dateMode);
}

// Loads three records in turn: one whose department is among the choices, one whose department is
// not, and one with null. The first also checks that a full record reaches every listed field.
void ArchiveFormPageTest::departmentOutsideTheChoicesIsKept()
{
    ArchiveWorld w;
    w.serveRecord("E-1", kFormRecord);
    w.serveRecord("E-2", R"({"plate_number":"E-2","department":"机修车间"})");
    w.serveRecord("E-3", R"({"plate_number":"E-3","department":null})");

    auto* page = w.open<ArchiveFormPage>(QStringLiteral("/vehicle-archive/edit/E-1"));
    QVERIFY(w.waitUntil([&] { return page->isLoaded(); }));
    QCOMPARE(page->submitButton()->text(), QString("保存修改"));
    QCOMPARE(page->departmentBox()->currentText(), QString("Ostrel"));
    // The asset value arrives as the integer 460000 but is shown as "460000.0", because the form
    // treats it as a real number.
    const QStringList expected{"E-1", "挖掘机", "CAT 390D", "2019-04-01", "2019-06-01", "460000.0", "180.5", "LVIN123",
                               "2025-12-31", "2025-08-01", "250", "1250"};
    QStringList shown;
    for (const char* label : {"内部编号", "类型", "具体型号", "出厂日期", "购买日期", "资产净值(元)", "小时单价(元/h)",
                              "车辆识别代码(VIN)", "保险到期日", "年检日期", "保养间隔(h)", "下次保养工时"})
        shown << page->field(QString::fromUtf8(label))->text();
    QCOMPARE(shown, expected);
    // One flag is stored as the number 1 and the other as true; both must read as switched on.
    QVERIFY(page->behaviorSwitch()->isChecked() && page->cameraSwitch()->isChecked());
    QCOMPARE(page->photos(), QStringList{"/uploads/e1.jpg"});
    w.router->pop();

    auto* other = w.open<ArchiveFormPage>(QStringLiteral("/vehicle-archive/edit/E-2"));
    QVERIFY(w.waitUntil([&] { return other->isLoaded(); }));
    // The box cannot show "机修车间" and has no selection, yet the payload must still carry the name.
    // Otherwise saving an unrelated change would silently replace the department.
    QCOMPARE(other->departmentBox()->currentIndex(), -1);
    QCOMPARE(formDump(other->payload().toJson()["department"]), QString(R"("机修车间")"));
    QCOMPARE(other->field("资产净值(元)")->text(), QString()); // 0 shows empty
    // The empty field reads back as 0.0, so showing nothing for zero does not alter the saved
    // value.
    QCOMPARE(formDump(other->payload().toJson()["asset_value"]), QString("0.0"));
    other->departmentBox()->setCurrentIndex(1);
    // QComboBox sends activated() only for a user's selection, not for setCurrentIndex(), so the
    // signal is emitted by hand to stand for the user's pick.
    Q_EMIT other->departmentBox()->activated(1);
    QCOMPARE(formDump(other->payload().toJson()["department"]), QString(R"("Ostrel")"));
    w.router->pop();

    auto* none = w.open<ArchiveFormPage>(QStringLiteral("/vehicle-archive/edit/E-3"));
    QVERIFY(w.waitUntil([&] { return none->isLoaded(); }));
    // A null department gets the same value as a new record.
    QCOMPARE(none->departmentBox()->currentText(), QString("Velmor"));
}

void ArchiveFormPageTest::editSavesUnderTheOpenedPlate_data()
{
    QTest::addColumn<QString>("newPlate");
    QTest::addColumn<QString>("endsOn");
    QTest::newRow("same plate: back to the detail") << "E-1" << "/vehicle-archive/detail/E-1";
    QTest::newRow("new plate: the list") << "E-9" << "/vehicle-archive/list";
}

// Opens the detail page first and puts the form on top of it, as a user would. The request must go
// to the plate the form was opened with, while the new plate travels in the body.
void ArchiveFormPageTest::editSavesUnderTheOpenedPlate()
{
    QFETCH(QString, newPlate);
    QFETCH(QString, endsOn);
    ArchiveWorld w;
    w.serveRecord("E-1", kFormRecord);
    w.server.on("PUT", "/api/vehicle-archives/E-1", FakeResponse::json(R"({"code":200,"msg":"更新成功"})"));
    auto* detail = w.open<ArchiveDetailPage>(QStringLiteral("/vehicle-archive/detail/E-1"));
    // The form is expected to be filled at once further down, which needs the detail's record to
    // have arrived already.
    QVERIFY(w.waitUntil([&] { return detail->view()->state() == AsyncView::State::Data; }));
    w.router->pushNamed(QStringLiteral("vehicle-archive-edit"), {{QStringLiteral("plateNumber"), QStringLiteral("E-1")}});
    auto* page = qobject_cast<ArchiveFormPage*>(w.router->currentPage());
    QVERIFY(page && page->isLoaded()); // the detail's cached record fills it at once
    QVERIFY(page->submitButton()->isEnabled());

    page->field("内部编号")->setText(newPlate);
    page->field("具体型号")->setText(QStringLiteral("CAT 395"));
    page->submitButton()->click();
    QVERIFY(w.waitUntil([&] { return w.router->location() == endsOn; }));
    QCOMPARE(w.server.count("PUT", "/api/vehicle-archives/E-1"), 1);
    const Json body = jr::parse(w.server.requests("PUT", "/api/vehicle-archives/E-1").first().body);
    QCOMPARE(formDump(body["plate_number"]), QString("\"%1\"").arg(newPlate));
    QCOMPARE(formDump(body["model"]), QString(R"("CAT 395")"));
    QCOMPARE(formDump(body["photos"]), QString(R"(["/uploads/e1.jpg"])"));
    // Fields that were not touched, such as this interval and the photos, must come back to the
    // server unchanged.
    QCOMPARE(formDump(body["maintenance_interval"]), QString("250"));
    QCOMPARE(w.lastSnack(), QString("档案已更新"));
    // With the plate unchanged, the form goes and the detail is left on top of 2 entries. With a
    // new plate the old detail address no longer fits the record, so only the list remains.
    QCOMPARE(w.router->entryCount(), newPlate == u"E-1" ? 2 : 1);
}

// The server refuses through the code in the body, and its msg is shown as it stands. Typed
// values, the mode and the button must all be as before the click.
void ArchiveFormPageTest::failedSaveKeepsEverything()
{
    ArchiveWorld w;
    w.server.on("POST", "/api/vehicle-archives", FakeResponse::json(R"({"code":400,"msg":"内部编号已存在"})"));
    auto* page = w.open<ArchiveFormPage>(QStringLiteral("/vehicle-archive/add"));
    page->field("内部编号")->setText(QStringLiteral("X-1"));
    page->field("类型")->setText(QStringLiteral("牵引车"));
    page->field("保养间隔(月)")->setText(QStringLiteral("6"));
    page->submitButton()->click();
    // This wait depends on the page being in its submitting state as soon as click() returns;
    // otherwise it would end before the answer came.
    QVERIFY(w.waitUntil([&] { return !page->isSubmitting(); }));
    QCOMPARE(w.snacks, QStringList{"内部编号已存在"});
    QCOMPARE(w.router->currentPage(), page);
    QCOMPARE(page->field("内部编号")->text(), QString("X-1"));
    QCOMPARE(page->field("保养间隔(月)")->text(), QString("6"));
    QVERIFY(page->isDateMode());
    QCOMPARE(page->submitButton()->text(), QString("创建档案"));
    QVERIFY(page->submitButton()->isEnabled());
}

// A form whose record never arrived holds defaults, and saving those would overwrite the real
// data. The button must therefore stay disabled both while loading and after an error.
void ArchiveFormPageTest::recordThatCannotLoadBlocksTheSave()
{
    ArchiveWorld w;
    w.serveRecord("E-404", FakeResponse::json(R"({"code":404,"msg":"车辆档案不存在"})"));
    w.serveRecord("E-500", FakeResponse::json(R"({"msg":"数据库异常"})", 500));

    auto* missing = w.open<ArchiveFormPage>(QStringLiteral("/vehicle-archive/edit/E-404"));
    QVERIFY(!missing->submitButton()->isEnabled());
    QVERIFY(w.waitUntil([&] { return missing->view()->state() == AsyncView::State::Error; }));
    QCOMPARE(missing->view()->errorText(), QString("车辆档案不存在"));
    QVERIFY(!missing->submitButton()->isEnabled());
    // With a plate filled in, the check for an empty plate cannot be what prevents the request.
    missing->field("内部编号")->setText(QStringLiteral("E-404"));
    missing->submitButton()->click();
    // Gives a wrongly sent request time to reach the server before the count is taken.
    w.settle();
    QCOMPARE(w.server.count("PUT", "/api/vehicle-archives/E-404"), 0);
    w.router->pop();

    auto* failed = w.open<ArchiveFormPage>(QStringLiteral("/vehicle-archive/edit/E-500"));
    QVERIFY(w.waitUntil([&] { return failed->view()->state() == AsyncView::State::Error; }));
    QCOMPARE(failed->view()->errorText(), QString("加载失败: 数据库异常"));
    QVERIFY(!failed->submitButton()->isEnabled());
    // The new answer replaces the failing one before the retry, which has to recover on the same
    // page.
    w.serveRecord("E-500", R"({"plate_number":"E-500","maintenance_interval":300})");
    failed->view()->retryButton()->click();
    QVERIFY(w.waitUntil([&] { return failed->isLoaded(); }));
    QCOMPARE(failed->view()->state(), AsyncView::State::Data);
    QCOMPARE(failed->field("保养间隔(h)")->text(), QString("300"));
    QVERIFY(failed->submitButton()->isEnabled());
}

// A refetch in the background delivers the stored record again. The page may fill its fields from
// the first load only, or the user's edits would be lost.
void ArchiveFormPageTest::reloadNeverWipesTypedText()
{
    ArchiveWorld w;
    w.serveRecord("E-1", kFormRecord);
    auto* page = w.open<ArchiveFormPage>(QStringLiteral("/vehicle-archive/edit/E-1"));
    QVERIFY(w.waitUntil([&] { return page->isLoaded(); }));
    page->field("具体型号")->setText(QStringLiteral("改过的型号"));
    page->field("类型")->setText(QStringLiteral("牵引车"));
    const int before = w.server.count("GET", "/api/vehicle-archives/E-1");
    w.store->invalidate(vehicleArchiveDetailProvider(QStringLiteral("E-1")));
    // Both conditions are needed: the higher count shows that the refetch has started, and
    // isFetching() shows that it has ended. The second alone could already hold before the request
    // went out.
    QVERIFY(w.waitUntil([&] {
        return w.server.count("GET", "/api/vehicle-archives/E-1") > before
               && !w.store->read(vehicleArchiveDetailProvider(QStringLiteral("E-1"))).isFetching();
    }));
    w.settle();
    QCOMPARE(page->field("具体型号")->text(), QString("改过的型号"));
    QCOMPARE(page->field("类型")->text(), QString("牵引车"));
    QCOMPARE(page->photos(), QStringList{"/uploads/e1.jpg"}); // not appended twice
    QCOMPARE(page->view()->state(), AsyncView::State::Data);
}

void ArchiveFormPageTest::photosAddRemoveAndFailedUploads()
{
    ArchiveWorld w;
    auto* page = w.open<ArchiveFormPage>(QStringLiteral("/vehicle-archive/add"));
    // The picker uses up one queued answer per click. The first picture is larger than the upload
    // limit, and two picks share the name a.jpg to produce the same address twice.
    w.platform.filePicker.answers << QList<FilePicker::Picked>{{w.picture("big.jpg", 2400), "a.jpg"}}
                                  << QList<FilePicker::Picked>{{w.picture("a.jpg"), "a.jpg"}}
                                  << QList<FilePicker::Picked>{{w.picture("b.jpg"), "b.jpg"}};
    for (int i = 0; i < 3; ++i) {
        page->galleryTile()->click();
        // Waiting for each upload before the next click keeps the order of the list predictable.
        QVERIFY(w.waitUntil([&] { return page->photos().size() == i + 1; }));
    }
    QCOMPARE(page->photos(), (QStringList{"/uploads/a.jpg", "/uploads/a.jpg", "/uploads/b.jpg"}));
    QCOMPARE(w.platform.filePicker.asked.first(), FilePicker::Kind::Image);
    // Scaled to 1920 pixels wide before the upload.
    const QByteArray first = w.server.requests("POST", "/api/upload/single").first().body;
    // Cuts the image out of the multipart body: the first blank line ends the part's headers, and
    // the 4 skips its own characters. The end is the last "\r\n--", the closing boundary, since
    // image bytes could contain the same sequence earlier.
    const qsizetype start = first.indexOf("\r\n\r\n") + 4;
    const QImage uploaded = QImage::fromData(first.mid(start, first.lastIndexOf("\r\n--") - start));
    QCOMPARE(uploaded.width(), 1920);

    QList<MediaThumbnail*> tiles; // those on screen: replaced ones are only hidden until deleted
    for (MediaThumbnail* t : page->photoArea()->findChildren<MediaThumbnail*>(QStringLiteral("photoTile")))
        if (!t->isHidden())
            tiles << t;
    QCOMPARE(tiles.size(), 3);
    // The middle tile is the second of two equal addresses. Removing it must take out one entry
    // only, not every entry with that address.
    QAbstractButton* remove = formNamed<QAbstractButton>(tiles[1], QStringLiteral("移除"));
    QVERIFY(remove);
    remove->click();
    QCOMPARE(page->photos(), (QStringList{"/uploads/a.jpg", "/uploads/b.jpg"}));

    // A refused upload leaves the list alone; the fallback text is not doubled.
    w.server.on("POST", "/api/upload/single", FakeResponse::json(R"({"code":413,"msg":"文件过大"})"));
    w.platform.filePicker.answers << QList<FilePicker::Picked>{{w.picture("c.jpg"), "c.jpg"}};
    page->galleryTile()->click();
    QVERIFY(w.waitUntil([&] { return w.snacks.size() == 1; }));
    // This answer has no msg, so the snack is the bare "上传失败" without a colon and a second text.
    w.server.on("POST", "/api/upload/single", FakeResponse::json(R"({"code":500})"));
    w.platform.filePicker.answers << QList<FilePicker::Picked>{{w.picture("d.jpg"), "d.jpg"}};
    page->galleryTile()->click();
    QVERIFY(w.waitUntil([&] {
        // The second message can still be waiting behind the first, so each poll pushes the queue
        // forward.
        testsupport::showQueuedSnackNow(w.window.get());
        return w.snacks.size() == 2;
    }));
    QCOMPARE(w.snacks, (QStringList{"上传失败: 文件过大", "上传失败"}));
    QCOMPARE(page->photos().size(), 2);

    // Nothing picked: nothing sent.
    const int uploads = w.server.count("POST", "/api/upload/single");
    // The five queued picks are used up by now, so this click returns nothing, as when the user
    // closes the picker.
    page->galleryTile()->click();
    w.settle();
    QCOMPARE(w.server.count("POST", "/api/upload/single"), uploads);
}

// Follows a photo added without a connection through a refused save and then a successful one.
// Local photos must be uploaded before the record is put, since the server cannot use a local
// reference.
void ArchiveFormPageTest::offlinePhotoIsUploadedBeforeTheUpdate()
{
    ArchiveWorld w;
    w.serveRecord("E-1", kFormRecord);
    w.server.on("PUT", "/api/vehicle-archives/E-1", FakeResponse::json(R"({"code":200})"));
    auto* page = w.open<ArchiveFormPage>(QStringLiteral("/vehicle-archive/edit/E-1"));
    QVERIFY(w.waitUntil([&] { return page->isLoaded(); }));

    // Offline: the photo stays a local reference.
    w.server.on("POST", "/api/upload/single", FakeResponse::drop());
    w.platform.filePicker.answers << QList<FilePicker::Picked>{{w.picture("off.jpg"), "off.jpg"}};
    page->galleryTile()->click();
    // One photo comes from the record, so the second entry is the new one. A dropped connection
    // keeps the photo, unlike an upload the server refuses, which adds nothing.
    QVERIFY(w.waitUntil([&] { return page->photos().size() == 2; }));
    QVERIFY(page->photos().last().startsWith("local://"));

    // Its upload is refused at the save: nothing is put, the form keeps the photo.
    w.server.on("POST", "/api/upload/single", FakeResponse::json(R"({"code":413,"msg":"照片过大"})"));
    page->submitButton()->click();
    // Waiting for the snack as well makes sure that the refusal has been reported, not just that
    // the form is idle.
    QVERIFY(w.waitUntil([&] { return !page->isSubmitting() && !w.snacks.isEmpty(); }));
    QCOMPARE(w.snacks, QStringList{"照片过大"});
    QCOMPARE(w.server.count("PUT", "/api/vehicle-archives/E-1"), 0);
    QCOMPARE(w.router->currentPage(), page);
    QVERIFY(page->photos().last().startsWith("local://"));

    // Back online: the update carries the uploaded address in the photo's place.
    w.server.onHandler("POST", "/api/upload/single", [](const FakeRequest&) {
        return FakeResponse::json(archiveWorldOk(R"({"url":"/uploads/off-1.jpg"})"));
    });
    page->submitButton()->click();
    QVERIFY(w.waitUntil([&] { return w.server.count("PUT", "/api/vehicle-archives/E-1") == 1; }));
    const Json body = jr::parse(w.server.requests("PUT", "/api/vehicle-archives/E-1").first().body);
    // The uploaded address takes the position of the local reference, so the order of the photos
    // is kept.
    QCOMPARE(formDump(body["photos"]), QString(R"(["/uploads/e1.jpg","/uploads/off-1.jpg"])"));
    QVERIFY(w.waitUntil([&] { return w.router->location() == u"/start"; }));
}

// Checks which day the calendar starts on, that its range is 2000-01-01 to 2099-01-01, and that
// only confirming writes to the field.
void ArchiveFormPageTest::datePickerOpensOnTheFieldsDay()
{
    ArchiveWorld w;
    w.serveRecord("E-1", R"({"plate_number":"E-1","manufacture_date":"1990-05-01","purchase_date":"2100-01-01",
        "insurance_expiry":"2026-02-28 00:00:00"})");
    auto* page = w.open<ArchiveFormPage>(QStringLiteral("/vehicle-archive/edit/E-1"));
    QVERIFY(w.waitUntil([&] { return page->isLoaded(); }));
    // Clicks the field and waits for the dialog to become the top one. It returns nullptr if none
    // appears in time, so callers must check before using the result.
    auto openPicker = [&](const QString& label) -> DatePickerDialog* {
        QLineEdit* field = page->field(label);
        QTest::mouseClick(field, Qt::LeftButton);
        if (!w.waitUntil([&] { return qobject_cast<DatePickerDialog*>(w.top()) != nullptr; }))
            return nullptr;
        return qobject_cast<DatePickerDialog*>(w.top());
    };
    struct Case {
        const char* label;
        QDate opensOn;
    };
    // 1990-05-01 is raised to the lower limit and 2100-01-01 lowered to the upper one. A value
    // with a time part opens on its date, and the empty field opens on 2025-03-03, which does not
    // come from the record.
    for (const Case& c : {Case{"出厂日期", QDate(2000, 1, 1)}, Case{"购买日期", QDate(2099, 1, 1)},
                          Case{"保险到期日", QDate(2026, 2, 28)}, Case{"年检日期", QDate(2025, 3, 3)}}) {
        DatePickerDialog* dialog = openPicker(QString::fromUtf8(c.label));
        QVERIFY2(dialog, c.label);
        QCOMPARE(dialog->calendar()->selectedDate(), c.opensOn);
        QCOMPARE(dialog->calendar()->minimumDate(), QDate(2000, 1, 1));
        QCOMPARE(dialog->calendar()->maximumDate(), QDate(2099, 1, 1));
        dialog->cancelButton()->click();
        // The dialog must be gone before the next round, or openPicker() would find the old one
        // and take it for the new.
        QVERIFY(w.waitUntil([&] { return w.top() == nullptr; }));
    }
    QCOMPARE(page->field("出厂日期")->text(), QString("1990-05-01")); // cancelling keeps the field
    QCOMPARE(page->field("年检日期")->text(), QString());

    DatePickerDialog* dialog = openPicker(QStringLiteral("年检日期"));
    QVERIFY(dialog);
    dialog->calendar()->setSelectedDate(QDate(2025, 7, 9));
    dialog->confirmButton()->click();
    QVERIFY(w.waitUntil([&] { return w.top() == nullptr; }));
    QCOMPARE(page->field("年检日期")->text(), QString("2025-07-09"));
    // Read-only blocks typing, so the user sets a date through the picker; setText() from code
    // still works.
    QVERIFY(page->field("年检日期")->isReadOnly());
    QCOMPARE(page->field("年检日期")->placeholderText(), QString("YYYY-MM-DD"));
}

// The record is built to make as many controls visible as possible, because formNamed() ignores
// hidden ones: 2 months bring up the date fields, "牵引车" the kilometre field, and the photo a tile
// with its remove button.
void ArchiveFormPageTest::controlsCarryTheirNames()
{
    ArchiveWorld w;
    w.serveRecord("E-1", R"({"plate_number":"E-1","vehicle_type":"牵引车","maintenance_interval_months":2,
        "next_maintenance_date":"2025-05-01","next_maintenance_km":52000,"photos":["/uploads/x.jpg"]})");
    auto* page = w.open<ArchiveFormPage>(QStringLiteral("/vehicle-archive/edit/E-1"));
    QVERIFY(w.waitUntil([&] { return page->isLoaded(); }));
    for (const char* name : {"内部编号", "类型", "具体型号", "出厂日期", "购买日期", "资产净值(元)", "小时单价(元/h)",
                             "车辆识别代码(VIN)", "保险到期日", "年检日期", "保养间隔(月)", "下次保养日期",
                             "下次保养公里数（选填，仅记录不提醒）"})
        QVERIFY2(formNamed<QLineEdit>(page, QString::fromUtf8(name)), name);
    QVERIFY(formNamed<QComboBox>(page, "所属部门"));
    // "保存修改" is the submit text in edit mode only, so this list fits the edit route and not the
    // create route.
    for (const char* name : {"工时", "日期", "行为监控", "360环影", "拍照", "相册", "移除", "保存修改"})
        QVERIFY2(formNamed<QAbstractButton>(page, QString::fromUtf8(name)), name);
    QCOMPARE(page->field("下次保养公里数（选填，仅记录不提醒）")->text(), QString("52000"));
    w.snapshot(QStringLiteral("archive_form_edit_date_km"));
}

VARDELO_TEST_MAIN(ArchiveFormPageTest)
#include "archive_form_page_test.moc"
