/*
 * Runs the maintenance board and its dialogs against a fake server, from the text on a card to the
 * JSON that a save sends. A table test checks the card content without a page; the others build a
 * BoardWorld, open the page and act through clicks and keys. Answers can be replaced in mid-test,
 * which is how failures, retries and reloads are staged. Requests, overlays and snacks settle
 * asynchronously, so the tests wait for a condition before they compare.
 */
#include "support/test_main.h"

#include "widgets/ui/interface_timer.h"

#include "theme/app_theme.h"
#include "services/app_context.h"
#include "core/clock.h"
#include "pages/ledger/maintenance_dialogs.h"
#include "pages/ledger/maintenance_page.h"
#include "providers/auth_provider.h"
#include "providers/maintenance_provider.h"
#include "services/file_saver_io.h"
#include "state/store.h"
#include "support/page_world.h"
#include "support/wait.h"
#include "utils/json_read.h"
#include "widgets/date_time_picker.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/icon_button.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/refresh_control.h"
#include "widgets/ui/snack_bar.h"

#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVariantAnimation>
#include <nlohmann/json.hpp>

namespace {

// Wraps a JSON value in the success envelope. The value is inserted as it stands, so a list needs
// its own brackets.
QByteArray boardOk(const QByteArray& data)
{
    return R"({"code":200,"data":)" + data + "}";
}

// Overdue, soon, a date schedule with kilometres, one without a schedule, a date schedule
// without a next date or kilometres, and an hours schedule not yet begun.
const QByteArray kBoard = R"([
  {"vehicle_id":1,"plate_number":"蒙A·001","vehicle_type":"挖掘机","model":"PC200","maintenance_mode":"hours",
   "next_maintenance_hours":1500,"maintenance_interval_hours":500,"current_hours":1700,"remaining_hours":-200.4,
   "status":"overdue","last_maintenance_date":"2026-01-05T08:00:00"},
  {"vehicle_id":2,"plate_number":"蒙A·002","vehicle_type":"装载机","maintenance_mode":"hours",
   "next_maintenance_hours":1500,"maintenance_interval_hours":500,"current_hours":1300,"remaining_hours":35.6,
   "status":"soon"},
  {"vehicle_id":3,"plate_number":"蒙A·003","vehicle_type":"随车吊","maintenance_mode":"date",
   "maintenance_interval_months":6,"next_maintenance_date":"2026-09-01","current_km":8000,"remaining_days":40,
   "status":"normal"},
  {"vehicle_id":4,"plate_number":"蒙A·004","vehicle_type":"推土机","status":"none"},
  {"vehicle_id":5,"plate_number":"蒙A·005","vehicle_type":"牵引车","maintenance_mode":"date",
   "maintenance_interval_months":3,"next_maintenance_date":null,"remaining_days":0,"status":"normal"}
])";

// Stands in for the step that shows a saved file to the user: it reports success at once and opens
// nothing, so an export test leaves no window behind.
class QuietRevealer : public FileRevealer {
public:
    QCoro::Task<bool> reveal(QString) override { co_return true; }
};

// "Now" is 2026-05-20 09:00.
struct BoardWorld : testsupport::PageWorld {
    // Members go before the base class does, so leaving the shutdown to the base would remove this
    // folder while pages could still use it.
    QTemporaryDir downloads;

    // An empty downloadDir means the temporary folder above; the export test passes a path that
    // cannot be written to instead.
    explicit BoardWorld(const QString& role, const QString& downloadDir = {})
    {
        server.on("GET", "/api/maintenance/list", FakeResponse::json(boardOk(kBoard)));
        server.on("GET", "/api/maintenance/records/*", FakeResponse::json(boardOk("[]")));
        server.on("POST", "/api/maintenance/record", FakeResponse::json(R"({"code":200,"msg":"已记录"})"));
        start({.role = role,
               .features = {registerMaintenanceFeature},
               .routes = {testsupport::pageRoute<MaintenancePage>(QStringLiteral("/ledger/maintenance"))},
               .now = QDateTime(QDate(2026, 5, 20), QTime(9, 0)),
               .user = {.id = 3, .phone = QStringLiteral("13800000003")}});
        app->fileSaver().init(std::make_unique<DesktopFileSaver>(
            &platform.shareSheet, downloadDir.isEmpty() ? downloads.path() : downloadDir,
            std::make_shared<QuietRevealer>()));
    }
    // The downloads stay until the pages that save there are gone.
    ~BoardWorld() { stop(); }

    // Opens the board and waits until its list has left the loading state. A failed list also
    // counts as loaded, so callers get the page in the Error state too. Null means that another
    // page is showing or that the world did not settle, so callers check the pointer first.
    MaintenancePage* open()
    {
        router->push(QStringLiteral("/ledger/maintenance"));
        auto* page = qobject_cast<MaintenancePage*>(router->currentPage());
        if (page)
            waitUntil([page] { return page->listView()->state() != AsyncView::State::Loading; });
        return settle() ? page : nullptr;
    }

    // The path is given without its /api prefix: /maintenance/list counts requests to
    // /api/maintenance/list.
    int count(const QByteArray& method, const QString& path) const { return server.count(method, "/api" + path); }
    OverlayEntry* top() const { return topEntry(); }
    SnackBar* snack() const { return currentSnack(); }

    // Clicks one of the two buttons on a card and returns the dialog of type D that opens. A
    // different overlay on top, or none, ends in null after the wait. The buttons are areas
    // painted in the view, not widgets, so the click goes to the viewport at the centre of the
    // button's rectangle.
    template<class D>
    D* clickCard(MaintenancePage* page, int row, bool history)
    {
        MaintenanceBoardView* board = page->board();
        // Scroll and settle before asking for the rectangle: it is used in viewport coordinates,
        // which change as the board scrolls.
        board->scrollTo(page->model()->index(row, 0));
        settle();
        const QRect button = history ? board->historyButtonRect(row) : board->recordButtonRect(row);
        QTest::mouseClick(board->viewport(), Qt::LeftButton, {}, button.center());
        if (!waitUntil([&] { return qobject_cast<D*>(top()) != nullptr; }))
            return nullptr;
        return qobject_cast<D*>(top());
    }
};

