/*
 * Keeps the selected status value and drives the list's query through callbacks that follow()
 * installs. A chip tap moves the watch from the old value to the new one and renders; the refresh
 * action and the list's retry both invalidate the current value.
 */
#include "widgets/status_list_page.h"

#include "theme/color_constants.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/refresh_control.h"

#include <QPainter>
#include <QVBoxLayout>

StatusListPage::StatusListPage(const PageContext& ctx, const QString& title, const QList<StatusChip>& chips,
                               QWidget* list, QWidget* parent, ChipOptions chipOptions)
    : QWidget(parent), m_ctx(ctx)
{
    const PageHead head = addPageHead(this, title, m_ctx.router, [this] { refresh(); });
    QVBoxLayout* column = head.column;
    m_bar = head.bar;
    m_refresh = head.refresh;
    m_refresh->setObjectName(QStringLiteral("statusListRefresh"));

    m_chips = new StatusChips(chips, this, chipOptions);
    connect(m_chips, &StatusChips::chipTapped, this, &StatusListPage::select);
    column->addWidget(m_chips);

    m_list = new AsyncView(list, this);
    m_list->setObjectName(QStringLiteral("statusListArea"));
    // One failed fetch must not stick until something else refreshes the list.
    connect(m_list, &AsyncView::retryRequested, this, &StatusListPage::refresh);
    column->addWidget(m_list, 1);
}

void StatusListPage::select(std::optional<QString> value)
{
    if (value == m_selected)
        return;
    // The old value's watch must be dropped before m_selected is overwritten, since it is the key
    // to that watch.
    if (m_unwatch)
        m_unwatch(m_selected);
    m_selected = std::move(value);
    // Before follow() has run, the value is only recorded; follow() then starts watching it.
    if (m_watch) {
        m_watch(m_selected);
        m_render();
    }
}

void StatusListPage::startOn(const std::optional<QString>& value)
{
    // Setting the chip emits no tap, so select() has to be called as well.
    m_chips->setSelectedValue(value);
    select(value);
}

void StatusListPage::refresh()
{
    if (!m_invalidate)
        return;
    m_invalidate(m_selected);
    m_render(); // at once: a retry shows progress in place of the failure
}

void StatusListPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

#include "moc_status_list_page.cpp"
