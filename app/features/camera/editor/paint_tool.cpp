/*
 * Turns pointer presses, drags and releases on the canvas into strokes. The brush and the mode are
 * copied into a pending stroke at the press, the canvas shows it as it grows, and the release (for
 * a polygon, the double click) clears it and sends out a copy of the edit with the stroke added.
 * After construction the edit kept here changes only in setState, when the owner hands back the
 * new one. The mode strip is refitted on each resize, and refreshControls brings the buttons in
 * line with the mode and the brush.
 */
#include "features/camera/editor/paint_tool.h"

#include "features/camera/editor/edit_canvas.h"
#include "features/camera/editor/editor_theme.h"
#include "features/camera/editor/editor_widgets.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/kit_accessibility.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>

namespace {
QString modeIcon(PaintMode mode)
{
    switch (mode) {
    case PaintMode::MoveZoom: return QStringLiteral("pan_tool");
    case PaintMode::Free: return QStringLiteral("gesture");
    case PaintMode::Arrow: return QStringLiteral("north_east");
    case PaintMode::Line: return QStringLiteral("horizontal_rule");
    case PaintMode::Rectangle: return QStringLiteral("crop_square");
    case PaintMode::Circle: return QStringLiteral("radio_button_unchecked");
    case PaintMode::Dashed: return QStringLiteral("line_style");
    case PaintMode::DashDot: return QStringLiteral("more_horiz");
    case PaintMode::Hexagon: return QStringLiteral("hexagon");
    case PaintMode::Polygon: return QStringLiteral("pentagon");
    case PaintMode::Pixelate: return QStringLiteral("blur_linear");
    case PaintMode::Blur: return QStringLiteral("blur_on");
    case PaintMode::Eraser: return QStringLiteral("cleaning_services");
    }
    return {};
}

// Built from the enum's number, so reordering PaintMode changes the object names of the mode
// buttons.
QString modeName(PaintMode mode) { return QStringLiteral("paintMode_%1").arg(int(mode)); }

// Modes drawn from two points: where the drag began and where it is.
bool twoPoint(PaintMode mode)
{
    switch (mode) {
    case PaintMode::Arrow:
    case PaintMode::Line:
    case PaintMode::Rectangle:
    case PaintMode::Circle:
    case PaintMode::Dashed:
    case PaintMode::DashDot:
    case PaintMode::Hexagon: return true;
    // The freehand modes collect every point of the drag instead, and the polygon gathers its
    // corners from separate presses.
    default: return false;
    }
}

// Used by the strip's layout and by the width sums in fitModes; the two have to agree, or the
// strip would hold more or fewer buttons than were counted.
constexpr int kStripSpacing = 4;
} // namespace

