/*
 * Shows the part of a profile that depends on the user's role: a grid of figures, for management a
 * maintenance strip, and a list of links. kindOf() turns the role into a Kind, from which
 * statsOf() and entriesOf() take the fixed labels, icons and routes. watchSources() subscribes to
 * the providers behind the figures, and a change in one calls render(), which passes the texts of
 * computeValues() to the grid. Figures and texts are paired by position alone, so statsOf() and
 * computeValues() must keep the same order for each kind.
 */
#include "pages/profile/my_role_template.h"

#include "theme/app_theme.h"
#include "models/admin.h"
#include "models/external_repair.h"
#include "models/hazard.h"
#include "models/machinery.h"
#include "models/part.h"
#include "models/repair_order.h"
#include "models/safety.h"
#include "core/clock.h"
#include "widgets/dashboard/dash_block.h"
#include "pages/profile/profile_tile.h"
#include "providers/admin_provider.h"
#include "providers/external_repair_provider.h"
#include "providers/hazard_provider.h"
#include "providers/inspection_provider.h"
#include "providers/machinery_provider.h"
#include "providers/maintenance_provider.h"
#include "providers/repair_provider.h"
#include "providers/safety_provider.h"
#include "state/store.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

namespace roletemplate {

QString numText(std::optional<double> value, const QString& unit)
{
    // Tested before the conversion below, since converting NaN or infinity to an integer is
    // undefined.
    if (!value || !std::isfinite(*value))
        return QStringLiteral("—");
    const double v = *value;
    // Whole values lose their decimals and others keep one: 12.0 gives "12", 12.5 gives "12.5". A
    // value that only rounds to a whole number keeps the decimal, so 7.96 gives "8.0".
    const QString digits = v == std::round(v) ? QString::number(qint64(v)) : QString::number(v, 'f', 1);
    return digits + unit;
}

QString moneyText(double amount)
{
    // Rounded to whole yuan, halves away from zero: 1234.5 becomes "¥1235".
    return QStringLiteral("¥") + QString::number(qint64(std::llround(amount)));
}

QString currentMonth()
{
    // Local time, in the form "2025-03". The callers compare it as a prefix of timestamps, so the
    // format has to match how those begin.
    return Clock::now().toLocalTime().toString(QStringLiteral("yyyy-MM"));
}

} // namespace roletemplate

