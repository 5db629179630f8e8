/*
 * Lets the user crop, turn, flip and tilt a picture, with one state struct in the tool deciding
 * what is shown. The view draws the picture and its frame and turns drags and arrow keys into a
 * new crop, but does not store that crop itself: it emits it as fractions of the turned picture.
 * The tool keeps it and hands the whole state back through refresh(), which the buttons and the
 * slider end in as well. Pointer and key changes both pass through dragged(), so the limits on the
 * frame live there.
 */
#include "features/camera/editor/crop_rotate_tool.h"

#include "features/camera/editor/editor_theme.h"
#include "features/camera/editor/editor_widgets.h"
#include "features/camera/theme/camera_theme.h"
#include "widgets/ui/focus_ring.h"
#include "widgets/ui/kit_accessibility.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {
// In widget pixels, so a handle is as easy to hit on a large picture as on a small one. Corners
// reach further than edges and are tested first.
constexpr qreal kCornerReach = 22;
constexpr qreal kEdgeReach = 12;
constexpr qreal kCornerMark = 18;

QHBoxLayout* barRow(QWidget* bar, int vertical)
{
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, vertical, 12, vertical);
    row->setSpacing(8);
    return row;
}
} // namespace

CropFrameView::CropFrameView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cropFrameView"));
    setMinimumSize(200, 200);
    // Moves must arrive with no button down too, or the cursor could not change over the handles.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setDrawsOwnFocusRing(this); // round the frame, not the whole picture
    setAccessibleName(QStringLiteral("裁剪框"));
    setAccessibleDescription(QStringLiteral("方向键移动，Shift 加方向键调整大小"));
}

void CropFrameView::setPicture(const QImage& picture)
{
    m_picture = picture;
    update();
}

void CropFrameView::setState(const CropRotate& state)
{
    m_state = state;
    update();
}

// Where the turned picture lies in the widget: scaled to fit inside the margins and centred. A
// 4000x3000 picture in a 400x400 room becomes 400x300, with 50 free above and below. Without a
// picture or without room the result is empty, which paintEvent and keyPressEvent test for.
QRectF CropFrameView::boxRect() const
{
    const QSizeF box = turnedSize(m_picture.size(), m_state.quarterTurns);
    const QRectF room = QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin);
    if (box.isEmpty() || room.isEmpty())
        return {};
    const QSizeF fitted = box.scaled(room.size(), Qt::KeepAspectRatio);
    return QRectF(room.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
}

// The crop is kept as fractions of the box, so it survives a resize. With a box at (20, 70) of
// 400x300, a crop of (0.25, 0, 0.5, 1) gives a frame at (120, 70) of 200x300.
QRectF CropFrameView::frameRect() const
{
    const QRectF box = boxRect();
    const QRectF& c = m_state.crop;
    return QRectF(box.x() + c.x() * box.width(), box.y() + c.y() * box.height(), c.width() * box.width(),
                  c.height() * box.height());
}

