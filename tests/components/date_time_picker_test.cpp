/*
 * Drives the date and time pickers as a user would and checks the answer they hand back. A test
 * opens a picker through showDatePicker or showTimePicker, which returns a task, finds the dialog
 * on top of the window's OverlayHost, acts on it, and then waits on the task for an optional that
 * is empty when the picker was dismissed. Other tests build the dialog directly and read its state
 * without any task. The clock is pinned before the tests run their bodies, so rows that depend on
 * today can name fixed dates.
 */
#include "support/test_main.h"

#include "components/components_helpers.h"
#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "core/clock.h"
#include "widgets/date_time_picker.h"
#include "widgets/ui/overlay_host.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QApplication>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

// Qt Test finds the private slots through the meta-object, so a new test has to be declared here
// to run at all. A slot ending in _data fills the table for the slot of the same name, which then
// runs once per row with init and cleanup around it.
class DateTimePickerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void dateAnswerStaysInTheRange_data();
    void dateAnswerStaysInTheRange();
    void dateOpensInsideTheRange_data();
    void dateOpensInsideTheRange();
    void dateHelpTextIsTheTitle_data();
    void dateHelpTextIsTheTitle();
    void tabWalksTheMonthBarTheDaysAndTheButtons();
    void yearViewPicksTheSameDayOfTheYear_data();
    void yearViewPicksTheSameDayOfTheYear();
    void dayCellActionPicksAsAClick_data();
    void dayCellActionPicksAsAClick();

    void timeAnswer_data();
    void timeAnswer();
    void timeFieldsWrapAndReadTwoDigits();

    void snapshot();

private:
    // Looked up anew on each call and not kept, because the window it belongs to lives for one
    // test run.
    OverlayHost* host() const { return OverlayHost::of(m_window); }
    QMainWindow* m_window = nullptr;
};

