#include "widgets/ai_assistant_button.h"

#include "theme/app_styles.h"
#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "navigation/router.h"
#include "core/clock.h"
#include "core/crash_view.h"
#include "core/spawn.h"
#include "widgets/ui/focus_ring.h"
#include "widgets/ui/interface_timer.h"

#include <QApplication>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QTimer>
#include <QtMath>
#include <algorithm>
#include <array>

namespace {

// Room the canvas keeps around the square: the bubble and its shadow above, the turned and
// grown image and the shadow at the sides.
constexpr int kCanvasSide = 10;
constexpr int kCanvasTop = 40;
constexpr int kCanvasBottom = 4;
// How far one frame of the idle animations can reach beyond the square: the rise above, and
// the turn and growth all round.
constexpr int kIdleReach = 3;
constexpr qreal kMaxRise = 10;

constexpr int kBubbleGap = 30;   // the bubble's top above the square's
constexpr int kBubblePadX = 6;
constexpr int kBubblePadY = 4;
constexpr int kBubbleFontPx = 11;

// Idle periods, each way of a back-and-forth swing; one loop of the clock holds a whole number
// of every swing.
constexpr int kFloatMs = 3000;
constexpr int kSwayMs = 2500;
constexpr int kBreatheMs = 4000;
constexpr qint64 kIdleLoopMs = 120000;
// Idle frames fall due when some corner of the picture has moved this far since the last one
// (smooth drawing shows a step under a pixel as a glide), never faster than the interface's
// frame rate and at least this often.
constexpr qreal kIdleFrameStep = 0.75;
constexpr int kIdleFrameLongestMs = 500;
constexpr int kIdleFrameLookMs = 10;
// Arrow keys move a focused mascot this far.
constexpr qreal kKeyStep = 16;

// Placement ranges: a window too small for a range gets its lower bound.
qreal bounded(qreal value, qreal low, qreal high)
{
    return high < low ? low : std::clamp(value, low, high);
}

// 0 → 1 → 0 over two periods, easing in and out each way.
qreal swing(int elapsedMs, int periodMs)
{
    static const QEasingCurve easeInOut = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        return c;
    }();
    const int cycle = elapsedMs % (2 * periodMs);
    const qreal t = cycle < periodMs ? qreal(cycle) / periodMs : 2.0 - qreal(cycle) / periodMs;
    return easeInOut.valueForProgress(t);
}

// The idle pose (rise, turn, growth) `idleMs` into the loop.
std::array<qreal, 3> idlePoseAt(qint64 idleMs)
{
    const int at = int(idleMs % kIdleLoopMs);
    return {-kMaxRise * swing(at, kFloatMs), -0.035 + 0.07 * swing(at, kSwayMs), 1.0 + 0.03 * swing(at, kBreatheMs)};
}

// How far a corner of a picture `side` wide moves from one idle pose (rise, turn, growth) to
// another, at most.
qreal idlePoseDistance(const std::array<qreal, 3>& from, const std::array<qreal, 3>& to, int side)
{
    auto place = [](const std::array<qreal, 3>& pose, QPointF corner) {
        QTransform t;
        t.translate(0, pose[0]);
        t.rotateRadians(pose[1]);
        t.scale(pose[2], pose[2]);
        return t.map(corner);
    };
    const qreal half = side / 2.0;
    qreal most = 0;
    for (const QPointF corner : {QPointF(-half, -half), QPointF(half, -half), QPointF(-half, half), QPointF(half, half)})
        most = std::max(most, QLineF(place(from, corner), place(to, corner)).length());
    return most;
}

QFont bubbleFont()
{
    return appFont(kBubbleFontPx);
}

// The bubble's box for a square at `square`: as wide as the square, as high as its text needs.
QRect bubbleBox(const QRect& square, const QString& text)
{
    const QFontMetrics fm(bubbleFont());
    const QRect textBox = fm.boundingRect(QRect(0, 0, square.width() - 2 * kBubblePadX, 1000),
                                          Qt::AlignHCenter | Qt::TextWordWrap, text);
    return QRect(square.left(), square.top() - kBubbleGap, square.width(), textBox.height() + 2 * kBubblePadY);
}

