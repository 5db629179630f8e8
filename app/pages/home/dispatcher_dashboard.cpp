/*
 * Builds the dispatcher's home page from five store queries, and redraws it whenever one of them
 * changes. The constructor registers the watches and then calls render(); buildLayout() stacks the
 * figures, two queue alerts, the check-in card and the shortcuts. The section builders read the
 * store afresh and keep no results between redraws. They dereference the store without a check, so
 * buildLayout() must turn back first when there is none. The figures and queues treat a reload
 * like a first load, hiding old numbers until the new answer arrives.
 */
#include "pages/home/dispatcher_dashboard.h"

#include "providers/inspection_provider.h"
#include "providers/machinery_provider.h"
#include "providers/maintenance_provider.h"
#include "providers/repair_provider.h"
#include "state/store.h"
#include "utils/time_fmt.h"
#include "widgets/ui/card.h"
#include "widgets/dashboard/dash_block.h"
#include "widgets/dashboard/stat_strip.h"
#include "pages/home/widgets/shortcut_cards.h"
#include "pages/home/widgets/dash_cards.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// An empty optional used as the family key. The watch and the read must pass the same key, or the
// page would listen to one entry and display another.
const std::optional<RequisitionParams> kDispatcherAllRequisitions;

// Created without a parent; the layout that receives the header gives it one.
QWidget* dispatcherGroupHeader(const QString& title)
{
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("dispatcherGroupHeader"));
    header->setAccessibleName(title);
    auto* row = new QHBoxLayout(header);
    // In line with the cards' boxes, not their shadows.
    row->setContentsMargins(AppStyles::card().shadowExtent().left(), 6, 0, 2);
    row->setSpacing(0);
    // A small gold bar before the title: 3 by 14, corner radius 2.
    auto* bar = new DashFill(ColorRole::Gold, 2, header);
    bar->setFixedSize(3, 14);
    row->addWidget(bar, 0, Qt::AlignVCenter);
    row->addSpacing(8);
    row->addWidget(new DashText(title, 14, QFont::DemiBold, ColorRole::Text, header), 0, Qt::AlignVCenter);
    row->addStretch(1);
    return header;
}

// A queue as its alert tells it: loading (a reload included), failed, or the waiting count.
struct DispatcherQueue {
    bool loading = false;
    bool failed = false;
    int count = 0;
};

// Reduces a query to one state for an alert. Loading outranks failure, so a retry after an error
// reads as loading. The count callback runs only on a settled query that holds a value; otherwise
// count stays 0, even when an older value is still present.
template<class T, class Count>
DispatcherQueue dispatcherQueueOf(const QueryState<T>& state, Count count)
{
    DispatcherQueue q;
    q.loading = state.isLoading() || state.isFetching();
    q.failed = !q.loading && state.hasError();
    if (!q.loading && !q.failed && state.valueOrNull())
        q.count = count(*state.valueOrNull());
    return q;
}

} // namespace

// Order matters here: groups() holds only sizes, so addGroupedShortcuts() assigns entries to
// headers purely by position. Moving or inserting an entry means adjusting the matching size
// there.
const QList<DashShortcutEntry>& DispatcherDashboard::shortcuts()
{
    static const QList<DashShortcutEntry> entries{
        // 信息查询
        {u"维修进度", u"全部维修工单及进度", nullptr, "build_circle_outlined", "/repair/all-orders", NoBadge, 10},
        {u"调度看板", u"今日车辆/人员状态总览", nullptr, "dashboard", "/machinery/kanban", NoBadge, 11},
        {u"值班报备", u"值班开关/位置报备", nullptr, "nightlight_round", "/duty/report", NoBadge, 20},
        {u"任务看板", u"个人任务/领导派发", nullptr, "view_kanban", "/tasks/board", NoBadge, 21},
        {u"调度工作台", u"上报事项闭环处理", nullptr, "support_agent", "/dispatch/workspace", NoBadge, 22},
        {u"在编车辆档案", u"车辆详细档案查阅", nullptr, "folder_outlined", "/vehicle-archive/list", NoBadge, 30},
        {u"全部申请", u"查看所有用车申请", nullptr, "assignment_outlined", "/machinery/all", NoBadge, 31},
        {u"历史导出", u"导出用车明细报表", nullptr, "download_outlined", "/machinery/dispatch-export", NoBadge, 32},
        // 日常管理
        {u"保养管理", u"保养状态/记录保养", nullptr, "build_circle", "/ledger/maintenance", MaintenanceBadge, 40},
        {u"天气预警", u"矿区天气与预警", nullptr, "cloud_outlined", "/weather", NoBadge, 41},
        {u"配件管理", u"库存/领用/出库", nullptr, "inventory_2", "/inspection/parts", NoBadge, 42},
        {u"点检记录", u"每日检查情况", nullptr, "checklist", "/inspection/all-records", NoBadge, 50},
        {u"车辆位置全览", u"实时GPS位置 3D地图", nullptr, "map", "/inspection/vehicle-locations", NoBadge, 51},
        // 数据报表
        {u"维修数据导出", u"维修工单/费用报表Excel", nullptr, "receipt_long", "/admin/export", NoBadge, 60},
        {u"员工出勤信息", u"出勤筛选导出", nullptr, "badge", "/inspection/attendance-report", NoBadge, 61},
        {u"员工作业工时", u"工时/公里/加油统计导出", nullptr, "timer", "/inspection/work-hours", NoBadge, 70},
        {u"车辆工时统计", u"车辆出车/工时/油耗", nullptr, "directions_car", "/inspection/vehicle-work-stats", NoBadge,
         71},
    };
    return entries;
}

