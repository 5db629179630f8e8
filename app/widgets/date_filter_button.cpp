/*
 * Draws a button whose look follows one optional date. setDate() is the single place that changes
 * the date: it rewrites the text, the accessible name and the clear mark's visibility, then asks
 * for a repaint. The constructor, the caption switch and the clear mark go through it, and
 * paintEvent() replaces the stock button drawing with a box, an icon and the text.
 */
#include "widgets/date_filter_button.h"

#include "theme/app_palette.h"
#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/icon_button.h"
#include "widgets/ui/kit_accessibility.h"

#include <QPainter>

DateFilterButton::DateFilterButton(const QString& caption, QWidget* parent, bool accentIcon)
    : QPushButton(parent), m_caption(caption), m_accentIcon(accentIcon)
{
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setDate(std::nullopt);
}

void DateFilterButton::setDate(const std::optional<QString>& date)
{
    m_date = date;
    setText(date ? (m_captionShown ? m_caption + QStringLiteral(": ") + *date : *date) : m_caption);
    setAccessibleName(nameWithValue(m_caption, date.value_or(QString())));
    if (m_clear)
        m_clear->setVisible(date.has_value());
    update();
}

void DateFilterButton::setCaptionShown(bool shown)
{
    m_captionShown = shown;
    // Setting the same date again rebuilds the text in the new form.
    setDate(m_date);
}

void DateFilterButton::setBox(PaletteColor fill, qreal radius)
{
    m_fill = fill;
    m_radius = radius;
    update();
}

void DateFilterButton::enableClearMark()
{
    if (m_clear)
        return;
    m_clear = new IconButton(QStringLiteral("close"), ColorRole::Text2, QStringLiteral("清除") + m_caption, 24, this);
    // The mark's name derives from the button's, so the button needs its object name before this
    // call.
    m_clear->setObjectName(objectName().isEmpty() ? QStringLiteral("clearDate") : objectName() + QStringLiteral("Clear"));
    m_clear->setVisible(m_date.has_value());
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        // Clear first, then tell: a slot of cleared() already reads an empty date(). setDate()
        // itself emits nothing.
        setDate(std::nullopt);
        Q_EMIT cleared();
    });
    // The button may already have its final size, so the mark is placed now instead of at the next
    // resize.
    resizeEvent(nullptr);
}

void DateFilterButton::resizeEvent(QResizeEvent*)
{
    if (m_clear)
        m_clear->move(width() - m_clear->width() - 6, (height() - m_clear->height()) / 2);
}

void DateFilterButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_date || hasFocus() ? AppColors::gold() : AppColors::border(), 1));
    p.setBrush(m_fill.resolve());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    const QColor color = m_date ? AppColors::text() : AppColors::text2();
    AppIcons::paint(p, QRectF(12, (height() - 16) / 2.0, 16, 16), QStringLiteral("calendar_today"),
                    m_date && m_accentIcon ? AppColors::gold() : color);
    p.setFont(appFont(14));
    p.setPen(color);
    // The mark sits 6 px from the edge, so its width plus 8 ends the text 2 px before it. A hidden
    // mark gives that room back.
    const int right = m_clear && m_clear->isVisibleTo(this) ? m_clear->width() + 8 : 8;
    p.drawText(rect().adjusted(36, 0, -right, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
}

#include "moc_date_filter_button.cpp"
