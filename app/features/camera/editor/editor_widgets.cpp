/*
 * Paints the editor's shared controls and assembles its bottom sheets. The painted widgets fetch
 * their colours in each paintEvent instead of storing them, so a repaint is enough to pick up a
 * changed scheme. The sheet builders create the controls and connect them to the caller's
 * callbacks but show nothing; showEditorSheet is the step that colours a sheet and puts it on
 * screen.
 */
#include "features/camera/editor/editor_widgets.h"

#include "features/camera/editor/editor_theme.h"
#include "features/camera/theme/camera_theme.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/busy_indicator.h"
#include "core/spawn.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/kit_accessibility.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QSlider>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

EditorBar::EditorBar(QWidget* parent) : QWidget(parent) {}

void EditorBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), mainEditorStyleOf(this).bar);
}

EditorButton::EditorButton(Look look, const QString& icon, const QString& label, QWidget* parent)
    : QAbstractButton(parent), m_look(look), m_icon(icon)
{
    setText(label);
    setAccessibleName(label);
    // Only the square look draws no label, so only it needs the tooltip to tell what the button
    // does.
    setToolTip(look == Look::Square ? label : QString());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    if (look == Look::Square)
        setFixedSize(40, 40);
}

// Measures with the font size paintEvent draws with, 13 for chips and 12 otherwise; change both
// together. The label widens the button only beyond a minimum: a text 30 px wide gives a tool 64
// px (30 + 16 is less), one of 60 px gives 76, and a chip with that text gets 84.
QSize EditorButton::sizeHint() const
{
    const QFontMetrics fm(cameraFont(this, m_look == Look::Chip ? 13 : 12));
    switch (m_look) {
    case Look::Square: return {40, 40};
    case Look::Tool: return {std::max(64, fm.horizontalAdvance(text()) + 16), 56};
    case Look::Chip: return {std::max(52, fm.horizontalAdvance(text()) + 24), 32};
    }
    return {};
}

void EditorButton::paintEvent(QPaintEvent*)
{
    const EditorTheme theme = editorThemeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.38);
    // Half a pixel in on each side, so antialiased edges stay inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    switch (m_look) {
    case Look::Square: {
        QPainterPath shape;
        shape.addRoundedRect(r, theme.iconButtonRadius, theme.iconButtonRadius);
        p.fillPath(shape, theme.iconButtonBg);
        AppIcons::paint(p, QRectF(r.center() - QPointF(11, 11), QSizeF(22, 22)), m_icon, theme.iconButtonFg);
        break;
    }
    case Look::Tool: {
        const QColor fg = isChecked() ? theme.colors.accent : theme.colors.onBar;
        // The icon takes the band from 6 to 30 px below the top and the label the one from 32 to
        // 52, which fits the 56 px height from sizeHint.
        AppIcons::paint(p, QRectF(r.center().x() - 12, r.top() + 6, 24, 24), m_icon, fg);
        p.setPen(fg);
        p.setFont(cameraFont(this, 12, isChecked() ? QFont::DemiBold : QFont::Normal));
        p.drawText(QRectF(r.left(), r.top() + 32, r.width(), 20), Qt::AlignHCenter | Qt::AlignTop, text());
        break;
    }
    case Look::Chip: {
        if (isChecked()) {
            QPainterPath shape;
            // A radius of half the height makes the ends full semicircles.
            shape.addRoundedRect(r, r.height() / 2, r.height() / 2);
            p.fillPath(shape, theme.iconButtonBg);
        }
        p.setPen(isChecked() ? theme.colors.accent : theme.colors.onBar);
        p.setFont(cameraFont(this, 13, isChecked() ? QFont::DemiBold : QFont::Normal));
        p.drawText(r, Qt::AlignCenter, text());
        break;
    }
    }
    if (hasFocus()) {
        // Undoes the 0.38 set for a disabled button, so the focus ring is not dimmed. The ring
        // comes last to lie over whatever the look has filled.
        p.setOpacity(1);
        p.setPen(QPen(theme.colors.accent, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 10, 10);
    }
}

