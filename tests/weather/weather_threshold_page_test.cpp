/*
 * Drives the threshold page and its form dialog with clicks and field edits against a fake server,
 * then checks what is on screen and which requests were sent. A test puts its special answers in
 * place first, opens the page with openThresholds() and the dialog with openForm(), and fills the
 * dialog through choose() and setText(). Rows are found by their accessible names, so a change of
 * those texts affects how tests reach a row as well as what they compare. Reloads are seen in the
 * number of list requests: one for opening, two after a reload.
 */
#include "support/test_main.h"

#include "weather/weather_admin_helpers.h"
#include "widgets/ui/card.h"
#include "widgets/ui/icon_button.h"
#include "widgets/ui/refresh_control.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

using namespace weathertest;

namespace {

// Bare arrays, wrapped by ok() when served. Only zones 1 and 2 exist here, so threshold 13 below,
// with its zone 9, belongs to a zone the dialog cannot offer.
const QByteArray kChoiceZones = R"([{"id":1,"zone_name":"A区","zone_code":"ZA"},{"id":2,"zone_name":"B区","zone_code":"ZB"}])";

// Three rows that differ in what an edit has to cope with: no zone, a known zone with its value
// given as text, and a zone missing from the choices.
const QByteArray kThresholds = R"([
    {"id":11,"zone_id":null,"weather_type":"rainstorm","level":"red","threshold_value":50,"duration_minutes":30},
    {"id":12,"zone_id":1,"weather_type":"low_visibility","level":"orange","threshold_value":"200","duration_minutes":20,"zone_name":"A区"},
    {"id":13,"zone_id":9,"weather_type":"strong_wind","level":"yellow","threshold_value":17.2,"duration_minutes":10,"zone_name":"旧区"}])";

// findChildren() follows the object tree, which need not match the layout, so the widgets are
// sorted by their height on screen. Global coordinates make widgets with different parents
// comparable. The list is taken by value, so sorting leaves the caller's list alone.
template<class W>
QList<W*> byPlace(QList<W*> widgets)
{
    std::sort(widgets.begin(), widgets.end(), [](W* a, W* b) { return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y(); });
    return widgets;
}

// The page as text: each group's label, then its rows' names, in the order on screen.
QStringList shownGroups(WeatherThresholdPage* page)
{
    QStringList out;
    for (QWidget* group : byPlace(page->findChildren<QWidget*>(QStringLiteral("thresholdGroup")))) {
        QStringList rows;
        // Searching inside the group keeps the rows of other groups out of its line.
        for (QWidget* row : byPlace(group->findChildren<QWidget*>(QStringLiteral("thresholdRow"))))
            rows << row->accessibleName();
        // One string per group, for example "暴雨|暴雨 红色 阈值: 45.5 mm/h B区|暴雨 红色 阈值: 40.0 mm/h A区", so
        // a wrong label, row or order shows up in a single comparison.
        out << group->accessibleName() + u'|' + rows.join(u'|');
    }
    return out;
}

// Type and level are enough as a prefix: each such pair occurs once in kThresholds. The result is
// null when no row fits, which refreshDropsAThresholdDeletedElsewhere uses to see that a row has
// gone.
QWidget* rowNamed(WeatherThresholdPage* page, const QString& startsWith)
{
    for (QWidget* row : page->findChildren<QWidget*>(QStringLiteral("thresholdRow")))
        if (row->accessibleName().startsWith(startsWith))
            return row;
    return nullptr;
}

WeatherThresholdPage* openThresholds(WeatherAdminWorld& w, const QByteArray& answer = ok(kThresholds))
{
    return openListPage<WeatherThresholdPage>(w, "/weather/thresholds", answer);
}

