// The bulletin board over a page, against the fake server: what each tab lists and says when
// empty or refused, who may report a hazard from it and what is fetched again afterwards, a card
// leaving for its record's page, and the "履职" tab's range, person choice and detail sheet.
#include "widgets/ui/overlay_host.h"
#include "support/test_main.h"

#include "core/spawn.h"
#include "providers/hazard_provider.h"
#include "providers/safety_provider.h"
#include "support/page_world.h"
#include "pages/home/widgets/bulletin_board.h"
#include "widgets/row_buttons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/chip_row.h"
#include "widgets/ui/tab_row.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

namespace bulletintest {

// These paths serve both to register the fake answers and to count fetches later, so a changed
// path has to change in this one place. The person list comes from an inspection endpoint but
// feeds the duty tab.
const QString kHazardsPath = QStringLiteral("/api/hazards/list");
const QString kNoticesPath = QStringLiteral("/api/safety/assessments");
const QString kUsersPath = QStringLiteral("/api/inspection/all-users");

// Now is Wednesday 5 March 2025, 10:00 in Shanghai: the week began at 16:00 UTC on 2 March.
const QByteArray kHazards = R"([
  {"id":11,"hazard_no":"YH0011","reporter_id":2,"reporter_name":"李四","location":"油库","description":"灭火器压力不足",
   "severity":"高","status":"reported","deadline":"2025-03-08","created_at":"2025-03-04 02:00:00"},
  {"id":12,"hazard_no":"YH0012","reporter_id":2,"reporter_name":"李四","responsible_id":1,"responsible_name":"张三",
   "location":"","description":"皮带机防护栏缺失","severity":"低","status":"verified","created_at":"2025-03-03 01:00:00"},
  {"id":13,"hazard_no":"YH0013","reporter_id":1,"reporter_name":"张三","location":"破碎站","description":"粉尘大",
   "severity":"特急","status":"archived","created_at":"2025-02-10 00:00:00"},
  {"id":14,"hazard_no":"YH0014","reporter_id":40,"reporter_name":"外来人员","responsible_id":2,"location":"加油站",
   "description":"接地线松脱","status":"completed","created_at":"2025-02-27 08:00:00"}])";

// Two kinds of notice. 21 was made at 18:30 UTC on 4 March, which is 02:30 on 5 March in Shanghai,
// so its card must say 2025-03-05. The null target of 22 must leave no empty part in the card's
// text.
const QByteArray kNotices = R"([
  {"id":21,"assess_no":"KH0021","assess_type":"通报","title":"超速行驶通报","target_name":"赵师傅","created_at":"2025-03-04 18:30:00"},
  {"id":22,"assess_no":"KH0022","assess_type":"表扬","title":"及时上报隐患","target_name":null,"created_at":"2025-03-01 02:00:00"}])";

// 李四 and 张三 occur in the hazards, 王五 in none of them, so a row for him can come from this list
// alone. 赵师傅 is a driver and must get no row. The reporter 40 of hazard 14 is missing here on
// purpose of the tables: he is the stranger.
const QByteArray kUsers = R"([{"id":1,"name":"张三","role":"dispatcher"},{"id":2,"name":"李四","role":"safety_officer"},
  {"id":3,"name":"王五","role":"leader"},{"id":9,"name":"赵师傅","role":"driver"}])";

// Wraps a payload in the server's success envelope. The data is pasted in as it stands, so it has
// to be a complete JSON value: an array, "[]" or "null".
QByteArray boardOk(const QByteArray& data)
{
    return R"({"code":200,"msg":"success","data":)" + data + "}";
}

// The refusal sits in the body's code and goes through the same FakeResponse::json as the
// successes. Its data is an empty array, so a reader that ignored the code would show the empty
// text instead of the failure.
const QByteArray kRefusal = R"({"code":403,"msg":"无权查看","data":[]})";

// What a test may vary in its world. Tests name just the members they change, and the rest keep
// these defaults. Designated initialisers must follow the declaration order, so moving a member
// here can break callers that set several.
struct BoardOptions {
    QString role = QStringLiteral("dispatcher");
    QByteArray hazards = boardOk(kHazards);
    QByteArray notices = boardOk(kNotices);
    QByteArray users = boardOk(kUsers);
    bool reportPage = true; // "/hazard/report" exists
};

