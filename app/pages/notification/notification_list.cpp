/*
 * Draws notifications as a list of tiles and turns clicks, buttons and swipes into signals that
 * carry the item concerned. The view leaves the model alone when a gesture ends: whoever receives
 * the signal decides, then removes the row or lets the tile spring back. One geometry function
 * serves row height, painting and hit testing, so the three agree on where buttons and text lie.
 * The delegate reads the swiped row and its offset straight from the view, which sets them while
 * dragging and repaints. The wide form shows buttons and ignores drags, while the narrow form has
 * swipes in place of buttons.
 */
#include "pages/notification/notification_list.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "widgets/row_buttons.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/elided_label.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kNotifPadX = 16;
constexpr int kNotifPadY = 12;
constexpr int kNotifIconBox = 40;
constexpr int kNotifTextLeft = kNotifPadX + kNotifIconBox + 12;
constexpr int kNotifDividerIndent = 60;
constexpr int kNotifTitlePx = 15;
constexpr int kNotifContentPx = 13;
constexpr int kNotifTimePx = 12;
constexpr int kNotifContentLine = 18;
constexpr int kNotifDot = 8;
constexpr int kNotifButtonPad = 10;
// A horizontal move must exceed this many pixels before a press turns into a drag; anything
// shorter still counts as a click on release.
constexpr int kNotifDragStart = 8;

QFont notifTitleFont(bool unread)
{
    return appFont(kNotifTitlePx, unread ? QFont::Bold : QFont::Normal);
}

QFont notifButtonFont()
{
    return appFont(13, QFont::DemiBold);
}

// Measured in the same font the delegate paints with, plus 10 pixels on each side. Changing the
// font in one place only would make the label and its hit area drift apart.
int notifButtonWidth(const QString& text)
{
    return QFontMetrics(notifButtonFont()).horizontalAdvance(text) + 2 * kNotifButtonPad;
}

// Where the parts of a tile sit, for painting and for hits alike.
struct NotifTileGeometry {
    QRect markRead; // wide form, unread only
    QRect remove;   // wide form
    QRect dot;      // unread only
    int textRight = 0;
};

// Lays the parts out from right to left, each one moving `right` inward for the next. For a narrow
// unread row of x 0..399, `right` starts at 387, the dot covers 380..387 and the text ends at 372;
// once read, there is no dot and the text ends at 383. Parts that do not apply stay null
// rectangles, which callers test for or which contain no point.
NotifTileGeometry notifTileGeometry(const QRect& row, const NotificationItem& item, bool wide)
{
    NotifTileGeometry g;
    int right = row.right() - 12;
    const int midY = row.center().y();
    if (wide) {
        const int h = 30;
        const int w = notifButtonWidth(QStringLiteral("删除"));
        // QRect::right() is the last pixel inside, so the + 1 here and below makes a part end
        // exactly on `right`.
        g.remove = QRect(right - w + 1, midY - h / 2, w, h);
        right = g.remove.left() - 4;
        if (!item.isRead) {
            const int rw = notifButtonWidth(QStringLiteral("已读"));
            g.markRead = QRect(right - rw + 1, midY - h / 2, rw, h);
            right = g.markRead.left() - 8;
        }
    }
    if (!item.isRead) {
        g.dot = QRect(right - kNotifDot + 1, midY - kNotifDot / 2, kNotifDot, kNotifDot);
        right = g.dot.left() - 8;
    } else {
        right -= 4;
    }
    g.textRight = right;
    return g;
}

} // namespace

// ---- model -------------------------------------------------------------------------------------

NotificationListModel::NotificationListModel(QObject* parent) : QAbstractListModel(parent) {}

// The reset invalidates persistent indexes, so a press or an open swipe in the view ends with the
// old rows instead of landing on whichever item takes the same row.
void NotificationListModel::setItems(const QList<NotificationItem>& items)
{
    beginResetModel();
    m_items = items;
    endResetModel();
}

// Linear search by the key that KeyRole also reports; -1 when no row has it.
int NotificationListModel::rowOfKey(const QString& key) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (keyOf(m_items[i]) == key)
            return i;
    return -1;
}

