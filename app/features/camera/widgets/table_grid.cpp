/*
 * Shows an editable text table either as a painted canvas with merged cells or, for large tables,
 * as a header canvas above a QTableView. TableGrid edits the rows in place through the pointers
 * that its source callback returns. Each edit fetches the table, changes it, calls refresh() to
 * choose and redraw the layout, and then emits changed. Taps, keys and screen-reader presses on a
 * canvas meet in TableCanvas::activate(), which leads to the cell editor. Row 0 is the header
 * throughout, so data rows start at 1.
 */
#include "features/camera/widgets/table_grid.h"

#include "features/camera/theme/camera_theme.h"
#include "core/spawn.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/dialogs.h"

#include <QAbstractTableModel>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString kDeleteRowText = QStringLiteral("删除这一行");

QFont gridCellFont(const QWidget* widget, bool header)
{
    return cameraFont(widget, 12, header ? QFont::Bold : QFont::Normal);
}

// The text laid out in at most two lines of 1.35 line height, the second cut with "…".
void paintGridCellText(QPainter& p, const QRect& box, const QString& text, const QFont& font)
{
    const QFontMetricsF metrics(font);
    const qreal lineHeight = metrics.height() * 1.35;
    const qreal width = box.width();
    QStringList lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // If text remains after the second line, everything from that line's start is elided as
        // one piece. With 30 characters wrapping at 10, the second line ends at 20, so characters
        // 10 to 29 go to elidedText(). simplified() turns line breaks into spaces, which keeps the
        // result on one line.
        if (lines.size() == 1 && line.textStart() + line.textLength() < text.size()) {
            lines << metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    p.setFont(font);
    const qreal total = lineHeight * lines.size();
    // The block is centred vertically: two lines of 20 in a box of 48 start 4 below its top. Text
    // taller than the box starts above it.
    qreal y = box.top() + (box.height() - total) / 2;
    for (const QString& line : lines) {
        const QRectF band(box.left(), y, width, lineHeight);
        p.drawText(band, Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineHeight;
    }
}

// One cell: 8 of inner space left and right, 6 above and below; right and bottom borders 0.6
// in the outline-variant colour; the header on surface-container-highest.
void paintGridCell(QPainter& p, const QRect& rect, const QString& text, bool header, const QWidget* widget)
{
    const ColorScheme scheme = colorSchemeOf(widget);
    if (header)
        p.fillRect(rect, scheme.surfaceContainerHighest);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen border(scheme.outlineVariant, 0.6);
    p.setPen(border);
    const QRectF r(rect);
    p.drawLine(QPointF(r.right() - 0.3 + 1, r.top()), QPointF(r.right() - 0.3 + 1, r.bottom() + 1));
    p.drawLine(QPointF(r.left(), r.bottom() - 0.3 + 1), QPointF(r.right() + 1, r.bottom() - 0.3 + 1));
    p.restore();
    // This pen and the font set by the text call stay on the painter afterwards, so callers that
    // draw more must set their own pen.
    p.setPen(scheme.onSurface);
    paintGridCellText(p, rect.adjusted(8, 6, -8, -6), text, gridCellFont(widget, header));
}

// The editor's field: one to four lines high, following its text.
void fitLines(QPlainTextEdit* field)
{
    const int lineHeight = field->fontMetrics().lineSpacing();
    // A QPlainTextEdit document reports its height in lines, not pixels, hence the multiplication
    // below. With a line spacing of 20, a document margin of 4 and a frame of 1, three lines give
    // 70, and ten lines are held at four, giving 90.
    const int lines = std::clamp(int(field->document()->size().height()), 1, 4);
    const int frame = int(field->document()->documentMargin() * 2) + field->frameWidth() * 2;
    field->setFixedHeight(lines * lineHeight + frame);
}

// ---- accessibility of the painted cells -----------------------------------------------------

// A screen reader says nothing for a cell without text: it says where the empty cell is.
QString emptyCellName(int row, int column)
{
    // Rows and columns count from 0 in the code but are spoken from 1: (0, 2) is read as row 1,
    // column 3.
    return QStringLiteral("空单元格，第 %1 行第 %2 列").arg(row + 1).arg(column + 1);
}


// Presents one painted cell, which has no QObject of its own, to assistive technology. It stores
// only the canvas and an index and looks up the content on each query, so after a redraw it
// describes whatever cell now has that index. It turns invalid when the canvas is gone or the cell
// list has become too short.
class GridCellAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    GridCellAccessible(TableCanvas* canvas, int index) : m_canvas(canvas), m_index(index) {}

    bool isValid() const override { return m_canvas && m_index < m_canvas->cells().size(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_canvas ? m_canvas->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_canvas); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (t == QAccessible::Name) {
            const QString text = m_canvas->textOf(m_index);
            if (!text.trimmed().isEmpty())
                return text;
            const PlacedCell& cell = m_canvas->cells()[m_index];
            return emptyCellName(cell.row, cell.column);
        }
        if (t == QAccessible::Description) {
            const PlacedCell& cell = m_canvas->cells()[m_index];
            return QStringLiteral("第 %1 行 第 %2 列").arg(cell.row + 1).arg(cell.column + 1);
        }
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect area = m_canvas->cellArea(m_index);
        // Accessibility clients expect screen coordinates, so the canvas position is mapped to
        // global.
        return QRect(m_canvas->mapToGlobal(area.topLeft()), area.size());
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invisible = !m_canvas || !m_canvas->isVisible();
        s.focusable = true;
        s.focused = m_canvas && m_canvas->hasFocus() && m_canvas->focusedCell() == m_index;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Clients find the press action through this cast; without it a cell could be read but not
        // pressed.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name == pressAction() && isValid())
            m_canvas->activate(m_index);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<TableCanvas> m_canvas;
    int m_index;
};

// Presents a canvas as a table whose children are the painted cells, followed by the real child
// widgets. Cell interfaces are made on first request and kept in m_items by cell index, so
// repeated requests return the same object.
class GridCanvasAccessible : public QAccessibleWidget {
public:
    explicit GridCanvasAccessible(TableCanvas* canvas) : QAccessibleWidget(canvas, QAccessible::Table) {}
    ~GridCanvasAccessible() override
    {
        // The cell interfaces belong to no QObject whose destruction would release them, so they
        // are removed here, where they were registered.
        for (QAccessible::Id id : std::as_const(m_items))
            QAccessible::deleteAccessibleInterface(id);
    }

    TableCanvas* canvas() const { return static_cast<TableCanvas*>(widget()); }
    // The cells first, then the child widgets (the delete buttons).
    int childCount() const override { return int(canvas()->cells().size()) + QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override
    {
        const int cells = int(canvas()->cells().size());
        if (index < 0)
            return nullptr;
        // Indices past the cells belong to widgets: with 12 cells, index 12 is child widget 0.
        // indexOfChild() applies the same shift in reverse, and the two must agree.
        if (index >= cells)
            return QAccessibleWidget::child(index - cells);
        auto it = m_items.constFind(index);
        if (it == m_items.constEnd())
            it = m_items.insert(index, QAccessible::registerAccessibleInterface(new GridCellAccessible(canvas(), index)));
        return QAccessible::accessibleInterface(*it);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Only cells that child() has already handed out are in the map, so the search covers just
        // those.
        for (auto it = m_items.constBegin(); it != m_items.constEnd(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key();
        const int i = QAccessibleWidget::indexOfChild(child);
        return i < 0 ? -1 : i + int(canvas()->cells().size());
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // Painted cells are tried first. The point arrives in screen coordinates, while cellAt()
        // works in the canvas's own.
        const int cell = canvas()->cellAt(canvas()->mapFromGlobal(QPoint(x, y)));
        return cell >= 0 ? child(cell) : QAccessibleWidget::childAt(x, y);
    }

private:
    mutable QHash<int, QAccessible::Id> m_items;
};

QAccessibleInterface* canvasAccessibleFactory(const QString& className, QObject* object)
{
    // Qt asks installed factories in turn, and a null result passes the object on to the next one.
    if (className != QLatin1String("TableCanvas"))
        return nullptr;
    auto* canvas = qobject_cast<TableCanvas*>(object);
    return canvas ? new GridCanvasAccessible(canvas) : nullptr;
}

// ---- plain grid -----------------------------------------------------------------------------

// Paints the plain grid's data cells, and the delete slot at the end of each row.
class GridCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto* view = qobject_cast<const QWidget*>(option.widget);
        // The model answers true for this role only in the delete slot at the end of a row.
        if (index.data(Qt::UserRole).toBool()) {
            const QPixmap icon = AppIcons::pixmap(QStringLiteral("close"), 16, colorSchemeOf(view).error);
            // Centres the 16 by 16 icon. In a slot 40 wide starting at 0, center() is 19, so the
            // icon starts at 12 and leaves 12 on either side.
            const QRect r(option.rect.center() - QPoint(7, 7), QSize(16, 16));
            p->drawPixmap(r, icon);
        } else {
            paintGridCell(*p, option.rect, index.data().toString(), false, view);
        }
        // The base class's paint() isn't called, so the focus frame has to be drawn here. The
        // uneven inset keeps the 2-wide line inside the cell, because drawRect() reaches one pixel
        // beyond the rectangle's width and height.
        if (option.state & QStyle::State_HasFocus) {
            p->save();
            p->setPen(QPen(colorSchemeOf(view).primary, 2));
            p->drawRect(option.rect.adjusted(1, 1, -2, -2));
            p->restore();
        }
    }
};

} // namespace

// The data rows of the plain grid (rows 1 … last), then a delete slot per row.
class TableRowsModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setRows(const QList<QStringList>& rows, int columns)
    {
        beginResetModel();
        // Row 0 is the header and is shown by its own canvas, so model row 0 is table row 1. Code
        // that goes from a model index back to the table must add 1.
        m_rows = rows.mid(1);
        m_columns = columns;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    // One column more than the table has: with 3 columns, index 3 is the delete slot.
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_columns + 1; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        const bool remove = index.column() == m_columns;
        switch (role) {
        case Qt::DisplayRole:
            // value() yields an empty string when a row is shorter than the column count.
            return remove ? QString() : m_rows[index.row()].value(index.column());
        case Qt::AccessibleTextRole: {
            if (remove)
                return kDeleteRowText;
            const QString text = m_rows[index.row()].value(index.column());
            // The model's rows start below the table's header row.
            return text.trimmed().isEmpty() ? emptyCellName(index.row() + 1, index.column()) : text;
        }
        case Qt::ToolTipRole:
            return remove ? QVariant(kDeleteRowText) : QVariant();
        case Qt::UserRole:
            return remove;
        default:
            return {};
        }
    }
    // Cells are neither selectable nor editable in the view; clicks and activation are handled by
    // TableGrid.
    Qt::ItemFlags flags(const QModelIndex&) const override { return Qt::ItemIsEnabled; }

private:
    QList<QStringList> m_rows;
    int m_columns = 0;
};

// ---- TableCanvas ----------------------------------------------------------------------------

TableCanvas::TableCanvas(QWidget* parent) : QWidget(parent)
{
    // The static initialiser installs the factory once, however many canvases are created.
    static const bool installed = [] {
        QAccessible::installFactory(canvasAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("识别出的表格"));
}

void TableCanvas::setCells(const QList<QStringList>& texts, const QList<PlacedCell>& cells, QPoint offset)
{
    m_texts = texts;
    m_cells = cells;
    m_offset = offset;
    // A press under way refers to an index in the old list, so it is dropped; otherwise the
    // release could activate a different cell.
    m_pressed = -1;
    // The focus keeps its index where possible: index 11 becomes 5 when only 6 cells remain. With
    // no cells it is 0, which is no valid index, so users of m_focus check the list first.
    m_focus = std::clamp(m_focus, 0, std::max(0, int(cells.size()) - 1));
    update();
}

QString TableCanvas::textOf(int index) const
{
    const PlacedCell& cell = m_cells[index];
    // A row or column missing from the texts reads as empty. The index itself must be valid.
    return m_texts.value(cell.row).value(cell.column);
}

int TableCanvas::cellAt(QPoint point) const
{
    for (int i = 0; i < m_cells.size(); ++i)
        if (cellArea(i).contains(point))
            return i;
    // The side margins and the delete column belong to no cell and give -1.
    return -1;
}

void TableCanvas::activate(int index)
{
    // Mouse, keyboard and screen-reader presses all arrive here, so the range is checked here once
    // for all of them. For a merged cell the signal carries the row and column of its top-left
    // cell.
    if (index < 0 || index >= m_cells.size())
        return;
    m_focus = index;
    update();
    Q_EMIT cellTapped(m_cells[index].row, m_cells[index].column);
}

void TableCanvas::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    for (int i = 0; i < m_cells.size(); ++i) {
        const QRect area = cellArea(i);
        // Cells outside the exposed area are skipped, which keeps scrolling and small updates
        // cheap.
        if (!area.intersects(event->rect()))
            continue;
        paintGridCell(p, area, textOf(i), m_cells[i].header, this);
    }
    if (hasFocus() && m_focus < m_cells.size()) {
        p.setPen(QPen(colorSchemeOf(this).primary, 2));
        p.drawRect(cellArea(m_focus).adjusted(1, 1, -2, -2));
    }
}

void TableCanvas::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton ? cellAt(event->position().toPoint()) : -1;
    QWidget::mousePressEvent(event);
}

void TableCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    const int cell = cellAt(event->position().toPoint());
    // A tap counts only if press and release hit the same cell, so dragging away cancels it. Other
    // buttons leave m_pressed at -1 and never match.
    if (event->button() == Qt::LeftButton && cell >= 0 && cell == m_pressed)
        activate(cell);
    m_pressed = -1;
}

void TableCanvas::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left: moveFocus(-1, 0); break;
    case Qt::Key_Right: moveFocus(1, 0); break;
    case Qt::Key_Up: moveFocus(0, -1); break;
    case Qt::Key_Down: moveFocus(0, 1); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: activate(m_focus); break;
    // Other keys go to the base class. The keys above are consumed even when no cell lies in that
    // direction.
    default: QWidget::keyPressEvent(event); return;
    }
}

// To the nearest cell in that direction from the focused cell's top-left corner.
void TableCanvas::moveFocus(int dx, int dy)
{
    if (m_cells.isEmpty())
        return;
    // Distances are measured between cell centres, so a merged cell counts from its middle.
    const QPoint from = m_cells[m_focus].rect.center();
    int best = -1;
    int bestDistance = 0;
    for (int i = 0; i < m_cells.size(); ++i) {
        const QPoint d = m_cells[i].rect.center() - from;
        const int along = dx != 0 ? d.x() * dx : d.y() * dy;
        if (along <= 0)
            continue;
        const int across = dx != 0 ? std::abs(d.y()) : std::abs(d.x());
        // Sideways offset weighs four times as much as distance ahead, which favours cells in the
        // same row or column. Going right, a cell 100 ahead and level scores 100, while one 50
        // ahead and 40 lower scores 210. On a tie the cell earlier in the list stays.
        const int distance = along + 4 * across;
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    if (best < 0)
        return;
    m_focus = best;
    update();
    // Keep the focused cell in view when the canvas scrolls.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            // Margins of half a cell around the centre bring an ordinary cell fully into view.
            // Only the nearest enclosing scroll area is moved.
            area->ensureVisible(mapTo(area->widget(), cellArea(best).center()).x(),
                                mapTo(area->widget(), cellArea(best).center()).y(), TableGrid::kCellWidth / 2, TableGrid::kCellHeight / 2);
            break;
        }
    // The widget focus stays on the canvas, so Qt announces nothing by itself. The cell index
    // serves directly as the child number because GridCanvasAccessible lists the cells first.
    QAccessibleEvent focusEvent(this, QAccessible::Focus);
    focusEvent.setChild(best);
    QAccessible::updateAccessibility(&focusEvent);
}