// Parses and dumps the body again, so spacing does not matter in a comparison, while key order and
// number format still do. Gives an empty string when fewer than index + 1 records were sent.
QString sentRecord(const FakeServer& server, int index = 0)
{
    const auto sent = server.requests("POST", "/api/maintenance/record");
    return index < sent.size() ? QString::fromUtf8(jr::dump(jr::parse(sent[index].body))) : QString();
}

// Takes the texts only; cardContent() checks colours and icons on the chips themselves.
QStringList chipTexts(const QList<MaintenanceChip>& chips)
{
    QStringList out;
    for (const MaintenanceChip& c : chips)
        out << c.text;
    return out;
}

} // namespace

// Qt Test calls the private slots as tests and feeds each one from the slot of the same name with
// _data, once per row. Each test that needs a world builds its own, so no server answer or cached
// provider carries over from one test to the next.
class MaintenancePageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cardContent_data();
    void cardContent();
    void cardsInServerOrderWithTheirButtons();
    void breathRunsOnlyWhileAVehicleIsOverdue();
    void exportOnlyForApprovers_data();
    void exportOnlyForApprovers();
    void exportSavesWithoutShareSheet_data();
    void exportSavesWithoutShareSheet();
    void failedListOffersRetryAndRefresh();
    void recordDialogPrefillsAndSends();
    void recordRefusesBeforeSending_data();
    void recordRefusesBeforeSending();
    void failedRecordKeepsTheDialogAndEntries();
    void datePickerRangeAndDismissal();
    void historyShowsEntriesStatesAndRetry();
};

// Each row pairs one vehicle's JSON with everything its card should show. Fields left out of the
// JSON are part of the test: they show the defaults, such as a missing status that reads as 正常.
void MaintenancePageTest::cardContent_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("badge");
    QTest::addColumn<int>("color");
    QTest::addColumn<double>("progress"); // -1: no progress row
    QTest::addColumn<QStringList>("figures");
    QTest::addColumn<QStringList>("remaining");
    // Fixes the interval at 500 and the next service at 1500, so only the current hours move the
    // progress. It sends no remaining_hours, and the expected remainder is therefore 0h in these
    // rows: the card shows the server's figure and does not work it out from the hours.
    const auto hours = [](const char* current, const char* status) {
        return QByteArray(R"({"maintenance_interval_hours":500,"next_maintenance_hours":1500,"current_hours":)")
               + current + R"(,"status":")" + status + R"("})";
    };
    // With status none the interval of 500 gives no progress row, and the remaining figure becomes
    // a text without a number.
    QTest::newRow("none in hours mode") << QByteArray(R"({"status":"none","maintenance_interval_hours":500,"current_hours":1300})")
                                        << "未设置" << int(ColorRole::Text2) << -1.0
                                        << QStringList{"当前 1300.0h", "周期 500h", "下次 0h"} << QStringList{"未设置保养"};
    // The interval began at 1500 - 500 = 1000, so 1300 is 300 of 500 hours in, or 0.6.
    QTest::newRow("1300 of 500 before 1500") << hours("1300", "soon") << "即将到期" << int(ColorRole::Warning) << 0.6
                                             << QStringList{"当前 1300.0h", "周期 500h", "下次 1500h"}
                                             << QStringList{"剩余 0h"};
    // (1700 - 1000) / 500 is 1.4, cut to 1.2. The overdue status also changes the prefix from 剩余
    // to 已超.
    QTest::newRow("1700 is clamped to 1.2") << hours("1700", "overdue") << "已过期" << int(ColorRole::Danger) << 1.2
                                            << QStringList{"当前 1700.0h", "周期 500h", "下次 1500h"}
                                            << QStringList{"已超 0h"};
    // 900 lies before the interval's start at 1000, so the raw value of -0.2 is raised to 0. The
    // progress row is still there, unlike in the rows that expect -1.
    QTest::newRow("900 is clamped to 0") << hours("900", "normal") << "正常" << int(ColorRole::Success) << 0.0
                                         << QStringList{"当前 900.0h", "周期 500h", "下次 1500h"} << QStringList{"剩余 0h"};
    // Without an interval there is nothing to divide by, so no progress is expected. Rounding
    // differs by figure: current hours keep one decimal (12.26 to 12.3), next and remaining hours
    // keep none (99.6 to 100, 87.34 to 87).
    QTest::newRow("no interval, no progress")
        << QByteArray(R"({"current_hours":12.26,"next_maintenance_hours":99.6,"remaining_hours":87.34})") << "正常"
        << int(ColorRole::Success) << -1.0 << QStringList{"当前 12.3h", "周期 0h", "下次 100h"} << QStringList{"剩余 87h"};
    // An unknown status takes the badge and colour of none, but keeps the ordinary remaining
    // figure. The last date is cut to its day, here from a form with a space before the time.
    QTest::newRow("unknown status") << QByteArray(R"({"status":"paused","last_maintenance_date":"2026-03-04 10:00:00"})")
                                    << "未设置" << int(ColorRole::Text2) << -1.0
                                    << QStringList{"当前 0.0h", "周期 0h", "下次 0h"}
                                    << QStringList{"剩余 0h", "上次 2026-03-04"};
    // Date mode ignores the hours interval although it is sent, so there is no progress. A reading
    // of 0 km adds no chip.
    QTest::newRow("date mode, no kilometres")
        << QByteArray(R"({"maintenance_mode":"date","maintenance_interval_months":6,"maintenance_interval_hours":500,
                          "next_maintenance_date":"2026-09-01T00:00:00","remaining_days":40,"current_km":0})")
        << "正常" << int(ColorRole::Success) << -1.0 << QStringList{"周期 6个月", "下次 2026-09-01"}
        << QStringList{"剩余 40天"};
    // Days overdue arrive as a negative number and are shown without the sign: -3 becomes 已超 3天.
    QTest::newRow("date mode, 8000 km")
        << QByteArray(R"({"maintenance_mode":"date","maintenance_interval_months":3,"next_maintenance_date":"2026-07-01",
                          "current_km":8000,"status":"overdue","remaining_days":-3,"last_maintenance_date":"2026-04-01"})")
        << "已过期" << int(ColorRole::Danger) << -1.0 << QStringList{"周期 3个月", "下次 2026-07-01", "8000.0km"}
        << QStringList{"已超 3天", "上次 2026-04-01"};
    // Kilometres keep one decimal and get no group separator.
    QTest::newRow("date mode, 12345.6 km")
        << QByteArray(R"({"maintenance_mode":"date","current_km":12345.6,"next_maintenance_date":"2026-07-01"})") << "正常"
        << int(ColorRole::Success) << -1.0 << QStringList{"周期 0个月", "下次 2026-07-01", "12345.6km"}
        << QStringList{"剩余 0天"};
    // A null date must still produce a chip, with 未设置 in place of the day.
    QTest::newRow("date mode, null next date")
        << QByteArray(R"({"maintenance_mode":"date","next_maintenance_date":null,"last_maintenance_date":""})") << "正常"
        << int(ColorRole::Success) << -1.0 << QStringList{"周期 0个月", "下次 未设置"} << QStringList{"剩余 0天"};
    QTest::newRow("date mode, empty next date") << QByteArray(R"({"maintenance_mode":"date","next_maintenance_date":""})")
                                                << "正常" << int(ColorRole::Success) << -1.0
                                                << QStringList{"周期 0个月", "下次 未设置"} << QStringList{"剩余 0天"};
}

