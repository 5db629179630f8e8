// The hazard list: which hazards each tab shows and its empty text, the card's texts, the
// failure with its retry, refreshing a tab (which reloads the tab sharing its list), and where
// a card and the "+" lead.
#include "support/test_main.h"

#include "safety/hazard_pages_helpers.h"
#include "widgets/card_list.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/floating_add_button.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/ui/tab_row.h"

#include <QSignalSpy>
#include <nlohmann/json.hpp>

using namespace hazardtest;

// Open, Closed and All are three tabs over two reads: Closed asks with status=verified, while Open
// and All share the unfiltered list. An override without a query therefore answers both reads, and
// one with that query only the closed one. Routes are overridden after begin(), which serves the
// fixtures.
class HazardListPageTest : public QObject, HazardPages {
    Q_OBJECT

    HazardListPage* openList()
    {
        auto* page = open<HazardListPage>(QStringLiteral("/hazard/list"));
        // The two reads end separately, so both are waited for; All has no wait of its own because
        // it shares Open's list. Error counts as finished, and the caller gets null when a tab
        // keeps loading.
        if (page && !waitUntil([page] {
                return page->tabView(HazardListPage::Open)->state() != AsyncView::State::Loading
                       && page->tabView(HazardListPage::Closed)->state() != AsyncView::State::Loading;
            }))
            return nullptr;
        return page;
    }

    // Keeps the order shown, so a comparison checks the sorting as well as the selection.
    static QList<qint64> ids(const QList<Hazard>& hazards)
    {
        QList<qint64> out;
        for (const Hazard& h : hazards)
            out << h.id;
        return out;
    }

private Q_SLOTS:
    void cleanup()
    {
        stop();
        clearServer();
    }

    // The fixtures: 51 reported ... 47 verified, 46 at a status outside the table.
    void tabsPartitionTheHazards()
    {
        QVERIFY(begin(QStringLiteral("leader")));
        // The query limits this override to the closed read; the other list keeps coming from the
        // fixtures.
        server.on("GET", "/api/hazards/list",
                  FakeResponse::json(hazardAnswer(R"([{"id":47,"status":"verified"}])")), {{"status", "verified"}});
        HazardListPage* page = openList();
        QVERIFY(page);
        // Open takes the hazards that are not verified, so 46 with its unknown status is here and
        // not lost.
        QCOMPARE(ids(page->shown(HazardListPage::Open)), (QList<qint64>{51, 50, 49, 48, 46}));
        QCOMPARE(ids(page->shown(HazardListPage::Closed)), (QList<qint64>{47}));
        QCOMPARE(ids(page->shown(HazardListPage::All)), (QList<qint64>{51, 50, 49, 48, 47, 46}));
        const QList<FakeRequest> reads = server.requests("GET", "/api/hazards/list");
        QCOMPARE(reads.size(), 2); // "处理中" and "全部" share one read
        // Row 4 of this tab is hazard 46; the text a screen reader gets from the model has to be
        // the one spokenText() builds.
        QCOMPARE(page->tabList(HazardListPage::Open)->view()->model()->index(4, 0).data(Qt::AccessibleTextRole).toString(),
                 HazardListPage::spokenText(page->shown(HazardListPage::Open)[4]));
    }