namespace {

using roletemplate::numText;

const QString kDash = QStringLiteral("—");

// A count and its unit (" 单", " 条", " 台"); "—" without a value.
QString countText(std::optional<qint64> n, const QString& unit)
{
    // Zero is a value and is shown as "0" with its unit; the dash means that nothing is known yet.
    return n ? QString::number(*n) + unit : kDash;
}

template<class List, class Pred>
std::optional<qint64> countIf(const List* list, Pred pred)
{
    // A null list means no answer so far and ends as a dash, while an empty list counts as 0.
    // sizeOf() keeps the same distinction.
    if (!list)
        return std::nullopt;
    return qint64(std::count_if(list->begin(), list->end(), pred));
}

template<class List>
std::optional<qint64> sizeOf(const List* list)
{
    return list ? std::optional<qint64>(list->size()) : std::nullopt;
}

bool isOpenRepair(const QString& status)
{
    // Everything but these three final states is open, including a status this code does not know.
    // A completed order is still open until it is accepted.
    return status != u"accepted" && status != u"cancelled" && status != u"rejected";
}

bool inMonth(const std::optional<QString>& time, const QString& month)
{
    // "2025-03-14T08:00" is in month "2025-03". A missing time becomes an empty string, which does
    // not start with the month, so it is not counted.
    return time.value_or(QString()).startsWith(month);
}

const QString kSingle = QStringLiteral(" 单");
const QString kItems = QStringLiteral(" 条");
const QString kUnits = QStringLiteral(" 台");
const QString kRating = QStringLiteral("/rating/mine");

// Shared by the lists of several roles; Safety and Management go without it.
RoleEntry ratingEntry()
{
    return {QStringLiteral("star"), QStringLiteral("我的口碑"), QStringLiteral("查看收到的服务评价"), kRating};
}

// The tiles of each role, from left to right and top to bottom. An empty route makes a figure that
// opens nothing. Adding, removing or moving a tile needs the same change in computeValues().
QList<RoleStat> statsOf(MyRoleTemplate::Kind kind)
{
    using K = MyRoleTemplate::Kind;
    switch (kind) {
    case K::Driver:
        return {{QStringLiteral("timer"), QStringLiteral("本月作业工时"), ColorRole::Gold, {}},
                {QStringLiteral("route"), QStringLiteral("本月行驶公里"), ColorRole::Gold, {}},
                {QStringLiteral("assignment_turned_in"), QStringLiteral("本月点检天数"), ColorRole::Gold, {}},
                {QStringLiteral("build"), QStringLiteral("进行中维修"), ColorRole::Warning,
                 QStringLiteral("/repair/my-orders")}};
    case K::Applicant:
        return {{QStringLiteral("assignment"), QStringLiteral("本月申请"), ColorRole::Gold, {}},
                {QStringLiteral("pending_actions"), QStringLiteral("进行中"), ColorRole::Warning, {}},
                {QStringLiteral("schedule"), QStringLiteral("本月工时"), ColorRole::Gold, {}},
                {QStringLiteral("payments"), QStringLiteral("本月费用"), ColorRole::Gold, {}}};
    case K::ExternalRepair:
        return {{QStringLiteral("assignment"), QStringLiteral("本月报修"), ColorRole::Gold, {}},
                {QStringLiteral("build"), QStringLiteral("维修中"), ColorRole::Warning, {}},
                {QStringLiteral("assignment_turned_in"), QStringLiteral("待验收"), ColorRole::Info, {}}};
    case K::Shop:
        return {{QStringLiteral("receipt"), QStringLiteral("待报价"), ColorRole::Warning, {}},
                {QStringLiteral("build"), QStringLiteral("维修中"), ColorRole::Info, {}},
                {QStringLiteral("assignment_turned_in"), QStringLiteral("待验收"), ColorRole::Success, {}},
                {QStringLiteral("payments"), QStringLiteral("本月完工金额"), ColorRole::Gold, {}}};
    case K::Safety:
        return {{QStringLiteral("report"), QStringLiteral("本月上报隐患"), ColorRole::Gold, {}},
                {QStringLiteral("pending_actions"), QStringLiteral("待处理隐患"), ColorRole::Warning, {}},
                {QStringLiteral("gavel"), QStringLiteral("本月考核"), ColorRole::Gold, {}},
                {QStringLiteral("quiz"), QStringLiteral("今日一测"), ColorRole::Gold, QStringLiteral("/quiz/daily")}};
    case K::Dispatcher:
        return {{QStringLiteral("build"), QStringLiteral("维修待审批"), ColorRole::Warning,
                 QStringLiteral("/repair/dispatcher-pending")},
                {QStringLiteral("local_shipping"), QStringLiteral("派车待处理"), ColorRole::Info,
                 QStringLiteral("/machinery/pending")},
                {QStringLiteral("inventory_2"), QStringLiteral("配件待确认"), ColorRole::Gold,
                 QStringLiteral("/inspection/parts/management")}};
    // Leaves the switch for the return below it. With no default label, compilers can warn when a
    // new Kind is not handled here.
    case K::Management:
        break;
    }
    return {{QStringLiteral("pending_actions"), QStringLiteral("待审批"), ColorRole::Warning, {}},
            {QStringLiteral("build"), QStringLiteral("维修中"), ColorRole::Info, {}},
            {QStringLiteral("directions_car"), QStringLiteral("在册车辆"), ColorRole::Gold, {}},
            {QStringLiteral("warning"), QStringLiteral("隐患逾期"), ColorRole::Danger, {}}};
}

// The links under the figures, in display order. The user matters for Management only; the other
// kinds have fixed lists.
QList<RoleEntry> entriesOf(MyRoleTemplate::Kind kind, const User& user)
{
    using K = MyRoleTemplate::Kind;
    switch (kind) {
    case K::Driver:
        return {{QStringLiteral("build"), QStringLiteral("我的维修"), QStringLiteral("报修单与维修进度"),
                 QStringLiteral("/repair/my-orders")},
                {QStringLiteral("assignment_turned_in"), QStringLiteral("我的点检"), QStringLiteral("早/中/晚检记录"),
                 QStringLiteral("/inspection/my-records")},
                {QStringLiteral("schedule"), QStringLiteral("我的考勤"), QStringLiteral("出勤、加班与考勤符号"),
                 QStringLiteral("/inspection/attendance")},
                {QStringLiteral("timer"), QStringLiteral("作业工时"), QStringLiteral("工时 / 公里 / 加油明细"),
                 QStringLiteral("/inspection/work-hours")},
                ratingEntry()};
    case K::Applicant:
        return {{QStringLiteral("assignment"), QStringLiteral("我的用车申请"), QStringLiteral("申请、派车与结束状态"),
                 QStringLiteral("/machinery/my-applications")},
                {QStringLiteral("payments"), QStringLiteral("费用统计"), QStringLiteral("本月与累计用车费用"),
                 QStringLiteral("/machinery/cost-stats")},
                ratingEntry()};
    case K::ExternalRepair:
        return {{QStringLiteral("assignment"), QStringLiteral("我的外部报修"), QStringLiteral("报修单与审批进度"),
                 QStringLiteral("/external-repair/my-requests")},
                {QStringLiteral("car_repair"), QStringLiteral("外部报修首页"), QStringLiteral("报修与常用入口"),
                 QStringLiteral("/external-repair/home")},
                ratingEntry()};
    case K::Shop:
        return {{QStringLiteral("move_to_inbox"), QStringLiteral("待接单"), QStringLiteral("新分配的维修工单"),
                 QStringLiteral("/repair/pending-accept")},
                {QStringLiteral("list_alt"), QStringLiteral("我的工单"), QStringLiteral("报价、维修、完工全流程"),
                 QStringLiteral("/repair/shop-orders")},
                ratingEntry()};
    case K::Safety:
        return {{QStringLiteral("report"), QStringLiteral("隐患上报"), QStringLiteral("现场隐患拍照上报"),
                 QStringLiteral("/hazard/report")},
                {QStringLiteral("list_alt"), QStringLiteral("隐患列表"), QStringLiteral("处理、整改与闭环"),
                 QStringLiteral("/hazard/list")},
                {QStringLiteral("gavel"), QStringLiteral("考核通报"), QStringLiteral("下发与查看考核"),
                 QStringLiteral("/safety/assessment/list")}};
    case K::Dispatcher:
        return {{QStringLiteral("fork_right"), QStringLiteral("派车看板"), QStringLiteral("申请、指派与执行状态"),
                 QStringLiteral("/machinery/kanban")},
                {QStringLiteral("forum"), QStringLiteral("调度事项"), QStringLiteral("上报、指派与闭环"),
                 QStringLiteral("/dispatch/workspace")},
                {QStringLiteral("inventory_2"), QStringLiteral("配件管理"), QStringLiteral("领用确认与库存"),
                 QStringLiteral("/inspection/parts/management")},
                ratingEntry()};
    case K::Management:
        break;
    }
    QList<RoleEntry> entries;
    // Administrators get two more links, placed first: seven in all against five for anyone else
    // who lands on this list.
    if (user.isAdmin()) {
        entries << RoleEntry{QStringLiteral("pending_actions"), QStringLiteral("维修审批"),
                             QStringLiteral("科级 / 处室待审批"), QStringLiteral("/repair/pending-approval")}
                << RoleEntry{QStringLiteral("people"), QStringLiteral("账号与配置"),
                             QStringLiteral("用户、部门与系统配置"), QStringLiteral("/admin/users")};
    }
    entries << RoleEntry{QStringLiteral("build"), QStringLiteral("全部维修工单"), QStringLiteral("全矿工单查询"),
                         QStringLiteral("/repair/all-orders")}
            << RoleEntry{QStringLiteral("local_shipping"), QStringLiteral("派车看板"), QStringLiteral("用车申请与执行"),
                         QStringLiteral("/machinery/kanban")}
            << RoleEntry{QStringLiteral("forum"), QStringLiteral("调度事项"), QStringLiteral("上报、指派与闭环"),
                         QStringLiteral("/dispatch/workspace")}
            << RoleEntry{QStringLiteral("photo_library"), QStringLiteral("照片历史"),
                         QStringLiteral("全车队现场照片追溯"), QStringLiteral("/photos")}
            << RoleEntry{QStringLiteral("account_balance_wallet"), QStringLiteral("单车核算"),
                         QStringLiteral("月度台账与 KPI"), QStringLiteral("/ledger")};
    return entries;
}

// One figure: the label under a small icon, the value large and bold, both in one line and cut
// with an ellipsis; named by its label, described by its value.
class RoleStatCell : public DashCardButton {
public:
    RoleStatCell(const RoleStat& stat, TapAction onTap, QWidget* parent)
        : DashCardButton(std::move(onTap), parent)
    {
        setObjectName(QStringLiteral("roleStat"));
        setCardStyle(CardStyle{}, PaletteColor(ColorRole::Border));
        setAccessibleName(stat.label);
        auto* col = new QVBoxLayout(this);
        // The widget is larger than the visible card by the shadow on each side, as
        // RoleStatsGrid::resizeEvent() sizes it, so the padding starts inside that edge.
        col->setContentsMargins(AppStyles::card().shadowExtent() + QMargins(12, 8, 12, 8));
        col->setSpacing(2);
        // This stretch and the one at the end share the spare height and keep the two lines in the
        // middle.
        col->addStretch(1);
        auto* head = new QHBoxLayout;
        head->setSpacing(4);
        head->addWidget(new IconView(stat.icon, 14, stat.color, this));
        auto* label = new DashText(stat.label, 12, QFont::Normal, ColorRole::Text2, this);
        label->setObjectName(QStringLiteral("roleStatLabel"));
        label->setElide(true);
        head->addWidget(label, 1);
        col->addLayout(head);
        m_value = new DashText(kDash, 20, QFont::Bold, stat.color, this);
        m_value->setObjectName(QStringLiteral("roleStatValue"));
        m_value->setElide(true);
        col->addWidget(m_value);
        col->addStretch(1);
        // Matches the dash the value starts with. setValue() returns early on an unchanged text,
        // so a first dash would not set the description.
        setAccessibleDescription(kDash);
    }