// Without a row this opens the dialog for a new threshold, otherwise the one for editing that row,
// which must be on screen. The result is null when no dialog comes up in time.
ThresholdFormDialog* openForm(WeatherAdminWorld& w, WeatherThresholdPage* page, const QString& row = {})
{
    // The row is clicked at a fixed point near its upper left; without a position mouseClick()
    // would aim at the middle.
    if (row.isEmpty())
        QTest::mouseClick(page->addButton(), Qt::LeftButton);
    else
        QTest::mouseClick(rowNamed(page, row), Qt::LeftButton, {}, QPoint(120, 10));
    w.waitUntil([&] { return w.dialog<ThresholdFormDialog>() != nullptr; });
    return w.dialog<ThresholdFormDialog>();
}

// Chooses as a user does: the choice's own signal follows.
void choose(QComboBox* box, const QString& text)
{
    // setCurrentIndex() does not emit activated(), which Qt sends only for a choice made by the
    // user. Code listening to that signal would miss the change if it were not emitted here as
    // well.
    const int index = box->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
}

// The texts in the order of the box, so comparisons cover the order of the choices too.
QStringList choices(QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Finds the label through the field's parent, so each field has to share a parent widget with its
// own caption and with no other.
QString caption(QWidget* field)
{
    return field->parentWidget()->findChild<QLabel*>(QStringLiteral("caption"))->text();
}

} // namespace

class WeatherThresholdPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void groupsAndRows_data();
    void groupsAndRows();
    void emptyAndFailedList_data();
    void emptyAndFailedList();
    void addDialogStartsAndFollowsTheType();
    void saveSendsTheSixKeys_data();
    void saveSendsTheSixKeys();
    void badInputIsRefused_data();
    void badInputIsRefused();
    void editKeepsAZoneNotLoaded();
    void zoneChoicesWhileZonesFail();
    void failedSaveKeepsTheDialog_data();
    void failedSaveKeepsTheDialog();
    void deleteAsksAndReports_data();
    void deleteAsksAndReports();
    void refreshDropsAThresholdDeletedElsewhere();
    void rendersListAndDialog();
};

