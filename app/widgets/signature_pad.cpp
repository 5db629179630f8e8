/*
 * Turns pointer strokes or a typed name into a signature, shows it as it grows and hands it out as
 * Base64 PNG text. The surface feeds points to the controller, which keeps raw strokes for export
 * and, for the screen, a picture of finished ink plus the live segments of the current stroke. The
 * pad adds buttons and, given an earlier signature, shows that first unless ink exists. Signals
 * from the controller repaint the surface and enable the buttons. A stroke runs begin, move, end;
 * its segments join the picture at the end.
 */
#include "widgets/signature_pad.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "core/spawn.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/focus_ring.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QBuffer>
#include <QGestureEvent>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <QScrollPrepareEvent>
#include <QScroller>
#include <QTabletEvent>
#include <QTouchEvent>
#include <QVBoxLayout>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

#include <algorithm>
#include <cmath>

namespace signature {

namespace {

constexpr qreal kMinGap = 1.5;   // closer points add nothing but noise
constexpr qreal kMargin = 16;    // white space around the exported signature
constexpr qreal kMaxWidth = 900; // export limits
constexpr qreal kMaxHeight = 600;

qreal distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

QPointF midpoint(QPointF a, QPointF b)
{
    return (a + b) / 2;
}

} // namespace

// Ink thins as the points spread out, as under a fast pen. A gap of 10 gives 4.5 - 1.2 = 3.3;
// beyond about 24 the width stays at 1.6. The distance is taken to the control point and not to
// the end, so replacing a provisional end leaves the width as it was.
Seg makeSeg(QPointF start, QPointF control, QPointF end)
{
    const qreal width = std::clamp(4.5 - 0.12 * distance(start, control), 1.6, 4.5);
    return {start, control, end, width};
}

// Each kept point but the last starts a quadratic curve that is controlled by the next point and
// ends halfway to the one after; the last curve ends on its own control point, so it is straight.
// Points (0,0), (10,0), (20,0) give one curve from 0 to 15 and one from 10 to 20, both 3.3 wide.
// SignatureController::move() builds the same segments step by step, so change both together or
// the export will differ from the screen.
QList<Seg> buildSegments(const QList<Stroke>& strokes)
{
    QList<Seg> segs;
    for (const Stroke& stroke : strokes) {
        // A single point has no direction and makes no curve, so a mere tap leaves no segment.
        if (stroke.size() < 2)
            continue;
        Stroke kept{stroke.first()};
        for (qsizetype i = 1; i < stroke.size(); ++i) {
            // Measured from the last kept point, not from the previous raw one, so a slow drag
            // still adds up to a kept point.
            if (distance(stroke[i], kept.last()) >= kMinGap)
                kept.append(stroke[i]);
        }
        for (qsizetype j = 0; j + 1 < kept.size(); ++j) {
            const QPointF end =
                j + 2 < kept.size() ? midpoint(kept[j + 1], kept[j + 2]) : kept[j + 1];
            segs.append(makeSeg(kept[j], kept[j + 1], end));
        }
    }
    return segs;
}

// The pen is set again for each segment because the width varies; round caps soften the step
// between neighbouring widths. save() and restore() leave the caller's painter as it was.
void drawSegs(QPainter& painter, const QList<Seg>& segs)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    QPen pen(Qt::black);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    for (const Seg& seg : segs) {
        pen.setWidthF(seg.width);
        painter.setPen(pen);
        QPainterPath path(seg.start);
        path.quadTo(seg.control, seg.end);
        painter.drawPath(path);
    }
    painter.restore();
}

