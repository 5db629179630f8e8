/*
 * Checks how the fleet map panel turns markers into a browser address and what its button does
 * with that address. The encoding is tested directly on webMapAddress and mapMarkersJson, while
 * the other tests put a real panel into a shown window with a fake launcher that records what it
 * is given or fails on request. The page address is shared state in ApiConfig, set before a test
 * and reset after it. Snack bar texts are collected from the window's overlay host, so a test can
 * compare exactly what the user was told.
 */
#include "support/test_main.h"

#include "settings/api_config.h"
#include "support/fake_platform.h"
#include "widgets/fleet_map_panel.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/snack_bar.h"

#include <QAccessible>
#include <QLabel>
#include <QVBoxLayout>
#include <memory>

namespace {

// Configured by init and used again to build the expected addresses, so both sides of a comparison
// start from one page.
const QString kPage = QStringLiteral("https://maps.example.org/fleet/map_fleet.html");

// A shown window holding one panel, with the snack bars it shows recorded.
struct PanelWindow {
    // Declared before the window and so destroyed after it: the panel inside the window holds a
    // pointer to this platform's launcher.
    FakePlatform platform;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Owned by the window as its child, so it must not be deleted here.
    FleetMapPanel* panel;
    QStringList snacks;

    // Without a launcher the panel gets a null pointer, which it has to cope with. The snack bar
    // handler keeps `this`, so the object has to stay where it was built.
    explicit PanelWindow(bool withLauncher = true, FleetMapPanel::Mode mode = FleetMapPanel::Mode::Vehicles)
    {
        window->resize(480, 600);
        auto* layout = new QVBoxLayout(window.get());
        panel = new FleetMapPanel(withLauncher ? &platform.urlLauncher : nullptr, mode, window.get());
        layout->addWidget(panel);
        window->show();
        QObject::connect(OverlayHost::of(window.get())->snackBars(), &SnackBarQueue::shown, window.get(),
                         [this](const QString& text) { snacks << text; });
    }
    SnackBarQueue* snackBars() const { return OverlayHost::of(window.get())->snackBars(); }
};

} // namespace

class FleetMapPanelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { ApiConfig::setWebMapUrl(kPage); }
    // One test clears the address halfway through, so the reset keeps that from reaching the next
    // one.
    void cleanup() { ApiConfig::resetWebMapUrl(); }

    void addressCarriesTheMarkersEncoded_data();
    void addressCarriesTheMarkersEncoded();
    void buttonOpensTheAddressUnchanged();
    void failedOpeningIsReported_data();
    void failedOpeningIsReported();
    void countAndModeTexts();
    void heightIsFixedOrFills();
};

void FleetMapPanelTest::addressCarriesTheMarkersEncoded_data()
{
    QTest::addColumn<QList<MapMarker>>("markers");
    QTest::addColumn<QByteArray>("fragment");
    QTest::newRow("none: an empty array") << QList<MapMarker>{} << QByteArray("markers=%5B%5D");
    // Brackets and the other marks encodeURIComponent keeps stay; CJK, "%", blanks, quotes,
    // "#" and ":" are encoded.
    QTest::newRow("Chinese label with brackets")
        << QList<MapMarker>{{39.6215, -109.5, QStringLiteral("演A·00001(维修中) 50%"), QStringLiteral("#2980b9")}}
        << QByteArray("markers=%5B%7B%22lat%22%3A39.6215%2C%22lng%22%3A-109.5%2C%22label%22%3A%22%E6%BC%94A%C2%B700001"
                      "(%E7%BB%B4%E4%BF%AE%E4%B8%AD)%2050%25%22%2C%22color%22%3A%22%232980b9%22%7D%5D");
    // Whole numbers go out with a decimal part, 1 as 1.0, while 3.5 stays as it is. The objects
    // follow the list's order, joined by an encoded comma.
    QTest::newRow("two, in order")
        << QList<MapMarker>{{1, 2, "a", "#000000"}, {3.5, 4, "b!~*'", "#ffffff"}}
        << QByteArray("markers=%5B%7B%22lat%22%3A1.0%2C%22lng%22%3A2.0%2C%22label%22%3A%22a%22%2C%22color%22%3A%22%23000000%22%7D"
                      "%2C%7B%22lat%22%3A3.5%2C%22lng%22%3A4.0%2C%22label%22%3A%22b!~*'%22%2C%22color%22%3A%22%23ffffff%22%7D%5D");
}

