/*
 * Paints a push button as a rounded chip with an optional icon, a label and a trailing mark, and
 * sizes it to match. sizeHint() and paintEvent() both start the label at textLeft(), so their
 * figures have to change together. A new text or caption also renews the accessible name, while
 * the chosen flag affects just the colours and the mark, so it asks for a repaint and no new
 * layout.
 */
#include "widgets/picker_chip.h"

#include "theme/app_styles.h"
#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/kit_accessibility.h"

#include <QPainter>

#include <algorithm>

PickerChip::PickerChip(const QString& icon, const QString& text, QWidget* parent)
    : QPushButton(text, parent), m_icon(icon)
{
    setCursor(Qt::PointingHandCursor);
    setFont(appFont(14, QFont::DemiBold));
    setFlat(true);
    nameAfterValue();
}

void PickerChip::setChipText(const QString& text)
{
    setText(text);
    nameAfterValue();
    updateGeometry();
}

void PickerChip::setCaption(const QString& caption)
{
    m_caption = caption;
    nameAfterValue();
}

void PickerChip::nameAfterValue()
{
    setAccessibleName(text() == m_caption ? m_caption : nameWithValue(m_caption, text()));
}

void PickerChip::setChosen(bool chosen)
{
    if (chosen == m_chosen)
        return;
    m_chosen = chosen;
    update();
}

// 12 px of padding, then 18 for the icon and 6 of gap, so the label starts at 36 with an icon and
// at 12 without.
int PickerChip::textLeft() const
{
    return m_icon.isEmpty() ? 12 : 12 + 18 + 6;
}

QSize PickerChip::sizeHint() const
{
    // With an icon and a 50 px label this gives 36 + 50 + 38 = 124. The painter sets 32 px aside
    // after the label, which leaves it 56, so a chip at its hinted width shows the label uncut.
    return {textLeft() + fontMetrics().horizontalAdvance(text()) + 6 + 20 + 12, 38};
}

void PickerChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    CardStyle style;
    style.color = AppColors::surface2();
    style.radius = 8;
    const QColor accent = AppColors::gold();
    if (m_chosen) {
        QColor tint = accent;
        tint.setAlphaF(0.1);
        style.color = tint;
        style.borderColor = accent;
    }
    AppStyles::paint(p, QRectF(rect()).adjusted(1, 1, -1, -1), AppStyles::card(style));
    const int h = height();
    if (!m_icon.isEmpty())
        AppIcons::paint(p, QRectF(12, (h - 18) / 2.0, 18, 18), m_icon, accent);
    p.setFont(font());
    // The chosen state wins over the disabled one: a chosen chip keeps its accent label either
    // way.
    p.setPen(m_chosen ? accent : isEnabled() ? AppColors::text() : AppColors::text2());
    const int left = textLeft();
    // A long name is cut so the trailing mark stays inside the chip.
    const int room = std::max(0, width() - left - 4 - 20 - 8);
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room);
    const int textWidth = fontMetrics().horizontalAdvance(shown);
    p.drawText(QRect(left, 0, textWidth + 2, h), Qt::AlignVCenter | Qt::AlignLeft, shown);
    // Placed after the text as drawn, not at the right edge, so the mark follows a short label and
    // moves up to a cut one.
    AppIcons::paint(p, QRectF(left + textWidth + 4, (h - 20) / 2.0, 20, 20),
                    m_chosen ? QStringLiteral("close") : QStringLiteral("arrow_drop_down"),
                    m_chosen ? accent : AppColors::text2());
}

#include "moc_picker_chip.cpp"