// Paints the mascot and its bubble; the mouse goes through it to whatever lies beneath.
class AssistantMascotCanvas : public QWidget {
public:
    explicit AssistantMascotCanvas(AiAssistantButton* button) : m_button(button)
    {
        setObjectName(QStringLiteral("aiAssistantCanvas"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRect square(m_button->geometry().topLeft() - pos(), m_button->size());
        const QPixmap& image = imageFor(square.width());
        if (!image.isNull()) {
            const QSizeF shown = (QSizeF(image.size()) / image.devicePixelRatio()).scaled(square.size(), Qt::KeepAspectRatio);
            p.save();
            // The pictures' edges are transparent, so the turned box needs no antialiasing
            // (the smooth transform keeps the picture smooth); with it the raster engine fills
            // the box pixel by pixel on worker threads, a hundred times the work, and the
            // program wakes for each of them.
            p.setRenderHint(QPainter::Antialiasing, false);
            p.translate(QRectF(square).center() + QPointF(0, m_button->floatOffset()));
            p.rotate(qRadiansToDegrees(m_button->swayAngle()));
            p.scale(m_button->breatheScale(), m_button->breatheScale());
            p.drawPixmap(QRectF(QPointF(-shown.width() / 2, -shown.height() / 2), shown), image, QRectF(image.rect()));
            p.restore();
        }
        if (m_button->isBubbleVisible())
            paintBubble(p, bubbleBox(square, m_button->bubbleText()), m_button->bubbleText());
    }

private:
    static void paintBubble(QPainter& p, const QRect& box, const QString& text)
    {
        BoxDecoration bubble;
        bubble.color = QColor(Qt::white);
        bubble.radius = 14;
        bubble.shadows = {BoxShadow{QColor(0, 0, 0, 40), QPointF(0, 2), 6}};
        AppStyles::paint(p, QRectF(box), bubble);
        p.setFont(bubbleFont());
        p.setPen(QColor(0x42, 0x42, 0x42));
        p.drawText(box.adjusted(kBubblePadX, kBubblePadY, -kBubblePadX, -kBubblePadY),
                   Qt::AlignCenter | Qt::TextWordWrap, text);
    }

    // The expression's image at the square's size, scaled once rather than at every frame.
    const QPixmap& imageFor(int side)
    {
        const qreal dpr = devicePixelRatioF();
        const TibboExpression expression = m_button->expression();
        if (m_image.isNull() || expression != m_imageExpression || side != m_imageSide || dpr != m_imageDpr) {
            QImage source(tibboImage(expression));
            const int pixels = qCeil(side * dpr);
            m_image = source.isNull() ? QPixmap()
                                      : QPixmap::fromImage(source.scaled(pixels, pixels, Qt::KeepAspectRatio,
                                                                         Qt::SmoothTransformation));
            m_image.setDevicePixelRatio(dpr);
            m_imageExpression = expression;
            m_imageSide = side;
            m_imageDpr = dpr;
        }
        return m_image;
    }

    AiAssistantButton* m_button;
    QPixmap m_image;
    TibboExpression m_imageExpression = TibboExpression::Normal;
    int m_imageSide = 0;
    qreal m_imageDpr = 0;
};

} // namespace

namespace {

// By expression, in the order of TibboExpression: the image and a tap's bubble.
struct TibboFace {
    QString image;
    QString bubble;
};

constexpr int kExpressionCount = 5;

const TibboFace& faceOf(TibboExpression expression)
{
    static const std::array<TibboFace, kExpressionCount> faces{{
        {QStringLiteral(":/tibbo/tibbo_normal.png"), QStringLiteral("嘿嘿!")},
        {QStringLiteral(":/tibbo/tibbo_hehe.png"), QStringLiteral("嘿嘿~")},
        {QStringLiteral(":/tibbo/tibbo_waku.png"), QStringLiteral("waku waku!")},
        {QStringLiteral(":/tibbo/tibbo_sad.png"), QStringLiteral("呜...")},
        {QStringLiteral(":/tibbo/tibbo_alt.png"), QStringLiteral("?")},
    }};
    return faces.at(std::size_t(expression));
}

} // namespace

QString tibboImage(TibboExpression expression) { return faceOf(expression).image; }

QString tibboBubbleText(TibboExpression expression) { return faceOf(expression).bubble; }

TibboExpression nextTibboExpression(TibboExpression expression)
{
    return TibboExpression((int(expression) + 1) % kExpressionCount);
}

// ---- AiAssistantButton ----------------------------------------------------------------------

AiAssistantButton::AiAssistantButton(QWidget* parent)
    : QAbstractButton(parent),
      m_tipTimer(new InterfaceTimer(this, 12000)),
      m_idleFrames(InterfaceTimer::frames(this)),
      m_bubbleHides(new QObject(this)),
      m_chooseTip([](int count) { return int(QRandomGenerator::global()->bounded(count)); })
{
    setObjectName(QStringLiteral("aiAssistantButton"));
    setAccessibleName(QStringLiteral("缇波"));
    setAccessibleDescription(QStringLiteral("打开智能助手，可拖动"));
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab; a click leaves the keys where they were (in a dialog's field).
    setFocusPolicy(Qt::TabFocus);
    setDrawsOwnFocusRing(this); // round the mascot
    m_canvas = new AssistantMascotCanvas(this);

    // The three idle swings are painted on the interface's frame clock, each frame when the
    // picture will have moved a visible step (`kIdleFrameStep`) since the last: about six
    // frames a second on average, at most the clock's rate where the swings are fastest, two
    // at their ends. A frame repaints the mascot's own area only. Frames, tips and the clock
    // itself stop while the window sleeps (behind another program, minimised or hidden), and
    // the swings go on from where they were.
    m_idleFrames->setObjectName(QStringLiteral("mascotIdleFrames"));
    connect(m_idleFrames, &InterfaceTimer::timeout, this, [this] {
        if (m_canvas && m_canvas->isVisible()) {
            // A frame that would look the same as the last one painted is left out (other
            // animations on the clock can bring it early; the test clock can stand still).
            const int now = idleTime();
            if (idleMovement(m_paintedAt, now, width()) >= kIdleFrameStep / 2) {
                m_paintedAt = now;
                m_canvas->update(mascotPaintRect().translated(-m_canvas->pos()));
            }
        }
        m_idleFrames->skipFramesFor(idleFrameDelay(m_paintedAt, idleTime(), width()));
    });
    m_idleFrames->start();
    connect(WindowActivity::of(this), &WindowActivity::awakeChanged, this, &AiAssistantButton::windowAwake);
    windowAwake(WindowActivity::isAwake(this));

    m_tipTimer->setObjectName(QStringLiteral("mascotTips"));
    m_tipTimer->setSingleShot(true);
    connect(m_tipTimer, &InterfaceTimer::timeout, this, [this] {
        const QStringList& tips = tipTexts();
        const int at = m_chooseTip(int(tips.size()));
        showBubbleTip(tips.value(std::clamp(at, 0, int(tips.size()) - 1)));
        scheduleRandomBubble();
    });
    scheduleRandomBubble();

    connect(this, &QAbstractButton::clicked, this, [this] { onTap(); });
    // Tab order: whatever a page adds later, the mascot stays the last stop.
    qApp->installEventFilter(this);
    adoptParent();
}

AiAssistantButton::~AiAssistantButton()
{
    delete m_canvas;
}

const QStringList& AiAssistantButton::tipTexts()
{
    static const QStringList tips{QStringLiteral("waku waku!"), QStringLiteral("嘿嘿..."),
                                  QStringLiteral("点我聊天~"), QStringLiteral("花生! 🥜")};
    return tips;
}

int AiAssistantButton::sideFor(int windowWidth) { return windowWidth >= 600 ? 64 : 48; }

void AiAssistantButton::setRouter(Router* router) { m_router = router; }

void AiAssistantButton::setHotQuestions(const HotQuestionList& questions) { m_hotQuestions = questions; }

QWidget* AiAssistantButton::canvas() const { return m_canvas; }

void AiAssistantButton::setTipInterval(int ms)
{
    m_tipTimer->setInterval(ms);
    scheduleRandomBubble();
}

void AiAssistantButton::setTipChooser(std::function<int(int)> choose) { m_chooseTip = std::move(choose); }

int AiAssistantButton::idleTime() const
{
    const qint64 run = m_idleRun + (m_idleSince < 0 ? 0 : std::max<qint64>(0, Clock::nowMs() - m_idleSince));
    return int(run % kIdleLoopMs);
}

void AiAssistantButton::windowAwake(bool awake)
{
    const qint64 now = Clock::nowMs();
    if (awake) {
        if (m_idleSince < 0)
            m_idleSince = now;
        return;
    }
    if (m_idleSince >= 0)
        m_idleRun += std::max<qint64>(0, now - m_idleSince);
    m_idleSince = -1;
    // Nothing left to fall due while asleep: the bubble goes with its pending hides.
    delete m_bubbleHides;
    m_bubbleHides = new QObject(this);
    hideBubble();
}

qreal AiAssistantButton::floatOffset() const { return idlePoseAt(idleTime())[0]; }

qreal AiAssistantButton::swayAngle() const { return idlePoseAt(idleTime())[1]; }

qreal AiAssistantButton::breatheScale() const { return idlePoseAt(idleTime())[2]; }

qreal AiAssistantButton::idleMovement(int fromMs, int toMs, int side)
{
    return idlePoseDistance(idlePoseAt(fromMs), idlePoseAt(toMs), side);
}

int AiAssistantButton::idleFrameDelay(int paintedMs, int nowMs, int side)
{
    int in = InterfaceTimer::kFrameMs;
    while (in < kIdleFrameLongestMs && idleMovement(paintedMs, nowMs + in, side) < kIdleFrameStep)
        in += kIdleFrameLookMs;
    return std::min(in, kIdleFrameLongestMs);
}

QRect AiAssistantButton::mascotPaintRect() const
{
    return geometry().adjusted(-kIdleReach, -qCeil(kMaxRise) - kIdleReach, kIdleReach, kIdleReach);
}

QRect AiAssistantButton::bubbleRect() const { return bubbleBox(geometry(), m_bubbleText); }

bool AiAssistantButton::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::ParentChange:
        adoptParent();
        break;
    case QEvent::ZOrderChange:
        // Raised above the page's layers: the canvas follows, just beneath.
        if (m_canvas && m_canvas->parentWidget() == parentWidget())
            m_canvas->stackUnder(this);
        break;
    default:
        break;
    }
    return QAbstractButton::event(e);
}