// Checks the mapping from JSON to card content alone; no page or server takes part.
void MaintenancePageTest::cardContent()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, badge);
    QFETCH(int, color);
    QFETCH(double, progress);
    QFETCH(QStringList, figures);
    QFETCH(QStringList, remaining);
    const MaintenanceCardContent c = MaintenanceCardContent::of(MaintenanceStatus::fromJson(jr::parse(json)));
    QCOMPARE(c.badge, badge);
    QCOMPARE(int(c.statusColor), color);
    // The -1 of the table stands for an absent value, so presence is compared first. QCOMPARE
    // leaves the test on a mismatch, which keeps the dereference below from reaching an empty
    // optional.
    QCOMPARE(c.progress.has_value(), progress >= 0);
    if (progress >= 0)
        QVERIFY2(qAbs(*c.progress - progress) < 1e-9, qPrintable(QString::number(*c.progress)));
    QCOMPARE(chipTexts(c.figures), figures);
    // Must come before first() below: a list that is too short fails here and ends the test. In
    // the colour check, a chip without a colour falls back to Bg, which no row expects, so a
    // missing colour fails as well.
    QCOMPARE(chipTexts(c.remaining), remaining);
    // The remaining figure takes the status colour; the others stay text2.
    QCOMPARE(int(c.remaining.first().color.value_or(ColorRole::Bg)), color);
    for (const MaintenanceChip& chip : c.figures)
        QVERIFY(!chip.color);
    // Every icon is one glyph of the icon font, not its name spelled out.
    for (const MaintenanceChip& chip : c.figures + c.remaining)
        QVERIFY2(AppIcons::hasGlyph(AppIcons::glyphName(chip.icon)), qPrintable(chip.icon));
}

