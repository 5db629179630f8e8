/*
 * Checks the dialog that asks for confirmation before a vehicle job is ended: the warning ahead of
 * the planned start, the wording, and the answer each way of closing it gives. The first two tests
 * build the dialog directly and pass in the current time, so they need neither a shown window nor
 * the clock. The last one goes through confirmEarlyEnd, which reads the time from Clock, so the
 * clock has to be fixed before that call. cleanup() resets the clock between tests.
 */
#include "support/test_main.h"

#include "theme/app_theme.h"
#include "core/clock.h"
#include "widgets/machinery_early_end_confirm.h"
#include "widgets/ui/notice_box.h"
#include "widgets/ui/overlay_host.h"

#include <QLabel>
#include <QPushButton>

namespace {

// The text must carry seconds. Without them it does not match the format, and fromString returns
// an invalid QDateTime instead of reporting an error.
QDateTime earlyEndAt(const QString& text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Collects the texts in the order findChildren returns them, and textsAsGiven compares them as an
// ordered list, so reordering the labels in the panel breaks that test. Button captions are not
// included, since a QPushButton is no QLabel.
QStringList earlyEndTexts(EarlyEndConfirmDialog& d)
{
    QStringList out;
    for (QLabel* l : d.panel()->findChildren<QLabel*>())
        if (!l->text().isEmpty())
            out << l->text();
    return out;
}

} // namespace

class EarlyEndConfirmTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyAppTheme(); }
    void cleanup() { Clock::reset(); }
    void warningBeforeThePlannedStart_data();
    void warningBeforeThePlannedStart();
    void textsAsGiven();
    void onlyConfirmAnswersTrue_data();
    void onlyConfirmAnswersTrue();
};

void EarlyEndConfirmTest::warningBeforeThePlannedStart_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("now");
    QTest::addColumn<int>("minutes"); // -1: no warning
    QTest::newRow("30 minutes left") << "2025-03-01 08:00" << "2025-03-01 07:30:00" << 30;
    // 07:00:01 to 08:00 is 3599 seconds, which is 59 whole minutes; rounding would give 60.
    QTest::newRow("59 min 59 s cut to 59") << "2025-03-01 08:00" << "2025-03-01 07:00:01" << 59;
    // Thirty seconds still warn, with 0 minutes. That is why 0 and "no warning" must stay apart
    // and minutesLeft() is an optional.
    QTest::newRow("under a minute") << "2025-03-01 08:00" << "2025-03-01 07:59:30" << 0;
    QTest::newRow("at the start") << "2025-03-01 08:00" << "2025-03-01 08:00:00" << -1;
    QTest::newRow("after the start") << "2025-03-01 08:00" << "2025-03-01 09:15:00" << -1;
    QTest::newRow("T and seconds") << "2025-03-01T08:00:00" << "2025-03-01 07:30:00" << 30;
    QTest::newRow("padded") << "  2025-03-01 08:00 " << "2025-03-01 07:30:00" << 30;
    // 08:00 would be later than 07:30, but a time without a date names no day, so nothing is
    // warned about.
    QTest::newRow("bare time") << "08:00" << "2025-03-01 07:30:00" << -1;
    QTest::newRow("bare date is midnight") << "2025-03-01" << "2025-02-28 23:00:00" << 60;
    QTest::newRow("bare date, day begun") << "2025-03-01" << "2025-03-01 00:00:30" << -1;
    // The text after the date gives no time, so the start counts as midnight, 30 minutes after
    // 23:30.
    QTest::newRow("date and other text") << "2025-03-01 上午" << "2025-02-28 23:30:00" << 30;
    QTest::newRow("empty") << "   " << "2025-03-01 07:30:00" << -1;
    QTest::newRow("no date") << "明天上午八点" << "2025-03-01 07:30:00" << -1;
}

