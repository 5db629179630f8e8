/*
 * Drives a real TrendView in a shown window against a fake server and checks what the user sees
 * and which requests go out. TrendWorld serves three vehicles built from one fixture: one answer
 * without a vehicle_id for the overview, and one for each vehicle on its own. A test may change
 * these answers, then calls open(), acts by clicks, keys or direct calls, and waits with shows()
 * before it looks at the result. Counting requests by vehicle_id is how the tests tell a cached
 * page from a fetched one. The store outlives a window, so opening again gives a new view on the
 * same store.
 */
#include "support/test_main.h"

#include "theme/app_theme.h"
#include "pages/ledger/trend_overview.h"
#include "pages/ledger/trend_view.h"
#include "providers/ledger_provider.h"
#include "repair/repair_helpers.h"
#include "state/store.h"
#include "support/service_world.h"
#include "widgets/charts/simple_bar_chart.h"
#include "widgets/charts/trend_chart.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/chip_row.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/refresh_control.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

using namespace repairtest;

namespace {

// The ledger fixture's trend answer, changed by `edit` (its "data" array).
QByteArray trendViewAnswer(const std::function<void(Json& vehicles)>& edit = {})
{
    QFile f(testsupport::fixturePath(QStringLiteral("ledger/trend.json")));
    // Without the fixture no test here has anything to show, so the whole run stops instead of
    // failing case by case.
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture ledger/trend.json");
    Json answer = Json::parse(f.readAll().toStdString());
    // A default-constructed std::function is false, so a call without an argument returns the
    // fixture's data unchanged.
    if (edit)
        edit(answer["data"]);
    return QByteArray::fromStdString(answer.dump());
}

// Three vehicles from the fixture's one: 11 flagged (as in the fixture), 12 a truck crane in
// kilometres, 13 quiet with a month of nothing between large months.
void trendViewThreeVehicles(Json& vehicles)
{
    // Copying a Json value is deep, so the edits below do not touch vehicle 11. Both copies are
    // taken before anything is appended, and the order 11, 12, 13 decides the order of the cards.
    Json crane = vehicles[0];
    crane["vehicle_id"] = 12;
    crane["plate_number"] = "蒙K·C202";
    crane["vehicle_type"] = "随车吊";
    // Only the flag is cleared; the other alert fields keep the fixture's values. This leaves
    // vehicle 11 as the sole one that can raise the banner.
    crane["alerts"]["has_rising_alert"] = false;
    // The months get 30, 31, 32 and so on. The fuel test looks for the 30.0 of the first month.
    for (size_t i = 0; i < crane["data"].size(); ++i)
        crane["data"][i]["km_fuel_consumption"] = 30.0 + double(i);
    Json quiet = vehicles[0];
    quiet["vehicle_id"] = 13;
    quiet["plate_number"] = "蒙K·D303";
    quiet["alerts"]["has_rising_alert"] = false;
    // Index 6 is the seventh month. The render test reads the same index from the line series and
    // from the bars, so the two places must change together.
    for (const char* key : {"fuel_cost", "repair_cost", "parts_cost", "total_cost", "revenue", "profit",
                            "hourly_fuel_consumption", "work_days", "total_hours"})
        quiet["data"][6][key] = 0;
    vehicles.push_back(crane);
    vehicles.push_back(quiet);
}

// The answer for one vehicle is still an array, as it is for all of them. Starting from an
// explicit array matters when no id matches: a default Json would be written as null and not as
// [].
Json trendViewOnly(const Json& vehicles, qint64 id)
{
    Json out = Json::array();
    for (const Json& v : vehicles)
        if (v["vehicle_id"].get<qint64>() == id)
            out.push_back(v);
    return out;
}

struct TrendWorld : testsupport::StoreWorld {
    std::unique_ptr<QWidget> window;
    // Not owned here: the window deletes the view as its child. A second open() therefore leaves
    // earlier copies of this pointer dangling.
    TrendView* view = nullptr;

    TrendWorld()
    {
        registerLedgerFeature(store);
        // The render test picks its palette before it creates a TrendWorld, so that this call
        // comes after the choice.
        applyAppTheme();
        // All vehicles: three; each vehicle alone on its own key.
        Json vehicles = Json::parse(trendViewAnswer(trendViewThreeVehicles).toStdString())["data"];
        serveAll(vehicles);
        for (qint64 id : {11, 12, 13})
            serveVehicle(id, QByteArray::fromStdString(
                                 Json{{"code", 200}, {"data", trendViewOnly(vehicles, id)}}.dump()));
    }
    // Open requests are finished while the view still exists. The window then goes before the base
    // class, whose store the view was built on.
    ~TrendWorld()
    {
        testsupport::finishRequests(*env.ctx);
        window.reset();
    }