// The rows fix which thresholds are shown and in what order. Groups run from the last type to the
// first; inside a group the level decides, from blue to red, and within one level the later
// threshold stands first.
void WeatherThresholdPageTest::groupsAndRows_data()
{
    QTest::addColumn<QByteArray>("thresholds");
    QTest::addColumn<QStringList>("groups");
    // Ids 1 and 5 are both zone 3, rainstorm, red, so only the later one with 50.0 remains. Blue
    // comes first, where id 3 (6.0) stands before id 2 (5.0) because it came later, then yellow,
    // then red.
    QTest::newRow("the later of the same zone, type and level")
        << QByteArray(R"([{"id":1,"zone_id":3,"weather_type":"rainstorm","level":"red","threshold_value":10,"zone_name":"C区"},
            {"id":2,"weather_type":"rainstorm","level":"blue","threshold_value":5},
            {"id":3,"zone_id":3,"weather_type":"rainstorm","level":"blue","threshold_value":6,"zone_name":"C区"},
            {"id":4,"weather_type":"rainstorm","level":"yellow","threshold_value":7},
            {"id":5,"zone_id":3,"weather_type":"rainstorm","level":"red","threshold_value":50,"zone_name":"C区"}])")
        << QStringList{"暴雨|暴雨 蓝色 阈值: 6.0 mm/h C区|暴雨 蓝色 阈值: 5.0 mm/h 全局|暴雨 黄色 阈值: 7.0 mm/h 全局|"
                       "暴雨 红色 阈值: 50.0 mm/h C区"};
    // The answer brings rainstorm, thunderstorm, sandstorm, and the page shows them the other way
    // round.
    QTest::newRow("groups from the end")
        << QByteArray(R"([{"id":1,"weather_type":"rainstorm","level":"blue","threshold_value":10},
            {"id":2,"weather_type":"thunderstorm","level":"blue","threshold_value":3},
            {"id":3,"weather_type":"sandstorm","level":"blue","threshold_value":1000}])")
        << QStringList{"沙尘暴|沙尘暴 蓝色 阈值: 1000.0 m 全局", "雷电|雷电 蓝色 阈值: 3.0 次/10min 全局",
                       "暴雨|暴雨 蓝色 阈值: 10.0 mm/h 全局"};
    // The zone is part of what makes two thresholds the same, so both red ones stay: 45.5 first,
    // as it came later, then 40.0.
    QTest::newRow("two zones, the later first")
        << QByteArray(R"([{"id":1,"zone_id":1,"weather_type":"rainstorm","level":"red","threshold_value":40,"zone_name":"A区"},
            {"id":2,"zone_id":2,"weather_type":"rainstorm","level":"red","threshold_value":45.5,"zone_name":"B区"}])")
        << QStringList{"暴雨|暴雨 红色 阈值: 45.5 mm/h B区|暴雨 红色 阈值: 40.0 mm/h A区"};
    // The unknown level comes first in the answer but ends up last, shown by its code "purple" in
    // place of a name.
    QTest::newRow("by level rank, unknown last")
        << QByteArray(R"([{"id":1,"weather_type":"strong_wind","level":"purple","threshold_value":40},
            {"id":2,"weather_type":"strong_wind","level":"red","threshold_value":30},
            {"id":3,"weather_type":"strong_wind","level":"blue","threshold_value":10},
            {"id":4,"weather_type":"strong_wind","level":"orange","threshold_value":25},
            {"id":5,"weather_type":"strong_wind","level":"yellow","threshold_value":17.2}])")
        << QStringList{"大风|大风 蓝色 阈值: 10.0 m/s 全局|大风 黄色 阈值: 17.2 m/s 全局|大风 橙色 阈值: 25.0 m/s 全局|"
                       "大风 红色 阈值: 30.0 m/s 全局|大风 purple 阈值: 40.0 m/s 全局"};
    // A zone id without a name shows "全局" but is still its zone's: both rows stay.
    QTest::newRow("zone without name")
        << QByteArray(R"([{"id":1,"zone_id":4,"weather_type":"snowstorm","level":"orange","threshold_value":8},
            {"id":2,"weather_type":"snowstorm","level":"orange","threshold_value":10}])")
        << QStringList{"暴雪|暴雪 橙色 阈值: 10.0 mm/12h 全局|暴雪 橙色 阈值: 8.0 mm/12h 全局"};
    // An unknown type serves as its own label, and the number is followed directly by the zone.
    QTest::newRow("a type of its own: its code, no unit")
        << QByteArray(R"([{"id":1,"weather_type":"hail","level":"red","threshold_value":2}])")
        << QStringList{"hail|hail 红色 阈值: 2.0 全局"};
}

void WeatherThresholdPageTest::groupsAndRows()
{
    QFETCH(QByteArray, thresholds);
    QFETCH(QStringList, groups);
    WeatherAdminWorld w;
    WeatherThresholdPage* page = openThresholds(w, ok(thresholds));
    // Without this check a page that never got its data would be reported only as a wrong list of
    // groups.
    QCOMPARE(page->listView()->state(), AsyncView::State::Data);
    QCOMPARE(shownGroups(page), groups);
}

// Two rows carry the number 500. Inside an envelope under HTTP 200 it reads as an empty list; as
// the HTTP status of a plain text it is an error the page shows.
void WeatherThresholdPageTest::emptyAndFailedList_data()
{
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<QString>("error"); // empty: the empty list
    QTest::newRow("empty") << FakeResponse::json(ok("[]")) << "";
    QTest::newRow("refused in an envelope: empty") << FakeResponse::json(R"({"code":500,"msg":"查询失败"})") << "";
    QTest::newRow("server failure") << FakeResponse::text("oops", 500) << "加载失败: 服务器响应异常(500)";
}

