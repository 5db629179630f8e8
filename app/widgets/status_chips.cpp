/*
 * Lays out one chip button per entry in a sideways-scrolling strip and keeps at most one of them
 * checked. A chip's id in the button group is its index in m_chips, and both selection and lookup
 * rely on that. User clicks are reported through chipTapped, while selection from code stays
 * silent.
 */
#include "widgets/status_chips.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QScrollBar>

StatusChips::StatusChips(const QList<StatusChip>& chips, QWidget* parent, ChipOptions options)
    : QScrollArea(parent), m_chips(chips)
{
    setObjectName(QStringLiteral("statusChips"));
    setAccessibleName(QStringLiteral("状态筛选"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("statusChipStrip"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(16, 10, 16, 2);
    row->setSpacing(8);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    for (int i = 0; i < chips.size(); ++i) {
        auto* chip = new ChipButton(chips[i].label, strip, options.style);
        chip->setAutoExclusive(true); // the arrow keys move the choice (see ChipRow)
        m_group->addButton(chip, i);
        row->addWidget(chip);
    }
    row->addStretch(1);
    setWidget(strip);
    // Room for the scroll bar is reserved from the start, so its appearance in a narrow window
    // does not cut into the chips.
    setFixedHeight(strip->sizeHint().height() + horizontalScrollBar()->sizeHint().height());
    if (!options.startEmpty)
        setSelectedValue(std::nullopt);
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { Q_EMIT chipTapped(m_chips[id].value); });
}

std::optional<QString> StatusChips::selectedValue() const
{
    // The group reports -1 while no chip is checked, hence the test before indexing.
    const int id = selectedIndex();
    return id >= 0 ? m_chips[id].value : std::nullopt;
}

int StatusChips::selectedIndex() const { return m_group->checkedId(); }

void StatusChips::setSelectedValue(const std::optional<QString>& value)
{
    for (int i = 0; i < m_chips.size(); ++i) {
        // The joined codes are compared as one string: "a" does not select a chip whose value is
        // "a,b".
        if (m_chips[i].value == value) {
            m_group->button(i)->setChecked(true);
            return;
        }
    }
    if (QAbstractButton* checked = m_group->checkedButton()) {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted for that one step.
        m_group->setExclusive(false);
        checked->setChecked(false);
        m_group->setExclusive(true);
    }
}

QPushButton* StatusChips::chip(int index) const { return qobject_cast<QPushButton*>(m_group->button(index)); }

// With duplicate labels the first chip is returned, and an unknown label gives null.
QPushButton* StatusChips::chip(const QString& label) const
{
    for (int i = 0; i < m_chips.size(); ++i)
        if (m_chips[i].label == label)
            return chip(i);
    return nullptr;
}

#include "moc_status_chips.cpp"
