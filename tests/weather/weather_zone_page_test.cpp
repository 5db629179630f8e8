/*
 * Drives the zone list page and its add, edit and delete dialogs against a fake server, the way an
 * administrator would. A test builds its own world, registers the answers it needs, opens the page
 * with openZones and clicks through it. It then checks what the widgets show, which requests were
 * counted and which snack messages appeared. Answers to writes are registered before the click
 * that sends them, and waits stand between a click and the check of its result. The small finders
 * at the top locate widgets by object name or accessible name, so those names are part of what is
 * tested.
 */
#include "support/test_main.h"

#include "weather/weather_admin_helpers.h"
#include "widgets/ui/icon_button.h"

#include <QLineEdit>
#include <QPushButton>

using namespace weathertest;

namespace {

// The two zones mix the forms a value can take: zone 1 has a numeric latitude but its longitude
// and altitude as strings, zone 2 has whole numbers and neither altitude nor description. Several
// expected texts below, such as "35.0" for 35, depend on these exact forms.
const QByteArray kAdminZones = R"([
    {"id":1,"zone_name":"一号区","zone_code":"A1","latitude":35.25,"longitude":"100.5","altitude":"3800","description":"北坑"},
    {"id":2,"zone_name":"二号区","zone_code":"B2","latitude":35,"longitude":100,"status":0}])";

// Finds a row by its accessible name, which is the zone's name. Null when no such row is on the
// page, so it also serves as a wait condition while the list loads.
QWidget* zoneRow(WeatherZonePage* page, const QString& name)
{
    for (QWidget* row : page->findChildren<QWidget*>(QStringLiteral("zoneRow")))
        if (row->accessibleName() == name)
            return row;
    return nullptr;
}

// Null when the zone has no row, instead of searching inside a missing one.
QToolButton* rowButton(WeatherZonePage* page, const QString& zone, const char* name)
{
    QWidget* row = zoneRow(page, zone);
    return row ? row->findChild<QToolButton*>(QString::fromLatin1(name)) : nullptr;
}

// Callers use the result at once, so the name has to be the object name of a field that exists in
// the dialog.
QLineEdit* zoneDialogField(ModalDialog* dialog, const char* name)
{
    return dialog->findChild<QLineEdit*>(QString::fromLatin1(name));
}

// The order matters: fieldTexts returns texts in it, and the "typed" lists of the data tables are
// matched to it by index. The bad-input rows give only four entries, so name, code, latitude and
// longitude must stay first.
const char* const kZoneFields[] = {"zoneNameField",     "zoneCodeField",     "zoneLatitudeField",
                               "zoneLongitudeField", "zoneAltitudeField", "zoneDescriptionField"};

// One text for each entry of kZoneFields, in that order, so a whole dialog can be compared in one
// step.
QStringList fieldTexts(ModalDialog* dialog)
{
    QStringList out;
    for (const char* name : kZoneFields)
        out << zoneDialogField(dialog, name)->text();
    return out;
}

// The load made here is the first GET of the list. Tests that later expect a count of 2 are
// therefore checking for exactly one reload.
WeatherZonePage* openZones(WeatherAdminWorld& w, const QByteArray& answer = ok(kAdminZones))
{
    return openListPage<WeatherZonePage>(w, "/weather/zones", answer);
}

} // namespace

// Qt Test pairs slots by name: a slot ending in _data fills a table, and its namesake then runs
// once for each row of it. As Q_OBJECT stands in a .cpp file, the .moc include at the end is
// needed to link.
class WeatherZonePageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rowsShowNameAndCoordinates();
    void emptyAndFailedList_data();
    void emptyAndFailedList();
    void dialogOpensWithTheZonesTexts_data();
    void dialogOpensWithTheZonesTexts();
    void saveSendsTheSixKeys_data();
    void saveSendsTheSixKeys();
    void enterInAFieldSaves_data();
    void enterInAFieldSaves();
    void badInputIsRefusedWithItsField_data();
    void badInputIsRefusedWithItsField();
    void failedSaveKeepsTheDialog_data();
    void failedSaveKeepsTheDialog();
    void onlyDeleteDeletes_data();
    void onlyDeleteDeletes();
    void failedDeleteIsReported_data();
    void failedDeleteIsReported();
    void rendersListAndDialog();
};