// The world with a page at "/home" and the record pages the board leaves for.
struct BoardWorld : testsupport::PageWorld {
    // Filled by openBoard() and replaced when it is called again. A closed board may already be
    // deleted, and the QPointer then reads null, which is why the tests ask for "!board ||
    // isClosed()".
    QPointer<BulletinBoard> board;

    // The answers and the routes are set before start(), so whatever the program asks for while
    // starting already meets them. Without reportPage the route is simply left out of the list,
    // and the router has to cope with a path it does not know.
    explicit BoardWorld(const BoardOptions& o)
    {
        server.on("GET", kHazardsPath, FakeResponse::json(o.hazards));
        server.on("GET", kNoticesPath, FakeResponse::json(o.notices));
        server.on("GET", kUsersPath, FakeResponse::json(o.users));
        QList<RouteDef> routes{standIn("/home"), standIn("/hazard/detail/:id"), standIn("/safety/assessment/detail/:id")};
        if (o.reportPage)
            routes << standIn("/hazard/report");
        start({.role = o.role,
               .features = {registerSafetyFeature, registerHazardFeature},
               .routes = routes,
               .now = QDateTime(QDate(2025, 3, 5), QTime(10, 0)),
               .startPath = QStringLiteral("/home")});
    }

    // A bare widget in place of the real page, named after the path it was opened with. The record
    // pages themselves are not under test here, just the locations the board leads to.
    static RouteDef standIn(const QString& pattern)
    {
        return RouteDef::page(pattern, [](const PageContext& ctx) {
            auto* page = new QWidget;
            page->setObjectName(ctx.path);
            return page;
        });
    }

    // Opens the board over the page as the home page does, once its lists have answered.
    bool openBoard()
    {
        // The board gets its context by hand because it is not a routed page: it needs the world's
        // store for the lists and the router for leaving.
        PageContext ctx;
        ctx.store = store.get();
        ctx.router = router;
        board = new BulletinBoard(ctx);
        QWidget* page = router->currentPage();
        // showOverlay() is handed to spawn() and runs on while the test goes on, so nothing may be
        // read from the board until the wait below has succeeded. Callers put QVERIFY around
        // openBoard() for that reason.
        spawn(page, showOverlay(page, board));
        // The null check on the board comes first because the later lookups would have nothing to
        // search. Loading must be over both in the providers and in the views: a provider may be
        // done fetching before its view has moved on, and a test reading the view then would still
        // find "loading".
        return waitUntil([this] {
            if (!board || !board->isVisible() || store->read(hazardListProvider(std::nullopt)).isFetching()
                || store->read(approvedAssessmentsProvider).isFetching() || store->read(allUsersProvider).isFetching())
                return false;
            // Their watchers have heard the answers.
            for (const char* name : {"bulletinHazardView", "bulletinNoticeView", "dutyBody"})
                if (view(name)->state() == AsyncView::State::Loading)
                    return false;
            return true;
        });
    }