QString NotificationListModel::keyOf(const NotificationItem& item)
{
    return QStringLiteral("notif_%1").arg(item.id);
}

// Removes the first row with this id and does nothing for an unknown one. Announcing the removal
// keeps the view's persistent indexes right: those below move up, and one on the removed row
// becomes invalid, which also ends its swipe.
void NotificationListModel::removeItem(qint64 id)
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i].id != id)
            continue;
        beginRemoveRows({}, i, i);
        m_items.removeAt(i);
        endRemoveRows();
        return;
    }
}

int NotificationListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so a valid parent, meaning a row, has no children.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant NotificationListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const NotificationItem& n = m_items[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return n.title;
    // Joins only the parts that exist, in reading order: title, content, age, then "未读". A read
    // item without content gives just the title and its age.
    case Qt::AccessibleTextRole: {
        QStringList parts{n.title};
        if (!n.content.isEmpty())
            parts << n.content;
        if (const QString age = n.relativeTime(); !age.isEmpty())
            parts << age;
        if (!n.isRead)
            parts << QStringLiteral("未读");
        return parts.join(QStringLiteral("，"));
    }
    case KeyRole:
        return keyOf(n);
    default:
        return {};
    }
}

// ---- painting ----------------------------------------------------------------------------------

class NotificationTileDelegate : public QStyledItemDelegate {
public:
    explicit NotificationTileDelegate(NotificationListView* view) : QStyledItemDelegate(view), m_view(view) {}

    // The height depends on the width left for text, so it changes with the viewport, the form and
    // the read state. The 100 is a placeholder, since only the horizontal result is used. Empty
    // content still reserves one line: 12 + 22 + 4 + 18 + 12 + 1 = 69 pixels, and two lines make
    // 87. The wrapping arguments must match those in paint, or lines would be cut off or leave a
    // gap.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const NotificationItem& item = m_view->notificationModel()->item(index.row());
        const QRect row(0, 0, m_view->viewport()->width(), 100);
        const int textWidth = notifTileGeometry(row, item, m_view->isWide()).textRight - kNotifTextLeft;
        const int lines = std::max<qsizetype>(1, wrapToLines(item.content, appFont(kNotifContentPx), textWidth, 2).size());
        const int height = kNotifPadY + 22 + 4 + lines * kNotifContentLine + kNotifPadY + 1;
        return QSize(row.width(), std::max(height, kNotifPadY * 2 + kNotifIconBox + 1));
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const NotificationItem& item = m_view->notificationModel()->item(index.row());
        const QRect full = option.rect;
        const bool last = index.row() == m_view->model()->rowCount() - 1;
        // Every row but the last gives up its bottom pixel to the divider.
        const QRect tileArea = full.adjusted(0, 0, 0, last ? 0 : -1);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setClipRect(full);

        const int offset = m_view->m_swiped == QPersistentModelIndex(index) ? m_view->m_offset : 0;
        // The coloured band goes first, on the unshifted area; the tile is then painted over it at
        // its offset, so only the strip it has left shows the band.
        if (offset != 0)
            paintSwipeBackground(p, tileArea, offset);

        const QRect tile = tileArea.translated(offset, 0);
        p->fillRect(tile, AppColors::bg());
        if (!item.isRead) {
            QColor wash = AppColors::surface();
            wash.setAlphaF(0.6);
            p->fillRect(tile, wash);
        }
        if (option.state & QStyle::State_HasFocus && m_view->hasFocus()) {
            QColor ring = AppColors::gold();
            ring.setAlphaF(0.5);
            p->setPen(QPen(ring, 1));
            p->setBrush(Qt::NoBrush);
            // The half-pixel inset centres the one-pixel pen on whole pixels, which keeps the ring
            // sharp under antialiasing.
            p->drawRect(QRectF(tile).adjusted(0.5, 0.5, -0.5, -0.5));
        }