void AiAssistantButton::adoptParent()
{
    if (m_watchedParent == parentWidget())
        return;
    if (m_watchedParent)
        m_watchedParent->removeEventFilter(this);
    m_watchedParent = parentWidget();
    if (!m_canvas)
        return;
    m_canvas->setParent(m_watchedParent);
    if (!m_watchedParent)
        return;
    m_watchedParent->installEventFilter(this);
    m_canvas->stackUnder(this);
    m_canvas->setVisible(!isHidden());
    place();
}

bool AiAssistantButton::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedParent && event->type() == QEvent::Resize) {
        place();
    } else if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && static_cast<QWidget*>(watched)->window() == window())
            keepLastInTabOrder();
    }
    return QAbstractButton::eventFilter(watched, event);
}

void AiAssistantButton::keepLastInTabOrder()
{
    QWidget* top = window();
    // The last control Tab can reach: helpers that take no keys (the focus ring moves along the
    // chain as the focus moves) are passed over.
    QWidget* last = top->previousInFocusChain();
    while (last && last != top && last != this && !(last->focusPolicy() & Qt::TabFocus))
        last = last->previousInFocusChain();
    if (top != this && last && last != this && last != top)
        QWidget::setTabOrder(last, this);
}

void AiAssistantButton::showEvent(QShowEvent* e)
{
    QAbstractButton::showEvent(e);
    // The first placement, once the window has its size: the bottom of the right rail, where
    // no page reaches (at the middle of the right side it covered buttons and totals on many
    // pages).
    if (!m_positioned && parentWidget()) {
        m_position = startSquare(parentWidget()->size()).topLeft();
        m_positioned = true;
    }
    if (m_canvas && m_canvas->parentWidget()) {
        m_canvas->show();
        m_canvas->stackUnder(this);
    }
    place();
}

