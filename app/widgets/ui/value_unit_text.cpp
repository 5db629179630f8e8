/*
 * Draws a value and its unit as two runs of text with separate fonts on one baseline. unitX and
 * baselineY do the measuring for both sizeHint and paintEvent, so the room asked for and the
 * drawing stay in step. A changed value or spacing goes through textChanged, which renews the
 * accessible name, the layout and the picture.
 */
#include "widgets/ui/value_unit_text.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

ValueUnitText::ValueUnitText(const QString& value, const QString& unit, const QFont& valueFont, PaletteColor valueColor,
                             const QFont& unitFont, PaletteColor unitColor, QWidget* parent)
    : QWidget(parent), m_value(value), m_unit(unit), m_unitFont(unitFont), m_valueColor(valueColor),
      m_unitColor(unitColor)
{
    // The value's font is kept as the widget's own, and font() is what the measuring and painting
    // read.
    setFont(valueFont);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(m_value + m_unit);
}

void ValueUnitText::setValue(const QString& value)
{
    if (value == m_value)
        return;
    m_value = value;
    textChanged();
}

void ValueUnitText::setSpacing(int spacing)
{
    m_spacing = spacing;
    textChanged();
}

void ValueUnitText::textChanged()
{
    setAccessibleName(m_value + m_unit);
    // The size hint depends on the text, so the layout has to ask for it again.
    updateGeometry();
    update();
}

int ValueUnitText::unitX() const
{
    // A 40 px value puts the unit at 43 with the default spacing; without a unit the gap is
    // dropped too.
    return QFontMetrics(font()).horizontalAdvance(m_value) + (m_unit.isEmpty() ? 0 : m_spacing);
}

int ValueUnitText::baselineY() const
{
    // The two runs' common box, centred in the widget; the baseline lies at its deepest ascent.
    const QFontMetrics value(font());
    const QFontMetrics unit(m_unitFont);
    const int ascent = std::max(value.ascent(), unit.ascent());
    const int descent = std::max(value.descent(), unit.descent());
    // In a height of 40 with ascents 22 and 10 and descents 6 and 3, this is (40 - 22 - 6) / 2 +
    // 22 = 28.
    return (height() - ascent - descent) / 2 + ascent;
}

QSize ValueUnitText::sizeHint() const
{
    const QFontMetrics value(font());
    const QFontMetrics unit(m_unitFont);
    const int width = unitX() + (m_unit.isEmpty() ? 0 : unit.horizontalAdvance(m_unit)) + 1;
    const int height = std::max(value.ascent(), unit.ascent()) + std::max(value.descent(), unit.descent());
    return {width, height};
}

void ValueUnitText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int baseline = baselineY();
    p.setFont(font());
    p.setPen(m_valueColor.resolve());
    // Drawing at a point puts the baseline there, not the top of the text, so both runs take the
    // same y.
    p.drawText(QPoint(0, baseline), m_value);
    if (m_unit.isEmpty())
        return;
    p.setFont(m_unitFont);
    p.setPen(m_unitColor.resolve());
    p.drawText(QPoint(unitX(), baseline), m_unit);
}

#include "moc_value_unit_text.cpp"
