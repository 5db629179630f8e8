// The report centre: the filter row for every role but drivers, filtering on the client in the
// server's order, the cards and where they lead, and a failed list that offers "重试" and is
// fetched again when the page opens.
#include "digital_staff/digital_staff_helpers.h"

#include "widgets/ui/chip_row.h"
#include "widgets/ui/tap_card.h"

#include <QAccessible>
#include <QLabel>

using namespace reporttest;

namespace {

// The ids of the cards shown, in order.
QString cardIds(ReportCenterPage* page)
{
    QStringList out;
    // A card's object name carries its id after the first underscore; section from field 1 returns
    // everything behind it, so a name ending in "_4" gives "4".
    for (TapCard* card : page->cards())
        out << card->objectName().section(u'_', 1);
    return out.join(u',');
}

// Finds the label by object name at any depth in the card. A missing label reads as empty text, so
// comparing with an empty string accepts both a blank label and none.
QString labelOf(QWidget* card, const char* name)
{
    auto* label = card->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QString();
}

// The ids follow no sorted order, so any sorting by the page would show. The two drafts stand
// apart, at the first and last place, and report 7 has a type and a status for which the page has
// no label.
const Json kMixed = Json::array({report(4, "draft"), report(3, "approved", {{"report_type", "weekly"}}),
                                 report(7, "archived", {{"report_type", "quarterly"}}), report(2, "draft")});

} // namespace

class ReportCenterPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void filterRowByRole_data();
    void filterRowByRole();
    void filtersInTheServersOrder_data();
    void filtersInTheServersOrder();
    void cardLines();
    void statusColours_data();
    void statusColours();
    void tappingTheSelectedChipChangesNothing();
    void cardOpensTheReportAndTheFilterStays();
    void failureShowsTheMessageWithRetry_data();
    void failureShowsTheMessageWithRetry();
    void openingAgainFetchesAFailedList();
};

void ReportCenterPageTest::filterRowByRole_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("filters");
    QTest::newRow("driver") << "driver" << false;
    QTest::newRow("leader") << "leader" << true;
    QTest::newRow("admin") << "admin" << true;
    // An empty role still gets the filter row; only "driver" hides it.
    QTest::newRow("nobody signed in") << "" << true;
}

void ReportCenterPageTest::filterRowByRole()
{
    QFETCH(QString, role);
    QFETCH(bool, filters);
    ReportWorld w(kMixed, role);
    ReportCenterPage* page = w.openCentre();
    QVERIFY(page);
    // isVisible is true only when the parents are shown too, so the page must really be open at
    // this point.
    QCOMPARE(page->filterBar()->isVisible(), filters);
    // Whatever the role, every report the server listed.
    QCOMPARE(cardIds(page), QString("4,3,7,2"));
}

void ReportCenterPageTest::filtersInTheServersOrder_data()
{
    // The list travels as JSON bytes, a type Qt Test columns accept directly, and is parsed again
    // in the test.
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<int>("chip");
    QTest::addColumn<QString>("shown"); // card ids; "empty": "暂无报告"
    const QByteArray mixed = jr::dump(kMixed);
    QTest::newRow("全部") << mixed << 0 << "4,3,7,2";
    // Drafts 4 and 2 keep their relative order. Report 7 is "archived", which matches none of the
    // status chips tried here, so it appears only under chip 0.
    QTest::newRow("待审批") << mixed << 1 << "4,2";
    QTest::newRow("已发布") << mixed << 2 << "3";
    // A filter that matches nothing shows the same text as a list that is empty from the start.
    QTest::newRow("已驳回 without a rejected report") << mixed << 3 << "empty";
    QTest::newRow("empty list") << QByteArray("[]") << 0 << "empty";
}

