/*
 * Drives the page that lists all machinery applications against the fake server, checking both
 * what it asks for and which rows it shows. AllApplicationsWorld registers the list and fleet
 * replies; a test opens the page with open(), acts on a chip, the search field or a button, and
 * waits with settle() until the loads are over. Opening already costs one list request, so tests
 * note the count before an action and compare it afterwards. A reply has to be registered before
 * the action that fetches it.
 */
#include "support/test_main.h"
#include "support/wait.h"

#include <QTest>

#include "machinery/machinery_helpers.h"
#include "pages/machinery/all_applications_page.h"
#include "providers/repair_provider.h"
#include "widgets/silent_auto_refresh.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/chip_row.h"
#include "widgets/ui/refresh_control.h"

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace machinerytest;

namespace {

// One application of each status, two vehicle types, one without a cost centre. The server
// of these tests ignores the filters, so what the page keeps is its own doing.
const QByteArray kAllList = R"([
  {"id":1,"application_no":"JX01","applicant_dept":"运输队","applicant_name":"张三","cost_center":"",
   "vehicle_type":"挖掘机","work_location":"矿区A区","scheduled_start":"2025-03-05 08:00","status":"pending"},
  {"id":2,"application_no":"JX02","applicant_dept":"机电科","applicant_name":"李四","cost_center":"2566000100 运输队",
   "vehicle_type":"装载机","work_location":"矿区B区","scheduled_start":"2025-03-06 09:00","status":"assigned"},
  {"id":3,"application_no":"JX03","applicant_dept":"运输队","applicant_name":"王五","vehicle_type":"挖掘机",
   "work_location":"矿区C区","scheduled_start":"2025-03-04 07:00","status":"in_progress"},
  {"id":4,"application_no":"JX04","applicant_dept":"运输队","applicant_name":"赵六","vehicle_type":"挖掘机",
   "work_location":"矿区D区","scheduled_start":"2025-03-01 07:00","status":"completed"},
  {"id":5,"application_no":"JX05","applicant_dept":"运输队","applicant_name":"钱七","vehicle_type":"装载机",
   "work_location":"矿区E区","scheduled_start":"2025-03-02 07:00","status":"early_completed"},
  {"id":6,"application_no":"JX06","applicant_dept":"运输队","applicant_name":"孙八","vehicle_type":"挖掘机",
   "work_location":"矿区F区","scheduled_start":"2025-03-03 07:00","status":"cancelled"}
])";

// Five vehicles that come down to three types: 挖掘机 occurs twice and the last vehicle has an empty
// type, which gets no chip.
const QByteArray kTwoTypeFleet = R"({"code":200,"data":[{"id":1,"vehicle_type":"装载机"},{"id":2,"vehicle_type":"挖掘机"},)"
                                 R"({"id":3,"vehicle_type":"挖掘机"},{"id":4,"vehicle_type":"吊车"},{"id":5,"vehicle_type":""}]})";

// A dispatcher on the page, routed above "/start"; the detail and dispatched pages are blanks.
struct AllApplicationsWorld : RoutedMachineryWorld {
    explicit AllApplicationsWorld(const QByteArray& fleet = kTwoTypeFleet)
        : RoutedMachineryWorld(QStringLiteral("tok"),
                               {RouteDef::page(QStringLiteral("/machinery/all"),
                                               [](const PageContext& ctx) -> QWidget* { return new AllApplicationsPage(ctx); }),
                                RouteDef::page(QStringLiteral("/machinery/detail/:id"), [](const PageContext&) { return new QWidget; }),
                                RouteDef::page(QStringLiteral("/machinery/dispatched"), [](const PageContext&) { return new QWidget; })},
                               QSize(900, 900), QStringLiteral("dispatcher"))
    {
        // Both replies are ready before open() pushes the page. A test that needs others registers
        // them for the same route between building the world and opening the page.
        answer(kAllList);
        server.on("GET", route("/vehicles"), FakeResponse::json(fleet));
    }