        // The type icon: its colour on a wash of it while unread, quiet once read.
        const QRect box(tile.left() + kNotifPadX, tile.top() + kNotifPadY, kNotifIconBox, kNotifIconBox);
        const QColor typeColor = AppColors::color(item.typeColor());
        QColor boxFill = item.isRead ? AppColors::surface2() : typeColor;
        if (!item.isRead)
            boxFill.setAlphaF(0.15);
        QPainterPath boxPath;
        boxPath.addRoundedRect(QRectF(box), 10, 10);
        p->fillPath(boxPath, boxFill);
        AppIcons::paint(*p, QRectF(box).adjusted(9, 9, -9, -9), item.typeIcon(),
                        item.isRead ? AppColors::text2() : typeColor);

        // Computed from the shifted tile, so the text, dot and buttons travel with the swipe.
        const NotifTileGeometry g = notifTileGeometry(tile, item, m_view->isWide());
        const int textLeft = tile.left() + kNotifTextLeft;
        const int textWidth = g.textRight - textLeft;

        // Title with the age at the right end of its line.
        const QString age = item.relativeTime();
        const QFont timeFont = appFont(kNotifTimePx);
        const int ageWidth = age.isEmpty() ? 0 : QFontMetrics(timeFont).horizontalAdvance(age);
        const QRect titleLine(textLeft, tile.top() + kNotifPadY, textWidth, 22);
        if (!age.isEmpty()) {
            p->setFont(timeFont);
            p->setPen(AppColors::text2());
            p->drawText(titleLine, Qt::AlignRight | Qt::AlignVCenter, age);
        }
        const QFont titleFont = notifTitleFont(!item.isRead);
        p->setFont(titleFont);
        p->setPen(item.isRead ? AppColors::text2() : AppColors::text());
        // The title gives way to the age and an 8 pixel gap: with 300 pixels of text and an age 50
        // wide, it is elided at 242. The clamp keeps a very narrow tile from yielding a negative
        // width.
        const int titleWidth = std::max(0, textWidth - (ageWidth ? ageWidth + 8 : 0));
        p->drawText(QRect(titleLine.left(), titleLine.top(), titleWidth, titleLine.height()),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(titleFont).elidedText(item.title, Qt::ElideRight, titleWidth));

