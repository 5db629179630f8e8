/*
 * Shows a driver's vehicles, repair orders, inspections and duty on one scrolling page. The
 * constructor lays out the fixed shortcuts once and leaves empty slots between them; render()
 * fills those slots with new widgets each time a watched query changes. The static helpers turn
 * lists into counts and duty data into card text without touching the store. Vehicles, orders and
 * records are judged together, so the strip shows its three figures only when all have a value.
 * Inspection records are keyed by month, and m_month remembers which month is being watched.
 */
#include "pages/home/driver_dashboard.h"

#include "theme/app_theme.h"
#include "core/clock.h"
#include "providers/duty_provider.h"
#include "providers/inspection_provider.h"
#include "providers/repair_provider.h"
#include "state/store.h"
#include "utils/time_fmt.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/dashboard/dash_block.h"
#include "widgets/dashboard/stat_strip.h"
#include "pages/home/widgets/shortcut_cards.h"
#include "pages/home/widgets/dash_cards.h"
#include "pages/home/widgets/vehicle_table.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

namespace {

// Stands in for the three queried figures while an answer is outstanding; the dash below replaces
// it once waiting is over and a query has failed.
const QString kDriverLoadingValue = QStringLiteral("...");
const QString kDriverFailedValue = QStringLiteral("—");

constexpr RoleShortcut kDriverCheckShortcuts[] = {
    {u"报修", u"工单", "build", "/repair/report"},
    {u"早检", u"检查项", "wb_sunny", "/inspection/morning-check"},
    {u"中检", u"现场安全", "shield", "/inspection/mid-check"},
    {u"晚检", u"加油停车", "nights_stay", "/inspection/evening-check"},
};

constexpr RoleShortcut kDriverMoreShortcuts[] = {
    {u"今日考勤", u"出勤打卡", "access_time", "/inspection/attendance"},
    {u"今日加班", u"加班登记", "more_time", "/inspection/attendance/overtime"},
    {u"员工出勤信息", u"考勤/加班查询", "badge", "/inspection/attendance-report"},
    {u"员工作业工时", u"工时/公里/加油", "timer", "/inspection/work-hours"},
    {u"在编车辆档案", u"车辆详细档案查阅", "folder_open", "/vehicle-archive/list"},
    {u"派车任务", u"工程机械", "local_shipping", "/machinery/driver-tasks"},
};

constexpr RoleShortcut kDriverWideShortcuts[] = {
    {u"任务看板", u"个人任务/领导派发", "view_kanban", "/tasks/board"},
    {u"调度上报", u"协调/隐患/应急报事", "campaign", "/dispatch/report"},
    {u"数字员工报告", u"已发布的生产日报/周报", "smart_toy", "/digital-staff/reports"},
};

// The bar that opens the driver's inspection records: centred gold text on a gold-bordered card.
class DriverRecordsBar : public DashCardButton {
public:
    DriverRecordsBar(TapAction onTap, QWidget* parent) : DashCardButton(std::move(onTap), parent)
    {
        setObjectName(QStringLiteral("driverRecordsBar"));
        const QString title = QStringLiteral("点检记录");
        setAccessibleName(title);
        setCardStyle({}, PaletteColor(ColorRole::Gold));
        auto* row = new QHBoxLayout(this);
        // The card draws its shadow inside the widget, so the shadow's extent is added to make the
        // 12 and 10 pixel padding count from the visible box.
        row->setContentsMargins(AppStyles::card().shadowExtent() + QMargins(12, 10, 12, 10));
        auto* text = new DashText(title, 12, QFont::Normal, ColorRole::Gold, this);
        text->setAlignment(Qt::AlignCenter);
        row->addWidget(text);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
};

// Reserves a position in the column with a nested layout. A section can then be replaced on every
// render without disturbing the order of its neighbours.
QVBoxLayout* driverSlot(QVBoxLayout* column)
{
    auto* slot = new QVBoxLayout;
    slot->setContentsMargins(0, 0, 0, 0);
    slot->setSpacing(0);
    column->addLayout(slot);
    return slot;
}

// A query as the dashboard counts it: its value, or why it has none.
template<class T>
struct DriverQuery {
    const T* value = nullptr;
    bool pending = false; // no value yet and a fetch under way
    bool failed = false;  // no value, the last fetch failed and none runs now
};

// An existing value wins over everything else: during a reload, or after one that failed, both
// flags stay false and the old figures remain. If a first load fails and is fetched again, pending
// is true and failed is false until that fetch ends.
template<class T>
DriverQuery<T> driverQueryOf(const QueryState<T>& state)
{
    DriverQuery<T> q;
    // Borrowed from the query state, not owned. render() uses the pointer within the same call and
    // does not store it.
    q.value = state.valueOrNull();
    q.pending = !q.value && (state.isLoading() || state.isFetching());
    q.failed = !q.value && state.hasError() && !state.isFetching();
    return q;
}

} // namespace

// Counts orders whose status is one of six fixed strings. "completed" is included, so a finished
// repair still counts as in progress; a status outside the list is ignored.
int DriverDashboard::runningOrders(const QList<RepairOrder>& orders)
{
    static const QStringList running{QStringLiteral("pending_accept"), QStringLiteral("pending_quote"),
                                     QStringLiteral("pending_approval"), QStringLiteral("approved"),
                                     QStringLiteral("repairing"), QStringLiteral("completed")};
    return int(std::count_if(orders.begin(), orders.end(),
                             [](const RepairOrder& o) { return running.contains(o.status); }));
}

int DriverDashboard::ordersToAccept(const QList<RepairOrder>& orders)
{
    return int(std::count_if(orders.begin(), orders.end(), [](const RepairOrder& o) { return o.isCompleted(); }));
}

// Needs an exact text match, so inspectionDate and today must share one format; a time suffix on
// either would prevent it. An empty list gives false.
bool DriverDashboard::inspectedToday(const QList<InspectionRecord>& records, const QString& today)
{
    return std::any_of(records.begin(), records.end(),
                       [&](const InspectionRecord& r) { return r.inspectionDate == today; });
}

// Picks the card by precedence: the user's own duty first, then a substitution, then a single
// name, then nobody. An empty optional means there is no duty data and yields no card, which
// differs from data that names no one.
std::optional<DriverDashboard::DutyCard> DriverDashboard::dutyCard(const std::optional<DutyToday>& duty)
{
    if (!duty)
        return std::nullopt;
    const QString message = QStringLiteral("点击查看今日值班与出车记录");
    if (duty->isMe)
        return DutyCard{QStringLiteral("今天是你的值班日"), QStringLiteral("点击开关值班、登记值班出车"), ColorRole::Gold};
    const QString rot = duty->rotationUser ? duty->rotationUser->name : QString();
    const QString sw = duty->switchUser ? duty->switchUser->name : QString();
    const QString rotId = duty->rotationUser ? duty->rotationUser->idKey : QString();
    const QString swId = duty->switchUser ? duty->switchUser->idKey : QString();
    // Ids decide whether two people differ, since names may coincide. With rotation A and switch B
    // under different ids the title is "今日值班：A | 代值：B"; with equal ids, only the switch user's
    // name is shown.
    const bool substitute = !sw.isEmpty() && swId != rotId && !rot.isEmpty();
    if (substitute)
        return DutyCard{QStringLiteral("今日值班：") + rot + QStringLiteral(" | 代值：") + sw, message, ColorRole::Success};
    // The switch user takes priority, and the rotation user is the fallback when that name is
    // empty.
    const QString shown = !sw.isEmpty() ? sw : rot;
    if (!shown.isEmpty())
        return DutyCard{QStringLiteral("今日值班：") + shown, message, ColorRole::Success};
    return DutyCard{QStringLiteral("今日暂无值班"), message, ColorRole::Success};
}

DriverDashboard::DriverDashboard(const PageContext& ctx, QWidget* parent) : HomeDashboard(ctx, parent)
{
    QVBoxLayout* column = addScrollColumn(QStringLiteral("driverDashboardScroll"));
    QWidget* content = column->parentWidget();

    // The slots are created in display order around the fixed cards, and all of them must exist
    // before render() places anything.
    m_statsSlot = driverSlot(column);
    m_dutySlot = driverSlot(column);
    m_maintenanceSlot = driverSlot(column);
    m_acceptanceSlot = driverSlot(column);

    const auto pushRoute = [this](const QString& route) { push(route); };
    auto* checks = new QHBoxLayout;
    checks->setSpacing(0);
    for (const RoleShortcut& s : kDriverCheckShortcuts)
        checks->addWidget(roleShortcutCard(s, pushRoute, content), 1);
    column->addLayout(checks);

    column->addWidget(new DriverRecordsBar([this] { push(QStringLiteral("/inspection/all-records")); }, content));

    m_vehiclesSlot = driverSlot(column);

    auto* more = new QGridLayout;
    more->setSpacing(0);
    // Fills two columns row by row: index 3 goes to row 1, column 1, and the six entries make
    // three rows.
    for (int i = 0; i < int(std::size(kDriverMoreShortcuts)); ++i)
        more->addWidget(roleShortcutCard(kDriverMoreShortcuts[i], pushRoute, content), i / 2, i % 2);
    more->setColumnStretch(0, 1);
    more->setColumnStretch(1, 1);
    column->addLayout(more);

    column->addWidget(roleWideShortcuts(kDriverWideShortcuts, QStringLiteral("driverWideShortcuts"), pushRoute, content));
    column->addStretch(1);

    // Without a store nothing is watched, yet render() still runs and shows the sections without
    // data.
    if (m_ctx.store) {
        Store& store = *m_ctx.store;
        store.watch(myVehiclesProvider, this, [this] { render(); });
        store.watch(myOrdersProvider(StatusFilter()), this, [this] { render(); });
        store.watch(dutyTodayProvider, this, [this] { render(); });
        // Must come before the first render(), which reads the records under the month set here.
        watchRecords();
    }
    render();
}

// Moves the records watch to the current month. It is called at the start and on each render, so
// after midnight at a month's end the switch happens with the next redraw; no timer triggers it.
void DriverDashboard::watchRecords()
{
    const QString month = Clock::now().toString(QStringLiteral("yyyy-MM"));
    // Repeated calls within a month stop here, which keeps a second watch on the same key from
    // being added at every render.
    if (month == m_month)
        return;
    // The old key is built from m_month, so the release has to happen before that field is
    // overwritten. An empty m_month means no month has been watched yet.
    if (!m_month.isEmpty())
        m_ctx.store->unwatch(myRecordsProvider(std::optional<QString>(m_month)), this);
    m_month = month;
    m_ctx.store->watch(myRecordsProvider(std::optional<QString>(month)), this, [this] { render(); });
}

QList<HomeRefreshTarget> DriverDashboard::ownRefreshTargets() const
{
    // Naming the order and record families without a key keeps the refresh independent of the
    // filter and of the month in m_month.
    return {{"myVehiclesProvider", &invalidateAll<myVehiclesProvider>},
            {"myOrdersProvider", &invalidateAll<myOrdersProvider>},
            {"myRecordsProvider", &invalidateAll<myRecordsProvider>}};
}

// Rebuilds every slot from the present state of the queries. Missing values count as 0 or an empty
// list, and the loading and failed flags then decide whether those defaults may be shown as
// figures.
void DriverDashboard::render()
{
    DriverQuery<QList<Vehicle>> vehicles;
    DriverQuery<QList<RepairOrder>> orders;
    DriverQuery<QList<InspectionRecord>> records;
    std::optional<DutyToday> duty;
    if (m_ctx.store) {
        Store& store = *m_ctx.store;
        // Comes before the reads so that m_month names the current month when it is used as the
        // key below.
        watchRecords();
        vehicles = driverQueryOf(store.read(myVehiclesProvider));
        orders = driverQueryOf(store.read(myOrdersProvider(StatusFilter())));
        records = driverQueryOf(store.read(myRecordsProvider(std::optional<QString>(m_month))));
        // Two levels are unwrapped: the pointer is null while the query has no value, and the
        // optional it points to may itself be empty. In both cases duty stays empty and no card is
        // made.
        if (const std::optional<DutyToday>* d = store.read(dutyTodayProvider).valueOrNull())
            duty = *d;
    }
    // One missing value is enough to hold back all three figures. If records failed while orders
    // are still being fetched, the strip shows "..."; once orders settle, it changes to the dash.
    const bool loading = !vehicles.value || !orders.value || !records.value;
    // Nothing left to wait for and a query failed: say so instead of loading for ever.
    const bool failed =
        loading && !vehicles.pending && !orders.pending && !records.pending
        && (vehicles.failed || orders.failed || records.failed);
    const QString waiting = failed ? kDriverFailedValue : kDriverLoadingValue;

    const int vehicleCount = vehicles.value ? int(vehicles.value->size()) : 0;
    const int running = orders.value ? runningOrders(*orders.value) : 0;
    const int toAccept = orders.value ? ordersToAccept(*orders.value) : 0;
    const bool inspected = records.value && inspectedToday(*records.value, TimeFmt::today());
    // Depends on the vehicle query alone, so it can be above 0 while the other queries are still
    // outstanding.
    int due = 0;
    if (vehicles.value)
        due = int(std::count_if(vehicles.value->begin(), vehicles.value->end(),
                                [](const Vehicle& v) { return v.needsMaintenance(); }));

    auto stat = [this](const QString& value, const QString& label, const char* icon, ColorRole color,
                       const QString& route) {
        return static_cast<QWidget*>(new StatValueItem(value, label, QString::fromLatin1(icon), PaletteColor(color),
                                                       [this, route] { push(route); }));
    };
    // The three queried cells swap their figure for the waiting text, but their routes stay
    // active, so the pages can be opened before the data arrives.
    auto* stats = new StatsRow({
        stat(loading ? waiting : QString::number(vehicleCount), QStringLiteral("总车辆"), "directions_car",
             ColorRole::Text, QStringLiteral("/vehicle-archive/list")),
        stat(loading ? waiting : QString::number(running), QStringLiteral("进行中工单"), "build_circle",
             running == 0 ? ColorRole::Text : ColorRole::Gold, QStringLiteral("/repair/my-orders")),
        stat(loading ? waiting : inspected ? QStringLiteral("已完成") : QStringLiteral("未点检"),
             QStringLiteral("今日点检"), "check_circle", inspected ? ColorRole::Success : ColorRole::Text2,
             QStringLiteral("/inspection/morning-check")),
        // These two have no figure to wait for: an action text, so nothing reads as loading.
        stat(QStringLiteral("去领用"), QStringLiteral("配件领用"), "inventory_2", ColorRole::Text,
             QStringLiteral("/inspection/parts")),
        stat(QStringLiteral("去答题"), QStringLiteral("每日一测"), "quiz", ColorRole::Text, QStringLiteral("/admin/quiz")),
    });
    stats->setObjectName(QStringLiteral("driverStats"));
    place(m_statsSlot, stats);

    // Stays null without duty data. The slot is still updated below, so the call is made on every
    // render, with or without a card.
    AlertCard* dutyAlert = nullptr;
    if (const std::optional<DutyCard> card = dutyCard(duty)) {
        dutyAlert = new AlertCard(QStringLiteral("nightlight_round"), card->title, card->message, card->color,
                                  std::nullopt, [this] { push(QStringLiteral("/duty/on")); });
        dutyAlert->setObjectName(QStringLiteral("driverDutyCard"));
    }
    place(m_dutySlot, dutyAlert);

    const QString failedText = QStringLiteral("加载失败");
    const QString loadingText = QStringLiteral("加载中...");
    // Built as if the data were complete; with 2 vehicles due it reads "2 辆车需要保养，请及时处理". The
    // loading check further down overrides it when the data is not.
    QString maintenanceMessage = due == 0 ? QStringLiteral("所有车辆保养正常")
                                          : QStringLiteral("%1 辆车需要保养，请及时处理").arg(due);
    ColorRole maintenanceColor = due == 0 ? ColorRole::Success : ColorRole::Warning;
    QString acceptanceMessage = toAccept == 0 ? QStringLiteral("暂无待验收工单")
                                              : QStringLiteral("%1 个工单维修完毕，请确认验收").arg(toAccept);
    ColorRole acceptanceColor = toAccept == 0 ? ColorRole::Text2 : ColorRole::Success;
    // Neither alert may claim that all is well on default zeros, so both texts are replaced. Only
    // a failure changes the colours as well.
    if (loading) {
        maintenanceMessage = acceptanceMessage = failed ? failedText : loadingText;
        if (failed)
            maintenanceColor = acceptanceColor = ColorRole::Danger;
    }
    auto* maintenance = new AlertCard(QStringLiteral("warning_amber"), QStringLiteral("保养预警"), maintenanceMessage,
                                      maintenanceColor, due > 0 ? std::optional<int>(due) : std::nullopt,
                                      [this] { push(QStringLiteral("/ledger/maintenance")); });
    maintenance->setObjectName(QStringLiteral("driverMaintenanceAlert"));
    place(m_maintenanceSlot, maintenance);
    // With nothing to accept, the action stays unset and the alert opens no page.
    TapAction openOrders;
    if (toAccept > 0)
        openOrders = [this] { push(QStringLiteral("/repair/my-orders")); };
    auto* acceptance = new AlertCard(QStringLiteral("verified"), QStringLiteral("待验收工单"), acceptanceMessage,
                                     acceptanceColor, toAccept > 0 ? std::optional<int>(toAccept) : std::nullopt,
                                     openOrders);
    acceptance->setObjectName(QStringLiteral("driverAcceptanceAlert"));
    place(m_acceptanceSlot, acceptance);

    // The table follows the vehicle query only, so its rows appear even while orders or records
    // are outstanding. Without a value it receives an empty list.
    auto* table = new VehicleTable(vehicles.value ? *vehicles.value : QList<Vehicle>(),
                                   [this](const QString& route) { push(route); });
    auto* section = new SectionCard(QStringLiteral("directions_car"), QStringLiteral("车辆状态总览"), table);
    section->setObjectName(QStringLiteral("driverVehicleSection"));
    place(m_vehiclesSlot, section);

    // Qt's default focus chain follows creation order, which would put the rebuilt sections after
    // the fixed cards. This has to run last, once every new widget is in its slot.
    orderTabByLayout(this);
}

#include "moc_driver_dashboard.cpp"