    // Sets the list reply for requests from now on. It takes the bare JSON array, which
    // okEnvelope() wraps as a successful answer.
    void answer(const QByteArray& list)
    {
        server.on("GET", route("/machinery/list-all"), FakeResponse::json(okEnvelope(list)));
    }

    // The page once its list and the fleet have arrived.
    AllApplicationsPage* open()
    {
        router->push(QStringLiteral("/machinery/all"));
        auto* page = qobject_cast<AllApplicationsPage*>(router->currentPage());
        // Null when the route led elsewhere or the loads did not end in time, so callers check the
        // page before using it.
        if (!page || !settle(page))
            return nullptr;
        return page;
    }
    bool settle(AllApplicationsPage* page)
    {
        // The body alone does not tell when a load is over: on a reload of the same key it keeps
        // showing rows while the request is out, so the providers are asked too. The key is read
        // anew on each pass, because a chip or keyword changes it. An error also ends the wait,
        // which is how failedLoadShowsTheMessage gets its page.
        const bool ok = waitUntil([&] {
            return page->body()->state() != AsyncView::State::Loading
                   && !store->read(machineryAllApplicationsProvider(page->queryKey())).isFetching()
                   && !store->read(vehicleListProvider).isFetching();
        });
        // The general settling runs only if the loads ended, and both must succeed.
        return ok && PageWorld::settle();
    }

    int lists() const { return count("/machinery/list-all"); }
    // The query of the last list request, as sent.
    QString lastQuery() const
    {
        const QList<FakeRequest> sent = server.requests("GET", route("/machinery/list-all"));
        return sent.isEmpty() ? QStringLiteral("<none>") : sent.last().query.toString(QUrl::FullyDecoded);
    }
    static QStringList shownNumbers(AllApplicationsPage* page)
    {
        QStringList out;
        // A hidden list counts as showing nothing, whatever its model holds. isVisibleTo() asks
        // about visibility within the page and does not need the window on screen.
        if (!page->rowList()->isVisibleTo(page))
            return out;
        for (const MachineryApplication& a : page->rowList()->rowModel()->applications())
            out << a.applicationNo;
        return out;
    }
    static QPushButton* chipNamed(ChipRow* row, const QString& label)
    {
        const qsizetype i = row->labels().indexOf(label);
        // Null for a label that is not in the row; the labels and the chips share their index.
        return i < 0 ? nullptr : row->chip(int(i));
    }
};

} // namespace

// Every test function and data row builds a world of its own, so request counts, chosen chips and
// loaded lists do not carry over.
class AllApplicationsPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void statusChipsAskAndKeep_data();
    void statusChipsAskAndKeep();
    void keywordAppliesOnEnter_data();
    void keywordAppliesOnEnter();
    void everyChangeIsANewLoad();
    void refreshAsksOnlyForTheShownKey();
    void vehicleTypeChips_data();
    void vehicleTypeChips();
    void rowLines();
    void rowStatusColours_data();
    void rowStatusColours();
    void rowsAndBarLeadOn();
    void silentRefreshOnlyOverRows();
    void failedLoadShowsTheMessage();
};

void AllApplicationsPageTest::statusChipsAskAndKeep_data()
{
    QTest::addColumn<QString>("chip");
    // The complete query expected, so an additional parameter fails the row as well.
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("shown");
    const QStringList every{"JX01", "JX02", "JX03", "JX04", "JX05", "JX06"};
    QTest::newRow("全部") << "全部" << "" << every;
    // All six rows are expected although the query names a status: the fake server ignores it and
    // the page adds no filter of its own for this chip.
    QTest::newRow("待指派") << "待指派" << "status=pending" << every;
    // Filtered twice: the status is sent, and the page also drops what is not assigned, which
    // leaves JX02 of the six.
    QTest::newRow("已指派") << "已指派" << "status=assigned" << QStringList{"JX02"};
    // Covers two statuses, so no status is sent and the page picks the rows itself: JX02 is
    // assigned and JX03 in_progress.
    QTest::newRow("进行中") << "进行中" << "" << QStringList{"JX02", "JX03"};
    QTest::newRow("已完成") << "已完成" << "status=completed" << every;
    QTest::newRow("提前结束") << "提前结束" << "status=early_completed" << every;
    QTest::newRow("已取消") << "已取消" << "status=cancelled" << every;
}