// Checks the model's rows and spoken texts first, then the geometry of the painted cards, then the
// keyboard. The five rows of kBoard give the expected order.
void MaintenancePageTest::cardsInServerOrderWithTheirButtons()
{
    BoardWorld w(QStringLiteral("dispatcher"));
    MaintenancePage* page = w.open();
    QVERIFY(page);
    QCOMPARE(page->listView()->state(), AsyncView::State::Data);
    MaintenanceBoardModel* model = page->model();
    QCOMPARE(model->rowCount(), 5);
    QStringList plates;
    for (int row = 0; row < model->rowCount(); ++row)
        plates << model->index(row, 0).data(Qt::AccessibleTextRole).toString();
    QCOMPARE(plates, (QStringList{"蒙A·001", "蒙A·002", "蒙A·003", "蒙A·004", "蒙A·005"}));
    // Screen readers get the badge and the remaining figure in one text; -200.4 hours is read as
    // 200h over.
    QCOMPARE(model->index(0, 0).data(Qt::AccessibleDescriptionRole).toString(), QString("已过期，已超 200h"));
    QCOMPARE(model->content(0).title, QString("蒙A·001 (挖掘机)"));
    QCOMPARE(model->content(0).model, QString("PC200"));
    QCOMPARE(page->board()->accessibleName(), QString("车辆保养列表"));

    // Cards stack in order, each with both buttons inside it, 记录保养 at the right end.
    MaintenanceBoardView* board = page->board();
    for (int row = 0; row < 2; ++row) {
        const QRect card = board->cardRect(row);
        QVERIFY(card.contains(board->historyButtonRect(row)));
        QVERIFY(card.contains(board->recordButtonRect(row)));
        QVERIFY(board->historyButtonRect(row).right() < board->recordButtonRect(row).left());
        // Both right edges are inclusive pixels, so their difference is exactly the 12 px margin.
        QCOMPARE(card.right() - board->recordButtonRect(row).right(), 12);
    }
    // QRect::bottom() is the last row inside the card, hence the extra 1: a card ending at 99 and
    // the next starting at 108 are 8 px apart.
    QCOMPARE(board->cardRect(1).top() - board->cardRect(0).bottom() - 1, 8);
    // The date card has no progress row, so it is lower than the overdue one.
    QVERIFY(board->cardRect(2).height() < board->cardRect(0).height());
    w.snapshot(QStringLiteral("maintenance_board"));

    // Keyboard: Enter on a card opens its record dialog, H its history.
    board->setFocus();
    // Row 2 is vehicle 3, whose plate the two dialog titles below must carry.
    board->setCurrentIndex(model->index(2, 0));
    QTest::keyClick(board, Qt::Key_Return);
    QVERIFY(w.waitUntil([&] { return qobject_cast<MaintenanceRecordDialog*>(w.top()) != nullptr; }));
    QCOMPARE(w.top()->title(), QString("记录保养 — 蒙A·003"));
    // The focus has to be inside the dialog, because the Escape below is sent to whichever widget
    // holds it.
    QVERIFY(w.top()->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(w.waitUntil([&] { return w.top() == nullptr; }));
    // The keys are back on the board that opened the dialog.
    QCOMPARE(QApplication::focusWidget(), board);
    board->setFocus();
    QTest::keyClick(board, Qt::Key_H);
    QVERIFY(w.waitUntil([&] { return qobject_cast<MaintenanceHistoryDialog*>(w.top()) != nullptr; }));
    QCOMPARE(w.top()->title(), QString("蒙A·003 保养历史"));
}

// Follows the glow of overdue cards through running, held and stopped. The reload without an
// overdue vehicle happens while the page is hidden, so a held animation has to end and must not
// start again when the page is shown.
void MaintenancePageTest::breathRunsOnlyWhileAVehicleIsOverdue()
{
    BoardWorld w(QStringLiteral("driver"));
    MaintenancePage* page = w.open();
    QVERIFY(page);
    // The animation holds the value and the frame timer steps it, so the run state is read from
    // the timer and the phase from the animation.
    QVariantAnimation* breath = page->breath();
    InterfaceTimer* frames = page->breathFrames();
    // Running: stepped frame by frame; held: wanted, but the page is covered; stopped.
    auto running = [frames] { return frames->isTicking(); };
    auto held = [frames] { return frames->isActive() && !frames->isTicking(); };
    auto stopped = [frames] { return !frames->isActive(); };
    QVERIFY(running());
    QCOMPARE(breath->loopCount(), -1);
    QCOMPARE(page->model()->overdueRows(), QList<int>{0});
    // 0 → 1 in 1100 ms and back in 1100 ms; the board follows.
    const std::pair<int, double> points[] = {{0, 0.0}, {550, 0.5}, {1100, 1.0}, {1650, 0.5}, {2199, 0.0}};
    for (const auto& [ms, value] : points) {
        // Moves the phase directly instead of waiting for real time. The board has to take the new
        // value at once, as nothing waits before the comparison.
        breath->setCurrentTime(ms);
        QVERIFY2(qAbs(breath->currentValue().toDouble() - value) < 0.01, qPrintable(QString::number(ms)));
        QCOMPARE(page->board()->breath(), breath->currentValue().toReal());
    }
    breath->setCurrentTime(1100);
    w.snapshot(QStringLiteral("maintenance_board_glow"));

    // Covered by another page, the breath holds where it is; back on screen it goes on.
    page->hide();
    // No wait is needed here: hiding and showing change the timer's state within the call.
    QVERIFY(held());
    QCOMPARE(page->board()->breath(), 1.0);
    page->show();
    QVERIFY(running());
    // Hidden again on purpose, so that the reload finds the breath held and not running.
    page->hide();

    // A reload without an overdue vehicle stops it where it is.
    w.server.on("GET", "/api/maintenance/list",
                FakeResponse::json(boardOk(R"([{"vehicle_id":2,"plate_number":"蒙A·002","status":"soon"}])")));
    page->refreshButton()->trigger();
    // One row marks the new answer; the old list had five.
    QVERIFY(w.waitUntil([&] { return page->model()->rowCount() == 1; }));
    // Nothing overdue any more: the held breath ends rather than waiting to be shown again.
    QVERIFY(stopped());
    page->show();
    QVERIFY(stopped());
    // The value may be anything at this point. What matters is that it is the same after the world
    // has settled.
    const qreal heldAt = page->board()->breath();
    w.settle();
    QCOMPARE(page->board()->breath(), heldAt);
    QVERIFY(page->model()->overdueRows().isEmpty());

    // Overdue again: it runs again.
    w.server.on("GET", "/api/maintenance/list", FakeResponse::json(boardOk(kBoard)));
    page->refreshButton()->trigger();
    QVERIFY(w.waitUntil(running));

    // An empty list stops it and shows the empty state.
    w.server.on("GET", "/api/maintenance/list", FakeResponse::json(boardOk("[]")));
    // This reload goes by F5, the earlier ones by the refresh button; both must fetch the list
    // again.
    QTest::keyClick(page, Qt::Key_F5);
    QVERIFY(w.waitUntil([&] { return page->model()->rowCount() == 0; }));
    QVERIFY(stopped());
    QVERIFY(page->emptyState()->isVisible());
    QCOMPARE(page->emptyState()->text(), QString("暂无车辆"));
}

// The driver is the one role here without the export button. A new role needs a row of its own.
void MaintenancePageTest::exportOnlyForApprovers_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("approver");
    QTest::newRow("driver") << "driver" << false;
    QTest::newRow("leader") << "leader" << true;
    QTest::newRow("dispatcher") << "dispatcher" << true;
    QTest::newRow("dept_leader") << "dept_leader" << true;
    QTest::newRow("admin") << "admin" << true;
    QTest::newRow("ops") << "ops" << true;
}

