/*
 * Paints dashboard table rows and text links as buttons without child widgets. A row keeps its
 * cells and works out their places on demand: cellRect() divides the width by stretch factors and
 * minimum widths, and painting, hit testing and tooltips all go through it, so they agree. A mouse
 * release notes the column under it before the button reports the click, and runTap() then runs
 * that cell's action; a keyboard click has no column and gets the first cell that has an action.
 */
#include "pages/home/widgets/dash_table.h"

#include "theme/app_theme.h"
#include "widgets/ui/app_icons.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <algorithm>

DashTableLink::DashTableLink(const QString& text, const QString& icon, int px, int weight, PaletteColor color,
                             bool band, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon), m_px(px), m_weight(weight), m_color(color), m_band(band)
{
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // A band may grow to the width it is offered, while a plain link keeps its hint; the height is
    // fixed for both.
    setSizePolicy(band ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize DashTableLink::sizeHint() const
{
    const QFontMetrics fm(appFont(m_px, m_weight));
    // The icon's 16 px and a 6 px gap, the same sum paintEvent() uses; the two must change
    // together or the text no longer fits.
    const int iconPart = m_icon.isEmpty() ? 0 : 16 + 6;
    const int pad = m_band ? 10 : 2;
    return QSize(iconPart + fm.horizontalAdvance(text()) + 8, std::max(fm.height(), iconPart ? 16 : 0) + 2 * pad);
}

void DashTableLink::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Moved in by half a pixel so that the 1 px focus outline falls on whole pixels and inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_band) {
        QColor tint = AppColors::surface2();
        tint.setAlphaF(0.4);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(box, 6, 6);
    }
    if (hasFocus()) {
        p.setPen(QPen(AppColors::gold(), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, 6, 6);
    }
    const QFont font = appFont(m_px, m_weight);
    const QFontMetrics fm(font);
    const int textWidth = fm.horizontalAdvance(text());
    const int iconPart = m_icon.isEmpty() ? 0 : 16 + 6;
    const int used = iconPart + textWidth;
    // A band centres icon and text; a plain link sets them against the right edge, 2 px in. With
    // an icon and 40 px of text, used is 62, so at the hinted width of 70 drawing starts at 6 and
    // ends at 68.
    int x = m_band ? (width() - used) / 2 : width() - used - 2;
    if (!m_icon.isEmpty()) {
        AppIcons::paint(p, QRectF(x, (height() - 16) / 2.0, 16, 16), m_icon, AppColors::gold());
        x += iconPart;
    }
    p.setFont(font);
    p.setPen(m_color.resolve());
    p.drawText(QRect(x, 0, textWidth + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

namespace {

constexpr QMargins kDashRowPadding(4, 6, 4, 6);
constexpr int kDashCellSpacing = 2;

// Used for measuring and painting alike, so widths match what is drawn. A pill is always
// semi-bold, whatever weight its cell asks for.
QFont dashCellFont(const DashCell& cell)
{
    return appFont(cell.px, cell.pill ? QFont::DemiBold : cell.weight);
}

QList<DashCell> dashCellsOf(const QStringList& texts, bool header)
{
    QList<DashCell> cells;
    for (const QString& text : texts) {
        DashCell cell;
        cell.text = text;
        if (header) {
            cell.color = ColorRole::Text2;
            cell.weight = QFont::DemiBold;
        }
        cells << cell;
    }
    return cells;
}

} // namespace

// With no stretch factors given, every column counts as 1 and the columns share the width equally.
DashTableRow::DashTableRow(const QStringList& cells, bool header, QWidget* parent)
    : DashTableRow(dashCellsOf(cells, header), {}, header, parent)
{
}

DashTableRow::DashTableRow(const QList<DashCell>& cells, const QList<int>& stretch, bool header, QWidget* parent)
    : QAbstractButton(parent), m_cells(cells), m_stretch(stretch), m_header(header)
{
    installKitAccessibility();
    setObjectName(header ? QStringLiteral("dashTableHeader") : QStringLiteral("dashTableRow"));
    // The parameter hides the method of the same name, hence this->.
    setAccessibleName(this->cells().join(QLatin1Char(' ')));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Decided once, from the cells given here. The clicked signal comes from mouse and keyboard
    // alike, so both end in runTap().
    if (isTappable()) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        connect(this, &QAbstractButton::clicked, this, [this] { runTap(); });
    } else {
        makeDashPassive(this);
    }
}

QStringList DashTableRow::cells() const
{
    QStringList texts;
    for (const DashCell& cell : m_cells)
        texts << cell.text;
    return texts;
}

bool DashTableRow::isTappable() const
{
    return std::any_of(m_cells.begin(), m_cells.end(), [](const DashCell& c) { return bool(c.onTap); });
}

void DashTableRow::setStretch(const QList<int>& factors)
{
    m_stretch = factors;
    update();
}

// Limits how far cellRect() may squeeze each column. Columns without an entry, or with a negative
// one, have a minimum of 0.
void DashTableRow::setMinimumWidths(const QList<int>& widths)
{
    m_minimums = widths;
    update();
}

int DashTableRow::contentWidth(const DashCell& cell)
{
    return QFontMetrics(dashCellFont(cell)).horizontalAdvance(cell.text) + (cell.pill ? 16 : 0);
}

// Gives an empty rectangle for a column out of range. Rows line up as a table only if they have
// the same width, number of cells, factors and minimums, since each row computes its columns
// alone.
QRect DashTableRow::cellRect(int column) const
{
    if (column < 0 || column >= m_cells.size())
        return {};
    const QRect area = rect().marginsRemoved(kDashRowPadding);
    const int n = int(m_cells.size());
    const int room = std::max(0, area.width() - kDashCellSpacing * (n - 1));
    // A missing, zero or negative factor counts as 1, so the total is 0 only once no column is
    // left open.
    const auto factor = [&](int i) { return i < m_stretch.size() && m_stretch[i] > 0 ? m_stretch[i] : 1; };
    const auto minimum = [&](int i) { return i < m_minimums.size() ? std::max(0, m_minimums[i]) : 0; };
    // Shares by the factors; a column its share would squeeze below its minimum keeps the
    // minimum and the others share what is left, until every column has its width.
    QList<int> widths(n, -1);
    // Room 100, factors 1, 1, 2 and minimums 40, 0, 0: the first pass offers 25, 25, 50 and fixes
    // the first column at 40; the second shares the remaining 60 as 20 and 40. Each pass that does
    // not settle fixes at least one more column, so the loop ends.
    for (bool settled = false; !settled;) {
        settled = true;
        int left = room;
        qint64 total = 0;
        for (int i = 0; i < n; ++i) {
            if (widths[i] >= 0)
                left -= widths[i];
            else
                total += factor(i);
        }
        // Every column is at its minimum; leaving here also avoids dividing by zero. The minimums
        // may add up to more than the room, and the last columns then run past the area.
        if (total == 0)
            break;
        for (int i = 0; i < n; ++i)
            if (widths[i] < 0 && qint64(std::max(0, left)) * factor(i) / total < minimum(i)) {
                widths[i] = minimum(i);
                settled = false;
            }
        if (!settled)
            continue;
        // Cumulative edges, so the shares add up to what is left exactly.
        qint64 before = 0;
        // With 100 left and three equal factors the edges fall at 0, 33, 66 and 100, giving 33, 33
        // and 34; rounding each share alone would lose a pixel.
        for (int i = 0; i < n; ++i) {
            if (widths[i] >= 0)
                continue;
            const int from = int(std::max(0, left) * before / total);
            before += factor(i);
            widths[i] = int(std::max(0, left) * before / total) - from;
        }
    }
    int x = area.left();
    for (int i = 0; i < column; ++i)
        x += std::max(0, widths[i]) + kDashCellSpacing;
    return QRect(x, area.top(), std::max(0, widths[column]), area.height());
}

int DashTableRow::columnAt(const QPoint& pos) const
{
    for (int i = 0; i < m_cells.size(); ++i) {
        const QRect box = cellRect(i);
        // right() is the last pixel inside the box, so adding the spacing gives the gap after a
        // cell to that cell and leaves no dead strip between columns. Only x is tested; the
        // padding left of the first cell gives -1.
        if (pos.x() >= box.left() && pos.x() <= box.right() + kDashCellSpacing)
            return i;
    }
    return -1;
}

QSize DashTableRow::sizeHint() const
{
    int width = kDashRowPadding.left() + kDashRowPadding.right();
    int height = 0;
    for (const DashCell& cell : m_cells) {
        const QFontMetrics fm(dashCellFont(cell));
        width += fm.horizontalAdvance(cell.text) + (cell.pill ? 16 : 0) + kDashCellSpacing;
        height = std::max(height, fm.height() + (cell.pill ? 4 : 0));
    }
    return QSize(width, height + kDashRowPadding.top() + kDashRowPadding.bottom());
}

// No minimum width, so a layout may make the row narrower than its texts, which are then elided.
QSize DashTableRow::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

void DashTableRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (m_header)
        p.fillRect(rect(), AppColors::surface2());
    QColor rule = AppColors::border();
    rule.setAlphaF(rule.alphaF() * 0.5);
    p.fillRect(QRect(0, height() - 1, width(), 1), rule);
    for (int i = 0; i < m_cells.size(); ++i) {
        const DashCell& cell = m_cells[i];
        const QRect box = cellRect(i);
        const QFont font = dashCellFont(cell);
        const QFontMetrics fm(font);
        if (cell.pill) {
            // The pill keeps to its cell: a narrow column cuts its text, never the next cell.
            const int width = std::min(fm.horizontalAdvance(cell.text) + 16, box.width());
            // A pill at its full width has 16 px beyond its text, of which 8 are held back here.
            // Text of 60 px gets a 76 px pill and fits in 68; in a 50 px cell it is cut to 42.
            const QString shown = fm.elidedText(cell.text, Qt::ElideRight, std::max(0, width - 8));
            const qreal h = fm.height() + 4;
            const QRectF pill(box.left(), box.center().y() + 0.5 - h / 2, width, h);
            const QColor c = cell.color.resolve();
            QColor fill = c, side = c;
            fill.setAlphaF(c.alphaF() * 0.10);
            side.setAlphaF(c.alphaF() * 0.25);
            // Saved and restored so that antialiasing stays with the pill and does not carry over
            // to the cells after it.
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(side, 1));
            p.setBrush(fill);
            p.drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), h / 2, h / 2);
            p.setPen(c);
            p.setFont(font);
            p.drawText(pill, Qt::AlignCenter, shown);
            p.restore();
            continue;
        }
        p.setFont(font);
        p.setPen(cell.color.resolve());
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(cell.text, Qt::ElideRight, box.width()));
    }
    if (hasFocus())
        paintDashFocusRing(p, QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 4);
}

