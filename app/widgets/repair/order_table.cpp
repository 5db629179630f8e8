/*
 * Shows repair orders as a painted table. The model turns an order into text and colour per column
 * when it arrives, the view sizes the columns and tracks the hovered row, and the delegate paints
 * from the model's roles and the view's hover and focus state. Clicks and the row button hooks end
 * in the view's rowActivated signal, which the widget turns into orderOpened and then a router
 * push. After the orders change, the widget chooses between the table and the empty text.
 */
#include "widgets/repair/order_table.h"

#include "theme/app_theme.h"
#include "navigation/router.h"
#include "utils/money.h"
#include "utils/time_fmt.h"
#include "widgets/row_buttons.h"
#include "widgets/ui/empty_state.h"

#include <QAccessible>
#include <QHeaderView>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QStyledItemDelegate>

namespace {

constexpr int kRowHeight = 52;
constexpr int kHeaderHeight = 38;
constexpr int kCellPadding = 10;

// Both keys get the wide column set, and a dash instead of a blank for an order with no shop name.
bool isAdminKey(const QString& roleKey) { return roleKey == u"admin" || roleKey == u"leader"; }

QString orEmpty(const std::optional<QString>& text) { return text.value_or(QString()); }

// ---- painting ---------------------------------------------------------------------------------

const QFont& cellFont()
{
    // Built on first use rather than at load time and then reused, since painting asks for it cell
    // by cell.
    static const QFont f = appFont(13);
    return f;
}
const QFont& numberFont()
{
    static const QFont f = appFont(13, QFont::Medium);
    return f;
}
const QFont& smallFont()
{
    static const QFont f = appFont(12);
    return f;
}
const QFont& pillFont()
{
    static const QFont f = appFont(12, QFont::DemiBold);
    return f;
}
const QFont& tagFont()
{
    static const QFont f = appFont(10, QFont::DemiBold);
    return f;
}

// The "详情" button in its cell's box.
QRectF detailButtonRect(const QRect& box, const QString& text)
{
    // Painting and the row button hook both take the rectangle from here, so the reported button
    // matches the drawn one. The width is the text plus 12 px on each side, cut to the cell.
    // Subtracting 13, half the height, centres it: in a 52 px row starting at y 0 it spans 13 to
    // 39.
    const QFontMetrics fm(smallFont());
    return QRectF(box.left(), QRectF(box).center().y() - 13, std::min(box.width(), fm.horizontalAdvance(text) + 24), 26);
}

class OrderRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The cast gives null on any other kind of widget; hovered and current are then both false
        // and the row is painted plain.
        const auto* view = qobject_cast<const OrderTableView*>(option.widget);
        const QRect r = option.rect;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const bool hovered = view && view->hoveredRow() == index.row();
        // Only row numbers are compared, so the wash covers the whole row and not just the cell
        // under the pointer. The current row is marked only while the view has focus, and its
        // stronger wash wins when it is also hovered.
        const bool current = view && view->hasFocus() && view->currentIndex().row() == index.row();
        if (hovered || current) {
            QColor wash = AppColors::gold();
            wash.setAlphaF(current ? 0.10 : 0.05);
            p->fillRect(r, wash);
        }
        p->setPen(QPen(AppColors::border(), 1));
        // The half pixel puts the 1 px line on the centre of the cell's last pixel row; on a whole
        // coordinate antialiasing would smear it over two rows.
        p->drawLine(QPointF(r.left(), r.bottom() + 0.5), QPointF(r.right() + 1, r.bottom() + 0.5));

        const QRect box = r.adjusted(kCellPadding, 0, -kCellPadding, 0);
        // The kind comes from the model, not from the column number, because the role key decides
        // which column holds what.
        const auto cell = static_cast<OrderTableModel::Cell>(index.data(OrderTableModel::CellRole).toInt());
        const QString text = index.data(Qt::DisplayRole).toString();
        const QColor color = index.data(Qt::ForegroundRole).value<QColor>();
        switch (cell) {
        case OrderTableModel::Cell::OrderNo:
            paintOrderNo(p, box, text, color, index.data(OrderTableModel::UrgentRole).toBool());
            break;
        case OrderTableModel::Cell::Status:
            paintPill(p, box, text, color);
            break;
        case OrderTableModel::Cell::Detail:
            paintDetailButton(p, box, text, hovered);
            break;
        case OrderTableModel::Cell::Time:
            paintText(p, box, text, color, smallFont());
            break;
        default:
            paintText(p, box, text, color, cellFont());
            break;
        }
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {80, kRowHeight}; }