// Fits the ink with its margin into 900 by 600, enlarging small signatures as well as shrinking
// big ones. Ink of 268 by 88 becomes 300 by 120 with margins; the scale is min(3, 5) = 3 and the
// image 900 by 360. Without a segment the result is a null image.
QImage renderSignature(const QList<Stroke>& strokes)
{
    const QList<Seg> segs = buildSegments(strokes);
    if (segs.isEmpty())
        return {};
    // Starting at infinity lets the first point set all four bounds. There is at least one point,
    // since a segment was made.
    qreal minX = qInf(), minY = qInf(), maxX = -qInf(), maxY = -qInf();
    for (const Stroke& stroke : strokes) {
        for (const QPointF& p : stroke) {
            minX = std::min(minX, p.x());
            minY = std::min(minY, p.y());
            maxX = std::max(maxX, p.x());
            maxY = std::max(maxY, p.y());
        }
    }
    const qreal w = maxX - minX + 2 * kMargin;
    const qreal h = maxY - minY + 2 * kMargin;
    const qreal s = std::min(kMaxWidth / w, kMaxHeight / h);
    // The side that touches its limit may come out a hair above it (900.0000000001), which
    // must not round up to an extra pixel.
    auto pixels = [](qreal v) { return std::max(1, int(std::ceil(v - 1e-6))); };
    QImage image(pixels(w * s), pixels(h * s), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The shift is in output pixels, as it is applied outside the scale: a point at minX lands at
    // kMargin * s. Drawing the curves at the final scale keeps them sharp, with no resampling.
    painter.translate(-(minX - kMargin) * s, -(minY - kMargin) * s);
    painter.scale(s, s);
    drawSegs(painter, segs);
    painter.end();
    return image;
}

// Traces the outlines of the glyphs instead of filling them, so a typed name becomes strokes that
// go through the same drawing and export as handwriting. The name is fitted into the middle 84% by
// 70% of the box: for 360 by 200 that is 302.4 by 140. Blank text or an empty box gives no
// strokes.
QList<Stroke> handwrittenStrokes(const QString& name, const QRectF& box)
{
    const QString text = name.simplified();
    if (text.isEmpty() || box.isEmpty())
        return {};
    // A brush face where the system has one (楷体 on Windows); else the serif CJK face, whose
    // strokes end in the wedges of a brush more than the sans face's do.
    QFont font;
    font.setFamilies({QStringLiteral("KaiTi"), QStringLiteral("STKaiti"), QStringLiteral("AR PL UKai CN"),
                      QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Source Han Serif SC"),
                      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("serif")});
    font.setPixelSize(96);
    QPainterPath path;
    path.addText(0, 0, font, text);
    // Leaning forwards and a little uphill, as a hand writes.
    QTransform lean;
    // QTransform applies the call made last first: the text is slanted, then turned.
    lean.rotate(-3);
    lean.shear(-0.22, 0);
    path = lean.map(path);
    const QRectF bounds = path.boundingRect();
    const QRectF room = box.adjusted(box.width() * 0.08, box.height() * 0.15, -box.width() * 0.08, -box.height() * 0.15);
    if (bounds.isEmpty() || room.isEmpty())
        return {};
    // The smaller ratio keeps the proportions of the letters. Read the calls below from the bottom
    // up: centre to the origin, scale, then move to the middle of the room.
    const qreal s = std::min(room.width() / bounds.width(), room.height() / bounds.height());
    QTransform fit;
    fit.translate(room.center().x(), room.center().y());
    fit.scale(s, s);
    fit.translate(-bounds.center().x(), -bounds.center().y());

    QList<Stroke> strokes;
    for (const QPolygonF& outline : path.toSubpathPolygons(fit)) {
        if (outline.size() < 2)
            continue;
        // Long straight edges broken into steps of about 12: the pen thins on them as on a
        // quick line, and thickens in the curves, where the outline's points lie close.
        Stroke stroke{outline.first()};
        for (qsizetype i = 1; i < outline.size(); ++i) {
            const QPointF from = outline[i - 1];
            const QPointF to = outline[i];
            // Rounded down, so the pieces of a split edge are 12 or longer: an edge of 30 becomes
            // two of 15, and one under 24 stays whole.
            const int steps = std::max(1, int(distance(from, to) / 12));
            for (int k = 1; k <= steps; ++k)
                stroke.append(from + (to - from) * (qreal(k) / steps));
        }
        strokes.append(stroke);
    }
    return strokes;
}

// Gives nothing when the strokes make no segment or the PNG cannot be written, so callers need not
// check for ink first.
std::optional<QString> encodeSignature(const QList<Stroke>& strokes)
{
    const QImage image = renderSignature(strokes);
    if (image.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return std::nullopt;
    return QString::fromLatin1(png.toBase64());
}

} // namespace signature

// ---- controller --------------------------------------------------------------------------

using signature::makeSeg;

// Signals on a real change only, and after the field is set, since listeners such as announceInk()
// read hasInk() back.
void SignatureController::setHasInk(bool value)
{
    if (hasInk_ == value)
        return;
    hasInk_ = value;
    Q_EMIT hasInkChanged(value);
}

// Adds a point but no segment, as a curve needs a second point from move(). live_ is emptied here,
// so the previous stroke must have been baked by end(); SignatureSurface sees to that by ending
// one stroke before it starts another.
void SignatureController::begin(QPointF point)
{
    live_.clear();
    strokes_.append(signature::Stroke{point});
    setHasInk(true);
    Q_EMIT changed();
}

// Replaces the whole signature and bakes it at once, with no live part. Strokes too short to draw
// leave no picture, while hasInk depends only on whether the list is empty.
void SignatureController::setStrokes(const QList<signature::Stroke>& strokes)
{
    strokes_ = strokes;
    live_.clear();
    const QList<signature::Seg> segs = signature::buildSegments(strokes_);
    if (segs.isEmpty()) {
        baked_.reset();
    } else {
        // The inner block ends the painter, which completes the recording, before the picture is
        // handed over.
        auto picture = std::make_unique<QPicture>();
        {
            QPainter painter(picture.get());
            signature::drawSegs(painter, segs);
        }
        baked_ = std::move(picture);
    }
    setHasInk(!strokes_.isEmpty());
    Q_EMIT changed();
}

// Extends the last stroke. Given A, B and C in turn, B adds a straight A-B; C replaces it with a
// curve from A by way of B to the middle of B and C, then adds a straight B-C that is provisional
// in turn.
void SignatureController::move(QPointF point)
{
    // The ink may be cleared while the pointer is still down; the next move then starts a new
    // stroke.
    if (strokes_.isEmpty()) {
        begin(point);
        return;
    }
    signature::Stroke& stroke = strokes_.last();
    if (stroke.isEmpty()) {
        stroke.append(point);
        Q_EMIT changed();
        return;
    }
    // The same limit as kMinGap in buildSegments(). They must match, or the export would drop
    // points that the screen shows.
    if (std::hypot(point.x() - stroke.last().x(), point.y() - stroke.last().y()) < 1.5)
        return;
    stroke.append(point);
    const qsizetype n = stroke.size();
    // An empty live_ means that the earlier tail is already baked and can no longer be replaced.
    if (n >= 3 && !live_.isEmpty()) {
        // The previous tail was provisional; now that the next point is known it ends halfway.
        live_.removeLast();
        live_.append(makeSeg(stroke[n - 3], stroke[n - 2], (stroke[n - 2] + point) / 2));
    }
    if (n >= 2)
        live_.append(makeSeg(stroke[n - 2], point, point));
    Q_EMIT changed();
}

// Records the old picture and the live segments into a new one, so paintEvent() needs no list of
// finished segments. strokes_ stays as it is, since the export reads the points and not the
// picture. After a tap nothing is live and nothing changes.
void SignatureController::end()
{
    if (live_.isEmpty())
        return;
    auto picture = std::make_unique<QPicture>();
    {
        QPainter painter(picture.get());
        if (baked_)
            painter.drawPicture(0, 0, *baked_);
        signature::drawSegs(painter, live_);
    }
    baked_ = std::move(picture);
    live_.clear();
    Q_EMIT changed();
}

// The fields are emptied before the signals go out, so slots that read the controller see the
// cleared state.
void SignatureController::clear()
{
    baked_.reset();
    live_.clear();
    strokes_.clear();
    setHasInk(false);
    Q_EMIT changed();
}

// ---- look --------------------------------------------------------------------------------

namespace {

// The half-pixel inset puts the 1-wide border on pixel centres, where it stays sharp and is not
// cut off at the widget's edge.
void paintWhiteBox(QPainter& painter, const QRectF& rect)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppColors::border(), 1));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