void FleetMapPanelTest::addressCarriesTheMarkersEncoded()
{
    QFETCH(QList<MapMarker>, markers);
    QFETCH(QByteArray, fragment);
    const QUrl url = webMapAddress(kPage, markers);
    // Compared as encoded bytes, so a second round of encoding would show, for instance as %2525
    // where %25 belongs.
    QCOMPARE(url.toEncoded(), kPage.toUtf8() + '#' + fragment);
    // No sign-in token travels to the browser.
    QVERIFY(!url.toEncoded().contains("token"));
    // What the page reads back with decodeURIComponent is the JSON text.
    const QByteArray json = QByteArray::fromPercentEncoding(fragment.mid(int(qstrlen("markers="))));
    // The row's fragment is cut after the eight characters of its key and decoded, which ties the
    // hand-written text to the JSON function.
    QCOMPARE(json, mapMarkersJson(markers));
}

void FleetMapPanelTest::buttonOpensTheAddressUnchanged()
{
    PanelWindow w;
    const QList<MapMarker> markers{{39.6, 109.9, QStringLiteral("演A·00001(维修中)"), QStringLiteral("#2980b9")}};
    w.panel->setMarkers(markers);
    QTest::mouseClick(w.panel->openButton(), Qt::LeftButton);
    QTRY_COMPARE(w.platform.urlLauncher.launched.size(), 1);
    QCOMPARE(w.platform.urlLauncher.launched[0].toEncoded(), webMapAddress(kPage, markers).toEncoded());
    QVERIFY(w.snacks.isEmpty());

    // Without a configured page the file host's static page is opened.
    ApiConfig::setWebMapUrl(QString());
    // The setting changed after the panel was built, so address() has to read it at the time of
    // the call. The fragment with the markers is left out of the comparison.
    QCOMPARE(w.panel->address().toEncoded(QUrl::RemoveFragment), (ApiConfig::host() + "/map_fleet.html").toUtf8());
}

void FleetMapPanelTest::failedOpeningIsReported_data()
{
    QTest::addColumn<bool>("withLauncher");
    QTest::newRow("the launcher fails") << true;
    QTest::newRow("no launcher") << false;
}

// Both ways of failing must end in the same single message to the user, but only a launcher that
// fails also logs a warning.
void FleetMapPanelTest::failedOpeningIsReported()
{
    QFETCH(bool, withLauncher);
    PanelWindow w(withLauncher);
    w.platform.urlLauncher.fails = true;
    // Has to be set up before the click. ignoreMessage also fails the test if the warning never
    // comes, so the row without a launcher must not ask for it.
    if (withLauncher)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[FleetMapPanel\\] "));
    w.panel->setMarkers({{1, 2, "a", "#000000"}});
    QTest::mouseClick(w.panel->openButton(), Qt::LeftButton);
    QTRY_COMPARE(w.snacks, QStringList{"无法打开浏览器"});
    QVERIFY(w.snackBars()->current());
    QCOMPARE(w.snackBars()->current()->durationMs(), 4000);
}

void FleetMapPanelTest::countAndModeTexts()
{
    PanelWindow vehicles;
    // Depends on the label's object name; the result is used without a null check.
    const auto count = [](const PanelWindow& w) { return w.panel->findChild<QLabel*>("mapPanelCount")->text(); };
    // Read before any setMarkers call, so an untouched panel must already state a count of zero.
    QCOMPARE(count(vehicles), QString("0 辆车在线"));
    vehicles.panel->setMarkers({{1, 2, "a", "#000000"}, {3, 4, "b", "#000000"}});
    QCOMPARE(count(vehicles), QString("2 辆车在线"));

    // The mode decides the wording around the number: vehicles online, or reported positions.
    PanelWindow duty(true, FleetMapPanel::Mode::DutyReports);
    duty.panel->setMarkers({{1, 2, "a", "#000000"}});
    QCOMPARE(count(duty), QString("1 个报备位置"));

    // The button speaks its label to assistive tools.
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(vehicles.panel->openButton());
    QVERIFY(button);
    QCOMPARE(button->text(QAccessible::Name), QString("在浏览器中打开地图"));
    QCOMPARE(button->role(), QAccessible::Button);
}

void FleetMapPanelTest::heightIsFixedOrFills()
{
    PanelWindow w;
    w.panel->setPanelHeight(240);
    QTRY_COMPARE(w.panel->height(), 240);
    // An empty height lifts the fixed 240 again and lets the layout stretch the panel. Layout runs
    // through events, hence the retries.
    w.panel->setPanelHeight(std::nullopt);
    QTRY_VERIFY(w.panel->height() > 400); // fills the 600 px window but its margins
}

VARDELO_TEST_MAIN(FleetMapPanelTest)
#include "fleet_map_panel_test.moc"