    // Looks up a child of the current board by type and object name. It returns null when there is
    // no board or no such child, and the helpers below use the result unchecked, so they need an
    // open board and a correct name.
    template<class W>
    W* find(const char* name) const
    {
        return board ? board->findChild<W*>(QString::fromLatin1(name)) : nullptr;
    }
    void showTab(const char* name) { find<TabButton>(name)->click(); }
    AsyncView* view(const char* name) const { return find<AsyncView>(name); }
    // What the view shows: "loading", "加载失败", the empty text, or the cards' texts.
    QStringList shown(const char* viewName, const char* listName, const char* emptyName) const
    {
        // The order of the questions matters: a view that is loading or failed is reported as such
        // before its label or cards are looked at, so a refused read can never pass for an empty
        // list.
        AsyncView* v = view(viewName);
        if (v->state() == AsyncView::State::Loading)
            return {"loading"};
        if (v->state() == AsyncView::State::Error)
            return {v->errorText()};
        auto* empty = find<QLabel>(emptyName);
        // isVisibleTo() asks whether the label is hidden anywhere between itself and the board,
        // whatever the window's own state. A hidden tab page in between would count too, so the
        // tests show a tab before asking for its content.
        if (empty->isVisibleTo(board))
            return {empty->text()};
        QStringList out;
        // spokenText() joins what a card shows into one line, so a single comparison covers the
        // texts, their order and the parts left out.
        for (const BulletinCard& c : find<BulletinCardView>(listName)->cards())
            out << c.spokenText();
        return out;
    }
    // The same reading for the duty tab: loading or the error text first, then the empty text,
    // then a line for each row. The tab should be showing, as for shown().
    QStringList duty() const
    {
        AsyncView* v = view("dutyBody");
        if (v->state() != AsyncView::State::Data)
            return {v->state() == AsyncView::State::Error ? v->errorText() : QStringLiteral("loading")};
        if (find<QLabel>("dutyEmpty")->isVisibleTo(board))
            return {find<QLabel>("dutyEmpty")->text()};
        QStringList out;
        for (const DutyRow& r : find<DutyRowView>("dutyRows")->rows())
            out << DutyRowView::spokenText(r);
        return out;
    }
    QComboBox* persons() const { return find<QComboBox>("dutyPersonFilter"); }
    QStringList personChoices() const
    {
        QStringList out;
        for (int i = 0; i < persons()->count(); ++i)
            out << persons()->itemText(i);
        return out;
    }
    // As a user's pick in the drop-down.
    void choosePerson(const QString& name)
    {
        // The name has to be among the choices on offer. If it is not, the test fails with the
        // name as its message and nothing is picked.
        const int index = persons()->findText(name);
        QVERIFY2(index >= 0, qPrintable(name));
        // Setting the index in code does not emit activated(), which Qt keeps for picks by the
        // user. The signal is therefore sent by hand, after the index, so that a listener finds
        // the new choice in place.
        persons()->setCurrentIndex(index);
        Q_EMIT persons()->activated(index);
    }
    // The chips by position: 0 is "本周", 1 "本月", 2 "全部". A real click is used, so clicking the
    // chosen chip again is tested as well.
    void chooseRange(int index) { find<ChipRow>("dutyRangeChips")->chip(index)->click(); }
    // Takes the base class, so it serves both the card lists and the duty rows. An item view
    // receives its mouse events through the viewport, and the click is sent there at the middle of
    // the card.
    void clickCard(BulletinListView* list, int row)
    {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->cardRect(row).center());
    }
    // Counts the GETs since the server was set up, the first load included. Tests therefore note
    // the number before an action and compare afterwards.
    int fetches(const QString& path) const { return server.count("GET", path); }
};

} // namespace bulletintest

using namespace bulletintest;

// Each test builds a BoardWorld of its own, with its own server, store and router, so the tests
// share no state and their order does not matter. A "_data" slot fills the table for the slot of
// the same name, which then runs once per row.
class BulletinBoardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listsShowTheServersRecords_data();
    void listsShowTheServersRecords();
    void refusedReadsShowLoadFailed_data();
    void refusedReadsShowLoadFailed();
    void publishButtonByRole_data();
    void publishButtonByRole();
    void publishingFetchesBothListsAgain_data();
    void publishingFetchesBothListsAgain();
    void cardTapLeavesForTheRecord_data();
    void cardTapLeavesForTheRecord();
    void dutyTabFollowsRangeAndPerson();
    void dutyDetailSheet();
    void chosenPersonWithoutRowStaysChosen();
    void namesForScreenReaders();
};

void BulletinBoardTest::listsShowTheServersRecords_data()
{
    QTest::addColumn<QByteArray>("hazards");
    QTest::addColumn<QByteArray>("notices");
    QTest::addColumn<QStringList>("all");
    QTest::addColumn<QStringList>("closed");
    QTest::addColumn<QStringList>("noticeCards");
    // The server's order; the record's own status labels; "未指定" for no location; a deadline
    // only when there is one; the notice's date in local time.
    QTest::newRow("records") << boardOk(kHazards) << boardOk(kNotices)
                             << QStringList{"YH0011，高，待指派，油库，灭火器压力不足，期限: 2025-03-08",
                                            "YH0012，低，已闭环，未指定，皮带机防护栏缺失",
                                            "YH0013，特急，archived，破碎站，粉尘大",
                                            "YH0014，一般，待确认，加油站，接地线松脱"}
                             << QStringList{"YH0012，低，已闭环，未指定，皮带机防护栏缺失"}
                             << QStringList{"KH0021，考核通报，超速行驶通报，赵师傅，2025-03-05",
                                            "KH0022，表扬，及时上报隐患，2025-03-01"};
    // A completed hazard is not a closed one: it is listed under all and leaves the closed tab
    // empty. The record has no severity, location or description, so the card says "一般" and "未指定"
    // and drops the description altogether.
    QTest::newRow("none closed") << boardOk(R"([{"id":1,"hazard_no":"YH1","status":"completed"}])") << boardOk("[]")
                                 << QStringList{"YH1，一般，待确认，未指定"} << QStringList{"暂无记录"}
                                 << QStringList{"暂无通报记录"};
    // A null payload in a successful answer counts as an empty list and shows the empty texts, not
    // a failure.
    QTest::newRow("no data") << boardOk("null") << boardOk("null") << QStringList{"暂无记录"} << QStringList{"暂无记录"}
                             << QStringList{"暂无通报记录"};
}

