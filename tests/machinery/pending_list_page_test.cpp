/*
 * Drives the pending list page through a router against a fake server and a clock set by hand,
 * then checks its cards, filters, navigation and exports. Tests build a fresh PendingWorld, which
 * sets the clock and registers the list and fleet answers before a page exists. A test that needs
 * other data registers a new answer before opening the page or before a refresh, and the newer
 * answer is the one served. Results arrive asynchronously, so tests wait on a visible condition or
 * a request count before they compare. The checks read the card model, chip labels, router
 * location and recorded requests.
 */
#include "widgets/ui/overlay_host.h"
#include "support/test_main.h"
#include "support/wait.h"
#include "support/snacks.h"

#include <QTest>

#include "machinery/machinery_helpers.h"
#include "core/clock.h"
#include "pages/machinery/pending_list_page.h"
#include "providers/repair_provider.h"
#include "services/file_saver_io.h"
#include "widgets/date_time_picker.h"
#include "widgets/silent_auto_refresh.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/chip_row.h"
#include "widgets/ui/refresh_control.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>

using namespace machinerytest;
using namespace std::chrono_literals;

namespace {

// "Now" is Wednesday 2025-03-05 10:00. Server order kept: an overdue hazardous emergency with
// a bare altitude today, an urgent one tomorrow whose altitude already ends in "m", an unknown
// urgency with an unparsable end the day after, one whose start is a bare time, and one on
// the 20th.
const QByteArray kPendingList = R"({"list":[
 {"id":11,"application_no":"JX-E","urgency":"emergency","is_hazardous":1,"applicant_dept":"采矿一队",
  "applicant_name":"王五","applicant_phone":"13900000001","vehicle_type":"挖掘机","work_location":"北采场",
  "work_altitude":"1200","scheduled_start":"2025-03-05 08:00","scheduled_end":"2025-03-05 09:30","work_purpose":"清理浮石"},
 {"id":12,"application_no":"JX-U","urgency":"urgent","applicant_dept":"运输队","vehicle_type":"装载机",
  "work_altitude":"3500m","scheduled_start":"2025-03-06 08:00","scheduled_end":"2025-03-06 12:00","work_purpose":"装车"},
 {"id":13,"application_no":"JX-X","urgency":"rush","vehicle_type":"挖掘机","work_altitude":"",
  "scheduled_start":"2025-03-07 09:00","scheduled_end":"下午","work_purpose":"挖沟"},
 {"id":14,"application_no":"JX-S","vehicle_type":"装载机","scheduled_start":"09:00","scheduled_end":"2025-03-09 10:00"},
 {"id":15,"application_no":"JX-F","vehicle_type":"挖掘机","scheduled_start":"2025-03-20 08:00","scheduled_end":"2025-03-20 10:00"}
],"stats":{"totalVehicles":6,"availableVehicles":2,"totalDrivers":4,"availableDrivers":0}})";

// Two distinct types, one of them twice, plus a blank. The type bar must show each type once and
// leave the blank out, whatever the order here.
const QByteArray kPendingTwoTypeFleet = R"([{"id":1,"vehicle_type":"装载机"},{"id":2,"vehicle_type":"挖掘机"},
 {"id":3,"vehicle_type":"装载机"},{"id":4,"vehicle_type":""}])";

// Reports success without showing anything, so an export can run to its end in a test without
// opening a file manager.
class PendingNoRevealer : public FileRevealer {
public:
    QCoro::Task<bool> reveal(QString) override { co_return true; }
};

// Fills the routes the page navigates to. The tests only check the router's location, so a label
// is enough and the real target pages need no data.
QWidget* pendingStubPage(const PageContext& ctx)
{
    auto* l = new QLabel(ctx.location);
    l->setObjectName(QStringLiteral("stubPage"));
    return l;
}

// The world shared by the tests: routes, a download folder and default server answers. A fresh one
// per test or data row keeps chosen filters, recorded requests and saved files from leaking into
// the next.
struct PendingWorld : RoutedMachineryWorld {
    // Removed together with the world. As a member of the derived struct it is constructed after
    // the base, so the saver can take its path only in the constructor body.
    QTemporaryDir downloads;

    PendingWorld()
        : RoutedMachineryWorld(
              QStringLiteral("tok"),
              {RouteDef::page(QStringLiteral("/machinery/pending"),
                              [](const PageContext& ctx) -> QWidget* { return new PendingListPage(ctx); }),
               RouteDef::page(QStringLiteral("/machinery/assign/:appId"), pendingStubPage),
               RouteDef::page(QStringLiteral("/machinery/assigned-history"), pendingStubPage)},
              QSize(720, 1600), QStringLiteral("dispatcher"))
    {
        // Must come before a page is opened, because the day chips and the overdue mark are judged
        // against this time. The setter is static, so this also undoes a time left behind by an
        // earlier test.
        Clock::setNow(QDateTime(QDate(2025, 3, 5), QTime(10, 0)));
        // Exports are written to the temporary folder and handed to the platform's share sheet,
        // where dailyExport() looks for the path.
        app->fileSaver().init(std::make_unique<DesktopFileSaver>(&platform.shareSheet, downloads.path(),
                                                                 std::make_shared<PendingNoRevealer>()));
        servePending(kPendingList);
        serveFleet(kPendingTwoTypeFleet);
    }