void WeatherZonePageTest::rowsShowNameAndCoordinates()
{
    WeatherAdminWorld w;
    WeatherZonePage* page = openZones(w);
    QCOMPARE(page->listView()->state(), AsyncView::State::Data);
    QWidget* first = zoneRow(page, "一号区");
    QWidget* second = zoneRow(page, "二号区");
    QVERIFY(first && second);
    QVERIFY(first->y() < second->y()); // the server's order
    // The longitude arrives as the string "100.5" and is shown like the numeric latitude beside
    // it.
    QCOMPARE(first->findChild<QLabel*>("zoneLine")->text(), QString("A1 · 35.25,100.5"));
    // Whole numbers keep one decimal: 35 and 100 from the server become "35.0,100.0".
    QCOMPARE(second->findChild<QLabel*>("zoneLine")->text(), QString("B2 · 35.0,100.0"));
    // The buttons say which zone they act on; the plus is named but has no tooltip.
    QCOMPARE(rowButton(page, "一号区", "editZoneButton")->accessibleName(), QString("编辑区域 一号区"));
    QCOMPARE(rowButton(page, "二号区", "deleteZoneButton")->accessibleName(), QString("删除区域 二号区"));
    QCOMPARE(page->addButton()->accessibleName(), QString("新增区域"));
    QVERIFY(page->addButton()->toolTip().isEmpty());
    QVERIFY(!page->listView()->retryButton()->isVisible());
}

void WeatherZonePageTest::emptyAndFailedList_data()
{
    QTest::addColumn<QByteArray>("answer");
    // 200 makes the fake server answer with JSON, another status with plain text.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error"); // empty: the empty list
    QTest::newRow("empty") << ok("[]") << 200 << "";
    // HTTP 200 with a code of 500 inside counts as an empty list here, not as an error. Saving and
    // deleting differ: there the same kind of answer is reported as a failure.
    QTest::newRow("refused in an envelope: empty") << QByteArray(R"({"code":500,"msg":"查询失败"})") << 200 << "";
    // The failure's text alone, without "加载失败: ".
    QTest::newRow("server failure") << QByteArray("oops") << 500 << "服务器响应异常(500)";
}

void WeatherZonePageTest::emptyAndFailedList()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(QString, error);
    WeatherAdminWorld w;
    // Routes are registered with the "/api" prefix, while opening the page, counting requests and
    // reading sent bodies use the path without it.
    w.server.on("GET", "/api/weather/zones", status == 200 ? FakeResponse::json(answer) : FakeResponse::text(answer, status));
    auto* page = w.open<WeatherZonePage>("/weather/zones");
    // Waits for the end of loading rather than for a given state, as the rows end in different
    // ones.
    QVERIFY(w.waitUntil([&] { return page->listView()->state() != AsyncView::State::Loading; }));
    if (!error.isEmpty()) {
        QCOMPARE(page->listView()->state(), AsyncView::State::Error);
        QCOMPARE(page->listView()->errorText(), error);
        // Even a failed list offers no visible retry button on this page.
        QVERIFY(!page->listView()->retryButton()->isVisible());
        return;
    }
    QCOMPARE(page->listView()->state(), AsyncView::State::Data);
    QWidget* empty = page->findChild<QWidget*>("zonesEmpty");
    QVERIFY(empty);
    QVERIFY(shownTexts(empty).contains("暂无区域"));
    // Its button opens the dialog in add mode.
    QTest::mouseClick(empty->findChild<QPushButton*>("emptyAddZoneButton"), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.dialog() != nullptr; }));
    QCOMPARE(w.dialog()->title(), QString("新增区域"));
}

void WeatherZonePageTest::dialogOpensWithTheZonesTexts_data()
{
    QTest::addColumn<QString>("zone"); // empty: add mode
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("texts");
    // A new zone starts with "0" in both coordinates, while the other four fields are empty.
    QTest::newRow("add") << "" << "新增区域" << QStringList{"", "", "0", "0", "", ""};
    QTest::newRow("edit") << "一号区" << "编辑区域" << QStringList{"一号区", "A1", "35.25", "100.5", "3800", "北坑"};
    // Whole coordinates with ".0"; an absent altitude and description are empty.
    QTest::newRow("edit, whole, nothing optional") << "二号区" << "编辑区域"
                                                   << QStringList{"二号区", "B2", "35.0", "100.0", "", ""};
}