// The sizes must add up to the length of shortcuts(), now 8 + 5 + 4 = 17. With a smaller sum, the
// trailing entries would be missing from the wide layout, though the narrow one would still
// receive them.
const QList<DispatcherDashboard::Group>& DispatcherDashboard::groups()
{
    static const QList<Group> list{
        {QStringLiteral("信息查询"), 8},
        {QStringLiteral("日常管理"), 5},
        {QStringLiteral("数据报表"), 4},
    };
    return list;
}

// Compares text prefixes, so no time zone conversion takes place: createdAt must already be
// written in the same local form as today. Applications without a creation time are not counted.
int DispatcherDashboard::createdOn(const QList<MachineryApplication>& applications, const QString& today)
{
    // Every string starts with the empty string, so without this guard an empty day would count
    // all applications that have a creation time.
    if (today.isEmpty())
        return 0;
    return int(std::count_if(applications.begin(), applications.end(), [&](const MachineryApplication& a) {
        return a.createdAt && a.createdAt->startsWith(today);
    }));
}

DispatcherDashboard::DispatcherDashboard(const PageContext& ctx, QWidget* parent) : ManagementDashboard(ctx, parent)
{
    // Passing this as the watch's owner ties each callback to the dashboard. The keys given here
    // must match those used by buildStats() and partsAlert().
    if (m_ctx.store) {
        Store& store = *m_ctx.store;
        store.watch(machineryPendingListProvider, this, [this] { render(); });
        store.watch(machineryAllApplicationsProvider(homeAllApplicationsKey()), this, [this] { render(); });
        store.watch(partRequisitionsProvider(kDispatcherAllRequisitions), this, [this] { render(); });
        store.watch(dispatcherPendingProvider, this, [this] { render(); });
        store.watch(maintenanceAlertCountsProvider, this, [this] { render(); });
    }
    // Draws the first state without waiting for a watch to fire. It belongs in this constructor
    // because virtual calls made during the base constructor would not reach this class's
    // overrides.
    render();
}

QList<HomeRefreshTarget> DispatcherDashboard::ownRefreshTargets() const
{
    // Each entry pairs a provider's name with a function instantiated for that provider. The
    // family providers appear without a key, so a refresh is not tied to the one key this page
    // reads.
    return {{"machineryPendingListProvider", &invalidateAll<machineryPendingListProvider>},
            {"machineryAllApplicationsProvider", &invalidateAll<machineryAllApplicationsProvider>},
            {"partRequisitionsProvider", &invalidateAll<partRequisitionsProvider>},
            {"dispatcherPendingProvider", &invalidateAll<dispatcherPendingProvider>}};
}

