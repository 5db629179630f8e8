#include "widgets/ui/interface_timer.h"

#include <QAbstractAnimation>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

const char* const kPausedByWindow = "pausedByWindow";

// The one frame clock: it runs while any of its timers ticks.
class FrameClock : public QObject {
public:
    static FrameClock& instance()
    {
        static auto* clock = new FrameClock;
        return *clock;
    }

    void add(InterfaceTimer* timer)
    {
        if (!m_ticking.contains(timer))
            m_ticking.append(timer);
        if (!m_timer.isActive())
            m_timer.start();
    }

    void remove(InterfaceTimer* timer)
    {
        m_ticking.removeAll(timer);
        if (m_ticking.isEmpty())
            m_timer.stop();
    }

private:
    FrameClock()
    {
        m_timer.setInterval(InterfaceTimer::kFrameMs);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // A frame may stop or delete timers, its own or others'.
            const QList<InterfaceTimer*> due = m_ticking;
            for (InterfaceTimer* timer : due)
                if (m_ticking.contains(timer))
                    Q_EMIT timer->timeout();
        });
    }

    QTimer m_timer;
    QList<InterfaceTimer*> m_ticking;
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
    if (m_window && m_window != m_widget)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window != m_widget)
        m_window->installEventFilter(this);
    connect(m_window, &QObject::destroyed, this, [this, window] {
        if (m_window == window)
            m_window = nullptr;
    });
}

WindowActivity* WindowActivity::of(QWidget* widget)
{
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
    m_awake = awake;
    Q_EMIT awakeChanged(awake);
}

InterfaceTimer::InterfaceTimer(QWidget* shownIn, int intervalMs)
    : QObject(shownIn), m_activity(WindowActivity::of(shownIn))
{
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_timer.isSingleShot())
            m_wanted = false;
        Q_EMIT timeout();
    });
    connect(m_activity, &WindowActivity::awakeChanged, this, [this] { follow(); });
}

InterfaceTimer::~InterfaceTimer()
{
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
    m_timer.stop();
    follow();
}

void InterfaceTimer::start(int ms)
{
    m_timer.setInterval(ms);
    start();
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

void pauseWhileWindowInactive(QAbstractAnimation* animation, QWidget* shownIn)
{
    WindowActivity* activity = WindowActivity::of(shownIn);
    QPointer<QAbstractAnimation> guard(animation);
    QObject::connect(activity, &WindowActivity::awakeChanged, animation, [guard](bool awake) {
        if (!guard)
            return;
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
            if (guard && guard->state() == QAbstractAnimation::Running && !activity->isAwake()) {
                guard->pause();
                guard->setProperty(kPausedByWindow, true);
            }
        },
        Qt::QueuedConnection);
}

#include "moc_interface_timer.cpp"