void BulletinBoardTest::listsShowTheServersRecords()
{
    QFETCH(QByteArray, hazards);
    QFETCH(QByteArray, notices);
    QFETCH(QStringList, all);
    QFETCH(QStringList, closed);
    QFETCH(QStringList, noticeCards);
    // Users are not given, so the person list answers as usual. The table concerns the card tabs
    // alone.
    BoardWorld w({.hazards = hazards, .notices = notices});
    QVERIFY(w.openBoard());
    // The board opens on the hazards tab, so the first list is read without a click.
    QCOMPARE(w.board->currentTab(), int(BulletinBoard::Hazards));
    QCOMPARE(w.shown("bulletinHazardView", "bulletinHazardList", "bulletinHazardEmpty"), all);
    // This tab is filtered from the same hazards. Of the four records just the verified 12 stays:
    // the archived 13 and the completed 14 are left out.
    w.showTab("bulletinTabClosed");
    QCOMPARE(w.board->currentTab(), int(BulletinBoard::Closed));
    QCOMPARE(w.shown("bulletinClosedView", "bulletinClosedList", "bulletinClosedEmpty"), closed);
    w.showTab("bulletinTabNotices");
    QCOMPARE(w.shown("bulletinNoticeView", "bulletinNoticeList", "bulletinNoticeEmpty"), noticeCards);
    // The row's tag becomes part of the picture's name with blanks turned into underscores, as in
    // "bulletin_none_closed". The check asks for a picture, not for a certain look.
    QVERIFY(!w.snapshot(QStringLiteral("bulletin_%1").arg(QTest::currentDataTag()).replace(u' ', u'_')).isEmpty());
}

void BulletinBoardTest::refusedReadsShowLoadFailed_data()
{
    QTest::addColumn<QByteArray>("hazards");
    QTest::addColumn<QByteArray>("notices");
    QTest::addColumn<QByteArray>("users");
    QTest::addColumn<QString>("hazardTab");
    QTest::addColumn<QString>("noticeTab");
    QTest::addColumn<QStringList>("duty");
    // The figures for this week when the lists arrive. 李四 reported 11 and 12, of which 12 is
    // verified; 张三 is responsible for 12; 王五 has a row because the person list names him.
    const QStringList office{"李四，上报 2，已闭环 1，整改 0", "张三，上报 0，已闭环 0，整改 1", "王五，上报 0，已闭环 0，整改 0"};
    // A refusal is a failure, never an empty list.
    QTest::newRow("hazards refused") << kRefusal << boardOk(kNotices) << boardOk(kUsers) << "加载失败" << "data"
                                     << QStringList{"加载失败"};
    // The duty figures need no notices, so they stay whole when the notices are refused.
    QTest::newRow("notices refused") << boardOk(kHazards) << kRefusal << boardOk(kUsers) << "data" << "加载失败" << office;
    // Without the person list, the hazards of the week name the persons themselves.
    QTest::newRow("users refused") << boardOk(kHazards) << boardOk(kNotices) << kRefusal << "data" << "data"
                                   << QStringList{"李四，上报 2，已闭环 1，整改 0", "张三，上报 0，已闭环 0，整改 1"};
    // An answer that is not JSON at all ends as a refused person list does: the board falls back
    // on the names in the hazards, and 王五, whom no hazard mentions, has no row.
    QTest::newRow("users broken") << boardOk(kHazards) << boardOk(kNotices) << QByteArray("{oops") << "data" << "data"
                                  << QStringList{"李四，上报 2，已闭环 1，整改 0", "张三，上报 0，已闭环 0，整改 1"};
}

