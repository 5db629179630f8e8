/*
 * Tests the card that ranks repair shops, drivers and applicants by their ratings, together with
 * the two sheets it opens. A routed page holds the card, and the fake server answers each ranking
 * by its business and period, so a test can tell which ranking was asked for and which came from
 * the cache. Most checks read the accessible text of rows and boxes, which puts name, crew, score
 * and count into one string. Changing a tab or a period may start a request, so the tests wait for
 * the progress state to end before they read rows.
 */
#include "support/test_main.h"

#include "machinery/machinery_helpers.h"
#include "pages/machinery/rating_overview_card.h"
#include "providers/rating_provider.h"
#include "widgets/ui/chip_row.h"
#include "widgets/ui/dialogs.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTabBar>

using namespace machinerytest;

namespace {

// Drivers of both crews, one without a group and one the server files as "未分组".
const QByteArray kCardDriverRanking = R"([
    {"target_id": 11, "target_name": "王强", "avg_score": 4.86, "count": 9, "shift": "重机二班"},
    {"target_id": 12, "target_name": "李明", "avg_score": 4.5, "count": 5, "shift": "重机一班"},
    {"target_id": 13, "target_name": "赵刚", "avg_score": 4.26, "count": 3},
    {"target_id": 14, "target_name": "孙伟", "avg_score": 4.0, "count": 4, "shift": "重机一班"},
    {"target_id": 15, "target_name": "周平", "avg_score": 3.0, "count": 3, "shift": "未分组"}])";

// The four averages lie around the rounding limits: 3.5, 3.49, 4.5 and 0.4 must show as 4, 3, 5
// and 0 stars in the detail sheet.
const QByteArray kCardRepairRanking = R"([
    {"target_id": 21, "target_name": "顺达修理厂", "avg_score": 4.6, "dim1_avg": 3.5, "dim2_avg": 3.49,
     "dim3_avg": 4.5, "dim4_avg": 0.4, "count": 12}])";

// Serves a signed-in dispatcher a page with nothing but the card on it. Tests may replace an
// answer after construction, as nothing is requested until open() goes to the page.
struct RatingCardWorld : RoutedMachineryWorld {
    RatingCardWorld()
        : RoutedMachineryWorld(QStringLiteral("tok"),
                               {RouteDef::page(QStringLiteral("/card"),
                                               [](const PageContext& ctx) -> QWidget* {
                                                   auto* page = new QWidget;
                                                   auto* column = new QVBoxLayout(page);
                                                   column->addWidget(new RatingOverviewCard(*ctx.store, page));
                                                   // The stretch takes the spare height of the window,
                                                   // so the card keeps its own size and the height of
                                                   // its ranking area can be compared between states.
                                                   column->addStretch();
                                                   return page;
                                               })},
                               QSize(640, 900), QStringLiteral("dispatcher"))
    {
        serveRanking("repair", "month", kCardRepairRanking);
        serveRanking("dispatch_driver", "month", kCardDriverRanking);
        serveRanking("dispatch_applicant", "month", "[]");
        // This entry has neither a score nor a count, so it also shows how missing values are
        // read: "0.0分 0条".
        serveRanking("dispatch_driver", "quarter", R"([{"target_id": 12, "target_name": "李明", "shift": "重机一班"}])");
    }

    void serveRanking(const QString& biz, const QString& period, const QByteArray& data)
    {
        // The query values are part of the match, so each pair of business and period has its own
        // answer. Serving the same pair again replaces the earlier one.
        server.on("GET", route("/ratings/ranking"), FakeResponse::json(okEnvelope(data)),
                  {{"biz", biz}, {"period", period}});
    }

    // Returns null if the card is missing or its first ranking does not finish loading. A ranking
    // that fails also ends the progress, so a test of the error text can use this as well.
    RatingOverviewCard* open()
    {
        router->go(QStringLiteral("/card"));
        auto* card = router->currentPage()->findChild<RatingOverviewCard*>();
        if (!card || !waitUntil([card] { return !card->showsRankingProgress(); }) || !settle())
            return nullptr;
        return card;
    }

    // Selects a tab and waits until its ranking has arrived.
    bool showTab(RatingOverviewCard* card, int index)
    {
        card->tabs()->setCurrentIndex(index);
        // A ranking that is already cached may end the wait at once; one that is new keeps it
        // going until its answer is in.
        return waitUntil([card] { return !card->showsRankingProgress(); }) && settle();
    }