private:
    static void paintText(QPainter* p, const QRect& box, const QString& text, const QColor& color, const QFont& font)
    {
        p->setFont(font);
        p->setPen(color);
        p->drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(font).elidedText(text, Qt::ElideRight, box.width()));
    }

    static void paintOrderNo(QPainter* p, const QRect& box, const QString& number, const QColor& color, bool urgent)
    {
        const QFontMetrics fm(numberFont());
        const QFontMetrics tm(tagFont());
        const QString tag = QStringLiteral("急");
        // Room kept for the tag: its text, 8 px of padding inside the chip and a 4 px gap before
        // it. A long number is elided to what is left instead of pushing the tag out. With a 10 px
        // tag text, 22 px are kept, and a 120 px box leaves 98 px for the number.
        const int tagWidth = urgent ? tm.horizontalAdvance(tag) + 8 + 4 : 0;
        const QString shown = fm.elidedText(number, Qt::ElideRight, std::max(0, box.width() - tagWidth));
        p->setFont(numberFont());
        p->setPen(color);
        p->drawText(box, Qt::AlignLeft | Qt::AlignVCenter, shown);
        if (!urgent)
            return;
        // Measured from the text as drawn, so the chip follows the ellipsis directly when the
        // number was cut.
        const int x = box.left() + fm.horizontalAdvance(shown) + 4;
        const QRectF chip(x, QRectF(box).center().y() - (tm.height() + 2) / 2.0, tm.horizontalAdvance(tag) + 8, tm.height() + 2);
        p->setPen(Qt::NoPen);
        p->setBrush(AppColors::danger());
        p->drawRoundedRect(chip, 3, 3);
        p->setFont(tagFont());
        p->setPen(Qt::white);
        p->drawText(chip, Qt::AlignCenter, tag);
    }

    static void paintPill(QPainter* p, const QRect& box, const QString& label, const QColor& color)
    {
        const QFontMetrics fm(pillFont());
        // 8 px of padding on each side, capped by the cell. A 36 px label gives a 52 px pill and
        // an eliding limit of 40 px, so the label is cut only when the cell has capped the width.
        const int width = std::min(box.width(), fm.horizontalAdvance(label) + 16);
        const QRectF pill(box.left(), QRectF(box).center().y() - (fm.height() + 4) / 2.0, width, fm.height() + 4);
        QColor fill = color, side = color;
        // Scaling by the colour's own alpha keeps a translucent colour in proportion: at alpha 0.5
        // the fill gets 0.06 and the border 0.15.
        fill.setAlphaF(color.alphaF() * 0.12);
        side.setAlphaF(color.alphaF() * 0.3);
        p->setPen(QPen(side, 1));
        p->setBrush(fill);
        // The half pixel inset keeps the 1 px border inside the pill and sharp; a radius of half
        // the height rounds the ends fully.
        p->drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), pill.height() / 2, pill.height() / 2);
        p->setFont(pillFont());
        p->setPen(color);
        p->drawText(pill, Qt::AlignCenter, fm.elidedText(label, Qt::ElideRight, width - 12));
    }

    static void paintDetailButton(QPainter* p, const QRect& box, const QString& text, bool hovered)
    {
        const QRectF button = detailButtonRect(box, text);
        QColor from = AppColors::gold(), to = AppColors::copper();
        // The flag is for the whole row, so the button brightens wherever in the row the pointer
        // is.
        if (hovered) {
            from = from.lighter(108);
            to = to.lighter(108);
        }
        QLinearGradient g(button.topLeft(), button.topRight());
        g.setColorAt(0, from);
        g.setColorAt(1, to);
        QPainterPath path;
        path.addRoundedRect(button, 6, 6);
        p->fillPath(path, g);
        p->setFont(smallFont());
        p->setPen(AppColors::bg());
        p->drawText(button, Qt::AlignCenter, text);
    }
};

} // namespace

// ---- model --------------------------------------------------------------------------------------

OrderTableModel::OrderTableModel(const QString& roleKey, QObject* parent)
    : QAbstractTableModel(parent), m_roleKey(roleKey), m_columns(columnsFor(roleKey)), m_admin(isAdminKey(roleKey))
{
}

