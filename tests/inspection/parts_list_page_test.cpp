// The catalogue page and the managers' dialogs against the fake server: what each role sees
// and may do, the search, the pending box, the refreshes and every write's checks.
#include "widgets/ui/overlay_host.h"
#include "support/test_main.h"

#include "widgets/ui/interface_timer.h"

#include "theme/app_styles.h"
#include "theme/app_theme.h"
#include "inspection_page_fixture.h"
#include "pages/inspection/my_requisitions_sheet.h"
#include "pages/inspection/part_dialogs.h"
#include "pages/inspection/parts_list_page.h"
#include "providers/theme_provider.h"
#include "services/http_client.h"
#include "utils/json_read.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/icon_button.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/ui/value_unit_text.h"

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkReply>
#include <QPushButton>
#include <QVariantAnimation>
#include <nlohmann/json.hpp>

namespace {

// The fake server answers by method and path, so these three have to match what the page and its
// provider ask for.
const QString kListPath = QStringLiteral("/api/inspection/parts-list");
const QString kStatsPath = QStringLiteral("/api/inspection/parts/stats");
const QString kReqPath = QStringLiteral("/api/inspection/parts/requisitions");

// Server order: a part at its threshold, one above it (priced with a fraction, a remark), a
// disabled empty one, and an empty one without unit or price. The codes give the next hint
// KT-0011.
const QByteArray kCatalogue = R"({"code":200,"data":[
 {"id":1,"part_name":"机油滤芯","part_code":"KT-0003","quantity":5,"unit":"个","unit_price":85,"threshold":5,"status":"active"},
 {"id":2,"part_name":"空气滤芯","part_code":"KT-0010","quantity":6,"unit":"个","unit_price":12.5,"threshold":5,"remark":"原厂","status":"active"},
 {"id":3,"part_name":"旧款刹车片","part_code":"KT-A7","quantity":0,"unit":"套","threshold":5,"status":"disabled"},
 {"id":4,"part_name":"液压油","part_code":"QX-0100","quantity":0,"threshold":2,"status":"active"}
]})";

// The id stays 3 for every role, and the driver's own requisition sheet is later checked for that
// id.
QByteArray catalogueUser(const QString& role)
{
    return QStringLiteral(R"({"code":200,"data":{"id":3,"name":"演示","phone":"13800000003","role":"%1"}})")
        .arg(role)
        .toUtf8();
}

QByteArray pendingList(int pending)
{
    // One completed row is always in front of the pending ones, so even pendingList(0) is not an
    // empty answer. The box must leave this row out of its rows and its count.
    QStringList rows{QStringLiteral(R"({"id":90,"quantity":1,"status":"completed","part_name":"液压油"})")};
    // The pending ids run upwards from 41: pendingList(2) gives 41 and 42. The tests look for 41
    // as the first row.
    for (int i = 0; i < pending; ++i)
        rows << QStringLiteral(R"({"id":%1,"quantity":2,"status":"pending","part_name":"机油滤芯","unit":"桶","user_name":"李师傅","created_at":"2026-03-14 01:20:00"})")
                    .arg(41 + i);
    return (QStringLiteral(R"({"code":200,"data":[)") + rows.join(u',') + QStringLiteral("]}")).toUtf8();
}

// Parsing and dumping gives compact text, so spacing in the request does not matter. The order of
// the keys and the difference between 13 and 13.0 still do, and the expected strings have to match
// both.
QString bodyOf(const FakeRequest& r) { return QString::fromStdString(jr::parse(r.body).dump()); }

} // namespace

// Each test begins with init(), which sets the clock, the server and the default answers. A test
// then replaces the answers it cares about, calls startAs() with a role and openPage() to push the
// page. startAs() itself sets the user and the catalogue, so a different catalogue has to be
// passed to it or set after it. cleanup() stops the app again.
class PartsListPageTest : public InspectionPageFixture {
    Q_OBJECT

    void startAs(const QString& role, const QByteArray& catalogue = kCatalogue)
    {
        server.on("GET", QStringLiteral("/api/auth/userinfo"), FakeResponse::json(catalogueUser(role)));
        server.on("GET", kListPath, FakeResponse::json(catalogue));
        // Only the parts page is real. The other two routes give bare widgets, because the tests
        // just check which location the page moved to.
        startApp({RouteDef::page(QStringLiteral("/inspection/parts"),
                                 [](const PageContext& ctx) -> QWidget* { return new PartsListPage(ctx); }),
                  RouteDef::page(QStringLiteral("/inspection/parts/management"),
                                 [](const PageContext&) -> QWidget* { return new QWidget; }),
                  RouteDef::page(QStringLiteral("/inspection/parts/requisition/:partId"),
                                 [](const PageContext&) -> QWidget* { return new QWidget; })});
    }

    PartsListPage* openPage()
    {
        router->push(QStringLiteral("/inspection/parts"));
        auto* page = qobject_cast<PartsListPage*>(router->currentPage());
        // Null stands for two failures, another page on top or an app that did not settle, so one
        // QVERIFY on the result covers both.
        return settle() ? page : nullptr;
    }
    // A manager's page whose write to `path` goes through.
    PartsListPage* openAsDispatcherWriting(const char* method, const QString& path)
    {
        // Registered before the app starts. startAs() only replaces the user and the catalogue, so
        // this answer stays in force.
        server.on(method, path, FakeResponse::json(R"({"code":200})"));
        startAs("dispatcher");
        return openPage();
    }
    int reads(const QString& path) const { return server.count("GET", path); }
    // Null when nothing is open; the tests wait for that to know that a dialog has gone.
    OverlayEntry* top() { return OverlayHost::of(window.get())->top(); }
    // Takes the bar on screen away, so that the next one shows at once.
    void dropSnackBar() { OverlayHost::of(window.get())->snackBars()->clear(); }
    // Runs waiting events first, so that an overlay opened by the last click is there. An overlay
    // of another type gives null, which keeps a test from going on with the wrong dialog.
    template<class T> T* topAs()
    {
        QCoreApplication::processEvents();
        return qobject_cast<T*>(top());
    }

    // Read from the model, so it tells what is listed whether or not a row is scrolled into view.
    QStringList rowNames(PartsListPage* page) const
    {
        QStringList out;
        for (const PartItem& p : page->list()->partsModel()->parts())
            out << p.partName;
        return out;
    }
    QStringList rowActions(PartsListPage* page, int row) const
    {
        // Asked for in a fixed order, so the result compares with a plain list. A button the row
        // does not have comes back null and is left out.
        QStringList out;
        for (const QString& a : {QStringLiteral("领用"), QStringLiteral("入库"), QStringLiteral("编辑")})
            if (page->list()->actionButton(row, a))
                out << a;
        return out;
    }
    QStringList suggestionNames(PartsListPage* page) const
    {
        // A hidden popup counts as no suggestions, even if its model still holds rows from an
        // earlier search.
        if (!page->suggestions()->isVisible())
            return {};
        QStringList out;
        for (const PartItem& p : page->suggestionModel()->parts())
            out << p.partName;
        return out;
    }
    void typeSearch(PartsListPage* page, const QString& text)
    {
        // The box needs the focus before the text arrives, because taking the focus lets go of an
        // earlier pick and decides whether suggestions show.
        page->searchBox()->setFocus();
        QTRY_VERIFY(page->searchBox()->hasFocus());
        // Empties what an earlier search left, so one test can search several times in a row.
        page->searchBox()->clear();
        // Key clicks carry Latin-1 only; Chinese arrives as the input method commits it.
        if (text.toLatin1() == text.toUtf8())
            QTest::keyClicks(page->searchBox(), text);
        else
            page->searchBox()->insert(text);
    }
    PartFormDialog* openEdit(PartsListPage* page, int row)
    {
        // Rows without an edit button give null here. The result is also null when something other
        // than the form ends up on top.
        QPushButton* edit = page->list()->actionButton(row, QStringLiteral("编辑"));
        if (!edit)
            return nullptr;
        edit->click();
        return topAs<PartFormDialog>();
    }

private Q_SLOTS:
    void initTestCase() { applyAppTheme(); }

    void init()
    {
        // A fixed time keeps the result from depending on the day the test runs.
        Clock::setNow(QDateTime(QDate(2026, 3, 15), QTime(10, 30)));
        resetServer(QStringLiteral("tok-3"));
        // Defaults for every test: totals that succeed and no pending requisition. Tests that need
        // others replace them before the app starts.
        server.on("GET", kStatsPath,
                  FakeResponse::json(R"({"code":200,"data":{"kind_count":4,"total_qty":11,"total_value":1234}})"));
        server.on("GET", kReqPath, FakeResponse::json(pendingList(0)));
    }
    // Runs after a failed test too, so the next one does not meet an app that is still running.
    void cleanup() { stopApp(); }

