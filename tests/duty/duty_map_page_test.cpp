// The duty map page: which reports become points (positions only; in summary mode each
// person's latest by its time text), their labels and colours, the titles, the empty text,
// and the push above the current page.
#include "support/test_main.h"

#include "duty/duty_helpers.h"

#include "pages/duty/duty_map_page.h"
#include "widgets/fleet_map_panel.h"
#include "widgets/ui/app_bar.h"

#include <QLabel>

using namespace dutytest;

namespace {

// A null name leaves userName unset, which is not the same as an empty name. The status and the
// time go through Latin-1, so they must be plain ASCII; latitude and longitude can be given
// separately to make half a position.
DutyReport mapReport(qint64 userId, const char* name, const char* status, const char* at,
                     std::optional<double> lat, std::optional<double> lng)
{
    DutyReport r;
    r.userId = userId;
    r.userName = name ? std::optional<QString>(QString::fromUtf8(name)) : std::nullopt;
    r.status = QString::fromLatin1(status);
    r.reportedAt = QString::fromLatin1(at);
    r.latitude = lat;
    r.longitude = lng;
    return r;
}

// Puts each marker on one line, as in "41.1,108.1 李师傅(值班中) #c8a04a", so that one comparison covers
// position, label, colour and order together.
QStringList markerTexts(const QList<MapMarker>& markers)
{
    QStringList out;
    for (const MapMarker& m : markers)
        out << QStringLiteral("%1,%2 %3 %4").arg(m.lat).arg(m.lng).arg(m.label, m.color);
    return out;
}

// Shared by the marker and the page tests. Five of the eight reports have both coordinates (41.1,
// 41.2, 41.3, 41.4 and 41.6), from three persons, which gives the counts 5 and 3 in
// pageShowsThePanel_data(); a change here changes those and the expected marker lists.
const QList<DutyReport>& mapReports()
{
    static const QList<DutyReport> reports = {
        mapReport(21, "李师傅", "working", "2026-12-16 20:10:00", 41.1, 108.1),
        mapReport(22, "赵师傅", "home", "2026-12-16 20:30:00", std::nullopt, std::nullopt),
        mapReport(21, "李师傅", "overtime", "2026-12-16 21:45:00", 41.2, 108.2),
        mapReport(23, nullptr, "dorm", "2026-12-16 21:00:00", 41.3, 108.3),
        mapReport(21, "李师傅", "home", "2026-12-16 21:45:00", 41.4, 108.4),
        mapReport(24, "钱师傅", "working", "2026-12-16 19:00:00", 41.5, std::nullopt),
        mapReport(25, "孙师傅", "leave", "2026-12-16 18:00:00", 41.6, 108.6),
        mapReport(25, "孙师傅", "working", "2026-12-16 22:00:00", std::nullopt, std::nullopt),
    };
    return reports;
}

} // namespace

class DutyMapPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void markers_data();
    void markers();
    void colours_data();
    void colours();
    void pageShowsThePanel_data();
    void pageShowsThePanel();
    void withoutPositionsShowsTheEmptyText();
    void openedAboveTheCurrentPage();
};

// A label is the name followed by the status text in brackets: without a name the brackets stand
// alone, and a status without a text shows its code, as in 孙师傅(leave).
void DutyMapPageTest::markers_data()
{
    QTest::addColumn<bool>("summary");
    QTest::addColumn<QStringList>("expected");
    // Every positioned report in order; half a position is none.
    QTest::newRow("one by one") << false
                                << QStringList{"41.1,108.1 李师傅(值班中) #c8a04a", "41.2,108.2 李师傅(加班中) #d4a017",
                                               "41.3,108.3 (已回宿舍) #5a9e5f", "41.4,108.4 李师傅(已到家) #5a9e5f",
                                               "41.6,108.6 孙师傅(leave) #5a9e5f"};
    // 20:10, 21:45, 21:45: the first 21:45 stays; 孙师傅's latest has no position, so his
    // positioned one shows; persons in the order of their first positioned report.
    QTest::newRow("summary") << true
                             << QStringList{"41.2,108.2 李师傅(加班中) #d4a017", "41.3,108.3 (已回宿舍) #5a9e5f",
                                            "41.6,108.6 孙师傅(leave) #5a9e5f"};
}

