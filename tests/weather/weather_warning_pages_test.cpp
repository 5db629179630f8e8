// The warning list and the warning detail against the fake server: cards in the server's
// order with their badges, pills, borders and local dates, the empty and failed list, the
// detail's rows, chips and log, the action buttons by status and role, and acknowledging and
// resolving: success refreshes the four queries, a refusal shows its message and still reads
// the warning again, a transport failure shows its message and refreshes nothing; the header's
// refresh reads the warning again.
#include "support/test_main.h"
#include "weather/weather_page_world.h"

#include "core/crash_view.h"
#include "providers/weather_provider.h"
#include "utils/weather_icon_helper.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/elided_label.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/ui/snack_bar.h"

#include <QPushButton>

using weathertest::labelTexts;
using weathertest::shown;
using weathertest::WeatherPages;

namespace {

// The warnings are spliced in as raw text, so each element must already be valid JSON. An empty
// list gives "data":[], which is how the tests below answer a list they don't look at.
QByteArray listAnswer(const QByteArrayList& warnings)
{
    return R"({"code":200,"data":[)" + warnings.join(',') + "]}";
}

// Same envelope as listAnswer, but "data" is the one object itself, not an array.
QByteArray detailAnswer(const QByteArray& warning)
{
    return R"({"code":200,"data":)" + warning + "}";
}

// The label: value rows of the detail, in order.
QStringList infoRows(const QWidget* page)
{
    // Each entry is a row's accessible name: the label, a space, then the value. One string
    // compare therefore checks both, and a row with an empty value ends in a space, as in "解除时间 ".
    QStringList out;
    for (const QWidget* row : shown<QWidget>(page, "infoRow"))
        out << row->accessibleName();
    return out;
}

} // namespace

// Qt Test runs the private slots in order of declaration and feeds each one from its _data
// namesake where there is one. The slots build their own WeatherPages, so routes and request
// counts never carry over from one test, or one data row, to the next.
class WeatherWarningPagesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listCards();
    void listEmptyAndFailed();
    void detailRows_data();
    void detailRows();
    void detailSectionsAndHeader();
    void detailStates();
    void actionButtons_data();
    void actionButtons();
    void acknowledgeRefreshesTheFourQueries();
    void changeThatFailsShowsItsMessage_data();
    void changeThatFailsShowsItsMessage();
    void refreshReadsTheWarningAgain();
};

