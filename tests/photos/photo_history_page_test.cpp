// The photo history page against the fake server, signed in as a leader: paging by
// scrolling to the end, the year, range and category filters and what they send, a slow
// answer overtaken by a newer load, failures with and without photos on screen, the viewer and
// the video preview, image requests without the sign-in token, and the three body views.
#include "core/clock.h"
#include "pages/photos/photo_grid.h"
#include "pages/photos/photo_history_page.h"
#include "support/images.h"
#include "support/page_world.h"
#include "support/test_main.h"
#include "support/wait.h"
#include "utils/json_read.h"
#include "widgets/date_range_picker.h"
#include "widgets/photo_viewer.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/chip_row.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/icon_button.h"
#include "widgets/ui/snack_bar.h"
#include "widgets/video_preview_page.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <nlohmann/json.hpp>

namespace photopage {

// The one path serves both to script the fake server and to pick the page's own requests out of
// its log, so image requests never enter the counts.
const QString kHistoryPath = QStringLiteral("/api/photos/history");

// Photos numbered from `first`; every `videoEvery`-th one (1-based, 0: none) a video.
Json photoItems(int count, int first = 1, int videoEvery = 0, const QString& url = QStringLiteral("/uploads/p.png"))
{
    Json items = Json::array();
    for (int i = first; i < first + count; ++i) {
        // The choice goes by the photo's number, not its place in the list: with `first` 1 and
        // `videoEvery` 3, items 3 and 6 are videos, while a list from 51 would have its first
        // video at 51, a multiple of 3.
        const bool video = videoEvery > 0 && i % videoEvery == 0;
        Json item = Json::object();
        // Photos share one address and videos get one each. imagesLoadWithoutTheToken relies on
        // the sharing to show that two cells need a single fetch.
        item["url"] = jr::utf8(video ? QStringLiteral("/uploads/v%1.mp4").arg(i) : url);
        item["source_type"] = video ? "inspection" : "repair";
        item["source_label"] = video ? "点检视频" : "维修照片";
        item["record_date"] = "2024-03-05";
        // Padded to four digits, so 51 becomes wx0051 and 900 becomes wx0900. The number tells a
        // test which answer an item came from. Order and plate are in lower case on purpose for
        // the caption check, which expects capitals.
        item["order_no"] = jr::utf8(QStringLiteral("wx%1").arg(i, 4, 10, QLatin1Char('0')));
        item["vehicle_plate"] = "矿a-1";
        items.push_back(item);
    }
    return items;
}

FakeResponse historyAnswer(const Json& items, std::optional<int> page = std::nullopt)
{
    Json data = Json::object();
    data["items"] = items;
    // Left out unless given, since the page must also cope with answers that do not name their
    // page.
    if (page)
        data["page"] = *page;
    Json body = Json::object();
    body["code"] = 200;
    body["data"] = data;
    return FakeResponse::json(jr::dump(body));
}

FakeResponse refusal(const char* msg)
{
    // The refusal sits in the body's code, not in a transport failure. `msg` is pasted in as it
    // is, so it must hold no quotes or backslashes.
    return FakeResponse::json(QByteArray(R"({"code":500,"msg":")") + msg + R"("})");
}

QByteArray pngBytes()
{
    return testsupport::pngOf(Qt::darkGreen);
}

// The constructor scripts the server, starts the app, signs in and opens the page, and leaves the
// result in `ok`. Tests check `ok` first, because a QVERIFY inside a constructor would return only
// from the constructor and let the test run on. After that a test acts through the click and
// scroll helpers and waits with waitSettled before it reads the page.
struct HistoryWorld : testsupport::PageWorld {
    bool ok = false;

    // The page open for a leader; the history answers in turn as `answers` say.
    explicit HistoryWorld(QList<FakeResponse> answers)
    {
        // This has to come before the push below, as the page sends its first request on opening.
        // A test may list fewer answers than it sends requests: yearChipSendsItsYearAndTogglesOff
        // gives one for three.
        server.onSequence("GET", kHistoryPath, std::move(answers));
        server.on("GET", QStringLiteral("/uploads/*"), FakeResponse::bytes(pngBytes(), "image/png"));
        ok = start({.role = QStringLiteral("leader"),
                    .routes = {testsupport::pageRoute<PhotoHistoryPage>(QStringLiteral("/photos"))},
                    .size = {900, 640}})
             && signedIn();
        router->push(QStringLiteral("/photos"));
        // page() is null until the route has built its widget, so the wait tests for that before
        // asking whether it is visible. If the start or sign-in failed, `ok` is already false and
        // the waits are skipped.
        ok = ok && waitUntil([&] { return page() && page()->isVisible(); }) && settle();
    }

    PhotoHistoryPage* page() const { return window->findChild<PhotoHistoryPage*>(); }
    // Follows page() without a null check, like the other helpers that reach into the page, so it
    // may be called only once `ok` has been verified.
    PhotoGridView* grid() const { return page()->grid(); }
    QList<FakeRequest> sent() const { return server.requests("GET", kHistoryPath); }
    // Looks at the newest history request and needs at least one to have been sent, since
    // constLast on an empty list is not allowed.
    QString lastQuery(const QString& key) const { return sent().constLast().queryValue(key); }
    // Asks whether the key was sent at all, which comparing its value with an empty text could not
    // tell apart from a key sent empty.
    bool lastHas(const QString& key) const { return sent().constLast().query.hasQueryItem(key); }
    bool settled() const { return !page()->isLoading() && !page()->isLoadingMore(); }
    // `requests` is the total since the page opened, not the number added by the last step. Both
    // conditions are needed: the count is reached as soon as the request is out, before its answer
    // is handled, and the page can look settled before a new load has begun. One request too many
    // also keeps the condition false.
    bool waitSettled(int requests)
    {
        return waitUntil([&] { return sent().size() == requests && settled(); });
    }
    void scrollToEnd()
    {
        QScrollBar* bar = grid()->verticalScrollBar();
        // QScrollBar signals only a changed value. Going to the top first makes the next line a
        // real move even when the bar already stands at its end, as it may after a failed page.
        bar->setValue(0);
        bar->setValue(bar->maximum());
    }
    void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() / 2, b->height() / 2)); }
    // Index 0 is the current year and each further index is one year back.
    void clickYear(int index) { click(page()->yearChips()->chip(index)); }
    DateRangePickerDialog* picker() const
    {
        // The picker is opened more than once in a test, and a closed dialog can remain a child of
        // the window for a while, so closed ones are passed over. Null means that none is open,
        // which tests also use to wait for the closing.
        for (auto* d : window->findChildren<DateRangePickerDialog*>())
            if (!d->isClosed())
                return d;
        return nullptr;
    }
    void clickCell(int row)
    {
        // visualRect is in viewport coordinates, which is why the click goes to the viewport and
        // not to the grid. The row must be scrolled into view, or its centre lies outside what can
        // be clicked.
        const QRect r = grid()->visualRect(grid()->model()->index(row, 0));
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, r.center());
    }
};

} // namespace photopage