void AllApplicationsPageTest::statusChipsAskAndKeep()
{
    QFETCH(QString, chip);
    QFETCH(QString, query);
    QFETCH(QStringList, shown);
    AllApplicationsWorld w;
    AllApplicationsPage* page = w.open();
    QVERIFY(page);
    QCOMPARE(page->statusChips()->labels(),
             (QStringList{"全部", "待指派", "已指派", "进行中", "已完成", "提前结束", "已取消"}));
    // The first load, made by opening the page, carries no filter.
    QCOMPARE(w.lastQuery(), QString());
    const int before = w.lists();
    QPushButton* button = AllApplicationsWorld::chipNamed(page->statusChips(), chip);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(w.settle(page));
    // One request for each tap, also for 全部, which is selected already.
    QCOMPARE(w.lists(), before + 1);
    QCOMPARE(w.lastQuery(), query);
    QCOMPARE(AllApplicationsWorld::shownNumbers(page), shown);
    QCOMPARE(page->statusChips()->currentLabel(), chip);
    QVERIFY(!page->queryKey().urgency);
}

void AllApplicationsPageTest::keywordAppliesOnEnter_data()
{
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("clearShown");
    QTest::newRow("trimmed") << "" << "  JX02 " << "keyword=JX02" << true;
    // Enter still causes a load, but the blanks are dropped, so no keyword is sent and there is
    // nothing to clear.
    QTest::newRow("blanks count as none") << "" << "   " << "" << false;
    // Status and keyword go together. The query is compared as text, so their order counts too.
    QTest::newRow("with a status") << "已完成" << "运输队" << "status=completed&keyword=运输队" << true;
    // The status part of this chip is handled in the page, so the keyword is all the server gets.
    QTest::newRow("进行中 sends only the keyword") << "进行中" << "矿区" << "keyword=矿区" << true;
}

void AllApplicationsPageTest::keywordAppliesOnEnter()
{
    QFETCH(QString, chip);
    QFETCH(QString, typed);
    QFETCH(QString, query);
    QFETCH(bool, clearShown);
    AllApplicationsWorld w;
    AllApplicationsPage* page = w.open();
    QVERIFY(page);
    QCOMPARE(page->searchField()->placeholderText(), QString("搜索编号/申请人/部门/地点..."));
    QVERIFY(!page->clearAction()->isVisible());
    // Rows without a chip stay on the one selected at the start.
    if (!chip.isEmpty()) {
        QTest::mouseClick(AllApplicationsWorld::chipNamed(page->statusChips(), chip), Qt::LeftButton);
        QVERIFY(w.settle(page));
    }
    // Taken after the optional chip tap, whose own request must not count.
    const int before = w.lists();
    // Typing alone asks nothing and shows no clear icon.
    page->searchField()->setFocus();
    page->searchField()->insert(typed);
    // Lets events queued by the typing run before the count is checked.
    QCoreApplication::processEvents();
    QCOMPARE(w.lists(), before);
    QVERIFY(!page->clearAction()->isVisible());

    QTest::keyClick(page->searchField(), Qt::Key_Return);
    QVERIFY(w.settle(page));
    QCOMPARE(w.lists(), before + 1);
    QCOMPARE(w.lastQuery(), query);
    // The icon follows the keyword that was applied, not the text in the field: it was hidden
    // after typing and may appear only now.
    QCOMPARE(page->clearAction()->isVisible(), clearShown);
    if (!clearShown)
        return;
    // The clear icon empties the field and asks again without the keyword.
    page->clearAction()->trigger();
    QVERIFY(w.settle(page));
    // Two loads in all since the count was taken: one for Enter, one for the clear icon.
    QCOMPARE(w.lists(), before + 2);
    QCOMPARE(page->searchField()->text(), QString());
    QVERIFY(!page->clearAction()->isVisible());
    QVERIFY(!w.lastQuery().contains("keyword"));
}