    // With a gate, the answer waits until the test opens it.
    void servePending(const QByteArray& data, std::shared_ptr<FakeGate> gate = nullptr)
    {
        // Registering the route again replaces the earlier answer, which is how tests change the
        // list between opening and reloading. A null gate means the answer is not held back.
        server.on("GET", route("/machinery/pending-list"), FakeResponse::json(okEnvelope(data)).heldBy(std::move(gate)));
    }
    // With a status other than 200 the data is ignored and an error body is sent instead, so
    // callers may pass empty bytes.
    void serveFleet(const QByteArray& data, int status = 200)
    {
        server.on("GET", route("/vehicles"),
                  status == 200 ? FakeResponse::json(okEnvelope(data))
                                : FakeResponse::json(R"({"code":500,"msg":"车辆服务维护中"})", status));
    }

    // Returns null if the route did not produce a PendingListPage or the world did not settle, so
    // callers must verify the pointer before use. Not usable while the list answer is held by a
    // gate, since settling comes before the return.
    PendingListPage* open()
    {
        router->push(QStringLiteral("/machinery/pending"));
        auto* page = qobject_cast<PendingListPage*>(router->currentPage());
        if (!page || !settle())
            return nullptr;
        return page;
    }

    // Reads the model behind the cards, so the result reflects the active filters and keeps the
    // displayed order. Comparing whole lists therefore checks the order too.
    static QStringList numbers(PendingListPage* page)
    {
        QStringList out;
        for (const MachineryApplication& a : page->cardList()->cardModel()->applications())
            out << a.applicationNo;
        return out;
    }
    // Uses the text given to screen readers, which carries the card's content as one string. An
    // unknown number gives an empty string, on which a check for expected text fails.
    static QString cardText(PendingListPage* page, const QString& number)
    {
        PendingCardModel* model = page->cardList()->cardModel();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->application(row).applicationNo == number)
                return model->index(row).data(Qt::AccessibleTextRole).toString();
        return {};
    }
    // Clicks the chip and waits until the page has taken it.
    bool clickChip(ChipRow* chips, const QString& label, const std::function<bool()>& done)
    {
        // Looked up by label on each call, because positions shift once a picked date has its own
        // chip. An unknown label returns false instead of indexing with -1.
        const int index = int(chips->labels().indexOf(label));
        if (index < 0)
            return false;
        chips->chip(index)->click();
        // The condition should describe the result of the click. On a repeated tap it may already
        // hold, and then only settle() stands between the click and the caller's checks.
        return waitUntil(done) && settle();
    }
    // The dialog appears some time after the click, hence the wait; null means it never came. The
    // chip is found by label since it sits at index 4 normally and at 5 when a picked date is
    // shown.
    DatePickerDialog* openPicker(PendingListPage* page)
    {
        const int index = int(page->dateChips()->labels().indexOf(QStringLiteral("选日期")));
        page->dateChips()->chip(index)->click();
        if (!waitUntil([&] { return qobject_cast<DatePickerDialog*>(dialog()) != nullptr; }))
            return nullptr;
        return qobject_cast<DatePickerDialog*>(dialog());
    }
    // Counts requests that reached the server, including one whose answer is still held by a gate.
    int exports() const { return server.count("POST", route("/machinery/export-daily-xlsx")); }
};

} // namespace

// Qt Test runs the private slots, and a slot ending in _data supplies the rows for the slot of the
// same name without the suffix. A new test must be declared here to run, and its column names must
// match the names in QFETCH.
class PendingListPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cardsShowWhatWasStored_data();
    void cardsShowWhatWasStored();
    void onlyAnEmergencyHasADangerBorder();
    void dateChipsFilterByStartDay_data();
    void dateChipsFilterByStartDay();
    void pickedDateGetsItsOwnChip();
    void afterMidnightTomorrowReadsToday();
    void typeBarFollowsTheFleet_data();
    void typeBarFollowsTheFleet();
    void chosenTypeFiltersWithoutTheFleet();
    void resourcesChips_data();
    void resourcesChips();
    void emptyListKeepsTheBars();
    void failureReplacesTheBody_data();
    void failureReplacesTheBody();
    void reloadKeepsTheShownData();
    void silentRefreshRunsOverTheEmptyText();
    void assignButtonAndHistoryPush();
    void dailyExport_data();
    void dailyExport();
    void failedExportShowsThePrefixOnce_data();
    void failedExportShowsThePrefixOnce();
};