    void rolesSeeTheirActions_data();
    void rolesSeeTheirActions();
    void driverRowsWithoutTheMouse();
    void managerRowsWithoutTheMouse();
    void rowsMarkLowStock();
    void emptyTexts_data();
    void emptyTexts();
    void historyFollowsTheRole();
    void totalsCard();
    void pendingBox_data();
    void pendingBox();
    void pendingActionsInvalidate_data();
    void pendingActionsInvalidate();
    void searchSuggestsAndPicks();
    void suggestionsByKeyboard();
    void tabReachesTheSearchBox_data();
    void tabReachesTheSearchBox();
    void reloadKeepsThePick();
    void refreshClearsTheSearch();
    void f5GoesToTheSheetOnTop();
    void pulseDrivesTheWarnings();
    void addForm();
    void editForm();
    void formFailureStaysInTheForm();
    void statusSwitchAndDelete();
    void adjustment_data();
    void adjustment();
    void restock_data();
    void restock();
    void doubleRestockSendsOne();
    void thresholds();
    void thresholdLandingAfterTheDialog_data();
    void thresholdLandingAfterTheDialog();
};

void PartsListPageTest::rolesSeeTheirActions_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QStringList>("bar");  // visible app bar actions
    QTest::addColumn<QStringList>("rows"); // names listed
    // Holds one inner list per name in "rows", in the same order.
    QTest::addColumn<QList<QStringList>>("actions");
    // The disabled part is missing for every role, since nobody has asked to show it yet.
    const QStringList all{"机油滤芯", "空气滤芯", "液压油"};
    QTest::newRow("dispatcher") << "dispatcher" << QStringList{"history", "toggle", "thresholds", "add"} << all
                                << QList<QStringList>{{"入库", "编辑"}, {"入库", "编辑"}, {"入库", "编辑"}};
    QTest::newRow("leader") << "leader" << QStringList{"history", "toggle", "thresholds", "add"} << all
                            << QList<QStringList>{{"入库", "编辑"}, {"入库", "编辑"}, {"入库", "编辑"}};
    // Nothing to draw from an empty part.
    QTest::newRow("driver") << "driver" << QStringList{"history"} << all
                            << QList<QStringList>{{"领用"}, {"领用"}, {}};
    // This role can read the catalogue but gets no button, neither in the bar nor in a row.
    QTest::newRow("repair shop") << "repair_shop" << QStringList{} << all << QList<QStringList>{{}, {}, {}};
}

void PartsListPageTest::rolesSeeTheirActions()
{
    QFETCH(QString, role);
    QFETCH(QStringList, bar);
    QFETCH(QStringList, rows);
    QFETCH(QList<QStringList>, actions);
    startAs(role);
    PartsListPage* page = openPage();
    QVERIFY(page);
    QStringList shown;
    if (page->historyButton()->isVisible())
        shown << "history";
    if (page->disabledToggle()->isVisible())
        shown << "toggle";
    if (page->thresholdButton()->isVisible())
        shown << "thresholds";
    if (page->addButton()->isVisible())
        shown << "add";
    QCOMPARE(shown, bar);
    QCOMPARE(rowNames(page), rows);
    // The names were compared just before, so every index used here is a row that the page really
    // lists.
    for (int row = 0; row < rows.size(); ++row)
        QCOMPARE(rowActions(page, row), actions[row]);
    // Managers alone see the toggle, and the add button stands for that role here. The label
    // offers what a click would do next.
    if (page->addButton()->isVisible())
        QCOMPARE(page->disabledToggle()->accessibleName(), QString("显示已停用"));

    // The driver's button takes them to the part's requisition form.
    if (role == "driver") {
        // Row 1 holds the part with id 2. The location has to carry the id and not the row.
        page->list()->actionButton(1, QStringLiteral("领用"))->click();
        QCOMPARE(router->location(), QString("/inspection/parts/requisition/2"));
    }
}

void PartsListPageTest::driverRowsWithoutTheMouse()
{
    startAs("driver");
    PartsListPage* page = openPage();
    QVERIFY(page);
    PartRowsView* list = page->list();
    QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(list);
    // One child per listed part; the disabled one has no entry here either.
    QCOMPARE(rows->childCount(), 3);
    QAccessibleInterface* row = rows->child(1);
    QVERIFY(row->text(QAccessible::Name).startsWith(u"空气滤芯，KT-0010"));
    // The row takes no click of its own, so it offers no action that would do nothing: its one
    // action, and its one child, is the button it shows.
    QCOMPARE(row->actionInterface()->actionNames(), QStringList{"领用"});
    QCOMPARE(row->childCount(), 1);
    QAccessibleInterface* request = row->child(0);
    QCOMPARE(request->role(), QAccessible::Button);
    QCOMPARE(request->text(QAccessible::Name), QString("领用"));
    const QPushButton* shown = list->actionButton(1, QStringLiteral("领用"));
    // Accessibility rectangles are in screen coordinates, so the button's corner is mapped to the
    // screen before the two are compared.
    QCOMPARE(request->rect(), QRect(shown->mapToGlobal(QPoint(0, 0)), shown->size()));
    // Nothing to draw from an empty part.
    QVERIFY(rows->child(2)->actionInterface()->actionNames().isEmpty());

    // Each way asks for the part as the button's click does.
    row->actionInterface()->doAction(QStringLiteral("领用"));
    QCOMPARE(router->location(), QString("/inspection/parts/requisition/2"));
    // Going back must bring up the same page, since the list and its accessible rows are used
    // again below.
    router->pop();
    // This goes through the child button and not the row: row 0 holds part 1, so the location ends
    // in 1.
    rows->child(0)->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(router->location(), QString("/inspection/parts/requisition/1"));
    router->pop();
    list->setFocus();
    list->setCurrentIndex(list->partsModel()->index(1));
    // With one button in the row, Return acts at once. A manager's row has two and opens a menu
    // instead.
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(router->location(), QString("/inspection/parts/requisition/2"));
}

void PartsListPageTest::managerRowsWithoutTheMouse()
{
    startAs("dispatcher");
    PartsListPage* page = openPage();
    QVERIFY(page);
    PartRowsView* list = page->list();
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(list)->child(1);
    // The names follow the order of the buttons, restock before edit.
    QCOMPARE(row->actionInterface()->actionNames(), (QStringList{"入库", "编辑"}));
    QCOMPARE(row->childCount(), 2);
    row->actionInterface()->doAction(QStringLiteral("入库"));
    auto* restock = topAs<PartRestockDialog>();
    QVERIFY(restock);
    QCOMPARE(restock->title(), QString("入库：空气滤芯"));
    // Closes the dialog without a write; no answer for one is registered in this test.
    restock->finish(false);
    // Closing may need some turns of the event loop. The overlay must be gone before the next one
    // is opened, or topAs() could find the old one.
    QTRY_VERIFY(!top());

    // Two buttons: Enter lists them, and the list's "编辑" opens the form as the button does.
    list->setFocus();
    list->setCurrentIndex(list->partsModel()->index(1));
    QTest::keyClick(list, Qt::Key_Return);
    auto* menu = list->findChild<QMenu*>(QStringLiteral("rowButtonsMenu"));
    QVERIFY(menu && menu->isVisible());
    QCOMPARE(menu->actions().size(), 2);
    QCOMPARE(menu->actions()[0]->text(), QString("入库"));
    // Picks the second entry, so the Return that follows cannot pass by simply taking the first.
    menu->setActiveAction(menu->actions()[1]);
    QTest::keyClick(menu, Qt::Key_Return);
    auto* form = topAs<PartFormDialog>();
    QVERIFY(form);
    QCOMPARE(form->title(), QString("编辑配件：空气滤芯"));
    form->finish(false);
    QTRY_VERIFY(!top());
}