// The ids arrive as 3, 1, 2, so a page that sorted them would fail. Each card also lacks different
// fields, which pins both what is shown and what is left out.
void WeatherWarningPagesTest::listCards()
{
    WeatherPages w("driver");
    // The sentence has 14 characters, so twelve copies make 168, far more than two lines can hold
    // at the width of 400 asked for below.
    const QByteArray description = QString("能见度持续下降，请减速慢行。").repeated(12).toUtf8(); // three lines and more
    w.server.on("GET", "/api/weather/warnings",
                FakeResponse::json(listAnswer(
                    {R"({"id":3,"weather_type":"strong_wind","level":"orange","status":"acknowledged","zone_name":"A区",
                         "created_at":"2026-12-15 20:00:00"})",
                     R"({"id":1,"weather_type":"rainstorm","level":"red","status":"active","source":"qweather",
                         "description":")" + description + R"("})",
                     R"({"id":2,"weather_type":"fog","level":"blue","status":"resolved","zone_name":"C区"})"})));
    auto* page = w.openSettled<WeatherWarningListPage>("/weather/warnings");
    QVERIFY(page);
    const QList<WeatherTapBox*> cards = shown<WeatherTapBox>(page, "warningCard");
    // QCOMPARE leaves the test function when it fails, so a wrong count stops here and the
    // indexing below never runs past the list.
    QCOMPARE(cards.size(), 3);

    // In the server's order: acknowledged, active, resolved.
    QCOMPARE(labelTexts(cards[0], "warningType"), QStringList{"大风"});
    QCOMPARE(labelTexts(cards[0], "warningZone"), QStringList{"A区"});
    QCOMPARE(labelTexts(cards[0], "warningDate"), QStringList{"2026-12-16"}); // 20:00 UTC is tomorrow here
    // This warning is orange, yet its border is the plain one, because it is no longer active. The
    // active card below takes its border from the level.
    QCOMPARE(cards[0]->look().border.resolve(), AppColors::border());
    QCOMPARE(cards[0]->findChild<Pill*>("statusPill")->text(), QString("已确认"));
    QCOMPARE(cards[0]->findChild<Pill*>("statusPill")->color().resolve(), AppColors::warning());
    QVERIFY(!cards[0]->findChild<Pill*>("governmentBadge"));

    // The badge comes from "source":"qweather". The first card has no source and therefore no
    // badge.
    QCOMPARE(cards[1]->findChild<Pill*>("governmentBadge")->text(), QString("政府"));
    QVERIFY(labelTexts(cards[1], "warningZone").isEmpty());
    // A missing creation time still leaves a date label with empty text, while a missing zone
    // leaves no zone label at all. Hence one empty string here and an empty list above.
    QCOMPARE(labelTexts(cards[1], "warningDate"), QStringList{""});
    // The border of an active card is the colour of its level at 30 percent opacity. QColor's
    // equality includes alpha, so the expected colour has to carry it too.
    QColor levelEdge(0xE0, 0x55, 0x55);
    levelEdge.setAlphaF(0.3);
    QCOMPARE(cards[1]->look().border.resolve(), levelEdge);
    QCOMPARE(cards[1]->findChild<Pill*>("statusPill")->text(), QString("活跃"));
    QCOMPARE(cards[1]->findChild<Pill*>("statusPill")->color().resolve(), AppColors::danger());
    const auto* text = cards[1]->findChild<ElidedLabel*>("warningDescription");
    const QStringList lines = text->shownLines(400);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[1].endsWith(QStringLiteral("…")));
    // The accessible name joins badge, type, level and status in this order. Only that part is
    // fixed here, so the rest of the name may change without breaking the test.
    QVERIFY(cards[1]->accessibleName().contains("政府 暴雨 红色预警 活跃"));

    // The type "fog" has no Chinese name on the card, so the server's own code is shown instead of
    // a blank.
    QCOMPARE(labelTexts(cards[2], "warningType"), QStringList{"fog"});
    QCOMPARE(cards[2]->findChild<Pill*>("statusPill")->text(), QString("已解除"));
    QCOMPARE(cards[2]->findChild<Pill*>("statusPill")->color().resolve(), AppColors::success());
    // findChild also returns hidden widgets, so this asks that the description label was never
    // created, not merely hidden.
    QVERIFY(!cards[2]->findChild<ElidedLabel*>("warningDescription"));

    QTest::mouseClick(cards[2], Qt::LeftButton);
    QCOMPARE(w.router->location(), QString("/weather/warning/2"));
    // Back to the list, so that the refresh below is tried with the list on top again.
    w.router->pop();
    // The list pulls to refresh.
    QVERIFY(page->refreshButton()->isVisibleTo(page));
    // F5 does the same as the refresh button. Opening the page made the first request, so the
    // refresh has to bring the count to 2.
    QTest::keyClick(page, Qt::Key_F5);
    QVERIFY(w.server.waitFor([&] { return w.server.count("GET", "/api/weather/warnings") == 2; }));
}