// When a check in init fails, Qt Test skips the test body, so the tests may take an exposed window
// for granted.
void DateTimePickerTest::init()
{
    // This is the "today" the data rows are written against: 14 December 2026 appears in them both
    // as the first day of a range and as the date chosen when none is given.
    Clock::setNow(QDateTime(QDate(2026, 12, 14), QTime(21, 30)));
    m_window = componentstest::openThemedWindow(QSize(600, 560));
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

// Runs after a failed test as well, so neither the pinned clock nor the window can leak into the
// next row.
void DateTimePickerTest::cleanup()
{
    delete m_window;
    m_window = nullptr;
    Clock::reset();
}

// The test opens the range from today to today plus 365 days. No 29 February lies between, so it
// ends on 14 December 2027, and both ends count as inside.
void DateTimePickerTest::dateAnswerStaysInTheRange_data()
{
    QTest::addColumn<QDate>("pick");
    QTest::addColumn<QString>("action");
    QTest::addColumn<std::optional<QDate>>("answer");
    using D = std::optional<QDate>;
    QTest::newRow("a day inside") << QDate(2027, 3, 5) << "confirm" << D(QDate(2027, 3, 5));
    QTest::newRow("the first day") << QDate(2026, 12, 14) << "confirm" << D(QDate(2026, 12, 14));
    QTest::newRow("the last day") << QDate(2027, 12, 14) << "confirm" << D(QDate(2027, 12, 14));
    // One day outside either end answers with that end: 13 December 2026 becomes 14 December 2026,
    // and 15 December 2027 becomes 14 December 2027.
    QTest::newRow("before the first day") << QDate(2026, 12, 13) << "confirm" << D(QDate(2026, 12, 14));
    QTest::newRow("after the last day") << QDate(2027, 12, 15) << "confirm" << D(QDate(2027, 12, 14));
    QTest::newRow("double click on a day") << QDate(2027, 1, 20) << "activate" << D(QDate(2027, 1, 20));
    // The dismissing rows pick a valid day first, so their empty answer shows that a choice
    // already made is dropped.
    QTest::newRow("取消") << QDate(2027, 3, 5) << "cancel" << D();
    QTest::newRow("Esc") << QDate(2027, 3, 5) << "escape" << D();
    QTest::newRow("beside the dialog") << QDate(2027, 3, 5) << "scrim" << D();
    QTest::newRow("removed") << QDate(2027, 3, 5) << "clear" << D();
}

void DateTimePickerTest::dateAnswerStaysInTheRange()
{
    QFETCH(QDate, pick);
    QFETCH(QString, action);
    QFETCH(std::optional<QDate>, answer);
    const QDate today = Clock::now().date();
    // The dialog is looked up straight after this call, with no waiting, so showDatePicker must
    // have put it on the host by the time it returns the task.
    auto task = showDatePicker(m_window->centralWidget(), today, today, today.addDays(365));
    auto* dialog = qobject_cast<DatePickerDialog*>(host()->top());
    QVERIFY(dialog);
    AppCalendar* calendar = dialog->calendar();
    QCOMPARE(calendar->minimumDate(), QDate(2026, 12, 14));
    QCOMPARE(calendar->maximumDate(), QDate(2027, 12, 14));

    calendar->setSelectedDate(pick); // the calendar keeps it inside the range
    // "activate" emits the calendar's signal itself, so it covers the dialog's response to a
    // double click and not the mouse events before it. Escape goes to whichever widget holds the
    // focus, as a typed key would. The last branch serves "clear", and an unknown action word
    // would land there too.
    if (action == "confirm")
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    else if (action == "activate")
        Q_EMIT calendar->activated(calendar->selectedDate());
    else if (action == "cancel")
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    else if (action == "escape")
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    else if (action == "scrim")
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
    else
        host()->clear();
    // waitFor runs an event loop until the task finishes, so an action that did not end the dialog
    // would show up as a hang here and not as a wrong value.
    QCOMPARE(QCoro::waitFor(task), answer);
    // Checked with retries, so the host may drop its entry somewhat later than the answer arrives.
    QTRY_VERIFY(host()->entries().isEmpty());
}

void DateTimePickerTest::dateOpensInsideTheRange_data()
{
    QTest::addColumn<QDate>("initial");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QDate>("shown");
    const QDate first(2026, 1, 1), last(2030, 1, 1);
    QTest::newRow("inside") << QDate(2027, 2, 28) << first << last << QDate(2027, 2, 28);
    QTest::newRow("before the range") << QDate(2025, 5, 1) << first << last << first;
    QTest::newRow("after the range") << QDate(2030, 3, 1) << first << last << last;
    // A null date falls back to the pinned today, which lies between 2026 and 2030 and so is shown
    // unchanged.
    QTest::newRow("none: today") << QDate() << first << last << QDate(2026, 12, 14);
    // Today, 14 December 2026, comes before 1 January 2027, so the fallback is itself moved to the
    // first day.
    QTest::newRow("none, today outside: nearest end")
        << QDate() << QDate(2027, 1, 1) << QDate(2028, 1, 1) << QDate(2027, 1, 1);
    // With the ends reversed, the range shrinks to its first day: 1 June 2027 is shown although
    // both the initial date and the given last day are earlier.
    QTest::newRow("last before first: one day")
        << QDate(2026, 12, 14) << QDate(2027, 6, 1) << QDate(2027, 1, 1) << QDate(2027, 6, 1);
}

void DateTimePickerTest::dateOpensInsideTheRange()
{
    QFETCH(QDate, initial);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(QDate, shown);
    // Built without a window and never shown: the selection, the page and the limits must all be
    // in place once the constructor returns.
    DatePickerDialog dialog(initial, first, last);
    QCOMPARE(dialog.calendar()->selectedDate(), shown);
    // The page is checked apart from the selection, since a calendar can hold one date while
    // showing another month.
    QCOMPARE(dialog.calendar()->monthShown(), shown.month());
    QCOMPARE(dialog.calendar()->yearShown(), shown.year());
    QVERIFY(dialog.calendar()->minimumDate() <= dialog.calendar()->maximumDate());
}

void DateTimePickerTest::dateHelpTextIsTheTitle_data()
{
    QTest::addColumn<QString>("helpText");
    QTest::addColumn<QString>("title");
    QTest::newRow("given") << "选择用车日期" << "选择用车日期";
    QTest::newRow("none") << "" << "选择日期";
}

void DateTimePickerTest::dateHelpTextIsTheTitle()
{
    QFETCH(QString, helpText);
    QFETCH(QString, title);
    auto task = showDatePicker(m_window->centralWidget(), QDate(2027, 1, 5), QDate(2020, 1, 1),
                               QDate(2030, 1, 1), helpText);
    auto* dialog = qobject_cast<DatePickerDialog*>(host()->top());
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), title);
    // The title property alone would not prove that the user sees it, so the texts of the labels
    // actually visible are gathered and searched. They also form the failure message.
    QStringList shown;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->isVisible())
            shown << label->text();
    QVERIFY2(shown.contains(title), qPrintable(shown.join('|')));
    // Ends the dialog so that the task completes before cleanup deletes the window beneath it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(QCoro::waitFor(task), std::optional<QDate>());
}