void WeatherThresholdPageTest::emptyAndFailedList()
{
    QFETCH(FakeResponse, answer);
    QFETCH(QString, error);
    WeatherAdminWorld w;
    w.server.on("GET", "/api/weather/thresholds", answer);
    auto* page = w.open<WeatherThresholdPage>("/weather/thresholds");
    // The page is opened before its answer is in, so the test waits for either result and not for
    // a certain one.
    QVERIFY(w.waitUntil([&] { return page->listView()->state() != AsyncView::State::Loading; }));
    if (!error.isEmpty()) {
        QCOMPARE(page->listView()->state(), AsyncView::State::Error);
        QCOMPARE(page->listView()->errorText(), error);
        // The error state is shown without the view's retry button.
        QVERIFY(!page->listView()->retryButton()->isVisible());
        return;
    }
    QCOMPARE(page->listView()->state(), AsyncView::State::Data);
    // The label is looked for before its text is read, so a missing one fails the check instead of
    // being dereferenced.
    QVERIFY(page->findChild<QLabel*>("thresholdsEmpty"));
    QCOMPARE(page->findChild<QLabel*>("thresholdsEmpty")->text(), QString("暂无阈值配置"));
}

void WeatherThresholdPageTest::addDialogStartsAndFollowsTheType()
{
    WeatherAdminWorld w;
    w.server.on("GET", "/api/weather/zones", FakeResponse::json(ok(kChoiceZones)));
    WeatherThresholdPage* page = openThresholds(w);
    QCOMPARE(page->addButton()->accessibleName(), QString("添加阈值"));
    ThresholdFormDialog* dialog = openForm(w, page);
    QVERIFY(dialog);
    // Three choices are the global default and the two zones. The zones arrive by a request of
    // their own, so the box has to be waited for.
    QVERIFY(w.waitUntil([&] { return dialog->zoneBox()->count() == 3; }));
    QCOMPARE(dialog->title(), QString("添加阈值"));
    QCOMPARE(choices(dialog->typeBox()), (QStringList{"暴雨", "大风", "暴雪", "沙尘暴", "雷电", "低能见度/大雾"}));
    QCOMPARE(choices(dialog->levelBox()), (QStringList{"蓝色", "黄色", "橙色", "红色"}));
    // Entry 3 is "红色"; its colour is set on the item, not only on the rows of the page.
    QCOMPARE(dialog->levelBox()->itemData(3, Qt::ForegroundRole).value<QColor>(), QColor("#E05555"));
    QCOMPARE(choices(dialog->zoneBox()), (QStringList{"全局默认", "A区", "B区"}));
    QCOMPARE(dialog->typeBox()->currentText(), QString("暴雨"));
    QCOMPARE(dialog->levelBox()->currentText(), QString("蓝色"));
    QCOMPARE(dialog->zoneBox()->currentText(), QString("全局默认"));
    // The value starts empty, while the duration starts with the default of the first type, 60
    // minutes for "暴雨".
    QCOMPARE(dialog->valueField()->text(), QString());
    QCOMPARE(dialog->durationField()->text(), QString("60"));
    QCOMPARE(caption(dialog->valueField()), QString("阈值 (mm/h)"));
    QCOMPARE(caption(dialog->durationField()), QString("持续时间 (分钟)"));
    QCOMPARE(dialog->valueField()->accessibleName(), QString("阈值 (mm/h)"));

    // A type's choice puts its default duration in the field, over what was typed.
    choose(dialog->typeBox(), "暴雪");
    QCOMPARE(dialog->durationField()->text(), QString("720"));
    QCOMPARE(caption(dialog->valueField()), QString("阈值 (mm/12h)"));
    dialog->durationField()->setText("45");
    choose(dialog->typeBox(), "雷电");
    QCOMPARE(dialog->durationField()->text(), QString("10"));
    QCOMPARE(caption(dialog->valueField()), QString("阈值 (次/10min)"));
}

