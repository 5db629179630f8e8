/*
 * Lays out checkable, self-painted buttons side by side and lets an exclusive button group hold
 * the choice. Each button's id in the group is its label's position, so reading, setting and
 * looking up a tab by index all go through the group and no separate index is kept. Clicks come
 * back from the group as currentChanged.
 */
#include "widgets/ui/tab_row.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "widgets/ui/kit_accessibility.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>

namespace {
constexpr int kTabHeight = 46;
constexpr int kTabTextPx = 14;
constexpr int kTabIndicator = 2;
} // namespace

TabButton::TabButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    setCheckable(true);
    // In a row Qt then keeps Tab on the chosen one and lets the arrow keys move the choice.
    setAutoExclusive(true);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(text);
    setFont(appFont(kTabTextPx, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize TabButton::sizeHint() const
{
    // 16 px of air on each side: a 60 px label asks for 92.
    return QSize(fontMetrics().horizontalAdvance(text()) + 32, kTabHeight);
}

QSize TabButton::minimumSizeHint() const
{
    // Leaves just the 4 px margins paintEvent keeps at each side; a 60 px label needs 68 and is
    // elided below that.
    return QSize(fontMetrics().horizontalAdvance(text()) + 8, kTabHeight);
}

void TabButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor color = isChecked() ? AppColors::gold() : AppColors::text2();
    if (hasFocus()) {
        QColor wash = AppColors::gold();
        wash.setAlphaF(0.12);
        p.fillRect(rect(), wash);
    }
    p.setFont(font());
    p.setPen(color);
    // The indicator's height is taken off the text box whether or not the tab is chosen, so a
    // label does not jump when the choice changes.
    p.drawText(rect().adjusted(4, 0, -4, -kTabIndicator), Qt::AlignCenter,
               fontMetrics().elidedText(text(), Qt::ElideRight, width() - 8));
    if (isChecked())
        p.fillRect(QRect(0, height() - kTabIndicator, width(), kTabIndicator), color);
}

TabRow::TabRow(const QStringList& labels, QWidget* parent) : QWidget(parent)
{
    installKitAccessibility();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    for (int i = 0; i < labels.size(); ++i) {
        auto* tab = new TabButton(labels[i], this);
        m_group->addButton(tab, i);
        // Equal stretch shares out the width evenly.
        row->addWidget(tab, 1);
    }
    if (!labels.isEmpty())
        setCurrentIndex(0);
    // The group emits idClicked for clicks and not for setChecked, which keeps setCurrentIndex
    // silent.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { Q_EMIT currentChanged(id); });
}

// -1 when the row was built without labels.
int TabRow::currentIndex() const { return m_group->checkedId(); }

void TabRow::setCurrentIndex(int index)
{
    // An index without a tab finds no button and leaves the choice as it was.
    if (QAbstractButton* b = m_group->button(index))
        b->setChecked(true);
}

TabButton* TabRow::tab(int index) const { return qobject_cast<TabButton*>(m_group->button(index)); }

int TabRow::count() const { return int(m_group->buttons().size()); }

#include "moc_tab_row.cpp"