void WeatherWarningPagesTest::listEmptyAndFailed()
{
    WeatherPages w("driver");
    // A refusal inside the envelope counts as an empty list, not as an error: the state stays Data
    // and the placeholder is shown.
    w.server.on("GET", "/api/weather/warnings", FakeResponse::json(R"({"code":403,"msg":"无权"})"));
    auto* page = w.openSettled<WeatherWarningListPage>("/weather/warnings");
    QVERIFY(page);
    QCOMPARE(page->bodyView()->state(), AsyncView::State::Data);
    QVERIFY(page->findChild<QWidget*>("warningsEmpty")->isVisibleTo(page));
    QVERIFY(shown<WeatherTapBox>(page, "warningCard").isEmpty());
    // No pulling an empty list.
    QVERIFY(!page->refreshButton()->isVisibleTo(page));
    QTest::keyClick(page, Qt::Key_F5);
    // Settling gives a stray request time to reach the server. Without it the count of 1 would
    // prove nothing.
    w.settle();
    QCOMPARE(w.server.count("GET", "/api/weather/warnings"), 1);

    WeatherPages failing("driver");
    // The code says success but "data" is an object where the list needs an array, so the page
    // goes to Error, with the "加载失败: " prefix and no retry button.
    failing.server.on("GET", "/api/weather/warnings", FakeResponse::json(R"({"code":200,"data":{}})"));
    auto* failed = failing.openSettled<WeatherWarningListPage>("/weather/warnings");
    QVERIFY(failed);
    QCOMPARE(failed->bodyView()->state(), AsyncView::State::Error);
    QVERIFY(failed->bodyView()->errorText().startsWith("加载失败: "));
    QVERIFY(!failed->bodyView()->retryButton()->isVisibleTo(failed));
}

// Type, zone, status and trigger time appear in every case, and zone and trigger time fall back to
// "-". Number, measured value, resolution time and resolver are rows that can be missing.
void WeatherWarningPagesTest::detailRows_data()
{
    QTest::addColumn<QByteArray>("warning");
    QTest::addColumn<QStringList>("rows");
    // 12 is printed as 12.0 with nothing after it, since there is no unit. triggered_at wins over
    // created_at, a missing status reads as active, and the time is printed as sent, unlike the
    // list's date, which is converted to local time.
    QTest::newRow("whole value without unit")
        << QByteArray(R"({"id":5,"weather_type":"rainstorm","measured_value":12,"zone_name":"A区","warning_no":"WX1",
                       "triggered_at":"2026-12-16 08:00:00","created_at":"2026-12-16 07:00:00"})")
        << QStringList{"预警编号 WX1", "预警类型 暴雨", "区域 A区", "监测值 12.0", "状态 活跃", "触发时间 2026-12-16 08:00:00"};
    // The value may also come as text: "35.46" is read as a number and rounded to 35.5. An empty
    // number drops its row, and without triggered_at the creation time stands in.
    QTest::newRow("one decimal with unit, creation time")
        << QByteArray(R"({"id":5,"weather_type":"hail","measured_value":"35.46","measured_unit":"mm/h","warning_no":"",
                       "created_at":"2026-12-16 07:00:00","status":"acknowledged"})")
        << QStringList{"预警类型 hail", "区域 -", "监测值 35.5 mm/h", "状态 已确认", "触发时间 2026-12-16 07:00:00"};
    // Text that is not a number removes the measured row altogether; it must not turn into 0.0.
    QTest::newRow("no value, no times")
        << QByteArray(R"({"id":5,"weather_type":"rainstorm","measured_value":"n/a"})")
        << QStringList{"预警类型 暴雨", "区域 -", "状态 活跃", "触发时间 -"};
    // A resolution time that is present but empty keeps its row, with nothing after the space. The
    // trigger time "t" shows that times on this page pass through unparsed.
    QTest::newRow("resolved with an empty resolution time")
        << QByteArray(R"({"id":5,"weather_type":"rainstorm","status":"resolved","resolved_at":"","resolver_name":"王五",
                       "triggered_at":"t"})")
        << QStringList{"预警类型 暴雨", "区域 -", "状态 已解除", "触发时间 t", "解除时间 ", "解除人 王五"};
    // A status the page does not know is worded as resolved, though actionButtons_data shows that
    // such a warning can still be resolved. An empty resolver name drops its row, unlike an empty
    // resolution time.
    QTest::newRow("unknown status")
        << QByteArray(R"({"id":5,"weather_type":"rainstorm","status":"closed","resolver_name":""})")
        << QStringList{"预警类型 暴雨", "区域 -", "状态 已解除", "触发时间 -"};
}