// A duration that is null leaves the field as the type set it; a blank one empties it. Both end
// with the type's default in the body: 720 for the snowstorm and 30 for the strong wind.
void WeatherThresholdPageTest::saveSendsTheSixKeys_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("duration"); // null: as the type left it
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("snowstorm, the duration emptied")
        << "暴雪" << "蓝色" << "全局默认" << "0.5" << " "
        << QByteArray(R"({"weather_type":"snowstorm","level":"blue","threshold_value":0.5,"threshold_unit":"mm/12h","duration_minutes":720,"zone_id":null})");
    // The blanks around 24 are dropped. The value is sent as a decimal, 24.0, but the zone id as
    // the integer 2.
    QTest::newRow("a zone's id, as an integer")
        << "大风" << "红色" << "B区" << " 24 " << QString()
        << QByteArray(R"({"weather_type":"strong_wind","level":"red","threshold_value":24.0,"threshold_unit":"m/s","duration_minutes":30,"zone_id":2})");
    QTest::newRow("minutes typed")
        << "低能见度/大雾" << "橙色" << "A区" << "200" << " 45 "
        << QByteArray(R"({"weather_type":"low_visibility","level":"orange","threshold_value":200.0,"threshold_unit":"m","duration_minutes":45,"zone_id":1})");
}

void WeatherThresholdPageTest::saveSendsTheSixKeys()
{
    QFETCH(QString, type);
    QFETCH(QString, level);
    QFETCH(QString, zone);
    QFETCH(QString, value);
    QFETCH(QString, duration);
    QFETCH(QByteArray, body);
    WeatherAdminWorld w;
    w.server.on("GET", "/api/weather/zones", FakeResponse::json(ok(kChoiceZones)));
    w.server.on("POST", "/api/weather/thresholds", FakeResponse::json(R"({"code":200,"msg":"保存成功"})"));
    WeatherThresholdPage* page = openThresholds(w);
    ThresholdFormDialog* dialog = openForm(w, page);
    QVERIFY(w.waitUntil([&] { return dialog->zoneBox()->count() == 3; }));
    // The type has to be chosen first, because choosing it overwrites the duration.
    choose(dialog->typeBox(), type);
    choose(dialog->levelBox(), level);
    choose(dialog->zoneBox(), zone);
    dialog->valueField()->setText(value);
    // The test is isNull() and not isEmpty(), so a row could also set the field to an empty text.
    if (!duration.isNull())
        dialog->durationField()->setText(duration);
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    // With no entry left on top the dialog has closed, which happens only after the server
    // accepted the threshold.
    QVERIFY(w.waitUntil([&] { return w.topEntry() == nullptr; }));
    // The comparison is made on text, so the order of the six keys and the difference between 24.0
    // and 24 count as well.
    QCOMPARE(QString::fromUtf8(jr::dump(w.sentBody("POST", "/weather/thresholds"))), QString::fromUtf8(body));
    // One request for opening the page, one for the reload after saving.
    QVERIFY(w.waitUntil([&] { return w.count("GET", "/weather/thresholds") == 2; }));
    w.settle();
    QVERIFY(w.snacks.isEmpty());
}

// Each row breaks one field only: where the duration is at fault the value is a valid 30, and
// where the value is at fault the duration keeps its default.
void WeatherThresholdPageTest::badInputIsRefused_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("duration"); // null: as the type left it
    QTest::addColumn<QString>("message");
    const QString badValue = QStringLiteral("请输入有效的正数阈值");
    const QString badDuration = QStringLiteral("请输入有效的持续时间（大于 0 的整数分钟）");
    QTest::newRow("zero") << "0" << QString() << badValue;
    QTest::newRow("negative") << "-1" << QString() << badValue;
    QTest::newRow("a letter") << "a" << QString() << badValue;
    QTest::newRow("empty") << "" << QString() << badValue;
    // The duration: whole minutes above 0 (an empty field takes the type's default).
    QTest::newRow("a fraction of minutes") << "30" << "45.5" << badDuration;
    QTest::newRow("letters for minutes") << "30" << "abc" << badDuration;
    QTest::newRow("zero minutes") << "30" << "0" << badDuration;
    QTest::newRow("negative minutes") << "30" << "-30" << badDuration;
}