void PartsListPageTest::rowsMarkLowStock()
{
    startAs("dispatcher");
    PartsListPage* page = openPage();
    QVERIFY(page);
    // Shown on request, the disabled part lists in server order and clears a pick.
    page->disabledToggle()->click();
    QCOMPARE(page->disabledToggle()->accessibleName(), QString("隐藏已停用"));
    QCOMPARE(rowNames(page), QStringList({"机油滤芯", "空气滤芯", "旧款刹车片", "液压油"}));
    PartRowsView* list = page->list();
    // An active part warns when its quantity is at or below its threshold. The last row, with 0 of
    // 2, warns as well.
    QCOMPARE(list->warns(0), true);  // 5 of 5
    QCOMPARE(list->warns(1), false); // 6 of 5
    QCOMPARE(list->warns(2), false); // disabled: never, though empty
    QCOMPARE(list->warns(3), true);
    // No restock for the disabled part; what each row reads out.
    QCOMPARE(rowActions(page, 2), QStringList{"编辑"});
    // The parts of the text come in order: name, code, mark, stock, price, remark. A missing price
    // or remark is left out, while a missing unit reads as 个, as the last row shows.
    auto spoken = [&](int row) { return list->partsModel()->index(row).data(Qt::AccessibleTextRole).toString(); };
    QCOMPARE(spoken(0), QString("机油滤芯，KT-0003，库存不足，库存：5/5 个，档案单价：¥85.00"));
    QCOMPARE(spoken(1), QString("空气滤芯，KT-0010，库存：6/5 个，档案单价：¥12.50，原厂"));
    QCOMPARE(spoken(2), QString("旧款刹车片，KT-A7，已停用，库存：0/5 套"));
    QCOMPARE(spoken(3), QString("液压油，QX-0100，库存不足，库存：0/2 个"));
    // The low row paints its border in the danger colour; the disabled one does not.
    QCoreApplication::processEvents();
    // The grab comes from the viewport because visualRect() gives its rectangles in viewport
    // coordinates.
    const QImage shot = list->viewport()->grab().toImage();
    // Looks at one pixel, 12 to the right of the row's edge at half its height. Red has to lead
    // green by more than 20 and lie within 140 of the danger colour's red. The band is loose
    // because the pulse may stand anywhere between 0.4 and 1.0 when the picture is taken.
    auto dangerOnLeftEdge = [&](int row) {
        const QRect r = list->visualRect(list->partsModel()->index(row));
        const QColor c = shot.pixelColor(r.left() + 12, r.center().y());
        const QColor d = AppColors::danger();
        return c.red() > c.green() + 20 && std::abs(c.red() - d.red()) < 140;
    };
    QVERIFY(dangerOnLeftEdge(0));
    QVERIFY(!dangerOnLeftEdge(1));
    QVERIFY(!dangerOnLeftEdge(2));
    page->disabledToggle()->click();
    // A second click hides the part again, so the toggle works both ways on the same page.
    QCOMPARE(rowNames(page), QStringList({"机油滤芯", "空气滤芯", "液压油"}));
}

void PartsListPageTest::emptyTexts_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QByteArray>("catalogue");
    QTest::addColumn<QString>("text");
    // A catalogue that is not empty but lists nothing, as its one part is disabled.
    const QByteArray onlyDisabled =
        R"({"code":200,"data":[{"id":3,"part_name":"旧款刹车片","quantity":0,"status":"disabled"}]})";
    const QByteArray none = R"({"code":200,"data":[]})";
    // Only someone with the toggle gets the hint about it. The driver has no toggle and reads the
    // plain text for the same catalogue.
    QTest::newRow("manager, disabled parts hidden") << "dispatcher" << onlyDisabled
                                                   << "暂无启用中的配件（右上角可显示已停用）";
    QTest::newRow("driver, same catalogue") << "driver" << onlyDisabled << "暂无配件";
    // With no parts at all there is nothing the toggle could bring up, so the manager gets the
    // plain text too.
    QTest::newRow("manager, empty catalogue") << "dispatcher" << none << "暂无配件";
}

void PartsListPageTest::emptyTexts()
{
    QFETCH(QString, role);
    QFETCH(QByteArray, catalogue);
    QFETCH(QString, text);
    startAs(role, catalogue);
    PartsListPage* page = openPage();
    QVERIFY(page);
    QVERIFY(page->emptyState()->isVisible());
    QCOMPARE(page->emptyState()->text(), text);
}

void PartsListPageTest::historyFollowsTheRole()
{
    startAs("dispatcher");
    PartsListPage* page = openPage();
    QVERIFY(page);
    page->historyButton()->click();
    QCOMPARE(router->location(), QString("/inspection/parts/management"));
    router->pop();

    // The role is answered when the app starts, so changing it takes a new start. The old page
    // goes with the old app, and the pointer must be fetched again before use.
    stopApp();
    startAs("driver");
    page = openPage();
    QVERIFY(page);
    page->historyButton()->click();
    auto* sheet = topAs<MyRequisitionsSheet>();
    QVERIFY(sheet);
    // The id comes from the signed-in user's record, not from anything on the page.
    QCOMPARE(sheet->userId(), qint64(3));
    // The sheet lies over the page and leaves the location alone, unlike the manager's button,
    // which navigates.
    QCOMPARE(router->location(), QString("/inspection/parts"));
    sheet->dismiss();
}

void PartsListPageTest::totalsCard()
{
    startAs("driver");
    PartsListPage* page = openPage();
    QVERIFY(page);
    // The three values are numbered in the order kinds, quantity, worth. A whole amount shows
    // without decimals.
    QCOMPARE(page->totalsCard()->findChild<ValueUnitText*>("totalValue0")->value(), QString("4"));
    QCOMPARE(page->totalsCard()->findChild<ValueUnitText*>("totalValue1")->value(), QString("11"));
    QCOMPARE(page->totalsCard()->findChild<ValueUnitText*>("totalValue2")->value(), QString("¥1234"));

    // The card's fill follows the palette at paint time.
    ThemeController& theme = store->read(themePaletteProvider);
    // Switches once to the first palette of the other brightness. The break is needed because
    // active() has changed by then, and the loop would otherwise switch back at a later palette.
    for (const AppPalette& palette : AppPalette::all()) {
        if (palette.isLight() == AppColors::active().isLight())
            continue;
        QCoro::waitFor(theme.select(palette));
        break;
    }
    // Each round checks the current palette and then switches to the other brightness, so two
    // rounds cover light and dark whichever one the app started in.
    for (int round = 0; round < 2; ++round) {
        QCoreApplication::processEvents();
        Card* card = page->totalsCard();
        const QImage img = card->grab().toImage();
        const QRect box = card->boxRect();
        // A point 4 pixels in at half height lies on the fill near the left edge, where a gradient
        // is still close to its start colour.
        const QPoint at(box.left() + 4, box.top() + box.height() / 2);
        const QColor corner = img.pixelColor(at);
        // Light: exactly the kit's overview card; dark: the parts gradient's start.
        Card overview(Card::Style{.overview = true});
        // The reference card gets the same size, so the same point falls on the same place in its
        // fill.
        overview.resize(card->size());
        const QColor expected = AppColors::active().isLight() ? overview.grab().toImage().pixelColor(at)
                                                              : AppColors::partsStatsStart();
        // Red and blue may each be off by up to 39, which leaves room for the gradient having
        // moved on a little at the sampled point.
        QVERIFY2(std::abs(corner.red() - expected.red()) < 40 && std::abs(corner.blue() - expected.blue()) < 40,
                 qPrintable(corner.name() + " vs " + expected.name()));
        for (const AppPalette& palette : AppPalette::all()) {
            if (palette.isLight() != AppColors::active().isLight()) {
                QCoro::waitFor(theme.select(palette));
                break;
            }
        }
    }

    // A fraction shows two decimals; a failure shows in the card, the list stays.
    server.on("GET", kStatsPath,
              FakeResponse::json(R"({"code":200,"data":{"kind_count":4,"total_qty":11,"total_value":1234.5}})"));
    // Marks the totals as stale, so the page reads them again and meets the new answer.
    store->invalidate(partStatsProvider);
    QVERIFY(settle());
    QCOMPARE(page->totalsCard()->findChild<ValueUnitText*>("totalValue2")->value(), QString("¥1234.50"));
    server.on("GET", kStatsPath, FakeResponse::json(R"({"code":500,"msg":"统计服务不可用"})"));
    store->invalidate(partStatsProvider);
    QVERIFY(settle());
    QLabel* error = page->totalsCard()->findChild<QLabel*>("totalsError");
    QVERIFY(error->isVisible());
    // The card puts its own words in front of the server's message.
    QCOMPARE(error->text(), QString("统计加载失败: 统计服务不可用"));
    QCOMPARE(rowNames(page).size(), 3);
}

void PartsListPageTest::pendingBox_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("rows"); // -1: no box
    QTest::addColumn<QString>("link");
    // Three rows are the most the box shows. Five pending ones give three rows, a header with 5
    // and a link naming all 5.
    QTest::newRow("five pending") << pendingList(5) << 3 << "查看全部 5 条";
    // The boundary: three fit, so there is no link and the header's 3 equals the rows shown.
    QTest::newRow("exactly three") << pendingList(3) << 3 << "";
    QTest::newRow("one") << pendingList(1) << 1 << "";
    QTest::newRow("none pending") << pendingList(0) << -1 << "";
    // A failed read looks the same as nothing pending: the box stays away and the page still
    // works.
    QTest::newRow("failing read") << QByteArray(R"({"code":500,"msg":"x"})") << -1 << "";
}