// The pad's buttons: an icon glyph and a label, coloured from the palette when painted.
class PadButton : public QAbstractButton {
public:
    enum class Kind { Filled, Tonal, Text };
    struct Metrics {
        int iconSize;
        int textPx;
        QSize padding; // horizontal, vertical
    };
    // The buttons of the saved face and the reuse button.
    static constexpr Metrics kSmall{14, 12, {12, 8}};

    PadButton(Kind kind, const QString& icon, const QString& text, Metrics metrics,
              QWidget* parent)
        : QAbstractButton(parent), kind_(kind), icon_(icon), m_(metrics)
    {
        setText(text);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // WA_Hover repaints the button when the mouse enters or leaves, which the hover veil in
        // paintEvent() depends on.
        setAttribute(Qt::WA_Hover);
    }

    // Icon, gap and label plus padding on both sides: with kSmall, 14 + 6 + label + 24 wide, and
    // 16 more than the taller of icon and font in height. It must use the same font and gap as
    // paintEvent(), or the label would be cut off or sit off centre.
    QSize sizeHint() const override
    {
        const QFontMetrics fm(labelFont());
        const int w = m_.iconSize + kGap + fm.horizontalAdvance(text()) + 2 * m_.padding.width();
        const int h = std::max(m_.iconSize, fm.height()) + 2 * m_.padding.height();
        return {w, h};
    }
    // Equal to the size hint, so that a layout does not squeeze the label.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Read at paint time, so a palette switch recolours the pad at once.
        QColor fill = Qt::transparent;
        QColor fg = AppColors::text2();
        if (kind_ == Kind::Filled) {
            fill = AppColors::gold();
            fg = AppColors::bg();
        } else if (kind_ == Kind::Tonal) {
            fill = AppColors::surface();
            fg = AppColors::gold();
        }
        if (!isEnabled()) { // as the theme draws disabled buttons
            // A Text button has no box when enabled and gets none when disabled.
            if (kind_ != Kind::Text) {
                fill = AppColors::text();
                fill.setAlphaF(0.12);
            }
            fg = AppColors::text();
            fg.setAlphaF(0.38);
        }
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (fill.alpha() > 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawRoundedRect(box, 8, 8);
        }
        // A faint layer of the text colour marks hover (0.08) and press (0.16); a disabled button
        // gets none.
        if (isEnabled() && (underMouse() || isDown())) {
            QColor veil = fg;
            veil.setAlphaF(isDown() ? 0.16 : 0.08);
            painter.setPen(Qt::NoPen);
            painter.setBrush(veil);
            painter.drawRoundedRect(box, 8, 8);
        }

