/*
 * Supplies the parts of a record list page: filter chips and their menu, tappable cards, and the
 * scrolling area that holds the cards. pickRecordFilter opens the menu as an overlay and turns its
 * answer into an index. RecordListArea guards its loads with a ticket: beginLoad hands out a new
 * number, and endLoad accepts only the holder of the latest one, so a slow older answer cannot
 * replace a newer one. A page that gets its rows back calls clear() and then adds the new cards,
 * whose activated signal pushes a location on the router.
 */
#include "pages/inspection/record_list_parts.h"
#include "widgets/ui/overlay_host.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "navigation/router.h"
#include "core/app_error.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/snack_bar.h"

#include <QDebug>
#include <QKeyEvent>
#include <QLabel>
#include <QLayoutItem>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>


RecordFilterChip::RecordFilterChip(const QString& text, QWidget* parent) : QAbstractButton(parent)
{
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(34);
}

void RecordFilterChip::setLook(const QString& text, bool active, bool tappable)
{
    setText(text);
    setAccessibleName(text);
    m_active = active;
    // A disabled button emits no clicks, so this alone makes a chip plain; callers need not
    // disconnect anything.
    setEnabled(tappable);
    setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

QSize RecordFilterChip::sizeHint() const
{
    // paintEvent keeps 12 pixels free on the left and 30 on the right, 42 in all, so 48 leaves 6
    // to spare. A text of 60 pixels asks for a width of 108 and gets a text box of 66.
    return QSize(fontMetrics().horizontalAdvance(text()) + 48, 34);
}

void RecordFilterChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = AppColors::gold();
    QColor fill = m_active ? accent : AppColors::surface2();
    // Only the copy in fill becomes 10 % opaque; accent itself stays solid for the outline and the
    // text.
    if (m_active)
        fill.setAlphaF(0.1);
    const QColor edge = m_active ? accent : AppColors::border();
    const QColor fg = m_active ? accent : AppColors::text2();
    // The thicker outline is the only sign of keyboard focus, as the chip is painted entirely
    // here.
    p.setPen(QPen(edge, hasFocus() ? 2 : 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.setFont(appFont(13, m_active ? QFont::DemiBold : QFont::Normal));
    p.setPen(fg);
    const QRect textBox = rect().adjusted(12, 0, -30, 0);
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(text(), Qt::ElideRight, textBox.width()));
    // The icon starts 26 pixels from the right edge and the text box ends at 30, so even elided
    // text keeps 4 pixels away from it.
    AppIcons::paint(p, QRectF(width() - 26, (height() - 18) / 2.0, 18, 18),
                    m_active ? QStringLiteral("close") : QStringLiteral("arrow_drop_down"), fg);
}

RecordFilterMenu::RecordFilterMenu(QWidget* anchor, const QStringList& choices, const QStringList& colors,
                                   QWidget* parent)
    : OverlayEntry(parent), m_anchor(anchor)
{
    setObjectName(QStringLiteral("recordFilterMenu"));
    setNoDefaultButton(); // a menu of choices: Enter takes the one that has the keys
    auto* column = new QVBoxLayout(panel());
    column->setContentsMargins(0, 6, 0, 6);
    column->setSpacing(0);
    for (qsizetype i = 0; i < choices.size(); ++i) {
        auto* b = new QPushButton(choices[i], panel());
        b->setProperty("variant", QStringLiteral("text"));
        b->setProperty("fg", i < colors.size() ? colors[i] : QStringLiteral("text"));
        b->setFont(appFont(14));
        b->setStyleSheet(QStringLiteral("text-align: left; padding: 8px 16px; border-radius: 0;"));
        b->setAccessibleName(choices[i]);
        // The index is captured by value for each row and handed to finish() as the menu's answer,
        // which pickRecordFilter reads back as an int.
        connect(b, &QPushButton::clicked, this, [this, i] { finish(int(i)); });
        column->addWidget(b);
        m_buttons << b;
    }
}

QRect RecordFilterMenu::panelGeometry(const QRect& area) const
{
    // The natural height of the rows, cut to the area less 8 pixels at the top and bottom, and
    // never below 0.
    const int h = std::min(panel()->sizeHint().height(), std::max(0, area.height() - 16));
    // The chip may be destroyed while its menu is open; the menu then falls back to a place near
    // the top left corner, at most 240 wide.
    if (!m_anchor)
        return QRect(area.x() + 16, area.y() + 16, std::min(240, area.width() - 32), h);
    // Four pixels under the chip's lower left corner, taken through global coordinates because the
    // chip and this overlay have different origins.
    const QPoint below = mapFromGlobal(m_anchor->mapToGlobal(QPoint(0, m_anchor->height() + 4)));
    const int w = std::min(std::max(m_anchor->width(), 160), area.width() - 16);
    // Shifts the menu left when it would leave the area. In an area from 0 to 399, a 90 pixel wide
    // chip at x 300 gives a width of 160 and x = 399 - 8 - 160 = 231.
    const int x = std::clamp(below.x(), area.x() + 8, area.right() - 8 - w);
    // Near the lower edge the menu moves up, over the chip if need be: with the area's bottom at
    // 599 and a height of 200, y is at most 391. The inner max keeps the upper limit from falling
    // under the lower one when the menu fills the area.
    const int y = std::clamp(below.y(), area.y() + 8, std::max(area.y() + 8, area.bottom() - 8 - h));
    return QRect(x, y, w, h);
}

void RecordFilterMenu::paintEvent(QPaintEvent* e)
{
    OverlayEntry::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppColors::border(), 1));
    p.setBrush(Qt::NoBrush);
    // The panel is a child and is painted after this widget, so the outline runs half a pixel
    // outside it; drawn inside, it would be covered.
    p.drawRoundedRect(QRectF(panel()->geometry()).adjusted(-0.5, -0.5, 0.5, 0.5), 14, 14);
}

