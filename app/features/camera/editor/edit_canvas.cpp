/*
 * Shows the edited picture scaled into the widget and turns mouse input into view movement or into
 * tool signals in picture units. A new picture or edit state goes through rerender, which draws at
 * once or hands the work to a worker; painting then only scales the cached result. The pending
 * stroke and the live texts are laid over it at paint time, so changing them needs no render. One
 * transform, from units through the edited picture to the widget, places them and, inverted, reads
 * mouse positions, so drawing and input agree whatever the zoom and pan.
 */
#include "features/camera/editor/edit_canvas.h"

#include "features/camera/editor/editor_theme.h"
#include "features/camera/editor/image_editor.h"

#include "core/spawn.h"

#include <QCoro/QCoroFuture>
#include <QMouseEvent>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

EditCanvas::EditCanvas(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("editCanvas"));
    setMinimumSize(200, 200);
    setCursor(Qt::CrossCursor);
}

void EditCanvas::setPicture(const QImage& picture)
{
    m_picture = picture;
    rerender();
}

void EditCanvas::setState(const EditState& state, bool withTexts)
{
    m_state = state;
    m_withTexts = withTexts;
    rerender();
}

namespace {
// Above this many pixels, pixelate and blur are drawn on a worker.
constexpr qint64 kWorkerPixels = 1'000'000;

QImage renderDisplay(QImage picture, EditState state) { return renderEdited(picture, state, ImageEditor::kDisplaySide); }

bool obscures(const EditState& state)
{
    return std::any_of(state.strokes.cbegin(), state.strokes.cend(), [](const PaintStroke& s) {
        return s.mode == PaintMode::Pixelate || s.mode == PaintMode::Blur;
    });
}
} // namespace

void EditCanvas::rerender()
{
    EditState shown = m_state;
    if (!m_withTexts)
        shown.texts.clear();
    // Counted for renders drawn at once too, so that a worker result still on its way becomes
    // stale and cannot replace the newer picture.
    ++m_generation;
    // The first render is drawn at once even when it is slow, because until then there is nothing
    // to show.
    if (!m_rendered.isNull() && obscures(shown) && qint64(m_picture.width()) * m_picture.height() > kWorkerPixels) {
        spawn(this, renderOnWorker(std::move(shown)));
        return;
    }
    m_rendered = renderEdited(m_picture, shown, ImageEditor::kDisplaySide);
    update();
}

QCoro::Task<void> EditCanvas::renderOnWorker(EditState shown)
{
    QPointer<EditCanvas> self(this);
    // Kept from before the wait: m_generation may have moved on by the time the worker is back.
    const quint64 generation = m_generation;
    ++m_rendering;
    const QImage rendered = co_await QtConcurrent::run(renderDisplay, m_picture, std::move(shown));
    if (!self)
        co_return;
    // Counted down before the check for staleness; otherwise a dropped render would leave
    // isRendering() true for good.
    --m_rendering;
    // The picture shown meanwhile stays until the latest render is back.
    if (generation != m_generation)
        co_return;
    m_rendered = rendered;
    update();
}

void EditCanvas::setPending(const std::optional<PaintStroke>& stroke)
{
    m_pending = stroke;
    update();
}

void EditCanvas::setLiveTexts(const QList<TextLayer>& texts, int selected)
{
    m_live = texts;
    m_selected = selected;
    update();
}

QRectF EditCanvas::shownRect() const
{
    if (m_rendered.isNull())
        return {};
    const QRectF room = QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin);
    // In an 832 × 632 widget the room is 800 × 600, so a 1600 × 900 render fits as 800 × 450 and,
    // without pan, starts at (16, 91).
    const QSizeF fitted = QSizeF(m_rendered.size()).scaled(room.size(), Qt::KeepAspectRatio) * m_zoom;
    return QRectF(room.center() + m_pan - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
}

QTransform EditCanvas::toScreen() const
{
    const QRectF shown = shownRect();
    if (shown.isEmpty())
        return {};
    QTransform toWidget;
    toWidget.translate(shown.x(), shown.y());
    toWidget.scale(shown.width() / m_rendered.width(), shown.height() / m_rendered.height());
    // Qt applies the left factor first: units to rendered pixels, then those to the widget.
    return unitsToEdited(m_picture.size(), m_state.cropRotate, m_rendered.size()) * toWidget;
}

QPointF EditCanvas::toUnits(QPointF screen) const { return toScreen().inverted().map(screen); }

// The determinant is the scale of areas, so its root is the scale of lengths; a flip makes it
// negative, hence the absolute value.
double EditCanvas::unitPixels() const { return std::sqrt(std::abs(toScreen().determinant())); }

void EditCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), paintStyleOf(this).background);
    const QRectF shown = shownRect();
    if (shown.isEmpty())
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(shown, m_rendered);
    p.setClipRect(shown);
    const QTransform screen = toScreen();
    if (m_pending) {
        PaintStroke shape = *m_pending;
        // On the empty layer below, an eraser would have nothing to clear and a blur no picture to
        // soften, so a grey line stands in. Only the copy changes; m_pending keeps its mode.
        if (shape.mode == PaintMode::Pixelate || shape.mode == PaintMode::Blur || shape.mode == PaintMode::Eraser) {
            // Where the brush has passed; the effect shows once the stroke is done.
            shape.mode = PaintMode::Free;
            shape.color = QColor(128, 128, 128);
            shape.opacity = 0.5;
        }
        QImage layer(size(), QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        drawStrokes(layer, {shape}, screen);
        p.drawImage(0, 0, layer);
    }
    for (int i = 0; i < m_live.size(); ++i) {
        drawText(p, m_live[i], screen);
        if (i != m_selected)
            continue;
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(paintStyleOf(this).activeMode, 1.5, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        // The corners are mapped instead of the painter, which keeps the dashed pen 1.5 wide at
        // any zoom.
        p.drawPolygon(screen.map(textPlacement(m_live[i]).map(QPolygonF(textBox(m_live[i])))));
        p.restore();
    }
}

void EditCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_viewMoves) {
        // Keeps the press position less the pan: with a pan of (10, 0) and a press at (100, 50)
        // this is (90, 50), and a move to (120, 50) gives a pan of (30, 0).
        m_panFrom = event->position() - m_pan;
        return;
    }
    m_pressing = true;
    Q_EMIT pressed(toUnits(event->position()));
}

void EditCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (m_panFrom) {
        m_pan = event->position() - *m_panFrom;
        update();
        return;
    }
    if (m_pressing)
        Q_EMIT dragged(toUnits(event->position()));
}

void EditCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_panFrom) {
        m_panFrom.reset();
        return;
    }
    if (!m_pressing)
        return;
    m_pressing = false;
    Q_EMIT released(toUnits(event->position()));
}

void EditCanvas::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends this in place of the second press, so m_pressing stays false and the release that
    // follows emits nothing.
    if (event->button() == Qt::LeftButton && !m_viewMoves)
        Q_EMIT doubleClicked(toUnits(event->position()));
}

void EditCanvas::wheelEvent(QWheelEvent* event)
{
    if (!m_viewMoves)
        return;
    // A usual wheel notch of 120 multiplies the zoom by about 1.2.
    m_zoom = std::clamp(m_zoom * std::pow(1.0015, event->angleDelta().y()), 1.0, 8.0);
    // The clamp returns exactly 1 at its lower end, so the comparison holds and the fitted picture
    // goes back to the centre.
    if (m_zoom == 1)
        m_pan = {};
    update();
}

#include "moc_edit_canvas.cpp"