EditorBusyVeil::EditorBusyVeil(const QString& text, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("editorBusy"));
    auto* column = new QVBoxLayout(this);
    column->addStretch(1);
    auto* spinner = new BusyIndicator(32, this);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    m_text = new QLabel(text, this);
    m_text->setObjectName(QStringLiteral("editorBusyText"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setFont(cameraFont(this, 14));
    column->addWidget(m_text);
    column->addStretch(1);
    // The veil sits in no layout of its parent, so it copies the parent's size now and watches for
    // later resizes. The parent must not be null.
    parent->installEventFilter(this);
    setGeometry(parent->rect());
    // Puts it above the siblings that exist now; a sibling created later lands on top until the
    // veil is raised again.
    raise();
}

QString EditorBusyVeil::text() const { return m_text->text(); }

void EditorBusyVeil::setText(const QString& text) { m_text->setText(text); }

void EditorBusyVeil::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // At 0.9 the screen beneath still shows through faintly.
    p.fillRect(rect(), withAlphaF(mainEditorStyleOf(this).background, 0.9));
}

// Only observes: the base class returns false, so the parent goes on to handle its own resize.
bool EditorBusyVeil::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

#include "moc_editor_widgets.cpp"

// Builds and names the bar but connects no button and adds the bar to no layout of the tool; both
// are left to the caller.
ToolTopBar makeToolTopBar(QWidget* tool, const QString& title, const QString& prefix)
{
    ToolTopBar t;
    t.bar = new EditorBar(tool);
    auto* row = new QHBoxLayout(t.bar);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    auto square = [&](const QString& icon, const QString& label, const QString& name) {
        auto* b = new EditorButton(EditorButton::Look::Square, icon, label, t.bar);
        b->setObjectName(prefix + name);
        return b;
    };
    t.cancel = square(QStringLiteral("close"), QStringLiteral("取消"), QStringLiteral("Cancel"));
    t.undo = square(QStringLiteral("undo"), QStringLiteral("撤销"), QStringLiteral("Undo"));
    t.redo = square(QStringLiteral("redo"), QStringLiteral("重做"), QStringLiteral("Redo"));
    t.done = square(QStringLiteral("check"), QStringLiteral("完成"), QStringLiteral("Done"));
    auto* label = new QLabel(title, t.bar);
    label->setFont(cameraFont(tool, 16, QFont::DemiBold));
    row->addWidget(t.cancel);
    row->addWidget(t.undo);
    row->addWidget(t.redo);
    row->addStretch(1);
    row->addWidget(label);
    row->addStretch(1);
    // 96 is two buttons of 40 px and two gaps of 8.
    row->addSpacing(96); // balances undo and redo, so the title sits in the middle
    row->addWidget(t.done);
    return t;
}

void showEditorSheet(QWidget* context, BottomSheet* sheet)
{
    auto theme = std::make_shared<ScopedTheme>();
    // The theme in force is copied before it is changed, so the context keeps its own colours.
    // Without one, only the palette is taken from the context.
    if (const auto inForce = themeInForce(context))
        *theme = *inForce;
    else
        theme->palette = paletteOf(context);
    const EditorColors colors = editorThemeOf(context).colors;
    theme->palette.colors[int(ColorRole::Surface)] = colors.bar;
    theme->palette.colors[int(ColorRole::Text)] = colors.onBar;
    // Stock Qt widgets, such as the slider and the value label, read the QPalette rather than the
    // colour roles, so the colours go into both.
    theme->widgetPalette.setColor(QPalette::Window, colors.bar);
    theme->widgetPalette.setColor(QPalette::WindowText, colors.onBar);
    theme->widgetPalette.setColor(QPalette::Text, colors.onBar);
    theme->widgetPalette.setColor(QPalette::Highlight, colors.accent);
    sheet->setScopedTheme(theme);
    spawn(context, showOverlay(context, sheet));
}