// Only the export depends on the role. The test opens the history and saves a record as each role,
// then signs out while the page is open.
void MaintenancePageTest::exportOnlyForApprovers()
{
    QFETCH(QString, role);
    QFETCH(bool, approver);
    BoardWorld w(role);
    // Signing out may take the page away, so a guarded pointer is used, and the last wait accepts
    // either a deleted page or a hidden button.
    QPointer<MaintenancePage> page = w.open();
    QVERIFY(page);
    QCOMPARE(page->exportButton()->isVisible(), approver);
    QCOMPARE(page->exportButton()->accessibleName(), QString("导出保养记录"));
    // Every user records and reads the history.
    QVERIFY(w.clickCard<MaintenanceHistoryDialog>(page, 1, true));
    // The history has to close before the next card click, which expects a record dialog on top.
    w.top()->dismiss();
    QVERIFY(w.waitUntil([&] { return w.top() == nullptr; }));
    auto* dialog = w.clickCard<MaintenanceRecordDialog>(page, 1, false);
    QVERIFY(dialog);
    dialog->saveButton()->click();
    QVERIFY(w.snackReads("保养记录已保存，下次保养已自动顺延", ColorRole::Success));
    QCOMPARE(w.count("POST", "/maintenance/record"), 1);

    // Signed out: no export.
    QCoro::waitFor(w.store->read(authProvider).logout());
    QVERIFY(w.waitUntil([&] { return !page || !page->exportButton()->isVisible(); }));
}

// Each row gives the server's answer and the exact text the user is told. The texts differ even in
// punctuation: the error status row has an ASCII colon and a space, the other failures a
// full-width colon.
void MaintenancePageTest::exportSavesWithoutShareSheet_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("unwritable");
    QTest::addColumn<QString>("told");
    // An xlsx file is a zip archive, hence the PK signature at the start. The hex escape ends at
    // the x of xlsx; a digit or a letter from a to f in that place would become part of the
    // escape.
    QTest::newRow("saved") << 200 << QByteArray("PK\x03\x04xlsx") << false << "导出成功";
    QTest::newRow("no bytes") << 200 << QByteArray() << false << "导出失败：服务器无数据返回";
    QTest::newRow("error status") << 500 << QByteArray("oops") << false << "导出失败: 服务器响应异常(500)";
    QTest::newRow("write fails") << 200 << QByteArray("PK\x03\x04xlsx") << true << "导出失败：文件保存失败";
    // The HTTP status is fine, yet the body is a JSON refusal. It must be reported with its msg
    // and not saved as a spreadsheet.
    QTest::newRow("refused in a 200") << 200 << QByteArray(R"({"code":403,"msg":"无导出权限"})") << false
                                      << "导出失败：无导出权限";
}

// Clicks the export button, then checks the message, the single request and, on success, the file
// on disk.
void MaintenancePageTest::exportSavesWithoutShareSheet()
{
    QFETCH(int, status);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, unwritable);
    QFETCH(QString, told);
    // Declared before the world, so it is destroyed after it and the blocked path exists for as
    // long as the pages do.
    QTemporaryDir holder;
    // A plain file where the Downloads folder should be: nothing can be saved under it.
    const QString blocked = holder.filePath(QStringLiteral("downloads"));
    if (unwritable) {
        // Opening for writing creates the file; it is closed again at the end of this block.
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    BoardWorld w(QStringLiteral("admin"), unwritable ? blocked : QString());
    // Only the export answer changes. The list keeps its default, since the page must load before
    // the button can be clicked.
    w.server.on("POST", "/api/maintenance/export-xlsx", FakeResponse::bytes(bytes, "application/octet-stream", status));
    MaintenancePage* page = w.open();
    QVERIFY(page);
    QTest::mouseClick(page->exportButton(), Qt::LeftButton);
    const bool success = told == u"导出成功";
    QVERIFY(w.snackReads(told, success ? ColorRole::Success : ColorRole::Danger));
    const auto sent = w.server.requests("POST", "/api/maintenance/export-xlsx");
    QCOMPARE(sent.size(), 1);
    // The request body is an empty JSON object: the export sends no filter.
    QCOMPARE(QString::fromUtf8(jr::dump(jr::parse(sent[0].body))), QString("{}"));
    // Holds for the failing rows too: in no case is a file handed to the share sheet.
    QVERIFY(w.platform.shareSheet.shared.isEmpty());
    if (success) {
        // The name is fixed, and the content must match the server's bytes exactly.
        QFile saved(QDir(w.downloads.path()).filePath("保养记录导出.xlsx"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), bytes);
    }
}

// Stays in the error state through two more failures, so that each way of fetching again is tried
// from there, and ends with a list that loads.
void MaintenancePageTest::failedListOffersRetryAndRefresh()
{
    BoardWorld w(QStringLiteral("driver"));
    // Replaces the default answer before open(), because opening the page sends the first request.
    w.server.on("GET", "/api/maintenance/list", FakeResponse::json(R"({"code":500,"msg":"数据库繁忙"})"));
    MaintenancePage* page = w.open();
    QVERIFY(page);
    QCOMPARE(page->listView()->state(), AsyncView::State::Error);
    QCOMPARE(page->listView()->errorText(), QString("数据库繁忙"));
    QVERIFY(page->listView()->retryButton()->isVisible());
    QVERIFY(!page->breathFrames()->isActive());
    w.snapshot(QStringLiteral("maintenance_board_error"));

    // 重试 fetches the kept failure again.
    QTest::mouseClick(page->listView()->retryButton(), Qt::LeftButton);
    // Opening the page made the first request, so the second can only be the retry. The count
    // comes before the state check because the Error seen earlier would satisfy that check by
    // itself.
    QVERIFY(w.waitUntil([&] { return w.count("GET", "/maintenance/list") == 2; }));
    QVERIFY(w.waitUntil([&] { return page->listView()->state() == AsyncView::State::Error; }));
    // The refresh control and F5 work in the error state too.
    page->refreshButton()->trigger();
    QVERIFY(w.waitUntil([&] { return w.count("GET", "/maintenance/list") == 3; }));
    QVERIFY(w.waitUntil([&] { return page->listView()->state() == AsyncView::State::Error; }));
    w.server.on("GET", "/api/maintenance/list", FakeResponse::json(boardOk(kBoard)));
    QTest::keyClick(page, Qt::Key_F5);
    QVERIFY(w.waitUntil([&] { return page->listView()->state() == AsyncView::State::Data; }));
    QCOMPARE(page->model()->rowCount(), 5);
    QVERIFY(page->breathFrames()->isTicking());
}