void TableCanvas::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void TableCanvas::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

// ---- the table rules ------------------------------------------------------------------------

void TableGrid::normalize(QList<QStringList>& rows)
{
    // Pads short rows with empty strings up to the longest: rows of 2, 4 and 3 cells all become 4.
    // Afterwards the first row's size is the column count, which usesPlainGrid() and mergedCells()
    // rely on.
    qsizetype longest = 0;
    for (const QStringList& row : rows)
        longest = std::max(longest, row.size());
    for (QStringList& row : rows)
        while (row.size() < longest)
            row << QString();
}

bool TableGrid::usesPlainGrid(const QList<QStringList>& rows)
{
    const qsizetype columns = rows.isEmpty() ? 0 : rows.first().size();
    // A table exactly at a limit still gets the merged layout.
    return rows.size() > kMaxMergedRows || columns > kMaxMergedColumns;
}

QList<PlacedCell> TableGrid::mergedCells(const QList<QStringList>& rows, const QList<TableMerge>& merges)
{
    const int rowCount = int(rows.size());
    const int columnCount = rows.isEmpty() ? 0 : int(rows.first().size());
    // The clamped range of each top-left cell (a later one replaces an earlier), and per row
    // the columns covered by a range other than at its top-left cell. A range reaching before
    // the table (a negative row or column) is left out: it would hide cells with nothing
    // drawn over them.
    QHash<int, TableMerge> starts;
    QList<QSet<int>> covered(rowCount);
    for (const TableMerge& m : merges) {
        if (m.r < 0 || m.c < 0 || m.r >= rowCount || m.c >= columnCount)
            continue;
        TableMerge range = m;
        // Spans are cut at the table's edge and raised to at least 1: in a 5-row table, a span of
        // 4 from row 3 becomes 2, and a span of 0 becomes 1. The check above ensures that the
        // upper bound is never below 1.
        range.rowspan = std::clamp(m.rowspan, 1, rowCount - m.r);
        range.colspan = std::clamp(m.colspan, 1, columnCount - m.c);
        // Row and column are packed into one key, so (2, 3) becomes 2003. Keys are unique for
        // column numbers below 1000, and the lookup below must use the same formula.
        starts.insert(range.r * 1000 + range.c, range);
        for (int r = range.r; r < range.r + range.rowspan; ++r)
            for (int c = range.c; c < range.c + range.colspan; ++c)
                if (r != range.r || c != range.c)
                    covered[r].insert(c);
    }
    QList<PlacedCell> cells;
    for (int r = 0; r < rowCount; ++r)
        for (int c = 0; c < columnCount; ++c) {
            // Coverage is tested before the start of a range, so a range that begins inside
            // another one isn't drawn.
            if (covered[r].contains(c))
                continue;
            // Rectangles start at the grid's origin and leave out the side margin, which the
            // canvas receives separately as its offset.
            PlacedCell cell{r, c, QRect(c * kCellWidth, r * kCellHeight, kCellWidth, kCellHeight), r == 0};
            if (auto it = starts.constFind(r * 1000 + c); it != starts.constEnd())
                cell.rect.setSize(QSize(it->colspan * kCellWidth, it->rowspan * kCellHeight));
            cells << cell;
        }
    return cells;
}

