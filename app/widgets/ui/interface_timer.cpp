/*
 * Ticks timers and animations only while the widget they are shown in is awake. WindowActivity
 * filters the events of that widget and its window and signals each change;
 * InterfaceTimer::follow() joins this with whether the timer is wanted, then runs either its own
 * QTimer or an entry in the shared FrameClock. The clock keeps a due time per entry and arms a
 * single-shot QTimer for the earliest. The free functions at the end tie a QAbstractAnimation to
 * this, by stepping it or by pausing it.
 */
#include "widgets/ui/interface_timer.h"

#include <QAbstractAnimation>
#include <QElapsedTimer>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace {

const char* const kPausedByWindow = "pausedByWindow";

// The one frame clock: it runs while any of its timers ticks, and wakes at the frames that
// some timer is due at, no more often than the interface's frame rate. Process-wide on purpose,
// unlike the services (which live in the AppContext): the screen's frames are the application's,
// and it holds nothing but the timers that run now.
class FrameClock : public QObject {
public:
    // Created on first use and not deleted, so that a timer destroyed late in shutdown can still
    // call remove().
    static FrameClock& instance()
    {
        static auto* clock = new FrameClock;
        return *clock;
    }

    void add(InterfaceTimer* timer)
    {
        // A timer already listed keeps its due time; a new one first ticks a frame from now.
        if (!m_due.contains(timer))
            m_due.insert(timer, m_elapsed.elapsed() + InterfaceTimer::kFrameMs);
        schedule();
    }

    void remove(InterfaceTimer* timer)
    {
        m_due.remove(timer);
        schedule();
    }

    // `timer` ticks next at the first frame `ms` or more from now.
    void skip(InterfaceTimer* timer, int ms)
    {
        auto at = m_due.find(timer);
        if (at == m_due.end())
            return;
        *at = m_elapsed.elapsed() + ms;
        schedule();
    }

private:
    FrameClock()
    {
        m_elapsed.start();
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    }

    void tick()
    {
        const qint64 now = m_elapsed.elapsed();
        m_lastTick = now;
        // Due within half a frame is due now: timers that wake together share the frame.
        QList<InterfaceTimer*> due;
        for (auto it = m_due.begin(); it != m_due.end(); ++it) {
            // Half of 125 is 62 in integers: at now = 1000 an entry due at 1060 ticks, one due at
            // 1070 waits. The next due time (1125) is set before any signal goes out, so a slot's
            // skipFramesFor() has the last word.
            if (it.value() <= now + InterfaceTimer::kFrameMs / 2) {
                due.append(it.key());
                it.value() = now + InterfaceTimer::kFrameMs;
            }
        }
        // A frame may stop or delete timers, its own or others', or skip frames.
        for (InterfaceTimer* timer : std::as_const(due))
            if (m_due.contains(timer))
                Q_EMIT timer->timeout();
        schedule();
    }

    void schedule()
    {
        if (m_due.isEmpty()) {
            m_timer.stop();
            return;
        }
        // The earliest entry decides, but not sooner than a frame after the last tick: the entry
        // due at 1070 after a tick at 1000 is put off to 1125. An overdue one gets a delay of 0.
        qint64 next = *std::min_element(m_due.cbegin(), m_due.cend());
        if (m_lastTick >= 0)
            next = std::max(next, m_lastTick + InterfaceTimer::kFrameMs);
        m_timer.start(int(std::max<qint64>(0, next - m_elapsed.elapsed())));
    }

    QTimer m_timer;
    QElapsedTimer m_elapsed;
    // -1 until the first tick, so that the first wake is not held back by a frame that never was.
    qint64 m_lastTick = -1;
    QHash<InterfaceTimer*, qint64> m_due;
};

} // namespace

WindowActivity::WindowActivity(QWidget* widget) : QObject(widget), m_widget(widget), m_awake(isAwake(widget))
{
    setObjectName(QStringLiteral("windowActivity"));
    widget->installEventFilter(this);
    watchWindow();
}

void WindowActivity::watchWindow()
{
    QWidget* window = m_widget->window();
    if (window == m_window)
        return;
    // The widget's own filter, installed by the constructor, must outlast every move, so it is
    // left alone when the widget was its own window.
    if (m_window && m_window != m_widget)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window != m_widget)
        m_window->installEventFilter(this);
    // The connection to a former window outlives a move; the comparison keeps that window's end
    // from clearing the current one.
    connect(m_window, &QObject::destroyed, this, [this, window] {
        if (m_window == window)
            m_window = nullptr;
    });
}

WindowActivity* WindowActivity::of(QWidget* widget)
{
    // Matches the object name given in the constructor; the two must stay equal or each call would
    // make another watcher.
    if (auto* existing = widget->findChild<WindowActivity*>(QStringLiteral("windowActivity"), Qt::FindDirectChildrenOnly))
        return existing;
    return new WindowActivity(widget);
}

bool WindowActivity::isAwake(const QWidget* widget)
{
    return widget->isVisible() && widget->isActiveWindow() && !widget->window()->isMinimized();
}

