/*
 * Lays out the leader's dashboard from three providers in the store: the admin summary, the
 * maintenance alert counts and the list of pending machinery requests. A change in one of them
 * calls render(), and buildLayout() fills a column with a row of figures, a card for quotes
 * awaiting approval and the shortcuts. The summary decides whether anything beyond a placeholder
 * appears, while the other two have fallbacks of their own and never hold the page back.
 */
#include "pages/home/leader_dashboard.h"

#include "providers/admin_provider.h"
#include "providers/machinery_provider.h"
#include "providers/maintenance_provider.h"
#include "state/store.h"
#include "widgets/dashboard/stat_strip.h"
#include "pages/home/widgets/shortcut_cards.h"
#include "pages/home/widgets/dash_cards.h"

#include <QVBoxLayout>

const QList<DashShortcutEntry>& LeaderDashboard::shortcuts()
{
    // Built on the first call and then shared by reference. Each entry names the kind of badge it
    // carries, not a number; the numbers come from summaryBadges() when the layout is built. Only
    // parts, hazards and maintenance have one.
    static const QList<DashShortcutEntry> entries{
        {u"全部工单", u"查看/追溯所有维修", nullptr, "assignment", "/repair/all-orders", NoBadge, 10},
        {u"维修数据导出", u"导出工单/费用报表", nullptr, "receipt_long", "/admin/export", NoBadge, 11},
        {u"在编车辆档案", u"车辆详细档案查阅", nullptr, "folder_open", "/vehicle-archive/list", NoBadge, 20},
        {u"配件管理", u"库存/领用审批", nullptr, "inventory_2", "/inspection/parts", PartsLowStockBadge, 30},
        {u"修理厂管理", u"添加/编辑/删除修理厂", nullptr, "handyman", "/admin/shops", NoBadge, 100},
        {u"点检记录", u"每日检查情况", nullptr, "checklist", "/inspection/all-records", NoBadge, 40},
        {u"员工出勤", u"出勤筛选导出", nullptr, "badge", "/inspection/attendance-report", NoBadge, 41},
        {u"员工作业工时", u"工时/公里/加油统计", nullptr, "timer", "/inspection/work-hours", NoBadge, 42},
        {u"车辆工时统计", u"车辆出车/工时/油耗", nullptr, "directions_car", "/inspection/vehicle-work-stats",
         NoBadge, 50},
        {u"车辆位置全览", u"实时GPS位置 3D地图", nullptr, "map", "/inspection/vehicle-locations", NoBadge, 21},
        {u"用车审批", u"工程机械派车", nullptr, "agriculture", "/machinery/pending", NoBadge, 22},
        {u"隐患闭环", u"上报整改确认", nullptr, "warning", "/hazard/list", HazardOverdueBadge, 60},
        {u"天气预警", u"矿区天气/预警管理", nullptr, "cloud_queue", "/weather", NoBadge, 70},
        {u"值班报备", u"值班开关/位置报备", nullptr, "nightlight_round", "/duty/report", NoBadge, 71},
        {u"任务看板", u"个人任务/领导派发", nullptr, "view_kanban", "/tasks/board", NoBadge, 72},
        {u"调度工作台", u"上报事项处理进展", nullptr, "support_agent", "/dispatch/workspace", NoBadge, 80},
        {u"建议收件箱", u"科室意见与建议", nullptr, "lightbulb", "/suggestions", NoBadge, 81},
        {u"单车核算", u"油耗/配件/KPI考核", nullptr, "account_balance", "/ledger", NoBadge, 51},
        {u"保养管理", u"保养状态/记录保养", nullptr, "build_circle", "/ledger/maintenance", MaintenanceBadge, 31},
        {u"数据备份", u"备份/恢复数据库", nullptr, "download", "/admin/backup", NoBadge, 101},
        {u"系统配置", u"油价/台班/阈值", nullptr, "settings", "/admin/config", NoBadge, 102},
        {u"数字员工", u"AI报告审批与发布", nullptr, "smart_toy", "/digital-staff/reports", NoBadge, 61},
    };
    return entries;
}