void TableGrid::appendRow(QList<QStringList>& rows)
{
    normalize(rows);
    // An empty table gets a first row with a single cell, so there is something to edit.
    const qsizetype width = rows.isEmpty() ? 1 : rows.first().size();
    rows.append(QStringList(QList<QString>(width)));
}

void TableGrid::deleteRow(QList<QStringList>& rows, QList<TableMerge>& merges, int row)
{
    if (row < 0 || row >= rows.size())
        return;
    // The ranges still carry the numbering from before the removal, and the comparisons below use
    // the old row number.
    rows.removeAt(row);
    QList<TableMerge> kept;
    for (TableMerge m : std::as_const(merges)) {
        // A range below the deleted row moves up with its cells: deleting row 2 turns a start at 4
        // into 3.
        if (m.r > row) {
            --m.r;
            kept << m;
        } else if (m.r + m.rowspan <= row) {
            kept << m;
        } else if (m.r == row) {
            // A range that starts in the deleted row is dropped whole, and its remaining cells
            // appear separately.
            continue;
        } else if (m.r < row && row < m.r + m.rowspan) {
            // A range that spans the deleted row from above loses one row: rows 1 to 3 become 1 to
            // 2 when row 2 goes. If that leaves a single cell, nothing is merged any more and the
            // range is dropped.
            --m.rowspan;
            if (m.rowspan <= 1 && m.colspan <= 1)
                continue;
            kept << m;
        }
    }
    merges.clear();
    merges.append(kept);
}