        const QFont contentFont = appFont(kNotifContentPx);
        p->setFont(contentFont);
        p->setPen(AppColors::text2());
        // bottom() is the last pixel of the title line, hence the + 1; the 4 is the same gap that
        // sizeHint counts.
        int y = titleLine.bottom() + 1 + 4;
        for (const QString& line : wrapToLines(item.content, contentFont, textWidth, 2)) {
            p->drawText(QRect(textLeft, y, textWidth, kNotifContentLine), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += kNotifContentLine;
        }

        if (!g.dot.isNull()) {
            p->setPen(Qt::NoPen);
            p->setBrush(AppColors::gold());
            p->drawEllipse(g.dot);
        }
        p->setFont(notifButtonFont());
        if (!g.markRead.isNull()) {
            p->setPen(AppColors::gold());
            p->drawText(g.markRead, Qt::AlignCenter, QStringLiteral("已读"));
        }
        if (!g.remove.isNull()) {
            p->setPen(AppColors::danger());
            p->drawText(g.remove, Qt::AlignCenter, QStringLiteral("删除"));
        }

        // Drawn from the full row, not the shifted tile, so the divider stays put during a swipe.
        // The 0.5 puts it in the middle of the pixel row kept free for it.
        if (!last) {
            p->setPen(QPen(AppColors::border(), 1));
            p->drawLine(QPointF(full.left() + kNotifDividerIndent, full.bottom() + 0.5),
                        QPointF(full.right() + 1, full.bottom() + 0.5));
        }
        p->restore();
    }

private:
    // Right: gold with "已读" at its left; left: danger with "删除" at its right.
    static void paintSwipeBackground(QPainter* p, const QRect& area, int offset)
    {
        const bool right = offset > 0;
        p->fillRect(area, right ? AppColors::gold() : AppColors::danger());
        p->setFont(appFont(14, QFont::DemiBold));
        p->setPen(Qt::white);
        p->drawText(area.adjusted(20, 0, -20, 0), (right ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
                    right ? QStringLiteral("已读") : QStringLiteral("删除"));
    }

    // The view is also the delegate's parent, so the pointer lasts as long as the delegate is in
    // use.
    NotificationListView* m_view;
};

// ---- view --------------------------------------------------------------------------------------

NotificationListView::NotificationListView(QWidget* parent) : QListView(parent)
{
    setObjectName(QStringLiteral("notificationList"));
    setAccessibleName(QStringLiteral("消息通知"));
    m_model = new NotificationListModel(this);
    setModel(m_model);
    setItemDelegate(new NotificationTileDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    setSelectionMode(QAbstractItemView::NoSelection);
    setMouseTracking(true);
    viewport()->setCursor(Qt::PointingHandCursor);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    // These signals differ in their parameters, so the string form lets one loop connect them all
    // to the slot without arguments. A misspelt name would show up only at run time.
    for (const char* signal : {SIGNAL(modelReset()), SIGNAL(rowsRemoved(QModelIndex, int, int)),
                               SIGNAL(rowsInserted(QModelIndex, int, int))})
        connect(m_model, signal, this, SLOT(update()));
    // A tile opens on a click, Enter or Space; "已读" and "删除" are its buttons in the wide form
    // and its swipes in the narrow one, and its actions in both.
    RowButtons::Hooks hooks;
    hooks.buttons = [this](int row) {
        const NotificationItem& item = m_model->item(row);
        QList<RowButton> out;
        if (!item.isRead)
            out << RowButton{QStringLiteral("已读"), markReadButtonRect(row)};
        out << RowButton{QStringLiteral("删除"), deleteButtonRect(row)};
        return out;
    };
    // Told apart by label alone: the text must equal the one given in the buttons hook, because
    // any other name goes to delete.
    hooks.press = [this](int row, const QString& name) {
        if (name == u"已读")
            triggerMarkRead(row);
        else
            triggerDelete(row);
    };
    hooks.click = [this](int row) { Q_EMIT tapped(m_model->item(row)); };
    RowButtons::attach(this, std::move(hooks));
}

// A swipe has no place in the other form, so it is dropped. The rows need a new layout because the
// buttons change the text width and with it the wrapping and height.
void NotificationListView::setWide(bool wide)
{
    if (m_wide == wide)
        return;
    m_wide = wide;
    m_swiped = QPersistentModelIndex();
    m_offset = 0;
    scheduleDelayedItemsLayout();
    viewport()->update();
}

int NotificationListView::swipeOffset(int row) const
{
    return m_swiped.isValid() && m_swiped.row() == row ? m_offset : 0;
}

// Closes the tile held open after a left swipe. Matching by id means a late answer about one item
// leaves a swipe on another alone.
void NotificationListView::springBack(qint64 id)
{
    if (m_swiped.isValid() && m_model->item(m_swiped.row()).id == id) {
        m_swiped = QPersistentModelIndex();
        m_offset = 0;
        viewport()->update();
    }
}

// In viewport coordinates; null in the narrow form, for a row out of range and for an item already
// read.
QRect NotificationListView::markReadButtonRect(int row) const
{
    if (!m_wide || row < 0 || row >= m_model->rowCount())
        return {};
    return notifTileGeometry(visualRect(m_model->index(row)), m_model->item(row), true).markRead;
}

QRect NotificationListView::deleteButtonRect(int row) const
{
    if (!m_wide || row < 0 || row >= m_model->rowCount())
        return {};
    return notifTileGeometry(visualRect(m_model->index(row)), m_model->item(row), true).remove;
}

// Works on a copy of the item, which stays valid even if a slot changes the model during the
// signal. The wide form stays silent for a read item, while the narrow one reports the swipe
// regardless and leaves that check to the receiver.
void NotificationListView::triggerMarkRead(int row)
{
    const NotificationItem item = m_model->item(row);
    if (m_wide) {
        if (!item.isRead)
            Q_EMIT markReadClicked(item);
    } else {
        Q_EMIT swipedRight(item);
    }
}

void NotificationListView::triggerDelete(int row)
{
    const NotificationItem item = m_model->item(row);
    if (m_wide) {
        Q_EMIT deleteClicked(item);
    } else {
        // Held open, as after a drag, until the page answers.
        m_swiped = m_model->index(row);
        // The swipe state is set before the signal, so a slot that calls springBack at once finds
        // it and can clear it.
        m_offset = -viewport()->width();
        viewport()->update();
        Q_EMIT swipedLeft(item);
    }
}

// A left press is not passed to the base class, so the current row and focus are set here. The
// pressed row is kept as a persistent index because rows may come or go before the release.
void NotificationListView::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        QListView::mousePressEvent(e);
        return;
    }
    const QModelIndex index = indexAt(e->position().toPoint());
    m_pressed = index;
    m_pressPos = e->position().toPoint();
    m_dragging = false;
    if (index.isValid()) {
        setCurrentIndex(index);
        setFocus(Qt::MouseFocusReason);
    }
}

