#pragma once
// The home dashboards' painted tables: rows of cells and the link under a table.
#include "app_export.h"
#include "widgets/dashboard/dash_block.h"

#include <QFont>
#include <QList>
#include <QStringList>

// One cell of a dashboard table row: a text in its colour, or a pill (the text in the colour
// on a tint of it). A cell with a tap action opens something on a click.
struct APP_EXPORT DashCell {
    QString text;
    PaletteColor color = ColorRole::Text;
    int px = 12;
    int weight = QFont::Normal;
    bool pill = false;
    TapAction onTap;
};

// One row of a dashboard table, painted: cells of 12 px text side by side, cut with an
// ellipsis, a rule below; a header row is semibold in the secondary text colour on surface2.
// The cells share the width equally unless given stretch factors. A row with a tappable cell
// takes the focus; a click runs the action of the cell under it, Enter or Space the first one.
// Named by its cells' texts.
class APP_EXPORT DashTableRow : public QAbstractButton {
    Q_OBJECT
public:
    DashTableRow(const QStringList& cells, bool header = false, QWidget* parent = nullptr);
    // Cells with their column shares (see setStretch).
    DashTableRow(const QList<DashCell>& cells, const QList<int>& stretch, bool header = false,
                 QWidget* parent = nullptr);
    QStringList cells() const;
    const QList<DashCell>& cellItems() const { return m_cells; }
    bool isHeader() const { return m_header; }
    bool isTappable() const;
    // Each column's share of the width; a missing or non-positive factor counts as 1.
    void setStretch(const QList<int>& factors);
    QList<int> stretch() const { return m_stretch; }
    // Widths below which a column is not squeezed (the rest share what remains): give every
    // row of a table the same, so the columns stay aligned.
    void setMinimumWidths(const QList<int>& widths);
    // The width a cell's content takes uncut.
    static int contentWidth(const DashCell& cell);
    // The cell's box in the row; -1 where no cell lies.
    QRect cellRect(int column) const;
    int columnAt(const QPoint& pos) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    bool event(QEvent*) override;

private:
    void runTap();

    QList<DashCell> m_cells;
    QList<int> m_stretch;
    QList<int> m_minimums;
    bool m_header;
    int m_tapColumn = -1; // the cell a click lands in; -1 for a key or an accessibility press
};

// A painted link under a dashboard table: optional icon and text, right-aligned, or centred
// on a tinted band across the width.
class APP_EXPORT DashTableLink : public QAbstractButton {
    Q_OBJECT
public:
    DashTableLink(const QString& text, const QString& icon, int px, int weight, PaletteColor color, bool band,
                  QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_icon;
    int m_px;
    int m_weight;
    PaletteColor m_color;
    bool m_band;
};