// ---- TableGrid ------------------------------------------------------------------------------

TableGrid::TableGrid(QWidget* parent) : QWidget(parent), m_stack(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("tableGrid"));

    // The merged layout: the canvas inside 12 of space left and right, scrolling both ways.
    m_mergedArea = new QScrollArea(this);
    m_mergedArea->setObjectName(QStringLiteral("tableGridMerged"));
    m_mergedArea->setFrameShape(QFrame::NoFrame);
    // The canvas keeps the fixed size that drawMerged() gives it, and that size sets the scroll
    // range.
    m_mergedArea->setWidgetResizable(false);
    m_mergedArea->viewport()->setAutoFillBackground(false);
    m_canvas = new TableCanvas;
    m_canvas->setObjectName(QStringLiteral("tableGridCanvas"));
    m_mergedArea->setWidget(m_canvas);
    // This has to come after setWidget(), which switches the background fill on. The same holds
    // for m_plainBlock below.
    m_canvas->setAutoFillBackground(false); // the page shows through, as around the grid
    connect(m_canvas, &TableCanvas::cellTapped, this,
            [this](int row, int column) { spawn(this, editCell(row, column)); });
    m_stack->addWidget(m_mergedArea);

    // The plain grid: the header row above the data rows, both moving sideways together.
    m_plainArea = new QScrollArea(this);
    m_plainArea->setObjectName(QStringLiteral("tableGridPlain"));
    m_plainArea->setFrameShape(QFrame::NoFrame);
    m_plainArea->setWidgetResizable(true);
    // Only the table view scrolls vertically, so the header stays in place above it.
    m_plainArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_plainArea->viewport()->setAutoFillBackground(false);
    m_plainBlock = new QWidget;
    auto* block = new QVBoxLayout(m_plainBlock);
    block->setContentsMargins(kSide, 0, kSide, 0);
    block->setSpacing(0);
    m_plainHeader = new TableCanvas(m_plainBlock);
    m_plainHeader->setObjectName(QStringLiteral("tableGridHeader"));
    m_plainHeader->setAccessibleName(QStringLiteral("表头"));
    m_plainHeader->setFixedHeight(kCellHeight);
    connect(m_plainHeader, &TableCanvas::cellTapped, this,
            [this](int row, int column) { spawn(this, editCell(row, column)); });
    block->addWidget(m_plainHeader, 0, Qt::AlignLeft);
    m_notice = new QLabel(QStringLiteral("只识别到表头，没有数据行"), m_plainBlock);
    m_notice->setObjectName(QStringLiteral("tableGridHeaderOnly"));
    m_notice->setFont(cameraFont(this, 12));
    block->addSpacing(0);
    block->addWidget(m_notice);
    m_plainRows = new QTableView(m_plainBlock);
    m_plainRows->setObjectName(QStringLiteral("tableGridRows"));
    m_plainRows->setAccessibleName(QStringLiteral("表格数据行"));
    m_model = new TableRowsModel(m_plainRows);
    m_plainRows->setModel(m_model);
    m_plainRows->setItemDelegate(new GridCellDelegate(m_plainRows));
    m_plainRows->horizontalHeader()->hide();
    m_plainRows->verticalHeader()->hide();
    // Keeps the style's minimum section size from widening the delete slot beyond kDeleteWidth.
    m_plainRows->horizontalHeader()->setMinimumSectionSize(1);
    m_plainRows->horizontalHeader()->setDefaultSectionSize(kCellWidth);
    m_plainRows->verticalHeader()->setDefaultSectionSize(kCellHeight);
    m_plainRows->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_plainRows->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_plainRows->setShowGrid(false);
    m_plainRows->setSelectionMode(QAbstractItemView::NoSelection);
    m_plainRows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Sideways scrolling is left to m_plainArea, which moves the header and the rows as one block.
    m_plainRows->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_plainRows->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The bar is permanently shown because drawPlain() adds its width to the view's fixed width.
    m_plainRows->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_plainRows->setFrameShape(QFrame::NoFrame);
    m_plainRows->viewport()->setAutoFillBackground(false);
    m_plainRows->setStyleSheet(QStringLiteral("QTableView { background: transparent; border: none; }"));
    // Turns a view index into a table row by adding 1 for the header, then deletes the row or
    // opens the editor, depending on the column.
    auto act = [this](const QModelIndex& index) {
        if (!index.isValid())
            return;
        const int row = index.row() + 1;
        if (index.column() == m_columns)
            deleteRow(row);
        else
            spawn(this, editCell(row, index.column()));
    };
    connect(m_plainRows, &QAbstractItemView::activated, this, act);
    // Where the style activates on a single click, activated already covers the click. Connecting
    // clicked as well would run the handler twice and delete two rows.
    if (!m_plainRows->style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr, m_plainRows))
        connect(m_plainRows, &QAbstractItemView::clicked, this, act);
    block->addWidget(m_plainRows, 1, Qt::AlignLeft);
    block->addStretch(0);
    m_plainArea->setWidget(m_plainBlock);
    m_plainBlock->setAutoFillBackground(false);
    m_stack->addWidget(m_plainArea);
}

