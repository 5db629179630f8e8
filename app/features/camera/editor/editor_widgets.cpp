#include "features/camera/editor/editor_widgets.h"

#include "features/camera/editor/editor_theme.h"
#include "features/camera/theme/camera_theme.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/busy_indicator.h"

#include <QEvent>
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
    setToolTip(look == Look::Square ? label : QString());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    if (look == Look::Square)
        setFixedSize(40, 40);
}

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
        AppIcons::paint(p, QRectF(r.center().x() - 12, r.top() + 6, 24, 24), m_icon, fg);
        p.setPen(fg);
        p.setFont(cameraFont(this, 12, isChecked() ? QFont::DemiBold : QFont::Normal));
        p.drawText(QRectF(r.left(), r.top() + 32, r.width(), 20), Qt::AlignHCenter | Qt::AlignTop, text());
        break;
    }
    case Look::Chip: {
        if (isChecked()) {
            QPainterPath shape;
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
    parent->installEventFilter(this);
    setGeometry(parent->rect());
    raise();
}

QString EditorBusyVeil::text() const { return m_text->text(); }

void EditorBusyVeil::setText(const QString& text) { m_text->setText(text); }

void EditorBusyVeil::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), withAlphaF(mainEditorStyleOf(this).background, 0.9));
}

bool EditorBusyVeil::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

#include "moc_editor_widgets.cpp"