QRect AiAssistantButton::startSquare(QSize window)
{
    const int side = sideFor(window.width());
    return QRect(window.width() - side - 12, window.height() - side - 40, side, side);
}

int AiAssistantButton::railWidth(int windowWidth)
{
    // 12 to the window's edge, as the snap leaves it, and as much to the pages.
    return sideFor(windowWidth) + 24;
}

void AiAssistantButton::hideEvent(QHideEvent* e)
{
    QAbstractButton::hideEvent(e);
}

void AiAssistantButton::place()
{
    QWidget* area = parentWidget();
    if (!area)
        return;
    const int side = sideFor(area->width());
    // Not moved by the user yet: it follows the corner as the window changes size, so it stays
    // in the rail.
    if (m_positioned && !m_movedByUser)
        m_position = startSquare(area->size()).topLeft();
    // Limited for drawing only: the stored position stays, so a window that grows again puts
    // the mascot back where it was.
    const QPoint at(qRound(bounded(m_position.x(), 0, area->width() - side)),
                    qRound(bounded(m_position.y(), 60, area->height() - side - 40)));
    setGeometry(QRect(at, QSize(side, side)));
    if (m_canvas)
        m_canvas->setGeometry(geometry().adjusted(-kCanvasSide, -kCanvasTop, kCanvasSide, kCanvasBottom));
}