void WeatherThresholdPageTest::badInputIsRefused()
{
    QFETCH(QString, value);
    QFETCH(QString, duration);
    QFETCH(QString, message);
    WeatherAdminWorld w;
    WeatherThresholdPage* page = openThresholds(w);
    ThresholdFormDialog* dialog = openForm(w, page);
    dialog->valueField()->setText(value);
    if (!duration.isNull())
        dialog->durationField()->setText(duration);
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    QVERIFY(w.snackReads(message, ColorRole::Danger));
    w.settle();
    // Comparing the pointer shows that the same dialog stayed open and was not replaced by a new
    // one.
    QCOMPARE(w.dialog<ThresholdFormDialog>(), dialog);
    QCOMPARE(dialog->valueField()->text(), value);
    // The input is refused before anything is sent, and the button can be pressed again.
    QCOMPARE(w.count("POST", "/weather/thresholds"), 0);
    QVERIFY(dialog->saveButton()->isEnabled());
}

// The box can show only zones it knows, so the zone of an edited threshold has to be kept apart
// from the box. Here nothing is selected, yet the saved body still carries zone_id 9.
void WeatherThresholdPageTest::editKeepsAZoneNotLoaded()
{
    WeatherAdminWorld w;
    w.server.on("GET", "/api/weather/zones", FakeResponse::json(ok(kChoiceZones)));
    w.server.on("PUT", "/api/weather/thresholds/13", FakeResponse::json(R"({"code":200})"));
    WeatherThresholdPage* page = openThresholds(w);
    ThresholdFormDialog* dialog = openForm(w, page, "大风 黄色");
    QVERIFY(dialog);
    // Waiting for the zones makes the empty selection below meaningful: they have loaded, and zone
    // 9 is not among them.
    QVERIFY(w.waitUntil([&] { return dialog->zoneBox()->count() == 3; }));
    QCOMPARE(dialog->title(), QString("编辑阈值"));
    QVERIFY(!dialog->typeBox()); // the type stays
    QCOMPARE(dialog->levelBox()->currentText(), QString("黄色"));
    QCOMPARE(dialog->zoneBox()->currentText(), QString()); // zone 9 is not among the zones
    QCOMPARE(dialog->valueField()->text(), QString("17.2"));
    QCOMPARE(dialog->durationField()->text(), QString("10"));
    QCOMPARE(caption(dialog->valueField()), QString("阈值 (m/s)"));
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.topEntry() == nullptr; }));
    QCOMPARE(QString::fromUtf8(jr::dump(w.sentBody("PUT", "/weather/thresholds/13"))),
             QString(R"({"weather_type":"strong_wind","level":"yellow","threshold_value":17.2,"threshold_unit":"m/s","duration_minutes":10,"zone_id":9})"));

    // A whole value opens with ".0".
    QVERIFY(w.waitUntil([&] { return w.count("GET", "/weather/thresholds") == 2; }));
    // The list is rebuilt after the save, so the test lets that finish before it looks for the
    // next row to click.
    w.settle();
    dialog = openForm(w, page, "暴雨 红色");
    QCOMPARE(dialog->valueField()->text(), QString("50.0"));
    // A threshold without a zone selects the global default, unlike zone 9 above, which selects
    // nothing.
    QCOMPARE(dialog->zoneBox()->currentText(), QString("全局默认"));
}