void WeatherZonePageTest::dialogOpensWithTheZonesTexts()
{
    QFETCH(QString, zone);
    QFETCH(QString, title);
    QFETCH(QStringList, texts);
    WeatherAdminWorld w;
    WeatherZonePage* page = openZones(w);
    // An empty zone name selects the add button; otherwise the edit button in that zone's row is
    // clicked. The save tests below choose in the same way.
    QTest::mouseClick(zone.isEmpty() ? page->addButton() : rowButton(page, zone, "editZoneButton"), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.dialog() != nullptr; }));
    ModalDialog* dialog = w.dialog();
    QCOMPARE(dialog->title(), title);
    QCOMPARE(fieldTexts(dialog), texts);
    // Fields are named by their labels, without " *".
    QStringList names;
    for (const char* name : kZoneFields)
        names << zoneDialogField(dialog, name)->accessibleName();
    QCOMPARE(names, (QStringList{"区域名称", "区域编码", "纬度", "经度", "海拔", "描述"}));
}

void WeatherZonePageTest::saveSendsTheSixKeys_data()
{
    QTest::addColumn<QString>("zone"); // empty: add mode
    QTest::addColumn<QStringList>("typed"); // over the dialog's texts; a null entry keeps one
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    // A {} entry is a null string and leaves the field as the dialog filled it, whereas "" would
    // clear it. Here the untouched coordinates "0" are sent as 0.0, and the blanks around name and
    // code are trimmed.
    QTest::newRow("add, name and code only")
        << "" << QStringList{" 三号区 ", "C3 ", {}, {}, {}, {}} << QByteArray("POST") << "/weather/zones"
        << QByteArray(R"({"zone_name":"三号区","zone_code":"C3","latitude":0.0,"longitude":0.0,"altitude":"","description":""})");
    // The altitude stays text.
    QTest::newRow("add, all typed")
        << "" << QStringList{"三号区", "C3", " 35.5", "100.25 ", " 3800 ", " 南坡 "} << QByteArray("POST") << "/weather/zones"
        << QByteArray(R"({"zone_name":"三号区","zone_code":"C3","latitude":35.5,"longitude":100.25,"altitude":"3800","description":"南坡"})");
    // The limits themselves are accepted: -90 and 180 are sent, while the refusal table further
    // down has 90.5 and -200.
    QTest::newRow("add, coordinates at the limits")
        << "" << QStringList{"极点", "P1", "-90", "180", {}, {}} << QByteArray("POST") << "/weather/zones"
        << QByteArray(R"({"zone_name":"极点","zone_code":"P1","latitude":-90.0,"longitude":180.0,"altitude":"","description":""})");
    // Opening and saving without typing must not alter the zone: 35 from the server is shown as
    // "35.0" and goes back as 35.0. The id appears only in the path, and the zone's "status" is
    // not sent.
    QTest::newRow("edit unchanged")
        << "二号区" << QStringList{{}, {}, {}, {}, {}, {}} << QByteArray("PUT") << "/weather/zones/2"
        << QByteArray(R"({"zone_name":"二号区","zone_code":"B2","latitude":35.0,"longitude":100.0,"altitude":"","description":""})");
}

void WeatherZonePageTest::saveSendsTheSixKeys()
{
    QFETCH(QString, zone);
    QFETCH(QStringList, typed);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    WeatherAdminWorld w;
    // Registered before the page opens, so the answer is in place when the save button is clicked.
    w.server.on(method, "/api" + path, FakeResponse::json(R"({"code":200,"msg":"保存成功"})"));
    WeatherZonePage* page = openZones(w);
    QTest::mouseClick(zone.isEmpty() ? page->addButton() : rowButton(page, zone, "editZoneButton"), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.dialog() != nullptr; }));
    ModalDialog* dialog = w.dialog();
    // Index i is the position in kZoneFields; null entries are skipped so that the dialog's own
    // text is what gets saved.
    for (int i = 0; i < typed.size(); ++i)
        if (!typed[i].isNull())
            zoneDialogField(dialog, kZoneFields[i])->setText(typed[i]);
    QTest::mouseClick(dialog->findChild<QPushButton*>("zoneSaveButton"), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.topEntry() == nullptr; })); // closed once saved
    // Comparing dumped text instead of parsed values also fixes the number format and the set of
    // keys: 0 in place of 0.0, or an additional "status", would fail.
    QCOMPARE(QString::fromUtf8(jr::dump(w.sentBody(method, path))), QString::fromUtf8(body));
    QVERIFY(w.waitUntil([&] { return w.count("GET", "/weather/zones") == 2; })); // the list reloads
    // Settling first gives a late message the chance to appear; checking for none straight after
    // the reload could miss it. The server's "保存成功" must not be shown.
    w.settle();
    QVERIFY(w.snacks.isEmpty()); // nothing to say after a save that went through
}