void PartsListPageTest::pendingBox()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, rows);
    QFETCH(QString, link);
    server.on("GET", kReqPath, FakeResponse::json(answer));
    startAs("dispatcher");
    PartsListPage* page = openPage();
    QVERIFY(page);
    // Zero rows would still ask for a visible box, which is why -1 stands for none.
    QCOMPARE(page->pendingBox()->isVisible(), rows >= 0);
    if (rows < 0)
        return;
    QCOMPARE(page->pendingBox()->findChildren<QPushButton*>("pendingConfirm").size(), rows);
    auto* header = page->pendingBox()->findChild<QLabel*>("pendingHeader");
    // Without a link every pending row is shown, so the header equals the rows. The one case with
    // a link has five.
    QCOMPARE(header->text(), QStringLiteral("待确认领用（%1）").arg(link.isEmpty() ? rows : 5));
    // Always "个" here, whatever the part's unit; the time in local time.
    QWidget* first = page->pendingBox()->findChild<QWidget*>("pendingRow41");
    QVERIFY(first);
    // The answer's 01:20 is taken as UTC and shown as 09:20, so this text holds in a time zone
    // eight hours ahead. The answer's unit 桶 does not appear.
    QCOMPARE(first->accessibleName(), QString("机油滤芯，李师傅  ×2个  2026-03-14 09:20"));
    auto* all = page->pendingBox()->findChild<QPushButton*>("pendingViewAll");
    // Without more rows to show, the button must not exist at all; a hidden one would still be
    // found here.
    QCOMPARE(all != nullptr, !link.isEmpty());
    if (all) {
        QCOMPARE(all->text(), link);
        all->click();
        QCOMPARE(router->location(), QString("/inspection/parts/management"));
    }
}

void PartsListPageTest::pendingActionsInvalidate_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("confirm") << true;
    QTest::newRow("reject") << false;
}

void PartsListPageTest::pendingActionsInvalidate()
{
    QFETCH(bool, confirm);
    // Two pending rows, 41 and 42. The first button found belongs to 41, which is why the write's
    // path ends in that id.
    server.on("GET", kReqPath, FakeResponse::json(pendingList(2)));
    const QString path = QStringLiteral("/api/inspection/parts/%1/41").arg(confirm ? "confirm" : "reject");
    server.on("POST", path, FakeResponse::json(R"({"code":200,"msg":"ok"})"));
    startAs("leader");
    PartsListPage* page = openPage();
    QVERIFY(page);
    // Counts taken before the click, since opening the page has already read all three.
    const int reqs = reads(kReqPath), lists = reads(kListPath), stats = reads(kStatsPath);
    page->pendingBox()->findChild<QPushButton*>(confirm ? "pendingConfirm" : "pendingReject")->click();
    // A decision can change the requests, the stock and the totals, so all three have to be read
    // again.
    QVERIFY(server.waitFor([&] { return reads(kReqPath) > reqs && reads(kListPath) > lists && reads(kStatsPath) > stats; }));
    QCOMPARE(server.count("POST", path), 1);
    QVERIFY(settle());
    // Success shows no message; the reloaded box is the only sign.
    QVERIFY(snacks.isEmpty());

    // A refusal shows the message alone; the box stays.
    server.on("POST", path, FakeResponse::json(R"({"code":400,"msg":"该申请已处理"})"));
    // Found again by name, because the reload may have built new rows and the earlier button may
    // be gone.
    page->pendingBox()->findChild<QPushButton*>(confirm ? "pendingConfirm" : "pendingReject")->click();
    QTRY_COMPARE(snacks, QStringList{"该申请已处理"});
    QVERIFY(page->pendingBox()->isVisible());
}

// Down goes from the box into the suggestions and Enter picks, as a click does; Up from the first
// goes back to the box, where Enter picks nothing; Esc closes them until the text changes, and
// the list is never narrowed by typing alone.
void PartsListPageTest::suggestionsByKeyboard()
{
    startAs("dispatcher");
    PartsListPage* page = openPage();
    QVERIFY(page);
    QLineEdit* box = page->searchBox();
    QListView* pop = page->suggestions();
    typeSearch(page, "滤芯");
    QCOMPARE(suggestionNames(page), QStringList({"机油滤芯", "空气滤芯"}));
    // Typing alone chooses nothing: either there is no current row or it is not selected. Enter
    // would otherwise pick a part that nobody chose.
    QVERIFY(!pop->currentIndex().isValid() || pop->selectionModel()->selectedIndexes().isEmpty());
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Down); // the last stays
    // The first Down selects row 0, the second row 1, and the third finds no further row and must
    // not wrap round.
    QCOMPARE(pop->selectionModel()->selectedIndexes(), QModelIndexList{page->suggestionModel()->index(1)});
    QVERIFY(box->hasFocus()); // typing goes on in the box
    // From row 1 the first Up goes to row 0 and the second leaves the suggestions, so nothing is
    // selected any more.
    QTest::keyClick(box, Qt::Key_Up);
    QTest::keyClick(box, Qt::Key_Up);
    QVERIFY(pop->selectionModel()->selectedIndexes().isEmpty());
    // With nothing selected, Enter must neither pick the first suggestion nor narrow the list.
    QTest::keyClick(box, Qt::Key_Return);
    QVERIFY(!page->selection());
    QCOMPARE(rowNames(page).size(), 3);

    // Esc closes them without leaving the page; the next letter brings them back.
    QTest::keyClick(box, Qt::Key_Escape);
    QVERIFY(!pop->isVisible());
    QVERIFY(box->hasFocus());
    QCOMPARE(router->currentPage(), page);
    // Down does not undo Esc; only a change of the text does.
    QTest::keyClick(box, Qt::Key_Down);
    QVERIFY(!pop->isVisible());
    // Removing the last character and putting it back ends with the same text. It is the change
    // itself that brings the suggestions back, not a new query.
    box->backspace();
    box->insert(QStringLiteral("芯"));
    QCOMPARE(suggestionNames(page), QStringList({"机油滤芯", "空气滤芯"}));

    // Enter on the second picks it as a click would; the keys go on to the part picked.
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(box->text(), QString("空气滤芯"));
    QVERIFY(!box->hasFocus());
    QVERIFY(!pop->isVisible());
    // The suggestion at index 1 is the part with id 2, and the list is narrowed to it.
    QCOMPARE(page->selection()->id, qint64(2));
    QCOMPARE(rowNames(page), QStringList{"空气滤芯"});
    QVERIFY(page->list()->hasFocus());
}

void PartsListPageTest::searchSuggestsAndPicks()
{
    startAs("dispatcher");
    PartsListPage* page = openPage();
    QVERIFY(page);
    QLineEdit* box = page->searchBox();
    QCOMPARE(box->accessibleName(), QString("搜索配件"));
    // Initials in either case, a code, a highlighted substring.
    typeSearch(page, "JYLX");
    QCOMPARE(suggestionNames(page), QStringList{"机油滤芯"});
    // The query is kept in lower case, which lets JYLX and jylx find the same part.
    QCOMPARE(page->suggestionModel()->query(), QString("jylx"));
    typeSearch(page, "kqlx");
    QCOMPARE(suggestionNames(page), QStringList{"空气滤芯"});
    typeSearch(page, "qx-01");
    // Part of a code is enough, in either case: qx-01 finds QX-0100.
    QCOMPARE(suggestionNames(page), QStringList{"液压油"});
    typeSearch(page, "滤芯");
    QCOMPARE(suggestionNames(page), QStringList({"机油滤芯", "空气滤芯"}));
    // A suggestion reads out its stock with the unit but leaves out the threshold and the price.
    QCOMPARE(page->suggestionModel()->index(1).data(Qt::AccessibleTextRole).toString(), QString("空气滤芯，KT-0010，6个"));
    // Typing never narrows the list; the disabled part is not suggested.
    QCOMPARE(rowNames(page).size(), 3);
    typeSearch(page, "KT-A7");
    // The code matches the disabled part exactly, and it still must not be offered.
    QCOMPARE(suggestionNames(page), QStringList{});
    // Floating inside the page under the box, at most 280 high, without taking the focus.
    typeSearch(page, "滤芯");
    QListView* pop = page->suggestions();
    QCOMPARE(pop->parentWidget(), page);
    // The box's lower edge is mapped to the page, because the popup is placed in the page's
    // coordinates. The gap is 4 pixels.
    QCOMPARE(pop->y(), box->mapTo(page, QPoint(0, box->height())).y() + 4);
    QVERIFY(pop->height() <= 280);
    // A margin of 10 on the left and a width 20 less than the page leave 10 on the right as well.
    QCOMPARE(pop->x(), 10);
    QCOMPARE(pop->width(), page->width() - 20);
    // Anything that focuses the popup ends up in the box, so typing can go on while the
    // suggestions are open.
    QCOMPARE(pop->focusProxy(), box);

    // A click on a suggestion picks it: the text, no focus, the list narrowed to it.
    QTRY_VERIFY(pop->visualRect(page->suggestionModel()->index(1)).isValid());
    // Pressing a row leaves the focus in the box; the release picks.
    const QPoint rowCentre = pop->visualRect(page->suggestionModel()->index(1)).center();
    // Press and release are sent apart, so the state in between can be checked. If the press took
    // the focus, the suggestions could hide before the release picked one.
    QTest::mousePress(pop->viewport(), Qt::LeftButton, {}, rowCentre);
    QVERIFY(box->hasFocus());
    QVERIFY(pop->isVisible());
    QTest::mouseRelease(pop->viewport(), Qt::LeftButton, {}, rowCentre);
    QCOMPARE(box->text(), QString("空气滤芯"));
    QVERIFY(!box->hasFocus());
    QVERIFY(!pop->isVisible());
    QCOMPARE(page->selection()->id, qint64(2));
    QCOMPARE(rowNames(page), QStringList{"空气滤芯"});
    // Back into the box with its text: the pick is let go and the suggestions return.
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    QVERIFY(!page->selection());
    QCOMPARE(rowNames(page).size(), 3);
    // The box now holds the full name that the pick put there, and just one part matches it.
    QCOMPARE(suggestionNames(page), QStringList{"空气滤芯"});
    // Leaving the box hides them; the clear button empties, unfocuses and unpicks.
    page->pickSuggestion(0);
    QVERIFY(page->selection());
    QVERIFY(page->clearAction()->isVisible());
    // One trigger has to undo the text, the focus and the pick together, and the clear button then
    // hides itself.
    page->clearAction()->trigger();
    QCOMPARE(box->text(), QString());
    QVERIFY(!box->hasFocus());
    QVERIFY(!page->selection());
    QVERIFY(!page->clearAction()->isVisible());
    QCOMPARE(rowNames(page).size(), 3);
    // The toggle lets a pick go too.
    typeSearch(page, "液压");
    page->pickSuggestion(0);
    QVERIFY(page->selection());
    // The set of listed parts changes with the toggle, so a pick made before it does not stay.
    page->disabledToggle()->click();
    QVERIFY(!page->selection());
}

