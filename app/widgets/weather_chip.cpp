/*
 * Paints an icon, a value and an optional label in a row on a rounded box, with no child widgets.
 * sizeHint adds up the same paddings, gaps and fonts that paintEvent steps through, and the fixed
 * size policy holds the chip to that hint, so a change to one must be made in the other.
 */
#include "widgets/weather_chip.h"

#include "theme/app_theme.h"
#include "widgets/ui/app_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kChipIconSize = 14;
constexpr int kChipPadX = 8;
constexpr int kChipPadY = 4;
constexpr int kChipGap = 4;

QFont chipValueFont() { return appFont(12, QFont::Medium); }
QFont chipLabelFont() { return appFont(10); }

} // namespace

WeatherChip::WeatherChip(const QString& icon, const QString& value, const std::optional<QString>& label,
                         std::optional<PaletteColor> color, QWidget* parent)
    : QWidget(parent), m_icon(icon), m_value(value), m_label(label), m_color(std::move(color))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Painted text is invisible to a screen reader, so it gets both parts here: "21" with the
    // label "Rain" reads "21 Rain".
    setAccessibleName(label ? value + QLatin1Char(' ') + *label : value);
}

QColor WeatherChip::iconColor() const
{
    return m_color ? m_color->resolve() : AppColors::text2();
}

QSize WeatherChip::sizeHint() const
{
    const QFontMetrics value(chipValueFont());
    // A 30 px value gives 8 + 14 + 4 + 30 + 8 = 64; a 20 px label adds 4 + 20, making 88.
    int width = kChipPadX + kChipIconSize + kChipGap + value.horizontalAdvance(m_value) + kChipPadX;
    int height = std::max(kChipIconSize, value.height());
    if (m_label) {
        const QFontMetrics label(chipLabelFont());
        width += kChipGap + label.horizontalAdvance(*m_label);
        height = std::max(height, label.height());
    }
    // The tallest of icon and texts sets the row: 16 px becomes 24 with the padding.
    return {width, height + 2 * kChipPadY};
}

void WeatherChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Half a pixel in, the 1 px outline covers whole pixels and stays inside the widget instead of
    // being cut at its edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 6, 6);
    p.fillPath(path, AppColors::surface2());
    QColor border = AppColors::border();
    border.setAlphaF(0.5f);
    p.setPen(QPen(border, 1));
    p.drawPath(path);

    int x = kChipPadX;
    const QRect row = rect().adjusted(0, kChipPadY, 0, -kChipPadY);
    // QRect's centre rounds down, hence the + 1: a row from 4 with height 16 has centre 11, its
    // true middle is 12, and the icon starts at 12 - 7 = 5.
    AppIcons::paint(p, QRectF(x, row.center().y() + 1 - kChipIconSize / 2.0, kChipIconSize, kChipIconSize), m_icon,
                    iconColor());
    x += kChipIconSize + kChipGap;
    p.setFont(chipValueFont());
    p.setPen(AppColors::text());
    const int valueWidth = QFontMetrics(chipValueFont()).horizontalAdvance(m_value);
    // The box has a spare pixel for the text, but x moves on by the measured width alone, in line
    // with sizeHint.
    p.drawText(QRect(x, row.top(), valueWidth + 1, row.height()), Qt::AlignLeft | Qt::AlignVCenter, m_value);
    if (!m_label)
        return;
    x += valueWidth + kChipGap;
    p.setFont(chipLabelFont());
    p.setPen(AppColors::text2());
    p.drawText(QRect(x, row.top(), width() - x, row.height()), Qt::AlignLeft | Qt::AlignVCenter, *m_label);
}

#include "moc_weather_chip.cpp"