// Choosing a year keeps the month and day where it can. The rows then cover the two corrections: a
// day that the new year lacks, and a day that falls outside the range.
void DateTimePickerTest::yearViewPicksTheSameDayOfTheYear_data()
{
    QTest::addColumn<QDate>("initial");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<int>("year");
    QTest::addColumn<QDate>("answer");
    const QDate today(2026, 12, 14);
    QTest::newRow("an earlier year") << today << QDate(2020, 1, 1) << today << 2022 << QDate(2022, 12, 14);
    QTest::newRow("the year it stands on") << today << QDate(2020, 1, 1) << today << 2026 << today;
    // 2025 has no 29 February, so the date steps back to the 28th and does not run on into March.
    QTest::newRow("29 February in a common year")
        << QDate(2024, 2, 29) << QDate(2020, 1, 1) << today << 2025 << QDate(2025, 2, 28);
    // 20 December 2025 moved to 2026 would be 20 December 2026, past the last day, so the answer
    // is 30 June 2026.
    QTest::newRow("the day lies after the range")
        << QDate(2025, 12, 20) << QDate(2020, 1, 1) << QDate(2026, 6, 30) << 2026 << QDate(2026, 6, 30);
    // 10 January 2026 moved to 2020 would be 10 January 2020, before the first day, so the answer
    // is 1 March 2020.
    QTest::newRow("the day lies before the range")
        << QDate(2026, 1, 10) << QDate(2020, 3, 1) << today << 2020 << QDate(2020, 3, 1);
}

void DateTimePickerTest::yearViewPicksTheSameDayOfTheYear()
{
    QFETCH(QDate, initial);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(int, year);
    QFETCH(QDate, answer);
    auto task = showDatePicker(m_window->centralWidget(), initial, first, last, QStringLiteral("选择入库年份"),
                               DatePickerView::Years);
    auto* dialog = qobject_cast<DatePickerDialog*>(host()->top());
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QStringLiteral("选择入库年份"));
    QCOMPARE(dialog->view(), DatePickerView::Years);
    // The keys start on the year the picker stands on.
    QTRY_COMPARE(QApplication::focusWidget(), dialog->yearButton(dialog->calendar()->selectedDate().year()));
    // Only the range's years are offered, each named for screen readers.
    QVERIFY(!dialog->yearButton(first.year() - 1));
    // yearButton gives null for a year that is not offered, which is why the button of the chosen
    // year is checked before it is used.
    QVERIFY(!dialog->yearButton(last.year() + 1));
    QPushButton* button = dialog->yearButton(year);
    QVERIFY(button && button->isVisible());
    QCOMPARE(button->accessibleName(), QStringLiteral("%1年").arg(year));

    QTest::mouseClick(button, Qt::LeftButton);
    // Picking a year does not finish the dialog. It turns to the days with that year's page
    // showing, and the answer comes after the confirm button.
    QCOMPARE(dialog->view(), DatePickerView::Days);
    QCOMPARE(dialog->calendar()->yearShown(), answer.year());
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    QCOMPARE(QCoro::waitFor(task), std::optional<QDate>(answer));
}

void DateTimePickerTest::dayCellActionPicksAsAClick_data()
{
    QTest::addColumn<QDate>("month"); // its first day
    // Where the month starts decides which neighbours' days share its page.
    QTest::newRow("starts on Sunday: a whole week before it") << QDate(2026, 2, 1);
    QTest::newRow("starts on Saturday") << QDate(2025, 11, 1);
    QTest::newRow("starts midweek, 31 days") << QDate(2025, 10, 1);
}

