/*
 * Places texts on the picture and changes those already there. Typed text becomes a new layer or
 * replaces the text of the one being edited; a press selects a layer, and a drag moves it or, with
 * turning on, rotates and scales it. Changes are made on a copy of the edit that goes out through
 * commitRequested, and setState brings the result back. Selection and editing are indexes into the
 * edit's texts, so setState checks them against each new list. During a drag the canvas shows a
 * working copy of the layer, and the edit stays as it was until the release.
 */
#include "features/camera/editor/text_tool.h"

#include "theme/app_theme.h"
#include "features/camera/editor/edit_canvas.h"
#include "features/camera/editor/editor_theme.h"
#include "features/camera/editor/editor_widgets.h"
#include "features/camera/theme/camera_theme.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/kit_accessibility.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QTextBlock>
#include <QVBoxLayout>
#include <cmath>

namespace {
// Tests single flags, so a value that also carries a vertical flag still gets its label; anything
// neither left nor right counts as centred.
QString alignLabel(Qt::Alignment align)
{
    if (align & Qt::AlignLeft)
        return QStringLiteral("左对齐");
    if (align & Qt::AlignRight)
        return QStringLiteral("右对齐");
    return QStringLiteral("居中");
}

// Goes round from left to centre to right and back to left. A value with no horizontal flag starts
// at left.
Qt::Alignment nextAlign(Qt::Alignment align)
{
    if (align & Qt::AlignLeft)
        return Qt::AlignHCenter;
    if (align & Qt::AlignHCenter)
        return Qt::AlignRight;
    return Qt::AlignLeft;
}
} // namespace

TextInput::TextInput(QWidget* parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("textInput"));
    setAccessibleName(QStringLiteral("输入文字"));
    setPlaceholderText(QStringLiteral("输入文字"));
    setTabChangesFocus(true);
    setCursorWidth(0); // drawn in the accent by paintEvent
    setFixedHeight(44);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    restyle();
}

// Called at construction and again on palette changes. The colours are written as #AARRGGBB so
// that their transparency survives in the style sheet; the placeholder's colour is not part of the
// sheet and goes in through the palette.
void TextInput::restyle()
{
    const TextStyle style = textStyleOf(this);
    QFont font;
    font.setFamilies(appFontFamilies());
    font.setPixelSize(15);
    setFont(font);
    setStyleSheet(QStringLiteral("QPlainTextEdit#textInput { background: %1; border: %2px solid %3; border-radius: %4px;"
                                 " color: %5; padding: 4px 6px; }")
                      .arg(style.field.name(QColor::HexArgb))
                      .arg(style.fieldBorderWidth)
                      .arg(style.fieldBorder.name(QColor::HexArgb))
                      .arg(style.fieldRadius)
                      .arg(style.onBar.name(QColor::HexArgb)));
    QPalette pal = palette();
    pal.setColor(QPalette::PlaceholderText, style.hint);
    pal.setColor(QPalette::Text, style.onBar);
    setPalette(pal);
}