void WeatherZonePageTest::enterInAFieldSaves_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("the first") << "zoneNameField";
    QTest::newRow("the last") << "zoneDescriptionField";
}

// Enter in any field of the form saves it, as 保存 does.
void WeatherZonePageTest::enterInAFieldSaves()
{
    QFETCH(QString, field);
    WeatherAdminWorld w;
    w.server.on("POST", "/api/weather/zones", FakeResponse::json(R"({"code":200,"msg":"保存成功"})"));
    WeatherZonePage* page = openZones(w);
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.dialog() != nullptr; }));
    ModalDialog* dialog = w.dialog();
    QLineEdit* name = zoneDialogField(dialog, "zoneNameField");
    // The dialog puts the focus in the name field by itself; nothing in the test has set it up to
    // here.
    QTRY_VERIFY(name->hasFocus());
    QTest::keyClicks(name, QStringLiteral("Zone 3")); // key clicks carry Latin-1 only
    // Name and code are both required, so without a code Enter would bring a refusal instead of a
    // save.
    zoneDialogField(dialog, "zoneCodeField")->setText(QStringLiteral("C3"));
    QLineEdit* typedIn = dialog->findChild<QLineEdit*>(field);
    // In the first row this is the name field again; in the last row the focus has to move to the
    // description before Enter is pressed.
    typedIn->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(typedIn->hasFocus());
    QTest::keyClick(typedIn, Qt::Key_Return);
    QVERIFY(w.waitUntil([&] { return w.topEntry() == nullptr; }));
    QCOMPARE(w.sentBody("POST", "/weather/zones").value("zone_name", std::string()), std::string("Zone 3"));
}

// Each row has one bad value among good ones, so the message can only come from that field.
void WeatherZonePageTest::badInputIsRefusedWithItsField_data()
{
    QTest::addColumn<QStringList>("typed"); // name, code, latitude, longitude
    QTest::addColumn<QString>("message");
    // Blanks alone count as no name, in keeping with the trimming done on save.
    QTest::newRow("name of blanks") << QStringList{"   ", "C3", "0", "0"} << "请填写区域名称";
    QTest::newRow("no code") << QStringList{"三号区", "", "0", "0"} << "请填写区域编码";
    QTest::newRow("latitude not a number") << QStringList{"三号区", "C3", "abc", "0"} << "纬度不是有效的数字";
    // A comma is not read as a decimal point: "41,2" is refused rather than taken as 41.2.
    QTest::newRow("latitude with a decimal comma") << QStringList{"三号区", "C3", "41,2", "0"} << "纬度不是有效的数字";
    // An emptied coordinate is refused and does not fall back to the 0 the dialog started with.
    QTest::newRow("latitude emptied") << QStringList{"三号区", "C3", " ", "0"} << "纬度不是有效的数字";
    QTest::newRow("latitude above 90") << QStringList{"三号区", "C3", "90.5", "0"} << "纬度应在 -90 到 90 之间";
    QTest::newRow("longitude below -180") << QStringList{"三号区", "C3", "41.2", "-200"} << "经度应在 -180 到 180 之间";
    // "inf" is a text that number parsers commonly accept, so it needs its own case: it is
    // reported as no valid number, not as out of range.
    QTest::newRow("longitude infinite") << QStringList{"三号区", "C3", "41.2", "inf"} << "经度不是有效的数字";
}