void PartsListPageTest::tabReachesTheSearchBox_data()
{
    QTest::addColumn<int>("pending");
    QTest::newRow("no pending requisitions") << 0;
    QTest::newRow("pending requisitions above the box") << 2;
}

void PartsListPageTest::tabReachesTheSearchBox()
{
    QFETCH(int, pending);
    // The box with the pending rows sits between the head and the search, so its buttons have to
    // take their place in the Tab order as soon as it shows.
    server.on("GET", kReqPath, FakeResponse::json(pendingList(pending)));
    startAs("dispatcher");
    PartsListPage* page = openPage();
    QVERIFY(page);
    // In reading order from the head's first button: the head, the pending rows' buttons, the
    // box, then the rows; Shift+Tab comes back.
    QList<QWidget*> expected{page->disabledToggle(), page->findChild<QWidget*>("thresholdsButton"),
                             page->findChild<QWidget*>("addPartButton")};
    // Tab goes row by row: confirm and reject of the first request, then those of the second.
    // at(i) takes the i-th button of each name.
    for (int i = 0; i < pending; ++i)
        for (const char* name : {"pendingConfirm", "pendingReject"})
            expected << page->pendingBox()->findChildren<QPushButton*>(name).at(i);
    // The walk starts on the history button, so that one is not among the widgets reached. The
    // search box is the last.
    expected << page->searchBox();
    QPushButton* history = page->historyButton();
    history->setFocus();
    QTRY_VERIFY(history->hasFocus());
    QList<QWidget*> reached;
    // The limit of 20 ends the loop when Tab never gets to the box. The comparison below then
    // shows where it went.
    for (int i = 0; i < 20 && QApplication::focusWidget() != page->searchBox(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget();
    }
    QCOMPARE(reached, expected);
    QTest::keyClick(page->searchBox(), Qt::Key_Tab);
    QWidget* after = QApplication::focusWidget();
    // The focus may land on the list itself or on a widget inside it; both count as having reached
    // the rows.
    QVERIFY(after == page->list() || page->list()->isAncestorOf(after));
    QTest::keyClick(after, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), page->searchBox());
    QTest::keyClick(page->searchBox(), Qt::Key_Backtab);
    // The last entry is the search box, so the one before it is the last stop above: the add
    // button, or the second row's reject button when requests are pending.
    QCOMPARE(QApplication::focusWidget(), expected[expected.size() - 2]);
}

void PartsListPageTest::reloadKeepsThePick()
{
    startAs("dispatcher");
    PartsListPage* page = openPage();
    QVERIFY(page);
    typeSearch(page, "kqlx");
    page->pickSuggestion(0);
    QCOMPARE(page->selection()->quantity, qint64(6));
    // The same id comes back with new stock: the pick follows it.
    server.on("GET", kListPath, FakeResponse::json(R"({"code":200,"data":[
        {"id":2,"part_name":"空气滤芯","quantity":9,"threshold":5},{"id":1,"part_name":"机油滤芯","quantity":5}]})"));
    // Reloads behind the user's back, as a write elsewhere would. Unlike F5, it must leave the
    // search and the pick alone.
    store->invalidate(partsListProvider);
    QVERIFY(settle());
    QCOMPARE(page->selection()->quantity, qint64(9));
    // Two parts came back, yet the list still shows only the picked one, with the new quantity.
    QCOMPARE(page->list()->partsModel()->parts().size(), 1);
    QCOMPARE(page->list()->partsModel()->part(0).quantity, qint64(9));
    // Gone from the list: the old record stays picked.
    server.on("GET", kListPath, FakeResponse::json(R"({"code":200,"data":[{"id":1,"part_name":"机油滤芯","quantity":5}]})"));
    store->invalidate(partsListProvider);
    QVERIFY(settle());
    // With nothing to replace it, the pick keeps the record it had, so the list shows that one row
    // and does not fall back to every part.
    QCOMPARE(page->selection()->id, qint64(2));
    QCOMPARE(rowNames(page), QStringList{"空气滤芯"});
}

void PartsListPageTest::refreshClearsTheSearch()
{
    startAs("dispatcher");
    PartsListPage* page = openPage();
    QVERIFY(page);
    typeSearch(page, "jylx");
    page->pickSuggestion(0);
    QCOMPARE(rowNames(page), QStringList{"机油滤芯"});
    // Both later counts are measured from here, so the button at the end has to bring each to plus
    // two.
    const int lists = reads(kListPath), stats = reads(kStatsPath);
    QTest::keyClick(window.get(), Qt::Key_F5);
    // Exactly one more read each: a key handled twice would go past this number.
    QVERIFY(server.waitFor([&] { return reads(kListPath) == lists + 1 && reads(kStatsPath) == stats + 1; }));
    QVERIFY(settle());
    // A refresh by the user starts over, so the text and the pick are gone and every active part
    // is listed.
    QCOMPARE(page->searchBox()->text(), QString());
    QVERIFY(!page->selection());
    QCOMPARE(rowNames(page).size(), 3);
    page->refreshButton()->click();
    QVERIFY(server.waitFor([&] { return reads(kListPath) == lists + 2 && reads(kStatsPath) == stats + 2; }));
}

void PartsListPageTest::f5GoesToTheSheetOnTop()
{
    startAs("driver");
    PartsListPage* page = openPage();
    QVERIFY(page);
    page->historyButton()->click();
    auto* sheet = topAs<MyRequisitionsSheet>();
    QVERIFY(sheet);
    // The sheet's first read has to end before the counts are taken, or it would be mixed up with
    // the reads that F5 causes.
    QVERIFY(server.waitFor([&] { return !store->read(partRequisitionsProvider(sheet->key())).isFetching(); }));
    QCoreApplication::processEvents();
    // The sheet reads from the same path as the pending box, so this count includes what the page
    // asked for when it opened.
    const int lists = reads(kListPath), stats = reads(kStatsPath), mine = reads(kReqPath);
    // Twice: Qt hands an ambiguous key to each shortcut in turn.
    for (int i = 1; i <= 2; ++i) {
        // The key goes to the focused widget, as a real press would, or to the window when nothing
        // has the focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), Qt::Key_F5);
        QVERIFY(server.waitFor([&] { return reads(kReqPath) == mine + i; }));
        // Each read has to finish before the next press, so the second one starts a read of its
        // own.
        QVERIFY(server.waitFor([&] { return !store->read(partRequisitionsProvider(sheet->key())).isFetching(); }));
    }
    // The page underneath must not move at all while the sheet is on top.
    QCOMPARE(reads(kListPath), lists);
    QCOMPARE(reads(kStatsPath), stats);
    sheet->dismiss();
    QTRY_VERIFY(!top());
    // With the sheet gone the same key reaches the page again.
    QTest::keyClick(window.get(), Qt::Key_F5);
    QVERIFY(server.waitFor([&] { return reads(kListPath) == lists + 1; }));
}

