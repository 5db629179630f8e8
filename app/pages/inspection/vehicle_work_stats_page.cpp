/*
 * Shows the work totals of one month, for one department or all of them, as an overview card and
 * one card per vehicle, and exports the same selection as a spreadsheet. m_params, the month with
 * an optional department, is the shared state: it is the key of the watched stats query and also
 * feeds the chips and the export. A choice in either picker ends in rekey(), which moves the watch
 * to the new key and renders again. The pickers and the export are coroutines, so each holds a
 * guarded pointer and checks it after waiting, before it uses the page.
 */
#include "pages/inspection/vehicle_work_stats_page.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "services/app_context.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/spawn.h"
#include "pages/inspection/record_list_parts.h"
#include "providers/admin_provider.h"
#include "services/download_service.h"
#include "state/store.h"
#include "widgets/month_picker.h"
#include "widgets/picker_chip.h"
#include "widgets/summary_tile.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/empty_state.h"
#include "widgets/ui/icon_button.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/snack_bar.h"
#include "services/export_body.h"


#include <QBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>

// The badge has room for little text, so a long plate gives its first two characters and a plate
// of one or two gives only the first: "京A12345" becomes "京A", "A1" becomes "A". An empty plate
// gives "?".
QString plateBadgeText(const QString& plate)
{
    if (plate.isEmpty())
        return QStringLiteral("?");
    return plate.left(plate.size() <= 2 ? 1 : 2);
}