void PendingListPageTest::cardsShowWhatWasStored_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QStringList>("shows");
    QTest::addColumn<QStringList>("lacks");
    // The end, 09:30, lies before the fixed 10:00, so the card is overdue. The stored "1200" gains
    // its unit once: "1200m", never "1200mm".
    QTest::newRow("overdue hazardous emergency")
        << "JX-E" << QStringList{"紧急", "已过计划时间", "采矿一队", "王五", "13900000001", "1200m", "清理浮石", "危险作业",
                                 "2025-03-05 08:00 ~ 2025-03-05 09:30"}
        << QStringList{"1200mm"};
    // An altitude that already ends in "m" is shown unchanged, and an end on the next day is not
    // overdue.
    QTest::newRow("altitude already in metres")
        << "JX-U" << QStringList{"加急", "3500m", "2025-03-06 08:00 ~ 2025-03-06 12:00"}
        << QStringList{"3500mm", "已过计划时间", "危险作业"};
    // An unknown urgency code is shown as it came, and an end that cannot be parsed does not count
    // as overdue. The altitude is empty, so "m，" would betray a unit printed without a number.
    QTest::newRow("unknown urgency, unparsable end")
        << "JX-X" << QStringList{"rush", "2025-03-07 09:00 ~ 下午"} << QStringList{"已过计划时间", "m，"};
    // This application has no urgency at all and reads "普通". Its start is shown without a date
    // being added.
    QTest::newRow("bare start time kept as stored") << "JX-S" << QStringList{"普通", "09:00 ~ 2025-03-09 10:00"}
                                                    << QStringList{"已过计划时间"};
}

void PendingListPageTest::cardsShowWhatWasStored()
{
    QFETCH(QString, number);
    QFETCH(QStringList, shows);
    QFETCH(QStringList, lacks);
    PendingWorld w;
    PendingListPage* page = w.open();
    QVERIFY(page);
    // With no filter set, the cards keep the server's order and are not sorted by urgency or
    // start.
    QCOMPARE(PendingWorld::numbers(page), (QStringList{"JX-E", "JX-U", "JX-X", "JX-S", "JX-F"}));
    const QString text = PendingWorld::cardText(page, number);
    for (const QString& s : shows)
        QVERIFY2(text.contains(s), qPrintable(text + " lacks " + s));
    for (const QString& s : lacks)
        QVERIFY2(!text.contains(s), qPrintable(text + " has " + s));
}

// Measures painted pixels, comparing the left border of the emergency card with those of an urgent
// card and one with an unknown code.
void PendingListPageTest::onlyAnEmergencyHasADangerBorder()
{
    PendingWorld w;
    PendingListPage* page = w.open();
    QVERIFY(page);
    PendingCardView* list = page->cardList();
    const QImage shot = list->viewport()->grab().toImage();
    // visualRect() answers in logical pixels while the image is in device pixels. At a ratio of 2,
    // the scanned columns 14 to 18 become 28 to 36 from the card's left edge.
    const qreal scale = shot.devicePixelRatio();
    // The reddest pixel where the card's left border runs.
    auto borderRedness = [&](int row) {
        const QRect r = list->visualRect(list->cardModel()->index(row));
        // Half way down the card, the scan crosses the straight part of the border and stays clear
        // of the corners.
        const int y = int((r.top() + r.height() / 2) * scale);
        // The lowest value the difference below can take: red 0 with another channel at 255.
        int best = -255;
        for (int x = int((r.left() + 14) * scale); x <= int((r.left() + 18) * scale); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // White and grey score 0 because their channels are equal; a colour of 220, 60, 60
            // scores 160. Subtracting the larger of green and blue keeps bright but not red pixels
            // low.
            best = std::max(best, c.red() - std::max(c.green(), c.blue()));
        }
        return best;
    };
    const QStringList numbers = PendingWorld::numbers(page);
    // Rows 0 to 2 must lie inside the grabbed area, otherwise the scan would read pixels outside
    // the image.
    QVERIFY(list->visualRect(list->cardModel()->index(2)).bottom() < list->viewport()->height());
    // An emergency must exceed 40 and the others stay below 20. The gap between the limits keeps
    // slight tints from deciding the result.
    QVERIFY2(borderRedness(0) > 40, qPrintable(QString::number(borderRedness(0))));
    for (int row : {1, 2}) // urgent, and an unknown code
        QVERIFY2(borderRedness(row) < 20, qPrintable(numbers[row] + ' ' + QString::number(borderRedness(row))));
}

void PendingListPageTest::dateChipsFilterByStartDay_data()
{
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QStringList>("cards");
    // The bare-time start never matches a date.
    QTest::newRow("today") << "今天" << QStringList{"JX-E"};
    QTest::newRow("tomorrow") << "明天" << QStringList{"JX-U"};
    // The card on the 20th falls under none of the three day chips, so only a picked date or "全部"
    // shows it.
    QTest::newRow("day after") << "后天" << QStringList{"JX-X"};
}