// Follows one record from the prefilled form to the JSON sent, then checks that the save refreshes
// both the board and the cached history.
void MaintenancePageTest::recordDialogPrefillsAndSends()
{
    BoardWorld w(QStringLiteral("driver"));
    MaintenancePage* page = w.open();
    QVERIFY(page);
    // The history of vehicle 2 is cached before the record.
    (void)w.store->read(maintenanceRecordsProvider(2));
    // Waiting for this first request gives the last check its meaning: a count of 2 there shows
    // that the save dropped the cached history, as a plain second read would be served from the
    // cache.
    QVERIFY(w.waitUntil([&] { return w.count("GET", "/maintenance/records/2") == 1; }));

    auto* dialog = w.clickCard<MaintenanceRecordDialog>(page, 1, false);
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QString("记录保养 — 蒙A·002"));
    QCOMPARE(dialog->dateField()->text(), QString("2026-05-20"));
    QVERIFY(dialog->dateField()->isReadOnly());
    // Prefilled from the card's current_hours with one decimal. Row 1 has no current_km, so the
    // kilometre field starts blank and not at 0.
    QCOMPARE(dialog->hoursField()->text(), QString("1300.0"));
    QCOMPARE(dialog->kmField()->text(), QString(""));
    QCOMPARE(dialog->contentField()->text(), QString(""));
    // Each field is paired with the name a screen reader announces; the units are part of the
    // name.
    const std::pair<QLineEdit*, QString> names[] = {
        {dialog->dateField(), "保养日期"},       {dialog->hoursField(), "当前工时 (h)"},
        {dialog->kmField(), "当前公里数 (km)"}, {dialog->contentField(), "保养内容"},
        {dialog->operatorField(), "操作人"},
    };
    for (const auto& [field, name] : names)
        QCOMPARE(field->accessibleName(), name);
    // The calendar button in the date field says what it does; Enter in a field saves.
    auto* calendar = dialog->dateField()->findChild<QToolButton*>();
    QVERIFY(calendar);
    QCOMPARE(QAccessible::queryAccessibleInterface(calendar)->text(QAccessible::Name), QString("选择保养日期"));
    QCOMPARE(dialog->defaultButton(), dialog->saveButton());
    QCOMPARE(dialog->hoursField()->placeholderText(), QString("发动机小时数"));
    QCOMPARE(dialog->kmField()->placeholderText(), QString("里程表读数"));
    QVERIFY(dialog->typeChip()->isChecked());
    // A checkable button would normally switch off on a click; this one has to stay on, because a
    // record needs a type.
    dialog->typeChip()->click();
    QVERIFY(dialog->typeChip()->isChecked()); // the one type stays chosen
    w.snapshot(QStringLiteral("maintenance_record_dialog"));

    // The spaces around the entries are deliberate: numbers and texts have to arrive trimmed in
    // the request.
    dialog->hoursField()->setText(QStringLiteral(" 1312.5 "));
    // A field with only spaces counts as not filled in and is sent as 0.0; it is no invalid
    // number.
    dialog->kmField()->setText(QStringLiteral("  "));
    dialog->contentField()->setText(QStringLiteral("  更换机油滤芯 "));
    dialog->operatorField()->setText(QStringLiteral(" 王五 "));
    // Taken before the save, so that the reload afterwards is seen as exactly one more request.
    const int listsBefore = w.count("GET", "/maintenance/list");
    dialog->saveButton()->click();
    QVERIFY(w.snackReads("保养记录已保存，下次保养已自动顺延", ColorRole::Success));
    QCOMPARE(w.snack()->durationMs(), 4000);
    QVERIFY(w.waitUntil([&] { return w.top() == nullptr; }));
    // Compared as text, so the key order, the decimals and the fixed values for cost, parts_info
    // and remark count as well. A change to the request has to be made here too.
    QCOMPARE(sentRecord(w.server),
             QString(R"({"vehicle_id":2,"maintenance_date":"2026-05-20","current_hours":1312.5,"current_km":0.0,)"
                     R"("maintenance_type":"regular","description":"更换机油滤芯","cost":0.0,"parts_info":[],)"
                     R"("operator_name":"王五","remark":""})"));
    // The board and that vehicle's history reload.
    QVERIFY(w.waitUntil([&] { return w.count("GET", "/maintenance/list") == listsBefore + 1; }));
    (void)w.store->read(maintenanceRecordsProvider(2));
    QVERIFY(w.waitUntil([&] { return w.count("GET", "/maintenance/records/2") == 2; }));
}

// Each row has one fault. Rows with a bad number carry a proper date, and the blank date comes
// with valid hours, so the message can only come from the field under test.
void MaintenancePageTest::recordRefusesBeforeSending_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("hours");
    QTest::addColumn<QString>("km");
    QTest::addColumn<QString>("told");
    QTest::newRow("empty date") << "" << "" << "" << "请填写保养日期";
    QTest::newRow("blank date") << "   " << "12" << "" << "请填写保养日期";
    QTest::newRow("hours abc") << "2026-05-01" << "abc" << "" << "请输入有效的数字";
    // Must be refused, not read as 1200 or cut to 1.
    QTest::newRow("km with a group separator") << "2026-05-01" << "" << "1,200" << "请输入有效的数字";
    // Qt's number parsing accepts inf, so being a number is not enough: the value must also be
    // finite.
    QTest::newRow("hours not finite") << "2026-05-01" << "inf" << "" << "请输入有效的数字";
}