// Weights are relative shares, adding up to 9 for the admin set and 8 for the driver's. Detail
// comes last in each set, so it is the column that takes the rounding rest in layoutColumns(). The
// Reporter cell has a different title for admins and for the shop but is filled from the same
// driver name.
QList<OrderTableModel::Column> OrderTableModel::columnsFor(const QString& roleKey)
{
    const Column number{Cell::OrderNo, QStringLiteral("工单号"), 2};
    const Column plate{Cell::Plate, QStringLiteral("车辆"), 1};
    const Column status{Cell::Status, QStringLiteral("状态"), 1};
    const Column shop{Cell::Shop, QStringLiteral("修理厂"), 1};
    const Column detail{Cell::Detail, QStringLiteral("操作"), 1};
    if (isAdminKey(roleKey))
        return {number, plate, {Cell::Reporter, QStringLiteral("驾驶员"), 1}, shop,
                {Cell::Quote, QStringLiteral("报价"), 1}, status, {Cell::Time, QStringLiteral("时间"), 1}, detail};
    const bool showReporter = roleKey == u"repair_shop";
    const bool showShop = roleKey == u"driver";
    QList<Column> columns{number, plate};
    if (showReporter)
        columns << Column{Cell::Reporter, QStringLiteral("报修人"), 1};
    columns << Column{Cell::Fault, QStringLiteral("故障描述"), 2} << status;
    if (showShop)
        columns << shop;
    columns << detail;
    return columns;
}

// Appends exactly one cell per column, in the order of m_columns, because data() looks a cell up
// by its column number. A new Cell kind without a case here would shift the later cells to the
// left and leave the row too short.
OrderTableModel::Row OrderTableModel::buildRow(const RepairOrder& o)
{
    ++m_built;
    Row row{o, {}};
    row.cells.reserve(m_columns.size());
    // Colours are stored as palette roles and resolved in data() on each request, so the rows need
    // no rebuild when the active palette changes.
    const PaletteColor text(ColorRole::Text), text2(ColorRole::Text2);
    for (const Column& c : m_columns) {
        switch (c.cell) {
        case Cell::OrderNo:
            row.cells.append({o.orderNo, text});
            break;
        case Cell::Plate:
            row.cells.append({orEmpty(o.plateNumber), text});
            break;
        case Cell::Reporter:
            row.cells.append({orEmpty(o.driverName), text2});
            break;
        case Cell::Fault:
            // One line: a multi-line description would otherwise show only its first line.
            row.cells.append({QString(o.faultDescription).replace(u'\n', u' '), text2});
            break;
        case Cell::Status:
            row.cells.append({repairStatusLabel(o.status), repairdetail::statusColor(o.status)});
            break;
        case Cell::Shop:
            // The dash replaces only a missing name; a name that is present but empty stays blank
            // for admins too.
            row.cells.append({m_admin ? o.repairShopName.value_or(QStringLiteral("-")) : orEmpty(o.repairShopName), text2});
            break;
        case Cell::Quote:
            // Tests for presence, not value, so an amount of 0 is still formatted as a quote and
            // does not become a dash.
            if (o.quoteAmount)
                row.cells.append({Money::yuan(o.quoteAmount), PaletteColor(ColorRole::Danger)});
            else
                row.cells.append({QStringLiteral("-"), text2});
            break;
        case Cell::Time:
            row.cells.append({o.createdAt && !o.createdAt->isEmpty() ? TimeFmt::display(*o.createdAt) : QString(), text2});
            break;
        case Cell::Detail:
            row.cells.append({QStringLiteral("详情"), PaletteColor(ColorRole::Bg)});
            break;
        }
    }
    return row;
}

void OrderTableModel::setOrders(const QList<RepairOrder>& orders)
{
    // The rows are replaced between the two reset calls, so attached views drop their old indexes
    // before they read the new rows.
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(orders.size());
    for (const RepairOrder& o : orders)
        m_rows.append(buildRow(o));
    endResetModel();
}

void OrderTableModel::appendOrders(const QList<RepairOrder>& orders)
{
    // An empty list would give a last row that lies before the first, which is no valid range to
    // insert. Both ends are inclusive: 5 orders added to 20 rows announce rows 20 to 24. Orders
    // are not matched against the rows already there, so one passed twice shows twice.
    if (orders.isEmpty())
        return;
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + orders.size() - 1));
    for (const RepairOrder& o : orders)
        m_rows.append(buildRow(o));
    endInsertRows();
}

int OrderTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int OrderTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant OrderTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columns.size())
        return {};
    const Row& row = m_rows[index.row()];
    const CellText& cell = row.cells[index.column()];
    const Cell kind = m_columns[index.column()].cell;
    switch (role) {
    case Qt::DisplayRole:
        return cell.text;
    case Qt::AccessibleTextRole:
        // A dash or a blank cell is read as what it means.
        if (cell.text.isEmpty() || cell.text == u"-")
            return QStringLiteral("无");
        // The urgent tag is only painted and is not part of the display text, so it has to be
        // added here to be heard.
        if (kind == Cell::OrderNo && row.order.isUrgent)
            return cell.text + QStringLiteral(" 急");
        return cell.text;
    case Qt::ToolTipRole:
        // Gives the text before eliding, for columns where the painted one may be cut. A blank or
        // a dash gets no tooltip.
        if (kind == Cell::Fault || kind == Cell::Shop || kind == Cell::Reporter)
            return cell.text.isEmpty() || cell.text == u"-" ? QVariant() : QVariant(cell.text);
        return {};
    case Qt::ForegroundRole:
        return cell.color.resolve();
    case OrderIdRole:
        return row.order.id;
    case UrgentRole:
        return kind == Cell::OrderNo && row.order.isUrgent;
    case CellRole:
        return int(kind);
    default:
        return {};
    }
}

QVariant OrderTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns[section].title;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

// ---- view ---------------------------------------------------------------------------------------

OrderTableView::OrderTableView(QWidget* parent) : QTableView(parent)
{
    setObjectName(QStringLiteral("orderTableView"));
    // A view does not own its delegate; the parent passed here is what deletes it.
    setItemDelegate(new OrderRowDelegate(this));
    setShowGrid(false);
    // With selection off, the current row is the only keyboard mark, and the delegate draws it
    // itself.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    // Without tracking, move events arrive only while a button is held, and the hovered row would
    // not follow the pointer.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setFrameShape(QFrame::NoFrame);
    setAccessibleName(QStringLiteral("工单列表"));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setFixedHeight(kHeaderHeight);
    horizontalHeader()->setFont(appFont(12, QFont::DemiBold));
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    // The cells paint the palette's colours themselves; the view behind them is the page.
    setStyleSheet(QStringLiteral("QTableView { background: transparent; }"
                                 " QHeaderView::section { padding: 0 10px; font-size: 12px; }"));
    viewport()->setAutoFillBackground(false);
    connect(this, &QTableView::clicked, this, [this](const QModelIndex& index) { Q_EMIT rowActivated(index.row()); });
    // A row is one item to screen readers and the keyboard: it says its cells, opens on Enter or
    // Space, and its "详情" button opens it too.
    RowButtons::Hooks hooks;
    // Finds the Detail column by its kind and takes off the same padding as paint(), so the
    // rectangle lands on the drawn button. toAlignedRect() rounds outwards and so covers all of
    // it. Without an OrderTableModel the list stays empty.
    hooks.buttons = [this](int row) {
        QList<RowButton> out;
        const auto* m = qobject_cast<const OrderTableModel*>(model());
        for (int column = 0; m && column < m->columns().size(); ++column) {
            if (m->columns()[column].cell != OrderTableModel::Cell::Detail)
                continue;
            const QModelIndex index = m->index(row, column);
            const QRect box = visualRect(index).adjusted(kCellPadding, 0, -kCellPadding, 0);
            const QString text = index.data(Qt::DisplayRole).toString();
            out << RowButton{text, detailButtonRect(box, text).toAlignedRect()};
        }
        return out;
    };
    // The button's text is ignored because a row has just the one button, which does the same as
    // the row itself.
    hooks.press = [this](int row, const QString&) { Q_EMIT rowActivated(row); };
    hooks.click = [this](int row) { Q_EMIT rowActivated(row); };
    // Joins title and accessible value of each column but the button's. An urgent order A1 without
    // a plate starts "工单号 A1 急，车辆 无".
    hooks.text = [this](int row) {
        QStringList parts;
        const auto* m = qobject_cast<const OrderTableModel*>(model());
        for (int column = 0; m && column < m->columns().size(); ++column)
            if (m->columns()[column].cell != OrderTableModel::Cell::Detail)
                parts << m->columns()[column].title + QLatin1Char(' ')
                             + m->index(row, column).data(Qt::AccessibleTextRole).toString();
        return parts.join(QStringLiteral("，"));
    };
    RowButtons::attach(this, std::move(hooks));
}

void OrderTableView::setModel(QAbstractItemModel* model)
{
    // The base call comes first: layoutColumns() reads model() and sets widths on header sections
    // that exist only once the model is in place.
    QTableView::setModel(model);
    layoutColumns();
}