// Goes through the cells of the page and picks each twice from the same starting state, by a real
// click and by its accessibility action, then compares the dates. Cells outside the range take
// part as well: where a click changes nothing, the action must change nothing.
void DateTimePickerTest::dayCellActionPicksAsAClick()
{
    QFETCH(QDate, month);
    // The page's first and last days lie outside the range, some of both neighbouring months'
    // days inside it.
    const QDate start = month.addDays(10);
    // For February 2026 the range runs from 30 January to 6 March and the start is 11 February,
    // well away from the neighbouring months' days.
    DatePickerDialog dialog(start, month.addDays(-2), month.addDays(33));
    dialog.resize(480, 520);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    AppCalendar* calendar = dialog.calendar();
    // This is the object name Qt gives the table inside QCalendarWidget. The table has no public
    // accessor, so the lookup by name is checked at once.
    auto* days = calendar->findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview"));
    QVERIFY(days);
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(days);
    QVERIFY(table && table->tableInterface());
    // Picking a neighbouring month's day can turn the page, and the same row and column would then
    // mean another date. Both the selection and the page are therefore put back before every pick.
    const auto reset = [&] {
        calendar->setSelectedDate(start);
        calendar->setCurrentPage(month.year(), month.month());
    };
    const QAbstractItemModel* model = days->model();
    // Counts the clicks that moved the selection off the start. If no cell reacted at all, the
    // click and the action would still agree, and this count is what exposes it. The range has 36
    // days, so at most 35 can count.
    int picked = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QRect cell = days->visualRect(model->index(row, column));
            QVERIFY(cell.isValid());
            reset();
            // visualRect gives viewport coordinates, so the click must go to the viewport and not
            // to the view around it.
            QTest::mouseClick(days->viewport(), Qt::LeftButton, {}, cell.center());
            const QDate clicked = calendar->selectedDate();
            reset();
            // Fetched after the reset, so the interface belongs to the page as it now stands.
            QAccessibleInterface* item = table->tableInterface()->cellAt(row, column);
            QVERIFY(item && item->actionInterface());
            item->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            QVERIFY2(calendar->selectedDate() == clicked,
                     qPrintable(QStringLiteral("row %1 column %2: %3, a click picks %4")
                                    .arg(row)
                                    .arg(column)
                                    .arg(calendar->selectedDate().toString(Qt::ISODate), clicked.toString(Qt::ISODate))));
            picked += clicked != start;
        }
    }
    // The clicks did pick: every day of the range on the page but the one chosen already.
    QVERIFY(picked > 28);
}

void DateTimePickerTest::tabWalksTheMonthBarTheDaysAndTheButtons()
{
    auto task = showDatePicker(m_window->centralWidget(), QDate(2027, 1, 5), QDate(2020, 1, 1), QDate(2030, 1, 1));
    auto* dialog = qobject_cast<DatePickerDialog*>(host()->top());
    QVERIFY(dialog);
    // The walk reads the focus widget at each step, so it cannot begin until the focus has moved
    // into the dialog.
    QTRY_VERIFY(dialog->isAncestorOf(QApplication::focusWidget()));
    // Round and round: the bar's four buttons left to right, the days, 取消, 确定.
    QStringList walked;
    // There are seven stops, and the expected run has eight because it ends where it began. If the
    // focus starts just past the first stop, six steps pass before the run begins, and 6 + 8 makes
    // 14.
    for (int i = 0; i < 14; ++i) {
        QWidget* at = QApplication::focusWidget();
        const auto* button = qobject_cast<QAbstractButton*>(at);
        // A stop is named by its accessible name, else by its button text, else by its object
        // name, so an unexpected stop still shows in the failure message.
        walked << (!at->accessibleName().isEmpty() ? at->accessibleName()
                   : button                        ? button->text()
                                                   : at->objectName());
        QTest::keyClick(at, Qt::Key_Tab);
    }
    QVERIFY2(walked.join('|').contains("上个月|选择月份|选择年份|下个月|日期|取消|确定|上个月"),
             qPrintable(walked.join('|')));
    host()->clear();
    QCOMPARE(QCoro::waitFor(task), std::optional<QDate>());
}

void DateTimePickerTest::timeAnswer_data()
{
    QTest::addColumn<QTime>("initial");
    QTest::addColumn<QString>("typedHour"); // empty: leave the hour
    QTest::addColumn<QString>("action");
    QTest::addColumn<std::optional<QTime>>("answer");
    using T = std::optional<QTime>;
    QTest::newRow("unchanged") << QTime(8, 0) << "" << "confirm" << T(QTime(8, 0));
    QTest::newRow("typed 17") << QTime(18, 0) << "17" << "confirm" << T(QTime(17, 0));
    // Only the hour is typed over, so the half hour of 8:30 stays and the answer is 21:30.
    QTest::newRow("Enter takes the typed hour") << QTime(8, 30) << "21" << "enter" << T(QTime(21, 30));
    // The picker has no seconds: 9:15:42 comes back as 9:15:00 even when nothing is touched.
    QTest::newRow("seconds dropped") << QTime(9, 15, 42) << "" << "confirm" << T(QTime(9, 15));
    QTest::newRow("none: 00:00") << QTime() << "" << "confirm" << T(QTime(0, 0));
    QTest::newRow("取消 after typing") << QTime(8, 0) << "17" << "cancel" << T();
    QTest::newRow("Esc") << QTime(8, 0) << "" << "escape" << T();
}

