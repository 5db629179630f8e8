// The duty board: stepping by days (never past today, back without limit), the count line, the
// rows and their colours (an unknown status too), the empty and error texts, and which changes
// reload the board.
#include "support/test_main.h"

#include "duty/duty_helpers.h"

#include "core/clock.h"
#include "core/day_watch.h"
#include "pages/duty/duty_page_parts.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/icon_button.h"

#include <QLabel>

using namespace dutytest;

namespace {

// 2026-12-16 20:00 in Beijing time.
const QDateTime kBoardNow(QDate(2026, 12, 16), QTime(20, 0));

// Opens the board and waits until its body leaves Loading, so the page may come back in Data or in
// Error. The wait's own result is dropped; a caller checks the page for null and then the state it
// expects.
DutyBoardPage* openBoard(DutyWorld& w)
{
    auto* page = w.open<DutyBoardPage>(QStringLiteral("/duty/board"));
    if (page)
        w.waitUntil([&] { return page->bodyView()->state() != AsyncView::State::Loading; });
    return page;
}

// One entry for each board request, in the order the server lists them and with repeats kept. The
// tests use its size as the number of loads and last() as the date asked most recently.
QStringList boardDates(const DutyWorld& w)
{
    QStringList dates;
    for (const FakeRequest& r : w.server.requests("GET", api("/duty/board")))
        dates << r.query.queryItemValue(QStringLiteral("date"));
    return dates;
}

QString rowText(QWidget* row, const char* name)
{
    return row->findChild<QLabel*>(QString::fromLatin1(name))->text();
}

} // namespace

class DutyBoardPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stepped_data();
    void stepped();
    void arrowsStepTheShownDate();
    void todaysBoardFollowsMidnight();
    void rowsAndColours_data();
    void rowsAndColours();
    void countLine_data();
    void countLine();
    void errorTextInSecondaryColour();
    void dutyUpdatedReloadsTheBoardButReportsDoNot();
    void accessibleNames();
};

// The rows are judged against kBoardNow, on 2026-12-16, so one day forward from the 16th would be
// in the future and gives nothing.
void DutyBoardPageTest::stepped_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("expected"); // "" when nothing happens
    QTest::newRow("today forward") << "2026-12-16" << 1 << "";
    QTest::newRow("yesterday forward") << "2026-12-15" << 1 << "2026-12-16";
    QTest::newRow("today back") << "2026-12-16" << -1 << "2026-12-15";
    QTest::newRow("back across a year") << "2026-01-01" << -1 << "2025-12-31";
    // 2020 is a leap year, so the day after 28 February is the 29th; a date years back steps
    // forward like a recent one.
    QTest::newRow("far back, forward") << "2020-02-28" << 1 << "2020-02-29";
}

void DutyBoardPageTest::stepped()
{
    QFETCH(QString, date);
    QFETCH(int, days);
    QFETCH(QString, expected);
    // value_or turns "no step" into a null QString, which compares equal to the empty expected
    // text.
    const std::optional<QString> next = DutyBoardPage::stepped(date, days, kBoardNow);
    QCOMPARE(next.value_or(QString()), expected);
}

void DutyBoardPageTest::arrowsStepTheShownDate()
{
    DutyWorld w(QStringLiteral("driver"), kBoardNow);
    auto* page = openBoard(w);
    QVERIFY(page);
    DutyDateBar* bar = page->dateBar();
    QCOMPARE(bar->dateLabel()->text(), QStringLiteral("2026-12-16"));
    // Forward on today: nothing, nothing fetched.
    click(bar->forwardButton());
    w.settle();
    QCOMPARE(page->date(), QStringLiteral("2026-12-16"));
    QCOMPARE(boardDates(w), QStringList{"2026-12-16"});
    // Back twice, then forward: each date loads once, a date seen before shows what it had.
    click(bar->backButton());
    // The second press comes without waiting for the 15th to load. Its request still has to be
    // there at the end, between those of the 16th and the 14th.
    click(bar->backButton());
    QVERIFY(w.waitUntil([&] { return page->bodyView()->state() == AsyncView::State::Data; }));
    QCOMPARE(bar->dateLabel()->text(), QStringLiteral("2026-12-14"));
    // No wait follows this press: the 15th has to be in Data at once, from the answer already
    // loaded, and the list of requests below must not gain a second 2026-12-15.
    click(bar->forwardButton());
    QCOMPARE(page->date(), QStringLiteral("2026-12-15"));
    QCOMPARE(bar->dateLabel()->text(), QStringLiteral("2026-12-15"));
    QCOMPARE(page->bodyView()->state(), AsyncView::State::Data);
    w.settle();
    QCOMPARE(boardDates(w), (QStringList{"2026-12-16", "2026-12-15", "2026-12-14"}));
}