void PartsListPageTest::pulseDrivesTheWarnings()
{
    startAs("dispatcher");
    PartsListPage* page = openPage();
    QVERIFY(page);
    // A guarded pointer, because the animation is expected to go away with the page at the end of
    // this test.
    QPointer<QVariantAnimation> pulse = page->pulseAnimation();
    // Stepped on the interface's frames while the page is on screen.
    auto* frames = page->findChild<InterfaceTimer*>(QStringLiteral("animationFrames"));
    QVERIFY(frames && frames->isTicking());
    // Minus one means that it runs until it is stopped.
    QCOMPARE(pulse->loopCount(), -1);
    // 700 ms up from 0.4 to 1.0, then back.
    const std::pair<int, qreal> points[] = {{0, 0.4}, {350, 0.7}, {700, 1.0}, {1050, 0.7}};
    // Halfway up, at 350 ms, the value is 0.4 plus half of 0.6, so 0.7. At 1050 ms it is halfway
    // down and 0.7 again.
    for (const auto& [ms, opacity] : points) {
        // Sets the time directly, so the check does not wait for frames or depend on the machine's
        // speed.
        pulse->setCurrentTime(ms);
        QVERIFY2(qAbs(page->list()->pulse() - opacity) < 0.01, qPrintable(QString::number(ms)));
    }
    router->pop();
    // The animation has to go when its page is left, or it would keep running with nothing to
    // draw.
    QTRY_VERIFY(!pulse);
}

void PartsListPageTest::addForm()
{
    server.on("POST", "/api/inspection/parts/add", FakeResponse::json(R"({"code":200,"msg":"已添加"})"));
    startAs("dispatcher");
    PartsListPage* page = openPage();
    QVERIFY(page);
    page->addButton()->click();
    auto* form = topAs<PartFormDialog>();
    QVERIFY(form);
    QCOMPARE(form->title(), QString("添加配件"));
    // One above the highest KT number, 0010. KT-A7 has no plain number and QX-0100 has another
    // prefix, so neither counts.
    QCOMPARE(form->codeField()->text(), QString("KT-0011"));
    QCOMPARE(form->quantityField()->text(), QString("0"));
    QCOMPARE(form->unitField()->text(), QString("个"));
    QCOMPARE(form->priceField()->text(), QString("0"));
    QCOMPARE(form->nameField()->accessibleName(), QString("名称"));
    QVERIFY(form->nameField()->hasFocus());
    // A part that does not exist yet has no status to switch.
    QVERIFY(!form->statusButton());

    // A blank name and an unreadable price are refused in the form; nothing is sent.
    form->nameField()->setText("   ");
    form->saveButton()->click();
    // Three spaces count as blank: the name is trimmed before the check.
    QCOMPARE(form->error(), std::optional<QString>("请输入配件名称"));
    form->nameField()->setText(" 刹车油 ");
    form->priceField()->setText("12,5");
    form->saveButton()->click();
    // A comma is not taken as a decimal point, so the price is refused and not cut to 12.
    QCOMPARE(form->error(), std::optional<QString>("单价格式不正确，请输入数字"));
    QCoreApplication::processEvents();
    // Events run first, so that a request wrongly started by either click would already have been
    // counted.
    QCOMPARE(server.count("POST", "/api/inspection/parts/add"), 0);

    // Letters in the quantity and an empty price send 0 and 0; the code as typed, trimmed.
    form->priceField()->setText("");
    // Unlike the price, a quantity that cannot be read is not refused; it goes out as 0.
    form->quantityField()->setText("abc");
    form->codeField()->setText(" KT-0099 ");
    form->remarkField()->setText(" 备用 ");
    const int lists = reads(kListPath), stats = reads(kStatsPath);
    form->saveButton()->click();
    // The form is busy as soon as the click returns, before any answer, and its disabled button
    // keeps a second click from sending again.
    QVERIFY(form->isBusy());
    QVERIFY(!form->saveButton()->isEnabled());
    QCOMPARE(form->saveButton()->text(), QString("处理中…"));
    QVERIFY(server.waitFor([&] { return reads(kListPath) > lists && reads(kStatsPath) > stats; }));
    const auto posts = server.requests("POST", "/api/inspection/parts/add");
    QCOMPARE(posts.size(), 1);
    // The spaces round the name, the code and the remark are gone, the unit is the form's default,
    // and the empty price goes out as 0.0.
    QCOMPARE(bodyOf(posts[0]),
             QString(R"({"part_name":"刹车油","part_code":"KT-0099","quantity":0,"unit":"个","unit_price":0.0,"remark":"备用"})"));
    QTRY_VERIFY(!top());
    QTRY_COMPARE(snacks, QStringList{"已添加"});
}

void PartsListPageTest::editForm()
{
    // Row 1 holds part 2, which is why the write is registered under that id.
    PartsListPage* page = openAsDispatcherWriting("PUT", "/api/inspection/parts/2");
    QVERIFY(page);
    PartFormDialog* form = openEdit(page, 1);
    QVERIFY(form);
    QCOMPARE(form->title(), QString("编辑配件：空气滤芯"));
    // The stock cannot be edited in this form: there is no field for it, only a line that points
    // to the adjustment.
    QVERIFY(!form->quantityField());
    QCOMPARE(form->stockLine()->text(), QString("当前库存：6 个（数量增减请用「盘点调整」，会记流水）"));
    QCOMPARE(form->priceField()->text(), QString("12.5"));
    QCOMPARE(form->remarkField()->text(), QString("原厂"));
    QCOMPARE(form->statusButton()->text(), QString("停用"));
    QCOMPARE(form->saveButton()->text(), QString("保存"));
    // Closes without saving. The single PUT counted at the end can therefore only come from the
    // last form.
    form->finish(false);
    QTRY_VERIFY(!top());

    // No unit and no price: "个" and "0.0"; a whole price with one decimal.
    form = openEdit(page, 2);
    // Part 4 has neither a unit nor a price, so both fields show what the form puts in their
    // place.
    QCOMPARE(form->unitField()->text(), QString("个"));
    QCOMPARE(form->priceField()->text(), QString("0.0"));
    form->finish(false);
    QTRY_VERIFY(!top());
    form = openEdit(page, 0);
    // The record says 85, and the field shows a whole price with one decimal.
    QCOMPARE(form->priceField()->text(), QString("85.0"));
    form->finish(false);
    QTRY_VERIFY(!top());

    // Saving never sends a quantity.
    form = openEdit(page, 1);
    form->priceField()->setText(" 13 ");
    form->saveButton()->click();
    QVERIFY(server.waitFor([&] { return server.count("PUT", "/api/inspection/parts/2") == 1; }));
    // The price typed as 13 with spaces goes out as the number 13.0. The other values are sent
    // back as they were, with no quantity among them.
    QCOMPARE(bodyOf(server.requests("PUT", "/api/inspection/parts/2")[0]),
             QString(R"({"part_name":"空气滤芯","part_code":"KT-0010","unit":"个","unit_price":13.0,"remark":"原厂"})"));
    QTRY_VERIFY(!top());
    QTRY_COMPARE(snacks, QStringList{"配件已更新"});
}

void PartsListPageTest::formFailureStaysInTheForm()
{
    // This refusal brings a message and the next one has none, so both the server's words and the
    // form's own fallback are checked.
    server.on("PUT", "/api/inspection/parts/2", FakeResponse::json(R"({"code":400,"msg":"编码已存在"})"));
    server.on("POST", "/api/inspection/parts/add", FakeResponse::json(R"({"code":500})"));
    startAs("dispatcher");
    PartsListPage* page = openPage();
    QVERIFY(page);
    PartFormDialog* form = openEdit(page, 1);
    form->codeField()->setText("KT-0003");
    form->saveButton()->click();
    QTRY_COMPARE(form->error(), std::optional<QString>("编码已存在"));
    // The form must be usable again, with the rejected code still in its field, so that the user
    // can correct it and save once more.
    QVERIFY(!form->isBusy());
    QCOMPARE(top(), form);
    QCOMPARE(form->codeField()->text(), QString("KT-0003"));
    form->finish(false);
    QTRY_VERIFY(!top());
    page->addButton()->click();
    form = topAs<PartFormDialog>();
    form->nameField()->setText("新件");
    form->saveButton()->click();
    // The answer has no message, so the form shows its own text for a failed add.
    QTRY_COMPARE(form->error(), std::optional<QString>("添加失败"));
    // Both failures belong to the form; none may show up as a bar as well.
    QVERIFY(snacks.isEmpty());
    form->finish(false);
}

