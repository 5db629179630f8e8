/*
 * Drives the admin configuration page against a fake server and checks what it shows, which keys
 * it lists, what a save posts, and how it gets through loading, refusal, failure and navigation.
 * ConfigFixture registers one GET and one POST answer, opens the page and reads back its inputs,
 * rows and posted body. A test replaces an answer before the request that should meet it, and a
 * FakeGate holds an answer back so that the state in between can be checked. Request counts are
 * the proof of what was fetched, served from the cache or never sent.
 */
#include "support/test_main.h"

#include "admin/admin_page_helpers.h"
#include "widgets/ui/async_view.h"

#include <QLineEdit>
#include <QPushButton>

using namespace admintest;

namespace {

// The value types are mixed on purpose: numbers, strings, a flag and a null. Three of the ten keys
// are editable, four are listed as rows, and three (weather_sensor_ids, db_migration_ver,
// weather_qweather_key) must stay hidden.
const QByteArray kConfigAnswer = R"({"fuel_unit_price":8.5,"site_name":"演示矿区","monthly_work_days":26,
    "weather_sensor_ids":"a,b","ai_web_search_enabled":"1","weather_latitude":41.2,"db_migration_ver":"12",
    "weather_qweather_key":"secret","attendance_enabled":true,"remark":null})";

// server.on() and server.requests() take the path with "/api", while the world's count() is given
// it without.
const QString kConfigPath = QStringLiteral("/api/admin/config");
const QString kSavePath = QStringLiteral("/api/admin/config/save");

// The page pointer is null until open() and is left dangling once the router pops the page, so a
// test that pops must call open() again before it uses input(), rows() or page.
struct ConfigFixture {
    AdminPageWorld w{QStringLiteral("admin")};
    ConfigPage* page = nullptr;

    // The configuration passes through ok() here, so a test hands in the bare object and not an
    // answer with "code" and "data". Both answers are in place before any page opens, so the first
    // GET finds one.
    explicit ConfigFixture(const QByteArray& config = kConfigAnswer)
    {
        w.server.on("GET", kConfigPath, FakeResponse::json(ok(config)));
        w.server.on("POST", kSavePath, FakeResponse::json(R"({"code":200,"msg":"已保存3项"})"));
    }

    // True only once the body shows data. A failing GET makes this run into the wait's limit and
    // return false, so tests that want the error state open the page through the world instead.
    bool open()
    {
        page = w.open<ConfigPage>("/admin/config");
        return page && w.waitUntil([this] { return page->bodyView()->state() == AsyncView::State::Data; });
    }

    // The inputs do not exist during the first load, so the result is null until the configuration
    // has arrived.
    QLineEdit* input(const char* key) const { return page->input(QString::fromLatin1(key)); }

    // The read-only rows as "key=value", top to bottom.
    QStringList rows() const
    {
        QStringList out;
        // The order is that of the widget tree, not of measured positions. Both label names must
        // stay in step with the page, because a row lacking either would be dereferenced as null.
        for (QWidget* row : page->findChildren<QWidget*>("configRow"))
            out << row->findChild<QLabel*>("configRowKey")->text() + "=" +
                       row->findChild<QLabel*>("configRowValue")->text();
        return out;
    }

    // The configuration of the only save so far.
    Json sent() const
    {
        // Any number of saves other than one gives a null Json, so a test that saves twice has to
        // clear the recorded requests in between.
        const auto posts = w.server.requests("POST", kSavePath);
        return posts.size() == 1 ? jr::parse(posts[0].body).value("config", Json()) : Json();
    }
};

QStringList visibleConfigTexts(QWidget* root)
{
    QStringList out;
    // isVisibleTo() asks whether the label would show if root did, so labels hidden inside the
    // page drop out whether or not the window itself is on screen. Texts of buttons and inputs are
    // not collected.
    for (QLabel* l : root->findChildren<QLabel*>())
        if (l->isVisibleTo(root))
            out << l->text();
    return out;
}

} // namespace

