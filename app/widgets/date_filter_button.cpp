#include "widgets/date_filter_button.h"

#include "config/app_palette.h"
#include "config/app_theme.h"
#include "config/color_constants.h"
#include "widgets/ui/app_icons.h"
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
    update();
}

void DateFilterButton::setCaptionShown(bool shown)
{
    m_captionShown = shown;
    setDate(m_date);
}

void DateFilterButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_date || hasFocus() ? AppColors::gold() : AppColors::border(), 1));
    p.setBrush(AppColors::surface());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    const QColor color = m_date ? AppColors::text() : AppColors::text2();
    AppIcons::paint(p, QRectF(12, (height() - 16) / 2.0, 16, 16), QStringLiteral("calendar_today"),
                    m_date && m_accentIcon ? AppColors::gold() : color);
    p.setFont(appFont(14));
    p.setPen(color);
    p.drawText(rect().adjusted(36, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
}

#include "moc_date_filter_button.cpp"