void AllApplicationsPageTest::everyChangeIsANewLoad()
{
    // No answer comes while the test looks right after a change: it needs the event loop to run.
    AllApplicationsWorld w;
    AllApplicationsPage* page = w.open();
    QVERIFY(page);
    // Runs an action and tells whether it led to a full new load: the indicator at once, then
    // exactly one more list request, then rows. The state is read before the event loop runs
    // again, so a fast answer cannot hide the indicator.
    const auto reloadsWithIndicator = [&](const std::function<void()>& act) {
        const int before = w.lists();
        act();
        // The new key has nothing yet: the indicator, not the old rows.
        if (page->body()->state() != AsyncView::State::Loading)
            return false;
        return w.settle(page) && w.lists() == before + 1
               && page->body()->state() == AsyncView::State::Data;
    };
    // The selected chip, tapped again.
    QCOMPARE(page->statusChips()->currentLabel(), QString("全部"));
    QVERIFY(reloadsWithIndicator([&] { QTest::mouseClick(page->statusChips()->chip(0), Qt::LeftButton); }));
    QCOMPARE(page->statusChips()->currentLabel(), QString("全部"));
    // The same keyword applied twice.
    page->searchField()->setText("JX");
    // The first Enter applies "JX"; the second repeats it unchanged and must load just the same.
    QVERIFY(reloadsWithIndicator([&] { QTest::keyClick(page->searchField(), Qt::Key_Return); }));
    QVERIFY(reloadsWithIndicator([&] { QTest::keyClick(page->searchField(), Qt::Key_Return); }));
    QCOMPARE(w.lastQuery(), QString("keyword=JX"));
}

void AllApplicationsPageTest::refreshAsksOnlyForTheShownKey()
{
    AllApplicationsWorld w;
    AllApplicationsPage* page = w.open();
    QVERIFY(page);
    // Leaves two visited keys behind and ends on 已指派, so a refresh that also asked for the earlier
    // ones would raise the count by more than one.
    for (const char* chip : {"已完成", "已取消", "已指派"}) {
        QTest::mouseClick(AllApplicationsWorld::chipNamed(page->statusChips(), chip), Qt::LeftButton);
        QVERIFY(w.settle(page));
    }
    const QStringList shown = AllApplicationsWorld::shownNumbers(page);
    QCOMPARE(shown, QStringList{"JX02"});
    const int before = w.lists();
    QVERIFY(page->refreshButton()->isVisibleTo(page));
    // Unlike a tap on the selected chip, the button reloads the key in place, so the body stays in
    // its Data state.
    page->refreshButton()->trigger();
    // A reload of the same key keeps the rows until the new list is in.
    QVERIFY(w.store->read(machineryAllApplicationsProvider(page->queryKey())).isReloading());
    QCOMPARE(page->body()->state(), AsyncView::State::Data);
    QCOMPARE(AllApplicationsWorld::shownNumbers(page), shown);
    QVERIFY(w.settle(page));
    // Ends whatever is still under way, so a stray request would be in the count below. After this
    // the test reads only what the server recorded.
    testsupport::finishRequests(*w.app);
    // One request: the keys left behind are no longer watched.
    QCOMPARE(w.lists(), before + 1);
    QCOMPARE(w.lastQuery(), QString("status=assigned"));
}

void AllApplicationsPageTest::vehicleTypeChips_data()
{
    QTest::addColumn<int>("fleetStatus");
    QTest::addColumn<QByteArray>("fleet");
    // The choice is offered only when the fleet has more than one type. The chip for all types
    // comes first, then the types in sorted order.
    QTest::addColumn<QStringList>("chips"); // empty: no type row
    QTest::addColumn<QString>("choose");
    QTest::addColumn<QStringList>("shown");
    const QStringList every{"JX01", "JX02", "JX03", "JX04", "JX05", "JX06"};
    QTest::newRow("two types and one more, sorted") << 200 << kTwoTypeFleet
                                                    << QStringList{"全部车型", "吊车", "挖掘机", "装载机"} << "装载机"
                                                    << QStringList{"JX02", "JX05"};
    // 吊车 is in the fleet but in none of the applications, so its chip exists and choosing it
    // leaves the list empty.
    QTest::newRow("a type nobody asked for") << 200 << kTwoTypeFleet << QStringList{"全部车型", "吊车", "挖掘机", "装载机"}
                                             << "吊车" << QStringList{};
    QTest::newRow("one type in the fleet") << 200
                                           << QByteArray(R"({"code":200,"data":[{"id":1,"vehicle_type":"挖掘机"},)"
                                                         R"({"id":2,"vehicle_type":"挖掘机"}]})")
                                           << QStringList{} << "" << every;
    // Without a fleet the type row is missing, but the applications still show in full: the two
    // loads fail independently.
    QTest::newRow("fleet failed") << 500 << QByteArray(R"({"code":500,"msg":"错误"})") << QStringList{} << "" << every;
}