    // Gives the rows as a user would find them, for example "1 王强（重机二班） 4.9分 9条". A hidden list
    // counts as having no rows, whatever its model holds, because a text is then shown in its
    // place.
    static QStringList rows(RatingOverviewCard* card)
    {
        QStringList out;
        RatingRankingModel* model = card->rankingModel();
        if (card->rankingView()->isHidden())
            return out;
        for (int row = 0; row < model->rowCount(); ++row)
            out << model->index(row).data(Qt::AccessibleTextRole).toString();
        return out;
    }

    static void tapRow(RatingOverviewCard* card, int row)
    {
        QListView* view = card->rankingView();
        // visualRect gives viewport coordinates, so the click goes to the viewport and not to the
        // view. The row has to be laid out and in sight for its centre to be hit.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 0)).center());
    }

    // biz and target_id of the last detail request.
    QStringList lastDetailQuery() const
    {
        // At least one detail request must have been made, since last() on an empty list is not
        // allowed. The tests wait for the sheet's content first.
        const FakeRequest asked = server.requests("GET", route("/ratings/ranking-detail")).last();
        return {asked.queryValue("biz"), asked.queryValue("target_id")};
    }

    // Reads all labels with this object name below the root. An empty result means that the state
    // they stand for, such as "sheetEmpty", has not appeared yet, which is what the waits look
    // for.
    static QStringList texts(QWidget* root, const QString& name)
    {
        QStringList out;
        for (QLabel* l : root->findChildren<QLabel*>(name))
            out << l->text();
        return out;
    }
};

} // namespace

class RatingOverviewCardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shiftChipFiltersAndRenumbers_data();
    void shiftChipFiltersAndRenumbers();
    void periodAndShiftSurviveTabChanges();
    void failedRankingStaysInItsArea();
    void filledStarsRoundHalvesAway_data();
    void filledStarsRoundHalvesAway();
    void detailSheetShowsDimensionsAndComments();
    void detailSheetWithoutWrittenComments();
    void overdueSheetListsMissingSides();
};

void RatingOverviewCardTest::shiftChipFiltersAndRenumbers_data()
{
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QByteArray>("ranking");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("text");

    // Scores are shown with one decimal, so 4.86 becomes 4.9 and 4.26 becomes 4.3. The numbers in
    // front come from the position in the list, not from the server.
    QTest::newRow("全部: the server's order, an empty shift as the bare name")
        << "全部" << kCardDriverRanking
        << QStringList{"1 王强（重机二班） 4.9分 9条", "2 李明（重机一班） 4.5分 5条", "3 赵刚 4.3分 3条",
                       "4 孙伟（重机一班） 4.0分 4条", "5 周平（未分组） 3.0分 3条"}
        << QString();
    // 李明 and 孙伟 are 2 and 4 in the full list and must become 1 and 2 here.
    QTest::newRow("重机一班: only that crew, numbered from 1")
        << "重机一班" << kCardDriverRanking << QStringList{"1 李明（重机一班） 4.5分 5条", "2 孙伟（重机一班） 4.0分 4条"}
        << QString();
    // 赵刚 has no crew and 周平 has the crew 未分组. Both pass the filter, but just the second shows the
    // crew after the name.
    QTest::newRow("未分组: no shift and the server's own 未分组")
        << "未分组" << kCardDriverRanking << QStringList{"1 赵刚 4.3分 3条", "2 周平（未分组） 3.0分 3条"} << QString();
    // The ranking has a row but the filter leaves none, which must read the same as a ranking
    // without data.
    QTest::newRow("重机一班 with only other crews")
        << "重机一班" << QByteArray(R"([{"target_id": 11, "target_name": "王强", "shift": "重机二班"}])")
        << QStringList{} << "暂无数据（满3条评价上榜）";
    QTest::newRow("no data at all") << "全部" << QByteArray("null") << QStringList{} << "暂无数据（满3条评价上榜）";
}