void NotificationListView::mouseMoveEvent(QMouseEvent* e)
{
    if (!(e->buttons() & Qt::LeftButton) || !m_pressed.isValid() || m_wide) {
        QListView::mouseMoveEvent(e);
        return;
    }
    const QPoint delta = e->position().toPoint() - m_pressPos;
    // Starts only when the move is mainly horizontal: (9, 4) begins a drag, (9, 12) does not. Once
    // begun, vertical movement no longer matters, and this row replaces any tile still held open.
    if (!m_dragging && std::abs(delta.x()) > kNotifDragStart && std::abs(delta.x()) > std::abs(delta.y())) {
        m_dragging = true;
        m_swiped = m_pressed;
    }
    if (m_dragging) {
        m_offset = std::clamp(delta.x(), -viewport()->width(), viewport()->width());
        viewport()->update();
    }
}

void NotificationListView::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        QListView::mouseReleaseEvent(e);
        return;
    }
    const QPersistentModelIndex pressed = m_pressed;
    m_pressed = QPersistentModelIndex();
    // Either the press hit no tile or its row vanished meanwhile; there is nothing to report.
    if (!pressed.isValid())
        return;
    const NotificationItem item = m_model->item(pressed.row());
    if (m_dragging) {
        m_dragging = false;
        // A swipe counts from 40% of the width, 160 pixels in a viewport of 400. The minimum of 1
        // keeps a zero-width viewport from treating an offset of 0 as a left swipe.
        const int threshold = std::max(1, int(viewport()->width() * 0.4));
        if (m_offset <= -threshold) {
            // A left swipe snaps fully open and stays so until springBack or the removal of the
            // row.
            m_offset = -viewport()->width();
            viewport()->update();
            Q_EMIT swipedLeft(item);
            return;
        }
        // Has to be read before the offset is cleared below. A right swipe closes the tile first
        // and reports afterwards; a drag that stops short only closes it.
        const bool markRead = m_offset >= threshold;
        m_swiped = QPersistentModelIndex();
        m_offset = 0;
        viewport()->update();
        if (markRead)
            Q_EMIT swipedRight(item);
        return;
    }
    const QPoint pos = e->position().toPoint();
    // Press and release must fall on the same tile to make a click.
    if (indexAt(pos) != QModelIndex(pressed))
        return;
    const NotifTileGeometry g = notifTileGeometry(visualRect(pressed), item, m_wide);
    // A button fires only if both the press and the release lie inside it. Pressing "删除" and
    // letting go elsewhere on the tile opens the item instead. In the narrow form both rectangles
    // are null, so each click is a tap.
    if (g.markRead.contains(pos) && g.markRead.contains(m_pressPos))
        Q_EMIT markReadClicked(item);
    else if (g.remove.contains(pos) && g.remove.contains(m_pressPos))
        Q_EMIT deleteClicked(item);
    else
        Q_EMIT tapped(item);
}

#include "moc_notification_list.cpp"