void PendingListPageTest::dateChipsFilterByStartDay()
{
    QFETCH(QString, chip);
    QFETCH(QStringList, cards);
    PendingWorld w;
    PendingListPage* page = w.open();
    QVERIFY(page);
    ChipRow* chips = page->dateChips();
    QCOMPARE(chips->labels(), (QStringList{"全部", "今天", "明天", "后天", "选日期"}));
    QCOMPARE(chips->currentLabel(), QString("全部"));
    QCOMPARE(page->countLabel()->text(), QString("共 5 条"));

    // Waits for the filtered cards rather than the chip, so the label and count below are read
    // after the filter has taken effect.
    QVERIFY(w.clickChip(chips, chip, [&] { return PendingWorld::numbers(page) == cards; }));
    QCOMPARE(chips->currentLabel(), chip);
    // The count follows the filtered cards, not the server's list: one matching card reads "共 1 条"
    // although five were loaded.
    QCOMPARE(page->countLabel()->text(), QString("共 %1 条").arg(cards.size()));
    // Tapping the chip again changes nothing; "全部" brings every card back in the server's order.
    QVERIFY(w.clickChip(chips, chip, [&] { return chips->currentLabel() == chip; }));
    QCOMPARE(PendingWorld::numbers(page), cards);
    QVERIFY(w.clickChip(chips, "全部", [&] { return PendingWorld::numbers(page).size() == 5; }));
    QCOMPARE(PendingWorld::numbers(page), (QStringList{"JX-E", "JX-U", "JX-X", "JX-S", "JX-F"}));
    QCOMPARE(chips->currentLabel(), QString("全部"));
}

// Follows one picked date through its life: chosen, kept on cancel, tapped again, and dropped for
// a fixed chip.
void PendingListPageTest::pickedDateGetsItsOwnChip()
{
    PendingWorld w;
    PendingListPage* page = w.open();
    QVERIFY(page);
    ChipRow* chips = page->dateChips();

    DatePickerDialog* picker = w.openPicker(page);
    QVERIFY(picker);
    QCOMPARE(picker->title(), QString("选择用车日期"));
    // With no date chosen yet, the picker starts on the day given by the fixed clock.
    QCOMPARE(picker->calendar()->selectedDate(), QDate(2025, 3, 5));
    QCOMPARE(picker->calendar()->minimumDate(), QDate(2024, 1, 1));
    QCOMPARE(picker->calendar()->maximumDate(), QDate(2027, 1, 1));
    picker->calendar()->setSelectedDate(QDate(2025, 3, 20));
    picker->confirmButton()->click();
    QVERIFY(w.waitUntil([&] { return page->chosenDate() == QString("2025-03-20"); }));
    // The date's chip goes in before "选日期", at index 4, and pushes the picker chip to index 5.
    QCOMPARE(chips->labels(), (QStringList{"全部", "今天", "明天", "后天", "2025-03-20", "选日期"}));
    QCOMPARE(chips->currentLabel(), QString("2025-03-20"));
    QCOMPARE(PendingWorld::numbers(page), QStringList{"JX-F"});
    QCOMPARE(page->countLabel()->text(), QString("共 1 条"));

    // The picker opens on the chosen date; cancelling keeps it.
    picker = w.openPicker(page);
    QVERIFY(picker);
    QCOMPARE(picker->calendar()->selectedDate(), QDate(2025, 3, 20));
    picker->cancelButton()->click();
    QVERIFY(w.waitUntil([&] { return w.dialog() == nullptr; }));
    // Opening the picker meant clicking "选日期", so after a cancel the selection has to be back on
    // the date's chip.
    QVERIFY(w.waitUntil([&] { return chips->currentLabel() == QString("2025-03-20"); }));
    QCOMPARE(page->chosenDate(), QString("2025-03-20"));

    // The date's own chip does nothing; "今天" removes it.
    chips->chip(4)->click();
    QVERIFY(w.waitUntil([&] { return chips->currentLabel() == QString("2025-03-20"); }));
    QCOMPARE(page->chosenDate(), QString("2025-03-20"));
    // Five labels again means the date's own chip has gone; with a picked date there were six.
    QVERIFY(w.clickChip(chips, "今天", [&] { return chips->labels().size() == 5; }));
    QCOMPARE(chips->currentLabel(), QString("今天"));
    QCOMPARE(PendingWorld::numbers(page), QStringList{"JX-E"});
}