void OrderTableView::setMinimumTableWidth(int width)
{
    m_minimumWidth = width;
    layoutColumns();
}

void OrderTableView::layoutColumns()
{
    const auto* m = qobject_cast<const OrderTableModel*>(model());
    // Any other kind of model has no weights, so its column widths are left alone.
    if (!m)
        return;
    const auto& columns = m->columns();
    int weights = 0;
    for (const auto& c : columns)
        weights += c.weight;
    // In a 600 px viewport with a minimum of 900 the columns fill 900 px, and the rest is reached
    // by scrolling sideways.
    const int total = std::max(viewport()->width(), m_minimumWidth);
    int used = 0;
    for (int i = 0; i < columns.size(); ++i) {
        // Integer division rounds each share down, and the last column takes what is left, so the
        // widths add up to the total exactly. For the admin set at 800 px the order number gets
        // 177, the next six columns 88 each, and the last 800 - 705 = 95.
        const int w = i + 1 == columns.size() ? total - used : total * columns[i].weight / weights;
        setColumnWidth(i, w);
        used += w;
    }
}

void OrderTableView::resizeEvent(QResizeEvent* e)
{
    QTableView::resizeEvent(e);
    layoutColumns();
}

void OrderTableView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // Screen readers know the rows, not the cells: the focus moves to the current row.
    QAbstractItemView::currentChanged(current, previous);
    // Sent only while the view has focus, so that a change of the current index elsewhere does not
    // pull the reader away from the focused widget. The child number is the row, not a cell index.
    if (QAccessible::isActive() && current.isValid() && hasFocus()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(current.row());
        QAccessible::updateAccessibility(&event);
    }
}

void OrderTableView::mouseMoveEvent(QMouseEvent* e)
{
    // rowAt() gives -1 below the last row, which clears the hover. Repainting only when the row
    // changes keeps moves within a row cheap.
    const int row = rowAt(e->position().toPoint().y());
    if (row != m_hoverRow) {
        m_hoverRow = row;
        viewport()->update();
    }
    QTableView::mouseMoveEvent(e);
}

void OrderTableView::leaveEvent(QEvent* e)
{
    // No more move events come once the pointer has left, so without this the last hovered row
    // would stay lit.
    if (m_hoverRow >= 0) {
        m_hoverRow = -1;
        viewport()->update();
    }
    QTableView::leaveEvent(e);
}

// ---- table --------------------------------------------------------------------------------------

OrderTable::OrderTable(const QList<RepairOrder>& orders, const QString& roleKey, Router* router, QWidget* parent)
    : QWidget(parent), m_router(router)
{
    setObjectName(QStringLiteral("orderTable"));
    m_stack = new QStackedLayout(this);
    m_model = new OrderTableModel(roleKey, this);
    m_view = new OrderTableView(this);
    m_view->setModel(m_model);
    m_empty = new EmptyState(QStringLiteral("暂无工单"), QString(), this);
    m_empty->setObjectName(QStringLiteral("orderTableEmpty"));
    m_stack->addWidget(m_view);
    m_stack->addWidget(m_empty);
    connect(m_view, &OrderTableView::rowActivated, this, &OrderTable::open);
    // Comes last because it ends in showState(), which needs the model and both pages of the
    // stack.
    setOrders(orders);
}

void OrderTable::setOrders(const QList<RepairOrder>& orders)
{
    m_model->setOrders(orders);
    showState();
}

void OrderTable::appendOrders(const QList<RepairOrder>& orders)
{
    m_model->appendOrders(orders);
    // Orders appended to an empty table have to bring the table back in place of the empty text.
    showState();
}

bool OrderTable::isEmptyShown() const { return m_stack->currentWidget() == m_empty; }

void OrderTable::showState()
{
    // No header over an empty list: the text alone.
    m_stack->setCurrentWidget(m_model->rowCount() == 0 ? static_cast<QWidget*>(m_empty) : m_view);
}

void OrderTable::open(int row)
{
    // order() does no range check of its own, so the row has to be checked before it is used.
    if (row < 0 || row >= m_model->rowCount())
        return;
    // The id is copied before the signal goes out, as a slot may replace the orders and the row
    // would then mean another one. The router is held by a QPointer, so it reads as null once
    // deleted; in that case only the signal is sent.
    const qint64 id = m_model->order(row).id;
    Q_EMIT orderOpened(id);
    if (m_router)
        m_router->push(QStringLiteral("/repair/detail/%1").arg(id));
}

#include "moc_order_table.cpp"