using namespace photopage;

// Each test builds its own HistoryWorld, so no filter, photo or request count carries over from
// one to the next.
class PhotoHistoryPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pagingEndsOnShortAnswers_data();
    void pagingEndsOnShortAnswers();
    void nextPageFollowsTheServersPage();
    void yearChipSendsItsYearAndTogglesOff();
    void pickedRangeAndCloseMarkClearTheYear();
    void allCategorySendsNoKey();
    void slowAnswerOvertakenIsDropped();
    void failedFurtherPageKeepsPhotosAndRetries();
    void failureWithNothingShownOffersRetry();
    void failedFilterChangeIsShownAndAddsNoPage();
    void viewerSkipsVideosAndVideoOpensPreview();
    void imagesLoadWithoutTheToken();
    void bodyViewsRender();
};

void PhotoHistoryPageTest::pagingEndsOnShortAnswers_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second"); // -1: no second page is asked for
    // A page holds 50. A full one may have more behind it, so page 2 is asked for and its empty
    // answer ends the paging; 49 is already short and ends it without another request.
    QTest::newRow("50 then 0") << 50 << 0;
    QTest::newRow("49 ends at once") << 49 << -1;
}

void PhotoHistoryPageTest::pagingEndsOnShortAnswers()
{
    QFETCH(int, first);
    QFETCH(int, second);
    // For the row with -1 the second answer becomes an empty list. It is there only to fill the
    // script, as the test checks that nobody asks for it.
    HistoryWorld w({historyAnswer(photoItems(first)), historyAnswer(photoItems(std::max(second, 0), 51))});
    QVERIFY(w.ok);
    QVERIFY(w.waitSettled(1));
    QCOMPARE(w.page()->photos().size(), first);
    QCOMPARE(w.lastQuery(QStringLiteral("page")), QStringLiteral("1"));
    QCOMPARE(w.lastQuery(QStringLiteral("limit")), QStringLiteral("50"));
    QCOMPARE(w.page()->hasMore(), first == 50);

    w.scrollToEnd();
    if (second >= 0) {
        QVERIFY(w.waitSettled(2));
        QCOMPARE(w.lastQuery(QStringLiteral("page")), QStringLiteral("2"));
        QCOMPARE(w.page()->photos().size(), first + second);
        QVERIFY(!w.page()->hasMore());
        w.scrollToEnd();
    }
    // Paging has ended: a further scroll to the end asks for nothing.
    const int asked = second >= 0 ? 2 : 1;
    // A wrongly started load could still be waiting in the event loop. Letting it run first gives
    // the count below something to catch.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QCOMPARE(w.sent().size(), asked);
    QVERIFY(!w.page()->isLoadingMore());
}