void WeatherThresholdPageTest::zoneChoicesWhileZonesFail()
{
    WeatherAdminWorld w;
    w.server.on("GET", "/api/weather/zones", FakeResponse::text("oops", 500));
    WeatherThresholdPage* page = openThresholds(w);
    ThresholdFormDialog* dialog = openForm(w, page, "低能见度/大雾 橙色");
    // The box is just as short while the zones are still loading, so the check has to wait until
    // the request has really failed.
    QVERIFY(w.waitUntil([&] { return w.store->read(weatherZonesProvider).hasError(); }));
    w.settle();
    QCOMPARE(choices(dialog->zoneBox()), QStringList{"全局默认"});
    QCOMPARE(dialog->zoneBox()->currentIndex(), -1); // zone 1 stays chosen, unseen
}

// The prefix "保存失败: " is put before the server's text unless that text already begins with "保存失败",
// as in the second row. Otherwise the user would read it twice.
void WeatherThresholdPageTest::failedSaveKeepsTheDialog_data()
{
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("listLoads"); // a refusal reads the list again, a transport failure does not
    QTest::newRow("refused in the envelope")
        << FakeResponse::json(R"({"code":403,"msg":"无权管理预警阈值"})") << "保存失败: 无权管理预警阈值" << 2;
    QTest::newRow("says it already")
        << FakeResponse::json(R"({"code":400,"msg":"保存失败：阈值重复"})") << "保存失败：阈值重复" << 2;
    QTest::newRow("server failure") << FakeResponse::text("oops", 500) << "保存失败: 服务器响应异常(500)"
                                    << 1;
}

void WeatherThresholdPageTest::failedSaveKeepsTheDialog()
{
    QFETCH(FakeResponse, answer);
    QFETCH(QString, message);
    QFETCH(int, listLoads);
    WeatherAdminWorld w;
    // The answer is held back so that the saving state lasts long enough to be checked; the gate
    // is opened once the button has been looked at.
    const auto held = FakeGate::create();
    w.server.on("POST", "/api/weather/thresholds", answer.heldBy(held));
    WeatherThresholdPage* page = openThresholds(w);
    ThresholdFormDialog* dialog = openForm(w, page);
    dialog->valueField()->setText("12.5");
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    // While saving, "保存" reads "..." and takes no second press.
    QCOMPARE(dialog->saveButton()->text(), QString("..."));
    QVERIFY(!dialog->saveButton()->isEnabled());
    held->open();
    QVERIFY(w.snackReads(message, ColorRole::Danger));
    w.settle();
    // After a failure the dialog is still there with the value typed, so the user can press "保存"
    // again without starting over.
    QCOMPARE(w.dialog<ThresholdFormDialog>(), dialog);
    QCOMPARE(dialog->valueField()->text(), QString("12.5"));
    QCOMPARE(dialog->saveButton()->text(), QString("保存"));
    QVERIFY(dialog->saveButton()->isEnabled());
    QCOMPARE(w.count("POST", "/weather/thresholds"), 1);
    // Waiting alone would miss a reload too many: with listLoads at 1 it ends at once. The count
    // is therefore compared again after settling.
    QVERIFY(w.waitUntil([&] { return w.count("GET", "/weather/thresholds") == listLoads; }));
    w.settle();
    QCOMPARE(w.count("GET", "/weather/thresholds"), listLoads);
}

void WeatherThresholdPageTest::deleteAsksAndReports_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<QString>("message"); // empty: none
    QTest::newRow("deleted") << true << FakeResponse::json(R"({"code":200})") << "";
    QTest::newRow("Esc") << false << FakeResponse::json(R"({"code":200})") << "";
    QTest::newRow("refused") << true << FakeResponse::json(R"({"code":403,"msg":"无权管理预警阈值"})")
                             << "删除失败: 无权管理预警阈值";
}