void AllApplicationsPageTest::vehicleTypeChips()
{
    QFETCH(int, fleetStatus);
    QFETCH(QByteArray, fleet);
    QFETCH(QStringList, chips);
    QFETCH(QString, choose);
    QFETCH(QStringList, shown);
    AllApplicationsWorld w;
    // Replaces the reply registered by the constructor, before the page asks for it.
    w.server.on("GET", AllApplicationsWorld::route("/vehicles"), FakeResponse::json(fleet, fleetStatus));
    AllApplicationsPage* page = w.open();
    QVERIFY(page);
    QCOMPARE(page->typeBar()->isVisibleTo(page), !chips.isEmpty());
    if (!chips.isEmpty()) {
        QCOMPARE(page->typeChips()->labels(), chips);
        QCOMPARE(page->typeChips()->currentLabel(), QString("全部车型"));
        const int before = w.lists();
        QTest::mouseClick(AllApplicationsWorld::chipNamed(page->typeChips(), choose), Qt::LeftButton);
        // There is no load to wait for here, so the test waits for the page's own value to change.
        QVERIFY(w.waitUntil([&] { return page->vehicleType() == choose; }));
        QCoreApplication::processEvents();
        // Narrowed on the client: nothing asked.
        QCOMPARE(w.lists(), before);
        QCOMPARE(page->typeChips()->currentLabel(), choose);
    }
    QCOMPARE(AllApplicationsWorld::shownNumbers(page), shown);
    // The empty text appears exactly when no row is left, here 吊车 with its empty result.
    QCOMPARE(page->emptyLabel()->isVisibleTo(page), shown.isEmpty());
    QCOMPARE(page->emptyLabel()->text(), QString("暂无申请记录"));
    if (chips.isEmpty())
        return;
    // The type survives a status change, and the status a type change.
    QTest::mouseClick(AllApplicationsWorld::chipNamed(page->statusChips(), "进行中"), Qt::LeftButton);
    QVERIFY(w.settle(page));
    QCOMPARE(page->vehicleType(), choose);
    // Both filters apply together: 进行中 leaves JX02, a 装载机, and JX03, a 挖掘机. Choosing 装载机 therefore
    // leaves JX02, and 吊车 leaves nothing.
    QCOMPARE(AllApplicationsWorld::shownNumbers(page), choose == "装载机" ? QStringList{"JX02"} : QStringList{});
    QTest::mouseClick(AllApplicationsWorld::chipNamed(page->typeChips(), "全部车型"), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return page->vehicleType().isEmpty(); }));
    // The page's own value for 进行中 is "active". It matches no status in the list and stands for
    // assigned and in_progress together.
    QCOMPARE(page->status(), QString("active"));
    QCOMPARE(AllApplicationsWorld::shownNumbers(page), (QStringList{"JX02", "JX03"}));
}