    QString value() const { return m_value->text(); }
    void setValue(const QString& value)
    {
        // render() sets all the figures whenever any source changes; those that stayed the same
        // are left alone.
        if (value == m_value->text())
            return;
        m_value->setText(value);
        setAccessibleDescription(value);
    }

private:
    DashText* m_value;
};

} // namespace

// ---- RoleStatsGrid ----------------------------------------------------------------------------

RoleStatsGrid::RoleStatsGrid(const QList<RoleStat>& stats, std::function<void(const QString&)> open, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("roleStatsGrid"));
    for (const RoleStat& stat : stats) {
        TapAction tap;
        // Without a route the action stays empty. Otherwise the lambda keeps its own copies of the
        // callback and the route, independent of the list passed in.
        if (!stat.route.isEmpty())
            tap = [open, route = stat.route] { open(route); };
        m_cells << new RoleStatCell(stat, std::move(tap), this);
    }
    // A parent layout asks for heightForWidth() only when the size policy says so. The grid has no
    // layout of its own; resizeEvent() places the cells.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void RoleStatsGrid::setValues(const QStringList& values)
{
    // Paired by position up to the shorter list: surplus values are ignored, and cells without a
    // value keep their old text. The cast holds because the constructor puts nothing but
    // RoleStatCell into m_cells.
    for (int i = 0; i < m_cells.size() && i < values.size(); ++i)
        static_cast<RoleStatCell*>(m_cells[i])->setValue(values[i]);
}

