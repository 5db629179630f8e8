// The local weather: where it is asked for (the device's position by its permission, else the
// fallback position), that it never ends in an error, that a card shown anew and a sign-in ask
// afresh; the card's rows, texts and room; the weather chip.
#include "support/test_main.h"
#include "weather/weather_helpers.h"

#include "settings/api_config.h"
#include "theme/app_palette.h"
#include "theme/app_theme.h"
#include "providers/auth_provider.h"
#include "providers/local_weather_provider.h"
#include "providers/weather_provider.h"
#include "pages/home/widgets/local_weather_card.h"
#include "support/page_world.h"
#include "support/wait.h"
#include "widgets/ui/flow_layout.h"
#include "widgets/weather_chip.h"

#include <QPointer>
#include <QVBoxLayout>
#include <memory>

namespace {

using Permission = Geolocation::Permission;

// The temperatures are whole numbers on purpose: the row "real temperature" of neverEndsInAnError
// shows that an answer with 21.5 gives no weather at all.
const QByteArray kLocalAnswer = R"({"code":200,"data":{"city":"演示矿区","current":{"temp":12,"feelsLike":18,
    "humidity":40,"weatherDesc":"晴","weatherIcon":"qweather_100","windDesc":"西北风 4级"},
    "forecast":[{"dayLabel":"今天","weatherIcon":"qweather_100","tempMax":15,"tempMin":2},
                {"dayLabel":"明天","weatherIcon":"qweather_305","tempMax":9,"tempMin":-1}]}})";

// Differs from devicePosition() in both coordinates, so the position in a request tells which of
// the two was used.
const GeoPoint kMineArea{41.2, 108.5};

Geolocation::Position devicePosition()
{
    Geolocation::Position p;
    p.latitude = 39.5;
    p.longitude = 110.25;
    return p;
}

// A driver signed in, the local weather answered; the fallback is the mine area unless a test
// says otherwise.
struct LocalWorld : testsupport::AppWorld {
    QObject page;

    // The fallback is a process-wide setting, so a test that wants another one has to set it after
    // building this world. cleanup() resets it after each test.
    LocalWorld()
    {
        ApiConfig::setWeatherFallbackPosition(kMineArea);
        server.on("GET", "/api/weather/local", FakeResponse::json(kLocalAnswer));
    }
    bool startSignedIn() { return start({.role = "driver", .features = {registerWeatherFeature}}); }

    // Counts the requests that reached the server, whatever the answer was; a read that ends
    // without a position leaves it unchanged.
    int asked() const { return server.count("GET", "/api/weather/local"); }
    // Where the last request asked for, as "lat,lon".
    QString askedAt() const
    {
        // An empty text means that nothing was asked yet, which no expected position can equal.
        const auto sent = server.requests("GET", "/api/weather/local");
        return sent.isEmpty() ? QString() : sent.last().queryValue("lat") + u',' + sent.last().queryValue("lon");
    }
    // The first call starts the read, so the permission, position and answer of a test have to be
    // in place before it. The returned reference follows the state, and tests keep it across later
    // reads.
    const QueryState<std::optional<LocalWeather>>& watched()
    {
        return store->watch(localWeatherProvider, &page, [] {});
    }
    // Looks at the state again on each turn and then lets remaining work run. Right after
    // invalidate() the tests also wait for the request count, so that an old, finished state is
    // not taken for the new one.
    bool settled() { return waitUntil([this] { return !store->read(localWeatherProvider).isFetching(); }) && settle(); }
};

