/*
 * Shows one painted card per row in a single list view, and swaps in an empty state while there
 * are no rows. The model holds just the spoken texts; the picture comes from the delegate, which
 * draws the card box and hands the inner area to the page's paint callback. Row heights, painting
 * and mouse hits share the same card geometry, so the gaps stay outside the clickable area. A
 * row's opening travels as a signal from the view through the outer widget.
 */
#include "widgets/card_list.h"

#include "theme/app_styles.h"
#include "widgets/row_buttons.h"
#include "widgets/ui/empty_state.h"

#include <QAbstractListModel>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QStyledItemDelegate>

class CardListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // A full reset rather than row-by-row changes: the view drops its old indexes and lays out
    // again, even when the number of rows stays the same.
    void setRows(const QStringList& spoken)
    {
        beginResetModel();
        m_spoken = spoken;
        endResetModel();
    }

    // A flat list: a valid parent is a row, and rows have no children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_spoken.size()); }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_spoken.size())
            return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return m_spoken[index.row()];
        return {};
    }

private:
    QStringList m_spoken;
};

class CardListDelegate : public QStyledItemDelegate {
public:
    explicit CardListDelegate(CardListView* view) : QStyledItemDelegate(view), m_view(view) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // The last row is taller by one gap, which leaves space below the final card. With a card
        // height of 100 a row takes 112 pixels, the last one 124.
        const bool last = index.row() == m_view->rowCount() - 1;
        return QSize(m_view->viewport()->width(), CardListView::kGap + m_view->m_cardHeight + (last ? CardListView::kGap : 0));
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect box = m_view->cardRect(index.row());
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        AppStyles::paint(*p, QRectF(box), AppStyles::card());
        paintCurrentRowRing(*p, option, QRectF(box), 10);
        p->restore();
        // The callback runs in its own save and restore, so a pen, font or clip it sets does not
        // leak into the next row.
        if (m_view->m_paint) {
            p->save();
            const QRect content = box.adjusted(CardListView::kPadding, CardListView::kPadding, -CardListView::kPadding,
                                               -CardListView::kPadding);
            // Clips to the whole card, not to the padded content, so a page may paint into the
            // padding but not over the gap or a neighbouring card.
            p->setClipRect(box);
            m_view->m_paint(*p, content, index.row());
            p->restore();
        }
    }

private:
    CardListView* m_view;
};

CardListView::CardListView(QWidget* parent) : QListView(parent), m_model(new CardListModel(this))
{
    setModel(m_model);
    setItemDelegate(new CardListDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setUniformItemSizes(false);
    viewport()->setCursor(Qt::PointingHandCursor);
    viewport()->setAutoFillBackground(false);
    setProperty("transparentViewport", true);
    RowButtons::Hooks hooks;
    hooks.click = [this](int row) { Q_EMIT opened(row); };
    RowButtons::attach(this, std::move(hooks));
}

void CardListView::setCardHeight(int height)
{
    m_cardHeight = height;
    // The delegate's size hint depends on the card height, so the cached row positions must be
    // worked out again.
    scheduleDelayedItemsLayout();
}

void CardListView::setRows(const QStringList& spoken)
{
    m_model->setRows(spoken);
}

int CardListView::rowCount() const
{
    return m_model->rowCount();
}

// Takes the card out of its row: 16 pixels off either side and 12 off the top. An unknown row
// gives an empty rectangle, which contains no point, so hit tests on it fail.
QRect CardListView::cardRect(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const QRect rowRect = visualRect(m_model->index(row, 0));
    return QRect(rowRect.left() + kSidePad, rowRect.top() + kGap, rowRect.width() - 2 * kSidePad, m_cardHeight);
}

// A press and its release on the same card open it; the gaps between cards take no click.
void CardListView::mousePressEvent(QMouseEvent* e)
{
    const QModelIndex index = indexAt(e->position().toPoint());
    m_pressedRow = index.isValid() && cardRect(index.row()).contains(e->position().toPoint()) ? index.row() : -1;
    QListView::mousePressEvent(e);
}

void CardListView::mouseReleaseEvent(QMouseEvent* e)
{
    // Taken and cleared before the base class runs, so a press counts for one release at most,
    // whichever button ends it.
    const int pressed = m_pressedRow;
    m_pressedRow = -1;
    QListView::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton || pressed < 0)
        return;
    // Looks the card up again at release: if the list scrolled or lost the row since the press,
    // the pointer is no longer on that card and nothing opens.
    if (cardRect(pressed).contains(e->position().toPoint()))
        Q_EMIT opened(pressed);
}

CardList::CardList(const QString& objectName, const QString& accessibleName, QWidget* parent) : QWidget(parent)
{
    m_stack = new QStackedLayout(this);
    m_view = new CardListView(this);
    m_view->setObjectName(objectName);
    m_view->setAccessibleName(accessibleName);
    m_empty = new EmptyState(QString(), QStringLiteral("inbox"), this);
    m_empty->setObjectName(objectName + QStringLiteral("Empty"));
    m_stack->addWidget(m_view);
    m_stack->addWidget(m_empty);
    connect(m_view, &CardListView::opened, this, &CardList::opened);
}

void CardList::setEmptyText(const QString& text)
{
    m_empty->setText(text);
}

void CardList::setRows(const QStringList& spoken)
{
    m_view->setRows(spoken);
    m_stack->setCurrentWidget(spoken.isEmpty() ? static_cast<QWidget*>(m_empty) : m_view);
}

#include "moc_card_list.cpp"