void DutyBoardPageTest::todaysBoardFollowsMidnight()
{
    DutyWorld w(QStringLiteral("driver"), QDateTime(QDate(2026, 12, 16), QTime(23, 50)));
    auto* page = openBoard(w);
    QVERIFY(page);
    // The clock moves before the timer is fired, because the page works out the new day from the
    // clock. start(0) on the next line makes the midnight timer run out at once instead of ten
    // minutes after 23:50.
    Clock::setNow(QDateTime(QDate(2026, 12, 17), QTime(0, 20)));
    page->dayWatch()->timer()->start(0);
    QVERIFY(w.waitUntil([&] { return page->dateBar()->dateLabel()->text() == u"2026-12-17"; }));
    QVERIFY(w.waitUntil([&] { return boardDates(w).contains(QStringLiteral("2026-12-17")); }));
    // A day the user stepped back to stays at the next midnight.
    click(page->dateBar()->backButton());
    // The 16th was today when the page opened, but it is now a chosen past day. The move to the
    // 18th must leave it alone.
    QCOMPARE(page->date(), QStringLiteral("2026-12-16"));
    Clock::setNow(QDateTime(QDate(2026, 12, 18), QTime(0, 5)));
    page->dayWatch()->timer()->start(0);
    w.settle();
    QCOMPARE(page->date(), QStringLiteral("2026-12-16"));
}

// status is the text of the status label, role the colour role in its "fg" property and nameRole
// that of the name. The time is cut to hours and minutes, as in 19:05:00 to 19:05.
void DutyBoardPageTest::rowsAndColours_data()
{
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("nameRole");
    QTest::newRow("working") << QByteArray(R"({"name":"李师傅","status":"working","reported_at":"2026-12-16 19:05:00"})")
                             << "值班中 19:05" << "gold" << "text";
    QTest::newRow("home") << QByteArray(R"({"name":"李师傅","status":"home","reported_at":"2026-12-16 18:40:10"})")
                          << "已到家 18:40" << "success" << "text";
    QTest::newRow("dorm") << QByteArray(R"({"name":"李师傅","status":"dorm","reported_at":"2026-12-16 21:00"})")
                          << "已回宿舍 21:00" << "info" << "text";
    QTest::newRow("overtime") << QByteArray(R"({"name":"李师傅","status":"overtime","reported_at":"2026-12-16 22:15:00"})")
                              << "加班中 22:15" << "warning" << "text";
    // Reported, but with a status the board does not know: a blank before the time.
    QTest::newRow("unknown status") << QByteArray(R"({"name":"李师傅","status":"leave","reported_at":"2026-12-16 17:30:05"})")
                                    << " 17:30" << "text2" << "text";
    QTest::newRow("not reported") << QByteArray(R"({"name":"李师傅","status":null})") << "未报备" << "text2" << "text2";
    // An empty status counts as not reported even with a time beside it: the time is dropped and
    // the name takes the secondary colour too, unlike the unknown status above.
    QTest::newRow("empty status") << QByteArray(R"({"name":"李师傅","status":"","reported_at":"2026-12-16 17:30:05"})")
                                  << "未报备" << "text2" << "text2";
}

void DutyBoardPageTest::rowsAndColours()
{
    QFETCH(QByteArray, item);
    QFETCH(QString, status);
    QFETCH(QString, role);
    QFETCH(QString, nameRole);
    DutyWorld w(QStringLiteral("driver"), kBoardNow);
    // The answer is set before the page opens, since opening is what loads the board. The second
    // driver has no status key at all, which must read the same as a null one.
    w.server.on("GET", api("/duty/board"),
                okData(R"({"items":[)" + item + R"(,{"name":"赵师傅"}],"reportedCount":1,"totalCount":2})"));
    auto* page = openBoard(w);
    QVERIFY(page);
    QCOMPARE(page->rows().size(), 2);
    QWidget* row = page->rows()[0];
    QCOMPARE(rowText(row, "dutyBoardName"), QStringLiteral("李师傅"));
    QCOMPARE(rowText(row, "dutyBoardStatus"), status);
    QCOMPARE(row->findChild<QLabel*>("dutyBoardStatus")->property("fg").toString(), role);
    QCOMPARE(row->findChild<QLabel*>("dutyBoardName")->property("fg").toString(), nameRole);
    // The rows keep the answer's order.
    QCOMPARE(rowText(page->rows()[1], "dutyBoardName"), QStringLiteral("赵师傅"));
    QCOMPARE(rowText(page->rows()[1], "dutyBoardStatus"), QStringLiteral("未报备"));
}

void DutyBoardPageTest::countLine_data()
{
    QTest::addColumn<FakeResponse>("board");
    QTest::addColumn<QString>("count");
    QTest::addColumn<bool>("empty");
    // One item but 3/13: the line shows the answer's counts and does not count the rows.
    QTest::newRow("counts") << okData(R"({"items":[{"name":"李师傅"}],"reportedCount":3,"totalCount":13})") << "已报 3/13"
                            << false;
    QTest::newRow("no counts") << okData(R"({"items":[{"name":"李师傅"}]})") << "已报 0/0" << false;
    QTest::newRow("no items") << okData(R"({"items":[],"reportedCount":0,"totalCount":13})") << "已报 0/13" << true;
    // A code 500 answer is an empty board with zero counts, not an error; countLine() requires the
    // Data state for it.
    QTest::newRow("none: code 500") << FakeResponse::json(R"({"code":500,"msg":"x"})") << "已报 0/0" << true;
}