// Builds a weather without a server. The days may be 0 to 5, as the icon and label tables hold
// five entries; the icon parameter sets only the current weather. Day i gets a high of 15 - i and
// a low of -i, so the third day (i = 2) has 13 and -2.
LocalWeather weatherWith(int days, const QString& icon = QStringLiteral("qweather_100"))
{
    LocalWeather w;
    w.city = QStringLiteral("演示矿区");
    w.temp = 12;
    w.feelsLike = 18;
    w.humidity = 40;
    w.weatherDesc = QStringLiteral("晴");
    w.weatherIcon = icon;
    w.windDesc = QStringLiteral("西北风 4级");
    const char* icons[] = {"qweather_100", "qweather_305", "qweather_400", "qweather_101", "qweather_507"};
    const char* labels[] = {"今天", "明天", "周三", "周四", "周五"};
    for (int i = 0; i < days; ++i) {
        LocalForecast f;
        f.dayLabel = QString::fromUtf8(labels[i]);
        f.weatherIcon = QString::fromLatin1(icons[i]);
        f.tempMax = 15 - i;
        f.tempMin = -i;
        w.forecast << f;
    }
    return w;
}


} // namespace

class LocalWeatherTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test and each data row. Tests that build no LocalWorld, such as
    // withoutPlatformTheFallback, get their fallback from here.
    void init() { ApiConfig::setWeatherFallbackPosition(kMineArea); }
    // Both settings outlive a test. cardsAndChipsRender ends with the light palette active, and Qt
    // Test calls this even after a failure, so the next test still starts with the dark one.
    void cleanup()
    {
        ApiConfig::resetWeatherFallbackPosition();
        AppColors::setActive(AppPalette::darkGold());
    }
    void positionByPermission_data();
    void positionByPermission();
    void withoutPlatformTheFallback();
    void withoutAnyPositionNothingIsAsked();
    void neverEndsInAnError_data();
    void neverEndsInAnError();
    void cardShownAnewAsksAgain();
    void signInAndOutAskAgain();
    void cardRowsAndRoom();
    void cardKeepsItsRoomWhileLoadingAndNoneWithoutWeather();
    void cardsAndChipsRender();
    void chipColoursAndLabel();
};

// Each row gives the permission found, what it becomes after being asked for, and how the device
// then answers; the rest is what must follow. Any path that yields no position must end at the
// fallback.
void LocalWeatherTest::positionByPermission_data()
{
    QTest::addColumn<Permission>("permission");
    QTest::addColumn<std::optional<Permission>>("afterRequest");
    QTest::addColumn<QString>("device");   // "fix", "none" (time-out) or "fails"
    QTest::addColumn<int>("permissionRequests");
    QTest::addColumn<int>("positionRequests");
    QTest::addColumn<QString>("askedAt");
    const QString device = QStringLiteral("39.5,110.25");
    const QString fallback = QStringLiteral("41.2,108.5");
    // Empty: asking changes nothing, and the permission stays what it was.
    const std::optional<Permission> same;
    QTest::newRow("while in use") << Permission::WhileInUse << same << "fix" << 0 << 1 << device;
    QTest::newRow("always") << Permission::Always << same << "fix" << 0 << 1 << device;
    QTest::newRow("denied, then granted") << Permission::Denied << std::optional(Permission::WhileInUse) << "fix" << 1
                                          << 1 << device;
    QTest::newRow("denied, still denied") << Permission::Denied << same << "fix" << 1 << 0 << fallback;
    // The permission is still asked for once, as with a plain denial, but no position is requested
    // afterwards.
    QTest::newRow("denied forever") << Permission::DeniedForever << same << "fix" << 1 << 0 << fallback;
    // Not treated like a denial: here the permission is not even asked for.
    QTest::newRow("unable to determine") << Permission::UnableToDetermine << same << "fix" << 0 << 0 << fallback;
    QTest::newRow("no fix in time") << Permission::WhileInUse << same << "none" << 0 << 1 << fallback;
    QTest::newRow("platform failure") << Permission::Always << same << "fails" << 0 << 1 << fallback;
}