void BulletinBoardTest::refusedReadsShowLoadFailed()
{
    QFETCH(QByteArray, hazards);
    QFETCH(QByteArray, notices);
    QFETCH(QByteArray, users);
    QFETCH(QString, hazardTab);
    QFETCH(QString, noticeTab);
    QFETCH(QStringList, duty);
    BoardWorld w({.hazards = hazards, .notices = notices, .users = users});
    QVERIFY(w.openBoard());
    // Returns the error text itself for a failure, so the table checks the wording the user sees
    // along with the state.
    const auto state = [&w](const char* name) {
        AsyncView* v = w.view(name);
        if (v->state() == AsyncView::State::Error)
            return v->errorText();
        return QString::fromLatin1(v->state() == AsyncView::State::Data ? "data" : "loading");
    };
    QCOMPARE(state("bulletinHazardView"), hazardTab);
    // The closed tab has no request of its own, so it must fail and succeed together with the
    // hazards tab. openBoard() does not wait for this view, so the line also checks that it is
    // settled by then.
    QCOMPARE(state("bulletinClosedView"), hazardTab);
    QCOMPARE(state("bulletinNoticeView"), noticeTab);
    w.showTab("bulletinTabDuty");
    QCOMPARE(w.duty(), duty);
}

void BulletinBoardTest::publishButtonByRole_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("shown");
    QTest::newRow("dispatcher") << "dispatcher" << true;
    QTest::newRow("safety officer") << "safety_officer" << true;
    QTest::newRow("dept leader") << "dept_leader" << true;
    QTest::newRow("ops") << "ops" << true;
    QTest::newRow("driver") << "driver" << false;
    QTest::newRow("repair shop") << "repair_shop" << false;
    QTest::newRow("external repair") << "external_repair" << false;
}

void BulletinBoardTest::publishButtonByRole()
{
    QFETCH(QString, role);
    QFETCH(bool, shown);
    BoardWorld w({.role = role});
    // The board has to be on screen first. On a board that never opened the button would be
    // invisible for any role, and the rows expecting false would pass for nothing.
    QVERIFY(w.openBoard());
    QCOMPARE(w.board->publishButton()->isVisible(), shown);
}

void BulletinBoardTest::publishingFetchesBothListsAgain_data()
{
    QTest::addColumn<bool>("reportPage");
    QTest::newRow("report page") << true;
    // Until the form exists the route shows the not-found view, whose way home clears the stack.
    QTest::newRow("not built yet") << false;
}

void BulletinBoardTest::publishingFetchesBothListsAgain()
{
    QFETCH(bool, reportPage);
    BoardWorld w({.role = QStringLiteral("safety_officer"), .reportPage = reportPage});
    QVERIFY(w.openBoard());
    // Watched elsewhere too (a dashboard), so an invalidation fetches at once even with the board gone.
    QObject watcher;
    // The watcher is declared after the world and so is destroyed before it, while the store still
    // exists.
    w.store->watch(hazardListProvider(std::nullopt), &watcher, [] {});
    w.store->watch(approvedAssessmentsProvider, &watcher, [] {});
    // The counts are taken after the extra watches are set, so a fetch started by the watching
    // itself would not be put down to the publishing.
    const int hazards = w.fetches(kHazardsPath), notices = w.fetches(kNoticesPath);
    w.board->publishButton()->click();
    // The inner parentheses are needed: QCOMPARE is a macro, and braces do not stop it from
    // splitting its arguments at the comma in the list.
    QCOMPARE(w.router->pageLocations(), (QStringList{"/home", "/hazard/report"}));
    // The report page stands over the board, which waits beneath it.
    QVERIFY(w.board && !w.board->isClosed());
    // Leaving for the form fetches nothing. The lists are asked for again when the user comes
    // back, since a new hazard can exist only then.
    QCOMPARE(w.fetches(kHazardsPath), hazards);
    if (reportPage) {
        // The ordinary way back pops the form. The board beneath must be visible again and its
        // hazards view must end in Data, not stay loading after the second fetch.
        QVERIFY(w.router->pop());
        QVERIFY(w.waitUntil([&] { return w.fetches(kHazardsPath) > hazards && w.fetches(kNoticesPath) > notices; }));
        QVERIFY(w.board && w.board->isVisible());
        QVERIFY(w.waitUntil([&] { return w.view("bulletinHazardView")->state() == AsyncView::State::Data; }));
    } else {
        // With no such route the router still has the location on its stack, but the page is the
        // not-found view. Its home button takes the board's page away too, so the fetch must
        // follow even though the board no longer waits for it.
        auto* home = w.router->currentPage()->findChild<QPushButton*>(QStringLiteral("routeErrorHome"));
        QVERIFY(home);
        home->click();
        QVERIFY(w.waitUntil([&] { return w.fetches(kHazardsPath) > hazards && w.fetches(kNoticesPath) > notices; }));
        QCOMPARE(w.router->pageLocations(), QStringList{"/home"});
        QVERIFY(!w.board || w.board->isClosed());
    }
    // One more fetch per list, not two, although both the board and the extra watcher listen to
    // the same providers.
    QCOMPARE(w.fetches(kHazardsPath), hazards + 1);
    QCOMPARE(w.fetches(kNoticesPath), notices + 1);
}

