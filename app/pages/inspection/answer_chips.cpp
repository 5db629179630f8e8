/*
 * Keeps at most one answer chosen in a wrapping row of chips, and builds the yes/no question row
 * on top of that. m_value decides what is shown: taps and setValue() change it, then showValue()
 * carries it over to the chips' checked state and focus policy. m_chips and m_values run in
 * parallel, so one index means the same answer in both.
 */
#include "pages/inspection/answer_chips.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "widgets/ui/chip_row.h"
#include "widgets/ui/flow_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>

#include <algorithm>

AnswerChips::AnswerChips(const QString& name, const QStringList& values, QWidget* parent)
    : QWidget(parent), m_values(values)
{
    setAccessibleName(name);
    m_flow = new FlowLayout(this, 8, 8);
    m_flow->setContentsMargins(0, 0, 0, 0);
    for (const QString& value : values) {
        auto* chip = new ChipButton(value, this);
        chip->setAccessibleName(name + QLatin1Char(' ') + value);
        // No narrower than round: a one-letter chip would lose its rounded ends.
        chip->setMinimumWidth(36);
        if (value == u"是")
            chip->setProperty("chipTone", QStringLiteral("success"));
        else if (value == u"否")
            chip->setProperty("chipTone", QStringLiteral("danger"));
        // Tapping "是" twice gives "是", then an empty value. The value is stored before the signal
        // goes out, so a receiver that reads value() gets the new answer.
        connect(chip, &QPushButton::clicked, this, [this, value] {
            m_value = m_value == value ? QString() : value;
            showValue();
            Q_EMIT tapped(m_value);
        });
        m_flow->addWidget(chip);
        m_chips << chip;
    }
    // Without this flag a parent layout would not ask heightForWidth() and could cut off wrapped
    // chips.
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    showValue();
}

void AnswerChips::setValue(const QString& value)
{
    m_value = m_values.contains(value) ? value : QString();
    showValue();
}

void AnswerChips::showValue()
{
    // A button toggles itself on click: the held value decides.
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setChecked(!m_value.isEmpty() && m_values[i] == m_value);
    // One Tab stop per row, at the chosen chip (else the first); the arrows reach the others.
    const qsizetype stop = std::max<qsizetype>(0, m_values.indexOf(m_value));
    // ClickFocus takes a chip out of the Tab order. With no answer indexOf() gives -1, which max()
    // raises to 0, the first chip.
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setFocusPolicy(i == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

int AnswerChips::heightForWidth(int width) const { return m_flow->heightForWidth(width); }

YesNoRow::YesNoRow(const QString& question, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* label = new QLabel(question, this);
    label->setFont(appFont(14));
    label->setProperty("fg", AppPalette::roleName(ColorRole::Text));
    label->setWordWrap(true);
    row->addWidget(label, 1);
    m_chips = new AnswerChips(question, {QStringLiteral("是"), QStringLiteral("否")}, this);
    // Holds the chips at their hinted width, so a long question wraps instead of squeezing them.
    m_chips->setMinimumWidth(m_chips->sizeHint().width());
    row->addWidget(m_chips, 0, Qt::AlignVCenter);
}

QString YesNoRow::value() const { return m_chips->value(); }

#include "moc_answer_chips.cpp"