    void cardTexts_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("everything") << QByteArray(R"({"hazard_no":"YH1","severity":"高","status":"assigned","location":"破碎站","description":"护栏松动","reporter_name":"王","responsible_name":"李","deadline":"2025-03-02"})")
                                    << "YH1，高，已指派，破碎站，护栏松动，王 → 李，2025-03-02";
        // Missing parts are handled in three ways: severity falls back to 一般 and location to
        // 未指定地点, a missing responsible person leaves the reporter without an arrow, and a missing
        // deadline drops out together with its comma.
        QTest::newRow("no location, nobody responsible") << QByteArray(R"({"hazard_no":"YH2","status":"reported","description":"积水","reporter_name":"王"})")
                                                        << "YH2，一般，待指派，未指定地点，积水，王";
        // With no names at all the part for the people drops out too.
        QTest::newRow("status outside the table") << QByteArray(R"({"hazard_no":"YH3","status":"archived","location":"南坡","description":"落石"})")
                                                  << "YH3，一般，archived，南坡，落石";
    }

    void cardTexts()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, spoken);
        QCOMPARE(HazardListPage::spokenText(Hazard::fromJson(jr::parse(json))), spoken);
    }

    void emptyTexts()
    {
        QVERIFY(begin(QStringLiteral("safety_officer")));
        // The data is null and not an empty list; the page must take it as no hazards, not as a
        // failure.
        server.on("GET", "/api/hazards/list", FakeResponse::json(R"({"code":200,"msg":"ok","data":null})"));
        HazardListPage* page = openList();
        const QStringList expected{"暂无处理中的隐患", "暂无隐患记录", "暂无隐患记录"};
        for (int tab = 0; tab < HazardListPage::kTabCount; ++tab) {
            // seen() wants a visible widget, so each tab is brought to the front first. The
            // expected texts are indexed by tab number.
            page->tabs()->tab(tab)->click();
            QVERIFY(seen(page->tabList(tab)->emptyState()));
            QCOMPARE(page->tabList(tab)->emptyState()->text(), expected[tab]);
        }
    }

    // Only closed hazards: "处理中" is empty although the list is not.
    void closedOnlyLeavesOpenTabEmpty()
    {
        QVERIFY(begin(QStringLiteral("safety_officer")));
        // Without a query the same verified hazard answers the unfiltered list too, so Open has to
        // leave it out by itself.
        server.on("GET", "/api/hazards/list", FakeResponse::json(hazardAnswer(R"([{"id":47,"status":"verified"}])")));
        HazardListPage* page = openList();
        QVERIFY(seen(page->tabList(HazardListPage::Open)->emptyState()));
        page->tabs()->tab(HazardListPage::All)->click();
        QVERIFY(seen(page->tabList(HazardListPage::All)->view()));
    }

    // "加载失败" with "重试", which reads the tab's list again.
    void failureAndRetry()
    {
        QVERIFY(begin(QStringLiteral("leader")));
        server.on("GET", "/api/hazards/list", FakeResponse::json(R"({"code":500,"msg":"x","data":null})", 500));
        HazardListPage* page = openList();
        AsyncView* view = page->tabView(HazardListPage::Open);
        QCOMPARE(view->state(), AsyncView::State::Error);
        // The server's msg is not part of the text here, unlike on the detail page.
        QCOMPARE(view->errorText(), QStringLiteral("加载失败"));
        // The fixtures have to be back before the retry is pressed.
        safetytest::serveSafetyReads(server);
        view->retryButton()->click();
        QVERIFY(waitUntil([view] { return view->state() == AsyncView::State::Data; }));
        QCOMPARE(page->shown(HazardListPage::Open).size(), 5);
    }

    // Refreshing "全部" (button or F5) reloads "处理中" too, and not "已闭环".
    void refreshAllReloadsOpen()
    {
        QVERIFY(begin(QStringLiteral("leader")));
        HazardListPage* page = openList();
        // Counts the reads of the shared list, recognised by their empty query; the rest are reads
        // of the closed list.
        const auto whole = [this] {
            int n = 0;
            for (const FakeRequest& r : server.requests("GET", "/api/hazards/list"))
                n += r.query.isEmpty();
            return n;
        };
        const int closedReads = server.count("GET", "/api/hazards/list") - whole();
        page->tabs()->tab(HazardListPage::All)->click();
        page->findChild<RefreshButton*>(QStringLiteral("refreshButton"))->trigger();
        // One read from opening plus one from the refresh: the two tabs share it.
        QVERIFY(server.waitFor([&] { return whole() == 2; }));
        // Gives a stray closed read time to arrive before it is ruled out.
        settle();
        QCOMPARE(server.count("GET", "/api/hazards/list") - whole(), closedReads);
        server.on("GET", "/api/hazards/list", FakeResponse::json(hazardAnswer(R"([{"id":70,"status":"reported"}])")));
        page->refresh();
        QVERIFY(waitUntil([page] { return page->shown(HazardListPage::Open).size() == 1; }));
        QCOMPARE(page->shown(HazardListPage::All).size(), 1);
    }

    // A card opens its hazard; "+" the report form.
    void cardAndAddButtonNavigate()
    {
        QVERIFY(begin(QStringLiteral("safety_officer")));
        HazardListPage* page = openList();
        CardListView* list = page->tabList(HazardListPage::Open)->view();
        // The open list starts 51, 50, so the card at index 1 is hazard 50.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->cardRect(1).center());
        QTRY_COMPARE(router->location(), QStringLiteral("/hazard/detail/50"));
        router->pop();
        QTRY_COMPARE(router->location(), QStringLiteral("/hazard/list"));
        page->findChild<FloatingAddButton*>(QStringLiteral("hazardAddButton"))->click();
        QTRY_COMPARE(router->location(), QStringLiteral("/hazard/report"));
    }

    void followsItsHazards_data()
    {
        QTest::addColumn<QString>("event"); // the notification that arrives; empty: shown again
        // Each type has to make the list read again by itself; the row with the empty event takes
        // the way over the router.
        for (const char* type : {"new_hazard", "hazard_assigned", "hazard_completed", "hazard_rejected", "hazard_verified"})
            QTest::newRow(type) << QString::fromLatin1(type);
        QTest::newRow("shown again") << QString();
    }

    // A hazard moved elsewhere: "处理中" follows it when its notification arrives, and when the
    // list is shown again after a visit to the hazard.
    void followsItsHazards()
    {
        QFETCH(QString, event);
        QVERIFY(begin(QStringLiteral("safety_officer")));
        HazardListPage* page = openList();
        QVERIFY(page);
        // Hazard 51 starts as reported, so completed can only come from a new read.
        QCOMPARE(page->shown(HazardListPage::Open).first().status, QStringLiteral("reported"));
        server.on("GET", "/api/hazards/list",
                  FakeResponse::json(hazardAnswer(
                      R"([{"id":51,"status":"completed","responsible_id":21,"responsible_name":"李师傅"}])")));
        if (event.isEmpty()) {
            // The list page stays below the pushed detail, so page is still valid when pop() shows
            // it again.
            router->push(QStringLiteral("/hazard/detail/51"));
            QTRY_COMPARE(router->location(), QStringLiteral("/hazard/detail/51"));
            router->pop();
        } else {
            Json data = Json::object();
            // The hazard's id travels under order_id in the notification.
            data["order_id"] = 51;
            QVERIFY(store->hooks().dispatchRealtime(event, data, *store));
        }
        QVERIFY(waitUntil([page] {
            const QList<Hazard>& open = page->shown(HazardListPage::Open);
            return open.size() == 1 && open[0].status == u"completed";
        }));
        QCOMPARE(page->shown(HazardListPage::Open)[0].responsibleName, std::optional<QString>(QStringLiteral("李师傅")));
    }
};

VARDELO_TEST_MAIN(HazardListPageTest)
#include "hazard_list_page_test.moc"