bool WindowActivity::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_widget || watched == m_window) {
        switch (event->type()) {
        case QEvent::ParentChange:
        case QEvent::Show: // an ancestor may have moved it to another window meanwhile
            watchWindow();
            follow();
            break;
        case QEvent::Hide:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        case QEvent::WindowStateChange:
            follow();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowActivity::follow()
{
    const bool awake = isAwake(m_widget);
    if (awake == m_awake)
        return;
    // Stored before the signal, because the slots read it back through isAwake().
    m_awake = awake;
    Q_EMIT awakeChanged(awake);
}

InterfaceTimer::InterfaceTimer(QWidget* shownIn, int intervalMs)
    : QObject(shownIn), m_activity(WindowActivity::of(shownIn))
{
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Cleared before the signal, so that a slot sees isActive() as false and may call start()
        // again.
        if (m_timer.isSingleShot())
            m_wanted = false;
        Q_EMIT timeout();
    });
    connect(m_activity, &WindowActivity::awakeChanged, this, [this] { follow(); });
}

InterfaceTimer::~InterfaceTimer()
{
    // The clock holds raw pointers, so the entry must go before this object does; tick() checks
    // the list again before each signal for the same reason.
    if (m_frameTicking)
        FrameClock::instance().remove(this);
}

InterfaceTimer* InterfaceTimer::frames(QWidget* shownIn)
{
    auto* timer = new InterfaceTimer(shownIn, kFrameMs);
    timer->m_onFrameClock = true;
    return timer;
}

void InterfaceTimer::start()
{
    m_wanted = true;
    // follow() starts only an idle QTimer, so stopping it first makes a repeated start() begin the
    // whole interval anew. A frame clock timer that already ticks keeps its due time.
    m_timer.stop();
    follow();
}

void InterfaceTimer::start(int ms)
{
    m_timer.setInterval(ms);
    start();
}

void InterfaceTimer::skipFramesFor(int ms)
{
    // Has no effect while asleep, and falling asleep drops a skip already set: waking adds the
    // timer afresh, due in one frame.
    if (m_frameTicking)
        FrameClock::instance().skip(this, ms);
}

void InterfaceTimer::stop()
{
    m_wanted = false;
    m_timer.stop();
    follow();
}

void InterfaceTimer::follow()
{
    if (m_onFrameClock) {
        const bool ticking = m_wanted && m_activity->isAwake();
        // Acts on changes only, which keeps m_frameTicking in step with the timer's entry in the
        // clock.
        if (ticking == m_frameTicking)
            return;
        m_frameTicking = ticking;
        if (ticking)
            FrameClock::instance().add(this);
        else
            FrameClock::instance().remove(this);
        return;
    }
    if (m_wanted && m_activity->isAwake()) {
        if (!m_timer.isActive())
            m_timer.start();
    } else {
        m_timer.stop();
    }
}

InterfaceTimer* loopOnFrames(QAbstractAnimation* animation, QWidget* shownIn)
{
    InterfaceTimer* frames = InterfaceTimer::frames(shownIn);
    frames->setObjectName(QStringLiteral("animationFrames"));
    QPointer<QAbstractAnimation> guard(animation);
    QObject::connect(frames, &InterfaceTimer::timeout, animation, [guard] {
        // The remainder carries the overshoot into the next round: at 950 of 1000 ms a step gives
        // 1075 % 1000 = 75. A duration of 0 or -1 (undefined) is left out, as it has no round to
        // wrap.
        if (guard && guard->duration() > 0)
            guard->setCurrentTime((guard->currentTime() + InterfaceTimer::kFrameMs) % guard->duration());
    });
    frames->start();
    return frames;
}

void pauseWhileWindowInactive(QAbstractAnimation* animation, QWidget* shownIn)
{
    WindowActivity* activity = WindowActivity::of(shownIn);
    QPointer<QAbstractAnimation> guard(animation);
    QObject::connect(activity, &WindowActivity::awakeChanged, animation, [guard](bool awake) {
        if (!guard)
            return;
        // The property marks a pause made here, so that waking does not resume an animation paused
        // by other code.
        if (!awake && guard->state() == QAbstractAnimation::Running) {
            guard->pause();
            guard->setProperty(kPausedByWindow, true);
        } else if (awake && guard->property(kPausedByWindow).toBool()) {
            guard->setProperty(kPausedByWindow, false);
            if (guard->state() == QAbstractAnimation::Paused)
                guard->resume();
        }
    });
    // Started while the window sleeps: held until it wakes.
    QObject::connect(
        animation, &QAbstractAnimation::stateChanged, activity,
        [guard, activity] {
            // Queued, so it runs after the starting code has returned; state and wakefulness are
            // therefore read afresh.
            if (guard && guard->state() == QAbstractAnimation::Running && !activity->isAwake()) {
                guard->pause();
                guard->setProperty(kPausedByWindow, true);
            }
        },
        Qt::QueuedConnection);
}

#include "moc_interface_timer.cpp"