void CropFrameView::paintEvent(QPaintEvent*)
{
    const CropRotateStyle style = cropRotateStyleOf(this);
    QPainter p(this);
    p.fillRect(rect(), style.background);
    const QRectF box = boxRect();
    if (box.isEmpty())
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    p.save();
    p.setClipRect(box);
    // The box keeps the turned picture's proportions, so the scale taken from its width serves
    // both axes.
    const double scale = box.width() / turnedSize(m_picture.size(), m_state.quarterTurns).width();
    QTransform screen;
    screen.translate(box.x(), box.y());
    screen.scale(scale, scale);
    // The left transform applies first: picture pixels go to box pixels, then to the widget. The
    // clip was set before this, so it stays in widget coordinates and cuts what a tilt pushes
    // outside the box.
    p.setTransform(pictureToBox(m_picture.size(), m_state) * screen);
    p.drawImage(QPointF(0, 0), m_picture);
    p.restore();

    const QRectF frame = frameRect();
    QPainterPath outside;
    outside.addRect(box);
    QPainterPath inside;
    inside.addRect(frame);
    p.fillPath(outside.subtracted(inside), withAlphaF(style.veil, 0.8));

    p.setPen(QPen(withAlphaF(style.frame, 0.55), 1));
    for (int i = 1; i < 3; ++i) {
        const qreal x = frame.left() + frame.width() * i / 3;
        const qreal y = frame.top() + frame.height() * i / 3;
        p.drawLine(QPointF(x, frame.top()), QPointF(x, frame.bottom()));
        p.drawLine(QPointF(frame.left(), y), QPointF(frame.right(), y));
    }
    p.setPen(QPen(style.frame, 1.2));
    p.drawRect(frame);
    p.setPen(QPen(style.frame, 3.5, Qt::SolidLine, Qt::SquareCap));
    // At most half a side, so the marks of two corners do not overlap on a small frame.
    const qreal mark = std::min({kCornerMark, frame.width() / 2, frame.height() / 2});
    for (const QPointF& corner : {frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight()}) {
        const qreal dx = corner.x() == frame.left() ? mark : -mark;
        const qreal dy = corner.y() == frame.top() ? mark : -mark;
        p.drawLine(corner, corner + QPointF(dx, 0));
        p.drawLine(corner, corner + QPointF(0, dy));
    }
    if (hasFocus())
        paintFocusRing(p, frame.adjusted(-8, -8, 8, 8), 6);
}

// Returns the sides a press at pos would drag, as flags, or Move inside the frame, or 0 for
// nothing. With the frame's top left at (100, 50), a press at (115, 60) is 15 and 10 away, both
// within 22, so it takes Left and Top. On a frame so small that both sides are near, left and top
// win. Fixed proportions have no edge handles: a press just inside an edge moves the frame.
int CropFrameView::sidesAt(QPointF pos) const
{
    const QRectF f = frameRect();
    const bool nearLeft = std::abs(pos.x() - f.left()) <= kCornerReach;
    const bool nearRight = std::abs(pos.x() - f.right()) <= kCornerReach;
    const bool nearTop = std::abs(pos.y() - f.top()) <= kCornerReach;
    const bool nearBottom = std::abs(pos.y() - f.bottom()) <= kCornerReach;
    if ((nearLeft || nearRight) && (nearTop || nearBottom))
        return (nearLeft ? Left : Right) | (nearTop ? Top : Bottom);
    if (m_state.ratio == CropRatio::Free) {
        const bool withinX = pos.x() > f.left() && pos.x() < f.right();
        const bool withinY = pos.y() > f.top() && pos.y() < f.bottom();
        if (withinY && std::abs(pos.x() - f.left()) <= kEdgeReach)
            return Left;
        if (withinY && std::abs(pos.x() - f.right()) <= kEdgeReach)
            return Right;
        if (withinX && std::abs(pos.y() - f.top()) <= kEdgeReach)
            return Top;
        if (withinX && std::abs(pos.y() - f.bottom()) <= kEdgeReach)
            return Bottom;
    }
    return f.contains(pos) ? Move : 0;
}