void RatingOverviewCardTest::shiftChipFiltersAndRenumbers()
{
    QFETCH(QString, chip);
    QFETCH(QByteArray, ranking);
    QFETCH(QStringList, rows);
    QFETCH(QString, text);
    RatingCardWorld w;
    // Has to come before open(), and takes over from the constructor's answer for the drivers'
    // month.
    w.serveRanking("dispatch_driver", "month", ranking);
    RatingOverviewCard* card = w.open();
    QVERIFY(card);
    QVERIFY(card->shiftChips()->isHidden()); // crews belong to the drivers' tab alone
    QVERIFY(w.showTab(card, 1));
    QVERIFY(card->shiftChips()->isVisible());
    // The chips are a fixed set and do not depend on the crews in the answer: the rows with one
    // driver or none expect the same four labels.
    QCOMPARE(card->shiftChips()->labels(), (QStringList{"全部", "重机一班", "重机二班", "未分组"}));
    const int before = w.count("/ratings/ranking");
    // The chip is found by its label. For 全部 this clicks the chip that is already chosen, which
    // must leave it chosen.
    card->shiftChips()->chip(card->shiftChips()->labels().indexOf(chip))->click();
    QCOMPARE(card->shift(), chip);
    QCOMPARE(RatingCardWorld::rows(card), rows);
    QCOMPARE(card->rankingText(), text);
    QCOMPARE(w.count("/ratings/ranking"), before); // filtered on the card, nothing asked
}

// Goes through the tabs and back with a crew chosen, then changes the period and returns. The
// choice must last, must apply to the drivers alone, and must not cause rankings to be fetched
// twice.
void RatingOverviewCardTest::periodAndShiftSurviveTabChanges()
{
    RatingCardWorld w;
    RatingOverviewCard* card = w.open();
    QVERIFY(card);
    // Kept for the last check: lists of different length and the empty text must all fit the same
    // area, so the card does not jump.
    const int areaHeight = card->findChild<QWidget*>("rankingArea")->height();
    QCOMPARE(card->biz(), QString("repair"));
    QCOMPARE(card->tabs()->tabText(0), QString("修理厂"));
    QCOMPARE(RatingCardWorld::rows(card), QStringList{"1 顺达修理厂 4.6分 12条"});

    QVERIFY(w.showTab(card, 1));
    card->shiftChips()->chip(1)->click(); // 重机一班
    QCOMPARE(RatingCardWorld::rows(card).size(), 2);
    QVERIFY(w.showTab(card, 0));
    QCOMPARE(RatingCardWorld::rows(card), QStringList{"1 顺达修理厂 4.6分 12条"}); // no filter on the shops
    QVERIFY(w.showTab(card, 2));
    QCOMPARE(card->rankingText(), QString("暂无数据（满3条评价上榜）"));
    QVERIFY(w.showTab(card, 1));
    QCOMPARE(card->shiftChips()->currentLabel(), QString("重机一班"));
    QCOMPARE(RatingCardWorld::rows(card), (QStringList{"1 李明（重机一班） 4.5分 5条", "2 孙伟（重机一班） 4.0分 4条"}));

    // The quarter is another member; the crew filter applies to it as well, and a member read
    // before comes from its cache.
    card->periodChips()->chip(1)->click();
    QCOMPARE(card->period(), QString("quarter"));
    QVERIFY(w.waitUntil([card] { return !card->showsRankingProgress(); }));
    // The month's rows must not remain: 李明 is the one driver of the quarter, and the missing score
    // and count show as zero.
    QCOMPARE(RatingCardWorld::rows(card), QStringList{"1 李明（重机一班） 0.0分 0条"});
    card->periodChips()->chip(0)->click();
    QCOMPARE(RatingCardWorld::rows(card).size(), 2);
    // The four are repair, drivers and applicants for the month, and drivers for the quarter.
    // Going back to a tab or to the month added none.
    QCOMPARE(w.server.requests("GET", w.route("/ratings/ranking")).size(), 4); // one per member
    QCOMPARE(card->findChild<QWidget*>("rankingArea")->height(), areaHeight);
}