void DutyBoardPageTest::countLine()
{
    QFETCH(FakeResponse, board);
    QFETCH(QString, count);
    QFETCH(bool, empty);
    DutyWorld w(QStringLiteral("driver"), kBoardNow);
    const auto held = FakeGate::create();
    w.server.on("GET", api("/duty/board"), board.heldBy(held));
    // Opened directly, because openBoard() would wait for a state that cannot come before the gate
    // opens.
    auto* page = w.open<DutyBoardPage>(QStringLiteral("/duty/board"));
    QVERIFY(page);
    // No count while the board loads.
    QCOMPARE(page->bodyView()->state(), AsyncView::State::Loading);
    QVERIFY(!page->dateBar()->noteLabel()->isVisible());
    held->open();
    QVERIFY(w.waitUntil([&] { return page->bodyView()->state() == AsyncView::State::Data; }));
    QVERIFY(page->dateBar()->noteLabel()->isVisible());
    QCOMPARE(page->dateBar()->noteLabel()->text(), count);
    QLabel* emptyText = page->findChild<QLabel*>("dutyBoardEmpty");
    // The empty label exists just when there are no items, so its presence is the check.
    QCOMPARE(emptyText != nullptr, empty);
    if (empty) {
        QCOMPARE(emptyText->text(), QStringLiteral("暂无驾驶员"));
        QCOMPARE(emptyText->property("fg").toString(), QStringLiteral("text2"));
    }
}

void DutyBoardPageTest::errorTextInSecondaryColour()
{
    DutyWorld w(QStringLiteral("driver"), kBoardNow);
    // An object where the item list belongs cannot be read as a board, which puts the body in
    // Error.
    w.server.on("GET", api("/duty/board"), okData(R"({"items":{}})"));
    auto* page = openBoard(w);
    QVERIFY(page);
    QCOMPARE(page->bodyView()->state(), AsyncView::State::Error);
    const QString text = page->bodyView()->errorText();
    // The prefix is five characters long, so more than five means that a reason follows it.
    QVERIFY2(text.startsWith(QStringLiteral("加载失败：")) && text.size() > 5, qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("Exception")));
    for (QLabel* label : page->bodyView()->findChildren<QLabel*>())
        if (label->text() == text)
            QCOMPARE(label->property("fg").toString(), QStringLiteral("text2"));
    QVERIFY(!page->dateBar()->noteLabel()->isVisible());
}

void DutyBoardPageTest::dutyUpdatedReloadsTheBoardButReportsDoNot()
{
    DutyWorld w(QStringLiteral("driver"), kBoardNow);
    auto* page = openBoard(w);
    QVERIFY(page);
    click(page->dateBar()->backButton());
    // Two loads so far, the 16th and the 15th. Waiting for the fetch to finish as well means the
    // counts below start from rest.
    QVERIFY(w.waitUntil([&] { return boardDates(w).size() == 2 && !w.store->read(dutyBoardProvider("2026-12-15")).isFetching(); }));
    // A report of one's own reloads today's duty and reports, not the board.
    spawn(w.window.get(), w.store->read(dutyActionsProvider).submitReport(Json::object()));
    QVERIFY(w.waitUntil([&] { return w.submissions("/duty/report") == 1; }));
    w.settle();
    QCOMPARE(boardDates(w).size(), 2);
    // "duty_updated" reloads the shown date's board; the date left behind is fetched afresh on return.
    QVERIFY(w.store->hooks().dispatchRealtime(QStringLiteral("duty_updated"), Json::object(), *w.store));
    QVERIFY(w.waitUntil([&] { return boardDates(w).size() == 3; }));
    QCOMPARE(boardDates(w).last(), QStringLiteral("2026-12-15"));
    // In arrowsStepTheShownDate() a return to a loaded date asks nothing; here the event has made
    // the 16th stale, so it becomes the fourth request, after the 16th, the 15th and the 15th
    // again.
    click(page->dateBar()->forwardButton());
    QVERIFY(w.waitUntil([&] { return boardDates(w).size() == 4; }));
    QCOMPARE(boardDates(w).last(), QStringLiteral("2026-12-16"));
}

void DutyBoardPageTest::accessibleNames()
{
    DutyWorld w(QStringLiteral("driver"), kBoardNow);
    w.server.on("GET", api("/duty/board"),
                okData(R"({"items":[{"name":"李师傅","status":"home","reported_at":"2026-12-16 18:40:10"},{"name":"赵师傅"}]})"));
    auto* page = openBoard(w);
    QVERIFY(page);
    QCOMPARE(page->dateBar()->backButton()->accessibleName(), QStringLiteral("前一天"));
    QCOMPARE(page->dateBar()->forwardButton()->accessibleName(), QStringLiteral("后一天"));
    QCOMPARE(page->rows()[0]->accessibleName(), QStringLiteral("李师傅 已到家 18:40"));
    QCOMPARE(page->rows()[1]->accessibleName(), QStringLiteral("赵师傅 未报备"));
}

VARDELO_TEST_MAIN(DutyBoardPageTest)
#include "duty_board_page_test.moc"
