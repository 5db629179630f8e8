#include "widgets/repair/order_status_chips.h"

#include "widgets/ui/chip_row.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QScrollBar>

const QList<StatusChip>& ownOrderStatusChips()
{
    static const QList<StatusChip> chips{
        {QStringLiteral("全部"), std::nullopt},
        {QStringLiteral("调度审批"), QStringLiteral("pending_dispatcher,pending_dispatcher_review")},
        {QStringLiteral("待接单"), QStringLiteral("pending_accept")},
        {QStringLiteral("待报价"), QStringLiteral("pending_quote")},
        {QStringLiteral("待审批"), QStringLiteral("pending_approval")},
        {QStringLiteral("处室审批"), QStringLiteral("pending_dept_approval")},
        {QStringLiteral("维修中"), QStringLiteral("approved,repairing,completed")},
        {QStringLiteral("已完成"), QStringLiteral("accepted")},
        {QStringLiteral("已驳回"), QStringLiteral("rejected")},
        {QStringLiteral("已取消"), QStringLiteral("cancelled")},
    };
    return chips;
}

const QList<StatusChip>& shopOrderStatusChips()
{
    static const QList<StatusChip> chips{
        {QStringLiteral("全部"), std::nullopt},
        {QStringLiteral("待接单"), QStringLiteral("pending_accept")},
        {QStringLiteral("待报价"), QStringLiteral("pending_quote")},
        {QStringLiteral("待审批"), QStringLiteral("pending_approval")},
        {QStringLiteral("已通过"), QStringLiteral("approved")},
        {QStringLiteral("维修中"), QStringLiteral("repairing")},
        {QStringLiteral("待验收"), QStringLiteral("completed")},
        {QStringLiteral("已完成"), QStringLiteral("accepted")},
        {QStringLiteral("已驳回"), QStringLiteral("rejected")},
        {QStringLiteral("已取消"), QStringLiteral("cancelled")},
    };
    return chips;
}

OrderStatusChips::OrderStatusChips(const QList<StatusChip>& chips, QWidget* parent)
    : QScrollArea(parent), m_chips(chips)
{
    setObjectName(QStringLiteral("orderStatusChips"));
    setAccessibleName(QStringLiteral("状态筛选"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("orderStatusChipStrip"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(16, 10, 16, 2);
    row->setSpacing(8);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    for (int i = 0; i < chips.size(); ++i) {
        auto* chip = new ChipButton(chips[i].label, strip);
        chip->setProperty("chipFill", true); // filled accent when selected
        m_group->addButton(chip, i);
        row->addWidget(chip);
    }
    row->addStretch(1);
    setWidget(strip);
    setFixedHeight(strip->sizeHint().height() + horizontalScrollBar()->sizeHint().height());
    setSelectedValue(std::nullopt);
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { Q_EMIT chipTapped(m_chips[id].value); });
}

std::optional<QString> OrderStatusChips::selectedValue() const
{
    const int id = m_group->checkedId();
    return id >= 0 ? m_chips[id].value : std::nullopt;
}

void OrderStatusChips::setSelectedValue(const std::optional<QString>& value)
{
    for (int i = 0; i < m_chips.size(); ++i) {
        if (m_chips[i].value == value) {
            m_group->button(i)->setChecked(true);
            return;
        }
    }
}

QPushButton* OrderStatusChips::chip(int index) const { return qobject_cast<QPushButton*>(m_group->button(index)); }

QPushButton* OrderStatusChips::chip(const QString& label) const
{
    for (int i = 0; i < m_chips.size(); ++i)
        if (m_chips[i].label == label)
            return chip(i);
    return nullptr;
}

#include "moc_order_status_chips.cpp"