        const QFont font = labelFont();
        const QFontMetrics fm(font);
        const int contentW = m_.iconSize + kGap + fm.horizontalAdvance(text());
        const int x = (width() - contentW) / 2;
        const QRectF iconBox(x, (height() - m_.iconSize) / 2.0, m_.iconSize, m_.iconSize);
        AppIcons::paint(painter, iconBox, icon_, fg);
        painter.setPen(fg);
        painter.setFont(font);
        painter.drawText(QRect(x + m_.iconSize + kGap, 0, width(), height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    static constexpr int kGap = 6;
    QFont labelFont() const { return appFont(m_.textPx, QFont::DemiBold); }

    Kind kind_;
    QString icon_;
    Metrics m_;
};

// The last saved signature, fitted inside a white box.
class SavedSignatureView : public QWidget {
public:
    // offerLast() starts it with a null image, which paints as an empty box until
    // showSavedSignature() supplies the real one. It also finds this widget by its object name, so
    // the name must stay the same in both places.
    SavedSignatureView(QImage image, QWidget* parent) : QWidget(parent), image_(std::move(image))
    {
        setFixedHeight(160);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(QStringLiteral("历史签名"));
        setObjectName(QStringLiteral("savedSignature"));
    }
    void setImage(QImage image)
    {
        image_ = std::move(image);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paintWhiteBox(painter, rect());
        if (image_.isNull())
            return;
        // The image is fitted inside the border with its proportions kept: 900 by 360 in an area
        // of 358 by 158 becomes 358 by 143.2, centred.
        const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
        QSizeF size = image_.size();
        size.scale(area.size(), Qt::KeepAspectRatio);
        const QRectF target(area.center() - QPointF(size.width(), size.height()) / 2, size);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image_);
    }

private:
    QImage image_;
};

// Runs on a worker thread, so it must not touch widgets. Bytes that are not an image give a null
// QImage, and the box stays empty.
QImage decodeSavedSignature(QByteArray bytes)
{
    return QImage::fromData(bytes);
}

// The saved signature comes from the server: decoded on a worker, shown when it is done.
QCoro::Task<void> showSavedSignature(QPointer<SavedSignatureView> view, QByteArray bytes)
{
    // The event loop goes on during the wait, so setLastSignature() may delete the view meanwhile;
    // the QPointer is then null and the image is dropped. Both parameters are taken by value
    // because the coroutine can outlive the caller's variables.
    const QImage image = co_await QtConcurrent::run(&decodeSavedSignature, bytes);
    if (view)
        view->setImage(image);
}

QString inkState(bool hasInk)
{
    return hasInk ? QStringLiteral("已签名") : QStringLiteral("未签名");
}

// The drawing surface is a canvas for assistive tools, not a generic client area; its value
// says whether it holds a signature.
class SurfaceAccessible : public QAccessibleWidget {
public:
    SurfaceAccessible(QWidget* w, SignatureController* controller)
        : QAccessibleWidget(w, QAccessible::Canvas), controller_(controller)
    {
    }
    // The value is worked out on each query, so it follows the ink. The QPointer covers a
    // controller that is already gone.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value && controller_)
            return inkState(controller_->hasInk());
        return QAccessibleWidget::text(t);
    }

private:
    QPointer<SignatureController> controller_;
};