void AllApplicationsPageTest::rowLines()
{
    AllApplicationsWorld w;
    AllApplicationsPage* page = w.open();
    QVERIFY(page);
    const AllApplicationsModel* model = page->rowList()->rowModel();
    QCOMPARE(model->rowCount(), 6);
    // The accessible text of a row is its lines joined by line breaks: number, people, vehicle
    // type, place, day and status. Splitting it gives one entry for each line.
    const auto lines = [&](int row) {
        return model->data(model->index(row), Qt::AccessibleTextRole).toString().split('\n');
    };
    // Without a cost centre no separator is left hanging.
    QCOMPARE(lines(0), (QStringList{"JX01", "运输队 · 张三", "挖掘机", "矿区A区", "2025-03-05", "待指派"}));
    // With a cost centre the second line has three parts. The planned start loses its time of day:
    // "2025-03-06 09:00" shows as 2025-03-06.
    QCOMPARE(lines(1), (QStringList{"JX02", "机电科 · 李四 · 2566000100 运输队", "装载机", "矿区B区", "2025-03-06", "已指派"}));
    // This application has no cost_center field at all, while that of row 0 is empty; both leave
    // the part out.
    QCOMPARE(lines(2)[1], QString("运输队 · 王五"));
}

void AllApplicationsPageTest::rowStatusColours_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("role");
    QTest::newRow("pending") << "pending" << int(ColorRole::Warning);
    QTest::newRow("assigned") << "assigned" << int(ColorRole::Info);
    QTest::newRow("in_progress") << "in_progress" << int(ColorRole::Info);
    QTest::newRow("completed") << "completed" << int(ColorRole::Success);
    QTest::newRow("early_completed") << "early_completed" << int(ColorRole::Success);
    QTest::newRow("cancelled") << "cancelled" << int(ColorRole::Text2);
    // A status the page does not know takes the same muted colour as a cancelled one.
    QTest::newRow("unknown") << "archived" << int(ColorRole::Text2);
}

void AllApplicationsPageTest::rowStatusColours()
{
    QFETCH(QString, status);
    QFETCH(int, role);
    AllApplicationsWorld w;
    // The record holds just an id, a number and the status, so the row must also cope with all its
    // other fields missing.
    w.answer(QStringLiteral(R"([{"id":9,"application_no":"JX09","status":"%1"}])").arg(status).toUtf8());
    AllApplicationsPage* page = w.open();
    QVERIFY(page);
    const AllApplicationsModel* model = page->rowList()->rowModel();
    QCOMPARE(model->rowCount(), 1);
    // Compared with the active palette instead of a fixed colour, so the test holds under
    // whichever palette is set.
    QCOMPARE(model->data(model->index(0), Qt::ForegroundRole).value<QColor>(),
             AppColors::active().color(ColorRole(role)));
}

void AllApplicationsPageTest::rowsAndBarLeadOn()
{
    AllApplicationsWorld w;
    AllApplicationsPage* page = w.open();
    QVERIFY(page);
    QCOMPARE(page->findChild<AppBar*>()->title(), QString("全部申请"));
    AllApplicationsView* list = page->rowList();
    // Item views take mouse events on their viewport, and visualRect() is given in its
    // coordinates. Row 2 is the third application, so the detail page opens with id 3.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->rowModel()->index(2)).center());
    QVERIFY(w.waitUntil([&] { return w.router->location() == "/machinery/detail/3"; }));
    w.router->pop();
    // The same page object has to be current again: the pointers to the page and its list are used
    // further on.
    QVERIFY(w.waitUntil([&] { return w.router->currentPage() == page; }));
    // Enter opens the current row as well.
    list->setFocus();
    // The index counts from 0, so row 4 leads to the application with id 5.
    list->setCurrentIndex(list->rowModel()->index(4));
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(w.waitUntil([&] { return w.router->location() == "/machinery/detail/5"; }));
    w.router->pop();
    QVERIFY(w.waitUntil([&] { return w.router->currentPage() == page; }));
    // So does a row's accessibility action, its only one.
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(list)->child(1);
    QCOMPARE(row->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(w.waitUntil([&] { return w.router->location() == "/machinery/detail/2"; }));
    w.router->pop();
    QVERIFY(w.waitUntil([&] { return w.router->currentPage() == page; }));
    QCOMPARE(page->dispatchedButton()->text(), QString("已派车列表"));
    QTest::mouseClick(page->dispatchedButton(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.router->location() == "/machinery/dispatched"; }));
}