void ReportCenterPageTest::filtersInTheServersOrder()
{
    QFETCH(QByteArray, list);
    QFETCH(int, chip);
    QFETCH(QString, shown);
    ReportWorld w(jr::parse(list));
    ReportCenterPage* page = w.openCentre();
    QVERIFY(page);
    QTest::mouseClick(page->filterChips()->chip(chip), Qt::LeftButton);
    // filterCodes and the chips share their index, so both must change together: chip 1 stands for
    // "draft".
    QCOMPARE(page->filter(), ReportCenterPage::filterCodes().at(chip));
    QVERIFY(page->filterChips()->chip(chip)->isChecked());
    // The empty text and the cards exclude each other, so each branch checks that the other is
    // absent.
    if (shown == u"empty") {
        QVERIFY(page->emptyLabel()->isVisible());
        QCOMPARE(page->emptyLabel()->text(), QString("暂无报告"));
        QVERIFY(page->cards().isEmpty());
    } else {
        QVERIFY(!page->emptyLabel()->isVisible());
        QCOMPARE(cardIds(page), shown);
    }
    // The chip says it is the chosen one.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(page->filterChips()->chip(chip));
    // The interface pointer may be null, so it is tested before the state is read.
    QVERIFY(iface && iface->state().checked);
}

void ReportCenterPageTest::cardLines()
{
    // The first report has a type and a status without a label; the second has no creation time
    // and a period given as a number.
    ReportWorld w(Json::array({report(7, "archived", {{"report_type", "quarterly"}, {"title", "季度汇总"}}),
                               report(8, "approved", {{"created_at", nullptr}, {"period", 202603}})}));
    ReportCenterPage* page = w.openCentre();
    QVERIFY(page);
    const QList<TapCard*> cards = page->cards();
    QCOMPARE(cards.size(), 2);
    QCOMPARE(labelOf(cards[0], "reportTitle"), QString("季度汇总"));
    // Unknown codes are shown as they came, not hidden or replaced. The date is not set in this
    // test, so it comes from report().
    QCOMPARE(labelOf(cards[0], "reportMeta"), QString("quarterly · 2026-03-19 · archived"));
    QCOMPARE(labelOf(cards[0], "reportTime"), QString("2026-03-20 06:30"));
    // The accessible name joins the title with the status as the card shows it, here the raw code.
    QCOMPARE(cards[0]->accessibleName(), QString("季度汇总 archived"));
    // The numeric period 202603 is printed as text, while the known type and status get their
    // labels.
    QCOMPARE(labelOf(cards[1], "reportMeta"), QString("日报 · 202603 · 已发布"));
    // A null created_at leaves the time empty instead of failing the card or the list.
    QCOMPARE(labelOf(cards[1], "reportTime"), QString());
}

void ReportCenterPageTest::statusColours_data()
{
    QTest::addColumn<QString>("status");
    // The colour role is passed as an int, so the enum needs no meta-type registration to be a
    // column.
    QTest::addColumn<int>("colour");
    QTest::newRow("approved") << "approved" << int(ColorRole::Success);
    QTest::newRow("rejected") << "rejected" << int(ColorRole::Danger);
    QTest::newRow("draft") << "draft" << int(ColorRole::Warning);
    // A status the page doesn't know is coloured like a draft.
    QTest::newRow("unknown") << "archived" << int(ColorRole::Warning);
}

void ReportCenterPageTest::statusColours()
{
    QFETCH(QString, status);
    QFETCH(int, colour);
    QCOMPARE(int(reportStatusColor(status)), colour);
}

void ReportCenterPageTest::tappingTheSelectedChipChangesNothing()
{
    ReportWorld w(kMixed);
    ReportCenterPage* page = w.openCentre();
    QVERIFY(page);
    // Chip 0 is already chosen when the page opens. A plain checkable button would switch off on
    // this click; here it must stay checked.
    QTest::mouseClick(page->filterChips()->chip(0), Qt::LeftButton);
    QVERIFY(page->filterChips()->chip(0)->isChecked());
    // The empty filter code means all reports.
    QCOMPARE(page->filter(), QString());
    QCOMPARE(cardIds(page), QString("4,3,7,2"));
    // A chosen chip tapped again stays chosen.
    QTest::mouseClick(page->filterChips()->chip(1), Qt::LeftButton);
    QTest::mouseClick(page->filterChips()->chip(1), Qt::LeftButton);
    QVERIFY(page->filterChips()->chip(1)->isChecked());
    QCOMPARE(cardIds(page), QString("4,2"));
    // After three clicks there is still one read: filtering works on the list already held.
    QCOMPARE(w.listReads(), 1);
}