TableGrid::~TableGrid() = default;

TableData TableGrid::tableOf(const QString& key) const
{
    // Callers test the rows pointer before using the result, which also covers the time before a
    // source is set.
    return m_source ? m_source(key) : TableData{};
}

void TableGrid::setSource(std::function<TableData(const QString& key)> source)
{
    m_source = std::move(source);
    refresh();
}

void TableGrid::refresh()
{
    const TableData table = tableOf();
    if (!table.rows) {
        m_rows = m_columns = 0;
        m_canvas->setCells({}, {}, QPoint());
        return;
    }
    // This pads the source's own rows, not a copy, and doesn't emit changed. It must precede the
    // counts below, which take the column number from the first row.
    normalize(*table.rows);
    m_rows = int(table.rows->size());
    m_columns = table.rows->isEmpty() ? 0 : int(table.rows->first().size());
    // The layout is chosen afresh on each call, so adding or deleting a row can switch between the
    // two.
    m_plain = usesPlainGrid(*table.rows);
    if (m_plain)
        drawPlain(table);
    else
        drawMerged(table);
    m_stack->setCurrentWidget(m_plain ? static_cast<QWidget*>(m_plainArea) : m_mergedArea);
}

QToolButton* TableGrid::deleteButton(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("tableDeleteRow"));
    button->setAutoRaise(true);
    button->setIconSize(QSize(16, 16));
    button->setToolTip(kDeleteRowText);
    button->setAccessibleName(kDeleteRowText);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; background: transparent; }"));
    // The row is worked out at click time from the button's place in the list: the button at index
    // 0 deletes row 1. The list order must therefore match the rows.
    connect(button, &QToolButton::clicked, this,
            [this, button] { deleteRow(int(m_deleteButtons.indexOf(button)) + 1); });
    return button;
}