void PhotoHistoryPageTest::nextPageFollowsTheServersPage()
{
    // The page asks for page 1 but the answer says 3, so the next is 4. The second answer names no
    // page, so the count goes on from the 4 that was asked for and gives 5.
    HistoryWorld w({historyAnswer(photoItems(50), 3), historyAnswer(photoItems(50, 51))});
    QVERIFY(w.ok);
    QVERIFY(w.waitSettled(1));
    QCOMPARE(w.page()->nextPage(), 4);
    w.scrollToEnd();
    QVERIFY(w.waitSettled(2));
    QCOMPARE(w.lastQuery(QStringLiteral("page")), QStringLiteral("4"));
    // Without "page" in the answer the count goes on from the page asked for.
    QCOMPARE(w.page()->nextPage(), 5);
    QCOMPARE(w.page()->photos().size(), 100);
    // The one progress cell is gone once the page is there.
    QCOMPARE(w.grid()->model()->rowCount(), 100);
}

void PhotoHistoryPageTest::yearChipSendsItsYearAndTogglesOff()
{
    HistoryWorld w({historyAnswer(photoItems(3))});
    QVERIFY(w.ok);
    QVERIFY(w.waitSettled(1));
    ChipRow* years = w.page()->yearChips();
    // Taken from Clock instead of written in, so the expected labels and dates follow the current
    // year.
    const int thisYear = Clock::now().date().year();
    QCOMPARE(years->labels().size(), 6);
    QCOMPARE(years->labels().first(), QString::number(thisYear));
    QCOMPARE(years->currentIndex(), -1);

    // The last of the six chips, five years back. It covers the oldest year, and the load starts
    // again at page 1 with the whole year from 1 January to 31 December.
    w.clickYear(5);
    QVERIFY(w.waitSettled(2));
    const int year = thisYear - 5;
    QCOMPARE(w.lastQuery(QStringLiteral("start_date")), QStringLiteral("%1-01-01").arg(year));
    QCOMPARE(w.lastQuery(QStringLiteral("end_date")), QStringLiteral("%1-12-31").arg(year));
    QCOMPARE(w.lastQuery(QStringLiteral("page")), QStringLiteral("1"));
    QCOMPARE(years->currentIndex(), 5);
    QCOMPARE(w.page()->rangeChip()->text(), QStringLiteral("%1-01-01  ~  %1-12-31").arg(year));
    QVERIFY(w.page()->rangeChip()->accessibleName().contains(QStringLiteral("%1-12-31").arg(year)));

    // A second click on the chosen year takes the filter off. It sends a new request without
    // either date, and the range chip falls back to its prompt with no close mark.
    w.clickYear(5);
    QVERIFY(w.waitSettled(3));
    QVERIFY(!w.lastHas(QStringLiteral("start_date")));
    QVERIFY(!w.lastHas(QStringLiteral("end_date")));
    QCOMPARE(years->currentIndex(), -1);
    QCOMPARE(w.page()->rangeChip()->text(), QStringLiteral("点击选择日期范围（可选）"));
    QVERIFY(!w.page()->rangeClear()->isVisible());
}