void BulletinBoardTest::cardTapLeavesForTheRecord_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("location");
    // The rows count in the server's order, so row 2 is the third hazard, whose id is 13.
    QTest::newRow("hazard") << "bulletinTabHazards" << "bulletinHazardList" << 2 << "/hazard/detail/13";
    // Row 0 of the filtered list is hazard 12, while row 0 of the full list is 11. A tap that used
    // its row number in the unfiltered hazards would open the wrong record.
    QTest::newRow("closed") << "bulletinTabClosed" << "bulletinClosedList" << 0 << "/hazard/detail/12";
    QTest::newRow("notice") << "bulletinTabNotices" << "bulletinNoticeList" << 1 << "/safety/assessment/detail/22";
}

void BulletinBoardTest::cardTapLeavesForTheRecord()
{
    QFETCH(QString, tab);
    QFETCH(QString, list);
    QFETCH(int, row);
    QFETCH(QString, location);
    BoardWorld w({});
    QVERIFY(w.openBoard());
    // The temporary byte array lives until the end of the whole statement, so the pointer passed
    // on stays valid during the call.
    w.showTab(tab.toLatin1().constData());
    auto* view = w.find<BulletinCardView>(list.toLatin1().constData());
    // The gap under a card opens nothing.
    const QRect card = view->cardRect(row);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(card.center().x(), card.bottom() + 4));
    QCOMPARE(w.router->pageLocations(), QStringList{"/home"});
    w.clickCard(view, row);
    // The board is closed first: back leads to the page beneath, not to the board.
    QCOMPARE(w.router->pageLocations(), (QStringList{"/home", location}));
    QVERIFY(!w.board || w.board->isClosed());
    QVERIFY(w.router->pop());
    QCOMPARE(w.router->pageLocations(), QStringList{"/home"});
    // No overlay may be left over the page. A board still open here would come back into view
    // after the pop.
    QCOMPARE(w.topEntry(), nullptr);

    // Enter on the current card does the same.
    QVERIFY(w.openBoard());
    w.showTab(tab.toLatin1().constData());
    // The list belongs to the board opened just now. The earlier pointer came from the closed one
    // and must not be used any more.
    view = w.find<BulletinCardView>(list.toLatin1().constData());
    view->setFocus();
    // The row is made current without a click, so that Return alone is what opens the record. Keys
    // go to the view, which has the focus, and not to the viewport as clicks do.
    view->setCurrentIndex(view->model()->index(row, 0));
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(w.router->pageLocations(), (QStringList{"/home", location}));
}