    // Answers requests that have no answer of their own for their vehicle_id. Calling it again
    // replaces the answer, which the banner test does after the constructor has set the default.
    void serveAll(const Json& vehicles)
    {
        server.on("GET", "/api/ledger/trend",
                  FakeResponse::json(QByteArray::fromStdString(Json{{"code", 200}, {"data", vehicles}}.dump())));
    }
    // The match is on vehicle_id only. The year plays no part, so a request for 2024 gets the same
    // figures as one for 2025, and tests about the year must look at the request itself.
    void serveVehicle(qint64 id, const QByteArray& body)
    {
        server.on("GET", "/api/ledger/trend", FakeResponse::json(body), {{"vehicle_id", QString::number(id)}});
    }

    // Builds a new window and drops the previous one together with its view. Answers must be in
    // place before the call, because the first request follows from opening the view.
    TrendView* open(const QString& year = QStringLiteral("2025"), QSize size = QSize(900, 800))
    {
        window = std::make_unique<QWidget>();
        window->setProperty("bg", "bg");
        // The render test compares a pixel near the bottom edge with the palette's background, so
        // the bare window has to paint its styled background.
        window->setAttribute(Qt::WA_StyledBackground);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        auto* chip = new QLabel(year + QStringLiteral("年"));
        // The error test looks the chip up by this name, starting from the window, to show that it
        // stays visible.
        chip->setObjectName(QStringLiteral("yearChip"));
        view = new TrendView(store, year, chip, window.get());
        column->addWidget(view);
        window->resize(size);
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
        return view;
    }

    // Requests for one key: vehicle -1 for all vehicles.
    int requests(qint64 vehicle = -1) const
    {
        // Counts since the world was created, over all years and over every window opened so far.
        // An absolute count in a test therefore includes the first load.
        int n = 0;
        for (const FakeRequest& r : server.requests("GET", "/api/ledger/trend")) {
            const QString v = r.queryValue(QStringLiteral("vehicle_id"));
            if (vehicle < 0 ? v.isEmpty() : v == QString::number(vehicle))
                ++n;
        }
        return n;
    }

    // The state alone can still belong to the page before the last step, so the current key must
    // also have no request under way. The key is read anew on each poll and follows a tap or a
    // change of year. A timeout returns false, which is why the calls sit inside QVERIFY.
    bool shows(AsyncView::State state)
    {
        return server.waitFor([&] {
            return view->body()->state() == state && !store.read(vehicleTrendProvider(view->currentKey())).isFetching();
        });
    }


    // Clicks the card of `vehicleId` in the overview.
    void tapCard(qint64 vehicleId)
    {
        TrendOverviewList* list = view->overview();
        // The banner, when there is one, takes a row of its own, so a card is found by its vehicle
        // id and not by a fixed row.
        for (int row = 0; row < list->trendModel()->rowCount(); ++row) {
            const QModelIndex index = list->trendModel()->index(row);
            if (index.data(TrendOverviewModel::IsBannerRole).toBool()
                || index.data(TrendOverviewModel::VehicleIdRole).toLongLong() != vehicleId)
                continue;
            // The click needs viewport coordinates, and visualRect only gives a point inside the
            // viewport once the row has been scrolled into sight.
            list->scrollTo(index);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
            return;
        }
        // QFAIL records the failure and returns from this helper only; the calling test goes on to
        // its next line.
        QFAIL("no card of that vehicle");
    }

    QString snapshot(const QString& name) const
    {
        const QString path = QDir(testsupport::outputDir()).filePath(name + QStringLiteral(".png"));
        window->grab().save(path);
        return path;
    }
};

} // namespace

class TrendViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QTest runs this after each test function and data row, so the light palette of one render
    // row does not reach the next test.
    void cleanup() { AppColors::setActive(AppPalette::darkGold()); }
    void bannerOnlyWhenAVehicleIsFlagged_data();
    void bannerOnlyWhenAVehicleIsFlagged();
    void cardTapOpensTheDetailAndBackUsesTheCache();
    void fuelDimensionOfAKilometreVehicle();
    void dimensionAndVehicleSurviveAsTheySay();
    void emptyAnswerForAChosenVehicleKeepsBack();
    void errorShowsTheMessageAloneWithoutRefresh();
    void refreshRefetchesTheCurrentKeyOnly();
    void overviewKeepsItsPlace();
    void rendersOverviewAndDetailInDarkAndLight_data();
    void rendersOverviewAndDetailInDarkAndLight();
};