// Works from the frame and point saved at the press, not from the frame now shown, which follows
// each emitted change. So a pointer that overshoots the box and comes back finds the frame where
// it would have been, and rounding does not add up.
QRectF CropFrameView::dragged(QPointF pos) const
{
    const QRectF box = boxRect();
    QRectF r = m_pressFrame;
    const QPointF delta = pos - m_pressAt;
    if (m_sides == Move) {
        r.translate(delta);
        r.moveLeft(std::clamp(r.left(), box.left(), box.right() - r.width()));
        r.moveTop(std::clamp(r.top(), box.top(), box.bottom() - r.height()));
        return r;
    }
    // Lowered to the box when that is smaller than the minimum, so the limits below can still be
    // met.
    const qreal least = std::min<qreal>({qreal(kMinFrame), box.width(), box.height()});
    const std::optional<double> aspect = ratioAspect(m_state.ratio, turnedSize(m_picture.size(), m_state.quarterTurns));
    if (aspect && (m_sides & (Left | Right)) && (m_sides & (Top | Bottom))) {
        // A corner in fixed proportions: the opposite corner stays, the frame keeps its shape.
        const QPointF anchor((m_sides & Left) ? r.right() : r.left(), (m_sides & Top) ? r.bottom() : r.top());
        const QPointF to(std::clamp(pos.x(), box.left(), box.right()), std::clamp(pos.y(), box.top(), box.bottom()));
        const qreal roomX = (m_sides & Left) ? anchor.x() - box.left() : box.right() - anchor.x();
        const qreal roomY = (m_sides & Top) ? anchor.y() - box.top() : box.bottom() - anchor.y();
        // The axis that asks for more width wins, then the room beyond the anchor caps it. With an
        // aspect of 2, the anchor at (100, 100) in a 400x300 box at the origin and the pointer at
        // (260, 220), the axes ask for 160 and 120 * 2 = 240; the room allows min(300, 400), so
        // the frame becomes 240x120.
        qreal width = std::max(std::abs(to.x() - anchor.x()), std::abs(to.y() - anchor.y()) * *aspect);
        width = std::min({width, roomX, roomY * *aspect});
        // Keeps the shorter side at the minimum: for a least of 40, an aspect of 2 needs a width
        // of 80 and an aspect of 0.5 one of 40. Where the room is less than that, the room wins,
        // so the frame does not leave the box.
        width = std::max(width, std::min(least * std::max(1.0, *aspect), std::min(roomX, roomY * *aspect)));
        const qreal height = width / *aspect;
        const qreal left = (m_sides & Left) ? anchor.x() - width : anchor.x();
        const qreal top = (m_sides & Top) ? anchor.y() - height : anchor.y();
        return QRectF(left, top, width, height);
    }
    // Each side moves alone while the opposite one stays, stopping at the box or at the minimum
    // size. A corner in free proportions passes two of these tests, one for each axis. Adding
    // delta keeps the distance between the pointer and the edge it took.
    if (m_sides & Left)
        r.setLeft(std::clamp(r.left() + delta.x(), box.left(), r.right() - least));
    if (m_sides & Right)
        r.setRight(std::clamp(r.right() + delta.x(), r.left() + least, box.right()));
    if (m_sides & Top)
        r.setTop(std::clamp(r.top() + delta.y(), box.top(), r.bottom() - least));
    if (m_sides & Bottom)
        r.setBottom(std::clamp(r.bottom() + delta.y(), r.top() + least, box.bottom()));
    return r;
}

// A button other than the left one leaves m_sides at 0, which mouseMoveEvent reads as no drag
// under way.
void CropFrameView::mousePressEvent(QMouseEvent* event)
{
    m_sides = event->button() == Qt::LeftButton ? sidesAt(event->position()) : 0;
    m_pressAt = event->position();
    m_pressFrame = frameRect();
}

void CropFrameView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_sides) {
        const int sides = sidesAt(event->position());
        const bool diagonal = sides == (Left | Top) || sides == (Right | Bottom);
        const bool antiDiagonal = sides == (Right | Top) || sides == (Left | Bottom);
        setCursor(sides == Move ? Qt::SizeAllCursor
                  : diagonal     ? Qt::SizeFDiagCursor
                  : antiDiagonal ? Qt::SizeBDiagCursor
                  : (sides == Left || sides == Right) ? Qt::SizeHorCursor
                  : (sides == Top || sides == Bottom) ? Qt::SizeVerCursor
                                                      : Qt::ArrowCursor);
        return;
    }
    emitFrame(dragged(event->position()));
}

void CropFrameView::mouseReleaseEvent(QMouseEvent*) { m_sides = 0; }