// Nothing may reach the server, and the dialog has to stay open with the entries as typed, so that
// the user can correct them.
void MaintenancePageTest::recordRefusesBeforeSending()
{
    QFETCH(QString, date);
    QFETCH(QString, hours);
    QFETCH(QString, km);
    QFETCH(QString, told);
    BoardWorld w(QStringLiteral("dispatcher"));
    MaintenancePage* page = w.open();
    QVERIFY(page);
    auto* dialog = w.clickCard<MaintenanceRecordDialog>(page, 0, false);
    QVERIFY(dialog);
    // Set in code because the field is read-only for typing; this is how the blank dates get in.
    dialog->dateField()->setText(date);
    dialog->hoursField()->setText(hours);
    dialog->kmField()->setText(km);
    dialog->saveButton()->click();
    QVERIFY(w.snackReads(told));
    QCOMPARE(w.snack()->durationMs(), 4000);
    // Gives a request sent by mistake time to arrive; a count of 0 right after the click would
    // prove little.
    w.settle();
    QCOMPARE(w.count("POST", "/maintenance/record"), 0);
    QCOMPARE(w.top(), dialog);
    QCOMPARE(dialog->hoursField()->text(), hours);
    QCOMPARE(dialog->kmField()->text(), km);
}

// Holds the server's answer back to look at the dialog while it is saving, then lets a refusal, a
// refusal without msg and a success follow each other in the same dialog.
void MaintenancePageTest::failedRecordKeepsTheDialogAndEntries()
{
    BoardWorld w(QStringLiteral("leader"));
    // The answer waits until the gate is opened, which keeps the saving state in place for as long
    // as the checks need it.
    const auto refusal = FakeGate::create();
    w.server.on("POST", "/api/maintenance/record", FakeResponse::json(R"({"code":400,"msg":"日期无效"})").heldBy(refusal));
    MaintenancePage* page = w.open();
    QVERIFY(page);
    auto* dialog = w.clickCard<MaintenanceRecordDialog>(page, 2, false);
    QVERIFY(dialog);
    // Vehicle 3 follows a date schedule: it has kilometres but no hours, the reverse of the
    // prefilled form for vehicle 2.
    QCOMPARE(dialog->hoursField()->text(), QString(""));
    QCOMPARE(dialog->kmField()->text(), QString("8000.0"));
    dialog->contentField()->setText(QStringLiteral("更换液压油"));
    const int listsBefore = w.count("GET", "/maintenance/list");
    dialog->saveButton()->click();
    // The request has arrived but its answer is held, so from here to refusal->open() the dialog
    // is saving.
    QVERIFY(w.waitUntil([&] { return w.count("POST", "/maintenance/record") == 1; }));
    // While it is sent: 确认保存 is off and the dialog cannot be dismissed.
    QVERIFY(!dialog->saveButton()->isEnabled());
    QVERIFY(dialog->isSaving());
    // Neither the Escape nor the second click may have an effect. The dialog check below covers
    // the first, the count of one request after the refusal the second.
    QTest::keyClick(dialog, Qt::Key_Escape);
    dialog->saveButton()->click();
    QCOMPARE(w.top(), dialog);
    refusal->open();

    QVERIFY(w.snackReads("日期无效", ColorRole::Danger));
    QCOMPARE(w.top(), dialog);
    QVERIFY(dialog->saveButton()->isEnabled());
    QCOMPARE(dialog->contentField()->text(), QString("更换液压油"));
    QCOMPARE(w.count("POST", "/maintenance/record"), 1);
    // Blank hours go out as 0.0, the prefilled kilometres unchanged.
    QCOMPARE(sentRecord(w.server).contains(R"("current_hours":0.0,"current_km":8000.0)"), true);
    w.settle();
    QCOMPARE(w.count("GET", "/maintenance/list"), listsBefore); // nothing reloaded

    // Without msg: the service's own text; then a retry that succeeds closes the dialog.
    w.server.on("POST", "/api/maintenance/record", FakeResponse::json(R"({"code":400})"));
    dialog->saveButton()->click();
    QVERIFY(w.snackReads("记录失败", ColorRole::Danger));
    // Code 202 with a null msg still counts as success, so the dialog must not insist on 200 or on
    // a text.
    w.server.on("POST", "/api/maintenance/record", FakeResponse::json(R"({"code":202,"msg":null})"));
    dialog->saveButton()->click();
    QVERIFY(w.snackReads("保养记录已保存，下次保养已自动顺延", ColorRole::Success));
    QVERIFY(w.waitUntil([&] { return w.top() == nullptr; }));
    // The refusal, the refusal without msg and the success make three; the click made while saving
    // added none.
    QCOMPARE(w.count("POST", "/maintenance/record"), 3);
}

// Opens the picker three times from the same field: confirmed, cancelled and escaped. Only the
// confirmed one may change the text.
void MaintenancePageTest::datePickerRangeAndDismissal()
{
    BoardWorld w(QStringLiteral("driver"));
    MaintenancePage* page = w.open();
    QVERIFY(page);
    auto* dialog = w.clickCard<MaintenanceRecordDialog>(page, 0, false);
    QVERIFY(dialog);
    // The return type is written out because the two returns, nullptr and a pointer, would not
    // deduce to one type.
    const auto openPicker = [&]() -> DatePickerDialog* {
        QTest::mouseClick(dialog->dateField(), Qt::LeftButton);
        if (!w.waitUntil([&] { return qobject_cast<DatePickerDialog*>(w.top()) != nullptr; }))
            return nullptr;
        return qobject_cast<DatePickerDialog*>(w.top());
    };
    DatePickerDialog* picker = openPicker();
    QVERIFY(picker);
    QCOMPARE(picker->calendar()->selectedDate(), QDate(2026, 5, 20));
    QCOMPARE(picker->calendar()->minimumDate(), QDate(2000, 1, 1));
    QCOMPARE(picker->calendar()->maximumDate(), QDate(2099, 1, 1));
    picker->calendar()->setSelectedDate(QDate(2026, 4, 3));
    picker->confirmButton()->click();
    // The picker lies on top of the record dialog, so closing it must bring back that same dialog
    // and not close both.
    QVERIFY(w.waitUntil([&] { return w.top() == dialog; }));
    QCOMPARE(dialog->dateField()->text(), QString("2026-04-03"));

    // Opens on the field's date; dismissing leaves the field as it was.
    picker = openPicker();
    QVERIFY(picker);
    QCOMPARE(picker->calendar()->selectedDate(), QDate(2026, 4, 3));
    // Changes the selection before cancelling; otherwise an unchanged field would not show that
    // the choice was dropped.
    picker->calendar()->setSelectedDate(QDate(2026, 1, 1));
    picker->cancelButton()->click();
    QVERIFY(w.waitUntil([&] { return w.top() == dialog; }));
    QCOMPARE(dialog->dateField()->text(), QString("2026-04-03"));

    // A field that holds no date opens on today.
    dialog->dateField()->setText(QStringLiteral("2026-13-40"));
    // Month 13 and day 40 make no date, so the picker falls back to the world's today, 2026-05-20.
    picker = openPicker();
    QVERIFY(picker);
    QCOMPARE(picker->calendar()->selectedDate(), QDate(2026, 5, 20));
    QTest::keyClick(picker, Qt::Key_Escape);
    QVERIFY(w.waitUntil([&] { return w.top() == dialog; }));
    QCOMPARE(dialog->dateField()->text(), QString("2026-13-40"));
}

