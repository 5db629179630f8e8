/*
 * Lays out the home page of the management roles from two providers: the dashboard summary and the
 * maintenance counts. A change in either one calls render(), and buildLayout() then builds the
 * cards anew from what the store holds. The role passed at construction decides which approval
 * counter and route are used and whether the assessment card appears. The shortcut list is the
 * same for all roles; its badges are computed from the same figures as the cards.
 */
#include "pages/home/admin_dashboard.h"

#include "providers/admin_provider.h"
#include "providers/maintenance_provider.h"
#include "state/store.h"
#include "widgets/dashboard/stat_strip.h"
#include "pages/home/widgets/shortcut_cards.h"
#include "pages/home/widgets/dash_cards.h"

#include <QVBoxLayout>

// One shared, constant table for every instance, built at the first call. Three rows name a badge
// (maintenance, low parts stock, overdue hazards) and the rest have NoBadge; the badge values come
// in separately, in buildLayout(). The numbers that end the rows are all different and do not
// follow the order of the rows.
const QList<DashShortcutEntry>& AdminHomeDashboard::shortcuts()
{
    static const QList<DashShortcutEntry> entries{
        {u"在编车辆档案", u"车辆详细档案查阅", nullptr, "folder_open", "/vehicle-archive/list", NoBadge, 20},
        {u"单车核算", u"油耗/配件/KPI考核", nullptr, "account_balance", "/ledger", NoBadge, 51},
        {u"保养管理", u"保养状态/记录保养", nullptr, "build_circle", "/ledger/maintenance", MaintenanceBadge, 31},
        {u"人员管理", u"添加/查看用户", nullptr, "people", "/admin/users", NoBadge, 60},
        {u"值班报备", u"值班开关/位置报备", nullptr, "nightlight_round", "/duty/report", NoBadge, 81},
        {u"任务看板", u"个人任务/领导派发", nullptr, "view_kanban", "/tasks/board", NoBadge, 82},
        {u"调度工作台", u"上报事项闭环处理", nullptr, "support_agent", "/dispatch/workspace", NoBadge, 90},
        {u"维修进度", u"查看/追溯", u"全部维修工单及进度", "assignment", "/repair/all-orders", NoBadge, 10},
        {u"维修数据导出", u"维修工单/费用报表Excel", u"工单/费用报表Excel", "receipt_long", "/admin/export",
         NoBadge, 11},
        {u"数据备份", u"备份/恢复数据库", nullptr, "download", "/admin/backup", NoBadge, 100},
        {u"点检记录", u"每日检查情况", nullptr, "checklist", "/inspection/all-records", NoBadge, 40},
        {u"修理厂管理", u"管理外包修理厂", nullptr, "handyman", "/admin/shops", NoBadge, 61},
        {u"配件管理", u"库存/领用/出库", nullptr, "inventory_2", "/inspection/parts", PartsLowStockBadge, 30},
        {u"员工出勤信息", u"出勤筛选导出", nullptr, "badge", "/inspection/attendance-report", NoBadge, 41},
        {u"员工作业工时", u"工时/公里/加油", nullptr, "timer", "/inspection/work-hours", NoBadge, 42},
        {u"车辆工时统计", u"车辆出车/工时/油耗", nullptr, "directions_car", "/inspection/vehicle-work-stats",
         NoBadge, 50},
        {u"车辆位置全览", u"实时GPS位置 3D地图", nullptr, "map", "/inspection/vehicle-locations", NoBadge, 21},
        {u"系统配置", u"油价/台班/阈值", nullptr, "save_alt", "/admin/config", NoBadge, 101},
        {u"用车审批", u"工程机械派车", nullptr, "agriculture", "/machinery/pending", NoBadge, 22},
        {u"隐患闭环", u"上报整改确认", nullptr, "warning", "/hazard/list", HazardOverdueBadge, 70},
        {u"天气预警", u"矿区天气/预警管理", nullptr, "cloud_queue", "/weather", NoBadge, 80},
        {u"建议收件箱", u"科室意见与建议", nullptr, "lightbulb", "/suggestions", NoBadge, 91},
        {u"数字员工", u"AI报告审批与发布", nullptr, "smart_toy", "/digital-staff/reports", NoBadge, 71},
    };
    return entries;
}

AdminHomeDashboard::AdminHomeDashboard(const PageContext& ctx, const QString& role, QWidget* parent)
    : ManagementDashboard(ctx, parent), m_role(role)
{
    // Without a store there is nothing to watch, but the page is still rendered once below.
    if (m_ctx.store) {
        m_ctx.store->watch(adminDashboardProvider, this, [this] { render(); });
        m_ctx.store->watch(maintenanceAlertCountsProvider, this, [this] { render(); });
    }
    // Called from this constructor because a virtual call made while the base class is being
    // constructed does not reach this class's buildLayout(), and m_role is not set by then either.
    render();
}

QList<HomeRefreshTarget> AdminHomeDashboard::ownRefreshTargets() const
{
    // The counts are derived from the list and follow it.
    return {{"adminDashboardProvider", &invalidateAll<adminDashboardProvider>},
            {"maintenanceStatusListProvider", &invalidateAll<maintenanceStatusListProvider>}};
}