void EarlyEndConfirmTest::warningBeforeThePlannedStart()
{
    QFETCH(QString, start);
    QFETCH(QString, now);
    QFETCH(int, minutes);
    EarlyEndConfirmDialog d(QStringLiteral("JX01"), start, QString(), earlyEndAt(now));
    if (minutes < 0) {
        // The missing warning is checked in the value, in the accessor and in the widget tree, so
        // a box left in the panel would be noticed even if the accessor returned null.
        QVERIFY(!d.minutesLeft());
        QVERIFY(!d.notStartedBox());
        QVERIFY(!d.panel()->findChild<NoticeBox*>());
        return;
    }
    QCOMPARE(d.minutesLeft(), std::optional<qint64>(minutes));
    QVERIFY(d.notStartedBox());
    QCOMPARE(d.notStartedBox()->text(),
             QStringLiteral("现在还没到计划开始时间（还差约 %1 分钟）。\n此时结束，工时按 0 计算、费用 ¥0。").arg(minutes));
}

void EarlyEndConfirmTest::textsAsGiven()
{
    // The leading space comes back in the expected label: padding is ignored when the start is
    // read but kept when it is shown. The time is past the start, so no warning joins the list.
    EarlyEndConfirmDialog withVehicle(QStringLiteral("JX2025"), QStringLiteral(" 2025-03-01 08:00"),
                                      QStringLiteral("蒙K1234 装载机"), earlyEndAt("2025-03-01 09:00:00"));
    QCOMPARE(earlyEndTexts(withVehicle),
             (QStringList{"确认提前结束用车", "单号：JX2025", "车辆：蒙K1234 装载机", "计划： 2025-03-01 08:00 开始",
                          "结束后按「计划开始 → 现在」结算工时，费用 = 工时 × 单价。",
                          "结束后不可撤销，需要继续用车只能重新派单。"}));
    // An empty vehicle must drop its whole line, not leave the caption with nothing after it.
    EarlyEndConfirmDialog withoutVehicle(QStringLiteral("JX2025"), QStringLiteral("08:00"), QString(),
                                         earlyEndAt("2025-03-01 07:00:00"));
    QVERIFY(!earlyEndTexts(withoutVehicle).join('|').contains("车辆："));
    QCOMPARE(withoutVehicle.cancelButton()->text(), QString("取消"));
    QCOMPARE(withoutVehicle.confirmButton()->text(), QString("确认结束"));
}

void EarlyEndConfirmTest::onlyConfirmAnswersTrue_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("expected");
    QTest::newRow("确认结束") << "confirm" << true;
    QTest::newRow("取消") << "cancel" << false;
    QTest::newRow("Esc") << "escape" << false;
    QTest::newRow("click beside it") << "scrim" << false;
    QTest::newRow("removed by the app") << "clear" << false;
}

void EarlyEndConfirmTest::onlyConfirmAnswersTrue()
{
    QFETCH(QString, action);
    QFETCH(bool, expected);
    Clock::setNow(earlyEndAt("2025-03-01 07:30:00"));
    QWidget window;
    window.resize(600, 700);
    auto* page = new QWidget(&window);
    page->resize(window.size());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // A QCoro task runs at once up to its first suspension, so the dialog is already open on the
    // next lines while the answer is still pending.
    auto task = confirmEarlyEnd(page, QStringLiteral("JX01"), QStringLiteral("2025-03-01 08:00"), QString());
    OverlayHost* host = OverlayHost::of(&window);
    auto* dialog = qobject_cast<EarlyEndConfirmDialog*>(host->top());
    QVERIFY(dialog);
    QCOMPARE(dialog->minutesLeft(), std::optional<qint64>(30)); // read at the call, from the clock
    // The scrim click goes to the dialog widget near its corner, beside the panel. The last branch
    // closes the dialog from outside, with no input from the user.
    if (action == "confirm")
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    else if (action == "cancel")
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    else if (action == "escape")
        QTest::keyClick(dialog, Qt::Key_Escape);
    else if (action == "scrim")
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
    else
        host->clear();
    // Runs the event loop until the task ends. Each way of closing must therefore finish the task,
    // or the test hangs here instead of failing a comparison.
    QCOMPARE(QCoro::waitFor(task), expected);
    // Retried, because the entry may leave the host a little after the answer is given.
    QTRY_VERIFY(host->entries().isEmpty());
}

VARDELO_TEST_MAIN(EarlyEndConfirmTest)
#include "early_end_confirm_test.moc"