namespace {

// Entry 0 of the department menu. openDepartmentMenu() recognises it by its index, not by this
// text.
const QString kAllDepartments = QStringLiteral("全部部门");

// Sums first and rounds only for display, so a total can differ from the sum of the figures on the
// vehicle cards. Two vehicles with 120.4 and 80.3 km show "120km" and "80km" on their cards, but
// 200.7 gives "201km" here.
QWidget* workStatsOverview(const QString& month, const QList<VehicleWorkStats>& stats, QWidget* parent)
{
    qint64 dispatches = 0;
    double hours = 0, km = 0, fuel = 0;
    for (const VehicleWorkStats& s : stats) {
        dispatches += s.dispatchCount;
        hours += s.totalHours;
        km += s.totalKm;
        fuel += s.totalFuel;
    }
    Card::Style style;
    style.overview = true;
    auto* card = new Card(style, parent);
    card->setObjectName(QStringLiteral("workStatsOverview"));
    const QString title = month + QStringLiteral(" 月度总览");
    const QString count = QStringLiteral("%1辆").arg(stats.size());
    card->setAccessibleName(title + QLatin1Char(' ') + count);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(new IconView(QStringLiteral("analytics"), 20, ColorRole::Gold, card));
    head->addWidget(roleLabel(title, 15, "gold", card, QFont::DemiBold));
    head->addStretch(1);
    auto* countLabel = roleLabel(count, 13, "text2", card);
    countLabel->setObjectName(QStringLiteral("workStatsCount"));
    head->addWidget(countLabel);
    card->body()->addLayout(head);
    card->body()->addSpacing(12);
    QList<SummaryTile*> tiles{
        new SummaryTile(QString::number(dispatches) + QStringLiteral("次"), QStringLiteral("派车出车"), PaletteColor(ColorRole::Info)),
        new SummaryTile(QString::number(hours, 'f', 1) + QStringLiteral("h"), QStringLiteral("总工时"), PaletteColor(ColorRole::Gold)),
        new SummaryTile(QString::number(km, 'f', 0) + QStringLiteral("km"), QStringLiteral("总公里"), PaletteColor(ColorRole::Success)),
        new SummaryTile(QString::number(fuel, 'f', 1) + QStringLiteral("L"), QStringLiteral("总加油"), PaletteColor(ColorRole::Warning)),
    };
    for (SummaryTile* t : tiles) {
        t->setObjectName(QStringLiteral("workStatsTotal"));
        t->setAccessibleName(t->label() + QLatin1Char(' ') + t->value());
    }
    card->body()->addWidget(summaryTileRow(tiles, card));
    return card;
}

class PlateBadge : public QWidget {
public:
    PlateBadge(const QString& text, QWidget* parent) : QWidget(parent), m_text(text)
    {
        setFixedSize(36, 36);
        setObjectName(QStringLiteral("plateBadge"));
        setAccessibleName(text);
    }
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        QColor fill = AppColors::gold();
        fill.setAlphaF(0.15);
        p.setBrush(fill);
        p.drawEllipse(QRectF(rect()));
        // The circle is drawn without a pen to have no outline; the text needs one again, or it
        // would not appear.
        p.setPen(AppColors::gold());
        p.setFont(appFont(13, QFont::Bold));
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

// The dispatch and fuel pills are added even at zero, the hours and distance pills only above it.
// A vehicle with 2 dispatches, 0 hours, 35.6 km and no fuel shows "派车2次", "36km" and "0.0L".
QWidget* workStatsVehicleCard(const VehicleWorkStats& s, QWidget* parent)
{
    Card::Style style;
    style.padding = 12;
    auto* card = new Card(style, parent);
    card->setObjectName(QStringLiteral("workStatsVehicle"));
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new PlateBadge(plateBadgeText(s.plateNumber), card));
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(roleLabel(s.plateNumber, 14, "text", card, QFont::DemiBold));
    names->addWidget(roleLabel(s.vehicleType, 12, "text2", card));
    row->addLayout(names, 1);
    QStringList spoken{s.plateNumber, s.vehicleType};
    // Collects the text of each pill as it is added, so the card's accessible name has the same
    // figures in the same order as the row.
    auto addPill = [&](const QString& text, ColorRole color) {
        auto* pill = new Pill(text, color, Pill::Kind::Tinted, card);
        pill->setObjectName(QStringLiteral("workStatsPill"));
        row->addWidget(pill);
        spoken << text;
    };
    addPill(QStringLiteral("派车%1次").arg(s.dispatchCount), ColorRole::Info);
    // The test uses the unrounded value, so 0.04 hours still gets a pill, reading "0.0h".
    if (s.totalHours > 0)
        addPill(QString::number(s.totalHours, 'f', 1) + QStringLiteral("h"), ColorRole::Gold);
    if (s.totalKm > 0)
        addPill(QString::number(s.totalKm, 'f', 0) + QStringLiteral("km"), ColorRole::Success);
    addPill(QString::number(s.totalFuel, 'f', 1) + QStringLiteral("L"), ColorRole::Warning);
    card->body()->addLayout(row);
    // simplified() removes the doubled space that an empty vehicle type would leave between its
    // neighbours.
    card->setAccessibleName(spoken.join(QLatin1Char(' ')).simplified());
    return card;
}

} // namespace

