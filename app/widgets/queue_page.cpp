/*
 * Builds the frame of a queue page: the head with its refresh control, and an async view round a
 * stack that holds either the scrolling card column or the empty view. The page does nothing with
 * data until follow() sets the invalidate and render callbacks and renders once. From then on each
 * rendered list of items reaches showCards(), which swaps the whole column and picks the stack's
 * page.
 */
#include "widgets/queue_page.h"

#include "theme/color_constants.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/refresh_control.h"

#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int kColumnMaxWidth = 760;

} // namespace

QueuePage::QueuePage(const PageContext& ctx, const QString& title, QWidget* emptyView, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_empty(emptyView)
{
    const PageHead head = addPageHead(this, title, m_ctx.router, [this] { refresh(); });
    QVBoxLayout* column = head.column;
    m_bar = head.bar;
    m_refresh = head.refresh;
    m_refresh->setObjectName(QStringLiteral("queueRefresh"));
    m_refresh->setToolTip(QStringLiteral("刷新"));

    m_content = new QStackedWidget;
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("queueList"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    inner->setAutoFillBackground(false);
    auto* centre = new QHBoxLayout(inner);
    centre->setContentsMargins(16, 12, 16, 16);
    auto* holder = new QWidget(inner);
    holder->setMaximumWidth(kColumnMaxWidth);
    m_column = new QVBoxLayout(holder);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    centre->addWidget(holder, 1);
    m_scroll->setWidget(inner);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_content->addWidget(m_scroll);
    // The empty view is used without a check, so the caller has to pass a real widget; adding it
    // to the stack makes it the stack's child.
    m_empty->setObjectName(QStringLiteral("queueEmpty"));
    m_content->addWidget(m_empty);

    m_view = new AsyncView(m_content, this);
    m_view->setObjectName(QStringLiteral("queueView"));
    // A failed fetch must not stick until something else refreshes the queue.
    connect(m_view, &AsyncView::retryRequested, this, &QueuePage::refresh);
    column->addWidget(m_view, 1);
}

QList<QWidget*> QueuePage::cards() const
{
    // The column ends in a stretch, whose layout item has no widget and is skipped here.
    QList<QWidget*> out;
    for (int i = 0; i < m_column->count(); ++i)
        if (QWidget* w = m_column->itemAt(i)->widget())
            out << w;
    return out;
}

bool QueuePage::isShown(const QWidget* card) const
{
    // Compares pointers with the column's present contents, so a card that showCards() has taken
    // out gives false even while its deletion is still pending.
    return card && m_column->indexOf(card) >= 0;
}

void QueuePage::refresh()
{
    // Both callbacks are set together in follow(), so this one test covers m_render too; before
    // that a refresh does nothing.
    if (!m_invalidate)
        return;
    m_invalidate();
    m_render(); // at once: a retry shows progress in place of the failure
}

void QueuePage::showCards(const QList<QWidget*>& cards)
{
    // takeAt() hands over the layout item but leaves the widget a child of the holder. The card is
    // hidden at once so it doesn't linger over the new ones, and deleted later because the call
    // may come from one of its own handlers.
    while (QLayoutItem* item = m_column->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (QWidget* card : cards)
        m_column->addWidget(card);
    // Takes up the spare height, so a few cards stay at the top instead of spreading out.
    m_column->addStretch(1);
    m_content->setCurrentWidget(cards.isEmpty() ? m_empty : static_cast<QWidget*>(m_scroll));
}

void QueuePage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

#include "moc_queue_page.cpp"