void PhotoHistoryPageTest::pickedRangeAndCloseMarkClearTheYear()
{
    HistoryWorld w({historyAnswer(photoItems(3))});
    QVERIFY(w.ok);
    QVERIFY(w.waitSettled(1));
    w.clickYear(1);
    QVERIFY(w.waitSettled(2));
    // Last year, so that the March and April days picked below, and the year's end, lie in the
    // past. The calendar stops at today, and in the current year some of them could be out of
    // reach.
    const int year = Clock::now().date().year() - 1;

    // The picker opens on the year's range; a new range replaces it and the year's highlight.
    w.click(w.page()->rangeChip());
    QVERIFY(w.waitUntil([&] { return w.picker() != nullptr; }));
    QCOMPARE(w.picker()->range(), (DateRange{QDate(year, 1, 1), QDate(year, 12, 31)}));
    // The calendar reaches back to 1 January of the oldest year that has a chip, so chips and
    // picker cover the same span.
    QCOMPARE(w.picker()->calendar()->minimumDate(), QDate(Clock::now().date().year() - 5, 1, 1));
    QCOMPARE(w.picker()->calendar()->maximumDate(), Clock::now().date());
    // The first day picked starts a new range in place of the one shown, and the second day ends
    // it. Nothing is sent until the range is confirmed.
    w.picker()->pickDay(QDate(year, 3, 10));
    w.picker()->pickDay(QDate(year, 4, 2));
    w.click(w.picker()->confirmButton());
    QVERIFY(w.waitSettled(3));
    QCOMPARE(w.lastQuery(QStringLiteral("start_date")), QStringLiteral("%1-03-10").arg(year));
    QCOMPARE(w.lastQuery(QStringLiteral("end_date")), QStringLiteral("%1-04-02").arg(year));
    QCOMPARE(w.page()->yearChips()->currentIndex(), -1);
    QVERIFY(w.page()->rangeChip()->isChecked());
    QVERIFY(w.page()->rangeClear()->isVisible());
    w.page()->grab().save(testsupport::outputDir() + QStringLiteral("/photo_history_range.png"));

    // The same range again changes nothing.
    w.click(w.page()->rangeChip());
    QVERIFY(w.waitUntil([&] { return w.picker() != nullptr; }));
    w.click(w.picker()->confirmButton());
    // The dialog must have closed and pending events have run before the count is read, otherwise
    // an unwanted fourth request might not have been sent yet.
    QVERIFY(w.waitUntil([&] { return w.picker() == nullptr; }));
    QCoreApplication::processEvents();
    QCOMPARE(w.sent().size(), 3);

    // A year, then the close mark: both gone.
    w.clickYear(2);
    QVERIFY(w.waitSettled(4));
    QCOMPARE(w.page()->yearChips()->currentIndex(), 2);
    w.click(w.page()->rangeClear());
    QVERIFY(w.waitSettled(5));
    QVERIFY(!w.lastHas(QStringLiteral("start_date")));
    QCOMPARE(w.page()->yearChips()->currentIndex(), -1);
    QVERIFY(!w.page()->dateRange());
    QVERIFY(!w.page()->rangeChip()->isChecked());
}