void LocalWeatherTest::positionByPermission()
{
    QFETCH(Permission, permission);
    QFETCH(std::optional<Permission>, afterRequest);
    QFETCH(QString, device);
    QFETCH(int, permissionRequests);
    QFETCH(int, positionRequests);
    QFETCH(QString, askedAt);
    LocalWorld w;
    FakeGeolocation& geo = w.platform.geolocation;
    geo.permission = permission;
    geo.afterRequest = afterRequest;
    // For "none" the position stays unset, which stands for a fix that did not come in time;
    // "fails" raises the failure flag instead. Both must lead to the fallback.
    if (device == u"fix")
        geo.position = devicePosition();
    geo.positionFails = device == u"fails";
    QVERIFY(w.startSignedIn());
    const auto& state = w.watched();
    QVERIFY(w.settled());
    QCOMPARE(geo.permissionRequests, permissionRequests);
    QCOMPARE(geo.positionRequests.size(), positionRequests);
    // Does nothing for rows without a position request; their count of 0 was checked just above.
    for (const FakeGeolocation::PositionRequest& r : geo.positionRequests) {
        // The wait for a fix is limited to 15 seconds (15000 ms), after which the weather is asked
        // for at the fallback.
        QCOMPARE(r.timeoutMs, 15000);
        QCOMPARE(r.accuracy, Geolocation::Accuracy::High);
        QCOMPARE(r.distanceFilterMeters, 0);
    }
    QCOMPARE(w.askedAt(), askedAt);
    // Nothing is told: the weather of wherever was asked.
    QVERIFY(state.hasValue() && state.value());
    QCOMPARE(state.value()->city, QString("演示矿区"));
}

void LocalWeatherTest::withoutPlatformTheFallback()
{
    // The snapshot tool runs the program without any platform.
    FakeServer server;
    server.on("GET", "/api/weather/local", FakeResponse::json(kLocalAnswer));
    QTemporaryDir dir;
    FakePlatform platform;
    AppContext::Options options = platform.contextOptions(server.origin(), dir.path());
    // The options are otherwise those of the fake platform, so the missing platform is the only
    // difference from the other tests.
    options.platform = nullptr;
    auto app = std::make_unique<AppContext>(options);
    // The store is given a plain pointer to the app, so the app is declared first and destroyed
    // last. The page, declared after both, goes before them.
    auto store = std::make_unique<Store>(app.get());
    QObject page;
    const auto& state = store->watch(localWeatherProvider, &page, [] {});
    QVERIFY(server.waitFor([&] { return !state.isFetching(); }));
    QVERIFY(state.hasValue() && state.value());
    // value(0) returns a default entry if nothing was sent, so the comparison fails instead of
    // reading past the end of the list.
    QCOMPARE(server.requests("GET", "/api/weather/local").value(0).queryValue("lat"), QString("41.2"));
    QCOMPARE(server.requests("GET", "/api/weather/local").value(0).queryValue("lon"), QString("108.5"));
    // Called while the store and the app still exist, before their destructors run at the end of
    // the test.
    testsupport::finishRequests(*app);
}

void LocalWeatherTest::withoutAnyPositionNothingIsAsked()
{
    LocalWorld w;
    // Must follow the construction of the world, whose constructor sets the mine area again.
    ApiConfig::setWeatherFallbackPosition(std::nullopt);
    w.platform.geolocation.permission = Permission::DeniedForever;
    QVERIFY(w.startSignedIn());
    // Has to be registered before the read starts. Qt Test also fails the test if the message
    // never comes, so this checks that the missing position is logged.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^\\[LocalWeather\\] 设备未给出位置，也未配置备用位置"));
    const auto& state = w.watched();
    QVERIFY(w.settled());
    QVERIFY(state.hasValue());
    // The state has a value, and that value is an empty optional: the read finished and found no
    // weather, which is neither an error nor still loading.
    QCOMPARE(state.value(), std::optional<LocalWeather>());
    QCOMPARE(w.asked(), 0);

    // A device position needs no fallback.
    w.platform.geolocation.permission = Permission::WhileInUse;
    w.platform.geolocation.position = devicePosition();
    w.store->invalidate(localWeatherProvider);
    // Waiting for the count as well as for the end of fetching makes sure that the second read,
    // not the first, is being looked at.
    QVERIFY(w.waitUntil([&] { return w.asked() == 1 && !state.isFetching(); }));
    QCOMPARE(w.askedAt(), QString("39.5,110.25"));
    QVERIFY(state.hasValue() && state.value());
}

