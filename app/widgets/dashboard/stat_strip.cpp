/*
 * Builds the figures of a strip and lays them out on a card. A figure is an abstract button
 * holding its icon, value and label in a column; these children paint themselves, so the button
 * itself draws nothing but a focus ring. With a tap action it becomes clickable and focusable,
 * without one it is made passive. The row adopts finished items and overrides their width policy.
 */
#include "widgets/dashboard/stat_strip.h"

#include "theme/app_theme.h"
#include "widgets/ui/app_icons.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

StatValueItem::StatValueItem(const QString& value, const QString& label, const QString& icon,
                             std::optional<PaletteColor> color, TapAction onTap, QWidget* parent)
    : QAbstractButton(parent), m_label(label), m_color(color.value_or(PaletteColor(ColorRole::Text))),
      m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("statValueItem"));
    setAccessibleName(label);
    setAccessibleDescription(value);
    // Test the member, not the parameter: onTap was moved from in the initialiser list.
    if (m_onTap) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        connectDashTap(this, m_onTap);
    } else {
        makeDashPassive(this);
    }
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(2, 2, 2, 2);
    col->setSpacing(0);
    m_icon = new IconView(icon, 26, m_color, this);
    col->addWidget(m_icon, 0, Qt::AlignHCenter);
    col->addSpacing(4);
    m_value = new DashText(value, 16, QFont::Bold, m_color, this);
    m_value->setObjectName(QStringLiteral("statValue"));
    m_value->setAlignment(Qt::AlignCenter);
    m_value->setElide(true);
    // A layout skips hidden widgets, so an empty value gives up its line while the fixed gaps
    // around it stay.
    m_value->setVisible(!value.isEmpty());
    col->addWidget(m_value);
    col->addSpacing(2);
    auto* labelText = new DashText(label, 11, QFont::Normal, ColorRole::Text2, this);
    labelText->setAlignment(Qt::AlignCenter);
    labelText->setElide(true);
    col->addWidget(labelText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QString StatValueItem::value() const
{
    return m_value->text();
}

void StatValueItem::setValuePixelSize(int px)
{
    m_value->setFont(appFont(px, QFont::Bold));
    updateGeometry();
}

void StatValueItem::setIconPixelSize(int px)
{
    m_icon->setPixelSize(px);
}

// Leaves m_color alone, so color() still answers the value's colour.
void StatValueItem::setIconColor(PaletteColor color)
{
    m_icon->setColor(color);
}

QSize StatValueItem::sizeHint() const
{
    return layout()->sizeHint();
}

// Zero width lets a narrow row squeeze the figure, whose texts then elide; the height is never
// given up.
QSize StatValueItem::minimumSizeHint() const
{
    return QSize(0, layout()->minimumSize().height());
}

void StatValueItem::paintEvent(QPaintEvent*)
{
    if (!hasFocus())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintDashFocusRing(p, QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 6);
}

StatsRow::StatsRow(const QList<QWidget*>& items, QWidget* parent) : Card(dashGoldCardStyle(0), parent)
{
    setObjectName(QStringLiteral("statsRow"));
    body()->setContentsMargins(dashShadowRoom() + QMargins(0, 10, 0, 10));
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    body()->addLayout(row);
    for (QWidget* item : items) {
        item->setParent(this);
        QSizePolicy policy = item->sizePolicy();
        // With the width hints ignored and an equal stretch, content has no say: three items in
        // 300 px get 100 px each.
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        item->setSizePolicy(policy);
        row->addWidget(item, 1);
    }
}

#include "moc_stat_strip.cpp"
