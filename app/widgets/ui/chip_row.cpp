#include "widgets/ui/chip_row.h"

#include "widgets/ui/flow_layout.h"
#include "widgets/ui/kit_accessibility.h"

#include <QButtonGroup>
#include <QPushButton>

ChipButton::ChipButton(const QString& text, QWidget* parent, ChipStyle style) : QPushButton(text, parent)
{
    setProperty("chip", true);
    if (style == ChipStyle::Filled)
        setProperty("chipFill", true);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(text);
}

ChipRow::ChipRow(const QStringList& labels, QWidget* parent, ChipOptions options)
    : QWidget(parent), m_options(options)
{
    installKitAccessibility();
    m_flow = new FlowLayout(this, 8, 8);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { Q_EMIT currentChanged(id); });
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    setLabels(labels);
}

void ChipRow::setLabels(const QStringList& labels)
{
    const int keep = currentIndex();
    const auto old = m_group->buttons();
    for (QAbstractButton* b : old)
        m_group->removeButton(b);
    m_flow->clear();
    m_labels = labels;
    for (int i = 0; i < labels.size(); ++i) {
        auto* chip = new ChipButton(labels[i], this, m_options.style);
        chip->setObjectName(QStringLiteral("chip_%1").arg(i)); // found again when the row is drawn anew
        // In an exclusive group Qt keeps Tab on the current chip only, and the arrow keys move
        // among the chips only when they are auto-exclusive too: without it the other chips were
        // out of the keyboard's reach once one had the focus.
        chip->setAutoExclusive(true);
        m_group->addButton(chip, i);
        m_flow->addWidget(chip);
    }
    if (keep >= 0 && keep < labels.size())
        setCurrentIndex(keep);
    else if (!m_options.startEmpty)
        setCurrentIndex(0);
    updateGeometry();
}

int ChipRow::currentIndex() const { return m_group->checkedId(); }

QString ChipRow::currentLabel() const { return m_labels.value(currentIndex()); }

void ChipRow::setCurrentIndex(int index)
{
    if (QAbstractButton* b = m_group->button(index)) {
        b->setChecked(true);
    } else if (QAbstractButton* checked = m_group->checkedButton()) {
        // An exclusive group never unchecks its last checked button by itself.
        m_group->setExclusive(false);
        checked->setChecked(false);
        m_group->setExclusive(true);
    }
}

QPushButton* ChipRow::chip(int index) const
{
    return qobject_cast<QPushButton*>(m_group->button(index));
}

int ChipRow::heightForWidth(int width) const { return m_flow->heightForWidth(width); }

#include "moc_chip_row.cpp"