void WeatherZonePageTest::badInputIsRefusedWithItsField()
{
    QFETCH(QStringList, typed);
    QFETCH(QString, message);
    WeatherAdminWorld w;
    WeatherZonePage* page = openZones(w);
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.dialog() != nullptr; }));
    ModalDialog* dialog = w.dialog();
    // Only the first four fields are set; altitude and description stay empty, which is allowed.
    for (int i = 0; i < typed.size(); ++i)
        zoneDialogField(dialog, kZoneFields[i])->setText(typed[i]);
    QTest::mouseClick(dialog->findChild<QPushButton*>("zoneSaveButton"), Qt::LeftButton);
    QVERIFY(w.snackReads(message, ColorRole::Danger));
    // A count of zero proves something only after pending work has had time to run, so this comes
    // before the checks.
    w.settle();
    // Nothing is sent; the dialog stays with what was typed.
    QCOMPARE(w.dialog(), dialog);
    QCOMPARE(w.count("POST", "/weather/zones"), 0);
    // typed[2] is the latitude, which must still read as entered, "abc" for instance, not
    // corrected or reset.
    QCOMPARE(zoneDialogField(dialog, "zoneLatitudeField")->text(), typed[2]);
}

void WeatherZonePageTest::failedSaveKeepsTheDialog_data()
{
    QTest::addColumn<QString>("zone"); // empty: add mode
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("reloads");
    // Refused inside the envelope: a failure too, not a save; the list is read again, since a
    // refusal often means another administrator changed it.
    QTest::newRow("add refused") << "" << FakeResponse::json(R"({"code":403,"msg":"无权管理监测区域"})")
                                 << "无权管理监测区域" << true;
    QTest::newRow("edit, code taken") << "一号区" << FakeResponse::json(R"({"code":400,"msg":"区域编码已存在"})")
                                      << "区域编码已存在" << true;
    // With an HTTP error there is no refusal by the server's rules, so the list is not read again.
    QTest::newRow("server failure") << "" << FakeResponse::text("oops", 502) << "服务器响应异常(502)" << false;
}

void WeatherZonePageTest::failedSaveKeepsTheDialog()
{
    QFETCH(QString, zone);
    QFETCH(FakeResponse, answer);
    QFETCH(QString, message);
    QFETCH(bool, reloads);
    WeatherAdminWorld w;
    w.server.on("POST", "/api/weather/zones", answer);
    // The path is fixed to id 1 because 一号区 is the only zone the table edits; the add rows use the
    // POST route.
    w.server.on("PUT", "/api/weather/zones/1", answer);
    WeatherZonePage* page = openZones(w);
    QTest::mouseClick(zone.isEmpty() ? page->addButton() : rowButton(page, zone, "editZoneButton"), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.dialog() != nullptr; }));
    ModalDialog* dialog = w.dialog();
    zoneDialogField(dialog, "zoneNameField")->setText("三号区");
    zoneDialogField(dialog, "zoneCodeField")->setText("A1");
    zoneDialogField(dialog, "zoneAltitudeField")->setText("4100");
    // Taken after typing, so the comparison below fails if the refused save clears any field or
    // puts the zone's old texts back.
    const QStringList before = fieldTexts(dialog);
    QTest::mouseClick(dialog->findChild<QPushButton*>("zoneSaveButton"), Qt::LeftButton);
    QVERIFY(w.snackReads(message));
    w.settle();
    QCOMPARE(w.dialog(), dialog);
    QCOMPARE(fieldTexts(dialog), before);
    // The opening load is the first GET: 2 means the refusal caused one reload, 1 means none
    // followed.
    if (reloads)
        QVERIFY(w.waitUntil([&] { return w.count("GET", "/weather/zones") == 2; }));
    else
        QCOMPARE(w.count("GET", "/weather/zones"), 1);
}

// The four ways to answer the confirmation, of which just one may send a request.
void WeatherZonePageTest::onlyDeleteDeletes_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("deletes");
    QTest::newRow("删除") << "delete" << true;
    QTest::newRow("取消") << "cancel" << false;
    QTest::newRow("Esc") << "escape" << false;
    QTest::newRow("a click beside it") << "outside" << false;
}