// Qt asks installed factories with a class name and an object; null means that this one does not
// handle it and lets Qt look further. The string must match the class name of SignatureSurface.
QAccessibleInterface* surfaceAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("SignatureSurface") && object && object->isWidgetType())
        if (auto* surface = qobject_cast<SignatureSurface*>(object))
            return new SurfaceAccessible(surface, surface->controller());
    return nullptr;
}

} // namespace

// ---- surface -----------------------------------------------------------------------------

SignatureSurface::SignatureSurface(SignatureController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller)
{
    // A static initialiser runs once per process, so further surfaces do not install the factory
    // again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(surfaceAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("signatureSurface"));
    setAccessibleName(QStringLiteral("签名板"));
    setAccessibleDescription(
        QStringLiteral("用鼠标、手写笔或手指在框内签名；也可以用键盘输入姓名，按回车确认签名"));
    setFocusPolicy(Qt::StrongFocus);
    setDrawsOwnFocusRing(this); // inside its rounded box
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setFixedHeight(200);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::CrossCursor);
    // Claim pans so that a scroll area around the pad does not move while the user signs.
    grabGesture(Qt::PanGesture);
    grabGesture(Qt::SwipeGesture);
    connect(controller_, &SignatureController::changed, this, qOverload<>(&QWidget::update));
    // writing_ is set while setTypedName() runs. Without that check, deleting the letter of " a"
    // would leave no ink and so wipe the space still held in typed_.
    connect(controller_, &SignatureController::hasInkChanged, this, [this](bool hasInk) {
        // Cleared, the typed name goes with the ink.
        if (!hasInk && !writing_)
            typed_.clear();
        announceInk();
    });
}

// Reports the new value in the same words that SurfaceAccessible gives when asked.
void SignatureSurface::announceInk()
{
    QAccessibleValueChangeEvent changed(this, inkState(controller_->hasInk()));
    QAccessible::updateAccessibility(&changed);
}

// Redraws the whole name on each change, since a further letter can alter the scale of the rest;
// hand-drawn ink is replaced as well. writing_ spans the call because setStrokes() signals before
// it returns.
void SignatureSurface::setTypedName(const QString& name)
{
    typed_ = name;
    writing_ = true;
    controller_->setStrokes(signature::handwrittenStrokes(name, QRectF(rect())));
    writing_ = false;
}

void SignatureSurface::keyPressEvent(QKeyEvent* event)
{
    // Shift and the keypad flag are masked out, so capitals and keypad digits count as plain
    // typing, while Ctrl or Alt combinations go on to the base class.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (mods == Qt::NoModifier && controller_->hasInk()) {
            // A held Enter repeats; the repeats are consumed but confirm nothing further.
            if (!event->isAutoRepeat())
                Q_EMIT confirmRequested();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Backspace:
        // typed_ is empty after drawing by hand, so Backspace then leaves the ink alone and passes
        // on.
        if (mods == Qt::NoModifier && !typed_.isEmpty()) {
            setTypedName(typed_.chopped(1));
            event->accept();
            return;
        }
        break;
    case Qt::Key_Escape:
        break; // the page's back
    default: {
        const QString text = event->text();
        const bool printable = !text.isEmpty()
                               && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isPrint(); });
        if (mods == Qt::NoModifier && printable) {
            setTypedName(typed_ + text);
            event->accept();
            return;
        }
        break;
    }
    }
    QWidget::keyPressEvent(event);
}

// Text composed with an input method, such as Chinese, arrives here rather than as key presses.
// Just the committed text is used; a string still being composed is not drawn.
void SignatureSurface::inputMethodEvent(QInputMethodEvent* event)
{
    if (!event->commitString().isEmpty())
        setTypedName(typed_ + event->commitString());
    event->accept();
}

QVariant SignatureSurface::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return true;
    // There is no text cursor, so a small rectangle in the middle tells the input method where its
    // candidate window belongs.
    case Qt::ImCursorRectangle:
        return QRect(width() / 2, height() / 2, 1, 20);
    case Qt::ImHints:
        return int(Qt::ImhNoPredictiveText);
    default:
        return QWidget::inputMethodQuery(query);
    }
}