// The choice is held as a date, not as a word. "明天" chosen on 5 March means 2025-03-06, and once
// the clock passes midnight that same date must be labelled "今天" and still show JX-U.
void PendingListPageTest::afterMidnightTomorrowReadsToday()
{
    PendingWorld w;
    PendingListPage* page = w.open();
    QVERIFY(page);
    ChipRow* chips = page->dateChips();
    QVERIFY(w.clickChip(chips, "明天", [&] { return chips->currentLabel() == QString("明天"); }));
    Clock::setNow(QDateTime(QDate(2025, 3, 6), QTime(0, 5)));
    // Taken before the refresh, so the wait below can tell a new request from those made while
    // opening.
    const int gets = w.count("/machinery/pending-list");
    page->refreshButton()->trigger();
    QVERIFY(w.waitUntil([&] { return w.count("/machinery/pending-list") > gets && chips->currentLabel() == "今天"; }));
    // The chosen date now coincides with "今天", so it must not also get a chip of its own.
    QCOMPARE(chips->labels().size(), 5);
    QCOMPARE(page->chosenDate(), QString("2025-03-06"));
    QCOMPARE(PendingWorld::numbers(page), QStringList{"JX-U"});
}

void PendingListPageTest::typeBarFollowsTheFleet_data()
{
    QTest::addColumn<QByteArray>("fleet");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("chips"); // empty: no bar
    // The answer lists 装载机 first, but 挖 (U+6316) sorts before 装 (U+88C5), so 挖掘机 leads after "全部".
    QTest::newRow("two types, code-unit order") << kPendingTwoTypeFleet << 200 << QStringList{"全部", "挖掘机", "装载机"};
    // Repeats and blanks do not count as further types, and a single type leaves nothing to choose
    // between, so the bar stays hidden.
    QTest::newRow("one type and a blank") << QByteArray(R"([{"vehicle_type":"挖掘机"},{"vehicle_type":""},{"vehicle_type":"挖掘机"}])")
                                          << 200 << QStringList{};
    QTest::newRow("no vehicles") << QByteArray("[]") << 200 << QStringList{};
    // A failed fleet request costs only the type bar; the page itself must still open.
    QTest::newRow("fleet failed") << QByteArray() << 500 << QStringList{};
}

void PendingListPageTest::typeBarFollowsTheFleet()
{
    QFETCH(QByteArray, fleet);
    QFETCH(int, status);
    QFETCH(QStringList, chips);
    PendingWorld w;
    // Must precede open(), so that the page's first fleet request gets this answer instead of the
    // default one.
    w.serveFleet(fleet, status);
    PendingListPage* page = w.open();
    QVERIFY(page);
    QCOMPARE(page->typeBar()->isVisible(), !chips.isEmpty());
    // Rows that expect no bar end here; the filter checks below need both types on offer.
    if (chips.isEmpty())
        return;
    QCOMPARE(page->typeChips()->labels(), chips);
    QCOMPARE(page->typeChips()->currentLabel(), QString("全部"));
    QVERIFY(w.clickChip(page->typeChips(), "装载机", [&] { return PendingWorld::numbers(page).size() == 2; }));
    QCOMPARE(PendingWorld::numbers(page), (QStringList{"JX-U", "JX-S"}));
    // Both filters together.
    QVERIFY(w.clickChip(page->dateChips(), "今天", [&] { return PendingWorld::numbers(page).isEmpty(); }));
    QCOMPARE(page->countLabel()->text(), QString("共 0 条"));
    QVERIFY(page->emptyLabel()->isVisible());
}

// Losing the fleet hides the bar but must not drop the type already chosen, since the filter works
// on the applications themselves.
void PendingListPageTest::chosenTypeFiltersWithoutTheFleet()
{
    PendingWorld w;
    PendingListPage* page = w.open();
    QVERIFY(page);
    QVERIFY(w.clickChip(page->typeChips(), "挖掘机", [&] { return PendingWorld::numbers(page).size() == 3; }));
    w.serveFleet({}, 500);
    // Makes the provider read the fleet again, which now fails; the pending list is not asked to
    // reload here.
    w.store->invalidate(vehicleListProvider);
    QVERIFY(w.waitUntil([&] { return !page->typeBar()->isVisible(); }));
    QCOMPARE(page->chosenType(), QString("挖掘机"));
    QCOMPARE(PendingWorld::numbers(page), (QStringList{"JX-E", "JX-X", "JX-F"}));
    QCOMPARE(page->countLabel()->text(), QString("共 3 条"));
}

void PendingListPageTest::resourcesChips_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("vehicles");
    QTest::addColumn<QString>("vehiclesTone");
    QTest::addColumn<QString>("drivers");
    QTest::addColumn<QString>("driversTone");
    // Chips read free/total. The tone depends on the free count alone: 2 of 6 gives success, 0 of
    // 4 gives danger.
    QTest::newRow("free vehicles, no driver") << kPendingList << "车辆 2/6" << "success" << "驾驶员 0/4" << "danger";
    // Absent stats count as zero on both sides, and zero free gives the danger tone.
    QTest::newRow("stats absent") << QByteArray(R"({"list":[]})") << "车辆 0/0" << "danger" << "驾驶员 0/0" << "danger";
    // A negative free count is shown as sent, not raised to 0, and is toned like zero.
    QTest::newRow("one of each, negative free")
        << QByteArray(R"({"list":[],"stats":{"totalVehicles":1,"availableVehicles":1,"totalDrivers":2,"availableDrivers":-1}})")
        << "车辆 1/1" << "success" << "驾驶员 -1/2" << "danger";
}