VehicleWorkStatsPage::VehicleWorkStatsPage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("vehicleWorkStatsPage"));
    // Set before anything else because the month chip's first text and the key of the first stats
    // watch are both taken from it. No department is set, which stands for all of them.
    m_params.month = monthText(Clock::now().date());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new AppBar(QStringLiteral("车辆工时统计"), m_ctx.router, this);
    m_export = new IconButton(QStringLiteral("download"), ColorRole::Gold, QStringLiteral("导出工时统计"));
    m_export->setObjectName(QStringLiteral("workStatsExport"));
    connect(m_export, &QAbstractButton::clicked, this, [this] { spawn(this, exportStats()); });
    bar->addAction(m_export);
    column->addWidget(bar);

    auto* filters = new QWidget(this);
    filters->setObjectName(QStringLiteral("workStatsFilters"));
    filters->setProperty("bg", QStringLiteral("surface"));
    // A plain QWidget paints a style sheet background only with this attribute.
    filters->setAttribute(Qt::WA_StyledBackground);
    auto* filterRow = new QHBoxLayout(filters);
    filterRow->setContentsMargins(12, 8, 12, 8);
    filterRow->setSpacing(10);
    m_monthChip = new PickerChip(QStringLiteral("calendar_month"), m_params.month, filters);
    m_monthChip->setObjectName(QStringLiteral("workStatsMonth"));
    m_monthChip->setCaption(QStringLiteral("月份"));
    connect(m_monthChip, &QAbstractButton::clicked, this, [this] { spawn(this, pickMonth()); });
    filterRow->addWidget(m_monthChip, 1);
    m_departmentChip = new PickerChip(QString(), QStringLiteral("部门"), filters);
    m_departmentChip->setObjectName(QStringLiteral("workStatsDepartment"));
    m_departmentChip->setCaption(QStringLiteral("部门"));
    connect(m_departmentChip, &QAbstractButton::clicked, this, [this] { spawn(this, openDepartmentMenu()); });
    filterRow->addWidget(m_departmentChip, 1);
    column->addWidget(filters);
    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setProperty("bg", QStringLiteral("border"));
    divider->setAttribute(Qt::WA_StyledBackground);
    column->addWidget(divider);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setProperty("transparentViewport", true);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(12, 12, 12, 12);
    m_column->setSpacing(10);
    scroll->setWidget(content);
    m_view = new AsyncView(scroll, this);
    m_view->setObjectName(QStringLiteral("workStatsArea"));
    column->addWidget(m_view, 1);

    // The department list and the stats are watched separately, so a slow or failed department
    // list does not hold back the stats. Each render function is also called once directly to draw
    // what the store already holds.
    m_ctx.store->watch(departmentsProvider, this, [this] { renderDepartments(); });
    renderDepartments();
    m_ctx.store->watch(vehicleWorkStatsProvider(m_params), this, [this] { render(); });
    render();
}

// The one place where the selection changes after construction. Choosing the current values again
// returns early, so the watch is left alone and nothing is redrawn.
void VehicleWorkStatsPage::rekey(const VehicleWorkStatsParams& params)
{
    if (params == m_params)
        return;
    // Must come before m_params is overwritten, since the old value is the key of the watch to
    // remove. Otherwise the page would stay subscribed to every selection it had shown.
    m_ctx.store->unwatch(vehicleWorkStatsProvider(m_params), this);
    m_params = params;
    m_monthChip->setChipText(m_params.month);
    m_ctx.store->watch(vehicleWorkStatsProvider(m_params), this, [this] { render(); });
    renderDepartments();
    render();
}

// Replaces the department and keeps the month; chooseMonth() does the reverse. nullopt selects all
// departments.
void VehicleWorkStatsPage::chooseDepartment(std::optional<QString> department)
{
    rekey(VehicleWorkStatsParams{m_params.month, std::move(department)});
}

void VehicleWorkStatsPage::chooseMonth(const QString& month)
{
    rekey(VehicleWorkStatsParams{month, m_params.department});
}