// Each test builds its own fixture or world, so the exact request counts below start from zero,
// for every data row too.
class ConfigPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsSettingsAndOtherKeys();
    void otherKeysHidden_data();
    void otherKeysHidden();
    void emptyAnswers_data();
    void emptyAnswers();
    void saveOnlyOnceLoaded();
    void saveSendsTrimmedKnownKeysAndKeepsTyping();
    void valuesAcceptedOrRefused_data();
    void valuesAcceptedOrRefused();
    void keyMissingFromAnswer();
    void saveFailure_data();
    void saveFailure();
    void returnStartsFromCachedConfiguration();
    void pageLeftWhileSaving();
    void rendersStates();
};

void ConfigPageTest::showsSettingsAndOtherKeys()
{
    ConfigFixture f;
    QVERIFY(f.open());
    const QStringList texts = visibleConfigTexts(f.page);
    for (const char* text : {"基础配置", "油价 (元/升)", "用于计算燃油成本，默认8.5", "月制度台班 (天)", "KPI利用率基准，默认26",
                             "缇波联网搜索", "1=开 0=关（知识库没查到时才联网，每次约 ¥0.005）", "当前所有配置项"})
        QVERIFY2(texts.contains(QString::fromUtf8(text)), text);
    QVERIFY(!texts.contains("暂无配置项"));
    // Numbers and flags are edited and listed as their text form.
    QCOMPARE(f.input("fuel_unit_price")->text(), QString("8.5"));
    QCOMPARE(f.input("monthly_work_days")->text(), QString("26"));
    QCOMPARE(f.input("ai_web_search_enabled")->text(), QString("1"));
    QCOMPARE(f.input("fuel_unit_price")->accessibleName(), QString("油价 (元/升)"));
    QCOMPARE(f.input("ai_web_search_enabled")->accessibleName(), QString("缇波联网搜索"));
    // The two inputs may have different parents, so their positions are mapped to the page before
    // they are compared.
    QVERIFY(f.input("fuel_unit_price")->mapTo(f.page, QPoint()).y() < f.input("monthly_work_days")->mapTo(f.page, QPoint()).y());
    // The rows keep the order of the answer, not the alphabet. Strings appear without quotes, and
    // the flag and the null as their JSON words.
    QCOMPARE(f.rows(), QStringList({"site_name=演示矿区", "weather_latitude=41.2", "attendance_enabled=true", "remark=null"}));
    QCOMPARE(f.page->saveButton()->text(), QString("保存"));
    QCOMPARE(f.page->saveButton()->accessibleName(), QString("保存"));
    QVERIFY(f.page->saveButton()->isEnabled());
}

// The editable keys are left out by exact name, "weather_sensor_" and "weather_qweather_" only as
// prefixes, and "migration" anywhere in the key. So "schemamigrationsx" is hidden while
// "old_weather_sensor_x" is shown.
void ConfigPageTest::otherKeysHidden_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("shown");
    QTest::newRow("known key") << "monthly_work_days" << false;
    QTest::newRow("sensor prefix") << "weather_sensor_" << false;
    QTest::newRow("qweather prefix") << "weather_qweather_host" << false;
    QTest::newRow("migration first") << "migration_done" << false;
    QTest::newRow("migration mid-word") << "schemamigrationsx" << false;
    QTest::newRow("weather_ alone") << "weather_station_name" << true;
    QTest::newRow("sensor not at start") << "old_weather_sensor_x" << true;
    QTest::newRow("near the known key") << "fuel_unit_price_old" << true;
}

void ConfigPageTest::otherKeysHidden()
{
    QFETCH(QString, key);
    QFETCH(bool, shown);
    // The answer holds this one key, so the list is either exactly one row or empty.
    ConfigFixture f(R"({")" + key.toUtf8() + R"(":"v"})");
    QVERIFY(f.open());
    QCOMPARE(f.rows(), shown ? QStringList{key + "=v"} : QStringList());
    // A section with nothing in it is left out, title included.
    QCOMPARE(visibleConfigTexts(f.page).contains("当前所有配置项"), shown);
    // The "no entries" text depends on the answer being empty, not on the list being empty: here a
    // key did arrive, even where it is hidden.
    QVERIFY(!visibleConfigTexts(f.page).contains("暂无配置项"));
}

// An answer without "data" must behave like one with an empty object: it counts as loaded, not as
// failed.
void ConfigPageTest::emptyAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("empty object") << QByteArray(R"({"code":200,"data":{}})");
    QTest::newRow("no data") << QByteArray(R"({"code":200})");
}