void AdminHomeDashboard::buildLayout(QVBoxLayout* column, bool wide)
{
    // A null result means there is no summary to show. The column is then left as the helper
    // filled it, and neither cards nor shortcuts are added; the watcher on the summary renders
    // again when it changes.
    const AdminDashboard* d = summaryOrPlaceholder(column);
    if (!d)
        return;
    // The maintenance query is independent of the summary, so its loading or failure changes just
    // its own card and badge and does not hold back the rest of the page.
    const QueryState<MaintenanceAlertCounts>& maint = m_ctx.store->read(maintenanceAlertCountsProvider);
    const bool maintFailed = maint.hasError();
    const bool maintChecking = maint.isLoading();
    // Without a value the default counts are used, so the code below can calculate without further
    // null checks.
    const MaintenanceAlertCounts counts = maint.valueOrNull() ? *maint.valueOrNull() : MaintenanceAlertCounts();
    // Vehicles that are overdue and those due soon are added up: 2 overdue and 3 soon give 5,
    // which goes to the card's figure and to the shortcut badge.
    const int maintTotal = counts.overdue + counts.soon;
    const bool deptLeader = m_role == u"dept_leader";
    // The two roles approve at different stages, so counter, title and route must be switched
    // together. A department leader sees pendingDeptApprovalCount and goes to the department page,
    // while everyone else gets the quote approvals.
    const qint64 approvals = deptLeader ? d->pendingDeptApprovalCount : d->pendingApprovalCount;

    auto* stats = new StatsRow({figureCell(Figure::TotalVehicles, *d), figureCell(Figure::NormalVehicles, *d),
                                figureCell(Figure::Repairing, *d), figureCell(Figure::MonthCount, *d),
                                figureCell(Figure::MonthlyCost, *d)});
    stats->setObjectName(QStringLiteral("adminStats"));
    column->addWidget(stats);

    // With 0 approvals the card says there are none and uses the success colour; from 1 on it
    // gives the number and warns. deptLeader is captured by value because the tap comes long after
    // this method has returned.
    auto* approval = new AlertCard(
        QStringLiteral("pending_actions"), deptLeader ? QStringLiteral("维修待审批") : QStringLiteral("待审批报价"),
        approvals < 1 ? QStringLiteral("暂无待审批") : QStringLiteral("%1 条待审批").arg(approvals),
        approvals < 1 ? ColorRole::Success : ColorRole::Warning, dashCount(approvals),
        [this, deptLeader] {
            push(deptLeader ? QStringLiteral("/repair/pending-dept-approval") : QStringLiteral("/repair/pending-approval"));
        });
    approval->setObjectName(QStringLiteral("adminApprovalAlert"));
    column->addWidget(approval);

    // The first matching case wins, so a failure or a running check hides the counts. Overdue goes
    // before soon: with 2 overdue and 3 soon the text speaks of 2 vehicles, while the figure
    // beside it is the total of 5.
    QString message;
    if (maintFailed)
        message = QStringLiteral("保养数据查询失败，请下拉刷新重试");
    else if (maintChecking)
        message = QStringLiteral("正在检查保养状态...");
    else if (counts.overdue >= 1)
        message = QStringLiteral("%1 辆车保养过期，请及时处理").arg(counts.overdue);
    else if (counts.soon >= 1)
        message = QStringLiteral("%1 辆车即将保养").arg(counts.soon);
    else
        message = QStringLiteral("所有车辆保养正常");
    // A failure is tested first, so the card turns to the danger colour even if counts from an
    // earlier read are still at hand.
    const ColorRole maintColor = maintFailed ? ColorRole::Danger
                                 : maintTotal >= 1 ? ColorRole::Warning
                                                   : ColorRole::Success;
    auto* maintenance = new AlertCard(QStringLiteral("warning_amber"), QStringLiteral("保养预警"), message, maintColor,
                                      dashCount(maintTotal), [this] { push(QStringLiteral("/ledger/maintenance")); });
    maintenance->setObjectName(QStringLiteral("adminMaintenanceAlert"));
    column->addWidget(maintenance);

    // The assessment card is added for department leaders alone. It follows the approval card's
    // pattern, so 0 reads as "none" in the success colour and 4 as "4 条考核待审批" in the warning
    // colour.
    if (deptLeader) {
        const qint64 n = d->pendingAssessmentCount;
        auto* assessment = new AlertCard(
            QStringLiteral("assignment_turned_in"), QStringLiteral("考核审批"),
            n < 1 ? QStringLiteral("暂无待审批考核") : QStringLiteral("%1 条考核待审批").arg(n),
            n < 1 ? ColorRole::Success : ColorRole::Warning, dashCount(n),
            [this] { push(QStringLiteral("/safety/assessment/pending")); });
        assessment->setObjectName(QStringLiteral("adminAssessmentAlert"));
        column->addWidget(assessment);
    }

    // Takes maintTotal from above instead of counting again, so the maintenance card and the
    // shortcut's badge cannot disagree.
    addShortcuts(column, wide, shortcuts(), summaryBadges(*d, maintTotal));
    column->addStretch(1);
}

#include "moc_admin_dashboard.cpp"