void PendingListPageTest::resourcesChips()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, vehicles);
    QFETCH(QString, vehiclesTone);
    QFETCH(QString, drivers);
    QFETCH(QString, driversTone);
    PendingWorld w;
    w.servePending(answer);
    PendingListPage* page = w.open();
    QVERIFY(page);
    QCOMPARE(page->vehicleChip()->accessibleName(), vehicles);
    QCOMPARE(page->vehicleChip()->property("tone").toString(), vehiclesTone);
    QCOMPARE(page->driverChip()->accessibleName(), drivers);
    QCOMPARE(page->driverChip()->property("tone").toString(), driversTone);
}

// An empty list is still successful data. The resource chips and filter bars stay, and only the
// cards give way to the empty text.
void PendingListPageTest::emptyListKeepsTheBars()
{
    PendingWorld w;
    w.servePending(R"({"list":[],"stats":{"totalVehicles":6,"availableVehicles":2}})");
    PendingListPage* page = w.open();
    QVERIFY(page);
    QCOMPARE(page->body()->state(), AsyncView::State::Data);
    QVERIFY(page->vehicleChip()->isVisible());
    QVERIFY(page->dateChips()->isVisible());
    QVERIFY(page->typeBar()->isVisible());
    QCOMPARE(page->countLabel()->text(), QString("共 0 条"));
    QVERIFY(page->emptyLabel()->isVisible());
    QCOMPARE(page->emptyLabel()->text(), QString("暂无待指派申请"));
    QVERIFY(!page->cardList()->isVisible());
}

void PendingListPageTest::failureReplacesTheBody_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("shown"); // empty: any text but the crash view's
    // The refusal is in the envelope's code, and its message is shown to the user unchanged.
    QTest::newRow("refused") << QByteArray(R"({"code":500,"msg":"待指派列表维护中"})") << "待指派列表维护中";
    // Without a message from the server, the page falls back to its own text.
    QTest::newRow("no message") << QByteArray(R"({"code":403})") << "获取失败";
    // One element that is not an object, here the number 7, fails the whole list instead of being
    // skipped, so a shortened list never passes for a complete one.
    QTest::newRow("malformed element") << okEnvelope(R"({"list":[{"id":1},7]})") << QString();
    QTest::newRow("list not an array") << okEnvelope(R"({"list":{"id":1}})") << QString();
}

void PendingListPageTest::failureReplacesTheBody()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, shown);
    PendingWorld w;
    w.server.on("GET", PendingWorld::route("/machinery/pending-list"), FakeResponse::json(body));
    PendingListPage* page = w.open();
    QVERIFY(page);
    QCOMPARE(page->body()->state(), AsyncView::State::Error);
    QVERIFY(!page->body()->errorText().isEmpty());
    // For malformed answers the exact wording is left open; only the check above, that some text
    // is shown, applies.
    if (!shown.isEmpty())
        QCOMPARE(page->body()->errorText(), shown);
    QVERIFY(!page->body()->retryButton()->isVisible());
    QVERIFY(!page->dateChips()->isVisible());
    QVERIFY(!page->autoRefresh()->isVisible());

    // Only the app bar's refresh brings the data back.
    w.servePending(kPendingList);
    page->refreshButton()->click();
    QVERIFY(w.waitUntil([&] { return page->body()->state() == AsyncView::State::Data; }));
    QCOMPARE(PendingWorld::numbers(page).size(), 5);
}

// Holds the second answer back to look at the page in the middle of a reload: the old cards must
// stay, with no switch to a loading state.
void PendingListPageTest::reloadKeepsTheShownData()
{
    PendingWorld w;
    PendingListPage* page = w.open();
    QVERIFY(page);
    const auto reload = FakeGate::create();
    w.servePending(R"({"list":[{"id":21,"application_no":"JX-N"}]})", reload);
    const int gets = w.count("/machinery/pending-list");
    QTest::keyClick(page, Qt::Key_F5); // stands in for pull-to-refresh too
    // The request has reached the server but the gate is closed, so the next two checks run while
    // the reload is under way.
    QVERIFY(w.waitUntil([&] { return w.count("/machinery/pending-list") > gets; }));
    QCOMPARE(page->body()->state(), AsyncView::State::Data);
    QCOMPARE(PendingWorld::numbers(page).size(), 5);
    reload->open();
    QVERIFY(w.waitUntil([&] { return PendingWorld::numbers(page) == QStringList{"JX-N"}; }));
    // The new answer carries no stats, so the chips fall to zero. A reload replaces the whole
    // result, not just the cards.
    QCOMPARE(page->vehicleChip()->accessibleName(), QString("车辆 0/0"));
}

