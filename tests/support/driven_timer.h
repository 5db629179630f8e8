#pragma once
// Timers a test drives instead of waiting for them: a wait the program measures in real time is
// checked by what starts it (its interval, its restarts) and run out by the test, so no test
// hopes a stretch of real time passes as it expects on a busy machine.
#include <QMetaObject>
#include <QProperty>
#include <QTimer>

namespace testsupport {

// Runs a timer's time out now: it stops, and its timeout comes at once.
inline void runOut(QTimer* timer)
{
    timer->stop();
    QMetaObject::invokeMethod(timer, "timeout");
}

// Counts how often a timer stops, a running one started again included (QTimer::start stops
// it first): a change that starts the wait over shows as a stop while it stays active.
class TimerStops {
public:
    explicit TimerStops(QTimer* timer)
        : m_timer(timer), m_notifier(timer->bindableActive().addNotifier([this] {
              if (!m_timer->isActive())
                  ++m_stops;
          }))
    {
    }
    int count() const { return m_stops; }
    void clear() { m_stops = 0; }

private:
    QTimer* m_timer;
    int m_stops = 0;
    QPropertyNotifier m_notifier;
};

} // namespace testsupport
