/*
 * Fills a read-only table widget from rows of text and merge ranges, and takes its colours from
 * the current scheme. setTable replaces the whole content on each call: old spans and items go
 * first, then the size is set, the cells get their items, and accepted merges become spans.
 * Colours come last because the header background is set on the items of row 0, which must exist
 * by then. They are read again on each show, so a scheme that changed while the grid was hidden is
 * picked up.
 */
#include "features/camera/pages/scan/table_grid.h"

#include "features/camera/theme/camera_theme.h"

#include <QHeaderView>
#include <QSet>
#include <algorithm>

TableGrid::TableGrid(QWidget* parent) : QTableWidget(parent)
{
    setObjectName(QStringLiteral("tableGrid"));
    setAccessibleName(QStringLiteral("识别出的表格"));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setWordWrap(true);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setDefaultSectionSize(kCellWidth);
    verticalHeader()->setDefaultSectionSize(kCellHeight);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setFrameShape(QFrame::NoFrame);
}

void TableGrid::setTable(const QList<QStringList>& rows, const QList<TableMerge>& merges)
{
    clearSpans();
    clearContents();
    int columns = 0;
    for (const QStringList& row : rows)
        columns = std::max(columns, int(row.size()));
    setRowCount(int(rows.size()));
    setColumnCount(columns);
    QFont header = cameraFont(this, 12, QFont::Bold);
    const QFont plain = cameraFont(this, 12);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < columns; ++c) {
            auto* item = new QTableWidgetItem(c < rows[r].size() ? rows[r][c] : QString());
            item->setFont(r == 0 ? header : plain);
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            setItem(r, c, item);
        }
    // A range is drawn from its top-left cell; one that reaches over a cell already covered
    // is left out (Qt draws overlapping spans wrongly).
    QSet<int> covered;
    const int rowCount = int(rows.size());
    for (const TableMerge& m : merges) {
        if (m.r < 0 || m.c < 0 || m.r >= rowCount || m.c >= columns)
            continue;
        // The check above leaves at least 1 as each upper bound, which std::clamp needs. In a
        // table of 4 rows, a merge at row 2 with rowspan 5 is cut to 2, and a rowspan of 0 is
        // raised to 1.
        const int rowspan = std::clamp(m.rowspan, 1, rowCount - m.r);
        const int colspan = std::clamp(m.colspan, 1, columns - m.c);
        QList<int> cells;
        bool free = true;
        for (int r = m.r; r < m.r + rowspan && free; ++r)
            for (int c = m.c; c < m.c + colspan; ++c) {
                if (covered.contains(r * 1000 + c)) {
                    free = false;
                    break;
                }
                cells << r * 1000 + c;
            }
        if (!free || (rowspan == 1 && colspan == 1))
            continue;
        // Cells are marked only once the whole range has proved free, so a range that was left out
        // blocks no later one.
        for (int cell : cells)
            covered.insert(cell);
        setSpan(m.r, m.c, rowspan, colspan);
    }
    paintColours();
}

void TableGrid::showEvent(QShowEvent* event)
{
    QTableWidget::showEvent(event);
    paintColours();
}

void TableGrid::paintColours()
{
    const ColorScheme scheme = colorSchemeOf(this);
    setStyleSheet(QStringLiteral("QTableWidget { background: transparent; color: %1; gridline-color: %2; }")
                      .arg(scheme.onSurface.name(QColor::HexArgb), scheme.outlineVariant.name(QColor::HexArgb)));
    for (int c = 0; c < columnCount(); ++c)
        if (QTableWidgetItem* cell = item(0, c))
            cell->setBackground(scheme.surfaceContainerHighest);
}

#include "moc_table_grid.cpp"