// Sets the brush from the theme, connects the canvas, then builds the settings row and the mode
// strip. refreshControls comes last because it reads the mode, head, fill and more buttons, which
// must all exist by then.
PaintTool::PaintTool(const QImage& picture, const EditState& state, QWidget* parent)
    : LayerTool(picture, state, QStringLiteral("涂画"), QStringLiteral("paint"), parent)
{
    setObjectName(QStringLiteral("paintTool"));
    const PaintStyle style = paintStyleOf(this);
    m_brush.color = style.initialColor;
    m_brush.width = style.initialStrokeWidth;
    m_brush.opacity = style.initialOpacity;

    canvas()->setState(m_state);
    connect(canvas(), &EditCanvas::pressed, this, &PaintTool::press);
    connect(canvas(), &EditCanvas::dragged, this, &PaintTool::drag);
    connect(canvas(), &EditCanvas::released, this, &PaintTool::release);
    connect(canvas(), &EditCanvas::doubleClicked, this, [this](QPointF) { closePolygon(); });

    auto* bottom = new EditorBar(this);
    auto* bottomColumn = new QVBoxLayout(bottom);
    bottomColumn->setContentsMargins(12, 6, 12, 8);
    bottomColumn->setSpacing(4);

    auto* settings = new QHBoxLayout;
    settings->setSpacing(6);
    settings->addStretch(1);
    // The arrow heads sit in a widget of their own so that refreshControls can show or hide them
    // together.
    m_headsRow = new QWidget(bottom);
    auto* headsRow = new QHBoxLayout(m_headsRow);
    headsRow->setContentsMargins(0, 0, 12, 0);
    headsRow->setSpacing(4);
    for (const ArrowHeads heads : arrowHeadChoices()) {
        auto* b = new EditorButton(EditorButton::Look::Chip, {}, arrowHeadsLabel(heads), m_headsRow);
        b->setObjectName(QStringLiteral("paintHeads_%1").arg(int(heads)));
        b->setCheckable(true);
        connect(b, &QAbstractButton::clicked, this, [this, heads] { setArrowHeads(heads); });
        headsRow->addWidget(b);
        m_headButtons.insert(heads, b);
    }
    settings->addWidget(m_headsRow);
    auto setting = [&](const QString& icon, const QString& label, const QString& name) {
        auto* b = new EditorButton(EditorButton::Look::Chip, icon, label, bottom);
        b->setObjectName(name);
        settings->addWidget(b);
        return b;
    };
    m_width = setting({}, QStringLiteral("线宽"), QStringLiteral("paintWidth"));
    connect(m_width, &QAbstractButton::clicked, this, &PaintTool::openWidthSheet);
    m_fill = setting({}, QStringLiteral("填充"), QStringLiteral("paintFill"));
    m_fill->setCheckable(true);
    connect(m_fill, &QAbstractButton::clicked, this, [this](bool on) { setFill(on); });
    m_opacity = setting({}, QStringLiteral("不透明度"), QStringLiteral("paintOpacity"));
    connect(m_opacity, &QAbstractButton::clicked, this, &PaintTool::openOpacitySheet);
    m_color = setting({}, QStringLiteral("颜色"), QStringLiteral("paintColor"));
    connect(m_color, &QAbstractButton::clicked, this, &PaintTool::openColorSheet);
    settings->addStretch(1);
    bottomColumn->addLayout(settings);

    m_modeStrip = new QWidget(bottom);
    // As wide as the window allows: what does not fit goes under "更多".
    m_modeStrip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* strip = new QHBoxLayout(m_modeStrip);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(kStripSpacing);
    strip->addStretch(1);
    for (const PaintMode mode : paintModes()) {
        auto* b = new EditorButton(EditorButton::Look::Tool, modeIcon(mode), paintModeLabel(mode), m_modeStrip);
        b->setObjectName(modeName(mode));
        b->setCheckable(true);
        connect(b, &QAbstractButton::clicked, this, [this, mode] { setMode(mode); });
        strip->addWidget(b);
        m_modeButtons.insert(mode, b);
    }
    m_more = new EditorButton(EditorButton::Look::Tool, QStringLiteral("more_horiz"), QStringLiteral("更多"), m_modeStrip);
    m_more->setObjectName(QStringLiteral("paintMore"));
    m_more->setCheckable(true);
    connect(m_more, &QAbstractButton::clicked, this, &PaintTool::openMoreSheet);
    strip->addWidget(m_more);
    strip->addStretch(1);
    bottomColumn->addWidget(m_modeStrip);
    column()->addWidget(bottom);
    refreshControls();
}

// Also how a stroke sent out by commitStroke arrives in m_state, and how undo and redo reach this
// screen. The mode, the brush and m_pending are left as they are.
void PaintTool::setState(const EditState& state)
{
    m_state = state;
    canvas()->setState(m_state);
}

// Drops an unfinished stroke, so a polygon with two corners set is gone after a change of mode and
// its points cannot run on into the next shape. Only in MoveZoom does the canvas move the view;
// press ignores the pointer in that mode.
void PaintTool::setMode(PaintMode mode)
{
    m_mode = mode;
    m_pending.reset();
    canvas()->setPending({});
    canvas()->setViewMoves(mode == PaintMode::MoveZoom);
    canvas()->setCursor(mode == PaintMode::MoveZoom ? Qt::OpenHandCursor : Qt::CrossCursor);
    refreshControls();
}

void PaintTool::setArrowHeads(ArrowHeads heads)
{
    m_brush.heads = heads;
    refreshControls();
}

