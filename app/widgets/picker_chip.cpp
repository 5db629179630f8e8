#include "widgets/picker_chip.h"

#include "config/app_styles.h"
#include "config/app_theme.h"
#include "config/color_constants.h"
#include "widgets/ui/app_icons.h"

#include <QPainter>

PickerChip::PickerChip(const QString& icon, const QString& text, QWidget* parent)
    : QPushButton(text, parent), m_icon(icon)
{
    setCursor(Qt::PointingHandCursor);
    setFont(appFont(14, QFont::DemiBold));
    setFlat(true);
    setAccessibleName(text);
}

void PickerChip::setChipText(const QString& text)
{
    setText(text);
    setAccessibleName(text);
    updateGeometry();
}

int PickerChip::textLeft() const
{
    return m_icon.isEmpty() ? 12 : 12 + 18 + 6;
}

QSize PickerChip::sizeHint() const
{
    return {textLeft() + fontMetrics().horizontalAdvance(text()) + 6 + 20 + 12, 38};
}

void PickerChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    CardStyle style;
    style.color = AppColors::surface2();
    style.radius = 8;
    AppStyles::paint(p, QRectF(rect()).adjusted(1, 1, -1, -1), AppStyles::card(style));
    const int h = height();
    if (!m_icon.isEmpty())
        AppIcons::paint(p, QRectF(12, (h - 18) / 2.0, 18, 18), m_icon, AppColors::gold());
    p.setFont(font());
    p.setPen(AppColors::text());
    const int left = textLeft();
    const int textWidth = fontMetrics().horizontalAdvance(text());
    p.drawText(QRect(left, 0, textWidth + 2, h), Qt::AlignVCenter | Qt::AlignLeft, text());
    AppIcons::paint(p, QRectF(left + textWidth + 4, (h - 20) / 2.0, 20, 20), QStringLiteral("arrow_drop_down"),
                    AppColors::text2());
}

#include "moc_picker_chip.cpp"