// Answers of different kinds that give no usable weather: missing or refused data, a server error,
// a dropped connection and data of the wrong shape. All must look alike to the card.
void LocalWeatherTest::neverEndsInAnError_data()
{
    QTest::addColumn<FakeResponse>("answer");
    QTest::newRow("no data") << FakeResponse::json(R"({"code":200})");
    QTest::newRow("refused") << FakeResponse::json(R"({"code":400,"msg":"经纬度无效"})");
    QTest::newRow("server error") << FakeResponse::text("oops", 500);
    QTest::newRow("dropped") << FakeResponse::drop();
    QTest::newRow("without current") << FakeResponse::json(R"({"code":200,"data":{"city":"A"}})");
    // The temperature is expected as a whole number. 21.5 is neither rounded nor cut off; the
    // entire answer is given up.
    QTest::newRow("real temperature") << FakeResponse::json(R"({"code":200,"data":{"current":{"temp":21.5}}})");
    QTest::newRow("data a list") << FakeResponse::json(R"({"code":200,"data":[]})");
}

void LocalWeatherTest::neverEndsInAnError()
{
    QFETCH(FakeResponse, answer);
    LocalWorld w;
    w.server.on("GET", "/api/weather/local", answer);
    QVERIFY(w.startSignedIn());
    const auto& state = w.watched();
    QVERIFY(w.settled());
    QVERIFY(!state.hasError());
    QCOMPARE(state.value(), std::optional<LocalWeather>());
    // Shows that the empty value comes from the answer and not from a missing position. The number
    // of attempts is left open.
    QVERIFY(w.asked() >= 1);
}

void LocalWeatherTest::cardShownAnewAsksAgain()
{
    LocalWorld w;
    w.platform.geolocation.position = devicePosition();
    QVERIFY(w.startSignedIn());
    // The card starts the read itself through the store it is given; nothing in this test watches
    // the provider.
    QPointer<LocalWeatherCard> card = new LocalWeatherCard(w.store.get());
    QVERIFY(w.waitUntil([&] { return card->weather().has_value(); }));
    QCOMPARE(w.asked(), 1);
    QCOMPARE(w.platform.geolocation.positionRequests.size(), 1);

    // Gone from the screen: the value is dropped, and the next card asks with a new position.
    delete card;
    // Lets the store notice that the last watcher is gone. If the value were kept, the next card
    // would show it and the count would stay at 1.
    QVERIFY(w.settle());
    // Moves the device, so that the second request can be told from the first by its latitude as
    // well as by the count.
    w.platform.geolocation.position->latitude = 40.0;
    auto again = std::make_unique<LocalWeatherCard>(w.store.get());
    QVERIFY(w.waitUntil([&] { return again->weather().has_value(); }));
    QCOMPARE(w.asked(), 2);
    // A whole degree keeps its decimal place in the query: 40 is sent as "40.0".
    QCOMPARE(w.askedAt(), QString("40.0,110.25"));
    QCOMPARE(w.platform.geolocation.positionRequests.size(), 2);
}

void LocalWeatherTest::signInAndOutAskAgain()
{
    LocalWorld w;
    QVERIFY(w.startSignedIn());
    const auto& state = w.watched();
    QVERIFY(w.settled());
    QCOMPARE(w.asked(), 1);
    QCoro::waitFor(w.store->read(authProvider).logout());
    // The page keeps watching through the logout, so the query runs again by itself. The count of
    // 2 shows that the new read was really sent.
    QVERIFY(w.waitUntil([&] { return w.asked() == 2 && !state.isFetching(); }));
    // Kept on screen while it asks again; the new answer replaces it.
    QVERIFY(state.hasValue() && state.value());
}

