/*
 * Breaks text into a limited number of lines, cutting the last one with an ellipsis, and provides
 * a label that shows such lines. In the label, shownLines does the wrapping for both measuring and
 * painting, so the height it asks for matches the lines it draws. Nothing is cached: the lines are
 * worked out again from the text, font and width at each call.
 */
#include "widgets/ui/elided_label.h"

#include <QPainter>
#include <QTextLayout>

QStringList wrapToLines(const QString& text, const QFont& font, int width, int maxLines)
{
    QStringList lines;
    if (text.isEmpty() || width <= 0 || maxLines <= 0)
        return lines;
    QString flat = text;
    // QTextLayout does not break a line at a newline character, but does at a line separator.
    flat.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(flat, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    const QFontMetrics fm(font);
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width must be set before the line's start and length are read, since it decides how
        // much text the line takes.
        line.setLineWidth(width);
        // The last line allowed takes all the remaining text, and elidedText shortens it only if
        // it is too wide. With maxLines 1 this happens on the first pass, so the whole text goes
        // on one line.
        if (lines.size() == maxLines - 1) {
            lines << fm.elidedText(flat.mid(line.textStart()).replace(QChar::LineSeparator, QLatin1Char(' ')),
                                   Qt::ElideRight, width);
            break;
        }
        lines << flat.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

// At least one line is kept, so the test for the last line in shownLines can be met even when 0 or
// less is passed.
ElidedLabel::ElidedLabel(const QString& text, int maxLines, QWidget* parent)
    : QLabel(parent), m_maxLines(qMax(1, maxLines))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString& text)
{
    // The label holds the uncut text, and so do the tooltip and accessible name; cutting happens
    // only in what is measured and painted.
    setText(text);
    setToolTip(text);
    setAccessibleName(text);
    updateGeometry();
    update();
}

QStringList ElidedLabel::shownLines(int width) const
{
    // A negative width stands for the label's current inner width.
    if (width < 0)
        width = contentsRect().width();
    QStringList lines;
    const QString all = text();
    if (all.isEmpty() || width <= 0)
        return lines;
    const QFontMetrics fm(font());
    QTextLayout layout(all, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == m_maxLines - 1) {
            // The last line allowed takes the rest, line breaks included, and is cut.
            QString rest = all.mid(line.textStart()).simplified();
            lines << fm.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << all.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

int ElidedLabel::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    // The width includes the margins, so they come off before wrapping and the vertical ones are
    // added to the height. Two lines at a spacing of 20 with margins of 4 give 48. Empty text
    // still counts as one line.
    const auto count = qMax<qsizetype>(1, shownLines(width - m.left() - m.right()).size());
    return int(count) * QFontMetrics(font()).lineSpacing() + m.top() + m.bottom();
}

QSize ElidedLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    // The text asks for its full width up to 400; longer text is measured as wrapped at 400.
    const int width = qMin(QFontMetrics(font()).horizontalAdvance(text()), 400) + m.left() + m.right();
    return {width, heightForWidth(width)};
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    // A minimum width of 0 lets a layout squeeze the label below its text's width, as the text can
    // be cut.
    return {0, QFontMetrics(font()).lineSpacing() + m.top() + m.bottom()};
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    p.setFont(font());
    const QRect area = contentsRect();
    // The same line spacing as in heightForWidth, so the lines fill the height asked for there.
    // Painting starts at the top, and only the horizontal part of the alignment is used.
    const int step = QFontMetrics(font()).lineSpacing();
    int y = area.top();
    for (const QString& line : shownLines(area.width())) {
        p.drawText(QRect(area.left(), y, area.width(), step), (alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter,
                   line);
        y += step;
    }
}

#include "moc_elided_label.cpp"