void DashTableRow::mouseReleaseEvent(QMouseEvent* e)
{
    // Set before the base class runs, because that call emits clicked and so reaches runTap()
    // before it returns. Cleared afterwards, so that a later keyboard click does not reuse the
    // column.
    m_tapColumn = columnAt(e->position().toPoint());
    QAbstractButton::mouseReleaseEvent(e);
    m_tapColumn = -1;
}

bool DashTableRow::event(QEvent* e)
{
    // A cut cell shows its whole text on hover.
    if (e->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(e);
        const int column = columnAt(help->pos());
        if (column >= 0) {
            const DashCell& cell = m_cells[column];
            const QFontMetrics fm(dashCellFont(cell));
            // contentWidth() includes a pill's 16 px of padding, so a pill gets its tooltip as
            // soon as it is narrower than its full size.
            if (contentWidth(cell) > cellRect(column).width()) {
                QToolTip::showText(help->globalPos(), cell.text, this, cellRect(column));
                return true;
            }
        }
        // Over a cell that fits, or over none, a tooltip left from another cell is taken down;
        // ignoring the event lets Qt offer it to the parent widget.
        QToolTip::hideText();
        e->ignore();
        return true;
    }
    return QAbstractButton::event(e);
}

// With actions on columns 0 and 2, a click on 2 runs the action of 2, and Space runs that of 0. A
// click on a cell without an action does nothing, as only a missing column falls back to the first
// action.
void DashTableRow::runTap()
{
    int column = m_tapColumn;
    if (column < 0) {
        const auto first = std::find_if(m_cells.begin(), m_cells.end(), [](const DashCell& c) { return bool(c.onTap); });
        column = first == m_cells.end() ? -1 : int(first - m_cells.begin());
    }
    if (column < 0 || column >= m_cells.size())
        return;
    // A copy: the action may replace the row that ran it.
    const TapAction onTap = m_cells[column].onTap;
    if (onTap)
        onTap();
}

#include "moc_dash_table.cpp"