void LocalWeatherTest::cardRowsAndRoom()
{
    QCOMPARE(LocalWeatherCard::infoLine(18, 40), QString("体感18°  湿度40%"));
    // Zero and negative numbers are shown like others; a humidity of 0 is not taken for a missing
    // value.
    QCOMPARE(LocalWeatherCard::infoLine(-5, 0), QString("体感-5°  湿度0%"));

    // Without a store the card asks for nothing and shows only what setWeather() gives it.
    LocalWeatherCard card(nullptr);
    QCOMPARE(card.objectName(), QString("localWeatherCard"));
    card.setWeather(weatherWith(2));
    QVERIFY(!card.isHidden());
    QCOMPARE(card.accessibleName(), QString("演示矿区，12°，晴"));

    // At most three forecast cells of 44: five days take the room of three, none takes none.
    card.setWeather(weatherWith(3));
    const int three = card.minimumSizeHint().width();
    card.setWeather(weatherWith(5));
    QCOMPARE(card.minimumSizeHint().width(), three);
    card.setWeather(weatherWith(1));
    // Each missing cell frees its full 44: one day is 88 narrower than three, and no day at all
    // 132 narrower.
    QCOMPARE(card.minimumSizeHint().width(), three - 2 * 44);
    card.setWeather(weatherWith(0));
    QCOMPARE(card.minimumSizeHint().width(), three - 3 * 44);
    QVERIFY(card.sizeHint().height() > 60);
}

void LocalWeatherTest::cardKeepsItsRoomWhileLoadingAndNoneWithoutWeather()
{
    LocalWorld w;
    // The request is received but never answered, which holds the card in its loading state for as
    // long as the checks need.
    w.server.on("GET", "/api/weather/local", FakeResponse::hang());
    QVERIFY(w.startSignedIn());
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    // With no margins and no spacing, the y of the widget below equals the height taken by the
    // card, and 0 means that the card takes no room.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* card = new LocalWeatherCard(w.store.get(), &host);
    auto* below = new QWidget(&host);
    below->setMinimumHeight(40);
    column->addWidget(card);
    column->addWidget(below, 1);
    host.resize(500, 300);
    host.show();
    // Loading: the card keeps its room, empty, so what lies below does not jump when it arrives.
    QVERIFY(w.waitUntil([&] { return w.asked() == 1; }));
    // The request can arrive before the layout has placed the widgets, so the reserved height is
    // read only once the lower widget has moved down.
    QVERIFY(w.waitUntil([&] { return card->isVisible() && below->y() > 0; }));
    QVERIFY(card->isWaiting());
    QVERIFY(!card->weather());
    const int reserved = below->y();
    QCOMPARE(reserved, card->sizeHint().height());
    // An answer: the card above, in the room it kept.
    w.server.on("GET", "/api/weather/local", FakeResponse::json(kLocalAnswer));
    // The first request still hangs. Only a new read picks up the answer that has just been set.
    w.store->invalidate(localWeatherProvider);
    QVERIFY(w.waitUntil([&] { return card->weather().has_value(); }));
    QVERIFY(card->isVisible());
    QVERIFY(!card->isWaiting());
    QCOMPARE(below->y(), reserved);
    // None: no room again.
    w.server.on("GET", "/api/weather/local", FakeResponse::json(R"({"code":200})"));
    w.store->invalidate(localWeatherProvider);
    // Hiding the card and laying out the column again may not happen in the same step, so both are
    // awaited together.
    QVERIFY(w.waitUntil([&] { return !card->isVisible() && below->y() == 0; }));
}