void TrendViewTest::bannerOnlyWhenAVehicleIsFlagged_data()
{
    QTest::addColumn<bool>("flagged");
    QTest::newRow("one flagged") << true;
    QTest::newRow("none flagged") << false;
}

void TrendViewTest::bannerOnlyWhenAVehicleIsFlagged()
{
    QFETCH(bool, flagged);
    TrendWorld w;
    Json vehicles = Json::parse(trendViewAnswer(trendViewThreeVehicles).toStdString())["data"];
    // The flag is written in both cases and does not rely on the fixture. The other two vehicles
    // are already unflagged, so vehicle 11 alone decides.
    vehicles[0]["alerts"]["has_rising_alert"] = flagged;
    w.serveAll(vehicles);
    w.open();
    QVERIFY(w.shows(AsyncView::State::Data));
    QCOMPARE(w.view->overview()->isVisible(), true);
    QCOMPARE(w.view->backButton()->isVisible(), false);

    const TrendOverviewModel* model = w.view->overview()->trendModel();
    QCOMPARE(model->hasBanner(), flagged);
    // The banner is an extra row above the three cards: 4 rows with it and 3 without. This is also
    // why row 0 means something different in the two cases.
    QCOMPARE(model->rowCount(), 3 + (flagged ? 1 : 0));
    const QModelIndex first = model->index(0);
    QCOMPARE(first.data(TrendOverviewModel::IsBannerRole).toBool(), flagged);
    if (flagged)
        QCOMPARE(first.data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("蒙K·A101 (矿用卡车) 连续4个月上涨"));
    else
        QCOMPARE(first.data(Qt::DisplayRole).toString(), QStringLiteral("蒙K·A101 (矿用卡车)"));

    // Screen readers read each card by its vehicle.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(w.view->overview());
    QVERIFY(list);
    QStringList names;
    for (int i = 0; i < list->childCount(); ++i)
        if (QAccessibleInterface* child = list->child(i))
            names << child->text(QAccessible::Name);
    QVERIFY2(names.contains(QStringLiteral("蒙K·C202 (随车吊)")), qPrintable(names.join('|')));
}

void TrendViewTest::cardTapOpensTheDetailAndBackUsesTheCache()
{
    TrendWorld w;
    w.open();
    QVERIFY(w.shows(AsyncView::State::Data));
    QCOMPARE(w.requests(), 1);

    w.tapCard(12);
    // The choice is made by the click itself, so it is checked before any answer has arrived.
    QCOMPARE(w.view->chosenVehicle(), std::optional<qint64>(12));
    QVERIFY(w.server.waitFor([&] { return w.requests(12) == 1; }));
    const QList<FakeRequest> sent = w.server.requests("GET", "/api/ledger/trend");
    QCOMPARE(sent.last().queryValue("vehicle_id"), QStringLiteral("12"));
    QCOMPARE(sent.last().queryValue("year"), QStringLiteral("2025"));
    QVERIFY(w.shows(AsyncView::State::Data));
    QVERIFY(w.view->backButton()->isVisible());
    QCOMPARE(w.view->trendChart()->series().first().name, QStringLiteral("总成本"));

    QTest::mouseClick(w.view->backButton(), Qt::LeftButton);
    w.settle();
    QCOMPARE(w.view->chosenVehicle(), std::nullopt);
    QCOMPARE(w.view->body()->state(), AsyncView::State::Data); // at once, from the cache
    QVERIFY(w.view->overview()->isVisible());
    // The count covers vehicles, not rows, so the banner for vehicle 11 does not add to it.
    QCOMPARE(w.view->overview()->trendModel()->trends().size(), 3);
    // Still the one request from opening: going back reads the stored answer for all vehicles and
    // does not ask again.
    QCOMPARE(w.requests(), 1);
}