void DispatcherDashboard::buildLayout(QVBoxLayout* column, bool wide)
{
    // The builders below use the store unchecked, so without one the column stays empty.
    if (!m_ctx.store)
        return;
    column->addWidget(buildStats());
    column->addWidget(partsAlert());
    column->addWidget(repairAlert());

    auto* checkin = new FeatureCardWide(QStringLiteral("how_to_reg"), QStringLiteral("考勤血压上报"),
                                        QStringLiteral("考勤符号 + 血压/血氧 + 拍照"),
                                        [this] { push(QStringLiteral("/inspection/staff-checkin")); },
                                        PaletteColor(ColorRole::Gold));
    checkin->setObjectName(QStringLiteral("dispatcherCheckinCard"));
    column->addWidget(checkin, 0, Qt::AlignLeft);

    // The badge needs a value: none while the counts load or after they failed.
    const MaintenanceAlertCounts* maint = m_ctx.store->read(maintenanceAlertCountsProvider).valueOrNull();
    // Overdue and soon-due vehicles share one badge: 2 overdue and 3 soon give 5. Missing counts
    // give 0.
    const int maintTotal = maint ? maint->overdue + maint->soon : 0;
    // Only entries marked MaintenanceBadge get a number. The total is captured by value, so the
    // callback does not depend on the store's pointer staying valid.
    auto countOf = [maintTotal](int badge) -> std::optional<int> {
        return badge == MaintenanceBadge ? dashCount(maintTotal) : std::nullopt;
    };
    // The wide layout splits the list under headers; the narrow one passes the same list on whole,
    // without groups.
    if (wide)
        addGroupedShortcuts(column, countOf);
    else
        addShortcuts(column, false, shortcuts(), countOf);
    column->addStretch(1);
}

// Returns either a card with a single status line or one with four cells. Both figures wait
// together: if one query is loading or failed, neither number is shown.
QWidget* DispatcherDashboard::buildStats()
{
    Store& store = *m_ctx.store;
    const QueryState<MachineryPendingList>& pending = store.read(machineryPendingListProvider);
    const QueryState<QList<MachineryApplication>>& all =
        store.read(machineryAllApplicationsProvider(homeAllApplicationsKey()));

    Card::Style style;
    style.borderColor = PaletteColor(ColorRole::Gold, 0.4);
    style.padding = 0;
    auto* card = new Card(style);
    card->setObjectName(QStringLiteral("dispatcherStats"));
    card->body()->setContentsMargins(AppStyles::card().shadowExtent() + QMargins(6, 14, 6, 14));

    // Old figures are not kept through a reload: the strip waits for both answers.
    const bool loading = pending.isLoading() || pending.isFetching() || all.isLoading() || all.isFetching();
    // Loading is tested first for the text and the colour, so a refetch after a failure shows the
    // neutral loading line instead of the error.
    if (loading || pending.hasError() || all.hasError()) {
        const QString text = loading ? QStringLiteral("加载中...") : QStringLiteral("数据加载失败");
        auto* label = new DashText(text, 13, QFont::Normal, loading ? ColorRole::Text2 : ColorRole::Danger, card);
        label->setObjectName(QStringLiteral("dispatcherStatsText"));
        label->setAccessibleName(text);
        label->setAlignment(Qt::AlignCenter);
        card->body()->addWidget(label);
        return card;
    }

    // Both queries have settled without an error by this point, which is what allows value() to be
    // called directly.
    const int pendingApps = int(pending.value().list.size());
    const int todayApps = createdOn(all.value(), TimeFmt::today());
    auto stat = [this, card](const QString& value, const QString& label, const char* icon, ColorRole color,
                             const QString& route) {
        // An empty route leaves the action unset. The two count cells rely on this: they show a
        // figure but lead nowhere.
        TapAction tap;
        if (!route.isEmpty())
            tap = [this, route] { push(route); };
        auto* cell = new StatValueItem(value, label, QString::fromLatin1(icon), PaletteColor(color), tap, card);
        cell->setIconPixelSize(24);
        cell->setIconColor(ColorRole::Text);
        cell->setValuePixelSize(22);
        return cell;
    };
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    // The first cell changes colour with its count: 0 is shown in the success colour, 1 or more in
    // the danger colour. The last two cells carry no figure and serve only as links.
    const QList<StatValueItem*> cells{
        stat(QString::number(pendingApps), QStringLiteral("待指派申请"), "pending_actions",
             pendingApps >= 1 ? ColorRole::Danger : ColorRole::Success, QString()),
        stat(QString::number(todayApps), QStringLiteral("今日申请"), "today", ColorRole::Text, QString()),
        stat(QString(), QStringLiteral("处理指派"), "assignment_turned_in", ColorRole::Gold,
             QStringLiteral("/machinery/pending")),
        stat(QString(), QStringLiteral("收益明细"), "bar_chart", ColorRole::Gold, QStringLiteral("/machinery/dispatched")),
    };
    for (StatValueItem* cell : cells)
        row->addWidget(cell, 1, Qt::AlignTop);
    card->body()->addLayout(row);
    return card;
}