void ConfigPageTest::emptyAnswers()
{
    QFETCH(QByteArray, answer);
    AdminPageWorld w("leader");
    // The answer goes in unwrapped, since one of the rows has to lack "data" altogether; the
    // fixture would pass it through ok().
    w.server.on("GET", kConfigPath, FakeResponse::json(answer));
    auto* page = w.open<ConfigPage>("/admin/config");
    QVERIFY(w.waitUntil([&] { return page->bodyView()->state() == AsyncView::State::Data; }));
    const QStringList texts = visibleConfigTexts(page);
    QVERIFY(texts.contains("基础配置"));
    QVERIFY(texts.contains("暂无配置项"));
    QVERIFY(!texts.contains("当前所有配置项"));
    for (const char* key : {"fuel_unit_price", "monthly_work_days", "ai_web_search_enabled"})
        QCOMPARE(page->input(key)->text(), QString());
    QVERIFY(page->findChild<QLabel*>("configNoKeys")->mapTo(page, QPoint()).y() >
            page->input("ai_web_search_enabled")->mapTo(page, QPoint()).y());

    // Nothing typed and nothing the server holds: no save of nothing reported as saved.
    QVERIFY(page->saveButton()->isEnabled());
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.snacks.contains("没有需要保存的配置"); }));
    // Settling first gives a wrongly sent POST time to show up, without which a count of zero
    // would prove little.
    w.settle();
    QCOMPARE(w.count("POST", "/admin/config/save"), 0);
    QVERIFY(!w.snacks.contains("配置保存成功"));
}

// Follows one page through a held failure, a retry, an invalidation that fails, and a second
// visit. The save button may be enabled only while the inputs are on screen with loaded values.
void ConfigPageTest::saveOnlyOnceLoaded()
{
    AdminPageWorld w("dispatcher");
    const auto failure = FakeGate::create();
    // The gate keeps the answer back, so the loading state can be checked before the failure
    // arrives.
    w.server.on("GET", kConfigPath, FakeResponse::json(R"({"code":500})").heldBy(failure));
    auto* page = w.open<ConfigPage>("/admin/config");
    QCOMPARE(page->bodyView()->state(), AsyncView::State::Loading);
    QVERIFY(!page->saveButton()->isEnabled());
    QVERIFY(!page->input("fuel_unit_price"));
    failure->open();

    // The failure's message alone, with "重试"; still nothing to save.
    QVERIFY(w.waitUntil([&] { return page->bodyView()->state() == AsyncView::State::Error; }));
    // The answer has no "msg", so the page's own text stands in; the 403 further down brings a
    // message, which is shown instead.
    QCOMPARE(page->bodyView()->errorText(), QString("获取配置失败"));
    QVERIFY(!page->saveButton()->isEnabled());
    // The button is disabled, so this click must do nothing; the POST count of zero below confirms
    // it.
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    QCOMPARE(page->bodyView()->retryButton()->text(), QString("重试"));
    QVERIFY(page->bodyView()->retryButton()->isVisible());

    w.server.on("GET", kConfigPath, FakeResponse::json(ok(kConfigAnswer)));
    QTest::mouseClick(page->bodyView()->retryButton(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return page->bodyView()->state() == AsyncView::State::Data; }));
    QVERIFY(page->saveButton()->isEnabled());
    QCOMPARE(w.count("POST", "/admin/config/save"), 0);

    // A failure kept from an earlier visit is fetched again when the page opens.
    w.server.on("GET", kConfigPath, FakeResponse::json(R"({"code":403,"msg":"无权访问"})"));
    // The open page follows the provider: invalidating it is enough to fetch again and replace the
    // data with the error.
    w.store->invalidate(adminConfigProvider);
    QVERIFY(w.waitUntil([&] { return page->bodyView()->state() == AsyncView::State::Error; }));
    QCOMPARE(page->bodyView()->errorText(), QString("无权访问"));
    QVERIFY(!page->saveButton()->isEnabled()); // the inputs exist but are not on screen
    w.router->pop();
    w.settle();
    w.server.on("GET", kConfigPath, FakeResponse::json(ok(kConfigAnswer)));
    page = w.open<ConfigPage>("/admin/config");
    QVERIFY(w.waitUntil([&] { return page->bodyView()->state() == AsyncView::State::Data; }));
    // The four are the held failure, the retry, the invalidation and the second visit. A kept
    // success would have saved the last one, as returnStartsFromCachedConfiguration() shows.
    QCOMPARE(w.count("GET", "/admin/config"), 4);
}