void AiAssistantButton::paintEvent(QPaintEvent*)
{
    // The canvas beneath paints the mascot; the button adds the keyboard's ring.
    if (!hasFocus())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor ring = AppColors::gold();
    p.setPen(QPen(ring, 1.5, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
}

void AiAssistantButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    m_pressed = true;
    m_dragging = false;
    m_pressAt = e->globalPosition();
    m_lastAt = m_pressAt;
    e->accept();
}

void AiAssistantButton::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_pressed)
        return;
    const QPointF at = e->globalPosition();
    if (!m_dragging) {
        if ((at - m_pressAt).manhattanLength() < QApplication::startDragDistance())
            return;
        m_dragging = true;
    }
    QWidget* area = parentWidget();
    if (!area)
        return;
    const QPointF step = at - m_lastAt;
    m_lastAt = at;
    moveBy(step);
    e->accept();
}

void AiAssistantButton::moveBy(QPointF step)
{
    QWidget* area = parentWidget();
    if (!area)
        return;
    const int side = sideFor(area->width());
    m_movedByUser = true;
    m_position = QPointF(bounded(m_position.x() + step.x(), 0, area->width() - side),
                         bounded(m_position.y() + step.y(), 60, area->height() - side - 40));
    place();
}

void AiAssistantButton::keyPressEvent(QKeyEvent* e)
{
    // Where a mouse drags it, the keys move it: no snap, the user puts it where it helps.
    switch (e->key()) {
    case Qt::Key_Left:
        moveBy({-kKeyStep, 0});
        break;
    case Qt::Key_Right:
        moveBy({kKeyStep, 0});
        break;
    case Qt::Key_Up:
        moveBy({0, -kKeyStep});
        break;
    case Qt::Key_Down:
        moveBy({0, kKeyStep});
        break;
    default:
        QAbstractButton::keyPressEvent(e);
        return;
    }
    e->accept();
}

void AiAssistantButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (!m_pressed || e->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    e->accept();
    if (m_dragging) {
        m_dragging = false;
        snapToEdge();
    } else {
        click();
    }
}

void AiAssistantButton::snapToEdge()
{
    QWidget* area = parentWidget();
    if (!area)
        return;
    const int side = sideFor(area->width());
    const bool right = m_position.x() + side / 2.0 >= area->width() / 2.0;
    m_position.setX(right ? area->width() - side - 12 : 8);
    place();
}

void AiAssistantButton::scheduleRandomBubble() { m_tipTimer->start(); }

void AiAssistantButton::showBubbleTip(const QString& text)
{
    if (isBubbleVisible() || m_chatOpen)
        return;
    showBubble(text, m_tipDurationMs);
}

void AiAssistantButton::showBubble(const QString& text, int ms)
{
    m_bubbleText = text;
    m_bubbleVisible = true;
    if (m_canvas)
        m_canvas->update();
    // Not cancelled by a later bubble: a hide that falls due hides whatever shows.
    QTimer::singleShot(ms, m_bubbleHides, [this] { hideBubble(); });
}

void AiAssistantButton::hideBubble()
{
    if (!m_bubbleVisible)
        return;
    m_bubbleVisible = false;
    if (m_canvas)
        m_canvas->update();
}

void AiAssistantButton::onTap()
{
    if (m_chatOpen)
        return;
    m_expression = nextTibboExpression(m_expression);
    showBubble(tibboBubbleText(m_expression), m_tapBubbleMs);
    spawn(this, openChat());
}

QCoro::Task<> AiAssistantButton::openChat()
{
    QPointer<Router> router = m_router;
    if (m_chatOpen || !router || !router->store())
        co_return;
    // The chat page is the one the route table lists at "/ai-chat".
    const QString chatPath = QStringLiteral("/ai-chat");
    const RouteMatch match = matchRoute(router->routes(), chatPath);
    if (!match.found() || !match.leaf()->build)
        co_return;
    QWidget* page = nullptr;
    try {
        PageContext ctx;
        ctx.store = router->store();
        ctx.router = router;
        ctx.location = chatPath;
        ctx.path = chatPath;
        ctx.extra = QVariant::fromValue(m_hotQuestions);
        page = match.leaf()->build(ctx);
    } catch (...) {
        reportUiError(std::current_exception());
        co_return;
    }
    m_chatOpen = true;
    QPointer<AiAssistantButton> self(this);
    // Until the chat closes: its back arrow, or a navigation that replaces the stack. A push
    // that fails must not leave the mascot deaf to taps.
    try {
        co_await router->pushPageForResult(page);
    } catch (...) {
        reportUiError(std::current_exception());
    }
    if (self)
        self->m_chatOpen = false;
}

#include "moc_ai_assistant_button.cpp"