void PhotoHistoryPageTest::allCategorySendsNoKey()
{
    HistoryWorld w({historyAnswer(photoItems(3))});
    QVERIFY(w.ok);
    QVERIFY(w.waitSettled(1));
    QVERIFY(!w.lastHas(QStringLiteral("category")));
    ChipRow* categories = w.page()->categoryChips();
    QCOMPARE(categories->labels(), (QStringList{"全部", "维修", "整改通报", "点检"}));
    // Chip 2 is labelled 整改通报 but sends the key "hazard": the label and the key sent are separate
    // things.
    w.click(categories->chip(2));
    QVERIFY(w.waitSettled(2));
    QCOMPARE(w.lastQuery(QStringLiteral("category")), QStringLiteral("hazard"));
    // The chosen chip again does nothing.
    w.click(categories->chip(2));
    QCoreApplication::processEvents();
    QCOMPARE(w.sent().size(), 2);
    w.click(categories->chip(0));
    QVERIFY(w.waitSettled(3));
    QVERIFY(!w.lastHas(QStringLiteral("category")));
}

void PhotoHistoryPageTest::slowAnswerOvertakenIsDropped()
{
    auto gate = FakeGate::create();
    HistoryWorld w({historyAnswer(photoItems(50, 1)).heldBy(gate), historyAnswer(photoItems(2, 900))});
    QVERIFY(w.ok);
    // waitSettled would not do here: the gate holds the first answer, so the page is still
    // loading. It is enough that the first request is out before the filter changes.
    QVERIFY(w.waitUntil([&] { return w.sent().size() == 1; }));
    w.click(w.page()->categoryChips()->chip(1));
    // The page must count as settled once the newer load is done, although the overtaken request
    // is still open.
    QVERIFY(w.waitSettled(2));
    QCOMPARE(w.page()->photos().size(), 2);
    gate->open();
    // The first answer arrives and is dropped: the list stays the category's.
    testsupport::finishRequests(*w.app);
    QCoreApplication::processEvents();
    QCOMPARE(w.page()->photos().size(), 2);
    // wx0900 comes from the second answer; the dropped one begins at wx0001. It also held 50
    // items, so had it been taken in, hasMore would be true instead of false.
    QCOMPARE(w.page()->photos().first().orderNo, QStringLiteral("wx0900"));
    QVERIFY(!w.page()->hasMore());
}

void PhotoHistoryPageTest::failedFurtherPageKeepsPhotosAndRetries()
{
    HistoryWorld w({historyAnswer(photoItems(50)), refusal("服务器忙"), historyAnswer(photoItems(10, 51))});
    QVERIFY(w.ok);
    QVERIFY(w.waitSettled(1));
    w.scrollToEnd();
    // The refusal uses up a request but not a page: hasMore stays true, so the next scroll asks
    // for page 2 again and its 10 photos bring the list to 60.
    QVERIFY(w.waitSettled(2));
    QCOMPARE(w.page()->photos().size(), 50);
    QVERIFY(w.page()->hasMore());
    QCOMPARE(w.page()->body()->state(), AsyncView::State::Data);
    QVERIFY(w.grid()->isVisible());

    w.scrollToEnd();
    QVERIFY(w.waitSettled(3));
    QCOMPARE(w.lastQuery(QStringLiteral("page")), QStringLiteral("2"));
    QCOMPARE(w.page()->photos().size(), 60);

    // A failed refresh leaves the photos on screen too, without the error.
    w.server.on("GET", kHistoryPath, refusal("刷新失败了"));
    w.page()->refresh();
    QVERIFY(w.waitSettled(4));
    QCOMPARE(w.page()->photos().size(), 60);
    QVERIFY(w.grid()->isVisible());
}

void PhotoHistoryPageTest::failureWithNothingShownOffersRetry()
{
    // The code is 200 but `data` is a list where an object is expected, so the load fails on the
    // form of the answer and not on a refusal.
    HistoryWorld w({FakeResponse::json(R"({"code":200,"data":[]})"), historyAnswer(photoItems(4))});
    QVERIFY(w.ok);
    QVERIFY(w.waitSettled(1));
    AsyncView* body = w.page()->body();
    QCOMPARE(body->state(), AsyncView::State::Error);
    QCOMPARE(body->errorText(), QStringLiteral("照片历史返回格式异常"));
    w.click(body->retryButton());
    QVERIFY(w.waitSettled(2));
    QCOMPARE(body->state(), AsyncView::State::Data);
    QCOMPARE(w.page()->photos().size(), 4);
}