QStringList RoleStatsGrid::values() const
{
    QStringList out;
    for (QWidget* cell : m_cells)
        out << static_cast<RoleStatCell*>(cell)->value();
    return out;
}

QMargins RoleStatsGrid::shadowRoom() const
{
    // Space kept free around the card boxes, so that the shadows of the outer cards are not cut
    // off at the grid's edge.
    return AppStyles::card().shadowExtent();
}

// Places the visible card boxes, without shadows, in two columns. This is the one place for the
// arithmetic, so the height reported to the layout and the placing of the cells agree.
QList<QRect> RoleStatsGrid::boxesFor(int width) const
{
    const QMargins room = shadowRoom();
    // With 10 pixels of shadow room on each side and a gap of 8, a width of 360 would give boxes
    // of (360 - 20 - 8) / 2 = 166. A grid narrower than its margins gives 0, not a negative width.
    const int boxW = std::max(0, (width - room.left() - room.right() - kGap) / 2);
    const int boxH = int(std::lround(boxW / kAspect));
    QList<QRect> out;
    for (int i = 0; i < m_cells.size(); ++i) {
        // Column is i % 2 and row is i / 2: cell 3 stands right in the second row, and with three
        // cells the last stands alone on the left.
        const int x = room.left() + (i % 2) * (boxW + kGap);
        const int y = room.top() + (i / 2) * (boxH + kGap);
        out << QRect(x, y, boxW, boxH);
    }
    return out;
}