// The inverse of frameRect(): a frame at (120, 70) of 200x300 in a box at (20, 70) of 400x300
// gives (0.25, 0, 0.5, 1). The box must not be empty, since its sides are divisors.
void CropFrameView::emitFrame(const QRectF& r)
{
    const QRectF box = boxRect();
    Q_EMIT frameChanged(QRectF((r.x() - box.x()) / box.width(), (r.y() - box.y()) / box.height(),
                             r.width() / box.width(), r.height() / box.height()));
}

void CropFrameView::keyPressEvent(QKeyEvent* event)
{
    QPointF step;
    switch (event->key()) {
    case Qt::Key_Left:
        step = {-kKeyStep, 0};
        break;
    case Qt::Key_Right:
        step = {kKeyStep, 0};
        break;
    case Qt::Key_Up:
        step = {0, -kKeyStep};
        break;
    case Qt::Key_Down:
        step = {0, kKeyStep};
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // A running mouse drag keeps its m_pressFrame and m_pressAt, which the lines below would
    // overwrite. Other modifiers are left to the base class.
    if ((modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier) || boxRect().isEmpty() || m_sides) {
        QWidget::keyPressEvent(event);
        return;
    }
    // A key is a short drag: of the whole frame, or of its bottom right corner (its right or
    // bottom edge in free proportions), so it keeps every rule a drag keeps.
    m_pressFrame = frameRect();
    const QPointF corner = m_pressFrame.bottomRight();
    // With the press placed on the corner, delta in dragged() is exactly the step for a move or an
    // edge, while a corner in fixed proportions reads the target point itself.
    m_pressAt = corner;
    QPointF to = corner + step;
    if (modifiers == Qt::NoModifier) {
        m_sides = Move;
    } else if (ratioAspect(m_state.ratio, turnedSize(m_picture.size(), m_state.quarterTurns))) {
        // The corner goes along the frame's diagonal, so the frame grows or shrinks by a step.
        const qreal grow = step.x() + step.y();
        // The longer side changes by one whole step and the other in proportion. For a step of 4,
        // a 200x100 frame becomes 204x102 and a 100x200 one 102x204. Left and up give a negative
        // step and shrink it. The floor of 1 keeps the target right of the top left corner, as
        // dragged() takes distances without their sign.
        const qreal width = std::max<qreal>(1, m_pressFrame.width() + grow * m_pressFrame.width() / std::max(m_pressFrame.width(), m_pressFrame.height()));
        to = m_pressFrame.topLeft() + QPointF(width, width * m_pressFrame.height() / m_pressFrame.width());
        m_sides = Right | Bottom;
    } else {
        m_sides = step.x() != 0 ? int(Right) : int(Bottom);
    }
    const QRectF r = dragged(to);
    // Cleared before emitting, or the next mouse move would carry on as a drag.
    m_sides = 0;
    emitFrame(r);
    event->accept();
}

// `loaded` is the size setRatio() works with; the view measures by the size of `picture` instead.
CropRotateTool::CropRotateTool(const QImage& picture, QSize loaded, const CropRotate& state, QWidget* parent)
    : QWidget(parent), m_loaded(loaded), m_state(state)
{
    setObjectName(QStringLiteral("cropRotateTool"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* top = new EditorBar(this);
    auto* topRow = barRow(top, 8);
    auto* cancel = new EditorButton(EditorButton::Look::Square, QStringLiteral("close"), QStringLiteral("取消"), top);
    cancel->setObjectName(QStringLiteral("cropCancel"));
    connect(cancel, &QAbstractButton::clicked, this, &CropRotateTool::cancelled);
    auto* title = new QLabel(QStringLiteral("裁剪旋转"), top);
    title->setFont(cameraFont(this, 16, QFont::DemiBold));
    auto* done = new EditorButton(EditorButton::Look::Square, QStringLiteral("check"), QStringLiteral("完成"), top);
    done->setObjectName(QStringLiteral("cropDone"));
    // The local button hides the signal of the same name, hence this->.
    connect(done, &QAbstractButton::clicked, this, [this] { Q_EMIT this->done(m_state); });
    topRow->addWidget(cancel);
    topRow->addStretch(1);
    topRow->addWidget(title);
    topRow->addStretch(1);
    topRow->addWidget(done);
    column->addWidget(top);

    m_view = new CropFrameView(this);
    m_view->setPicture(picture);
    connect(m_view, &CropFrameView::frameChanged, this, [this](const QRectF& crop) {
        m_state.crop = crop;
        refresh();
    });
    column->addWidget(m_view, 1);

    auto* bottom = new EditorBar(this);
    auto* bottomColumn = new QVBoxLayout(bottom);
    bottomColumn->setContentsMargins(12, 8, 12, 8);
    bottomColumn->setSpacing(6);
    // The rows are added as flips, tilt, ratios; the options numbers 0, 1 and 2 in the control
    // list below rely on that order.
    m_options = new QStackedWidget(bottom);
    m_options->setFixedHeight(40);

    auto* flips = new QWidget(m_options);
    auto* flipRow = new QHBoxLayout(flips);
    flipRow->setContentsMargins(0, 0, 0, 0);
    flipRow->addStretch(1);
    for (const bool horizontal : {true, false}) {
        auto* b = new EditorButton(EditorButton::Look::Chip, {}, horizontal ? QStringLiteral("水平") : QStringLiteral("垂直"), flips);
        b->setObjectName(horizontal ? QStringLiteral("cropFlipHorizontal") : QStringLiteral("cropFlipVertical"));
        connect(b, &QAbstractButton::clicked, this, [this, horizontal] { flip(horizontal); });
        flipRow->addWidget(b);
    }
    flipRow->addStretch(1);
    m_options->addWidget(flips);

    auto* tilt = new QWidget(m_options);
    auto* tiltRow = new QHBoxLayout(tilt);
    tiltRow->setContentsMargins(24, 0, 24, 0);
    m_tilt = new QSlider(Qt::Horizontal, tilt);
    m_tilt->setObjectName(QStringLiteral("cropTiltSlider"));
    m_tilt->setAccessibleName(QStringLiteral("倾斜"));
    m_tilt->setRange(-int(CropRotate::kMaxTilt), int(CropRotate::kMaxTilt));
    connect(m_tilt, &QSlider::valueChanged, this, [this](int degrees) { setTilt(degrees); });
    m_tiltValue = new QLabel(tilt);
    m_tiltValue->setObjectName(QStringLiteral("cropTiltValue"));
    m_tiltValue->setMinimumWidth(40);
    m_tiltValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    tiltRow->addWidget(m_tilt, 1);
    tiltRow->addWidget(m_tiltValue);
    m_options->addWidget(tilt);

    auto* ratios = new QWidget(m_options);
    auto* ratioRow = new QHBoxLayout(ratios);
    ratioRow->setContentsMargins(0, 0, 0, 0);
    ratioRow->setSpacing(4);
    ratioRow->addStretch(1);
    for (const CropRatio ratio : cropRatios()) {
        auto* b = new EditorButton(EditorButton::Look::Chip, {}, cropRatioLabel(ratio), ratios);
        b->setObjectName(QStringLiteral("cropRatio_") + cropRatioLabel(ratio).replace(u'*', u'x'));
        // Screen readers hear which control the Latin labels belong to.
        b->setAccessibleName(nameWithValue(QStringLiteral("比例"), cropRatioLabel(ratio)));
        b->setCheckable(true);
        // A click toggles a checkable button by itself; refresh() at the end of setRatio() sets
        // the checks again, so clicking the chosen ratio leaves it checked.
        connect(b, &QAbstractButton::clicked, this, [this, ratio] { setRatio(ratio); });
        m_ratioButtons.insert(ratio, b);
        ratioRow->addWidget(b);
    }
    ratioRow->addStretch(1);
    m_options->addWidget(ratios);
    bottomColumn->addWidget(m_options);

    auto* controls = new QHBoxLayout;
    controls->setSpacing(4);
    struct Control {
        QString icon, label, name;
        int options; // the row it shows, or -1: it acts at once
    };
    const QList<Control> list{
        {QStringLiteral("rotate_left"), QStringLiteral("旋转"), QStringLiteral("cropRotate"), -1},
        {QStringLiteral("flip"), QStringLiteral("翻转"), QStringLiteral("cropFlip"), 0},
        {QStringLiteral("straighten"), QStringLiteral("倾斜"), QStringLiteral("cropTilt"), 1},
        {QStringLiteral("aspect_ratio"), QStringLiteral("比例"), QStringLiteral("cropRatio"), 2},
        {QStringLiteral("restart_alt"), QStringLiteral("重置"), QStringLiteral("cropReset"), -1},
    };
    controls->addStretch(1);
    for (const Control& c : list) {
        auto* b = new EditorButton(EditorButton::Look::Tool, c.icon, c.label, bottom);
        b->setObjectName(c.name);
        controls->addWidget(b);
        if (c.options >= 0) {
            // Checked by showOptions(), not by an exclusive group, so Tab reaches each one.
            b->setCheckable(true);
            m_optionButtons << b;
            const int index = c.options;
            connect(b, &QAbstractButton::clicked, this, [this, index] { showOptions(index); });
        } else if (c.name == QStringLiteral("cropRotate")) {
            connect(b, &QAbstractButton::clicked, this, &CropRotateTool::rotateLeft);
        } else {
            // Any entry with options of -1 and a name other than cropRotate ends up here, so a new
            // immediate action needs its own branch.
            connect(b, &QAbstractButton::clicked, this, &CropRotateTool::reset);
        }
    }
    controls->addStretch(1);
    bottomColumn->addLayout(controls);
    column->addWidget(bottom);

    showOptions(2);
    refresh();
}

// The position in m_optionButtons doubles as the row index, so the controls that open a row must
// stay listed in row order.
void CropRotateTool::showOptions(int index)
{
    m_options->setCurrentIndex(index);
    for (int i = 0; i < m_optionButtons.size(); ++i)
        m_optionButtons[i]->setChecked(i == index);
}

void CropRotateTool::rotateLeft()
{
    m_state.rotateLeft();
    refresh();
}

void CropRotateTool::flip(bool horizontal)
{
    if (horizontal)
        m_state.flipHorizontal();
    else
        m_state.flipVertical();
    refresh();
}

void CropRotateTool::setTilt(double degrees)
{
    m_state.setTilt(degrees);
    refresh();
}

void CropRotateTool::setRatio(CropRatio ratio)
{
    m_state.setRatio(ratio, m_loaded);
    refresh();
}

// Also drops the ratio and the tilt, but leaves the options row that is open.
void CropRotateTool::reset()
{
    m_state = CropRotate{};
    refresh();
}

// Pushes m_state out to the view and the controls; each change to the state must be followed by
// this call, as the view holds its own copy.
void CropRotateTool::refresh()
{
    m_view->setState(m_state);
    for (auto it = m_ratioButtons.cbegin(); it != m_ratioButtons.cend(); ++it)
        it.value()->setChecked(it.key() == m_state.ratio);
    // Without the blocker, setValue() would come back through setTilt() with whole degrees and
    // overwrite the state: a tilt of 3.4 would turn into 3.
    const QSignalBlocker quiet(m_tilt);
    m_tilt->setValue(int(std::lround(m_state.tilt)));
    m_tiltValue->setText(QStringLiteral("%1°").arg(std::lround(m_state.tilt)));
}

#include "moc_crop_rotate_tool.cpp"