// The old category's photos stay under the new chip: the user is told, and a scroll adds
// no page of the new category to them until a refresh has come through.
void PhotoHistoryPageTest::failedFilterChangeIsShownAndAddsNoPage()
{
    // The order numbers show which list is on screen: 1 to 50 without a category, then a refusal,
    // then 101 to 150 and 151 to 155 for the new category.
    HistoryWorld w({historyAnswer(photoItems(50)), refusal("网络不通"), historyAnswer(photoItems(50, 101)),
                    historyAnswer(photoItems(5, 151))});
    QVERIFY(w.ok);
    QVERIFY(w.waitSettled(1));
    w.click(w.page()->categoryChips()->chip(1));
    QVERIFY(w.waitSettled(2));
    QCOMPARE(w.lastQuery(QStringLiteral("category")), QStringLiteral("repair"));
    QVERIFY(w.snackReads(QStringLiteral("网络不通")));
    QVERIFY(w.page()->isStale());
    QCOMPARE(w.page()->photos().size(), 50);

    // The old list was a full page, so scrolling would normally fetch page 2. Being stale is what
    // holds it back, and the count stays at 2.
    w.scrollToEnd();
    w.settle();
    QCOMPARE(w.sent().size(), 2);

    SnackBar* snack = w.currentSnack();
    QVERIFY(snack && snack->actionButton());
    QCOMPARE(snack->actionButton()->text(), QStringLiteral("重试"));
    snack->actionButton()->click();
    QVERIFY(w.waitSettled(3));
    QCOMPARE(w.lastQuery(QStringLiteral("page")), QStringLiteral("1"));
    QCOMPARE(w.lastQuery(QStringLiteral("category")), QStringLiteral("repair"));
    QVERIFY(!w.page()->isStale());
    // The retried load replaces the old photos instead of adding to them, which is why the next
    // page brings the total to 55 and not 105.
    QCOMPARE(w.page()->photos().first().orderNo, QStringLiteral("wx0101"));

    w.scrollToEnd();
    QVERIFY(w.waitSettled(4));
    QCOMPARE(w.lastQuery(QStringLiteral("page")), QStringLiteral("2"));
    QCOMPARE(w.page()->photos().size(), 55);
}

void PhotoHistoryPageTest::viewerSkipsVideosAndVideoOpensPreview()
{
    // Photos 1, 2, 4, 5; videos 3 and 6.
    HistoryWorld w({historyAnswer(photoItems(6, 1, 3))});
    QVERIFY(w.ok);
    QVERIFY(w.waitSettled(1));
    w.clickCell(3); // the fourth item, the third photo
    auto* viewer = w.window->findChild<PhotoViewer*>();
    QVERIFY(viewer);
    QCOMPARE(viewer->count(), 4);
    QCOMPARE(viewer->currentIndex(), 2);
    viewer->next();
    // The step to the next photo is animated, so each next() is left to finish before the index is
    // read and another step is made.
    QVERIFY(w.waitUntil([&] { return !viewer->isAnimating(); }));
    QCOMPARE(viewer->currentIndex(), 3);
    viewer->next();
    QVERIFY(w.waitUntil([&] { return !viewer->isAnimating(); }));
    QCOMPARE(viewer->currentIndex(), 3); // the last photo: no video after it
    auto* caption = viewer->findChild<QWidget*>(QStringLiteral("caption"));
    QVERIFY(caption);
    // Photo 5 is the last one, and its plate and order appear in capitals although they were sent
    // in lower case. Only the start is compared because the caption goes on with the date.
    QVERIFY(caption->accessibleName().startsWith(QStringLiteral("车牌 矿A-1  ·  单号 WX0005  ·  维修照片")));
    // Closing may delete the viewer. A QPointer turns null then, where the plain pointer would
    // dangle in the wait below.
    QPointer<PhotoViewer> shown = viewer;
    QTest::keyClick(viewer, Qt::Key_Escape);
    QVERIFY(w.waitUntil([&] { return !shown || !shown->isVisible(); }));

    // A closed viewer may still be among the window's children, so the test compares the number
    // before and after the click instead of expecting none.
    const int viewers = int(w.window->findChildren<PhotoViewer*>().size());
    w.clickCell(2);
    QVERIFY(w.window->findChild<VideoPreviewPage*>());
    QCOMPARE(w.window->findChildren<PhotoViewer*>().size(), viewers);
}