QSize SignatureSurface::sizeHint() const
{
    return {360, 200};
}

// The height repeats the fixed 200 from the constructor; change them together.
QSize SignatureSurface::minimumSizeHint() const
{
    return {120, 200};
}

// Pointer events are taken here, before QWidget would pass them to its separate handlers, and
// accepted so that parents do not get them. Cases that break still reach the base class.
bool SignatureSurface::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // A quick second press comes as a double click and not as a press; left out, that stroke would
    // be lost.
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        handlePointer(static_cast<QPointerEvent*>(event));
        event->accept();
        return true;
    case QEvent::TouchCancel:
        // No release follows a cancelled touch, so the stroke is closed here and its ink so far is
        // kept. pointerUp() takes the id by value, so it can reset active_ while being given
        // *active_.
        if (active_ && active_->device == static_cast<QPointerEvent*>(event)->device())
            pointerUp(*active_);
        event->accept();
        return true;
    case QEvent::Gesture:
        static_cast<QGestureEvent*>(event)->accept();
        return true;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        update(); // the ring
        break;
    case QEvent::Hide:
        // A hidden widget may not get the release; without this the pointer would stay active and
        // block the others.
        if (active_)
            pointerUp(*active_);
        break;
    case QEvent::Show:
    case QEvent::ParentChange:
        watchScrollingAncestors();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

// Gives each pointer an id made of its device and a number: -1 for the mouse, -2 for the pen, the
// point's own id for a finger. The three pointer methods compare these ids so that one pointer at
// a time draws.
void SignatureSurface::handlePointer(QPointerEvent* event)
{
    const QInputDevice* device = event->device();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton)
            pointerDown({device, -1}, me->position());
        return;
    }
    case QEvent::MouseMove:
        pointerMove({device, -1}, static_cast<QMouseEvent*>(event)->position());
        return;
    case QEvent::MouseButtonRelease:
        // Releasing another button during a stroke does not end it.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            pointerUp({device, -1});
        return;
    case QEvent::TabletPress:
        pointerDown({device, -2}, static_cast<QTabletEvent*>(event)->position());
        return;
    case QEvent::TabletMove:
        pointerMove({device, -2}, static_cast<QTabletEvent*>(event)->position());
        return;
    case QEvent::TabletRelease:
        pointerUp({device, -2});
        return;
    default:
        break;
    }
    // Touch: every finger is its own pointer; only the first one down draws.
    for (const QEventPoint& point : event->points()) {
        const PointerId id{device, point.id()};
        switch (point.state()) {
        case QEventPoint::Pressed:
            pointerDown(id, point.position());
            break;
        case QEventPoint::Updated:
            pointerMove(id, point.position());
            break;
        case QEventPoint::Released:
            pointerUp(id);
            break;
        default:
            break;
        }
    }
}

void SignatureSurface::pointerDown(PointerId id, QPointF pos)
{
    // A press from the pointer already drawing means its release was lost (the window lost
    // the grab): finish that stroke rather than ignore this pointer for good.
    if (active_ && *active_ == id)
        pointerUp(id);
    // Another pointer is drawing. This one is ignored until it presses again, as its moves and
    // release do not match active_.
    if (active_)
        return;
    active_ = id;
    typed_.clear(); // the hand takes over from the keys
    controller_->begin(pos);
}

// Moves without a press, such as a hovering pen, find no active_ and draw nothing.
void SignatureSurface::pointerMove(PointerId id, QPointF pos)
{
    if (active_ && *active_ == id)
        controller_->move(pos);
}

void SignatureSurface::pointerUp(PointerId id)
{
    if (!active_ || !(*active_ == id))
        return;
    active_.reset();
    controller_->end();
}

// Runs on each show and parent change, as the ancestors may differ by then. watched_ keeps a
// widget from being added twice.
void SignatureSurface::watchScrollingAncestors()
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (!watched_.contains(w)) {
            w->installEventFilter(this);
            watched_.append(w);
        }
    }
}