LeaderDashboard::LeaderDashboard(const PageContext& ctx, QWidget* parent) : ManagementDashboard(ctx, parent)
{
    // Without a store there is nothing to watch, but the first render still runs.
    if (m_ctx.store) {
        m_ctx.store->watch(adminDashboardProvider, this, [this] { render(); });
        m_ctx.store->watch(maintenanceAlertCountsProvider, this, [this] { render(); });
        m_ctx.store->watch(machineryPendingListProvider, this, [this] { render(); });
    }
    render();
}

QList<HomeRefreshTarget> LeaderDashboard::ownRefreshTargets() const
{
    // The home page's refreshAll() runs these first and then passes the same list to doRefresh()
    // as already run. The maintenance counts are watched above but not listed here.
    return {{"adminDashboardProvider", &invalidateAll<adminDashboardProvider>},
            {"machineryPendingListProvider", &invalidateAll<machineryPendingListProvider>}};
}

void LeaderDashboard::buildLayout(QVBoxLayout* column, bool wide)
{
    const AdminDashboard* d = summaryOrPlaceholder(column);
    // The other providers are read only after this test, so a missing summary ends the layout
    // before the store is used.
    if (!d)
        return;
    const MaintenanceAlertCounts* maint = m_ctx.store->read(maintenanceAlertCountsProvider).valueOrNull();
    // Overdue and soon-due items are added into one badge number: 2 overdue and 3 soon give 5.
    // Counts that are not available add up to 0 and do not delay the page.
    const int maintTotal = maint ? maint->overdue + maint->soon : 0;

    // Waiting for assignment: "..." while the list (re)loads; a failed read is not "none
    // waiting", so it shows "—".
    const QueryState<MachineryPendingList>& pending = m_ctx.store->read(machineryPendingListProvider);
    QString pendingText;
    ColorRole pendingColor = ColorRole::Text;
    // Tested before the value, so a reload hides the old number. A list of four shows "...", then
    // "4" in the warning colour; an empty one shows "0" in the normal text colour.
    if (pending.isFetching() || pending.isLoading()) {
        pendingText = QStringLiteral("...");
    } else if (const MachineryPendingList* list = pending.valueOrNull()) {
        pendingText = QString::number(list->list.size());
        if (!list->list.isEmpty())
            pendingColor = ColorRole::Warning;
    } else {
        pendingText = QStringLiteral("—");
    }
    // Built apart from the other cells because its text does not come from the summary, which the
    // figureCell() calls are given.
    auto* waiting = new StatValueItem(pendingText, QStringLiteral("待指派用车"), QStringLiteral("agriculture"),
                                      PaletteColor(pendingColor), [this] { push(QStringLiteral("/machinery/pending")); });
    auto* stats = new StatsRow({figureCell(Figure::MonthCount, *d), figureCell(Figure::MonthlyCost, *d),
                                figureCell(Figure::Repairing, *d), figureCell(Figure::TotalVehicles, *d), waiting});
    stats->setObjectName(QStringLiteral("leaderStats"));
    column->addWidget(stats);

    const qint64 quotes = d->pendingApprovalCount;
    auto* quote = new AlertCard(
        QStringLiteral("pending_actions"), QStringLiteral("待审批报价"),
        quotes < 1 ? QStringLiteral("暂无待审批报价") : QStringLiteral("%1 条报价待审批").arg(quotes),
        quotes < 1 ? ColorRole::Success : ColorRole::Danger, dashCount(quotes),
        [this] { push(QStringLiteral("/repair/pending-approval")); });
    quote->setObjectName(QStringLiteral("leaderQuoteAlert"));
    column->addWidget(quote);

    addShortcuts(column, wide, shortcuts(), summaryBadges(*d, maintTotal));
    // Takes up the spare height below, so the cards stay together at the top.
    column->addStretch(1);
}

#include "moc_leader_dashboard.cpp"