void ConfigPageTest::saveSendsTrimmedKnownKeysAndKeepsTyping()
{
    ConfigFixture f;
    const auto saved = FakeGate::create();
    // Registering the path again replaces the fixture's answer; held back, it leaves time to look
    // at the button during the save.
    f.w.server.on("POST", kSavePath, FakeResponse::json(R"({"code":200,"msg":"已保存3项"})").heldBy(saved));
    QVERIFY(f.open());
    f.input("fuel_unit_price")->clear();
    QTest::keyClicks(f.input("fuel_unit_price"), " 7.95 ");
    f.input("ai_web_search_enabled")->setText("0");
    // Changed after the page has loaded, so only the reload that follows the save can bring this
    // answer.
    f.w.server.on("GET", kConfigPath,
                  FakeResponse::json(ok(R"({"fuel_unit_price":"7.95","monthly_work_days":26,"ai_web_search_enabled":"0",
                                            "site_name":"新矿区"})")));
    QTest::mouseClick(f.page->saveButton(), Qt::LeftButton);
    // Checked without waiting: the button has to change within the click itself, or a second click
    // could start another save.
    QCOMPARE(f.page->saveButton()->text(), QString("保存中..."));
    QVERIFY(!f.page->saveButton()->isEnabled());
    QTest::mouseClick(f.page->saveButton(), Qt::LeftButton); // no second save
    saved->open();

    QVERIFY(f.w.snackOn("配置保存成功", ColorRole::Success)); // not the server's "已保存3项"
    QCOMPARE(f.w.server.requests("POST", kSavePath).size(), 1);
    // The price loses its spaces, and the work days, a number in the answer, go out as the string
    // "26" although they were not touched.
    QCOMPARE(f.sent(), jr::parse(R"({"fuel_unit_price":"7.95","monthly_work_days":"26","ai_web_search_enabled":"0"})"));
    QVERIFY(f.w.waitUntil([&] { return f.rows() == QStringList{"site_name=新矿区"}; })); // reloaded
    QCOMPARE(f.w.count("GET", "/admin/config"), 2);
    // The reload brings "7.95" without spaces, yet the input keeps its own text: reloading
    // refreshes the rows, not the fields.
    QCOMPARE(f.input("fuel_unit_price")->text(), QString(" 7.95 ")); // what was typed stays
    QCOMPARE(f.page->saveButton()->text(), QString("保存"));
    QVERIFY(f.page->saveButton()->isEnabled());
    QVERIFY(!f.w.snacks.contains("已保存3项"));
}

// A price must be a plain decimal above 0, work days lie from 1 to 31 inclusive with fractions
// allowed, and the switch is exactly "0" or "1". Surrounding blanks are trimmed before the check,
// so " 1 " passes while "01" does not.
void ConfigPageTest::valuesAcceptedOrRefused_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal"); // empty: sent trimmed

    const QString price = "「油价 (元/升)」格式不正确";
    const QString days = "「月制度台班 (天)」格式不正确";
    const QString ai = "「缇波联网搜索」格式不正确";
    // A refusal written as {} becomes an empty QString, which the test reads as "accepted".
    struct Row {
        const char* name;
        const char* key;
        const char* typed;
        QString refusal;
    };
    const Row rows[] = {
        {"price decimal", "fuel_unit_price", "8.5", {}},
        {"price whole", "fuel_unit_price", "9", {}},
        {"price small", "fuel_unit_price", "0.01", {}},
        {"price padded", "fuel_unit_price", "\t7.2  ", {}},
        {"price zero", "fuel_unit_price", "0", price},
        {"price zero decimal", "fuel_unit_price", "0.00", price},
        {"price negative", "fuel_unit_price", "-1", price},
        {"price text", "fuel_unit_price", "八块五", price},
        {"price comma", "fuel_unit_price", "8,5", price},
        {"price exponent", "fuel_unit_price", "1e2", price},
        {"price trailing dot", "fuel_unit_price", "8.", price},
        {"price blank", "fuel_unit_price", "   ", price},
        {"days 26", "monthly_work_days", "26", {}},
        {"days lowest", "monthly_work_days", "1", {}},
        {"days highest", "monthly_work_days", "31", {}},
        {"days half", "monthly_work_days", "21.5", {}},
        {"days zero", "monthly_work_days", "0", days},
        {"days below one", "monthly_work_days", "0.5", days},
        {"days 32", "monthly_work_days", "32", days},
        {"days above 31", "monthly_work_days", "31.5", days},
        {"days empty", "monthly_work_days", "", days},
        {"days text", "monthly_work_days", "26天", days},
        {"ai on", "ai_web_search_enabled", "1", {}},
        {"ai off", "ai_web_search_enabled", "0", {}},
        {"ai padded", "ai_web_search_enabled", " 1 ", {}},
        {"ai two", "ai_web_search_enabled", "2", ai},
        {"ai true", "ai_web_search_enabled", "true", ai},
        {"ai leading zero", "ai_web_search_enabled", "01", ai},
        {"ai empty", "ai_web_search_enabled", "", ai},
    };
    for (const Row& r : rows)
        QTest::newRow(r.name) << QString(r.key) << QString::fromUtf8(r.typed) << r.refusal;
}