void DateTimePickerTest::timeAnswer()
{
    QFETCH(QTime, initial);
    QFETCH(QString, typedHour);
    QFETCH(QString, action);
    QFETCH(std::optional<QTime>, answer);
    auto task = showTimePicker(m_window->centralWidget(), initial);
    auto* dialog = qobject_cast<TimePickerDialog*>(host()->top());
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QString("选择时间"));
    QSpinBox* hour = dialog->hourBox();
    QCOMPARE(hour->accessibleName(), QString("小时"));
    QCOMPARE(dialog->minuteBox()->accessibleName(), QString("分钟"));
    if (!typedHour.isEmpty()) {
        hour->setFocus();
        QTRY_VERIFY(hour->hasFocus());
        // With the old text selected, the first digit replaces it; otherwise "17" would be typed
        // into the "18" already there.
        hour->selectAll();
        QTest::keyClicks(hour, typedHour);
    }
    // "enter" sends Return to the hour box while it is still being edited, so the answer must
    // include text that no change of focus has committed. What remains for the last branch is
    // "escape".
    if (action == "confirm")
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    else if (action == "enter")
        QTest::keyClick(hour, Qt::Key_Return);
    else if (action == "cancel")
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    else
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(QCoro::waitFor(task), answer);
    QTRY_VERIFY(host()->entries().isEmpty());
}

void DateTimePickerTest::timeFieldsWrapAndReadTwoDigits()
{
    TimePickerDialog dialog(QTime(23, 59));
    // Finds an arrow by the name a screen reader speaks, which ties the test to those names. Gives
    // null when none matches, hence the check before the first click.
    const auto arrow = [&](const QString& name) {
        for (QToolButton* b : dialog.findChildren<QToolButton*>())
            if (b->accessibleName() == name)
                return b;
        // The cast gives both returns the same type, which the lambda needs to deduce its own.
        return static_cast<QToolButton*>(nullptr);
    };
    QVERIFY(arrow("小时加一") && arrow("分钟加一") && arrow("分钟减一"));
    arrow("小时加一")->click();
    arrow("分钟加一")->click();
    // From 23:59 the hour goes to 0 and then the minute goes to 0. The hour must still be 0: a
    // wrapping minute does not carry into it.
    QCOMPARE(dialog.time(), QTime(0, 0));
    QCOMPARE(dialog.hourBox()->text(), QString("00"));
    arrow("分钟减一")->click();
    QCOMPARE(dialog.minuteBox()->text(), QString("59"));
    dialog.hourBox()->setValue(8);
    QCOMPARE(dialog.hourBox()->text(), QString("08"));
    QCOMPARE(dialog.time(), QTime(8, 59));
}

// The first picker is cleared and its empty answer awaited before the second opens, so the two
// pictures do not show both dialogs.
void DateTimePickerTest::snapshot()
{
    auto date = showDatePicker(m_window->centralWidget(), QDate(2027, 1, 5), QDate(2026, 12, 14),
                               QDate(2027, 12, 14), QStringLiteral("选择用车日期"));
    QTRY_VERIFY(host()->top() != nullptr);
    componentstest::snapshot(m_window, "date_picker");
    host()->clear();
    QCOMPARE(QCoro::waitFor(date), std::optional<QDate>());
    auto time = showTimePicker(m_window->centralWidget(), QTime(8, 0));
    QTRY_VERIFY(host()->top() != nullptr);
    componentstest::snapshot(m_window, "time_picker");
    host()->clear();
    QCOMPARE(QCoro::waitFor(time), std::optional<QTime>());
}

// A Q_OBJECT class declared in a .cpp needs its .moc included after the class, as done below.
VARDELO_TEST_MAIN(DateTimePickerTest)
#include "date_time_picker_test.moc"