void PendingListPageTest::silentRefreshRunsOverTheEmptyText()
{
    PendingWorld w;
    const auto list = FakeGate::create();
    w.servePending(R"({"list":[]})", list);
    // Pushed directly instead of through open(), because the list answer is still held and the
    // interval has to be changed before it arrives.
    w.router->push(QStringLiteral("/machinery/pending"));
    auto* page = qobject_cast<PendingListPage*>(w.router->currentPage());
    QVERIFY(page);
    // Checks the normal interval first; the shorter one set below only saves the test from waiting
    // 20 seconds per beat.
    QCOMPARE(page->autoRefresh()->interval(), std::chrono::milliseconds(20s));
    page->autoRefresh()->setInterval(40ms); // before the list area first shows
    list->open();
    QVERIFY(w.waitUntil([&] { return page->emptyLabel()->isVisible(); }));
    const int gets = w.count("/machinery/pending-list");
    // Two further reads show that the refresh keeps repeating; a single one could be a one-off.
    QVERIFY(w.waitUntil([&] { return w.count("/machinery/pending-list") >= gets + 2; }));
    QVERIFY(page->emptyLabel()->isVisible());
    // The page goes and its beat with it, so that no read is always under way at the end.
    QVERIFY(w.router->pop());
}

// Reaches the assign page by mouse and by accessibility action, and the history page by its
// button. The path carries the application's id, not its number: row 1 (JX-U) leads to 12 and row
// 2 (JX-X) to 13.
void PendingListPageTest::assignButtonAndHistoryPush()
{
    PendingWorld w;
    PendingListPage* page = w.open();
    QVERIFY(page);
    PendingCardView* list = page->cardList();
    // A click on the card beside its button does nothing.
    const QRect button = list->assignButtonRect(1);
    // Mouse events go to the viewport at these coordinates, so a button scrolled out of view could
    // not be hit.
    QVERIFY(list->viewport()->rect().contains(button));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, button.topLeft() - QPoint(60, 40));
    QCOMPARE(w.router->location(), QString("/machinery/pending"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, button.center());
    QVERIFY(w.waitUntil([&] { return w.router->location() == QString("/machinery/assign/12"); }));
    w.router->pop();
    // Compares the pointer, so it must be the same page instance that returns; the list pointer
    // used below depends on that.
    QVERIFY(w.waitUntil([&] { return w.router->currentPage() == page; }));

    // Screen readers: each card names its content and its button, which assigns.
    QAccessibleInterface* listIface = QAccessible::queryAccessibleInterface(list);
    QVERIFY(listIface);
    QCOMPARE(listIface->childCount(), 5);
    QAccessibleInterface* row = listIface->child(2);
    QVERIFY(row);
    QVERIFY(row->text(QAccessible::Name).startsWith("JX-X，rush"));
    QCOMPARE(row->childCount(), 1);
    QAccessibleInterface* assign = row->child(0);
    QCOMPARE(assign->role(), QAccessible::Button);
    QCOMPARE(assign->text(QAccessible::Name), QString("指派"));
    // Assistive tools walk the tree in both directions, so the button must name its row as parent.
    QCOMPARE(assign->parent(), row);
    QAccessibleActionInterface* action = assign->actionInterface();
    QVERIFY(action);
    // Must have the same effect as the mouse click, since the button is part of the painted card
    // and screen readers reach it only through this interface.
    action->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(w.waitUntil([&] { return w.router->location() == QString("/machinery/assign/13"); }));
    w.router->pop();
    QVERIFY(w.waitUntil([&] { return w.router->currentPage() == page; }));

    QCOMPARE(page->historyButton()->accessibleName(), QString("历史指派"));
    page->historyButton()->click();
    QVERIFY(w.waitUntil([&] { return w.router->location() == QString("/machinery/assigned-history"); }));
}

void PendingListPageTest::dailyExport_data()
{
    QTest::addColumn<int>("crew");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("workClass");
    QTest::addColumn<QString>("fileName");
    // The name comes from the clock's date and the crew. Month and day have no leading zeros, so 5
    // March gives "3月5日", and crew 2 is written "二班".
    QTest::newRow("crew 2 on 5 March") << 2 << QDate(2025, 3, 5) << "2" << "3月5日重机二班机械工作安排.xlsx";
    QTest::newRow("crew 1 on 12 November") << 1 << QDate(2025, 11, 12) << "1" << "11月12日重机一班机械工作安排.xlsx";
}