// A hidden surface, as when the saved signature is shown, refuses nothing. For a start inside the
// surface, ignoring the event turns the scroller down, and returning true keeps the target from
// handling it and accepting after all.
bool SignatureSurface::eventFilter(QObject* watched, QEvent* event)
{
    // A kinetic scroller asks its target before it starts; refuse when the drag starts on
    // the surface, so signing never scrolls the page.
    if (event->type() == QEvent::ScrollPrepare && watched->isWidgetType() && isVisible()) {
        auto* prepare = static_cast<QScrollPrepareEvent*>(event);
        auto* target = static_cast<QWidget*>(watched);
        QPointF start = prepare->startPos();
        if (auto* area = qobject_cast<QAbstractScrollArea*>(target))
            start = area->viewport()->mapTo(area, start); // the scroller reports viewport
                                                          // coordinates for a scroll area
        if (rect().contains(mapFrom(target, start.toPoint()))) {
            prepare->ignore();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Finished ink is drawn first and the live stroke over it. The clip lies 1 inside the box, with
// radius 7 instead of 8, so ink does not cover the border; it is lifted for the focus ring, which
// is given the full rectangle.
void SignatureSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintWhiteBox(painter, rect());
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
    painter.setClipPath(clip);
    if (const QPicture* baked = controller_->bakedPicture())
        painter.drawPicture(0, 0, *baked);
    signature::drawSegs(painter, controller_->liveSegments());
    if (hasFocus()) {
        painter.setClipping(false);
        paintFocusRing(painter, QRectF(rect()), 8, 1);
    }
}

// ---- pad ---------------------------------------------------------------------------------

SignaturePad::SignaturePad(const QString& lastSignature, QWidget* parent)
    : QWidget(parent), last_(lastSignature), controller_(new SignatureController(this))
{
    setObjectName(QStringLiteral("signaturePad"));
    // Only the face shown takes room, so the pad is as tall as what it shows.
    auto* faces = new QVBoxLayout(this);
    faces->setContentsMargins(0, 0, 0, 0);
    // Must be built before offerLast(), which puts its button into this face.
    drawingFace_ = buildDrawingFace();
    faces->addWidget(drawingFace_);
    offerLast();
}

void SignaturePad::setLastSignature(const QString& lastSignature)
{
    // The same text again changes nothing, so a user who went on to the drawing face is not sent
    // back to the saved one.
    if (lastSignature == last_)
        return;
    last_ = lastSignature;
    // Deleting the widgets also takes them out of their layouts, and a decode still running finds
    // its view gone. The pointers must be nulled, since offerLast() sets them only when it has
    // something to offer.
    delete savedFace_;
    savedFace_ = nullptr;
    delete drawingReuse_;
    drawingReuse_ = nullptr;
    showSaved_ = false;
    offerLast();
}

// Adds the reuse button to the drawing face first, then the saved face if the text decodes.
// Earlier ones must be removed before the call, as in setLastSignature(), or they would be
// doubled.
void SignaturePad::offerLast()
{
    if (last_.isEmpty()) {
        drawingFace_->show();
        return;
    }
    auto* reuse = new PadButton(PadButton::Kind::Tonal, QStringLiteral("history"), QStringLiteral("使用历史签名"),
                                PadButton::kSmall, drawingFace_);
    reuse->setObjectName(QStringLiteral("reuseButton"));
    // Relies on buildDrawingFace() using a QVBoxLayout; index 0 is above the surface.
    static_cast<QVBoxLayout*>(drawingFace_->layout())->insertWidget(0, reuse, 0, Qt::AlignLeft);
    connect(reuse, &QAbstractButton::clicked, this, &SignaturePad::askReuse);
    reuse->show(); // a pad already on screen shows no new child by itself
    drawingReuse_ = reuse;

    // Strict decoding: text that is not valid Base64 yields no bytes, and then no saved face is
    // built.
    const auto decoded = QByteArray::fromBase64Encoding(last_.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return;
    savedFace_ = buildSavedFace(QImage());
    // The search is for a plain QWidget and the name settles the type, because the view class has
    // no Q_OBJECT that a qobject_cast could use.
    auto* view = static_cast<SavedSignatureView*>(savedFace_->findChild<QWidget*>(QStringLiteral("savedSignature")));
    spawn(view, showSavedSignature(view, *decoded));
    layout()->addWidget(savedFace_);
    // Ink means the user chose to draw: their drawing stays in view.
    showSaved_ = !controller_->hasInk();
    savedFace_->setVisible(showSaved_);
    drawingFace_->setVisible(!showSaved_);
}

QWidget* SignaturePad::buildSavedFace(const QImage& image)
{
    auto* face = new QWidget(this);
    face->setObjectName(QStringLiteral("savedFace"));
    auto* column = new QVBoxLayout(face);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new SavedSignatureView(image, face));
    auto* row = new QHBoxLayout;
    auto* redo = new PadButton(PadButton::Kind::Tonal, QStringLiteral("edit"),
                               QStringLiteral("重新签名"), PadButton::kSmall, face);
    redo->setObjectName(QStringLiteral("redoButton"));
    auto* reuse = new PadButton(PadButton::Kind::Filled, QStringLiteral("check"),
                                QStringLiteral("使用历史签名"), PadButton::kSmall, face);
    reuse->setObjectName(QStringLiteral("reuseButton"));
    row->addStretch(1);
    row->addWidget(redo);
    row->addStretch(1);
    row->addWidget(reuse);
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
    // Redo just switches faces, while reuse shares askReuse() with the button on the drawing face,
    // so both ask first.
    connect(redo, &QAbstractButton::clicked, this, &SignaturePad::showDrawingFace);
    connect(reuse, &QAbstractButton::clicked, this, &SignaturePad::askReuse);
    return face;
}

QWidget* SignaturePad::buildDrawingFace()
{
    auto* face = new QWidget(this);
    face->setObjectName(QStringLiteral("drawingFace"));
    auto* column = new QVBoxLayout(face);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* surface = new SignatureSurface(controller_, face);
    column->addWidget(surface);
    auto* row = new QHBoxLayout;
    auto* clear = new PadButton(PadButton::Kind::Text, QStringLiteral("undo"),
                                QStringLiteral("清除"), {16, 14, {12, 8}}, face);
    clear->setObjectName(QStringLiteral("clearButton"));
    auto* confirm = new PadButton(PadButton::Kind::Filled, QStringLiteral("check"),
                                  QStringLiteral("确认签名"), {16, 14, {20, 10}}, face);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    // Disabled by hand, since hasInkChanged comes only on a change and none has come yet.
    clear->setEnabled(false);
    confirm->setEnabled(false);
    row->addWidget(clear);
    row->addStretch(1);
    row->addWidget(confirm);
    column->addLayout(row);
    column->addStretch(1);
    connect(controller_, &SignatureController::hasInkChanged, clear, &QWidget::setEnabled);
    connect(controller_, &SignatureController::hasInkChanged, confirm, &QWidget::setEnabled);
    connect(clear, &QAbstractButton::clicked, controller_, &SignatureController::clear);
    // The button and the surface's Enter key end in the same slot, so both export alike.
    connect(confirm, &QAbstractButton::clicked, this, &SignaturePad::confirmDrawn);
    connect(surface, &SignatureSurface::confirmRequested, this, &SignaturePad::confirmDrawn);
    return face;
}

// Connected to the redo button, which sits on the saved face, so savedFace_ exists here.
void SignaturePad::showDrawingFace()
{
    showSaved_ = false;
    savedFace_->hide();
    drawingFace_->show();
}

// A lone tap counts as ink yet makes no segment; encodeSignature() then gives nothing and saved is
// not emitted. The strokes stay in place after saving.
void SignaturePad::confirmDrawn()
{
    if (std::optional<QString> png = signature::encodeSignature(controller_->strokes()))
        Q_EMIT saved(*png);
}

void SignaturePad::askReuse()
{
    // The two buttons carry false and true, which the callback below receives as the answer.
    auto* dialog = new ModalDialog;
    dialog->setTitle(QStringLiteral("确认使用历史签名"));
    auto* title = new QLabel(QStringLiteral("确认使用历史签名"), dialog->panel());
    title->setFont(appFont(15, QFont::DemiBold));
    title->setProperty("fg", QStringLiteral("text"));
    auto* text = new QLabel(QStringLiteral("将使用上次保存的签名提交审批"), dialog->panel());
    text->setFont(appFont(13));
    text->setProperty("fg", QStringLiteral("text2"));
    text->setWordWrap(true);
    dialog->body()->addWidget(title);
    dialog->body()->addWidget(text);
    dialog->addButton(QStringLiteral("取消"), QVariant(false));
    dialog->setDefaultButton(dialog->addButton(QStringLiteral("确认"), QVariant(true)));
    // The stored text goes out as it came in: re-encoding could change the bytes.
    spawn(this, showOverlay(this, dialog), [this](std::optional<QVariant> answer) {
        // An empty answer counts as a no, like the false of the cancel button. last_ is read when
        // the answer comes, not when the question is put.
        if (answer && answer->toBool())
            Q_EMIT saved(last_);
    });
}

#include "moc_signature_pad.cpp"