void ReportCenterPageTest::cardOpensTheReportAndTheFilterStays()
{
    ReportWorld w(kMixed);
    ReportCenterPage* page = w.openCentre();
    QVERIFY(page);
    QTest::mouseClick(page->filterChips()->chip(1), Qt::LeftButton);
    // With the draft filter on, the cards are 4 and 2, so the last one leads to report 2.
    QTest::mouseClick(page->cards().last(), Qt::LeftButton);
    QCOMPARE(w.router->location(), QString("/digital-staff/reports/2"));
    auto* detail = qobject_cast<ReportDetailPage*>(w.router->currentPage());
    QVERIFY(detail);
    QCOMPARE(detail->reportId(), 2);
    w.router->pop();
    w.settle();
    // It is the same page object, kept beneath the detail page while that was open, which is why
    // its filter and chip survive.
    QCOMPARE(w.router->currentPage(), page);
    QCOMPARE(page->filter(), QString("draft"));
    QVERIFY(page->filterChips()->chip(1)->isChecked());
    QCOMPARE(cardIds(page), QString("4,2"));
    // Enter on a focused card opens it too.
    page->cards().first()->setFocus();
    // The filter still holds, so the first card is report 4.
    QTest::keyClick(page->cards().first(), Qt::Key_Return);
    QCOMPARE(w.router->location(), QString("/digital-staff/reports/4"));
}

void ReportCenterPageTest::failureShowsTheMessageWithRetry_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("shown");
    QTest::newRow("server msg") << QByteArray(R"({"code":500,"msg":"数据库繁忙"})") << "数据库繁忙";
    QTest::newRow("without msg") << QByteArray(R"({"code":500})") << "获取报告列表失败";
    // Only the text behind "Exception: " reaches the user.
    QTest::newRow("a lower layer's prefix dropped") << QByteArray(R"({"code":500,"msg":"Exception: 超时"})") << "超时";
    // The server reports success, but an object where a list is expected still ends in the error
    // view, with a message naming the expected shape.
    QTest::newRow("data that is no list") << QByteArray(R"({"code":200,"data":{"id":1}})")
                                          << "数据格式错误: 报告列表应为列表";
}

void ReportCenterPageTest::failureShowsTheMessageWithRetry()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, shown);
    ReportWorld w(Json::array());
    // Replaces the empty list before the page opens, because opening it makes the first read.
    w.server.on("GET", "/api/digital-staff/reports", FakeResponse::json(answer));
    ReportCenterPage* page = w.openCentre();
    QVERIFY(page);
    QCOMPARE(page->body()->state(), AsyncView::State::Error);
    QCOMPARE(page->body()->errorText(), shown);
    QVERIFY(page->body()->retryButton()->isVisible());
    QCOMPARE(page->body()->retryButton()->text(), QString("重试"));

    // The good answer must be in place before the click, or the retry would fetch the failure
    // again.
    w.serveList(kMixed);
    QTest::mouseClick(page->body()->retryButton(), Qt::LeftButton);
    QVERIFY(w.waitUntil([page] { return page->body()->state() == AsyncView::State::Data; }));
    QCOMPARE(cardIds(page), QString("4,3,7,2"));
    // The failed read counts as well: one failure and one retry make two.
    QCOMPARE(w.listReads(), 2);
}

void ReportCenterPageTest::openingAgainFetchesAFailedList()
{
    ReportWorld w(Json::array());
    w.server.on("GET", "/api/digital-staff/reports", FakeResponse::json(R"({"code":500,"msg":"忙"})"));
    // The first opening ends in the failure and accounts for one read.
    QVERIFY(w.openCentre());
    w.router->pop();
    w.settle();
    w.serveList(kMixed);
    ReportCenterPage* page = w.openCentre();
    QVERIFY(page);
    // The second opening may return before its fetch is done, so the test waits for data instead
    // of checking at once.
    QVERIFY(w.waitUntil([page] { return page->body()->state() == AsyncView::State::Data; }));
    QCOMPARE(cardIds(page), QString("4,3,7,2"));
    QCOMPARE(w.listReads(), 2);
    // A list kept with data is not asked for again.
    w.router->pop();
    w.settle();
    QVERIFY(w.openCentre());
    // The third opening adds no read: a failed list is fetched again, a loaded one is reused.
    QCOMPARE(w.listReads(), 2);
}

VARDELO_TEST_MAIN(ReportCenterPageTest)
#include "report_center_page_test.moc"
