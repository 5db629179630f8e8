#pragma once
// Repair orders as a compact table: a header and one painted row per order; any click on a
// row (its "详情" button included), Enter or Space opens the order's detail page above the list.
// The role key picks the columns:
//   "admin", "leader"  工单号 车辆 驾驶员 修理厂 报价 状态 时间 操作
//   "driver"           工单号 车辆 故障描述 状态 修理厂 操作
//   "repair_shop"      工单号 车辆 报修人 故障描述 状态 操作
//   anything else      工单号 车辆 故障描述 状态 操作
// Each row's cells are worked out once when the order arrives; scrolling only paints.
#include "app_export.h"
#include "theme/color_constants.h"
#include "models/repair_order.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QTableView>
#include <QWidget>

class EmptyState;
class QStackedLayout;
class Router;

class APP_EXPORT OrderTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Cell { OrderNo, Plate, Reporter, Fault, Status, Shop, Quote, Time, Detail };
    struct Column {
        Cell cell;
        QString title;
        int weight; // share of the width
    };
    enum Role {
        OrderIdRole = Qt::UserRole + 1, // qint64
        UrgentRole,                     // bool, on the order number cell
        CellRole,                       // Cell as int
    };

    explicit OrderTableModel(const QString& roleKey, QObject* parent = nullptr);

    static QList<Column> columnsFor(const QString& roleKey);
    const QList<Column>& columns() const { return m_columns; }
    QString roleKey() const { return m_roleKey; }

    void setOrders(const QList<RepairOrder>& orders);
    void appendOrders(const QList<RepairOrder>& orders);
    const RepairOrder& order(int row) const { return m_rows[row].order; }
    // Rows worked out since the model was made (each order once).
    int builtRows() const { return m_built; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // Display: the cell's text; foreground: its colour in the active palette.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct CellText {
        QString text;
        PaletteColor color;
    };
    struct Row {
        RepairOrder order;
        QList<CellText> cells; // one per column
    };
    Row buildRow(const RepairOrder& order);

    QString m_roleKey;
    QList<Column> m_columns;
    QList<Row> m_rows;
    bool m_admin;
    int m_built = 0;
};

// The view: proportional column widths, at least `minimumTableWidth` wide (narrower
// viewports scroll sideways).
class APP_EXPORT OrderTableView : public QTableView {
    Q_OBJECT
public:
    explicit OrderTableView(QWidget* parent = nullptr);
    void setMinimumTableWidth(int width);
    int hoveredRow() const { return m_hoverRow; }
    void setModel(QAbstractItemModel* model) override;

Q_SIGNALS:
    void rowActivated(int row);

protected:
    void resizeEvent(QResizeEvent*) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    void layoutColumns();

    int m_minimumWidth = 0;
    int m_hoverRow = -1;
};

class APP_EXPORT OrderTable : public QWidget {
    Q_OBJECT
public:
    // `router`: where a row's detail page is pushed.
    OrderTable(const QList<RepairOrder>& orders, const QString& roleKey, Router* router,
               QWidget* parent = nullptr);

    void setOrders(const QList<RepairOrder>& orders);
    void appendOrders(const QList<RepairOrder>& orders);
    void setMinimumTableWidth(int width) { m_view->setMinimumTableWidth(width); }

    OrderTableModel* model() const { return m_model; }
    OrderTableView* view() const { return m_view; }
    bool isEmptyShown() const;

Q_SIGNALS:
    void orderOpened(qint64 id);

private:
    void open(int row);
    void showState();

    QPointer<Router> m_router;
    OrderTableModel* m_model;
    OrderTableView* m_view;
    EmptyState* m_empty;
    QStackedLayout* m_stack;
};
