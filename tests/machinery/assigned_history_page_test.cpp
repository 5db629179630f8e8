/*
 * Runs the page that lists assigned machinery applications against a fake server, from the JSON
 * reply to the cards shown and the route a card opens. The page tests build a HistoryWorld, set
 * the reply with answer() and only then call open(), because opening the page sends the list
 * request. The builder of a card's text lines is tested apart, on parsed JSON with neither window
 * nor server. Loads are counted at the server, which is how the tests show that F5 and coming back
 * from a detail ask for nothing.
 */
#include "support/test_main.h"
#include "support/wait.h"

#include <QTest>

#include "machinery/machinery_helpers.h"
#include "pages/machinery/assigned_history_page.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/refresh_control.h"

#include <QLabel>
#include <QPushButton>

using namespace machinerytest;

namespace {

// The detail route is a bare QWidget: the tests check the router's location, so the page behind it
// needs no content.
struct HistoryWorld : RoutedMachineryWorld {
    HistoryWorld()
        : RoutedMachineryWorld(QStringLiteral("tok"),
                               {RouteDef::page(QStringLiteral("/machinery/assigned-history"),
                                               [](const PageContext& ctx) -> QWidget* { return new AssignedHistoryPage(ctx); }),
                                RouteDef::page(QStringLiteral("/machinery/detail/:id"), [](const PageContext&) { return new QWidget; })},
                               QSize(700, 900), QStringLiteral("leader"))
    {
    }

    // The body goes out as given. Callers wrap a good reply in okEnvelope() themselves, which lets
    // the failure rows pass a bare error object through the same method.
    void answer(const QByteArray& body, int status = 200)
    {
        server.on("GET", route("/machinery/dispatched-list"), FakeResponse::json(body, status));
    }
    // Null when the route built some other widget, when loading outlasts waitUntil() or when
    // settle() fails, so callers must check the result before using it. The wait ends on any state
    // but Loading, so a failed load opens the page as well.
    AssignedHistoryPage* open()
    {
        router->push(QStringLiteral("/machinery/assigned-history"));
        auto* page = qobject_cast<AssignedHistoryPage*>(router->currentPage());
        if (!page || !waitUntil([&] { return page->body()->state() != AsyncView::State::Loading; }) || !settle())
            return nullptr;
        return page;
    }
    int lists() const { return count("/machinery/dispatched-list"); }
};

} // namespace

class AssignedHistoryPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cardLines_data();
    void cardLines();
    void loadsOnceWithoutFilters();
    void emptyAndFailed_data();
    void emptyAndFailed();
    void cardOpensTheDetail();
};

void AssignedHistoryPageTest::cardLines_data()
{
    // "label: value", a gold value marked with "*".
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("lines");
    const QStringList request{"申请部门: 运输队", "申请人: 张三", "车辆类型: 挖掘机", "作业地点: 矿区A区"};
    // Has no braces, so that each row can append its own keys and close the object.
    const QByteArray base = R"("applicant_dept":"运输队","applicant_name":"张三","vehicle_type":"挖掘机","work_location":"矿区A区")";
    // The JSON names a driver, yet no driver line is expected: without a plate both assignment
    // lines are left out.
    QTest::newRow("no plate: five rows")
        << QByteArray("{" + base + R"(,"driver_name":"李师傅","scheduled_start":"2025-03-01 08:00","scheduled_end":"2025-03-01 12:00"})")
        << (request + QStringList{"用车时间: 2025-03-01 08:00 ~ 2025-03-01 12:00"});
    QTest::newRow("empty plate: five rows") << QByteArray("{" + base + R"(,"assigned_plate":""})")
                                            << (request + QStringList{"用车时间: -"});
    // With a start but no end the separator stays and nothing follows it, giving "08:00 ~ ". The
    // missing driver becomes a dash that still carries the accent, hence "-*".
    QTest::newRow("plate without driver")
        << QByteArray("{" + base + R"(,"assigned_plate":"A12","assigned_vehicle_type":"挖掘机","scheduled_start":"08:00"})")
        << (request + QStringList{"指派车辆: A12 挖掘机", "指派驾驶员: -*", "用车时间: 08:00 ~ "});
    QTest::newRow("plate and driver")
        << QByteArray("{" + base + R"(,"assigned_plate":"A12","driver_name":"李师傅"})")
        << (request + QStringList{"指派车辆: A12", "指派驾驶员: 李师傅*", "用车时间: -"});
}

void AssignedHistoryPageTest::cardLines()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, lines);
    QStringList shown;
    for (const AssignedHistoryLine& l : assignedHistoryLines(MachineryApplication::fromJson(Json::parse(json.toStdString()))))
        shown << l.label + ": " + l.value + (l.accent ? "*" : "");
    // Comparing the whole list also fixes the order of the lines and catches an extra one.
    QCOMPARE(shown, lines);
}

