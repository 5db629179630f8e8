#pragma once
// The recognised table of one scan page, shown and corrected in place: a cell opens an editor,
// a row can be added at the bottom, any row but the header can be deleted. The grid works on
// the page's cached rows and ranges, so every correction goes into the export.
//
// Up to 120 rows and 20 columns it is the merged layout: one painted canvas where a range is
// one larger cell, scrolling both ways (the header scrolls away). Beyond that it is the plain
// grid: the header row stays, the data rows below are a list built on demand, ranges are not
// drawn.
#include "app_export.h"
#include "features/camera/services/table_ocr_service.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QRect>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QStackedLayout;
class QTableView;
class QToolButton;
class TableRowsModel;

// The rows and ranges the grid shows and changes; null rows: no table. `key` names the table
// (its page), so a change that waited for the user lands on the table it was made on.
struct TableData {
    QList<QStringList>* rows = nullptr;
    QList<TableMerge>* merges = nullptr;
    QString key;
};

// One drawn cell: where it sits in the table's drawing (cells at column × 112, row × 52).
struct APP_EXPORT PlacedCell {
    int row = 0;
    int column = 0;
    QRect rect;
    bool header = false;

    friend bool operator==(const PlacedCell&, const PlacedCell&) = default;
};

// A painted run of cells with hit-testing, keyboard focus and one accessible cell per drawn
// cell; the merged layout, and the plain grid's header row.
class APP_EXPORT TableCanvas : public QWidget {
    Q_OBJECT
public:
    explicit TableCanvas(QWidget* parent = nullptr);

    // `texts` are the table's rows; `cells` lie `offset` from the canvas's corner.
    void setCells(const QList<QStringList>& texts, const QList<PlacedCell>& cells, QPoint offset);
    const QList<PlacedCell>& cells() const { return m_cells; }
    QString textOf(int index) const;
    // The cell's rectangle on the canvas.
    QRect cellArea(int index) const { return m_cells[index].rect.translated(m_offset); }
    int cellAt(QPoint point) const;
    void activate(int index);
    int focusedCell() const { return m_focus; }

Q_SIGNALS:
    void cellTapped(int row, int column);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void moveFocus(int dx, int dy);

    QList<QStringList> m_texts;
    QList<PlacedCell> m_cells;
    QPoint m_offset;
    int m_pressed = -1;
    int m_focus = 0;
};

class APP_EXPORT TableGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCellWidth = 112;
    static constexpr int kCellHeight = 52;
    static constexpr int kDeleteWidth = 32;
    static constexpr int kSide = 12;
    static constexpr int kMaxMergedRows = 120;
    static constexpr int kMaxMergedColumns = 20;

    // Pads every row with "" to the longest, in place.
    static void normalize(QList<QStringList>& rows);
    // Beyond 120 rows or 20 columns (of the first row), the plain grid.
    static bool usesPlainGrid(const QList<QStringList>& rows);
    // The merged layout's cells of evened-out rows, top to bottom, left to right.
    static QList<PlacedCell> mergedCells(const QList<QStringList>& rows, const QList<TableMerge>& merges);
    // Appends a row of "" as long as the first row (1 when there are none).
    static void appendRow(QList<QStringList>& rows);
    // Removes `row` and moves, shrinks or drops the ranges it touched; `merges` is refilled.
    static void deleteRow(QList<QStringList>& rows, QList<TableMerge>& merges, int row);

    explicit TableGrid(QWidget* parent = nullptr);
    ~TableGrid() override;

    // Where the grid finds its table, asked afresh on every draw and change (the holder may
    // move it in between): the table of `key`, or with an empty key the one shown now.
    void setSource(std::function<TableData(const QString& key)> source);
    // Draws the table again from the source.
    void refresh();

    void addRow();
    void deleteRow(int row);
    QCoro::Task<void> editCell(int row, int column);

    bool isPlain() const { return m_plain; }
    int rowCount() const { return m_rows; }
    int columnCount() const { return m_columns; }
    // The merged layout's drawn cells; the canvas that paints them.
    TableCanvas* canvas() const { return m_canvas; }
    // The plain grid's header, data rows and its "header only" notice.
    TableCanvas* plainHeader() const { return m_plainHeader; }
    QTableView* plainRows() const { return m_plainRows; }
    QLabel* headerOnlyNotice() const { return m_notice; }
    // The merged layout's delete buttons, rows 1 … last.
    QList<QToolButton*> deleteButtons() const { return m_deleteButtons.mid(0, std::max(0, m_rows - 1)); }
    // Where the cell starting at (row, column) is drawn; none when it is covered or absent.
    std::optional<QRect> cellRect(int row, int column) const;
    QString cellText(int row, int column) const;

Q_SIGNALS:
    // The table was changed (a cell, an added or deleted row).
    void changed();

protected:
    void changeEvent(QEvent* event) override;

private:
    void drawMerged(const TableData& table);
    void drawPlain(const TableData& table);
    QToolButton* deleteButton(QWidget* parent);

    std::function<TableData(const QString& key)> m_source;
    TableData tableOf(const QString& key = QString()) const;
    bool m_plain = false;
    int m_rows = 0;
    int m_columns = 0;
    QStackedLayout* m_stack;
    QScrollArea* m_mergedArea;
    TableCanvas* m_canvas;
    QList<QToolButton*> m_deleteButtons;
    QScrollArea* m_plainArea;
    QWidget* m_plainBlock;
    TableCanvas* m_plainHeader;
    QTableView* m_plainRows;
    TableRowsModel* m_model;
    QLabel* m_notice;
};