void TrendViewTest::fuelDimensionOfAKilometreVehicle()
{
    TrendWorld w;
    w.open();
    QVERIFY(w.shows(AsyncView::State::Data));
    w.tapCard(12);
    QVERIFY(w.shows(AsyncView::State::Data));
    QTest::mouseClick(w.view->dimensionChips()->chip(1), Qt::LeftButton);
    QCOMPARE(w.view->dimension(), 1);
    const QList<TrendSeries> series = w.view->trendChart()->series();
    QCOMPARE(series.size(), 1);
    QCOMPARE(series[0].name, QStringLiteral("百公里油耗 L/100km"));
    QCOMPARE(series[0].values.first(), 30.0);
    // Checked straight after the click, with no wait between, because the animation would run out
    // during one.
    QCOMPARE(w.view->trendChart()->plotView()->animation()->state(), QAbstractAnimation::Running);

    QStringList titles;
    for (SimpleBarChart* chart : w.view->findChildren<SimpleBarChart*>())
        titles << chart->chartTitle();
    QCOMPARE(titles.size(), 9);
    // The same position as in the list of bar charts the rules return, so the widgets must be
    // created in that order.
    QCOMPARE(titles[6], QStringLiteral("百公里油耗"));
}

void TrendViewTest::dimensionAndVehicleSurviveAsTheySay()
{
    TrendWorld w;
    w.open();
    QVERIFY(w.shows(AsyncView::State::Data));
    w.tapCard(11);
    QVERIFY(w.shows(AsyncView::State::Data));
    w.view->dimensionChips()->chip(2)->click();
    QCOMPARE(w.view->trendChart()->series().first().name, QStringLiteral("总工时 h"));

    // Back and into another vehicle: the dimension stays.
    w.view->backButton()->click();
    // The overview has to be back on screen before the next card can be clicked.
    w.settle();
    w.tapCard(13);
    QVERIFY(w.shows(AsyncView::State::Data));
    QCOMPARE(w.view->dimension(), 2);
    QCOMPARE(w.view->dimensionChips()->currentIndex(), 2);
    QCOMPARE(w.view->trendChart()->series().first().name, QStringLiteral("总工时 h"));

    // A new year keeps the vehicle and the dimension, and asks for that vehicle in that year.
    w.view->setYear(QStringLiteral("2024"));
    QVERIFY(w.shows(AsyncView::State::Data));
    QCOMPARE(w.view->chosenVehicle(), std::optional<qint64>(13));
    QCOMPARE(w.view->dimension(), 2);
    // The figures are the same for both years, so only the year in the last request shows that the
    // new one was asked for.
    QCOMPARE(w.server.requests("GET", "/api/ledger/trend").last().queryValue("year"), QStringLiteral("2024"));

    // A view made afresh (the page left and came back) starts with all vehicles and cost.
    w.open();
    // Vehicle and dimension belong to the view and not to the store, which is the same one as
    // before; a new view therefore starts at its defaults.
    QCOMPARE(w.view->chosenVehicle(), std::nullopt);
    QCOMPARE(w.view->dimension(), 0);
}

void TrendViewTest::emptyAnswerForAChosenVehicleKeepsBack()
{
    TrendWorld w;
    // Replaces the constructor's answer for vehicle 13 alone; the overview still lists that
    // vehicle, so its card can be tapped.
    w.serveVehicle(13, R"({"code":200,"data":[]})");
    w.open();
    QVERIFY(w.shows(AsyncView::State::Data));
    w.tapCard(13);
    // An empty list is a successful answer. The body is in its Data state and the view shows the
    // empty text within it.
    QVERIFY(w.shows(AsyncView::State::Data));
    QVERIFY(w.view->emptyState()->isVisible());
    QCOMPARE(w.view->emptyState()->text(), QStringLiteral("暂无 2025 年趋势数据"));
    QVERIFY(w.view->emptyState()->findChild<QLabel*>(QString(), Qt::FindChildrenRecursively));
    // Without the button the user would be stuck on a vehicle that has nothing to show.
    QVERIFY(w.view->backButton()->isVisible());
    w.view->backButton()->click();
    w.settle();
    QVERIFY(w.view->overview()->isVisible());
}

void TrendViewTest::errorShowsTheMessageAloneWithoutRefresh()
{
    TrendWorld w;
    // The failure is carried by the code in the JSON body, and the msg beside it is the text the
    // user gets to read.
    w.server.on("GET", "/api/ledger/trend", FakeResponse::json(R"({"code":500,"msg":"趋势计算中，请稍后"})"));
    w.open();
    QVERIFY(w.shows(AsyncView::State::Error));
    QCOMPARE(w.view->body()->errorText(), QStringLiteral("趋势计算中，请稍后"));
    QVERIFY(!w.view->body()->retryButton()->isVisible());
    QVERIFY(!w.view->refreshButton()->isVisible());
    QVERIFY(w.window->findChild<QLabel*>(QStringLiteral("yearChip"))->isVisible());

    QTest::keyClick(w.view, Qt::Key_F5);
    // The hidden button is only one way to refresh. The key and the direct call must do nothing
    // either, so the count stays at 1.
    w.view->refresh();
    w.settle();
    QCOMPARE(w.requests(), 1);
}