void ConfigPageTest::valuesAcceptedOrRefused()
{
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    ConfigFixture f;
    QVERIFY(f.open());
    // The other two inputs keep valid values from the fixture, so the outcome depends on this one
    // alone.
    f.page->input(key)->setText(typed);
    QTest::mouseClick(f.page->saveButton(), Qt::LeftButton);
    if (refusal.isEmpty()) {
        QVERIFY(f.w.snackOn("配置保存成功", ColorRole::Success));
        // The typed text is compared trimmed, so "\t7.2  " must arrive as "7.2". A key that was
        // not sent yields an empty string and fails.
        QCOMPARE(f.sent().value(jr::utf8(key), std::string()), jr::utf8(typed.trimmed()));
        QCOMPARE(f.sent().size(), std::size_t(3));
    } else {
        QVERIFY(f.w.snackOn(refusal, ColorRole::Danger));
        f.w.settle();
        QCOMPARE(f.w.count("POST", "/admin/config/save"), 0); // nothing of the three is sent
        QVERIFY(f.page->saveButton()->isEnabled());
        QCOMPARE(f.page->input(key)->text(), typed);
    }
}

void ConfigPageTest::keyMissingFromAnswer()
{
    // The server lacks the work days: left empty, the key is not sent, so the server keeps
    // its default; once typed it is sent like the others.
    ConfigFixture f(R"({"fuel_unit_price":"8.5","ai_web_search_enabled":0})");
    QVERIFY(f.open());
    QCOMPARE(f.input("monthly_work_days")->text(), QString());
    QTest::mouseClick(f.page->saveButton(), Qt::LeftButton);
    QVERIFY(f.w.snackOn("配置保存成功", ColorRole::Success));
    QCOMPARE(f.sent(), jr::parse(R"({"fuel_unit_price":"8.5","ai_web_search_enabled":"0"})"));

    // An invalid value of a missing key is refused like any other.
    f.w.server.clearRequests();
    f.input("monthly_work_days")->setText("40");
    QTest::mouseClick(f.page->saveButton(), Qt::LeftButton);
    QVERIFY(f.w.snackOn("「月制度台班 (天)」格式不正确", ColorRole::Danger));
    QCOMPARE(f.w.count("POST", "/admin/config/save"), 0);
    f.input("monthly_work_days")->setText("22");
    // A click on a disabled button is lost, so wait until the button can be pressed.
    QVERIFY(f.w.waitUntil([&] { return f.page->saveButton()->isEnabled(); }));
    QTest::mouseClick(f.page->saveButton(), Qt::LeftButton);
    QVERIFY(f.w.waitUntil([&] { return f.w.count("POST", "/admin/config/save") == 1; }));
    QCOMPARE(f.sent(), jr::parse(R"({"fuel_unit_price":"8.5","monthly_work_days":"22","ai_web_search_enabled":"0"})"));
}

