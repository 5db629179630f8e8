/*
 * Runs the shared page widgets (the summary tile row, the month picker and the timed refresh
 * wrapper) inside a real exposed window. QtTest calls init() before and cleanup() after each case
 * and data row, so a case starts with a new window and a clock pinned to 14 December 2026, from
 * which the picker tables take their latest day. The refresh cases use real timers with short
 * intervals and compare counters around a wait instead of expecting exact totals.
 */
#include "support/test_main.h"

#include "components/components_helpers.h"
#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "core/clock.h"
#include "state/store.h"
#include "widgets/month_picker.h"
#include "widgets/silent_auto_refresh.h"
#include "widgets/summary_tile.h"
#include "widgets/ui/overlay_host.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace std::chrono_literals;

class SharedComponentsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void tilesShareTheRowEqually();
    void tileColours();

    void monthText_data();
    void monthText();
    void monthPickerRangeAndAnswer_data();
    void monthPickerRangeAndAnswer();
    void monthPickerStartsInsideTheRange_data();
    void monthPickerStartsInsideTheRange();

    void silentRefreshFirstTickAfterOneInterval();
    void silentRefreshStopsWithItsPage();
    void silentRefreshSkipsACoveredPageAndKeepsItsBeat();

    void snapshot();

private:
    QMainWindow* m_window = nullptr;
};