void RatingOverviewCardTest::failedRankingStaysInItsArea()
{
    RatingCardWorld w;
    // A list that cannot be read fails the query (a refusal would only read as no data).
    w.server.on("GET", w.route("/ratings/ranking"), FakeResponse::json(okEnvelope(R"({"list": 1})")),
                {{"biz", "repair"}});
    RatingOverviewCard* card = w.open();
    QVERIFY(card);
    // The same text slot serves for an error and for an empty ranking, so the text must be there
    // and must differ from the no-data message.
    QVERIFY(!card->rankingText().isEmpty());
    QVERIFY(card->rankingText() != QString("暂无数据（满3条评价上榜）"));
    QVERIFY(card->tabs()->isEnabled());
    // The unreadable answer is tied to the repair shops, so the drivers' tab still gets its five
    // rows from the constructor's answer.
    QVERIFY(w.showTab(card, 1)); // the rest stays usable
    QCOMPARE(RatingCardWorld::rows(card).size(), 5);
}

// The values 0.5 and 4.5 tell rounding away from zero from rounding to even, which would give 0
// and 4. Results are kept within 0 to 5, so 7.0 fills five stars and -2.0 none.
void RatingOverviewCardTest::filledStarsRoundHalvesAway_data()
{
    QTest::addColumn<double>("average");
    QTest::addColumn<int>("stars");
    QTest::newRow("3.5") << 3.5 << 4;
    QTest::newRow("3.49") << 3.49 << 3;
    QTest::newRow("0.5") << 0.5 << 1;
    QTest::newRow("0.49") << 0.49 << 0;
    QTest::newRow("4.5") << 4.5 << 5;
    QTest::newRow("above five") << 7.0 << 5;
    QTest::newRow("negative") << -2.0 << 0;
}

void RatingOverviewCardTest::filledStarsRoundHalvesAway()
{
    QFETCH(double, average);
    QFETCH(int, stars);
    QCOMPARE(ratingFilledStars(average), stars);
}