// The submitting key is not passed on to the base class, so it leaves no line break in the text.
void TextInput::keyPressEvent(QKeyEvent* event)
{
    // Enter places the text; Shift+Enter starts a new line.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !(event->modifiers() & Qt::ShiftModifier)) {
        Q_EMIT submitted();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TextInput::paintEvent(QPaintEvent* event)
{
    QPlainTextEdit::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter p(viewport());
    // cursorRect is in the viewport's coordinates, which is why the painter is opened on the
    // viewport and not on the widget.
    const QRect at = cursorRect();
    p.fillRect(QRect(at.left(), at.top(), 2, at.height()), textStyleOf(this).cursor);
}

void TextInput::changeEvent(QEvent* event)
{
    QPlainTextEdit::changeEvent(event);
    // restyle sets the style sheet and the palette, which raises further palette changes. The
    // blocked signals double as a mark that a restyle is running, so those nested events stop here
    // instead of recursing.
    if (event->type() == QEvent::PaletteChange && !signalsBlocked()) {
        const QSignalBlocker quiet(this);
        restyle();
    }
}

// Builds the layer actions, the input and the settings row. setState runs after them because it
// refreshes controls that must already exist, and because it hands the first texts to the canvas.
TextTool::TextTool(const QImage& picture, const EditState& state, QWidget* parent)
    : LayerTool(picture, state, QStringLiteral("文字"), QStringLiteral("text"), parent)
{
    setObjectName(QStringLiteral("textTool"));
    m_style.color = paintStyleOf(this).initialColor;
    connect(canvas(), &EditCanvas::pressed, this, &TextTool::press);
    connect(canvas(), &EditCanvas::dragged, this, &TextTool::drag);
    connect(canvas(), &EditCanvas::released, this, &TextTool::release);

    auto* bottom = new EditorBar(this);
    auto* bottomColumn = new QVBoxLayout(bottom);
    bottomColumn->setContentsMargins(12, 8, 12, 8);
    bottomColumn->setSpacing(6);

    m_layerActions = new QWidget(bottom);
    auto* actions = new QHBoxLayout(m_layerActions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->addStretch(1);
    auto chip = [](QWidget* parent, QHBoxLayout* row, const QString& label, const QString& name) {
        auto* b = new EditorButton(EditorButton::Look::Chip, {}, label, parent);
        b->setObjectName(name);
        row->addWidget(b);
        return b;
    };
    connect(chip(m_layerActions, actions, QStringLiteral("删除"), QStringLiteral("textLayerRemove")),
            &QAbstractButton::clicked, this, &TextTool::removeSelected);
    connect(chip(m_layerActions, actions, QStringLiteral("编辑"), QStringLiteral("textLayerEdit")),
            &QAbstractButton::clicked, this, &TextTool::editSelected);
    m_turn = chip(m_layerActions, actions, QStringLiteral("旋转缩放"), QStringLiteral("textLayerTurn"));
    m_turn->setCheckable(true);
    connect(m_turn, &QAbstractButton::clicked, this, [this](bool on) { setTurning(on); });
    actions->addStretch(1);
    bottomColumn->addWidget(m_layerActions);

    m_input = new TextInput(bottom);
    connect(m_input, &TextInput::submitted, this, &TextTool::submit);
    bottomColumn->addWidget(m_input);

    auto* settings = new QHBoxLayout;
    settings->addStretch(1);
    m_align = chip(bottom, settings, QStringLiteral("对齐"), QStringLiteral("textAlign"));
    connect(m_align, &QAbstractButton::clicked, this, [this] {
        // The buttons start from the selected layer's value, or from the style for new texts when
        // none is selected.
        const TextLayer& now = m_selected >= 0 ? m_state.texts[m_selected] : m_style;
        setAlignment(nextAlign(now.align));
    });
    auto* size = chip(bottom, settings, QStringLiteral("字号"), QStringLiteral("textSize"));
    connect(size, &QAbstractButton::clicked, this, [this] {
        const TextLayer& now = m_selected >= 0 ? m_state.texts[m_selected] : m_style;
        showEditorSheet(this, sliderSheet(QStringLiteral("字号"), QStringLiteral("textSize"), 12, 200,
                                          int(std::lround(now.size)), [this](int v) { setFontSize(v); }));
    });
    m_background = chip(bottom, settings, QStringLiteral("背景"), QStringLiteral("textBackground"));
    m_background->setCheckable(true);
    connect(m_background, &QAbstractButton::clicked, this, [this](bool on) { setBackground(on); });
    auto* colour = chip(bottom, settings, QStringLiteral("颜色"), QStringLiteral("textColor"));
    connect(colour, &QAbstractButton::clicked, this, [this] {
        const TextLayer& now = m_selected >= 0 ? m_state.texts[m_selected] : m_style;
        showEditorSheet(this, colorSheet(now.color, [this](QColor c) { setColor(c); }));
    });
    settings->addStretch(1);
    bottomColumn->addLayout(settings);
    column()->addWidget(bottom);
    setState(state);
    m_input->setFocus();
}

// The indexes are checked before anything reads through them: if undo takes away the third of
// three texts while it is selected, index 2 no longer exists and the selection is dropped. The
// texts reach the canvas separately, through showTexts.
void TextTool::setState(const EditState& state)
{
    m_state = state;
    if (m_selected >= m_state.texts.size())
        m_selected = -1;
    if (m_editing >= m_state.texts.size())
        m_editing = -1;
    canvas()->setState(m_state, false);
    showTexts();
    refreshControls();
}

// Text still in the input is submitted first, so that leaving with done does not lose it. Blank
// input is not submitted, so a layer being edited is not removed by leaving.
void TextTool::finish()
{
    if (!m_input->toPlainText().trimmed().isEmpty())
        submit();
    Q_EMIT done();
}

// While a press is held, the selected layer is replaced by m_moving in a copy of the list, so the
// drag can be seen without changing m_state.
void TextTool::showTexts()
{
    QList<TextLayer> texts = m_state.texts;
    if (m_pressAt && m_selected >= 0)
        texts[m_selected] = m_moving;
    canvas()->setLiveTexts(texts, m_selected);
}

// An index outside the list means no selection, and turning ends with it, since it needs a layer
// to act on.
void TextTool::select(int index)
{
    m_selected = index >= 0 && index < m_state.texts.size() ? index : -1;
    if (m_selected < 0)
        setTurning(false);
    showTexts();
    refreshControls();
}

// With m_editing set, the input replaces that layer's text, and blank input removes the layer.
// Otherwise it becomes a new layer in the current style, and blank input adds nothing. An edit
// that leaves the text as it was makes no step.
void TextTool::submit()
{
    const QString text = m_input->toPlainText().trimmed();
    EditState next = m_state;
    if (m_editing >= 0) {
        if (text.isEmpty())
            next.texts.removeAt(m_editing);
        else
            next.texts[m_editing].text = text;
        m_editing = -1;
    } else if (!text.isEmpty()) {
        TextLayer layer = m_style;
        layer.text = text;
        // In the middle of the picture as it is shown.
        layer.centre = canvas()->toUnits(QRectF(canvas()->rect()).center());
        next.texts << layer;
        // Points one past the end of m_state.texts until the commit is answered. setState has to
        // be called before the emit returns, because refreshControls below reads the layer at this
        // index.
        m_selected = int(next.texts.size()) - 1;
    }
    m_input->clear();
    if (next != m_state)
        Q_EMIT commitRequested(next);
    refreshControls();
}

// The indexes are cleared before the commit, since removing a layer moves the later ones down and
// an old index would then mean a different text.
void TextTool::removeSelected()
{
    if (m_selected < 0)
        return;
    EditState next = m_state;
    next.texts.removeAt(m_selected);
    m_selected = -1;
    m_editing = -1;
    setTurning(false);
    Q_EMIT commitRequested(next);
}

// Only loads the text into the input and remembers the layer; the edit is unchanged until submit.
void TextTool::editSelected()
{
    if (m_selected < 0)
        return;
    m_editing = m_selected;
    m_input->setPlainText(m_state.texts[m_selected].text);
    m_input->moveCursor(QTextCursor::End);
    m_input->setFocus();
}

// Applies the change to the style for new texts as well as to the selected layer, so the next text
// looks like the last setting made. Choosing the value the layer already has commits nothing.
void TextTool::restyle(const std::function<void(TextLayer&)>& change)
{
    change(m_style);
    if (m_selected >= 0) {
        EditState next = m_state;
        change(next.texts[m_selected]);
        if (next != m_state)
            Q_EMIT commitRequested(next);
    }
    refreshControls();
}

void TextTool::setAlignment(Qt::Alignment align)
{
    restyle([align](TextLayer& l) { l.align = align; });
}

void TextTool::setFontSize(double size)
{
    restyle([size](TextLayer& l) { l.size = size; });
}

void TextTool::setBackground(bool on)
{
    restyle([on](TextLayer& l) { l.background = on; });
}

void TextTool::setColor(QColor color)
{
    restyle([color](TextLayer& l) { l.color = color; });
}

// Sets the button from the result and not from the request, so it does not stay checked when no
// layer is selected.
void TextTool::setTurning(bool on)
{
    m_turning = on && m_selected >= 0;
    m_turn->setChecked(m_turning);
}

void TextTool::press(QPointF at)
{
    // With turning on, a press anywhere takes hold of the selected layer, so it can be turned from
    // outside its box and is not deselected by a press beside it.
    if (!(m_turning && m_selected >= 0)) {
        int hit = -1;
        // Searches from the last text back, so where two overlap the later one is taken. The point
        // is mapped back through the layer's placement so that it can be tested against the
        // layer's own box.
        for (int i = int(m_state.texts.size()) - 1; i >= 0 && hit < 0; --i) {
            const TextLayer& l = m_state.texts[i];
            if (textBox(l).contains(textPlacement(l).inverted().map(at)))
                hit = i;
        }
        if (hit != m_selected)
            setTurning(false);
        select(hit);
    }
    if (m_selected < 0)
        return;
    m_pressAt = at;
    // The layer as it was at the press stays unchanged during the drag; m_moving is the copy that
    // follows the pointer.
    m_pressLayer = m_state.texts[m_selected];
    m_moving = m_pressLayer;
}

void TextTool::drag(QPointF at)
{
    if (!m_pressAt || m_selected < 0)
        return;
    // Starts from the pressed layer on every move, so the steps do not add up and going back to
    // the start point restores it.
    m_moving = m_pressLayer;
    if (m_turning) {
        // Turned by the angle and scaled by the distance the pointer moved about the centre.
        const QLineF from(m_pressLayer.centre, *m_pressAt);
        const QLineF to(m_pressLayer.centre, at);
        // Too close to the centre there is no usable direction, and the scale would divide by
        // almost zero.
        if (from.length() > 1e-6 && to.length() > 1e-6) {
            // angleTo counts counter-clockwise, so measuring from the new line back to the old
            // gives the clockwise turn: a pointer going from right of the centre to straight below
            // it adds 90. The next line brings the sum into -180 to 180, so 300 + 90 = 390 becomes
            // 30.
            m_moving.rotation = m_pressLayer.rotation + to.angleTo(from);
            m_moving.rotation = std::remainder(m_moving.rotation, 360.0);
            // Twice the distance from the centre gives twice the scale, held between 0.1 and 20.
            m_moving.scale = std::clamp(m_pressLayer.scale * to.length() / from.length(), 0.1, 20.0);
        }
    } else {
        m_moving.centre = m_pressLayer.centre + (at - *m_pressAt);
    }
    showTexts();
}

void TextTool::release(QPointF at)
{
    if (!m_pressAt)
        return;
    drag(at);
    // Cleared after the last drag, which needs it, and before the commit, so that showTexts then
    // draws the edit's own texts again. A click that changed nothing makes no step.
    m_pressAt.reset();
    if (m_selected < 0 || m_moving == m_state.texts[m_selected]) {
        showTexts();
        return;
    }
    EditState next = m_state;
    next.texts[m_selected] = m_moving;
    Q_EMIT commitRequested(next);
}

void TextTool::refreshControls()
{
    m_layerActions->setVisible(m_selected >= 0);
    const TextLayer& now = m_selected >= 0 ? m_state.texts[m_selected] : m_style;
    m_align->setAccessibleName(nameWithValue(QStringLiteral("对齐"), alignLabel(now.align)));
    m_background->setChecked(now.background);
}

#include "moc_text_tool.cpp"