// Follows one delete from the button in the row through the question to the outcome. Each row ends
// with the question closed, whether confirmed or not.
void WeatherThresholdPageTest::deleteAsksAndReports()
{
    QFETCH(bool, confirm);
    QFETCH(FakeResponse, answer);
    QFETCH(QString, message);
    WeatherAdminWorld w;
    w.server.on("DELETE", "/api/weather/thresholds/12", answer);
    WeatherThresholdPage* page = openThresholds(w);
    auto* remove = rowNamed(page, "低能见度/大雾 橙色")->findChild<QToolButton*>("deleteThresholdButton");
    // The accessible name includes the zone, since type and level alone could fit several rows;
    // the question below names only type and level.
    QCOMPARE(remove->accessibleName(), QString("删除低能见度/大雾 橙色阈值 A区"));
    QTest::mouseClick(remove, Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.dialog<ConfirmDialog>() != nullptr; }));
    auto* dialog = w.dialog<ConfirmDialog>();
    QCOMPARE(dialog->title(), QString("确认删除"));
    QVERIFY(shownTexts(dialog).contains("删除低能见度/大雾 橙色阈值？"));
    if (confirm)
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    else
        QTest::keyClick(dialog, Qt::Key_Escape);
    // The question closes on a refusal as well: the failure is told in a message, not in the
    // dialog.
    QVERIFY(w.waitUntil([&] { return w.topEntry() == nullptr; }));
    if (!message.isEmpty()) {
        QVERIFY(w.snackReads(message, ColorRole::Danger));
    } else if (confirm) {
        QVERIFY(w.waitUntil([&] { return w.count("GET", "/weather/thresholds") == 2; }));
    }
    w.settle();
    // Counted after settling, so a request sent late after Esc would be noticed.
    QCOMPARE(w.count("DELETE", "/weather/thresholds/12"), confirm ? 1 : 0);
    if (message.isEmpty())
        QVERIFY(w.snacks.isEmpty());
    else // refused: the list is read again, so a threshold deleted elsewhere does not linger
        QVERIFY(w.waitUntil([&] { return w.count("GET", "/weather/thresholds") == 2; }));
}

void WeatherThresholdPageTest::refreshDropsAThresholdDeletedElsewhere()
{
    WeatherAdminWorld w;
    WeatherThresholdPage* page = openThresholds(w);
    QVERIFY(rowNamed(page, "低能见度/大雾 橙色"));
    // Set after the page has loaded, so the first list still has all three rows and only the
    // refresh brings the shorter one.
    w.server.on("GET", "/api/weather/thresholds", FakeResponse::json(ok(R"([
    {"id":11,"zone_id":null,"weather_type":"rainstorm","level":"red","threshold_value":50,"duration_minutes":30}])")));
    auto* refresh = page->findChild<RefreshButton*>();
    QVERIFY(refresh);
    QTest::mouseClick(refresh, Qt::LeftButton);
    // The server counts the request before the page has handled the answer, so the row's
    // disappearance needs a wait of its own.
    QVERIFY(w.waitUntil([&] { return w.count("GET", "/weather/thresholds") == 2; }));
    QVERIFY(w.waitUntil([&] { return !rowNamed(page, "低能见度/大雾 橙色"); }));
}

// The list and the dialog as pictures in the test output (tests/weather's *.png).
void WeatherThresholdPageTest::rendersListAndDialog()
{
    WeatherAdminWorld w;
    w.server.on("GET", "/api/weather/zones", FakeResponse::json(ok(kChoiceZones)));
    WeatherThresholdPage* page = openThresholds(w);
    w.snapshot("weather_thresholds_list");
    ThresholdFormDialog* dialog = openForm(w, page, "低能见度/大雾 橙色");
    // The picture is taken only when the zone's name is in the box; before that the zones may
    // still be loading and the field would be shown blank.
    QVERIFY(w.waitUntil([&] { return dialog->zoneBox()->currentText() == "A区"; }));
    QVERIFY(!w.snapshot("weather_thresholds_edit_dialog").isEmpty());
}

VARDELO_TEST_MAIN(WeatherThresholdPageTest)
#include "weather_threshold_page_test.moc"