void DutyMapPageTest::markers()
{
    QFETCH(bool, summary);
    QFETCH(QStringList, expected);
    QCOMPARE(markerTexts(DutyMapPage::markersFor(mapReports(), summary)), expected);
}

// Overtime and working have colours of their own; every other code tested, known or not, gets the
// third.
void DutyMapPageTest::colours_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("colour");
    QTest::newRow("overtime") << "overtime" << "#d4a017";
    QTest::newRow("working") << "working" << "#c8a04a";
    QTest::newRow("home") << "home" << "#5a9e5f";
    QTest::newRow("dorm") << "dorm" << "#5a9e5f";
    QTest::newRow("another code") << "sick" << "#5a9e5f";
}

void DutyMapPageTest::colours()
{
    QFETCH(QString, status);
    QFETCH(QString, colour);
    QCOMPARE(DutyMapPage::markerColor(status), colour);
}

// The title follows the summary flag and not the number of points: five points still read 报备位置.
void DutyMapPageTest::pageShowsThePanel_data()
{
    QTest::addColumn<bool>("summary");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("count");
    QTest::newRow("summary") << true << "报备位置汇总全览" << 3;
    QTest::newRow("one report") << false << "报备位置" << 5;
}

void DutyMapPageTest::pageShowsThePanel()
{
    QFETCH(bool, summary);
    QFETCH(QString, title);
    QFETCH(int, count);
    DutyWorld w;
    PageContext ctx;
    ctx.store = w.store.get();
    ctx.router = w.router;
    openDutyMap(ctx, mapReports(), summary);
    DutyMapPage* page = nullptr;
    // The cast gives null until the map is the current page, so the predicate stores the page as
    // soon as the cast succeeds.
    QVERIFY(w.waitUntil([&] { return (page = qobject_cast<DutyMapPage*>(w.router->currentPage())) != nullptr; }));
    QCOMPARE(page->findChild<AppBar*>()->title(), title);
    QVERIFY(page->mapPanel());
    QVERIFY(!page->emptyText());
    QCOMPARE(page->mapPanel()->mode(), FleetMapPanel::Mode::DutyReports);
    QCOMPARE(page->mapPanel()->countText(), QStringLiteral("%1 个报备位置").arg(count));
    // The panel fills the page below the bar.
    QVERIFY(page->mapPanel()->height() > page->height() / 2);
    if (summary)
        w.snapshot(QStringLiteral("duty_map_summary"));
}

void DutyMapPageTest::withoutPositionsShowsTheEmptyText()
{
    DutyWorld w;
    PageContext ctx;
    ctx.store = w.store.get();
    ctx.router = w.router;
    // Built directly, without the router. The page is declared after the world and so destroyed
    // before it, while the store and the router in its context still exist. The one report has no
    // position, so no panel is created and the empty text takes its place.
    DutyMapPage page(ctx, {mapReport(22, "赵师傅", "home", "2026-12-16 20:30:00", std::nullopt, std::nullopt)}, true);
    QVERIFY(!page.mapPanel());
    QVERIFY(page.emptyText());
    QCOMPARE(page.emptyText()->text(), QStringLiteral("暂无定位数据"));
}

void DutyMapPageTest::openedAboveTheCurrentPage()
{
    DutyWorld w;
    auto* below = w.open<DutyOnPage>(QStringLiteral("/duty/on"));
    QVERIFY(below);
    // Counted once the page below is open, so the push must add exactly one.
    const int pages = w.router->pageCount();
    openDutyMap(PageContext{.store = w.store.get(), .router = w.router}, mapReports(), false);
    QVERIFY(w.waitUntil([&] { return w.router->pageCount() == pages + 1; }));
    QVERIFY(qobject_cast<DutyMapPage*>(w.router->currentPage()));
    // It has no path of its own; back returns to the page that opened it.
    QCOMPARE(w.router->location(), QStringLiteral("/duty/on"));
    QVERIFY(w.router->pop());
    // The same object comes back: the page below was kept while the map covered it.
    QVERIFY(w.waitUntil([&] { return w.router->currentPage() == below; }));
}

VARDELO_TEST_MAIN(DutyMapPageTest)
#include "duty_map_page_test.moc"