void SharedComponentsTest::init()
{
    Clock::setNow(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
    m_window = componentstest::openThemedWindow(QSize(600, 500));
    // If this check fails, QtTest skips the test function, so no case runs in a window that is not
    // yet on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

// Runs after a failed case too, which keeps a palette switched in tileColours() or a pinned clock
// from reaching the next case. The window takes its central widget along, so pages given to it
// need no delete of their own.
void SharedComponentsTest::cleanup()
{
    delete m_window;
    m_window = nullptr;
    Clock::reset();
    AppColors::setActive(AppPalette::darkGold());
}

void SharedComponentsTest::tilesShareTheRowEqually()
{
    auto* row = summaryTileRow({new SummaryTile("12人", "驾驶员"),
                                new SummaryTile("1,234.5小时", "本月累计工时（含加班与夜班）"),
                                new SummaryTile("3", "车辆")},
                               m_window->centralWidget());
    // 360 divides evenly by three tiles, so the expected 120 needs no rounding and leaves no room
    // for gaps; the long middle label must not win extra width.
    row->setGeometry(0, 0, 360, row->sizeHint().height());
    row->show();
    // Polls because the layout gives out the widths only once events run; after that the loop can
    // compare directly.
    QTRY_COMPARE(row->findChildren<SummaryTile*>().at(1)->width(), 120);
    for (SummaryTile* tile : row->findChildren<SummaryTile*>())
        QCOMPARE(tile->width(), 120);
    QCOMPARE(row->findChildren<SummaryTile*>().at(0)->accessibleName(), QString("12人 驾驶员"));
}

void SharedComponentsTest::tileColours()
{
    SummaryTile plain("5", "待办");
    SummaryTile coloured("2", "逾期", ColorRole::Danger);
    QCOMPARE(plain.valueColor(), AppColors::text());
    QCOMPARE(coloured.valueColor(), AppColors::danger());
    // The palette is read when painted, never kept.
    AppColors::setActive(AppPalette::byId(QString("light_teal")));
    // The tiles were built under the previous palette, so a colour stored at construction would
    // fail here wherever the palettes differ.
    QCOMPARE(plain.valueColor(), AppPalette::byId(QString("light_teal")).text());
    QCOMPARE(coloured.valueColor(), AppPalette::byId(QString("light_teal")).color(ColorRole::Danger));
}

void SharedComponentsTest::monthText_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("text");
    QTest::newRow("5 March 2024") << QDate(2024, 3, 5) << "2024-03";
    QTest::newRow("first day") << QDate(2020, 1, 1) << "2020-01";
    QTest::newRow("December") << QDate(2026, 12, 31) << "2026-12";
}

void SharedComponentsTest::monthText()
{
    QFETCH(QDate, date);
    QFETCH(QString, text);
    // The leading :: picks the free function; the bare name would find this test slot.
    QCOMPARE(::monthText(date), text);
}

// An empty answer stands for a picker left without a choice. Picks outside the range are moved to
// its nearer end first: 2019-12-31 becomes 2020-01-01 and answers 2020-01, 2027-01-02 becomes
// 2026-12-14 and answers 2026-12.
void SharedComponentsTest::monthPickerRangeAndAnswer_data()
{
    QTest::addColumn<QDate>("pick");
    QTest::addColumn<QString>("action");
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::newRow("5 March 2024") << QDate(2024, 3, 5) << "confirm" << std::optional<QString>("2024-03");
    QTest::newRow("double click on a day") << QDate(2025, 11, 20) << "activate"
                                           << std::optional<QString>("2025-11");
    QTest::newRow("before the first day") << QDate(2019, 12, 31) << "confirm"
                                          << std::optional<QString>("2020-01");
    QTest::newRow("after today") << QDate(2027, 1, 2) << "confirm" << std::optional<QString>("2026-12");
    QTest::newRow("cancel") << QDate(2024, 3, 5) << "cancel" << std::optional<QString>();
    QTest::newRow("Esc") << QDate(2024, 3, 5) << "escape" << std::optional<QString>();
}

void SharedComponentsTest::monthPickerRangeAndAnswer()
{
    QFETCH(QDate, pick);
    QFETCH(QString, action);
    QFETCH(std::optional<QString>, answer);
    auto task = showMonthPicker(m_window->centralWidget(), QDate(2025, 6, 15));
    auto* dialog = qobject_cast<MonthPickerDialog*>(OverlayHost::of(m_window)->top());
    QVERIFY(dialog);
    AppCalendar* calendar = dialog->calendar();
    QCOMPARE(calendar->minimumDate(), QDate(2020, 1, 1));
    QCOMPARE(calendar->maximumDate(), QDate(2026, 12, 14));
    QCOMPARE(calendar->selectedDate(), QDate(2025, 6, 15));

    calendar->setSelectedDate(pick); // the calendar keeps it inside the range
    // Activation is emitted by hand in place of a double click, with the date after clamping. The
    // last branch sends Esc to whatever has the focus, so it needs the focus to be where the
    // dialog gets the key.
    if (action == "confirm")
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    else if (action == "activate")
        Q_EMIT calendar->activated(calendar->selectedDate());
    else if (action == "cancel")
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    else
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(QCoro::waitFor(task), answer);
    QTRY_VERIFY(OverlayHost::of(m_window)->entries().isEmpty());
}

// 2018-05-01 is raised to the first allowed day and 2027-03-01 lowered to the pinned today; an
// invalid QDate also opens at today.
void SharedComponentsTest::monthPickerStartsInsideTheRange_data()
{
    QTest::addColumn<QDate>("initial");
    QTest::addColumn<QDate>("shown");
    QTest::newRow("inside") << QDate(2023, 2, 28) << QDate(2023, 2, 28);
    QTest::newRow("before 2020") << QDate(2018, 5, 1) << QDate(2020, 1, 1);
    QTest::newRow("in the future") << QDate(2027, 3, 1) << QDate(2026, 12, 14);
    QTest::newRow("none") << QDate() << QDate(2026, 12, 14);
}

void SharedComponentsTest::monthPickerStartsInsideTheRange()
{
    QFETCH(QDate, initial);
    QFETCH(QDate, shown);
    MonthPickerDialog dialog(initial);
    QCOMPARE(dialog.calendar()->selectedDate(), shown);
    QCOMPARE(dialog.calendar()->monthShown(), shown.month());
    QCOMPARE(dialog.calendar()->yearShown(), shown.year());
}

void SharedComponentsTest::silentRefreshFirstTickAfterOneInterval()
{
    Store store;
    QList<qint64> calls;
    QElapsedTimer since;
    auto* refresh = new SilentAutoRefresh(new QLabel("telemetry"), 60ms, store, [&](Store& s) {
        QCOMPARE(&s, &store);
        calls << since.elapsed();
    });
    // Not started before it is shown.
    QVERIFY(!refresh->isRunning());
    m_window->setCentralWidget(refresh);
    since.start();
    refresh->show();
    QVERIFY(refresh->isRunning());
    QVERIFY(calls.isEmpty()); // nothing at once
    QTRY_VERIFY(!calls.isEmpty());
    // 5 ms of slack: Qt's coarse timers may fire 5 percent early, here 3 ms, and elapsed() drops
    // fractions. There is no upper limit because a loaded machine may be late.
    QVERIFY2(calls.first() >= 55, qPrintable(QString::number(calls.first())));
    QTRY_VERIFY(calls.size() >= 3);
    QCOMPARE(refresh->child()->objectName(), QString());
    QVERIFY(refresh->isAncestorOf(refresh->child()));
}

void SharedComponentsTest::silentRefreshStopsWithItsPage()
{
    Store store;
    int calls = 0;
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    // Turns null when the widget is destroyed, which shows that the page took the wrapper along.
    QPointer<SilentAutoRefresh> refresh =
        new SilentAutoRefresh(new QLabel("tasks"), 40ms, store, [&](Store&) { ++calls; });
    col->addWidget(refresh);
    m_window->setCentralWidget(page);
    page->show();
    QTRY_VERIFY(calls >= 1);
    delete page; // the page is closed
    QVERIFY(refresh.isNull());
    const int before = calls;
    // Several intervals later nothing more has run.
    QTimer later;
    // 200 ms span five intervals of 40 ms, and the spy's wait keeps the event loop running, so a
    // surviving timer would have its chance to fire. The 2000 ms only limit the wait.
    later.setSingleShot(true);
    QSignalSpy spy(&later, &QTimer::timeout);
    later.start(200);
    QVERIFY(spy.wait(2000));
    QCOMPARE(calls, before);
}

void SharedComponentsTest::silentRefreshSkipsACoveredPageAndKeepsItsBeat()
{
    Store store;
    int calls = 0;
    auto* stack = new QStackedWidget;
    auto* refresh = new SilentAutoRefresh(new QLabel("applications"), 40ms, store, [&](Store&) { ++calls; });
    stack->addWidget(refresh);
    auto* cover = new QLabel("detail");
    stack->addWidget(cover);
    m_window->setCentralWidget(stack);
    QTRY_VERIFY(calls >= 1);
    // A longer interval set now does not restart the running beat.
    refresh->setInterval(10s);
    // QTRY_VERIFY gives up after 5 s, so a beat restarted at 10 s would fail here; the next tick
    // has to come from the 40 ms timer.
    const int before = calls;
    QTRY_VERIFY(calls > before);
    // Covered by another page: no refresh until it is shown again.
    stack->setCurrentWidget(cover);
    // Read before the event loop runs again, so no tick falls between covering and counting.
    const int covered = calls;
    QTimer later;
    later.setSingleShot(true);
    QSignalSpy spy(&later, &QTimer::timeout);
    later.start(200);
    QVERIFY(spy.wait(2000));
    QCOMPARE(calls, covered);
    stack->setCurrentWidget(refresh);
    QTRY_VERIFY(calls > covered);
}

void SharedComponentsTest::snapshot()
{
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    col->addWidget(summaryTileRow({new SummaryTile("12人", "驾驶员"),
                                   new SummaryTile("1,234.5", "本月工时", ColorRole::Gold),
                                   new SummaryTile("3", "逾期", ColorRole::Danger),
                                   new SummaryTile("98%", "出勤率", ColorRole::Success)}));
    col->addStretch();
    m_window->setCentralWidget(page);
    QTRY_VERIFY(page->findChild<SummaryTile*>()->width() > 100);
    componentstest::snapshot(page, "summary_tiles");
    auto task = showMonthPicker(page, QDate(2024, 3, 5));
    QTRY_VERIFY(OverlayHost::of(m_window)->top() != nullptr);
    componentstest::snapshot(m_window, "month_picker");
    // Clearing the overlays ends the picker without a choice; waiting for its empty answer
    // finishes the coroutine before the window is deleted.
    OverlayHost::of(m_window)->clear();
    QCOMPARE(QCoro::waitFor(task), std::optional<QString>());
}

VARDELO_TEST_MAIN(SharedComponentsTest)
#include "shared_components_test.moc"
