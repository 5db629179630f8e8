/*
 * Supplies what the dashboards share: navigation, a scrolling column, slots whose content can be
 * replaced, and the refresh. A dashboard builds its scroll area once and then calls place()
 * whenever a section changes. A refresh walks lists of function pointers, which are compared so
 * that a provider named in two lists is invalidated only once.
 */
#include "pages/home/home_dashboard.h"

#include "providers/admin_provider.h"
#include "providers/external_repair_provider.h"
#include "providers/hazard_provider.h"
#include "providers/inspection_provider.h"
#include "providers/machinery_provider.h"
#include "providers/repair_provider.h"
#include "providers/safety_provider.h"
#include "state/store.h"
#include "theme/app_styles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

HomeDashboard::HomeDashboard(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx) {}

void HomeDashboard::refreshOwn()
{
    if (m_ctx.store)
        runRefreshTargets(*m_ctx.store, ownRefreshTargets());
}

void HomeDashboard::push(const QString& location)
{
    if (m_ctx.router)
        m_ctx.router->push(location);
}

QScrollArea* HomeDashboard::addScrollArea(const QString& objectName)
{
    // This becomes the dashboard's own layout, and a widget can have only one. Call this, or
    // addScrollColumn(), which calls it, once per dashboard.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(objectName);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    return scroll;
}

void HomeDashboard::place(QVBoxLayout* slot, QWidget* content)
{
    // The focus must be noted before the old content goes. The line feed separates name from
    // description and keeps the string non-empty even when both are empty, so an empty `focused`
    // means that the focus was not inside the slot.
    QString focused;
    if (QWidget* f = QApplication::focusWidget()) {
        for (int i = 0; i < slot->count(); ++i)
            if (QWidget* old = slot->itemAt(i)->widget(); old && old->isAncestorOf(f))
                focused = f->accessibleName() + QLatin1Char('\n') + f->accessibleDescription();
    }
    // takeAt() hands over the layout item but not its widget, so each is disposed of separately.
    // The widget is hidden at once and deleted later, since the call may come from one of its own
    // signals.
    while (QLayoutItem* item = slot->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    if (!content)
        return;
    slot->addWidget(content);
    content->show();
    if (focused.isEmpty())
        return;
    for (QAbstractButton* b : content->findChildren<QAbstractButton*>())
        if (b->accessibleName() + QLatin1Char('\n') + b->accessibleDescription() == focused) {
            b->setFocus(Qt::OtherFocusReason);
            break;
        }
}

QVBoxLayout* HomeDashboard::addScrollColumn(const QString& scrollName)
{
    QScrollArea* scroll = addScrollArea(scrollName);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    // A left shadow of 8 leaves a margin of 4, and one of 16 leaves 0, because a negative margin
    // is cut off.
    const QMargins room = AppStyles::card().shadowExtent();
    column->setContentsMargins(std::max(0, 12 - room.left()), std::max(0, 12 - room.top()),
                               std::max(0, 12 - room.right()), 12);
    column->setSpacing(6);
    scroll->setWidget(content);
    return column;
}

const ValueDef<int> homeRefreshProvider{"homeRefreshProvider", 0};

const QList<HomeRefreshTarget>& homeRefreshTargets()
{
    static const QList<HomeRefreshTarget> targets{
        {"adminDashboardProvider", &invalidateAll<adminDashboardProvider>},
        {"shopOrdersProvider", &invalidateAll<shopOrdersProvider>},
        {"pendingAcceptProvider", &invalidateAll<pendingAcceptProvider>},
        {"hazardListProvider", &invalidateAll<hazardListProvider>},
        {"assessmentListProvider", &invalidateAll<assessmentListProvider>},
        {"approvedAssessmentsProvider", &invalidateAll<approvedAssessmentsProvider>},
        {"myVehiclesProvider", &invalidateAll<myVehiclesProvider>},
        {"myOrdersProvider", &invalidateAll<myOrdersProvider>},
        {"myRecordsProvider", &invalidateAll<myRecordsProvider>},
        {"machineryPendingListProvider", &invalidateAll<machineryPendingListProvider>},
        {"machineryAllApplicationsProvider", &invalidateAll<machineryAllApplicationsProvider>},
        {"machineryCostStatsProvider", &invalidateAll<machineryCostStatsProvider>},
        {"activeMachineryApplicationsProvider", &invalidateAll<activeMachineryApplicationsProvider>},
        {"externalMyRequestsProvider", &invalidateAll<externalMyRequestsProvider>},
    };
    return targets;
}

void runRefreshTargets(Store& store, const QList<HomeRefreshTarget>& targets, const QList<HomeRefreshTarget>& done)
{
    // Every invalidation of a watched query is a new request: the same one twice is one too many.
    QList<void (*)(Store&)> ran;
    // Seeding `ran` with `done` lets one test cover both lists. If `done` holds
    // externalMyRequestsProvider, the home list's fourteen entries lead to thirteen invalidations.
    for (const HomeRefreshTarget& d : done)
        ran << d.invalidate;
    for (const HomeRefreshTarget& target : targets) {
        if (!target.invalidate || ran.contains(target.invalidate))
            continue;
        ran << target.invalidate;
        target.invalidate(store);
    }
}

#include "moc_home_dashboard.cpp"
