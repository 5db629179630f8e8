/*
 * Breaks a row of items into lines. One pass, doLayout, serves both measuring and placing:
 * heightForWidth runs it without moving anything, and setGeometry runs it to set the items'
 * rectangles, so both follow the same wrapping. The layout owns its items; clear() deletes their
 * widgets as well.
 */
#include "widgets/ui/flow_layout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget* parent, int hSpacing, int vSpacing)
    : QLayout(parent), m_hSpace(hSpacing), m_vSpace(vSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
    // Items added after the layout has run must be placed too.
    invalidate();
}

void FlowLayout::clear()
{
    while (QLayoutItem* item = takeAt(0)) {
        // The item is already out of the list, so the layout does not meet it again when its
        // widget goes.
        delete item->widget();
        delete item;
    }
}

int FlowLayout::count() const { return static_cast<int>(m_items.size()); }

QLayoutItem* FlowLayout::itemAt(int index) const { return m_items.value(index); }

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

int FlowLayout::heightForWidth(int width) const { return doLayout(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const
{
    // A line can shrink to a single item, so the largest single minimum is enough.
    QSize size;
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // One line of everything; the real height comes from heightForWidth.
    int w = 0, h = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize s = item->sizeHint();
        w += s.width() + (w ? m_hSpace : 0);
        h = std::max(h, s.height());
    }
    const QMargins m = contentsMargins();
    return QSize(w + m.left() + m.right(), h + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, true);
}

int FlowLayout::doLayout(const QRect& rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        QSize s = item->sizeHint().boundedTo(QSize(std::max(1, area.width()), QWIDGETSIZE_MAX));
        if (item->hasHeightForWidth())
            s.setHeight(item->heightForWidth(s.width()));
        // area.right() is x + width - 1, hence the + 1. With a width of 100, 40 px items and a
        // spacing of 8, the second item ends at 88 and stays, while the third would end at 136 and
        // wraps. The first item of a line stays, however wide.
        if (x > area.x() && x + s.width() > area.right() + 1) {
            x = area.x();
            y += lineHeight + m_vSpace;
            lineHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), s));
        x += s.width() + m_hSpace;
        lineHeight = std::max(lineHeight, s.height());
    }
    // y started below the top margin and so already includes it; only the bottom one is added.
    return y + lineHeight - rect.y() + m.bottom();
}
