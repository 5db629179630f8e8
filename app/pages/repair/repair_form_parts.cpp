/*
 * Paints two widgets of the repair forms by hand: a filled button that can swap its text for a
 * turning arc, and a tinted notice box. The button's timer advances an angle and asks for a
 * repaint, and paintEvent reads that angle together with the enabled, pressed and focus state. The
 * notice box leaves its icon and text to child widgets and paints only the background behind them.
 */
#include "pages/repair/repair_form_parts.h"

#include "config/app_theme.h"
#include "widgets/ui/app_icons.h"

#include <QHBoxLayout>
#include <QLabel>

#include <QPainter>
#include <QTimer>

FilledActionButton::FilledActionButton(const QString& text, PaletteColor fill, int height, QWidget* parent)
    : QPushButton(text, parent), m_fill(fill), m_timer(new QTimer(this))
{
    setFixedHeight(height);
    setFont(appFont(16, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_timer->setInterval(40);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // A turn takes 15 ticks of 40 ms, or 600 ms: 336 + 24 gives 360, which wraps to 0.
        m_angle = (m_angle + 24) % 360;
        update();
    });
}

void FilledActionButton::setSpinning(bool spinning)
{
    // A repeated call leaves the running timer and the angle alone.
    if (m_spinning == spinning)
        return;
    m_spinning = spinning;
    if (spinning)
        m_timer->start();
    else
        m_timer->stop();
    update();
}

void FilledActionButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_fill.resolve();
    // Disabled wins over pressed, so a disabled button is only faded.
    if (!isEnabled())
        fill.setAlphaF(fill.alphaF() * 0.5);
    else if (isDown())
        fill = fill.darker(110);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 10, 10);
    if (hasFocus()) {
        p.setPen(QPen(QColor(255, 255, 255, 160), 1.5, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 8, 8);
    }
    if (m_spinning) {
        const qreal d = 20;
        const QRectF circle(width() / 2.0 - d / 2, height() / 2.0 - d / 2, d, d);
        p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // drawArc counts in sixteenths of a degree, counter-clockwise, so the negated start angle
        // turns the 270 degree arc clockwise.
        p.drawArc(circle, -m_angle * 16, 270 * 16);
        return;
    }
    p.setPen(Qt::white);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

NoticeBox::NoticeBox(const QString& icon, const QString& text, ColorRole tone, ColorRole textRole, QWidget* parent)
    : QWidget(parent), m_tone(tone)
{
    setAccessibleName(text);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    row->addWidget(new IconView(icon, 20, tone, this), 0, Qt::AlignTop);
    m_text = new QLabel(text, this);
    m_text->setObjectName(QStringLiteral("noticeText"));
    m_text->setFont(appFont(13));
    m_text->setWordWrap(true);
    m_text->setProperty("fg", AppPalette::roleName(textRole));
    row->addWidget(m_text, 1);
}

QString NoticeBox::text() const
{
    return m_text->text();
}

void NoticeBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_tone.withOpacity(0.5).resolve(), 1));
    p.setBrush(m_tone.withOpacity(0.1).resolve());
    // The half-pixel inset keeps the 1 px outline inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

#include "moc_repair_form_parts.cpp"
