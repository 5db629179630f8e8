#pragma once
// The interface's own timers (animation frames, pulses, tickers, spinners, tips) run only
// while the window that shows them is the active one: a window behind another program,
// minimised or hidden wakes for none of them. Timers that do the program's work (the offline
// queue's resend, the realtime reconnect, polls of the server) stay plain QTimers and keep
// running.
//
//   m_frames = new InterfaceTimer(this, 80);   // `this`: the widget the frames are shown in
//   connect(m_frames, &InterfaceTimer::timeout, this, [this] { update(); });
//   m_frames->start();                          // wanted; it ticks while the window is active
//
//   loopOnFrames(m_pulse, this);               // a looping pulse, stepped by the frame clock
//   pauseWhileWindowInactive(m_spin, this);    // a 60 fps animation: paused, then resumed
#include "app_export.h"

#include <QObject>
#include <QTimer>

class QAbstractAnimation;
class QWidget;

// Whether a widget is shown in the active window, which is not minimised.
class APP_EXPORT WindowActivity : public QObject {
    Q_OBJECT
public:
    // The one watch of `widget` (made on first use, owned by the widget).
    static WindowActivity* of(QWidget* widget);
    static bool isAwake(const QWidget* widget);

    bool isAwake() const { return m_awake; }

Q_SIGNALS:
    void awakeChanged(bool awake);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WindowActivity(QWidget* widget);
    void follow();
    void watchWindow();

    QWidget* m_widget;
    QWidget* m_window = nullptr; // its window, told of minimising
    bool m_awake = false;
};

class APP_EXPORT InterfaceTimer : public QObject {
    Q_OBJECT
public:
    // The interface's frame rate, 8 a second: the mascot's swings move under a pixel a frame
    // and the home page's sync arrows an eighth of a quarter turn; each frame costs an idle
    // window about a thousandth of a core (xcb, measured with bench/idle_window_bench).
    static constexpr int kFrameMs = 125;

    InterfaceTimer(QWidget* shownIn, int intervalMs);
    ~InterfaceTimer() override;
    // A timer of the one frame clock that every looping animation of the interface (the
    // mascot, spinners, pulses) follows: however many tick, they wake the program together,
    // once a frame. Its interval is the clock's.
    static InterfaceTimer* frames(QWidget* shownIn);

    void setInterval(int ms) { m_timer.setInterval(ms); }
    int interval() const { return m_timer.interval(); }
    void setSingleShot(bool singleShot) { m_timer.setSingleShot(singleShot); }
    bool isSingleShot() const { return m_timer.isSingleShot(); }
    void setTimerType(Qt::TimerType type) { m_timer.setTimerType(type); }
    // Wanted from now on (a single shot restarts its whole interval when the window wakes).
    void start();
    void start(int ms);
    void stop();
    // A timer of the frame clock ticks next at the first frame `ms` or more from now (then at
    // every frame again unless told otherwise): an animation that has nothing new to show
    // sooner lets the program sleep.
    void skipFramesFor(int ms);
    // Wanted, whether or not the window lets it tick now.
    bool isActive() const { return m_wanted; }
    // One of the frame clock's timers (`frames()`).
    bool isOnFrameClock() const { return m_onFrameClock; }
    // Ticking now.
    bool isTicking() const { return m_onFrameClock ? m_frameTicking : m_timer.isActive(); }

Q_SIGNALS:
    void timeout();

private:
    void follow();

    QTimer m_timer;
    WindowActivity* m_activity;
    bool m_wanted = false;
    bool m_onFrameClock = false;
    bool m_frameTicking = false;
};

// Steps a looping `animation` (shown in `shownIn`) on the interface's frame clock rather than
// by its own timer's 60 frames a second: it is never started itself, and goes round from
// where it is, a frame at a time, while the window is awake and `shownIn` is shown. Returns
// the frames' timer ("animationFrames"), started.
APP_EXPORT InterfaceTimer* loopOnFrames(QAbstractAnimation* animation, QWidget* shownIn);

// `animation` (shown in `shownIn`) pauses while the window is asleep and resumes where it was;
// stopped meanwhile, it stays stopped.
APP_EXPORT void pauseWhileWindowInactive(QAbstractAnimation* animation, QWidget* shownIn);