void WeatherWarningPagesTest::detailRows()
{
    QFETCH(QByteArray, warning);
    QFETCH(QStringList, rows);
    WeatherPages w("driver");
    w.server.on("GET", "/api/weather/warnings/5", FakeResponse::json(detailAnswer(warning)));
    auto* page = w.openSettled<WeatherWarningDetailPage>("/weather/warning/5");
    QVERIFY(page);
    // Comparing the whole list also catches an extra, missing or misplaced row, not just a wrong
    // value.
    QCOMPARE(infoRows(page), rows);
}

void WeatherWarningPagesTest::detailSectionsAndHeader()
{
    WeatherPages w("driver");
    // Here auto_actions is a string that itself holds a JSON array, so it has to be parsed a
    // second time to give the chips; warning 6 sends a real array. The three log entries differ in
    // which of result, time and detail they have.
    w.server.on("GET", "/api/weather/warnings/5",
                FakeResponse::json(detailAnswer(R"({"id":5,"weather_type":"low_visibility","level":"violet","source":"qweather",
        "title":"大雾","description":"能见度低","auto_actions":"[\"recall_drivers\",\"sound_alarm\"]",
        "actions":[{"action_type":"recall_drivers"},
                   {"action_type":"acknowledge","result":"acknowledged","executed_at":"2026-12-16 08:00:00","action_detail":"张三 确认"},
                   {"action_type":"sound_alarm","result":"resolved","action_detail":""}]})")));
    w.server.on("GET", "/api/weather/warnings/6",
                FakeResponse::json(detailAnswer(R"({"id":6,"weather_type":"rainstorm","level":"red","auto_actions":[],
                                                    "actions":[],"description":""})")));
    auto* page = w.openSettled<WeatherWarningDetailPage>("/weather/warning/5");
    QVERIFY(page);
    QCOMPARE(page->findChild<IconView*>("warningIcon")->iconName(), QString(WeatherIconHelper::fog));
    // "violet" is not a known level, so the text falls back to "未知" instead of showing the code,
    // unlike unknown types and actions.
    QCOMPARE(labelTexts(page, "warningLevel"), QStringList{"未知"});
    QCOMPARE(page->findChild<Pill*>("governmentBadge")->text(), QString("政府发布"));
    QCOMPARE(labelTexts(page, "warningTitle"), QStringList{"大雾"});
    QCOMPARE(labelTexts(page, "caption"), (QStringList{"描述", "系统联动", "操作记录"}));
    QStringList chips;
    for (const Pill* p : shown<Pill>(page, "autoActionChip"))
        chips << p->text();
    // A known action is translated and an unknown one shows its code. The chips and the log word
    // recall_drivers differently: "通知驾驶员回撤" here, "通知回撤" in the log.
    QCOMPARE(chips, (QStringList{"通知驾驶员回撤", "sound_alarm"}));
    // A line is the action, " · " and the time. The separator stays when there is no time, so
    // those lines end in a space.
    QCOMPARE(labelTexts(page, "logLine"), (QStringList{"通知回撤 · ", "确认 · 2026-12-16 08:00:00", "sound_alarm · "}));
    // Only the second entry has a detail text; an empty one and a missing one both leave no label.
    QCOMPARE(labelTexts(page, "logDetail"), QStringList{"张三 确认"});
    const QList<QWidget*> entries = shown<QWidget>(page, "logEntry");
    QCOMPARE(entries.size(), 3);
    // The dot's colour follows the entry's result, in the order of the entries: none gives Text2,
    // acknowledged gives Warning, resolved gives Success.
    const QList<ColorRole> dots{ColorRole::Text2, ColorRole::Warning, ColorRole::Success};
    // The lookup names no object, so it takes the first WeatherBox found in the entry. Another box
    // added there could be picked up instead of the dot.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(entries[i]->findChild<WeatherBox*>()->look().fill.resolve(), AppColors::color(dots[i]));

    // Nothing to tell: no captions at all, no badge for a threshold warning.
    auto* plain = w.openSettled<WeatherWarningDetailPage>("/weather/warning/6");
    QVERIFY(plain);
    QVERIFY(labelTexts(plain, "caption").isEmpty());
    QVERIFY(!plain->findChild<Pill*>("governmentBadge"));
    QCOMPARE(labelTexts(plain, "warningLevel"), QStringList{"红色预警"});

    // "返回" pops the page.
    const int depth = int(w.router->pageLocations().size());
    QTest::mouseClick(plain->findChild<QPushButton*>("warningBackButton"), Qt::LeftButton);
    QCOMPARE(int(w.router->pageLocations().size()), depth - 1);
}

void WeatherWarningPagesTest::detailStates()
{
    WeatherPages w("driver");
    w.server.on("GET", "/api/weather/warnings/5", FakeResponse::json(R"({"code":404,"msg":"预警不存在"})"));
    w.server.on("GET", "/api/weather/warnings/6", FakeResponse::text("down", 503));
    auto* missing = w.openSettled<WeatherWarningDetailPage>("/weather/warning/5");
    QVERIFY(missing);
    // A refusal in the envelope shows the server's message as it is. The 503 below has no
    // envelope, so its text is built from the status and gets the "加载失败: " prefix.
    QCOMPARE(missing->bodyView()->errorText(), QString("预警不存在"));
    auto* failed = w.openSettled<WeatherWarningDetailPage>("/weather/warning/6");
    QVERIFY(failed);
    QCOMPARE(failed->bodyView()->errorText(), QString("加载失败: 服务器响应异常(503)"));
    QVERIFY(!failed->bodyView()->retryButton()->isVisibleTo(failed));
    // "5x" is not a number, so the route ends in the crash view. It is pushed directly because no
    // detail page is expected to open.
    w.router->push("/weather/warning/5x");
    QVERIFY(qobject_cast<CrashView*>(w.router->currentPage()));
}

// "row" stands apart from the two button columns because the row can exist with no button in it,
// as for a driver on an acknowledged warning.
void WeatherWarningPagesTest::actionButtons_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("row");
    QTest::addColumn<bool>("acknowledge");
    QTest::addColumn<bool>("resolve");
    QTest::newRow("driver, active") << "driver" << "active" << true << true << false;
    QTest::newRow("dispatcher, active") << "dispatcher" << "active" << true << true << true;
    QTest::newRow("driver, acknowledged: an empty row") << "driver" << "acknowledged" << true << false << false;
    QTest::newRow("safety officer, acknowledged") << "safety_officer" << "acknowledged" << true << false << true;
    // Any status other than resolved keeps the row: "closed" can't be acknowledged but can still
    // be resolved, by a role that may do so.
    QTest::newRow("leader, unknown status") << "dept_leader" << "closed" << true << false << true;
    // Once a warning is resolved, the row goes for the admin too.
    QTest::newRow("admin, resolved") << "admin" << "resolved" << false << false << false;
}

void WeatherWarningPagesTest::actionButtons()
{
    QFETCH(QString, role);
    QFETCH(QString, status);
    QFETCH(bool, row);
    QFETCH(bool, acknowledge);
    QFETCH(bool, resolve);
    WeatherPages w(role);
    w.server.on("GET", "/api/weather/warnings/5",
                FakeResponse::json(detailAnswer(R"({"id":5,"weather_type":"rainstorm","status":")" + status.toUtf8() + R"("})")));
    auto* page = w.openSettled<WeatherWarningDetailPage>("/weather/warning/5");
    QVERIFY(page);
    QCOMPARE(!shown<QWidget>(page, "actionRow").isEmpty(), row);
    // Both accessors give null when their button does not exist, so the names below are read only
    // where a button is expected.
    QCOMPARE(page->acknowledgeButton() != nullptr, acknowledge);
    QCOMPARE(page->resolveButton() != nullptr, resolve);
    if (acknowledge)
        QCOMPARE(page->acknowledgeButton()->accessibleName(), QString("确认预警"));
    if (resolve)
        QCOMPARE(page->resolveButton()->accessibleName(), QString("解除预警"));
}

void WeatherWarningPagesTest::acknowledgeRefreshesTheFourQueries()
{
    // A dispatcher may both acknowledge and resolve, so the resolve button must still be there
    // after the acknowledgement.
    WeatherPages w("dispatcher");
    // The loaded record carries another id: the route's id is the one changed and reloaded.
    w.server.onSequence("GET", "/api/weather/warnings/5",
                        {FakeResponse::json(detailAnswer(R"({"id":77,"weather_type":"rainstorm","status":"active"})")),
                         FakeResponse::json(detailAnswer(R"({"id":77,"weather_type":"rainstorm","status":"acknowledged"})"))});
    w.server.on("GET", "/api/weather/warnings", FakeResponse::json(listAnswer({})));
    w.server.on("GET", "/api/weather/warnings/active", FakeResponse::json(listAnswer({})));
    w.server.on("GET", "/api/weather/dashboard", FakeResponse::json(R"({"code":200})"));
    // Something watches the lists and the dashboard, so their invalidation fetches at once.
    QObject watcher;
    w.store->watch(weatherWarningsProvider, &watcher, [] {});
    w.store->watch(activeWarningsProvider, &watcher, [] {});
    w.store->watch(weatherDashboardProvider, &watcher, [] {});
    auto* page = w.openSettled<WeatherWarningDetailPage>("/weather/warning/5");
    QVERIFY(page);
    // The first dashboard load has to be counted before the click; otherwise a late first load
    // could pass for the refresh.
    QVERIFY(w.waitUntil([&] { return w.server.count("GET", "/api/weather/dashboard") == 1; }));
    QTest::mouseClick(page->acknowledgeButton(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return infoRows(page).contains("状态 已确认"); }));
    // The path holds 5 from the route, not 77 from the record.
    QCOMPARE(w.server.count("POST", "/api/weather/warnings/5/acknowledge"), 1);
    // Exactly two reads: the one that opened the page and the one after the change. For the other
    // three queries at least two is enough.
    QCOMPARE(w.server.count("GET", "/api/weather/warnings/5"), 2);
    QVERIFY(w.waitUntil([&] {
        return w.server.count("GET", "/api/weather/warnings") >= 2 && w.server.count("GET", "/api/weather/warnings/active") >= 2
            && w.server.count("GET", "/api/weather/dashboard") >= 2;
    }));
    // The buttons follow the new status; nothing is said about a change that went through.
    QVERIFY(!page->acknowledgeButton());
    QVERIFY(page->resolveButton());
    QVERIFY(w.snacks.isEmpty());
}