void PartsListPageTest::statusSwitchAndDelete()
{
    server.on("PUT", "/api/inspection/parts/2/status", FakeResponse::json(R"({"code":200})"));
    server.on("DELETE", "/api/inspection/parts/2", FakeResponse::json(R"({"code":200})"));
    // Part 1 is the one whose deletion is refused; the refusal is what the later steps need.
    server.on("DELETE", "/api/inspection/parts/1", FakeResponse::json(R"({"code":400,"msg":"该配件有领用记录"})"));
    startAs("dispatcher");
    PartsListPage* page = openPage();
    QVERIFY(page);
    PartFormDialog* form = openEdit(page, 1);
    const int lists = reads(kListPath);
    form->statusButton()->click();
    QVERIFY(server.waitFor([&] { return reads(kListPath) > lists; }));
    // The request names the state to reach, not a switch: an active part sends disabled.
    QCOMPARE(bodyOf(server.requests("PUT", "/api/inspection/parts/2/status")[0]), QString(R"({"status":"disabled"})"));
    QTRY_VERIFY(!top());
    QTRY_COMPARE(snacks, QStringList{"已更新"});
    // The reload after the switch has to be over before row 0 is opened, since the rows may be
    // rebuilt by it.
    QVERIFY(settle());
    dropSnackBar();

    // Delete closes the form, then asks.
    form = openEdit(page, 0);
    QVERIFY(form);
    // The form may already be deleted when it is looked at again. A null pointer and a closed form
    // both count as closed.
    QPointer<PartFormDialog> gone(form);
    form->deleteButton()->click();
    auto* ask = topAs<ConfirmDialog>();
    QVERIFY(ask);
    QTRY_VERIFY(!gone || gone->isClosed());
    QCOMPARE(ask->title(), QString("确认删除"));
    QVERIFY(ask->findChild<QLabel*>() != nullptr);
    // The question's label is not looked up by name, so every label in the dialog is tried and one
    // has to start with this wording.
    bool worded = false;
    for (QLabel* l : ask->findChildren<QLabel*>())
        worded = worded || l->text().startsWith(QString("确定要删除配件\"机油滤芯\"吗？\n有领用记录的配件无法物理删除"));
    QVERIFY(worded);
    ask->confirmButton()->click();
    // The list of messages still holds the one from the status switch, so the refusal is the
    // second.
    QTRY_COMPARE(snacks.size(), 2);
    QCOMPARE(snacks.last(), QString("该配件有领用记录"));
    QCOMPARE(server.count("DELETE", "/api/inspection/parts/1"), 1);

    // "取消" sends nothing.
    form = openEdit(page, 0);
    form->deleteButton()->click();
    ask = topAs<ConfirmDialog>();
    ask->cancelButton()->click();
    QTRY_VERIFY(!top());
    // Lets a request that should not exist reach the server. The count must stay at the one
    // deletion sent before.
    QCoreApplication::processEvents();
    QCOMPARE(server.count("DELETE", "/api/inspection/parts/1"), 1);
}

void PartsListPageTest::adjustment_data()
{
    QTest::addColumn<bool>("loss");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("sent"); // empty: nothing sent
    QTest::addColumn<QString>("snack");
    // Checked before sending: 6 in stock less 7 would be -1, so the dialog refuses.
    QTest::newRow("loss beyond stock") << true << "7" << "" << "调整后库存不能为负（当前 6）";
    // The boundary: 6 less 6 leaves 0, which is allowed. A loss is typed without a sign and sent
    // as a negative delta.
    QTest::newRow("loss of all stock") << true << "6" << R"({"delta":-6,"reason":"盘点"})" << "库存已调整";
    // The amount and the reason both lose their outer spaces before they are sent.
    QTest::newRow("gain") << false << " 3 " << R"({"delta":3,"reason":"盘点"})" << "库存已调整";
    // Zero and text that is no number are refused with the same words, since neither is an amount
    // above 0.
    QTest::newRow("zero") << false << "0" << "" << "请输入大于 0 的调整数量";
    QTest::newRow("letters") << false << "abc" << "" << "请输入大于 0 的调整数量";
}

void PartsListPageTest::adjustment()
{
    QFETCH(bool, loss);
    QFETCH(QString, amount);
    QFETCH(QString, sent);
    QFETCH(QString, snack);
    const QString path = "/api/inspection/parts/2/adjust";
    PartsListPage* page = openAsDispatcherWriting("POST", path);
    QVERIFY(page);
    PartFormDialog* form = openEdit(page, 1);
    form->adjustButton()->click();
    auto* dialog = topAs<PartAdjustDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QString("盘点调整：空气滤芯"));
    // The dialog starts on gain, so only the loss rows have to click a chip.
    QVERIFY(dialog->isGain());
    QVERIFY(dialog->amountField()->hasFocus());
    if (loss)
        dialog->lossChip()->click();
    QCOMPARE(dialog->isGain(), !loss);
    dialog->amountField()->setText(amount);
    dialog->reasonField()->setText(" 盘点 ");
    dialog->confirmButton()->click();
    QTRY_COMPARE(snacks, QStringList{snack});
    const auto posts = server.requests("POST", path);
    // A refused amount must not reach the server at all, and an accepted one goes out once.
    QCOMPARE(posts.size(), sent.isEmpty() ? 0 : 1);
    if (!sent.isEmpty()) {
        QCOMPARE(bodyOf(posts[0]), sent);
        QTRY_VERIFY(!top());
        // The part has to be released after the write, or later writes to it would be held back.
        QVERIFY(page->partsInFlight().isEmpty());
    } else {
        // After a refusal the dialog stays open, so the amount can be changed.
        QCOMPARE(top(), dialog);
    }
}

void PartsListPageTest::restock_data()
{
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("sent"); // empty: nothing sent
    // Unlike the adjustment, a quantity of 0 is passed over without a message; the dialog just
    // stays.
    QTest::newRow("zero does nothing") << "0" << "个" << "" << "";
    QTest::newRow("letters do nothing") << "x" << "个" << "" << "";
    // Clearing the price leaves the key out of the request altogether, so the server is not told a
    // price of 0.
    QTest::newRow("empty price sends none") << "4" << "个" << "" << R"({"quantity":4,"unit":"个"})";
    // A unit of spaces counts as empty and is left out in the same way.
    QTest::newRow("empty unit sends none") << "4" << " " << "9.9" << R"({"quantity":4,"unit_price":9.9})";
}

void PartsListPageTest::restock()
{
    QFETCH(QString, quantity);
    QFETCH(QString, unit);
    QFETCH(QString, price);
    QFETCH(QString, sent);
    const QString path = "/api/inspection/parts/2/restock";
    PartsListPage* page = openAsDispatcherWriting("POST", path);
    QVERIFY(page);
    page->list()->actionButton(1, QStringLiteral("入库"))->click();
    auto* dialog = topAs<PartRestockDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QString("入库：空气滤芯"));
    QCOMPARE(dialog->quantityField()->text(), QString("0"));
    // The price starts from the part's record. The note below it keeps showing that recorded price
    // in its own format, with two decimals.
    QCOMPARE(dialog->priceField()->text(), QString("12.5"));
    QCOMPARE(dialog->findChild<QLabel*>("restockPriceNote")->text(),
             QString("档案单价：¥12.50（本次单价/单位仅记入库流水，不改档案价）"));
    dialog->quantityField()->setText(quantity);
    dialog->unitField()->setText(unit);
    dialog->priceField()->setText(price);
    const int lists = reads(kListPath);
    dialog->confirmButton()->click();
    if (sent.isEmpty()) {
        QCoreApplication::processEvents();
        QCOMPARE(server.count("POST", path), 0);
        // Nothing was sent and nothing was said, so the open dialog is the only thing left to
        // check.
        QCOMPARE(top(), dialog);
        QVERIFY(snacks.isEmpty());
        return;
    }
    QVERIFY(server.waitFor([&] { return reads(kListPath) > lists; }));
    QCOMPARE(bodyOf(server.requests("POST", path)[0]), sent);
    QTRY_VERIFY(!top());
    QTRY_COMPARE(snacks, QStringList{"入库成功"});
}