QList<QRect> RoleStatsGrid::boxes() const
{
    return boxesFor(width());
}

int RoleStatsGrid::heightForWidth(int width) const
{
    const QMargins room = shadowRoom();
    const QList<QRect> b = boxesFor(width);
    if (b.isEmpty())
        return 0;
    // QRect::bottom() is the last row inside the box, hence the 1: a box at y 10 with height 80
    // has its bottom at 89 and ends at 90. The last box lies in the lowest row, so it sets the
    // height.
    return b.last().bottom() + 1 + room.bottom();
}

QSize RoleStatsGrid::sizeHint() const
{
    // 360 is only a nominal width; for the real width the layout goes by heightForWidth().
    return QSize(360, heightForWidth(360));
}

QSize RoleStatsGrid::minimumSizeHint() const
{
    return QSize(200, 0);
}

void RoleStatsGrid::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    const QMargins room = shadowRoom();
    const QList<QRect> b = boxesFor(width());
    // Each cell gets its box plus the shadow room, so neighbouring widgets may overlap where their
    // shadows fall, while the visible cards keep the gap between them.
    for (int i = 0; i < m_cells.size(); ++i)
        m_cells[i]->setGeometry(b[i].marginsAdded(room));
}

// ---- MyRoleTemplate ---------------------------------------------------------------------------

MyRoleTemplate::Kind MyRoleTemplate::kindOf(const QString& role)
{
    // Exact comparisons. A role not listed here ends as Management, administrators included; what
    // only they may see is decided separately in entriesOf() by isAdmin().
    if (role == u"driver")
        return Kind::Driver;
    if (role == u"applicant")
        return Kind::Applicant;
    if (role == u"external_repair")
        return Kind::ExternalRepair;
    if (role == u"repair_shop")
        return Kind::Shop;
    if (role == u"safety_officer")
        return Kind::Safety;
    if (role == u"dispatcher")
        return Kind::Dispatcher;
    return Kind::Management;
}