void WeatherWarningPagesTest::changeThatFailsShowsItsMessage_data()
{
    QTest::addColumn<bool>("resolving");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body"); // an envelope when it starts with "{"
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("reloads");
    // Refused: often because someone else changed the warning first, so it is read again.
    QTest::newRow("acknowledge refused in the envelope") << false << 200 << QByteArray(R"({"code":400,"msg":"预警已确认"})")
                                                         << "预警已确认" << true;
    // The HTTP status is 403 here, but the body is an envelope, so this still counts as a refusal
    // with its own message and a reload. The kind of body decides, not the status.
    QTest::newRow("resolve refused in the envelope") << true << 403 << QByteArray(R"({"code":403,"msg":"无权解除预警"})")
                                                     << "无权解除预警" << true;
    // No answer from the application: nothing changed there, nothing is read again.
    QTest::newRow("acknowledge failed") << false << 503 << QByteArray("down") << "服务器响应异常(503)" << false;
}

void WeatherWarningPagesTest::changeThatFailsShowsItsMessage()
{
    QFETCH(bool, resolving);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    QFETCH(bool, reloads);
    const FakeResponse answer = body.startsWith('{') ? FakeResponse::json(body, status) : FakeResponse::text(body, status);
    WeatherPages w("admin");
    w.server.on("GET", "/api/weather/warnings/5",
                FakeResponse::json(detailAnswer(R"({"id":5,"weather_type":"rainstorm","status":"active"})")));
    // The wildcard covers both the acknowledge and the resolve path, so one answer serves every
    // data row.
    w.server.on("POST", "/api/weather/warnings/*", answer);
    auto* page = w.openSettled<WeatherWarningDetailPage>("/weather/warning/5");
    QVERIFY(page);
    // Meanwhile a colleague acknowledged it.
    w.server.on("GET", "/api/weather/warnings/5",
                FakeResponse::json(detailAnswer(R"({"id":5,"weather_type":"rainstorm","status":"acknowledged"})")));
    // Something watches the list, so its invalidation fetches at once.
    w.server.on("GET", "/api/weather/warnings", FakeResponse::json(listAnswer({})));
    QObject watcher;
    w.store->watch(weatherWarningsProvider, &watcher, [] {});
    QVERIFY(w.waitUntil([&] { return w.server.count("GET", "/api/weather/warnings") >= 1; }));
    w.settle();
    // The baseline is taken only after the first list load has arrived and the page has settled,
    // so a higher count later can only come from the click.
    const int listLoads = w.server.count("GET", "/api/weather/warnings");
    QTest::mouseClick(resolving ? page->resolveButton() : page->acknowledgeButton(), Qt::LeftButton);
    QVERIFY(w.snackReads(message));
    QCOMPARE(w.currentSnack()->durationMs(), 4000);
    if (reloads) {
        // Index 2 is the status, because this record has neither number nor measured value: type,
        // zone, status. value() gives an empty string when the rows are absent, so polling during
        // a reload is harmless.
        QVERIFY(w.waitUntil([&] { return infoRows(page).value(2) == QString("状态 已确认"); }));
        QVERIFY(!page->acknowledgeButton());
        QVERIFY(w.waitUntil([&] { return w.server.count("GET", "/api/weather/warnings") > listLoads; }));
    } else {
        w.settle();
        // The server would now answer "acknowledged", so a page that still reads active, with a
        // single GET counted, has not read the warning again.
        QCOMPARE(w.server.count("GET", "/api/weather/warnings/5"), 1);
        QCOMPARE(infoRows(page).value(2), QString("状态 活跃"));
    }
}

void WeatherWarningPagesTest::refreshReadsTheWarningAgain()
{
    WeatherPages w("driver");
    w.server.on("GET", "/api/weather/warnings/5",
                FakeResponse::json(detailAnswer(R"({"id":5,"weather_type":"rainstorm","status":"active"})")));
    auto* page = w.openSettled<WeatherWarningDetailPage>("/weather/warning/5");
    QVERIFY(page);
    // The answer changes only after the page has loaded, so the resolved status can reach the page
    // only through a new read.
    w.server.on("GET", "/api/weather/warnings/5",
                FakeResponse::json(detailAnswer(R"({"id":5,"weather_type":"rainstorm","status":"resolved"})")));
    auto* refresh = page->findChild<RefreshButton*>();
    QVERIFY(refresh);
    QTest::mouseClick(refresh, Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return infoRows(page).value(2) == QString("状态 已解除"); }));
    // The action row must go along with the status: a refresh renews the whole detail, not just
    // its rows.
    QVERIFY(!page->findChild<QWidget*>("actionRow"));
}

// The class with Q_OBJECT lives in this .cpp, so the moc output has to be included at the end,
// after the class is defined.
VARDELO_TEST_MAIN(WeatherWarningPagesTest)
#include "weather_warning_pages_test.moc"