void BulletinBoardTest::dutyTabFollowsRangeAndPerson()
{
    BoardWorld w({});
    QVERIFY(w.openBoard());
    w.showTab("bulletinTabDuty");
    QCOMPARE(w.find<ChipRow>("dutyRangeChips")->currentLabel(), QStringLiteral("本周"));
    // This week: 11 and 12, both 李四's; a driver has no row, 王五 one of zeros.
    const QStringList week{"李四，上报 2，已闭环 1，整改 0", "张三，上报 0，已闭环 0，整改 1", "王五，上报 0，已闭环 0，整改 0"};
    QCOMPARE(w.duty(), week);
    QCOMPARE(w.personChoices(), (QStringList{"全部人员", "李四", "张三", "王五"}));
    QCOMPARE(w.persons()->currentText(), QStringLiteral("全部人员"));

    // "全部" adds 13 (张三's) and 14 (a stranger's, counted for nobody but its responsible 李四).
    w.chooseRange(2);
    QCOMPARE(w.duty(), (QStringList{"李四，上报 2，已闭环 1，整改 1", "张三，上报 1，已闭环 0，整改 1",
                                    "王五，上报 0，已闭环 0，整改 0"}));
    // The choice narrows the rows and leaves the figures alone: 张三 has the same 1, 0 and 1 as in
    // the full list above.
    w.choosePerson(QStringLiteral("张三"));
    QCOMPARE(w.duty(), QStringList{"张三，上报 1，已闭环 0，整改 1"});
    // The drop-down still offers everyone.
    QCOMPARE(w.personChoices(), (QStringList{"全部人员", "李四", "张三", "王五"}));
    QCOMPARE(w.persons()->currentText(), QStringLiteral("张三"));
    // Choosing the chosen chip again changes nothing.
    w.chooseRange(2);
    QCOMPARE(w.find<ChipRow>("dutyRangeChips")->currentLabel(), QStringLiteral("全部"));
    QCOMPARE(w.duty(), QStringList{"张三，上报 1，已闭环 0，整改 1"});
    w.choosePerson(QStringLiteral("全部人员"));
    // "全部人员" lifts the filter and all three office rows return.
    QCOMPARE(w.duty().size(), 3);

    // Another tab and back: the choices stay.
    w.showTab("bulletinTabHazards");
    w.showTab("bulletinTabDuty");
    QCOMPARE(w.find<ChipRow>("dutyRangeChips")->currentLabel(), QStringLiteral("全部"));
}

void BulletinBoardTest::dutyDetailSheet()
{
    BoardWorld w({});
    QVERIFY(w.openBoard());
    w.showTab("bulletinTabDuty");
    auto* rows = w.find<DutyRowView>("dutyRows");
    // Row 0 is 李四, who has reported the most this week.
    w.clickCard(rows, 0);
    OverlayEntry* sheet = nullptr;
    // The sheet opens some time after the click, and until then the board is the top entry. The
    // name tells the two apart, and the entry is kept for the checks that follow.
    QVERIFY(w.waitUntil([&] {
        sheet = w.topEntry();
        return sheet && sheet->objectName() == u"dutyDetailSheet" && sheet->isVisible();
    }));
    // Only what 李四 reported this week, the newest first.
    QCOMPARE(sheet->findChild<QLabel*>(QStringLiteral("dutyDetailHeading"))->text(), QStringLiteral("李四 · 本周发布 2 条"));
    auto* list = sheet->findChild<QListView*>(QStringLiteral("dutyDetailList"));
    QStringList lines;
    for (int i = 0; i < list->model()->rowCount(); ++i)
        lines << list->model()->index(i, 0).data(Qt::AccessibleTextRole).toString();
    // 13 and 14 are missing: one is 张三's, the other a stranger's, and both are older than the
    // week. The empty location of 12 stays blank here, where its card says "未指定". A hazard not yet
    // verified reads "处理中".
    QCOMPARE(lines, (QStringList{"灭火器压力不足，油库 · 2025-03-04 · 处理中", "皮带机防护栏缺失， · 2025-03-03 · 已闭环"}));
    QVERIFY(list->height() >= 2 * list->sizeHintForRow(0)); // every row in sight
    QVERIFY(!w.snapshot(QStringLiteral("bulletin_duty_sheet")).isEmpty());
    // A row does nothing when clicked.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    QCOMPARE(w.topEntry(), sheet);
    QCOMPARE(w.router->pageLocations(), QStringList{"/home"});
    // Escape closes the sheet alone. The board must be on top again, since the next click goes to
    // its rows.
    QTest::keyClick(sheet, Qt::Key_Escape);
    QVERIFY(w.waitUntil([&] { return w.topEntry() == w.board.data(); }));

    // A person with nothing reported in the period gets an empty sheet.
    w.clickCard(rows, 2);
    QVERIFY(w.waitUntil([&] { return w.topEntry() && w.topEntry()->objectName() == u"dutyDetailSheet"; }));
    QCOMPARE(w.topEntry()->findChild<QLabel*>(QStringLiteral("dutyDetailHeading"))->text(),
             QStringLiteral("王五 · 本周发布 0 条"));
}