void PhotoHistoryPageTest::imagesLoadWithoutTheToken()
{
    HistoryWorld w({historyAnswer(photoItems(2, 1, 0, QStringLiteral("/uploads/shown.png")))});
    QVERIFY(w.ok);
    QVERIFY(w.waitSettled(1));
    // Makes sure that at least one image request was recorded; over an empty list the loop below
    // would check nothing.
    QVERIFY(w.waitUntil([&] { return w.server.count("GET", QStringLiteral("/uploads/shown.png")) >= 1; }));
    QVERIFY(w.waitUntil([&] {
        return w.grid()->loader()->request(w.server.origin() + QStringLiteral("/uploads/shown.png"), 50)
               == PhotoImageLoader::Status::Ready;
    }));
    // The counterpart to the loop below: the same session does send the token with the history
    // request, so its absence from the image requests means something.
    QVERIFY(w.sent().constLast().hasHeader("Authorization"));
    for (const FakeRequest& r : w.server.requests("GET", QStringLiteral("/uploads/shown.png")))
        QVERIFY(!r.hasHeader("Authorization"));
    // Both cells show the one picture: it was fetched once.
    QCOMPARE(w.server.count("GET", QStringLiteral("/uploads/shown.png")), 1);
}

void PhotoHistoryPageTest::bodyViewsRender()
{
    // Holding the first answer keeps the page in its loading view long enough to check it and take
    // a picture.
    auto gate = FakeGate::create();
    HistoryWorld w({historyAnswer(Json::array()).heldBy(gate), refusal("照片服务维护中")});
    QVERIFY(w.ok);
    QVERIFY(w.waitUntil([&] { return w.sent().size() == 1; }));
    QCOMPARE(w.page()->body()->state(), AsyncView::State::Loading);
    w.page()->grab().save(testsupport::outputDir() + QStringLiteral("/photo_history_loading.png"));

    gate->open();
    QVERIFY(w.waitSettled(1));
    // An empty list is a successful load: the state is Data and the empty notice is shown inside
    // it.
    QCOMPARE(w.page()->body()->state(), AsyncView::State::Data);
    EmptyState* empty = w.page()->emptyState();
    QVERIFY(empty->isVisible());
    QCOMPARE(empty->text(), QStringLiteral("暂无全部照片"));
    w.page()->grab().save(testsupport::outputDir() + QStringLiteral("/photo_history_empty.png"));

    // The list was empty, so this failed filter change has no photos to keep and takes over the
    // whole body with the error, unlike the one in failedFilterChangeIsShownAndAddsNoPage.
    w.click(w.page()->categoryChips()->chip(3));
    QVERIFY(w.waitSettled(2));
    QCOMPARE(w.page()->body()->state(), AsyncView::State::Error);
    QCOMPARE(w.page()->body()->errorText(), QStringLiteral("照片服务维护中"));
    w.page()->grab().save(testsupport::outputDir() + QStringLiteral("/photo_history_error.png"));

    w.server.on("GET", kHistoryPath, historyAnswer(Json::array()));
    w.click(w.page()->body()->retryButton());
    QVERIFY(w.waitSettled(3));
    // The retry kept the category chosen before the failure, and the notice now names it.
    QCOMPARE(empty->text(), QStringLiteral("暂无点检照片"));
}

// The moc file has to be included here because the Q_OBJECT class is declared in a .cpp file.
VARDELO_TEST_MAIN(PhotoHistoryPageTest)
#include "photo_history_page_test.moc"