// Built on the first call and kept until the program ends, so the returned reference stays valid.
const QList<EditorSwatch>& editorSwatches()
{
    static const QList<EditorSwatch> swatches{
        {QColor::fromRgba(0xFFFF0000), QStringLiteral("红")}, {QColor::fromRgba(0xFFFF9800), QStringLiteral("橙")},
        {QColor::fromRgba(0xFFFFEB3B), QStringLiteral("黄")}, {QColor::fromRgba(0xFF4CAF50), QStringLiteral("绿")},
        {QColor::fromRgba(0xFF2196F3), QStringLiteral("蓝")}, {QColor::fromRgba(0xFF9C27B0), QStringLiteral("紫")},
        {QColor::fromRgba(0xFFFFFFFF), QStringLiteral("白")}, {QColor::fromRgba(0xFF000000), QStringLiteral("黑")},
    };
    return swatches;
}

namespace {
// A 40 px button showing a 28 px disc. The 6 px left free on each side hold the ring for the
// checked or focused state: it runs 4 px outside the disc and, with half of its 2.5 px pen,
// reaches 5.25 px out, so it is not cut off.
class SwatchButton : public QAbstractButton {
public:
    SwatchButton(const EditorSwatch& swatch, bool current, QWidget* parent) : QAbstractButton(parent), m_color(swatch.color)
    {
        setAccessibleName(nameWithValue(QStringLiteral("颜色"), swatch.name));
        setToolTip(swatch.name);
        setCheckable(true);
        setChecked(current);
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const EditorColors colors = editorThemeOf(this).colors;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(6, 6, -6, -6);
        p.setPen(QPen(colors.fieldBorder, 1));
        p.setBrush(m_color);
        p.drawEllipse(r);
        if (isChecked() || hasFocus()) {
            p.setPen(QPen(colors.accent, 2.5));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(r.adjusted(-4, -4, 4, 4));
        }
    }

private:
    QColor m_color;
};
} // namespace

BottomSheet* colorSheet(QColor current, std::function<void(QColor)> chosen)
{
    auto* sheet = new BottomSheet(QStringLiteral("颜色"));
    sheet->setObjectName(QStringLiteral("editorColorSheet"));
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addStretch(1);
    for (const EditorSwatch& swatch : editorSwatches()) {
        // The comparison is exact and includes alpha, so a current colour that is not among the
        // swatches leaves every button unchecked.
        auto* b = new SwatchButton(swatch, swatch.color == current, sheet);
        // name() gives "#ff0000" for the red; without the first character the object is called
        // editorColor_ff0000.
        b->setObjectName(QStringLiteral("editorColor_") + swatch.color.name().mid(1));
        // The callback runs before the sheet finishes, so the caller has the colour by the time
        // the sheet reports its result. With the sheet as context object the connection ends when
        // the sheet is destroyed.
        QObject::connect(b, &QAbstractButton::clicked, sheet, [sheet, chosen, colour = swatch.color] {
            chosen(colour);
            sheet->finish(colour);
        });
        row->addWidget(b);
    }
    row->addStretch(1);
    sheet->body()->addLayout(row);
    return sheet;
}

BottomSheet* sliderSheet(const QString& title, const QString& objectName, int low, int high, int value,
                         std::function<void(int)> changed)
{
    auto* sheet = new BottomSheet(title);
    sheet->setObjectName(objectName + QStringLiteral("Sheet"));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(16, 8, 16, 16);
    auto* slider = new QSlider(Qt::Horizontal, sheet);
    slider->setObjectName(objectName + QStringLiteral("Slider"));
    slider->setAccessibleName(title);
    // The range has to come before the value: a new slider goes from 0 to 99 and would cut a value
    // of 150 down to 99.
    slider->setRange(low, high);
    slider->setValue(value);
    auto* shown = new QLabel(QString::number(value), sheet);
    // Keeps the slider from changing length as the number gains or loses a digit.
    shown->setMinimumWidth(36);
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Connected after the first setValue, so building the sheet does not run the callback.
    QObject::connect(slider, &QSlider::valueChanged, sheet, [shown, changed](int v) {
        shown->setText(QString::number(v));
        changed(v);
    });
    row->addWidget(slider, 1);
    row->addWidget(shown);
    sheet->body()->addLayout(row);
    return sheet;
}