// The server's message is used only when it has text; a missing and an empty one both fall back to
// the page's own.
void ConfigPageTest::saveFailure_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("message");
    QTest::newRow("server message") << QByteArray(R"({"code":403,"msg":"无权修改配置"})") << "无权修改配置";
    QTest::newRow("no message") << QByteArray(R"({"code":500})") << "保存失败";
    QTest::newRow("empty message") << QByteArray(R"({"code":400,"msg":""})") << "保存失败";
}

void ConfigPageTest::saveFailure()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, message);
    ConfigFixture f;
    f.w.server.on("POST", kSavePath, FakeResponse::json(answer));
    QVERIFY(f.open());
    f.input("monthly_work_days")->setText("25");
    QTest::mouseClick(f.page->saveButton(), Qt::LeftButton);
    QVERIFY(f.w.snackOn(message, ColorRole::Danger));
    f.w.settle();
    QCOMPARE(f.input("monthly_work_days")->text(), QString("25"));
    QCOMPARE(f.page->saveButton()->text(), QString("保存"));
    QVERIFY(f.page->saveButton()->isEnabled());
    QCOMPARE(f.w.count("GET", "/admin/config"), 1); // nothing changed, nothing reloaded

    // It can be saved again.
    f.w.server.on("POST", kSavePath, FakeResponse::json(R"({"code":200})"));
    QTest::mouseClick(f.page->saveButton(), Qt::LeftButton);
    QVERIFY(f.w.snackOn("配置保存成功", ColorRole::Success));
}

// Typing that was not saved ends with the page. The next visit builds its inputs from the cached
// answer, so 8.5 is back and no second GET is sent.
void ConfigPageTest::returnStartsFromCachedConfiguration()
{
    ConfigFixture f;
    QVERIFY(f.open());
    f.input("fuel_unit_price")->setText("100");
    f.w.router->pop();
    f.w.settle();
    QVERIFY(f.open());
    QCOMPARE(f.input("fuel_unit_price")->text(), QString("8.5"));
    QCOMPARE(f.w.count("GET", "/admin/config"), 1);
}

void ConfigPageTest::pageLeftWhileSaving()
{
    ConfigFixture f;
    const auto saved = FakeGate::create();
    f.w.server.on("POST", kSavePath, FakeResponse::json(R"({"code":200})").heldBy(saved));
    QVERIFY(f.open());
    QTest::mouseClick(f.page->saveButton(), Qt::LeftButton);
    QVERIFY(f.w.waitUntil([&] { return f.w.count("POST", "/admin/config/save") == 1; }));
    QPointer<QWidget> shown(f.page);
    f.w.router->pop();
    // Runs the pending deleteLater() now, so the page is really destroyed before the answer is let
    // through; the QPointer turning null proves it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!shown);
    saved->open();
    // Once saved, the cached configuration is stale: the next read fetches what the server
    // holds now.
    QVERIFY(f.w.waitUntil([&] {
        // The read is repeated inside the wait because the cache turns stale only after the save's
        // answer has been handled. The page is gone, so nothing else would ask for the value.
        f.w.store->read(adminConfigProvider);
        return f.w.count("GET", "/admin/config") == 2;
    }));
    f.w.settle();
    QVERIFY(f.w.snacks.isEmpty());
}

// The states a user may meet, as pictures in the test output (tests/admin's *.png).
void ConfigPageTest::rendersStates()
{
    ConfigFixture f;
    QVERIFY(f.open());
    f.w.snapshot("admin_config_loaded");
    f.w.server.on("GET", kConfigPath, FakeResponse::json(R"({"code":500})"));
    f.w.store->invalidate(adminConfigProvider);
    QVERIFY(f.w.waitUntil([&] { return f.page->bodyView()->state() == AsyncView::State::Error; }));
    f.w.snapshot("admin_config_failure");
    f.w.router->pop();
    f.w.settle();
    f.w.server.on("GET", kConfigPath, FakeResponse::json(ok("{}")));
    // The failure just shown is not reused, so this visit fetches the empty configuration.
    QVERIFY(f.open());
    QVERIFY(!f.w.snapshot("admin_config_empty").isEmpty());
}

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included below.
VARDELO_TEST_MAIN(ConfigPageTest)
#include "config_page_test.moc"