namespace {

// What a queue alert says in each state of its query.
struct DispatcherAlertTexts {
    // Text for a settled queue with a count of 0; its colour is also kept while the queue loads.
    QString none;
    QString some; // "%1": the count
    ColorRole noneColor;
    ColorRole someColor;
};

// "加载中..." while the query loads (a reload included); a failed read is told as such, not as
// "nothing waiting", and still opens the page.
AlertCard* dispatcherQueueAlert(const QString& icon, const QString& title, const DispatcherQueue& q,
                                const DispatcherAlertTexts& texts, TapAction onTap)
{
    // Starting from the empty-queue text means a count of 0 needs no branch of its own. The
    // loading branch replaces only the message.
    QString message = texts.none;
    ColorRole color = texts.noneColor;
    if (q.loading) {
        message = QStringLiteral("加载中...");
    } else if (q.failed) {
        message = QStringLiteral("加载失败");
        color = ColorRole::Danger;
    } else if (q.count >= 1) {
        // With a count of 3, "%1 条领用申请待审批" becomes "3 条领用申请待审批".
        message = texts.some.arg(q.count);
        color = texts.someColor;
    }
    // While loading or failed, q.count is still 0 from dispatcherQueueOf(), so no outdated number
    // reaches the badge.
    return new AlertCard(icon, title, message, color, dashCount(q.count), std::move(onTap));
}

} // namespace

QWidget* DispatcherDashboard::partsAlert()
{
    // The query covers requisitions beyond the waiting ones, so the pending entries are picked out
    // here; the list's length would overstate the queue.
    const DispatcherQueue q = dispatcherQueueOf(
        m_ctx.store->read(partRequisitionsProvider(kDispatcherAllRequisitions)), [](const QList<PartRequisition>& list) {
            return int(std::count_if(list.begin(), list.end(), [](const PartRequisition& r) { return r.isPending(); }));
        });
    AlertCard* alert = dispatcherQueueAlert(
        QStringLiteral("handyman"), QStringLiteral("配件审批"), q,
        {QStringLiteral("暂无待审批领用"), QStringLiteral("%1 条领用申请待审批"), ColorRole::Success, ColorRole::Warning},
        [this] { push(QStringLiteral("/inspection/parts")); });
    alert->setObjectName(QStringLiteral("dispatcherPartsAlert"));
    return alert;
}

QWidget* DispatcherDashboard::repairAlert()
{
    // Unlike the parts queue, every entry of this list counts as waiting, so its size is the
    // figure.
    const DispatcherQueue q = dispatcherQueueOf(m_ctx.store->read(dispatcherPendingProvider),
                                                [](const QList<DispatcherQueueEntry>& list) { return int(list.size()); });
    // The colours differ from the parts alert on purpose of state: here an empty queue is muted
    // and a waiting one uses the success colour.
    AlertCard* alert = dispatcherQueueAlert(
        QStringLiteral("verified"), QStringLiteral("维修审批"), q,
        {QStringLiteral("暂无待审批工单"), QStringLiteral("%1 个工单待签字审核"), ColorRole::Text2, ColorRole::Success},
        [this] { push(QStringLiteral("/repair/dispatcher-pending")); });
    alert->setObjectName(QStringLiteral("dispatcherRepairAlert"));
    return alert;
}

void DispatcherDashboard::addGroupedShortcuts(QVBoxLayout* column,
                                              const std::function<std::optional<int>(int badge)>& countOf)
{
    const QList<DashShortcutEntry>& entries = shortcuts();
    // Runs on across the groups and is not reset: the first takes entries 0 to 7, the second 8 to
    // 12, the third 13 to 16.
    int next = 0;
    for (const Group& group : groups()) {
        column->addWidget(dispatcherGroupHeader(group.title));
        QList<DashShortcut> items;
        // The second condition stops at the end of the list if the group sizes add up to more than
        // there are entries.
        for (int i = 0; i < group.size && next < entries.size(); ++i, ++next)
            items << shortcutOf(entries[next], true, countOf);
        column->addWidget(wideShortcuts(items));
    }
}

#include "moc_dispatcher_dashboard.cpp"
