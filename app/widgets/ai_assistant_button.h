#pragma once
// The AI assistant's mascot "缇波", floating over every page and overlay of the window, signed
// in or not. It idles (floats, sways, breathes), offers a short tip every 12 s, can be dragged
// and then snaps to the nearer side, and a tap changes its expression and opens the chat above
// whatever is open.
//
//   auto* mascot = new AiAssistantButton;
//   root->setAssistantButton(mascot);   // topmost in the window; the root hands it the router
//                                       // and the hot questions
//
// The widget is the mascot's square alone, so a click beside it reaches the page. The mascot
// and its speech bubble (which lies above the square) are painted by a sibling that lets the
// mouse through; the button keeps that sibling just below itself.
#include "app_export.h"
#include "services/ai_assistant_service.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <functional>

class InterfaceTimer;
class Router;

// The mascot's expressions, in the order taps walk them.
enum class TibboExpression { Normal, Hehe, Waku, Sad, Alt };

// The expression's image (a resource path) and the bubble a tap that brings it up shows.
APP_EXPORT QString tibboImage(TibboExpression expression);
APP_EXPORT QString tibboBubbleText(TibboExpression expression);
// After `Alt` comes `Normal`.
APP_EXPORT TibboExpression nextTibboExpression(TibboExpression expression);

class APP_EXPORT AiAssistantButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit AiAssistantButton(QWidget* parent = nullptr);
    ~AiAssistantButton() override;

    // Where the chat is pushed; none: a tap only changes the expression.
    void setRouter(Router* router);
    // What the chat greets with (empty: no greeting).
    void setHotQuestions(const HotQuestionList& questions);
    const HotQuestionList& hotQuestions() const { return m_hotQuestions; }

    // The four tips, one of which shows every 12 s.
    static const QStringList& tipTexts();
    // The square's side in a window this wide.
    static int sideFor(int windowWidth);
    // The mascot's first spot in a window this big: the bottom of the window's right rail, as
    // low as the placement lets it.
    static QRect startSquare(QSize window);
    // The strip along the window's right edge that the mascot starts in: the root keeps every
    // page and overlay left of it, so the mascot, until the user moves it, covers nothing.
    static int railWidth(int windowWidth);

    // The stored position (top left, in the window), which the placement only limits for
    // drawing.
    QPointF storedPosition() const { return m_position; }
    TibboExpression expression() const { return m_expression; }
    bool isBubbleVisible() const { return m_bubbleVisible && !m_bubbleText.isEmpty(); }
    QString bubbleText() const { return m_bubbleText; }
    // The bubble's box in the window's coordinates.
    QRect bubbleRect() const;
    bool isChatOpen() const { return m_chatOpen; }
    // What paints the mascot and the bubble (it takes no mouse).
    QWidget* canvas() const;

    // The idle animations at this moment: rise (0 to -10 px), turn (radians) and scale. They
    // run on the program's clock while the window is active and hold still while it is not.
    qreal floatOffset() const;
    qreal swayAngle() const;
    qreal breatheScale() const;
    // The area one frame of the idle animations repaints, in the window's coordinates.
    QRect mascotPaintRect() const;
    // How far a corner of the picture, `side` wide, moves between two idle times (ms into
    // the loop), at most.
    static qreal idleMovement(int fromMs, int toMs, int side);
    // After a frame painted at idle time `paintedMs`, how long from `nowMs` until the next:
    // when the picture will have moved a visible step, never sooner than a frame of the
    // interface's clock, never later than half a second.
    static int idleFrameDelay(int paintedMs, int nowMs, int side);

    // Timings (ms) and the tip chosen (given how many there are, the index to show); tests
    // shorten and fix them.
    void setTipInterval(int ms);
    void setTipDuration(int ms) { m_tipDurationMs = ms; }
    void setTapBubbleDuration(int ms) { m_tapBubbleMs = ms; }
    void setTipChooser(std::function<int(int count)> choose);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void adoptParent();
    void place();
    void scheduleRandomBubble();
    void showBubbleTip(const QString& text);
    void showBubble(const QString& text, int ms);
    void hideBubble();
    void snapToEdge();
    void onTap();
    QCoro::Task<> openChat();
    void keepLastInTabOrder();
    // Where the idle swings are: ms into the clock's loop.
    int idleTime() const;
    void windowAwake(bool awake);
    // Moves the stored position by `step`, within the placement ranges.
    void moveBy(QPointF step);

    QPointer<QWidget> m_canvas;
    QPointer<QWidget> m_watchedParent;
    QPointer<Router> m_router;
    HotQuestionList m_hotQuestions;
    QPointF m_position{0, 300};
    bool m_positioned = false;
    // Until the user drags it or moves it by keys it keeps to the window's bottom-right corner.
    bool m_movedByUser = false;
    TibboExpression m_expression = TibboExpression::Normal;
    QString m_bubbleText;
    bool m_bubbleVisible = false;
    bool m_chatOpen = false;
    InterfaceTimer* m_tipTimer;
    InterfaceTimer* m_idleFrames;
    // Idle time run up before the window last went to sleep, and when it last woke (-1: asleep).
    qint64 m_idleRun = 0;
    qint64 m_idleSince = -1;
    // The idle time last asked to be painted.
    int m_paintedAt = 0;
    // The pending hides of bubbles; dropped whole when the window goes to sleep.
    QObject* m_bubbleHides;
    int m_tipDurationMs = 3000;
    int m_tapBubbleMs = 1000;
    std::function<int(int)> m_chooseTip;
    // A press is a tap until it moves the drag distance.
    bool m_pressed = false;
    bool m_dragging = false;
    QPointF m_pressAt;
    QPointF m_lastAt;
};