void PendingListPageTest::dailyExport()
{
    QFETCH(int, crew);
    QFETCH(QDate, today);
    QFETCH(QString, workClass);
    QFETCH(QString, fileName);
    PendingWorld w;
    // Has to follow the world's construction, which sets the clock to 5 March at 10:00.
    Clock::setNow(QDateTime(today, QTime(7, 30)));
    // The literal is split because a hex escape takes in every hex digit that follows: in
    // "\x04daily" the "d" and "a" would become part of the number.
    const QByteArray bytes("PK\x03\x04" "daily");
    w.server.on("POST", PendingWorld::route("/machinery/export-daily-xlsx"),
                FakeResponse::bytes(bytes, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"));
    PendingListPage* page = w.open();
    QVERIFY(page);
    // Filters never reach the export.
    QVERIFY(w.clickChip(page->dateChips(), "后天", [&] { return page->chosenDate().has_value(); }));
    QVERIFY(w.clickChip(page->typeChips(), "挖掘机", [&] { return page->chosenType() == "挖掘机"; }));
    QCOMPARE(page->crewButton(crew)->accessibleName(), crew == 1 ? QString("重机一班") : QString("重机二班"));
    page->crewButton(crew)->click();
    const QString path = QDir(w.downloads.path()).filePath(fileName);
    QVERIFY(w.waitUntil([&] { return !w.platform.shareSheet.shared.isEmpty(); }));
    const auto sent = w.server.requests("POST", PendingWorld::route("/machinery/export-daily-xlsx"));
    QCOMPARE(sent.size(), 1);
    // Compares the complete body, so a date or vehicle type added by the active filters would fail
    // here. The crew is sent as a string, "2" rather than 2.
    QCOMPARE(nlohmann::ordered_json::parse(sent[0].body.toStdString()),
             nlohmann::ordered_json({{"work_class", workClass.toStdString()}}));
    QCOMPARE(w.platform.shareSheet.shared[0], QStringList{path});
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // The file must hold the server's bytes exactly, with no text conversion on the way.
    QCOMPARE(saved.readAll(), bytes);
    // A successful export shows no snack bar; the share sheet is the only response.
    QVERIFY(w.snacks.isEmpty());
}

void PendingListPageTest::failedExportShowsThePrefixOnce_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("snack");
    QTest::addColumn<bool>("closeFirst");
    // A 200 with an empty body counts as a failure, so no empty workbook is passed off as an
    // export.
    QTest::newRow("no bytes") << 200 << QByteArray() << "导出失败：服务器无数据返回" << false;
    // The server may refuse with a JSON envelope where a file was expected. Its message must be
    // shown rather than the JSON saved as a workbook.
    QTest::newRow("refused in a 200") << 200 << QByteArray(R"({"code":403,"msg":"无导出权限"})")
                                      << "导出失败：无导出权限" << false;
    // An empty snack column means the full text is not compared; only the prefix checks at the end
    // of the test apply.
    QTest::newRow("server error") << 500 << QByteArray("oops") << QString() << false;
    QTest::newRow("page closed meanwhile") << 500 << QByteArray("oops") << QString() << true;
}

void PendingListPageTest::failedExportShowsThePrefixOnce()
{
    QFETCH(int, status);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, snack);
    QFETCH(bool, closeFirst);
    PendingWorld w;
    const auto answer = FakeGate::create();
    // Only the row that closes the page holds the answer back; in the others a null gate lets it
    // go at once.
    w.server.on("POST", PendingWorld::route("/machinery/export-daily-xlsx"),
                FakeResponse::bytes(bytes, "application/octet-stream", status).heldBy(closeFirst ? answer : nullptr));
    PendingListPage* page = w.open();
    QVERIFY(page);
    if (closeFirst) {
        page->crewButton(2)->click();
        // Makes sure the request is under way before the page is popped, so the failure arrives
        // when the page has already gone.
        QVERIFY(w.waitUntil([&] { return w.exports() == 1; }));
        w.router->pop();
        answer->open();
        // Lets the failed answer be fully handled first. Otherwise the empty snack list below
        // could just mean that it was checked too early.
        testsupport::finishRequests(*w.app);
        QCOMPARE(w.exports(), 1);
        QVERIFY(w.snacks.isEmpty());
        return;
    }
    // Each press is its own download.
    page->crewButton(1)->click();
    page->crewButton(1)->click();
    // Snack bars are shown one after another, so the second failure waits in a queue. Each round
    // brings the queued one forward until both have been recorded.
    QVERIFY(w.waitUntil([&] {
        testsupport::showQueuedSnackNow(w.window.get());
        return w.snacks.size() == 2;
    }));
    QCOMPARE(w.exports(), 2);
    const QString shown = w.snacks[0];
    if (!snack.isEmpty())
        QCOMPARE(shown, snack);
    QVERIFY2(shown.startsWith("导出失败"), qPrintable(shown));
    // Guards against the prefix being added twice, as in "导出失败：导出失败：…", when an error text already
    // contains it.
    QCOMPARE(shown.count("导出失败"), 1);
    SnackBar* bar = OverlayHost::of(w.window.get())->snackBars()->current();
    QVERIFY(bar);
    // The background is optional, so it must be known to be set before its role is read in the
    // next check.
    QVERIFY(bar->options().background);
    QVERIFY(bar->options().background->isRole(ColorRole::Danger));
}

// The include that follows brings in the meta-object code moc generates for a Q_OBJECT class
// defined in a source file. It has to come after the class, and without it the test would not
// link.
VARDELO_TEST_MAIN(PendingListPageTest)
#include "pending_list_page_test.moc"