void WeatherZonePageTest::onlyDeleteDeletes()
{
    QFETCH(QString, answer);
    QFETCH(bool, deletes);
    WeatherAdminWorld w;
    // Registered in all four rows, so an unwanted DELETE would be answered and counted instead of
    // failing in some other way.
    w.server.on("DELETE", "/api/weather/zones/2", FakeResponse::json(R"({"code":200,"msg":"删除成功"})"));
    WeatherZonePage* page = openZones(w);
    QTest::mouseClick(rowButton(page, "二号区", "deleteZoneButton"), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.dialog<ConfirmDialog>() != nullptr; }));
    auto* confirm = w.dialog<ConfirmDialog>();
    QCOMPARE(confirm->title(), QString("确认删除"));
    QVERIFY(shownTexts(confirm).contains("删除区域「二号区」？"));
    QCOMPARE(confirm->confirmButton()->text(), QString("删除"));
    // The last branch clicks the dialog widget itself near its top-left corner, at (5, 5), which
    // lies beside the visible box and has to act like cancelling.
    if (answer == "delete")
        QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
    else if (answer == "cancel")
        QTest::mouseClick(confirm->cancelButton(), Qt::LeftButton);
    else if (answer == "escape")
        QTest::keyClick(confirm, Qt::Key_Escape);
    else
        QTest::mouseClick(confirm, Qt::LeftButton, {}, QPoint(5, 5));
    // The dialog goes away whichever answer was given; only the request and the reload tell the
    // cases apart.
    QVERIFY(w.waitUntil([&] { return w.topEntry() == nullptr; }));
    if (deletes)
        QVERIFY(w.waitUntil([&] { return w.count("GET", "/weather/zones") == 2; }));
    w.settle();
    // Counted after settling, so a request sent late after a cancel would still be noticed.
    QCOMPARE(w.count("DELETE", "/weather/zones/2"), deletes ? 1 : 0);
    QVERIFY(w.snacks.isEmpty());
}

void WeatherZonePageTest::failedDeleteIsReported_data()
{
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("listLoads"); // a refusal reads the list again, a transport failure does not
    // The server's reason gets the prefix "删除失败: ", so "区域下仍有阈值" is shown as "删除失败: 区域下仍有阈值".
    QTest::newRow("refused") << FakeResponse::json(R"({"code":400,"msg":"区域下仍有阈值"})") << "删除失败: 区域下仍有阈值"
                             << 2;
    // A message that already says so is not said twice.
    QTest::newRow("says it already") << FakeResponse::json(R"({"code":400,"msg":"删除失败：区域正在使用"})")
                                     << "删除失败：区域正在使用" << 2;
    QTest::newRow("server failure") << FakeResponse::text("oops", 500) << "删除失败: 服务器响应异常(500)" << 1;
}

void WeatherZonePageTest::failedDeleteIsReported()
{
    QFETCH(FakeResponse, answer);
    QFETCH(QString, message);
    QFETCH(int, listLoads);
    WeatherAdminWorld w;
    w.server.on("DELETE", "/api/weather/zones/1", answer);
    WeatherZonePage* page = openZones(w);
    QTest::mouseClick(rowButton(page, "一号区", "deleteZoneButton"), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.dialog<ConfirmDialog>() != nullptr; }));
    QTest::mouseClick(w.dialog<ConfirmDialog>()->confirmButton(), Qt::LeftButton);
    QVERIFY(w.snackReads(message, ColorRole::Danger));
    QVERIFY(w.waitUntil([&] { return w.count("GET", "/weather/zones") == listLoads; }));
    w.settle();
    // The count is checked again after settling. When one load is expected, the wait above is
    // satisfied at once, and only this line would catch an unwanted reload.
    QCOMPARE(w.count("GET", "/weather/zones"), listLoads);
    // A failed delete must leave the zone in the list, including after the reload that a refusal
    // causes.
    QVERIFY(zoneRow(page, "一号区"));
}

// The list and the dialog as pictures in the test output (tests/weather's *.png).
void WeatherZonePageTest::rendersListAndDialog()
{
    WeatherAdminWorld w;
    WeatherZonePage* page = openZones(w, ok("[]"));
    w.snapshot("weather_zones_empty");
    // The new answer has to be in place before the invalidation, since that is what makes the page
    // ask again; the other way round it could receive the empty list once more.
    w.server.on("GET", "/api/weather/zones", FakeResponse::json(ok(kAdminZones)));
    w.store->invalidate(weatherZonesProvider);
    // Waiting for the row keeps the second picture from showing the old empty state.
    QVERIFY(w.waitUntil([&] { return zoneRow(page, "一号区") != nullptr; }));
    w.settle();
    w.snapshot("weather_zones_list");
    QTest::mouseClick(rowButton(page, "一号区", "editZoneButton"), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.dialog() != nullptr; }));
    QVERIFY(!w.snapshot("weather_zones_edit_dialog").isEmpty());
}

VARDELO_TEST_MAIN(WeatherZonePageTest)
#include "weather_zone_page_test.moc"