// Reaches the next stroke only: m_pending holds its own copy of the brush, so a polygon already
// begun keeps the width it started with. The same goes for the other settings.
void PaintTool::setStrokeWidth(double width) { m_brush.width = width; }

// The lower bound matches the slider's smallest value, 5 of 100, so a stroke cannot become fully
// transparent: 0 is stored as 0.05.
void PaintTool::setOpacity(double opacity) { m_brush.opacity = std::clamp(opacity, 0.05, 1.0); }

void PaintTool::setFill(bool on)
{
    m_brush.fill = on;
    refreshControls();
}

void PaintTool::setColor(QColor color) { m_brush.color = color; }

// The slider works in whole numbers, so a width of 4.6 opens at 5.
void PaintTool::openWidthSheet()
{
    showEditorSheet(this, sliderSheet(QStringLiteral("线宽"), QStringLiteral("paintWidth"), 1, 60,
                                      int(std::lround(m_brush.width)), [this](int v) { setStrokeWidth(v); }));
}

// The slider counts in percent: 0.4 opens at 40, and 40 is stored as 0.4 again. Rounding matters,
// since 0.29 * 100 comes out just below 29 and a plain cast would show 28.
void PaintTool::openOpacitySheet()
{
    showEditorSheet(this, sliderSheet(QStringLiteral("不透明度"), QStringLiteral("paintOpacity"), 5, 100,
                                      int(std::lround(m_brush.opacity * 100)), [this](int v) { setOpacity(v / 100.0); }));
}

void PaintTool::openColorSheet()
{
    showEditorSheet(this, colorSheet(m_brush.color, [this](QColor c) { setColor(c); }));
}

// Offers the modes that fitModes has hidden from the strip, as buttons of the sheet's own. Picking
// one sets the mode first and then closes the sheet with the mode's number as the result.
void PaintTool::openMoreSheet()
{
    refreshControls(); // a click toggled it; its check shows whether the mode is among the hidden
    auto* sheet = new BottomSheet(QStringLiteral("更多"));
    sheet->setObjectName(QStringLiteral("paintMoreSheet"));
    auto* row = new QHBoxLayout;
    row->setSpacing(kStripSpacing);
    row->addStretch(1);
    for (auto it = m_modeButtons.cbegin(); it != m_modeButtons.cend(); ++it) {
        // isHidden tells whether the button itself was hidden, which is what fitModes sets, and
        // not whether it can be seen on the screen at this moment.
        if (!it.value()->isHidden())
            continue;
        const PaintMode mode = it.key();
        auto* b = new EditorButton(EditorButton::Look::Tool, modeIcon(mode), paintModeLabel(mode), sheet);
        // The suffix keeps the name apart from the strip's button for the same mode, which still
        // exists while hidden.
        b->setObjectName(modeName(mode) + QStringLiteral("_more"));
        b->setCheckable(true);
        b->setChecked(mode == m_mode);
        connect(b, &QAbstractButton::clicked, sheet, [this, sheet, mode] {
            setMode(mode);
            sheet->finish(int(mode));
        });
        row->addWidget(b);
    }
    row->addStretch(1);
    sheet->body()->addLayout(row);
    showEditorSheet(this, sheet);
}

// Begins a stroke from a copy of the brush, or adds a corner to the polygon under way. A two-point
// shape gets its start twice, so that drag can overwrite the second point from the first move on.
void PaintTool::press(QPointF at)
{
    if (m_mode == PaintMode::MoveZoom)
        return;
    if (m_mode == PaintMode::Polygon) {
        // A click per corner; the shape follows the pointer until a double click closes it.
        if (!m_pending) {
            m_pending = m_brush;
            m_pending->mode = PaintMode::Polygon;
        }
        m_pending->points << at;
        canvas()->setPending(m_pending);
        return;
    }
    m_pending = m_brush;
    m_pending->mode = m_mode;
    m_pending->points = {at};
    if (twoPoint(m_mode))
        m_pending->points << at;
    canvas()->setPending(m_pending);
}

