// The shared date range picker: how clicks on days make a range, the bounds and the range it
// opens with, what confirm, cancel and removal answer, and what a screen reader hears.
#include "support/test_main.h"

#include "components/components_helpers.h"
#include "core/clock.h"
#include "widgets/date_range_picker.h"
#include "widgets/ui/overlay_host.h"

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>

// Lets test columns carry an optional range. An empty one stands for "no answer" in the results
// and "no range given" in the input.
Q_DECLARE_METATYPE(std::optional<DateRange>)

class DateRangePickerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void clicksMakeTheRange_data();
    void clicksMakeTheRange();
    void opensOnTheGivenRange_data();
    void opensOnTheGivenRange();
    void summaryAndSnapshot();

private:
    OverlayHost* host() const { return OverlayHost::of(m_window); }
    QMainWindow* m_window = nullptr;
};

void DateRangePickerTest::init()
{
    // The picker's opening month depends on today, so the clock is held at the last allowed day
    // before a dialog is made.
    Clock::setNow(QDateTime(QDate(2026, 12, 14), QTime(21, 30)));
    m_window = componentstest::openThemedWindow(QSize(600, 620));
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void DateRangePickerTest::cleanup()
{
    delete m_window;
    m_window = nullptr;
    // The held time would otherwise carry over into the next test.
    Clock::reset();
}

void DateRangePickerTest::clicksMakeTheRange_data()
{
    QTest::addColumn<QList<QDate>>("clicks");
    QTest::addColumn<QString>("action");
    QTest::addColumn<std::optional<DateRange>>("answer");
    using R = std::optional<DateRange>;
    // In calendar order c comes first, then a, then b: 10 February, 1 March, 20 March.
    const QDate a(2026, 3, 1), b(2026, 3, 20), c(2026, 2, 10);
    QTest::newRow("start then end") << QList<QDate>{a, b} << "confirm" << R(DateRange{a, b});
    // A start without an end can be confirmed and means a single day, the same answer as clicking
    // that day twice.
    QTest::newRow("start alone: one day") << QList<QDate>{a} << "confirm" << R(DateRange{a, a});
    QTest::newRow("same day twice") << QList<QDate>{a, a} << "confirm" << R(DateRange{a, a});
    // 10 February lies before the start of 1 March, so it becomes the new start instead of
    // swapping the ends. The next click then closes the range at 20 March.
    QTest::newRow("an earlier day starts again") << QList<QDate>{a, c, b} << "confirm" << R(DateRange{c, b});
    // The second click completes 10 February to 1 March. The third starts over, so confirming
    // gives 20 March alone.
    QTest::newRow("a third day starts a new range") << QList<QDate>{c, a, b} << "confirm" << R(DateRange{b, b});
    // One day before the first allowed day and one after the last. Had either counted, the range
    // would not be 1 March alone.
    QTest::newRow("days out of bounds ignored") << QList<QDate>{QDate(2020, 12, 31), a, QDate(2026, 12, 15)} << "confirm"
                                                << R(DateRange{a, a});
    // No clicks are listed because the test body sends the two days through activated, the signal
    // for Enter.
    QTest::newRow("Enter on a day picks it") << QList<QDate>{} << "enter" << R(DateRange{a, b});
    QTest::newRow("nothing picked: confirm is off") << QList<QDate>{} << "confirm" << R();
    QTest::newRow("取消") << QList<QDate>{a, b} << "cancel" << R();
    QTest::newRow("removed") << QList<QDate>{a, b} << "clear" << R();
}

void DateRangePickerTest::clicksMakeTheRange()
{
    QFETCH(QList<QDate>, clicks);
    QFETCH(QString, action);
    QFETCH(std::optional<DateRange>, answer);
    DateRangePickerOptions options(QDate(2021, 1, 1), QDate(2026, 12, 14));
    // The task starts running at once, so the dialog is already on top of the host on the next
    // line, before anything waits for the answer.
    auto task = showDateRangePicker(m_window->centralWidget(), options);
    auto* dialog = qobject_cast<DateRangePickerDialog*>(host()->top());
    QVERIFY(dialog);
    // The signal is sent straight from the calendar object, so days out of bounds reach the
    // dialog's own check too.
    for (const QDate& day : clicks)
        Q_EMIT dialog->calendar()->clicked(day);
    if (action == "enter") {
        Q_EMIT dialog->calendar()->activated(QDate(2026, 3, 1));
        Q_EMIT dialog->calendar()->activated(QDate(2026, 3, 20));
        action = "confirm";
    }
    if (action == "confirm") {
        QCOMPARE(dialog->confirmButton()->isEnabled(), answer.has_value());
        if (!answer) {
            // The disabled button cannot finish the task, so the dialog is removed to let the wait
            // below end.
            host()->clear();
            QCOMPARE(QCoro::waitFor(task), answer);
            return;
        }
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    } else if (action == "cancel") {
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    } else {
        host()->clear();
    }
    QCOMPARE(QCoro::waitFor(task), answer);
    // The answer can come before the host has let go of the dialog, so this waits for it.
    QTRY_VERIFY(host()->entries().isEmpty());
}

void DateRangePickerTest::opensOnTheGivenRange_data()
{
    QTest::addColumn<std::optional<DateRange>>("initial");
    // What the dialog makes of the given range: ends in order and inside the bounds.
    QTest::addColumn<std::optional<DateRange>>("shown");
    QTest::addColumn<QDate>("page"); // the month it opens on
    using R = std::optional<DateRange>;
    // Without a range nothing is selected, and the page follows the held clock.
    QTest::newRow("none: today's month") << R() << R() << QDate(2026, 12, 1);
    QTest::newRow("inside") << R(DateRange{QDate(2024, 1, 1), QDate(2024, 12, 31)}) << R(DateRange{QDate(2024, 1, 1), QDate(2024, 12, 31)})
                            << QDate(2024, 1, 1);
    QTest::newRow("ends swapped") << R(DateRange{QDate(2024, 5, 9), QDate(2024, 5, 2)}) << R(DateRange{QDate(2024, 5, 2), QDate(2024, 5, 9)})
                                  << QDate(2024, 5, 1);
    // Each end is moved to its nearest bound: 1 May 2019 to 1 January 2021, and 1 January 2027 to
    // 14 December 2026. The page shows the month of the corrected start, not of the given one.
    QTest::newRow("beyond the bounds") << R(DateRange{QDate(2019, 5, 1), QDate(2027, 1, 1)})
                                       << R(DateRange{QDate(2021, 1, 1), QDate(2026, 12, 14)}) << QDate(2021, 1, 1);
}

void DateRangePickerTest::opensOnTheGivenRange()
{
    QFETCH(std::optional<DateRange>, initial);
    QFETCH(std::optional<DateRange>, shown);
    QFETCH(QDate, page);
    DateRangePickerOptions options(QDate(2021, 1, 1), QDate(2026, 12, 14));
    options.initial = initial;
    // Built directly, without a host: the constructor alone has to set range and page.
    DateRangePickerDialog dialog(options);
    QCOMPARE(dialog.range(), shown);
    // The calendar gives year and month; day 1 is added to compare both as one date.
    QCOMPARE(QDate(dialog.calendar()->yearShown(), dialog.calendar()->monthShown(), 1), page);
}

void DateRangePickerTest::summaryAndSnapshot()
{
    DateRangePickerOptions options(QDate(2021, 1, 1), QDate(2026, 12, 14));
    options.initial = DateRange{QDate(2026, 12, 3), QDate(2026, 12, 10)};
    options.confirmText = QStringLiteral("查询");
    auto task = showDateRangePicker(m_window->centralWidget(), options);
    auto* dialog = qobject_cast<DateRangePickerDialog*>(host()->top());
    QVERIFY(dialog);
    QCOMPARE(dialog->confirmButton()->text(), QStringLiteral("查询"));
    QCOMPARE(dialog->summary()->text(), QStringLiteral("2026-12-03  ~  2026-12-10"));
    QVERIFY(dialog->summary()->accessibleName().contains(QStringLiteral("2026-12-03  ~  2026-12-10")));
    componentstest::snapshot(m_window, "date_range_picker");
    // The range was complete, so this click begins a new one, and the summary asks for the end day
    // in place of a date.
    Q_EMIT dialog->calendar()->clicked(QDate(2026, 11, 30));
    QCOMPARE(dialog->summary()->text(), QStringLiteral("2026-11-30  ~  请选择结束日期"));
    // The calendar's description has to follow the summary, so a screen reader on the calendar
    // hears the same state.
    QCOMPARE(dialog->calendar()->accessibleDescription(), dialog->summary()->text());
    host()->clear();
    // Removal answers with nothing, even though the dialog opened with a range and a new start was
    // picked.
    QCOMPARE(QCoro::waitFor(task), std::optional<DateRange>());
}

VARDELO_TEST_MAIN(DateRangePickerTest)
#include "date_range_picker_test.moc"