// m_stats and m_entries are computed from m_kind. Members are initialised in the order of their
// declaration, not of this list, so the class has to declare m_kind first.
MyRoleTemplate::MyRoleTemplate(const PageContext& ctx, const User& user, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_user(user), m_kind(kindOf(user.role)), m_stats(statsOf(m_kind)),
      m_entries(entriesOf(m_kind, user))
{
    setObjectName(QStringLiteral("myRoleTemplate"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_grid = new RoleStatsGrid(m_stats, [this](const QString& route) { open(route); }, this);
    column->addWidget(m_grid);
    // Only this kind has the strip, so render() and bannerText() test the pointers before using
    // them.
    if (m_kind == Kind::Management) {
        column->addSpacing(8);
        // The maintenance strip: warning-coloured text on a warning tint.
        m_bannerStrip = new DashFill(PaletteColor(ColorRole::Warning, 0.12), 8, this);
        m_bannerStrip->setObjectName(QStringLiteral("roleMaintenanceBanner"));
        auto* strip = new QHBoxLayout(m_bannerStrip);
        strip->setContentsMargins(12, 8, 12, 8);
        m_banner = new QLabel(m_bannerStrip);
        m_banner->setFont(appFont(12, QFont::DemiBold));
        m_banner->setProperty("fg", AppPalette::roleName(ColorRole::Warning));
        m_banner->setWordWrap(true);
        strip->addWidget(m_banner);
        // Hidden until render() finds something due.
        m_bannerStrip->hide();
        column->addLayout(inLineWithCards(m_bannerStrip));
    }
    column->addSpacing(12);

    auto* list = new Card(Card::Style{.padding = 0}, this);
    list->setObjectName(QStringLiteral("roleEntryList"));
    list->body()->setSpacing(0);
    for (int i = 0; i < m_entries.size(); ++i) {
        const RoleEntry& entry = m_entries[i];
        // Dividers go between the rows only, none above the first.
        if (i > 0)
            list->body()->addWidget(profileDivider(list, 16));
        auto* row = new ProfileTile(entry.icon, ColorRole::Gold, entry.label, entry.subtitle,
                                    ProfileTile::Look{.iconSize = 20, .height = 52}, list);
        row->setObjectName(QStringLiteral("roleEntry"));
        connect(row, &QAbstractButton::clicked, this, [this, route = entry.route] { open(route); });
        list->body()->addWidget(row);
    }
    column->addWidget(list);

    // Comes after the widgets, because a change in a watched source calls render(), which writes
    // to the grid and the strip. The call below then draws what the sources hold already.
    watchSources();
    render();
}

void MyRoleTemplate::open(const QString& route)
{
    // Without a router a tap does nothing.
    if (m_ctx.router)
        m_ctx.router->push(route);
}

void MyRoleTemplate::watchSources()
{
    // The store must be set: neither this method nor computeValues() checks it.
    Store& s = *m_ctx.store;
    auto redraw = [this] { render(); };
    // Each provider that computeValues() or render() reads for a kind has to be watched under the
    // same kind. One that is read but not watched would leave its figure old until another source
    // changes.
    switch (m_kind) {
    case Kind::Driver:
        s.watch(myOrdersProvider(std::nullopt), this, redraw); // the work hours follow the month in render()
        break;
    case Kind::Applicant:
        s.watch(machineryCostStatsProvider, this, redraw);
        s.watch(activeMachineryApplicationsProvider, this, redraw);
        break;
    case Kind::ExternalRepair:
        s.watch(externalMyRequestsProvider(std::nullopt), this, redraw);
        break;
    case Kind::Shop:
        s.watch(shopOrdersProvider(std::nullopt), this, redraw);
        s.watch(pendingAcceptProvider, this, redraw);
        break;
    case Kind::Safety:
        s.watch(hazardListProvider(std::nullopt), this, redraw);
        s.watch(myIssuedAssessmentsProvider, this, redraw);
        break;
    case Kind::Dispatcher:
        s.watch(dispatcherPendingProvider, this, redraw);
        s.watch(machineryPendingListProvider, this, redraw);
        s.watch(partRequisitionsProvider(std::nullopt), this, redraw);
        break;
    case Kind::Management:
        s.watch(adminDashboardProvider, this, redraw);
        s.watch(maintenanceAlertCountsProvider, this, redraw);
        break;
    }
}

// Returns the texts in the tile order of statsOf(). Sources without a value give dashes, so the
// grid can be filled before the first answers arrive. It is not a pure calculation: for a driver
// it may also move the work hours subscription to a new month.
QStringList MyRoleTemplate::computeValues()
{
    Store& s = *m_ctx.store;
    // Taken anew on each call, so after the turn of the month the next redraw counts for the new
    // one.
    const QString month = roletemplate::currentMonth();
    switch (m_kind) {
    case Kind::Driver: {
        // True on the first call, when no month is set, and once after each turn of the month:
        // going from "2025-03" to "2025-04" drops the subscription for March and starts the one
        // for April. The old one is found by its parameters, so these must be built the same way
        // in both places.
        if (m_hoursMonth != month) {
            // A new month asks for its own report; the old one is no longer drawn.
            if (m_hoursMonth)
                s.unwatch(workHoursProvider(WorkHoursParams{*m_hoursMonth, m_user.id, std::nullopt}), this);
            // Stored before watch(), so that a render() called from within it would find the month
            // unchanged and not subscribe again.
            m_hoursMonth = month;
            s.watch(workHoursProvider(WorkHoursParams{month, m_user.id, std::nullopt}), this, [this] { render(); });
        }
        const WorkHoursReport* hours =
            s.read(workHoursProvider(WorkHoursParams{month, m_user.id, std::nullopt})).lastValue();
        const auto* orders = s.read(myOrdersProvider(std::nullopt)).lastValue();
        // A missing report and a missing figure inside a report both end as a dash. The repairs
        // are counted over all months.
        return {numText(hours ? hours->firstTotalHours : std::nullopt, QStringLiteral(" h")),
                numText(hours ? hours->firstTotalKm : std::nullopt, QStringLiteral(" km")),
                numText(hours ? hours->firstDays : std::nullopt, QStringLiteral(" 天")),
                countText(countIf(orders, [](const RepairOrder& o) { return isOpenRepair(o.status); }), kSingle)};
    }
    case Kind::Applicant: {
        const MachineryCostStats* cost = s.read(machineryCostStatsProvider).lastValue();
        const auto* active = s.read(activeMachineryApplicationsProvider).lastValue();
        // Three of the four figures come from the same cost answer and appear together; the active
        // applications have their own source and may arrive earlier or later.
        return {countText(cost ? std::optional<qint64>(cost->thisMonth.totalCount) : std::nullopt, kSingle),
                countText(sizeOf(active), kSingle),
                cost ? numText(cost->thisMonth.totalHours, QStringLiteral(" h")) : kDash,
                cost ? roletemplate::moneyText(cost->thisMonth.totalCost) : kDash};
    }
    case Kind::ExternalRepair: {
        const auto* mine = s.read(externalMyRequestsProvider(std::nullopt)).lastValue();
        // Only the first figure is limited to the month, by creation time. The other two count by
        // status, however old the order is.
        return {countText(countIf(mine, [&](const ExternalRepairOrder& o) { return inMonth(o.createdAt, month); }),
                          kSingle),
                countText(countIf(mine, [](const ExternalRepairOrder& o) { return isOpenRepair(o.status); }), kSingle),
                countText(countIf(mine, [](const ExternalRepairOrder& o) { return o.status == u"completed"; }),
                          kSingle)};
    }
    case Kind::Shop: {
        const auto* orders = s.read(shopOrdersProvider(std::nullopt)).lastValue();
        const auto* accept = s.read(pendingAcceptProvider).lastValue();
        QString done = kDash; // as every other figure while the orders have no value
        if (orders) {
            double sum = 0;
            for (const RepairOrder& o : *orders) {
                // Only finished work adds to the amount, whether or not it has been accepted yet.
                if (o.status != u"completed" && o.status != u"accepted")
                    continue;
                // The last change decides the month, with the creation time as a substitute: an
                // order created on 2025-02-27 and updated on 2025-03-02 counts for March. One
                // without either time is left out, and one without a quote adds 0.
                const std::optional<QString> time = o.updatedAt ? o.updatedAt : o.createdAt;
                if (time && time->startsWith(month))
                    sum += o.quoteAmount.value_or(0.0);
            }
            // Reached with an empty list too, so a month without finished orders shows "¥0" and
            // not a dash.
            done = roletemplate::moneyText(sum);
        }
        return {countText(countIf(orders, [](const RepairOrder& o) { return o.status == u"pending_quote"; }), kSingle),
                countText(countIf(orders,
                                  [](const RepairOrder& o) {
                                      // An approved quote counts as under repair, even before the
                                      // status says so.
                                      return o.status == u"approved" || o.status == u"repairing";
                                  }),
                          kSingle),
                countText(sizeOf(accept), kSingle), done};
    }
    // The hazard list is narrowed to the user's own reports by reporterId, for both hazard
    // figures. The last text is fixed, an invitation to the quiz its tile opens, and depends on no
    // source.
    case Kind::Safety: {
        const auto* hazards = s.read(hazardListProvider(std::nullopt)).lastValue();
        const auto* issued = s.read(myIssuedAssessmentsProvider).lastValue();
        const qint64 me = m_user.id;
        return {countText(countIf(hazards,
                                  [&](const Hazard& h) { return h.reporterId == me && h.createdAt.startsWith(month); }),
                          kItems),
                countText(countIf(hazards,
                                  [&](const Hazard& h) {
                                      // No limit to the month here: an old report stays in the
                                      // count until it is completed or verified.
                                      return h.reporterId == me && h.status != u"completed" && h.status != u"verified";
                                  }),
                          kItems),
                countText(countIf(issued, [&](const Assessment& a) { return a.createdAt.startsWith(month); }), kItems),
                QStringLiteral("去答题")};
    }
    case Kind::Dispatcher: {
        const auto* repairs = s.read(dispatcherPendingProvider).lastValue();
        const MachineryPendingList* pending = s.read(machineryPendingListProvider).lastValue();
        const auto* parts = s.read(partRequisitionsProvider(std::nullopt)).lastValue();
        // Takes the address of the inner list only when the answer exists. The parts source holds
        // requisitions in other states too, so these are filtered, while the other two lists are
        // counted whole.
        return {countText(sizeOf(repairs), kSingle), countText(pending ? sizeOf(&pending->list) : std::nullopt, kSingle),
                countText(countIf(parts, [](const PartRequisition& r) { return r.status == u"pending"; }), kItems)};
    }
    case Kind::Management:
        break;
    }
    const AdminDashboard* d = s.read(adminDashboardProvider).lastValue();
    // One dash for each of the four tiles: a shorter list would leave the remaining cells with
    // their previous values.
    if (!d)
        return {kDash, kDash, kDash, kDash};
    // The first figure joins two approval counts: 3 in one and 2 in the other show as 5.
    return {countText(d->pendingApprovalCount + d->pendingDeptApprovalCount, kSingle),
            countText(d->repairingCount, kUnits), countText(d->totalVehicles, kUnits),
            countText(d->hazardOverdue, kItems)};
}

void MyRoleTemplate::render()
{
    // Runs for all kinds and recomputes every figure; the cells themselves skip those that did not
    // change.
    m_grid->setValues(computeValues());
    if (m_banner) {
        // Only a count the query holds now: none while it loads or after it failed.
        const MaintenanceAlertCounts* counts = m_ctx.store->read(maintenanceAlertCountsProvider).valueOrNull();
        // Either count is enough: 2 overdue and 0 soon shows the strip, 0 and 0 hides it.
        const bool shown = counts && counts->overdue + counts->soon > 0;
        if (shown) {
            const QString text =
                QStringLiteral("保养提醒：过期 %1 台 · 即将到期 %2 台").arg(counts->overdue).arg(counts->soon);
            m_banner->setText(text);
            // The strip carries the same text for screen readers, so both are set together.
            m_bannerStrip->setAccessibleName(text);
        }
        // When hidden, the label keeps its last text, which is why bannerText() checks the strip
        // first.
        m_bannerStrip->setVisible(shown);
    }
}

QStringList MyRoleTemplate::values() const
{
    return m_grid->values();
}

QString MyRoleTemplate::bannerText() const
{
    // isHidden() tells whether the strip itself was hidden. isVisible() would also be false while
    // the page around it is not on screen, and the text would seem to be missing.
    return m_bannerStrip && !m_bannerStrip->isHidden() ? m_banner->text() : QString();
}

#include "moc_my_role_template.cpp"