void LocalWeatherTest::cardsAndChipsRender()
{
    applyAppTheme();
    // Pairs an icon with a number of forecast days, covering none, fewer than three and more than
    // three. The last icon is an emoji and not an icon name. The sunny entry has to stay first, as
    // the colour check below looks at the first card.
    const QList<std::pair<QString, int>> cards{{"qweather_100", 3}, {"qweather_305", 5}, {"qweather_302", 0},
                                               {"qweather_999", 2}, {"🌡️", 1}};
    for (const AppPalette* palette : {&AppPalette::darkGold(), &weathertest::lightPalette()}) {
        // The palette is switched before the theme is applied and the widgets are built, so that
        // nothing on the sheet is made under the previous one.
        AppColors::setActive(*palette);
        applyAppTheme();
        // Created anew in each pass; its destructor deletes the cards and chips before the next
        // palette is set.
        QWidget sheet;
        sheet.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&sheet);
        for (const auto& [icon, days] : cards) {
            auto* card = new LocalWeatherCard(nullptr, &sheet);
            card->setWeather(weatherWith(days, icon));
            column->addWidget(card);
        }
        auto* chips = new QWidget(&sheet);
        auto* flow = new FlowLayout(chips, 6, 4);
        flow->addWidget(new WeatherChip("device_thermostat", "-3.5°C"));
        flow->addWidget(new WeatherChip("air", "68.4km/h", QStringLiteral("暴风"), PaletteColor(QColor("#90B8D0"))));
        flow->addWidget(new WeatherChip("water_drop", "31%", std::nullopt, PaletteColor(ColorRole::Info)));
        flow->addWidget(new WeatherChip("visibility", "4.2km", QStringLiteral("能见度")));
        column->addWidget(chips);
        sheet.resize(460, 660);
        sheet.show();
        // Grabbing waits until the window is really on screen, when the layout has given the cards
        // their places.
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        const QImage image = sheet.grab().toImage();
        // The palette's id is part of the name, so the second picture does not overwrite the
        // first.
        const QString path = testsupport::outputDir() + QStringLiteral("/local_weather_cards_%1.png").arg(palette->id);
        QVERIFY(image.save(path));
        // The dark palette's sunny card is the clear sky's blue, the light one the overview card's.
        auto* first = sheet.findChild<LocalWeatherCard*>();
        // A point 3 in from the left edge of the box and halfway down, so it lies past the edge
        // and before the card's contents. mapTo() turns it into coordinates of the sheet, which is
        // what the image shows.
        const QPoint inside = first->mapTo(&sheet, first->boxRect().topLeft() + QPoint(3, first->boxRect().height() / 2));
        const QColor fill = image.pixelColor(inside);
        // Limits are compared instead of exact colours, which leaves room for gradients. In the
        // dark case red 30 with blue 80 passes (80 > 70), red 50 with blue 85 does not (85 < 90).
        if (palette->isLight())
            QVERIFY2(fill.lightness() > 150, qPrintable(fill.name()));
        else
            QVERIFY2(fill.blue() > fill.red() + 40, qPrintable(fill.name()));
    }
}

void LocalWeatherTest::chipColoursAndLabel()
{
    const WeatherChip plain("air", "12.0km/h");
    // Without a colour of its own the icon takes the secondary text colour of the active palette.
    QCOMPARE(plain.iconColor(), AppColors::text2());
    QCOMPARE(plain.label(), std::optional<QString>());
    QCOMPARE(plain.accessibleName(), QString("12.0km/h"));
    const WeatherChip labelled("air", "12.0km/h", QStringLiteral("微风"), PaletteColor(QColor("#90B8D0")));
    QCOMPARE(labelled.iconColor(), QColor("#90B8D0"));
    // The accessible name joins value and label with a blank; without a label it is the value
    // alone, with no blank behind it.
    QCOMPARE(labelled.accessibleName(), QString("12.0km/h 微风"));
    // A label makes the chip wider but not taller, so chips with and without one line up in a row.
    QVERIFY(labelled.sizeHint().width() > plain.sizeHint().width());
    QCOMPARE(labelled.sizeHint().height(), plain.sizeHint().height());
}

VARDELO_TEST_MAIN(LocalWeatherTest)
#include "local_weather_test.moc"
