// The interface's frame clock: its timers wake the program together, one frame at a time, and
// a timer that asks to skip frames lets the clock sleep through them.
#include "support/test_main.h"

#include "widgets/ui/interface_timer.h"

#include <QElapsedTimer>
#include <QWidget>
#include <algorithm>
#include <memory>

namespace {

// When each tick came, in ms from the start.
struct Ticks {
    QList<qint64> at;
    void follow(InterfaceTimer* timer, const QElapsedTimer& clock)
    {
        QObject::connect(timer, &InterfaceTimer::timeout, timer, [this, &clock] { at.append(clock.elapsed()); });
    }
};

// The shortest gap between two ticks of `ms`: a coarse timer may fire 5 % early.
constexpr qint64 shortest(qint64 ms) { return ms * 9 / 10; }
constexpr qint64 kShortestGap = shortest(InterfaceTimer::kFrameMs);

} // namespace

class InterfaceTimerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void skippingTimersShareTheFramesOfOthers();
    void aSkippingTimerAloneLetsTheProgramSleep();

private:
    // The active window the timers are shown in, and the time since it became active.
    std::unique_ptr<QWidget> m_window;
    QElapsedTimer m_clock;
};

void InterfaceTimerTest::init()
{
    m_window = std::make_unique<QWidget>();
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_clock.start();
}

void InterfaceTimerTest::cleanup() { m_window.reset(); }

void InterfaceTimerTest::skippingTimersShareTheFramesOfOthers()
{
    // One animation wants every frame, another only every 300 ms.
    InterfaceTimer* every = InterfaceTimer::frames(m_window.get());
    InterfaceTimer* slow = InterfaceTimer::frames(m_window.get());
    Ticks everyTicks, slowTicks;
    everyTicks.follow(every, m_clock);
    slowTicks.follow(slow, m_clock);
    connect(slow, &InterfaceTimer::timeout, this, [slow] { slow->skipFramesFor(300); });
    every->start();
    slow->start();
    QVERIFY(QTest::qWaitFor([&] { return slowTicks.at.size() >= 3; }, 5000));
    every->stop();
    slow->stop();

    // The slow one never woke the program on its own: each of its ticks is one of a frame.
    for (qint64 t : std::as_const(slowTicks.at))
        QVERIFY2(std::any_of(everyTicks.at.cbegin(), everyTicks.at.cend(), [t](qint64 e) { return qAbs(e - t) <= 3; }),
                 qPrintable(QString::number(t)));
    for (qsizetype i = 1; i < everyTicks.at.size(); ++i)
        QVERIFY(everyTicks.at[i] - everyTicks.at[i - 1] >= kShortestGap);
    // It came at a frame about 300 ms on (half a frame early at most), and did not wait for
    // ever: a busy test machine can hold a frame back.
    for (qsizetype i = 1; i < slowTicks.at.size(); ++i) {
        const qint64 gap = slowTicks.at[i] - slowTicks.at[i - 1];
        QVERIFY2(gap >= shortest(300 - InterfaceTimer::kFrameMs / 2), qPrintable(QString::number(gap)));
        QVERIFY2(gap < 1000, qPrintable(QString::number(gap)));
    }
}

void InterfaceTimerTest::aSkippingTimerAloneLetsTheProgramSleep()
{
    InterfaceTimer* slow = InterfaceTimer::frames(m_window.get());
    Ticks ticks;
    ticks.follow(slow, m_clock);
    // The first tick comes a frame after the start; then every 400 ms, and no frame between.
    int skip = 400;
    connect(slow, &InterfaceTimer::timeout, this, [slow, &skip] { slow->skipFramesFor(skip); });
    slow->start();
    QVERIFY(QTest::qWaitFor([&] { return ticks.at.size() >= 4; }, 5000));
    QVERIFY(ticks.at.first() >= kShortestGap);
    for (qsizetype i = 1; i < ticks.at.size(); ++i)
        QVERIFY2(ticks.at[i] - ticks.at[i - 1] >= shortest(400), qPrintable(QString::number(ticks.at[i] - ticks.at[i - 1])));
    // Asking for less than a frame still waits a whole one.
    skip = 1;
    const qsizetype from = ticks.at.size();
    QVERIFY(QTest::qWaitFor([&] { return ticks.at.size() >= from + 3; }, 5000));
    for (qsizetype i = from; i < ticks.at.size(); ++i)
        QVERIFY(ticks.at[i] - ticks.at[i - 1] >= kShortestGap);
    slow->stop();
    QVERIFY(!slow->isTicking());
}

VARDELO_TEST_MAIN(InterfaceTimerTest)
#include "interface_timer_test.moc"