void TableGrid::drawMerged(const TableData& table)
{
    // A missing merge list is treated as having no merges.
    const QList<PlacedCell> cells = mergedCells(*table.rows, table.merges ? *table.merges : QList<TableMerge>{});
    m_canvas->setCells(*table.rows, cells, QPoint(kSide, 0));
    m_canvas->setFixedSize(kSide + m_columns * kCellWidth + kDeleteWidth + kSide, m_rows * kCellHeight);
    // The buttons are kept and reused (the one clicked may be the reason for this drawing);
    // those beyond the last row are hidden.
    while (m_deleteButtons.size() < m_rows - 1)
        m_deleteButtons << deleteButton(m_canvas);
    for (int i = 0; i < m_deleteButtons.size(); ++i) {
        QToolButton* button = m_deleteButtons[i];
        const int row = i + 1;
        // The icon is tinted with the current error colour on each drawing, so it follows a change
        // of palette.
        button->setIcon(AppIcons::icon(QStringLiteral("close"), 16, colorSchemeOf(this).error));
        button->setGeometry(kSide + m_columns * kCellWidth, row * kCellHeight, kDeleteWidth, kCellHeight);
        button->setVisible(row < m_rows);
    }
}

void TableGrid::drawPlain(const TableData& table)
{
    const QList<QStringList>& rows = *table.rows;
    QList<PlacedCell> header;
    // This layout ignores merges: each header cell takes one column. The offset is zero because
    // the block's layout margins already provide the side space.
    for (int c = 0; c < m_columns; ++c)
        header << PlacedCell{0, c, QRect(c * kCellWidth, 0, kCellWidth, kCellHeight), true};
    m_plainHeader->setCells(rows.mid(0, 1), header, QPoint());
    // The rows' scroll bar comes beside the delete slots, not over them.
    const int width = m_columns * kCellWidth + kDeleteWidth;
    m_plainHeader->setFixedWidth(width);
    m_plainRows->setFixedWidth(width + m_plainRows->verticalScrollBar()->sizeHint().width());
    m_plainBlock->setFixedWidth(kSide + m_plainRows->width() + kSide);
    m_model->setRows(rows, m_columns);
    // The delete slot's section exists only once the model has its columns, so this follows
    // setRows().
    m_plainRows->horizontalHeader()->resizeSection(m_columns, kDeleteWidth);
    const bool headerOnly = m_rows == 1;
    m_notice->setVisible(headerOnly);
    m_notice->setContentsMargins(0, 16, 0, 0);
    const ColorScheme scheme = colorSchemeOf(this);
    m_notice->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.outline.name(QColor::HexArgb)));
    m_plainRows->setVisible(!headerOnly);
    m_plainRows->setSizePolicy(QSizePolicy::Preferred, headerOnly ? QSizePolicy::Fixed : QSizePolicy::Expanding);
}

