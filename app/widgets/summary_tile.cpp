/*
 * Paints a value over a small label, with an optional icon on top, as one centred column. The size
 * hint and the painting add up the same heights from the same fonts, so a change to one must be
 * made in the other. Setters that can alter the size also notify the layout. A helper places tiles
 * side by side in a row.
 */
#include "widgets/summary_tile.h"

#include "theme/app_theme.h"
#include "widgets/ui/app_icons.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {
constexpr int kGap = 2;
QFont valueFont() { return appFont(15, QFont::Bold); }
QFont labelFont() { return appFont(10); }
} // namespace

SummaryTile::SummaryTile(const QString& value, const QString& label,
                         std::optional<PaletteColor> color, QWidget* parent)
    : QWidget(parent), m_value(value), m_label(label), m_color(std::move(color))
{
    // Equal shares however long the texts are.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setAccessibleName(m_value + QLatin1Char(' ') + m_label);
}

void SummaryTile::setValue(const QString& value)
{
    m_value = value;
    // The accessible name is a built copy of both texts, so it has to be rebuilt whenever the
    // value changes.
    setAccessibleName(m_value + QLatin1Char(' ') + m_label);
    updateGeometry();
    update();
}

void SummaryTile::setColor(std::optional<PaletteColor> color)
{
    m_color = std::move(color);
    // Colour does not affect the size, so a repaint is enough.
    update();
}

void SummaryTile::setIcon(const QString& name, int pixelSize)
{
    m_icon = name;
    // An icon size of 0 stands for no icon in measuring and painting, so an empty name removes the
    // icon whatever size is passed.
    m_iconSize = name.isEmpty() ? 0 : pixelSize;
    updateGeometry();
    update();
}

QColor SummaryTile::valueColor() const
{
    return m_color ? m_color->resolve() : AppColors::text();
}

QSize SummaryTile::sizeHint() const
{
    const QFontMetrics v(valueFont());
    const QFontMetrics l(labelFont());
    // The icon brings a double gap below it: a 24-pixel icon takes 24 + 2 * 2 = 28 pixels of
    // height.
    const int icon = m_iconSize ? m_iconSize + 2 * kGap : 0;
    return {std::max({v.horizontalAdvance(m_value), l.horizontalAdvance(m_label), m_iconSize}),
            icon + v.height() + kGap + l.height()};
}

QSize SummaryTile::minimumSizeHint() const
{
    // A minimum width of 0 lets tiles shrink below their texts, which are then elided when
    // painted; the height is not given up.
    return {0, sizeHint().height()};
}

void SummaryTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFontMetrics v(valueFont());
    const QFontMetrics l(labelFont());
    const int icon = m_iconSize ? m_iconSize + 2 * kGap : 0;
    // Leftover height is split evenly above and below: 60 pixels with 50 of content start at 5.
    int top = (height() - (icon + v.height() + kGap + l.height())) / 2;
    if (m_iconSize) {
        AppIcons::paint(p, QRectF((width() - m_iconSize) / 2.0, top, m_iconSize, m_iconSize), m_icon, valueColor());
        top += icon;
    }
    p.setFont(valueFont());
    p.setPen(valueColor());
    p.drawText(QRect(0, top, width(), v.height()), Qt::AlignHCenter | Qt::AlignVCenter,
               v.elidedText(m_value, Qt::ElideRight, width()));
    p.setFont(labelFont());
    p.setPen(AppColors::text2());
    p.drawText(QRect(0, top + v.height() + kGap, width(), l.height()),
               Qt::AlignHCenter | Qt::AlignVCenter, l.elidedText(m_label, Qt::ElideRight, width()));
}

QWidget* summaryTileRow(const QList<SummaryTile*>& tiles, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Equal stretch gives three tiles in a 300-pixel row 100 pixels each. The layout makes the row
    // the tiles' parent, so they are destroyed with it.
    for (SummaryTile* tile : tiles)
        layout->addWidget(tile, 1);
    return row;
}

#include "moc_summary_tile.cpp"
