/*
 * Verifies that a pinned clock holds still until it is advanced and that reset() hands it back to
 * the system time.
 */
#include "support/test_main.h"

#include "core/clock.h"

class ClockTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fixedTimeMovesOnlyWhenTold();
};

void ClockTest::fixedTimeMovesOnlyWhenTold()
{
    const QDateTime start(QDate(2024, 5, 10), QTime(12, 0), Qt::OffsetFromUTC, 8 * 3600);
    Clock::setNow(start);
    QVERIFY(Clock::isFixed());
    QCOMPARE(Clock::now(), start);
    // The time was pinned at UTC+8 but is handed out as local time for the same instant.
    QCOMPARE(Clock::now().timeSpec(), Qt::LocalTime);
    Clock::advance(90'000);
    QCOMPARE(Clock::nowMs(), start.toMSecsSinceEpoch() + 90'000);
    Clock::reset();
    QVERIFY(!Clock::isFixed());
    QVERIFY(qAbs(Clock::nowMs() - QDateTime::currentMSecsSinceEpoch()) < 5'000);
}

VARDELO_TEST_MAIN(ClockTest)
#include "clock_test.moc"