void TableGrid::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The delete icons and the notice's style sheet hold fixed colours, so they have to be
    // rebuilt; painted cells read the scheme whenever they paint.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        refresh();
}

std::optional<QRect> TableGrid::cellRect(int row, int column) const
{
    // In the plain layout the canvas holds only the header, so data cells are computed below as if
    // the rows were not scrolled. A cell hidden under a merge has no entry and gives nullopt.
    const TableCanvas* canvas = m_plain ? m_plainHeader : m_canvas;
    for (const PlacedCell& cell : canvas->cells())
        if (cell.row == row && cell.column == column)
            return cell.rect;
    if (m_plain && row > 0 && row < m_rows && column >= 0 && column < m_columns)
        return QRect(column * kCellWidth, row * kCellHeight, kCellWidth, kCellHeight);
    return std::nullopt;
}

QString TableGrid::cellText(int row, int column) const
{
    const TableData table = tableOf();
    if (!table.rows)
        return {};
    // A position outside the table reads as an empty string.
    return table.rows->value(row).value(column);
}

void TableGrid::addRow()
{
    const TableData table = tableOf();
    if (!table.rows)
        return;
    appendRow(*table.rows);
    refresh();
    Q_EMIT changed();
}

void TableGrid::deleteRow(int row)
{
    const TableData table = tableOf();
    // Row 0 is refused, so the header can't be deleted. The merge list is required too, since its
    // ranges must shift together with the rows.
    if (!table.rows || !table.merges || row <= 0 || row >= table.rows->size())
        return;
    deleteRow(*table.rows, *table.merges, row);
    refresh();
    Q_EMIT changed();
}

QCoro::Task<void> TableGrid::editCell(int row, int column)
{
    // The coroutine outlives this call while the editor is open, and the grid may be destroyed
    // meanwhile. The guard tells whether its members may still be touched.
    QPointer<TableGrid> guard(this);
    TableData table = tableOf();
    if (!table.rows)
        co_return;
    // The page whose cell was tapped, whichever is shown when the editor closes.
    const QString key = table.key;
    normalize(*table.rows);
    if (row < 0 || row >= table.rows->size() || column < 0 || column >= (*table.rows)[row].size())
        co_return;

    auto* dialog = new ModalDialog(QStringLiteral("修改单元格"));
    dialog->setObjectName(QStringLiteral("tableCellEditor"));
    auto* field = new QPlainTextEdit(dialog);
    field->setObjectName(QStringLiteral("tableCellField"));
    field->setPlaceholderText(QStringLiteral("单元格内容"));
    field->setAccessibleName(QStringLiteral("单元格内容"));
    // Tab moves on to the buttons instead of typing a tab into the cell.
    field->setTabChangesFocus(true);
    field->setPlainText((*table.rows)[row][column]);
    field->moveCursor(QTextCursor::End);
    connect(field, &QPlainTextEdit::textChanged, field, [field] { fitLines(field); });
    // The initial text was set before the connection existed, so the height is fitted once by
    // hand.
    fitLines(field);
    dialog->body()->addWidget(field);
    dialog->addButton(QStringLiteral("取消"), [dialog] { dialog->dismiss(); });
    dialog->addButton(QStringLiteral("保存"), [dialog, field] { dialog->finish(field->toPlainText()); },
                      DialogButton::Filled);
    const std::optional<QVariant> answer = co_await showOverlay(this, dialog);
    // The guard is tested first because the next steps use members. An answer that isn't a string
    // leaves the cell unchanged.
    if (!guard || !answer || answer->typeId() != QMetaType::QString)
        co_return;
    // The table is fetched again by key, as the earlier pointers may be outdated after the wait.
    // It may also have shrunk, so the upper bounds are checked again; row and column haven't
    // changed, so they are still not negative.
    table = tableOf(key);
    if (!table.rows)
        co_return;
    normalize(*table.rows);
    if (row >= table.rows->size() || column >= (*table.rows)[row].size())
        co_return;
    (*table.rows)[row][column] = answer->toString().trimmed();
    // The redraw shows the source's current table, which may differ from the edited one. changed
    // is emitted even if the saved text equals the old.
    refresh();
    Q_EMIT changed();
}

#include "moc_table_grid.cpp"