void AllApplicationsPageTest::silentRefreshOnlyOverRows()
{
    AllApplicationsWorld w;
    // A handler instead of a fixed reply, because the answer depends on the status asked for: the
    // test moves between an empty and a full result by switching chips.
    w.server.onHandler("GET", AllApplicationsWorld::route("/machinery/list-all"), [](const FakeRequest& r) {
        // Nothing pending; everything else answers the fixture.
        return FakeResponse::json(okEnvelope(r.queryValue("status") == "pending" ? QByteArray("[]") : kAllList));
    });
    // Done by hand instead of with open(), so the interval can be shortened before the first load
    // is over.
    w.router->push(QStringLiteral("/machinery/all"));
    auto* page = qobject_cast<AllApplicationsPage*>(w.router->currentPage());
    QVERIFY(page);
    page->autoRefresh()->setInterval(std::chrono::milliseconds(20));
    QVERIFY(w.settle(page));
    // The short interval must still be in force once the rows have arrived.
    QCOMPARE(page->autoRefresh()->interval(), std::chrono::milliseconds(20));
    // An empty result: no beat.
    QTest::mouseClick(AllApplicationsWorld::chipNamed(page->statusChips(), "待指派"), Qt::LeftButton);
    QVERIFY(w.settle(page));
    QVERIFY(page->emptyLabel()->isVisibleTo(page));
    QVERIFY(!page->autoRefresh()->isVisible());
    QVERIFY(!page->refreshButton()->isVisibleTo(page));
    // Rows again: the beat asks for the shown key, again and again.
    QTest::mouseClick(AllApplicationsWorld::chipNamed(page->statusChips(), "已完成"), Qt::LeftButton);
    QVERIFY(w.settle(page));
    QVERIFY(page->autoRefresh()->isRunning());
    const int before = w.lists();
    // Two further requests without any action show that the beat repeats and does not fire just
    // once.
    QVERIFY(w.waitUntil([&] { return w.lists() >= before + 2; }));
    QCOMPARE(w.lastQuery(), QString("status=completed"));
    // The rows stay up during these reloads; a visible load would bring back the indicator.
    QCOMPARE(page->body()->state(), AsyncView::State::Data);
    QCOMPARE(AllApplicationsWorld::shownNumbers(page).size(), 6);
    // Empty once more: the beat stops asking.
    QTest::mouseClick(AllApplicationsWorld::chipNamed(page->statusChips(), "待指派"), Qt::LeftButton);
    QVERIFY(w.settle(page));
    // Without rows the refresher is hidden again, as after the first empty result.
    QVERIFY(!page->autoRefresh()->isVisible());
}

void AllApplicationsPageTest::failedLoadShowsTheMessage()
{
    AllApplicationsWorld w;
    // The error has a code but no msg, so the page has to fall back on its own text, 获取失败.
    w.server.on("GET", AllApplicationsWorld::route("/machinery/list-all"), FakeResponse::json(R"({"code":500})"));
    AllApplicationsPage* page = w.open();
    // open() returns the page here as well, since settle() waits only for the loads to end, not
    // for them to succeed.
    QVERIFY(page);
    QCOMPARE(page->body()->state(), AsyncView::State::Error);
    QCOMPARE(page->body()->errorText(), QString("获取失败"));
    // Neither way of refreshing is offered over an error; a chip or the search field starts the
    // next load.
    QVERIFY(!page->refreshButton()->isVisibleTo(page));
    QVERIFY(!page->autoRefresh()->isVisible());
    // A new chip loads again.
    w.answer(kAllList);
    // 全部 is the chip already selected, and the tap still loads again, which makes it the way out
    // of the error.
    QTest::mouseClick(AllApplicationsWorld::chipNamed(page->statusChips(), "全部"), Qt::LeftButton);
    QVERIFY(w.settle(page));
    QCOMPARE(page->body()->state(), AsyncView::State::Data);
    QCOMPARE(AllApplicationsWorld::shownNumbers(page).size(), 6);
}

VARDELO_TEST_MAIN(AllApplicationsPageTest)
#include "all_applications_page_test.moc"