void AssignedHistoryPageTest::loadsOnceWithoutFilters()
{
    HistoryWorld w;
    // totalCount holds a word instead of a number, so a page that read the stats strictly would
    // fail to reach Data.
    w.answer(okEnvelope(R"({"list":[
      {"id":1,"application_no":"H1","status":"completed","applicant_dept":"运输队"},
      {"id":2,"application_no":"H2","status":"cancelled","assigned_plate":"A12"}],"stats":{"totalCount":"two"}})"));
    AssignedHistoryPage* page = w.open();
    QVERIFY(page);
    QCOMPARE(page->findChild<AppBar*>()->title(), QString("历史指派"));
    // The stats of the reply are none of the page's business.
    QCOMPARE(page->body()->state(), AsyncView::State::Data);
    QVERIFY(page->cardList()->isVisibleTo(page));
    const AssignedHistoryModel* model = page->cardList()->rowModel();
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->data(model->index(0), Qt::AccessibleTextRole).toString().split('\n').mid(0, 3),
             (QStringList{"H1", "已完成", "申请部门 运输队"}));
    QCOMPARE(model->data(model->index(1), Qt::AccessibleTextRole).toString().split('\n').value(1), QString("已取消"));
    const QList<FakeRequest> sent = w.server.requests("GET", HistoryWorld::route("/machinery/dispatched-list"));
    QCOMPARE(sent.size(), 1);
    // The list is asked for with no filter or paging keys at all.
    QVERIFY(sent[0].query.isEmpty());
    // No refresh of any kind: no button, and F5 asks nothing.
    QVERIFY(!page->findChild<RefreshButton*>());
    QTest::keyClick(page, Qt::Key_F5);
    // Lets a request that F5 might have started arrive first; counting straight after the key
    // press could miss it.
    testsupport::finishRequests(*w.app);
    QCOMPARE(w.lists(), 1);
}

void AssignedHistoryPageTest::emptyAndFailed_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error"); // empty: the empty message
    QTest::newRow("empty list") << 200 << okEnvelope(R"({"list":[]})") << "";
    QTest::newRow("no list") << 200 << okEnvelope("{}") << "";
    // The HTTP status is 200 here, so it is the code inside the body that makes the reply a
    // failure. Its msg is shown as it stands; the next row has none and falls back to the page's
    // own text.
    QTest::newRow("server message") << 200 << QByteArray(R"({"code":403,"msg":"无权查看"})") << "无权查看";
    QTest::newRow("no message") << 200 << QByteArray(R"({"code":500})") << "获取失败";
}

void AssignedHistoryPageTest::emptyAndFailed()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    HistoryWorld w;
    w.answer(body, status);
    AssignedHistoryPage* page = w.open();
    QVERIFY(page);
    // A list that is empty or absent is a successful load: the state is Data and a label takes the
    // place of the cards.
    if (error.isEmpty()) {
        QCOMPARE(page->body()->state(), AsyncView::State::Data);
        QVERIFY(page->emptyLabel()->isVisibleTo(page));
        QCOMPARE(page->emptyLabel()->text(), QString("暂无已指派工单"));
        return;
    }
    QCOMPARE(page->body()->state(), AsyncView::State::Error);
    QCOMPARE(page->body()->errorText(), error);
    QVERIFY(!page->body()->retryButton()->isVisibleTo(page));
}

void AssignedHistoryPageTest::cardOpensTheDetail()
{
    HistoryWorld w;
    // Only the second application has a plate, which gives the two cards different heights.
    w.answer(okEnvelope(R"({"list":[{"id":31,"application_no":"H31"},{"id":32,"application_no":"H32","assigned_plate":"A1"}]})"));
    AssignedHistoryPage* page = w.open();
    QVERIFY(page);
    AssignedHistoryView* list = page->cardList();
    // A card with a plate is taller: its two assignment lines.
    QVERIFY(list->visualRect(list->rowModel()->index(1)).height() > list->visualRect(list->rowModel()->index(0)).height());
    // visualRect() is in viewport coordinates, so the click must go to the viewport and not to the
    // view around it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->rowModel()->index(1)).center());
    QVERIFY(w.waitUntil([&] { return w.router->location() == "/machinery/detail/32"; }));
    w.router->pop();
    // The same page object has to come back, since the checks below go on using the list taken
    // from it.
    QVERIFY(w.waitUntil([&] { return w.router->currentPage() == page; }));
    // Coming back does not load again.
    QCOMPARE(w.lists(), 1);
    list->setFocus();
    // Space acts on the current card, so focus and current index are set first. Row 0 has id 31,
    // which tells this navigation from the earlier one to 32.
    list->setCurrentIndex(list->rowModel()->index(0));
    QTest::keyClick(list, Qt::Key_Space);
    QVERIFY(w.waitUntil([&] { return w.router->location() == "/machinery/detail/31"; }));
}

VARDELO_TEST_MAIN(AssignedHistoryPageTest)
#include "assigned_history_page_test.moc"