QCoro::Task<std::optional<int>> pickRecordFilter(QWidget* chip, QStringList choices, QStringList colors)
{
    auto* menu = new RecordFilterMenu(chip, choices, colors);
    const std::optional<QVariant> answer = co_await showOverlay(chip, menu);
    if (!answer)
        co_return std::nullopt;
    // Index 0 is a valid answer, so callers must test whether there is a value and not whether it
    // is zero.
    co_return answer->toInt();
}

RecordListCard::RecordListCard(QWidget* parent) : QWidget(parent), Pressable(this)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void RecordListCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor edge = hasFocus() ? AppColors::gold() : AppColors::border();
    if (!hasFocus())
        edge.setAlphaF(0.5);
    p.setPen(QPen(edge, 1));
    p.setBrush(AppColors::surface());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    // The chevron is painted, not laid out, so the card's content has to leave the last 32 pixels
    // on the right free.
    AppIcons::paint(p, QRectF(width() - 32, (height() - 20) / 2.0, 20, 20), QStringLiteral("chevron_right"),
                    AppColors::text2());
}

void RecordListCard::mouseReleaseEvent(QMouseEvent* e)
{
    // Counts only when the button is let go over the card, so a press can be called off by
    // dragging away.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        Q_EMIT activated();
}

void RecordListCard::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
        Q_EMIT activated();
        return;
    }
    QWidget::keyPressEvent(e);
}

RecordListArea::RecordListArea(QWidget* page, QVBoxLayout* column, const QString& emptyText, int topMargin,
                               int spacing)
    : QObject(page), m_page(page)
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("recordsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setProperty("transparentViewport", true);
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(16, topMargin, 16, 16);
    m_empty = roleLabel(emptyText, 14, "text2", content);
    m_empty->setObjectName(QStringLiteral("recordsEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    contentColumn->addWidget(m_empty, 1);
    m_list = new QWidget(content);
    m_column = new QVBoxLayout(m_list);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(spacing);
    contentColumn->addWidget(m_list);
    contentColumn->addStretch(1);
    scroll->setWidget(content);
    m_view = new AsyncView(scroll, page);
    m_view->setObjectName(QStringLiteral("recordsArea"));
    column->addWidget(m_view, 1);
    // m_loading starts as true, so the area shows progress from the start, before any load has
    // begun.
    render();
}

void RecordListArea::clear(bool empty)
{
    // takeAt only detaches the layout item, so the widget and the item are deleted separately. The
    // widgets go at once, not through the event loop, so this must not be called from a signal of
    // a card in the list.
    while (QLayoutItem* old = m_column->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    m_empty->setVisible(empty);
    m_list->setVisible(!empty);
}

void RecordListArea::add(QWidget* item)
{
    m_column->addWidget(item);
}

void RecordListArea::addCard(RecordListCard* card, Router* router, const QString& location)
{
    // The router is held as a plain pointer and must outlive the card; a null router makes the
    // card do nothing.
    connect(card, &RecordListCard::activated, this, [router, location] {
        if (router)
            router->push(location);
    });
    m_column->addWidget(card);
}

quint64 RecordListArea::beginLoad(bool silent)
{
    if (!silent) {
        m_loading = true;
        render();
    }
    // A silent load takes a ticket too and so outdates a visible one. If visible load 1 is
    // followed by silent load 2, the end of 1 is ignored and the end of 2 stops the progress.
    return ++m_ticket;
}

bool RecordListArea::endLoad(quint64 ticket, std::exception_ptr failure, const QString& logPrefix,
                             const QString& failurePrefix)
{
    // A later load (another filter, an event, a refresh) owns the list now.
    if (ticket != m_ticket)
        return false;
    m_loading = false;
    // The progress ends before the failure is reported, so the rows from before the load are back
    // on screen behind the message.
    render();
    if (failure) {
        const QString text = errorText(failure);
        qDebug().noquote() << logPrefix + text;
        showRecordFailure(m_page, failurePrefix, text);
        return false;
    }
    return true;
}

void RecordListArea::render()
{
    if (m_loading)
        m_view->showLoading();
    else
        m_view->showData();
}

void showRecordFailure(QWidget* page, const QString& prefix, const QString& message)
{
    showDangerSnackBar(page, prefixedFailure(prefix, message));
}

#include "moc_record_list_parts.cpp"