void TrendViewTest::refreshRefetchesTheCurrentKeyOnly()
{
    TrendWorld w;
    w.open();
    QVERIFY(w.shows(AsyncView::State::Data));
    w.tapCard(12);
    QVERIFY(w.shows(AsyncView::State::Data));
    QCOMPARE(w.requests(12), 1);

    w.view->refreshButton()->click();
    // The first load of vehicle 12 was request 1, so the button makes 2 and F5 makes 3. The counts
    // for the other keys below must not move.
    QVERIFY(w.server.waitFor([&] { return w.requests(12) == 2; }));
    QTest::keyClick(w.view, Qt::Key_F5);
    QVERIFY(w.server.waitFor([&] { return w.requests(12) == 3; }));
    QVERIFY(w.shows(AsyncView::State::Data));
    QCOMPARE(w.requests(), 1);
    QCOMPARE(w.requests(11), 0);

    w.view->backButton()->click();
    w.settle();
    // Refreshing a vehicle did not mark the overview's answer as stale: going back still needs no
    // second request.
    QCOMPARE(w.requests(), 1);
}

void TrendViewTest::overviewKeepsItsPlace()
{
    TrendWorld w;
    w.open(QStringLiteral("2025"), QSize(600, 420));
    QVERIFY(w.shows(AsyncView::State::Data));
    QScrollBar* bar = w.view->overview()->verticalScrollBar();
    // In a taller window the three cards could fit, and the position would be 0 before and after
    // whatever the view did. This makes sure there is something to scroll.
    QVERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    const int place = bar->value();

    // A refresh that brings the same list.
    w.view->refreshButton()->click();
    // Waits for the second request first. shows() could otherwise pass on the old data before the
    // refresh has begun.
    QVERIFY(w.server.waitFor([&] { return w.requests() == 2; }));
    QVERIFY(w.shows(AsyncView::State::Data));
    w.settle();
    QCOMPARE(bar->value(), place);

    // Into the last vehicle and back.
    w.tapCard(13);
    QVERIFY(w.shows(AsyncView::State::Data));
    w.view->backButton()->click();
    w.settle();
    QCOMPARE(bar->value(), place);
}

void TrendViewTest::rendersOverviewAndDetailInDarkAndLight_data()
{
    QTest::addColumn<QString>("paletteId");
    QTest::newRow("dark") << "dark_gold";
    QTest::newRow("light") << "light_blue";
}

void TrendViewTest::rendersOverviewAndDetailInDarkAndLight()
{
    QFETCH(QString, paletteId);
    // Must come before the world is created, whose constructor applies the theme.
    AppColors::setActive(AppPalette::byId(paletteId));
    TrendWorld w;
    const QString suffix = paletteId.startsWith("dark") ? "dark" : "light";
    w.open(QStringLiteral("2025"), QSize(900, 1400));
    QVERIFY(w.shows(AsyncView::State::Data));
    w.settle();
    qInfo().noquote() << "wrote" << w.snapshot("trend_overview_" + suffix);
    const QImage overview = w.window->grab().toImage();
    // Two pixels in from the lower left corner, where no card should reach, the window must show
    // the palette's own background.
    QCOMPARE(overview.pixelColor(2, overview.height() - 2), AppColors::bg());

    w.tapCard(13); // the vehicle with a month of nothing
    QVERIFY(w.shows(AsyncView::State::Data));
    w.settle();
    qInfo().noquote() << "wrote" << w.snapshot("trend_detail_" + suffix);
    // The zero month is in the chart and the bars, 2 high.
    const QList<TrendSeries> series = w.view->trendChart()->series();
    // A month of nothing is a real 0 in the series and not a gap, so the later months keep their
    // positions.
    QCOMPARE(series[0].values[6], 0.0);
    const QList<SimpleBarChart*> charts = w.view->findChildren<SimpleBarChart*>();
    // Scaled against the large months around it, a value of 0 would have no height at all; the bar
    // is drawn 2 high so that the month can still be seen.
    QCOMPARE(charts.first()->layoutNow().columns[6].bar.height(), 2.0);
}

VARDELO_TEST_MAIN(TrendViewTest)
#include "trend_view_test.moc"