// A line dragged from A through B to C holds A and C, because the last point is replaced; a free
// stroke holds A, B and C. A polygon ignores drags, as its corners come from presses.
void PaintTool::drag(QPointF at)
{
    if (!m_pending || m_mode == PaintMode::Polygon)
        return;
    if (twoPoint(m_mode))
        m_pending->points.last() = at;
    else
        m_pending->points << at;
    canvas()->setPending(m_pending);
}

void PaintTool::release(QPointF at)
{
    if (!m_pending || m_mode == PaintMode::Polygon)
        return;
    drag(at);
    const PaintStroke stroke = *m_pending;
    m_pending.reset();
    canvas()->setPending({});
    // A click without a drag draws no shape (a free line leaves a dot).
    if (twoPoint(stroke.mode) && QLineF(stroke.points.first(), stroke.points.last()).length() * canvas()->unitPixels() < 2)
        return;
    commitStroke(stroke);
}

// The pending shape is cleared even when it turns out too small to keep. Corners A, B, C and a
// fourth 1 pixel from C lose the fourth and are committed as a triangle; A, B and a third 1 pixel
// from B leave two corners, and nothing is committed.
void PaintTool::closePolygon()
{
    if (m_mode != PaintMode::Polygon || !m_pending)
        return;
    PaintStroke stroke = *m_pending;
    m_pending.reset();
    canvas()->setPending({});
    // The double click's own press added a corner where the last click was.
    if (stroke.points.size() > 1 && QLineF(stroke.points.last(), stroke.points[stroke.points.size() - 2]).length()
            * canvas()->unitPixels() < 4)
        stroke.points.removeLast();
    if (stroke.points.size() >= 3)
        commitStroke(stroke);
}

// Works on a copy and leaves m_state alone. The stroke becomes part of the edit here only when the
// receiver of the signal answers with setState.
void PaintTool::commitStroke(const PaintStroke& stroke)
{
    EditState next = m_state;
    next.strokes << stroke;
    Q_EMIT commitRequested(next);
}

void PaintTool::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitModes();
}

// Hides modes from the first one that does not fit. With room for 400 and every button taking 64
// with its spacing, ten modes need 640, so space is kept for the more button: five modes and that
// button take 384, and a sixth would make it 448.
void PaintTool::fitModes()
{
    // As many modes as the strip holds, in order; the rest under "更多".
    const int room = width() - 24;
    // The 24 is the bottom bar's left and right margins, 12 each; it has to follow them if they
    // change.
    int used = 0;
    bool hiding = false;
    const int moreWidth = m_more->sizeHint().width() + kStripSpacing;
    int total = 0;
    for (EditorButton* b : std::as_const(m_modeButtons))
        total += b->sizeHint().width() + kStripSpacing;
    // Compared without the more button, which is not needed when everything fits.
    const bool allFit = total <= room;
    for (const PaintMode mode : paintModes()) {
        // The constructor made a button for each mode of the same list, so the lookup finds one
        // and does not insert a null entry.
        EditorButton* b = m_modeButtons[mode];
        const int w = b->sizeHint().width() + kStripSpacing;
        // Once set, hiding stays on, so a narrow mode after a wide one is hidden too and the strip
        // keeps the modes' order without gaps.
        if (!allFit && !hiding && used + w + moreWidth > room)
            hiding = true;
        b->setHidden(hiding);
        if (!hiding)
            used += w;
    }
    m_more->setHidden(allFit);
    // Needed after the hiding, since the check on the more button depends on whether the current
    // mode's button is hidden.
    refreshControls();
}

// Sets every check from the mode and the brush, which also undoes the toggle a click makes:
// clicking the mode already chosen would otherwise leave it unchecked. setChecked does not emit
// clicked, so the handlers are not called again from here.
void PaintTool::refreshControls()
{
    for (auto it = m_modeButtons.cbegin(); it != m_modeButtons.cend(); ++it)
        it.value()->setChecked(it.key() == m_mode);
    m_more->setChecked(m_modeButtons[m_mode]->isHidden());
    m_headsRow->setVisible(m_mode == PaintMode::Arrow);
    for (auto it = m_headButtons.cbegin(); it != m_headButtons.cend(); ++it)
        it.value()->setChecked(it.key() == m_brush.heads);
    m_fill->setChecked(m_brush.fill);
}

#include "moc_paint_tool.cpp"