void PartsListPageTest::doubleRestockSendsOne()
{
    const QString path = "/api/inspection/parts/2/restock";
    // The gate holds the answer back, so the second click falls while the first write is still on
    // its way.
    const auto restocked = FakeGate::create();
    server.on("POST", path, FakeResponse::json(R"({"code":200})").heldBy(restocked));
    server.on("POST", "/api/inspection/parts/1/restock", FakeResponse::json(R"({"code":500,"msg":"入库单号重复"})"));
    startAs("dispatcher");
    PartsListPage* page = openPage();
    QVERIFY(page);
    page->list()->actionButton(1, QStringLiteral("入库"))->click();
    auto* dialog = topAs<PartRestockDialog>();
    dialog->quantityField()->setText("2");
    dialog->confirmButton()->click();
    dialog->confirmButton()->click();
    // The part's id marks the write as running, and the second confirmation has to see it there
    // and send nothing.
    QCOMPARE(page->partsInFlight(), QSet<qint64>{2});
    restocked->open();
    QTRY_VERIFY(!top());
    // Counted after the dialog has gone, when a second request would have arrived too.
    QCOMPARE(server.count("POST", path), 1);
    QVERIFY(page->partsInFlight().isEmpty());
    QTRY_COMPARE(snacks, QStringList{"入库成功"});
    dropSnackBar();

    // A failure shows over the dialog, which stays with its input; the part is free again.
    page->list()->actionButton(0, QStringLiteral("入库"))->click();
    dialog = topAs<PartRestockDialog>();
    dialog->quantityField()->setText("3");
    dialog->confirmButton()->click();
    // The earlier success is still in the list of messages, so this looks for the new one among
    // them.
    QTRY_VERIFY(snacks.contains("入库单号重复"));
    QCOMPARE(top(), dialog);
    QCOMPARE(dialog->quantityField()->text(), QString("3"));
    // A failure has to release the part as well, or the user could not confirm the same dialog
    // again.
    QVERIFY(page->partsInFlight().isEmpty());
    dialog->finish(false);
}

void PartsListPageTest::thresholds()
{
    const QString path = "/api/inspection/parts/threshold";
    server.on("PUT", path, FakeResponse::json(R"({"code":200})"));
    // This answer never comes, which keeps the list loading. startAs() and openPage() cannot be
    // used here: the first would register the catalogue and the second waits for the app to
    // settle.
    server.on("GET", kListPath, FakeResponse::hang());
    server.on("GET", QStringLiteral("/api/auth/userinfo"), FakeResponse::json(catalogueUser("admin")));
    startApp({RouteDef::page(QStringLiteral("/inspection/parts"),
                             [](const PageContext& ctx) -> QWidget* { return new PartsListPage(ctx); })});
    router->push(QStringLiteral("/inspection/parts"));
    auto* page = qobject_cast<PartsListPage*>(router->currentPage());
    QVERIFY(page);
    // Not loaded yet: a message instead of the dialog.
    QVERIFY(!page->openThresholds());
    QCOMPARE(snacks, QStringList{"配件列表加载中，请稍后再试"});
    server.on("GET", kListPath, FakeResponse::json(kCatalogue));
    // The hanging read would never end by itself, so a new one is started and meets the catalogue
    // registered just before.
    store->invalidate(partsListProvider);
    QVERIFY(settle());

    page->thresholdButton()->click();
    auto* dialog = topAs<PartThresholdDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QString("库存阈值设置"));
    QCOMPARE(dialog->rowCount(), 3); // the visible parts
    // Fields are looked up by part id, not by row. Part 3 is the disabled one and has no field.
    QVERIFY(!dialog->field(3));
    QCOMPARE(dialog->field(2)->text(), QString("5"));
    QVERIFY(!dialog->isLow(2)); // 6 of 5
    QVERIFY(dialog->isLow(1));  // 5 of 5

    struct Case {
        qint64 id;
        const char* typed;
        const char* sent; // null: refused in the row
        bool low;         // marking after the save
    };
    // Numbers are brought into the range 1 to 999999: 0 becomes 1 and 1000000 becomes 999999. An
    // empty field sends 5, while letters are refused. The order matters for part 4, whose second
    // try has to clear the error left by the first.
    const Case cases[] = {
        {1, "0", R"({"part_id":1,"threshold":1})", false},      // 5 of 1
        {2, "1000000", R"({"part_id":2,"threshold":999999})", true},
        {4, "abc", nullptr, true},
        {4, "", R"({"part_id":4,"threshold":5})", true},
    };
    int sentCount = 0;
    for (const Case& c : cases) {
        const int lists = reads(kListPath);
        dialog->field(c.id)->setText(QString::fromUtf8(c.typed));
        dialog->saveButton(c.id)->click();
        if (!c.sent) {
            QCoreApplication::processEvents();
            // No new request after a refusal; the count still equals the saves that went through.
            QCOMPARE(server.count("PUT", path), sentCount);
            QVERIFY(dialog->fieldError(c.id)->isVisible());
            QCOMPARE(dialog->fieldError(c.id)->text(), QString("请输入整数阈值"));
            continue;
        }
        ++sentCount;
        QVERIFY(server.waitFor([&] { return reads(kListPath) > lists; }));
        // The path is shared by all parts, so the newest request is the one this save sent.
        QCOMPARE(bodyOf(server.requests("PUT", path).last()), QString::fromUtf8(c.sent));
        QVERIFY(!dialog->fieldError(c.id)->isVisible());
        // The mark follows the stored value at once: part 2 with 6 of 999999 turns low, and part 1
        // with 5 of 1 does not stay low.
        QCOMPARE(dialog->isLow(c.id), c.low);
        QCOMPARE(dialog->field(c.id)->text(), QString::fromUtf8(c.typed)); // kept as typed
    }
    // Only the message about loading from the start: a refused field and a successful save show no
    // bar.
    QVERIFY(snacks.size() == 1);
    dropSnackBar();
    // A refusal shows over the dialog.
    server.on("PUT", path, FakeResponse::json(R"({"code":400,"msg":"阈值无效"})"));
    dialog->saveButton(1)->click();
    QTRY_COMPARE(snacks.last(), QString("阈值无效"));
    // The refused save has to be over before the counts below are taken, so that only closing can
    // raise them.
    QVERIFY(settle());
    // Closing reads the list and the totals again.
    const int lists = reads(kListPath), stats = reads(kStatsPath);
    dialog->closeButton()->click();
    QVERIFY(server.waitFor([&] { return reads(kListPath) > lists && reads(kStatsPath) > stats; }));
    // The first read was never answered: end it now, or taking the program down waits it out.
    QVERIFY(settle());
    // Reads that have already finished are passed over, and so are replies for other paths.
    for (QNetworkReply* reply : app->http().findChildren<QNetworkReply*>())
        if (reply->isRunning() && reply->url().path() == kListPath)
            reply->abort();
}

void PartsListPageTest::thresholdLandingAfterTheDialog_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("snack"); // empty: none
    // Success is silent, so this case is recognised by the new read of the list.
    QTest::newRow("stored") << QByteArray(R"({"code":200})") << QString();
    // A refusal stored nothing, so the message is the only sign and the list is not read again.
    QTest::newRow("refused") << QByteArray(R"({"code":400,"msg":"阈值无效"})") << QString("阈值无效");
}

// A save still on its way when the dialog was taken away (a navigation, a sign-out): the list
// follows what the server stored, and a refusal still shows.
void PartsListPageTest::thresholdLandingAfterTheDialog()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, snack);
    const QString path = "/api/inspection/parts/threshold";
    auto gate = FakeGate::create();
    server.on("PUT", path, FakeResponse::json(answer).heldBy(gate));
    startAs("dispatcher");
    PartsListPage* page = openPage();
    QVERIFY(page);
    page->thresholdButton()->click();
    QPointer<PartThresholdDialog> dialog = topAs<PartThresholdDialog>();
    QVERIFY(dialog);
    dialog->field(2)->setText("7");
    dialog->saveButton(2)->click();
    // The request has reached the server and is held there, so the dialog goes away with its save
    // really under way.
    QVERIFY(server.waitFor([&] { return server.count("PUT", path) == 1; }));
    QVERIFY(dialog->isBusy());
    // While a save runs the user cannot close the dialog, neither with the button nor with Esc.
    QVERIFY(!dialog->closeButton()->isEnabled());
    QTest::keyClick(dialog, Qt::Key_Escape);
    QCOMPARE(top(), dialog.data());

    // Taking the dialog away from outside works even while it is busy, unlike the two ways above.
    dialog->dismiss();
    QTRY_VERIFY(!top());
    QVERIFY(settle());
    // Counted after everything has settled, so a read caused by the closing itself is not taken
    // for the one that follows the save.
    const int lists = reads(kListPath);
    // Drops earlier messages, so the comparison below sees only what the late answer brings.
    snacks.clear();
    gate->open();
    if (snack.isEmpty()) {
        // Nobody is looking at the dialog any more, but the stored threshold changes which rows
        // warn, so the list has to be read again.
        QVERIFY(server.waitFor([&] { return reads(kListPath) > lists; }));
    } else {
        QTRY_COMPARE(snacks, QStringList{snack});
        // Settling first gives a wrong extra read time to arrive before the count is compared.
        QVERIFY(settle());
        QCOMPARE(reads(kListPath), lists);
    }
}

VARDELO_TEST_MAIN(PartsListPageTest)
#include "parts_list_page_test.moc"