// Takes one vehicle's history through a failure, an empty list, a cached reopening and a full
// list. The page stays open throughout, and the dialog is closed and opened once in between.
void MaintenancePageTest::historyShowsEntriesStatesAndRetry()
{
    BoardWorld w(QStringLiteral("driver"));
    // The wildcard answers for every vehicle, so the number asked for has to be checked on the
    // request itself, as is done below.
    w.server.on("GET", "/api/maintenance/records/*", FakeResponse::json(R"({"code":400,"msg":"车辆不存在"})"));
    MaintenancePage* page = w.open();
    QVERIFY(page);
    auto* dialog = w.clickCard<MaintenanceHistoryDialog>(page, 0, true);
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QString("蒙A·001 保养历史"));
    QVERIFY(w.waitUntil([&] { return dialog->recordsView()->state() == AsyncView::State::Error; }));
    QCOMPARE(dialog->recordsView()->errorText(), QString("车辆不存在"));
    QCOMPARE(w.server.requests("GET", "/api/maintenance/records/*")[0].target, QByteArray("/api/maintenance/records/1"));

    // 重试: an empty history.
    w.server.on("GET", "/api/maintenance/records/*", FakeResponse::json(boardOk("[]")));
    QTest::mouseClick(dialog->recordsView()->retryButton(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return dialog->recordsView()->state() == AsyncView::State::Data; }));
    QVERIFY(dialog->emptyLabel()->isVisible());
    QCOMPARE(dialog->emptyLabel()->text(), QString("暂无保养记录"));
    QVERIFY(!dialog->listArea()->isVisible());
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    QVERIFY(w.waitUntil([&] { return w.top() == nullptr; }));

    // Reopened: the cached history, no new request; the entries once it is invalidated.
    QByteArray many = R"([{"id":9,"maintenance_date":"2026-04-01T08:00:00","current_hours":1500,"current_km":356.5,
        "maintenance_type":"repair","description":"更换液压泵","cost":120,"operator_name":"李四"},
        {"id":8,"maintenance_date":"2026-01-05","current_hours":1000,"maintenance_type":"regular","cost":0,
         "operator_name":""})";
    // Each added entry brings its own leading comma and the bracket closes the list afterwards: 2
    // + 10 = 12 entries, enough to overflow the list area.
    for (int i = 0; i < 10; ++i)
        many += R"(,{"id":1,"maintenance_date":"2025-01-01","current_hours":100})";
    many += "]";
    w.server.on("GET", "/api/maintenance/records/*", FakeResponse::json(boardOk(many)));
    dialog = w.clickCard<MaintenanceHistoryDialog>(page, 0, true);
    QVERIFY(dialog);
    QCOMPARE(dialog->recordsView()->state(), AsyncView::State::Data);
    // The two requests are the failure and the retry. The server's answer has changed since, so
    // the reopened dialog must be showing the cached list.
    QCOMPARE(w.count("GET", "/maintenance/records/1"), 2);
    w.store->invalidate(maintenanceRecordsProvider(1));
    QVERIFY(w.waitUntil([&] { return dialog->entries().size() == 12; }));
    // Collects the labels in the order findChildren() returns them, so the comparisons also fix
    // the order of an entry's labels.
    const auto texts = [](QWidget* entry) {
        QStringList out;
        for (QLabel* l : entry->findChildren<QLabel*>())
            out << l->text();
        return out;
    };
    // The cost gets two decimals: 120 becomes ¥120.00. Hours and kilometres keep one.
    QCOMPARE(texts(dialog->entries()[0]),
             (QStringList{"2026-04-01", "¥120.00", "更换液压泵", "工时: 1500.0h  |  公里: 356.5km  |  操作人: 李四"}));
    // What is missing is left out: no label for a cost of 0 or an absent description, no
    // kilometres in the last line. A blank operator still shows, as a dash.
    QCOMPARE(texts(dialog->entries()[1]), (QStringList{"2026-01-05", "工时: 1000.0h  |  操作人: -"}));
    QCOMPARE(dialog->entries()[0]->accessibleName(), QString("2026-04-01 维修"));
    QCOMPARE(dialog->entries()[1]->accessibleName(), QString("2026-01-05 常规保养"));
    // The dialog grows with its entries up to the list's 400 px, then the list scrolls.
    QVERIFY(w.waitUntil([&] {
        // The list must stop at exactly 400 px, and the panel has to be over 460 px high, leaving
        // room for more than the list. The size follows the entries with a delay, so it is waited
        // for.
        return dialog->listArea()->height() == 400 && dialog->panel()->height() > 400 + 60;
    }));
    QVERIFY(dialog->panel()->width() > 800);
    w.snapshot(QStringLiteral("maintenance_history_dialog"));
}

// The moc include that follows is needed because the Q_OBJECT class is declared in a source file
// and not in a header.
VARDELO_TEST_MAIN(MaintenancePageTest)
#include "maintenance_page_test.moc"