void BulletinBoardTest::chosenPersonWithoutRowStaysChosen()
{
    // The person list refused at first: the hazards name the persons.
    BoardWorld w({.users = kRefusal});
    QVERIFY(w.openBoard());
    w.showTab("bulletinTabDuty");
    // The stranger's one hazard dates from 27 February, so he can be chosen under "全部" but not
    // under "本周".
    w.chooseRange(2);
    w.choosePerson(QStringLiteral("外来人员"));
    QCOMPARE(w.duty(), QStringList{"外来人员，上报 1，已闭环 0，整改 0"});

    // This week the stranger reported nothing: no row, the empty text, the choice kept.
    w.chooseRange(0);
    QCOMPARE(w.duty(), QStringList{"该周期暂无人上报隐患"});
    QCOMPARE(w.persons()->currentText(), QStringLiteral("外来人员"));
    QCOMPARE(w.personChoices(), (QStringList{"全部人员", "李四", "张三", "外来人员"}));

    // The person list arrives: the stranger is nobody on it.
    w.server.on("GET", kUsersPath, FakeResponse::json(boardOk(kUsers)));
    // The second answer for the path takes the place of the refusal, and invalidating makes the
    // board, which still watches the list, ask again. 王五 appears in no hazard, so his name among
    // the choices proves that the new list has arrived.
    w.store->invalidate(allUsersProvider);
    QVERIFY(w.waitUntil([&] { return w.personChoices().contains(QStringLiteral("王五")); }));
    QCOMPARE(w.duty(), QStringList{"该周期暂无人上报隐患"});
    QCOMPARE(w.persons()->currentText(), QStringLiteral("外来人员"));
    QCOMPARE(w.personChoices(), (QStringList{"全部人员", "李四", "张三", "王五", "外来人员"}));

    // Once he is no longer chosen, nothing keeps the stranger in the drop-down: he is not on the
    // person list.
    w.choosePerson(QStringLiteral("全部人员"));
    QCOMPARE(w.duty().size(), 3);
    QCOMPARE(w.personChoices(), (QStringList{"全部人员", "李四", "张三", "王五"}));
}

void BulletinBoardTest::namesForScreenReaders()
{
    BoardWorld w({});
    QVERIFY(w.openBoard());
    // An object without an accessible interface gives an empty name, so the comparison fails with
    // a readable message instead of a crash.
    const auto name = [](QObject* o) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(o);
        return iface ? iface->text(QAccessible::Name) : QString();
    };
    const QStringList tabs{"隐患", "通报", "已闭环", "履职"};
    const char* tabNames[] = {"bulletinTabHazards", "bulletinTabNotices", "bulletinTabClosed", "bulletinTabDuty"};
    for (int i = 0; i < 4; ++i) {
        auto* tab = w.find<TabButton>(tabNames[i]);
        QCOMPARE(name(tab), tabs[i]);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(tab);
        // A tab must announce itself as a page tab and not as a plain button, and say whether it
        // is the selected one. On a fresh board that is the first.
        QCOMPARE(iface->role(), QAccessible::PageTab);
        QCOMPARE(iface->state().selected, i == 0);
    }
    QCOMPARE(name(w.board->publishButton()), QStringLiteral("发布隐患"));
    bool closeNamed = false;
    // The close button is looked for by its spoken name among all tool buttons, so the test does
    // not depend on its object name or place.
    for (QToolButton* b : w.board->findChildren<QToolButton*>())
        closeNamed = closeNamed || name(b) == u"关闭";
    QVERIFY(closeNamed);

    // Cards and rows by what they show.
    QCOMPARE(RowButtons::of(w.find<BulletinCardView>("bulletinHazardList"))->rowText(0),
             QStringLiteral("YH0011，高，待指派，油库，灭火器压力不足，期限: 2025-03-08"));
    w.showTab("bulletinTabDuty");
    QCOMPARE(RowButtons::of(w.find<DutyRowView>("dutyRows"))->rowText(0), QStringLiteral("李四，上报 2，已闭环 1，整改 0"));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(name(w.find<ChipRow>("dutyRangeChips")->chip(i)), (QStringList{"本周", "本月", "全部"}[i]));
    // The drop-down is named by its label, and says whom it shows.
    QAccessibleInterface* combo = QAccessible::queryAccessibleInterface(w.persons());
    // Exactly one label is expected, so a second one tied to the drop-down would fail as well.
    QStringList labels;
    for (const auto& [label, relation] : combo->relations(QAccessible::Label))
        labels << label->text(QAccessible::Name);
    QCOMPARE(labels, QStringList{"人员"});
}

// The test class with its Q_OBJECT stands in this source file, so the generated moc code is
// included at the end, where the class is already defined.
VARDELO_TEST_MAIN(BulletinBoardTest)
#include "bulletin_board_test.moc"