QCoro::Task<void> VehicleWorkStatsPage::pickMonth()
{
    QPointer<VehicleWorkStatsPage> self(this);
    // The picker takes a full date, so the first day is added: "2024-05" becomes 2024-05-01. This
    // needs the month text to be in the form yyyy-MM.
    const QDate initial = QDate::fromString(m_params.month + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    const std::optional<QString> picked = co_await showMonthPicker(this, initial);
    // Closing the picker without a choice leaves the month as it was.
    if (self && picked)
        chooseMonth(*picked);
}

// While the department list is loading or has failed, the chip is disabled and shows its
// placeholder even if a department is chosen. The choice itself stays in m_params, so the stats
// remain filtered by it and its name returns once the list is ready.
void VehicleWorkStatsPage::renderDepartments()
{
    const auto& q = m_ctx.store->read(departmentsProvider);
    const bool ready = !q.isLoading() && !q.hasError();
    m_departmentChip->setEnabled(ready);
    const QString text = ready && m_params.department ? *m_params.department : QStringLiteral("部门");
    m_departmentChip->setChipText(text);
    m_departmentChip->setChosen(ready && m_params.department.has_value());
}

// Builds two parallel lists, names and colours, which must stay the same length and order because
// the picker answers with an index. That index is looked up in the local names, so a department
// list that changes while the menu is open cannot shift the result.
QCoro::Task<void> VehicleWorkStatsPage::openDepartmentMenu()
{
    QPointer<VehicleWorkStatsPage> self(this);
    const auto& q = m_ctx.store->read(departmentsProvider);
    if (q.isLoading() || q.hasError())
        co_return;
    // "全部部门" first; the current choice in gold, "全部部门" otherwise in text2.
    QStringList names{kAllDepartments};
    QStringList colors{m_params.department ? QStringLiteral("text2") : QStringLiteral("gold")};
    for (const Department& d : q.value()) {
        names << d.name;
        colors << (m_params.department == d.name ? QStringLiteral("gold") : QStringLiteral("text"));
    }
    const std::optional<int> picked = co_await pickRecordFilter(m_departmentChip, names, colors);
    if (!self || !picked || *picked < 0 || *picked >= names.size())
        co_return;
    // With departments A and B the names are 全部部门, A, B: index 2 selects B, and index 0 clears the
    // filter.
    chooseDepartment(*picked == 0 ? std::nullopt : std::optional<QString>(names[*picked]));
}

// Reads the query under the current m_params, so after rekey() it shows the new selection's state,
// not the old one's.
void VehicleWorkStatsPage::render()
{
    const auto& q = m_ctx.store->read(vehicleWorkStatsProvider(m_params));
    if (q.isLoading()) {
        m_view->showLoading();
    } else if (q.hasError()) {
        // No retry: another month or department asks anew.
        m_view->showError(q.errorMessage(), false);
    } else {
        showStats(q.value());
        m_view->showData();
    }
}

// Rebuilds the column from nothing on each call. takeAt() hands over the layout item but not its
// widget, so both are deleted; the stretch at the end is an item without a widget, for which the
// first delete does nothing.
void VehicleWorkStatsPage::showStats(const QList<VehicleWorkStats>& stats)
{
    while (QLayoutItem* old = m_column->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    QWidget* content = m_column->parentWidget();
    if (stats.isEmpty()) {
        auto* empty = new EmptyState(QStringLiteral("暂无车辆作业记录"), QStringLiteral("directions_car"), content);
        empty->setObjectName(QStringLiteral("workStatsEmpty"));
        m_column->addWidget(empty);
    } else {
        m_column->addWidget(workStatsOverview(m_params.month, stats, content));
        for (const VehicleWorkStats& s : stats)
            m_column->addWidget(workStatsVehicleCard(s, content));
    }
    // Takes up the spare height, so a few cards stay at the top instead of spreading over the
    // area.
    m_column->addStretch(1);
}

// The month and department go into the body and file name before the wait, so choosing another
// month during the download changes neither the request nor the name of the file.
QCoro::Task<void> VehicleWorkStatsPage::exportStats()
{
    QPointer<VehicleWorkStatsPage> self(this);
    SnackBarOptions progress;
    progress.durationMs = 1000;
    showSnackBar(this, QStringLiteral("正在生成统计表..."), progress);
    ExportBody body;
    body.text("month", m_params.month).text("department", m_params.department);
    const QString fileName = QStringLiteral("车辆工时统计_%1.xlsx").arg(m_params.month);
    DownloadService& downloads = m_ctx.store->appContext().downloads();
    QString path;
    std::optional<QString> failure;
    try {
        path = co_await downloads.downloadXlsx(QStringLiteral("/inspection/export-vehicle-work-stats-xlsx"), body, fileName);
    } catch (...) {
        // The error is kept as text and reported further down, so that success and failure both
        // pass the check that the page still exists before a snack bar is placed on it.
        failure = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    SnackBarOptions options;
    options.textColor = PaletteColor(Qt::white);
    if (failure) {
        options.background = PaletteColor(ColorRole::Danger);
        showSnackBar(this, prefixedFailure(QStringLiteral("导出失败: "), *failure), options);
    } else {
        options.background = PaletteColor(ColorRole::Success);
        // An empty path means there is no saved location to name, so the text points to the
        // browser's downloads instead.
        showSnackBar(this, path.isEmpty() ? QStringLiteral("导出成功，请检查浏览器下载") : QStringLiteral("已保存: ") + path,
                     options);
    }
}

void VehicleWorkStatsPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

#include "moc_vehicle_work_stats_page.cpp"