void RatingOverviewCardTest::detailSheetShowsDimensionsAndComments()
{
    RatingCardWorld w;
    w.server.on("GET", w.route("/ratings/ranking-detail"),
                FakeResponse::json(okEnvelope(R"([
                    {"comment": "响应很快", "created_at": "2025-03-04 09:30:00", "avg": 4.75, "biz_type": "repair"},
                    {"comment": "", "avg": 2},
                    {"avg": 3},
                    {"comment": "价格公道", "created_at": "2025-03-02 18:05:00", "avg": 5}])")));
    RatingOverviewCard* card = w.open();
    QVERIFY(card);
    // Row 0 of the first tab is 顺达修理厂 with target_id 21, the id expected in the request below.
    RatingCardWorld::tapRow(card, 0);
    auto* sheet = qobject_cast<BottomSheet*>(w.dialog());
    QVERIFY(sheet);
    QCOMPARE(sheet->objectName(), QString("ratingDetailSheet"));
    // The sheet opens before its answer is in, so the comment boxes have to be waited for.
    QVERIFY(w.waitUntil([sheet] { return !sheet->findChildren<QWidget*>("commentBox").isEmpty(); }));
    // The 12 is the count from the ranking row; the detail answer holds just four entries.
    QCOMPARE(sheet->findChild<QLabel*>("detailTitle")->text(), QString("顺达修理厂 · 共 12 条评价"));

    // These follow from dim1_avg to dim4_avg of the tapped row: 3.5 gives 4, 3.49 gives 3, 4.5
    // gives 5 and 0.4 gives 0. The detail entries carry no such values.
    const QList<int> filled{4, 3, 5, 0};
    const QStringList dims = {"响应速度", "维修质量", "维修时效", "服务态度"};
    for (int d = 0; d < 4; ++d) {
        auto* stars = sheet->findChild<QWidget*>(QStringLiteral("dimStars_%1").arg(d));
        QVERIFY(stars);
        QCOMPARE(stars->accessibleName(), QStringLiteral("%1 %2星").arg(dims[d]).arg(filled[d]));
    }
    // Only the ratings with a written comment, in order.
    QStringList comments;
    for (QWidget* box : sheet->findChildren<QWidget*>("commentBox"))
        comments << box->accessibleName();
    // Of the four entries, one has an empty comment and one has none at all. Both are left out,
    // and the other two keep the server's order.
    QCOMPARE(comments, (QStringList{"响应很快", "价格公道"}));
    QCOMPARE(w.lastDetailQuery(), (QStringList{"repair", "21"}));
}

void RatingOverviewCardTest::detailSheetWithoutWrittenComments()
{
    RatingCardWorld w;
    w.server.on("GET", w.route("/ratings/ranking-detail"),
                FakeResponse::json(okEnvelope(R"([{"comment": "", "avg": 4}, {"avg": 3}])")));
    RatingOverviewCard* card = w.open();
    QVERIFY(card);
    QVERIFY(w.showTab(card, 1));
    // Row 2 of the unfiltered drivers is 赵刚, target_id 13. His ranking row has no dimension
    // averages, so the first one shows 0 stars.
    RatingCardWorld::tapRow(card, 2);
    auto* sheet = qobject_cast<BottomSheet*>(w.dialog());
    QVERIFY(sheet);
    QVERIFY(w.waitUntil([sheet] { return !RatingCardWorld::texts(sheet, "sheetEmpty").isEmpty(); }));
    QCOMPARE(RatingCardWorld::texts(sheet, "sheetEmpty"), QStringList{"暂无文字评价"});
    // The drivers' dimensions, and the driver asked for by id.
    QCOMPARE(sheet->findChild<QWidget*>("dimStars_0")->accessibleName(), QString("准时性 0星"));
    QCOMPARE(w.lastDetailQuery(), (QStringList{"dispatch_driver", "13"}));
}

void RatingOverviewCardTest::overdueSheetListsMissingSides()
{
    RatingCardWorld w;
    // The three entries cover both sides missing, one side given as 0, and one side not given. A
    // field that is absent counts as not missing, so MA-3 names the applicant alone.
    w.server.on("GET", w.route("/ratings/unrated"),
                FakeResponse::json(okEnvelope(R"([
                    {"id": 1, "application_no": "MA-1", "shift": "", "missing_applicant_rating": 1, "missing_driver_rating": 1},
                    {"id": 2, "application_no": "MA-2", "shift": "重机一班", "missing_applicant_rating": 0, "missing_driver_rating": 1},
                    {"id": 3, "application_no": "MA-3", "shift": "重机二班", "missing_applicant_rating": 1}])")));
    RatingOverviewCard* card = w.open();
    QVERIFY(card);
    QCOMPARE(card->unratedButton()->text(), QString("未评价清单"));
    card->unratedButton()->click();
    auto* sheet = qobject_cast<BottomSheet*>(w.dialog());
    QVERIFY(sheet);
    QCOMPARE(sheet->title(), QString("未及时评价清单（超7天）"));
    QVERIFY(w.waitUntil([sheet] { return !sheet->findChildren<QWidget*>("unratedRow").isEmpty(); }));
    QStringList rows;
    for (QWidget* row : sheet->findChildren<QWidget*>("unratedRow"))
        rows << row->accessibleName();
    // An empty crew keeps its brackets, "MA-1（）", and two missing sides are joined with 、 with the
    // applicant first.
    QCOMPARE(rows, (QStringList{"MA-1（） 申请方未评、司机未评", "MA-2（重机一班） 司机未评", "MA-3（重机二班） 申请方未评"}));
    // Closes the first sheet, so that the dialog looked up after the next click is the new one.
    sheet->finish({});

    // An empty answer, then a failure, each shown in the list's place.
    w.server.on("GET", w.route("/ratings/unrated"), FakeResponse::json(okEnvelope("[]")));
    // Drops the list read before. Otherwise the second sheet could show the three old entries from
    // the cache instead of asking for the empty answer.
    w.store->invalidate(unratedListProvider);
    card->unratedButton()->click();
    sheet = qobject_cast<BottomSheet*>(w.dialog());
    QVERIFY(w.waitUntil([sheet] { return !RatingCardWorld::texts(sheet, "sheetEmpty").isEmpty(); }));
    QCOMPARE(RatingCardWorld::texts(sheet, "sheetEmpty"), QStringList{"暂无未评价任务"});
    // An id that is text where a number is expected makes the list unreadable, which must show as
    // an error and not as an empty list.
    w.server.on("GET", w.route("/ratings/unrated"), FakeResponse::json(okEnvelope(R"([{"id": "x"}])")));
    // The sheet is still open this time, so dropping the cached list is enough to make it ask
    // again and change from the empty text to the error.
    w.store->invalidate(unratedListProvider);
    QVERIFY(w.waitUntil([sheet] { return !RatingCardWorld::texts(sheet, "sheetError").isEmpty(); }));
}

VARDELO_TEST_MAIN(RatingOverviewCardTest)
#include "rating_overview_card_test.moc"
