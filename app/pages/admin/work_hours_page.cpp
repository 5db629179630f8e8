/*
 * Builds the monthly report of drivers' hours and runs its spreadsheet export. params() turns the
 * filter bar's month, driver and department into the key for workHoursProvider, so watching,
 * reading, retrying and exporting refer to the same selection. A filter change runs watchReport(),
 * which watches the new key and calls renderReport(); that shows loading, an error, or a widget
 * tree that buildReport() makes from the free functions in the anonymous namespace. The filter bar
 * and the view must exist before params() or renderReport() is called. runExport() is a coroutine
 * that shares only the filters and the export button with this path.
 */
#include "pages/admin/work_hours_page.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "services/app_context.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "models/inspection.h"
#include "providers/auth_provider.h"
#include "providers/realtime_provider.h"
#include "services/download_service.h"
#include "state/keyed_watch.h"
#include "state/store.h"
#include "utils/time_fmt.h"
#include "widgets/expandable_card.h"
#include "widgets/month_staff_filter_bar.h"
#include "widgets/month_staff_report.h"
#include "widgets/summary_tile.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/elided_label.h"
#include "widgets/ui/icon_button.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/snack_bar.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>


namespace {

constexpr int kWorkHoursSnackMs = 2000;

// Fixed notation keeps the decimal even for whole numbers: 12 with "h" gives "12.0h". The unit is
// read as Latin-1, so it has to stay plain ASCII.
QString hoursOneDecimal(double value, const char* unit)
{
    return QString::number(value, 'f', 1) + QLatin1String(unit);
}

// A record's figure: one decimal above zero, else a bare "0".
QString hoursRecordFigure(double value, const char* unit)
{
    // A negative value falls in with zero: -3 gives "0h". A small positive one keeps its decimal,
    // so 0.04 gives "0.0h" and stays distinct from no work at all.
    return value > 0 ? hoursOneDecimal(value, unit) : QStringLiteral("0") + QLatin1String(unit);
}

// A record row: five equal cells over a faint line.
class WorkHoursRow : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QColor line = AppColors::border();
        line.setAlphaF(0.5);
        // The line takes the widget's last pixel row; the layout's 8 px bottom margin in
        // hoursDetailRow() keeps the cells off it.
        p.fillRect(QRect(0, height() - 1, width(), 1), line);
    }
};

// Shared by the header and the detail rows. The Ignored width together with stretch 1 makes the
// cells split the row evenly whatever their text; with a Preferred width a long vehicle text would
// widen its own column and break the table.
QLabel* hoursRowCell(QHBoxLayout* row, QLabel* cell, const QString& name)
{
    cell->setObjectName(name);
    cell->setAlignment(Qt::AlignCenter);
    cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(cell, 1);
    return cell;
}

QWidget* hoursHeaderRow(QWidget* parent)
{
    Card::Style style;
    style.color = ColorRole::Surface2;
    style.radius = 4;
    style.withBorder = false;
    style.padding = 6;
    auto* card = new Card(style, parent);
    card->setObjectName(QStringLiteral("detailHeader"));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // The order of these titles has to match the order in which hoursDetailRow() adds its cells,
    // as nothing else ties a title to its column.
    for (const char* title : {"日期", "车辆", "工时(h)", "公里(km)", "加油"})
        hoursRowCell(row, roleLabel(QString::fromUtf8(title), 11, "text2", card, QFont::DemiBold), QStringLiteral("th"));
    card->body()->addLayout(row);
    return card;
}

// Each text is made once and used both for its label and for the row's accessible name, so what is
// shown and what is spoken cannot drift apart. The index serves only for the object name.
QWidget* hoursDetailRow(const WorkHoursDay& record, int index, QWidget* parent)
{
    const QString& date = record.inspectionDate;
    const QString& plate = record.plateNumber;
    const QString& type = record.vehicleType;
    const double hours = record.workHours;
    const double km = record.drivenKm;
    const double fuel = record.fuelAmount;

    auto* widget = new WorkHoursRow(parent);
    widget->setObjectName(QStringLiteral("detailRow_%1").arg(index));
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(4);
    const QString dateText = TimeFmt::withoutYear(date);
    hoursRowCell(row, roleLabel(dateText, 12, "text", widget), QStringLiteral("detailDate"));
    // Plate "A1" with type "X" gives "A1 (X)"; without a type the plate stands alone, with no
    // empty brackets.
    const QString vehicle = type.isEmpty() ? plate : plate + QStringLiteral(" (") + type + QLatin1Char(')');
    // The cell ignores its text's width, so a long vehicle text has to be elided to fit on its one
    // line.
    auto* vehicleLabel = new ElidedLabel(vehicle, 1, widget);
    vehicleLabel->setFont(appFont(11));
    vehicleLabel->setProperty("fg", AppPalette::roleName(ColorRole::Text));
    hoursRowCell(row, vehicleLabel, QStringLiteral("detailVehicle"));
    const QString hoursText = hoursRecordFigure(hours, "h");
    // The colour uses the same "above zero" test as hoursRecordFigure(), so a bare "0h" is drawn
    // in the secondary colour and a real figure stands out.
    hoursRowCell(row, roleLabel(hoursText, 12, hours > 0 ? "info" : "text2", widget, QFont::DemiBold),
            QStringLiteral("detailHours"));
    const QString kmText = hoursRecordFigure(km, "km");
    hoursRowCell(row, roleLabel(kmText, 12, km > 0 ? "gold" : "text2", widget, QFont::DemiBold), QStringLiteral("detailKm"));
    // Fuel departs from the other two figures: a record without any shows "-" and not "0L".
    const QString fuelText = fuel > 0 ? hoursOneDecimal(fuel, "L") : QStringLiteral("-");
    hoursRowCell(row, roleLabel(fuelText, 12, "text2", widget), QStringLiteral("detailFuel"));
    // The five texts become one phrase for a screen reader, such as date, vehicle, "7.5h", "0km"
    // and "-". It holds the whole vehicle text even where the label elides it.
    widget->setAccessibleName(QStringList{dateText, vehicle, hoursText, kmText, fuelText}.join(QLatin1Char(' ')));
    return widget;
}

// One driver's expandable card: the head carries the name, the days and the totals as badges, the
// details carry the table of day records.
QWidget* hoursDriverCard(const WorkHoursSummary& s, int index, QWidget* parent)
{
    const QString daysText = QStringLiteral("%1天出勤").arg(s.days);
    // An empty name gives "?", so the letter passed to the card is never blank.
    const QString letter = s.driverName.isEmpty() ? QStringLiteral("?") : s.driverName.left(1);
    auto* card = new ExpandableCard(QStringLiteral("driver"), letter, s.driverName, daysText, parent);
    card->setObjectName(QStringLiteral("driverCard_%1").arg(index));
    card->head()->setObjectName(QStringLiteral("driverHead_%1").arg(index));
    card->subtitleLabel()->setObjectName(QStringLiteral("driverDays"));
    QStringList spoken{s.driverName, daysText};
    // Adds a badge and its spoken text in one step, which keeps the head's accessible name
    // complete when a badge is added or left out. It captures by reference, so it must not outlive
    // this function.
    auto addBadge = [&](const QString& text, ColorRole color, const QString& name) {
        auto* pill = new Pill(text, color);
        pill->setObjectName(name);
        card->addBadge(pill);
        spoken << text;
    };
    // A total that is not above zero is shown as "0.0h", not as the bare "0h" of a record row.
    addBadge(hoursOneDecimal(s.totalHours > 0 ? s.totalHours : 0.0, "h"), ColorRole::Info, QStringLiteral("hoursBadge"));
    addBadge(hoursOneDecimal(s.totalKm, "km"), ColorRole::Gold, QStringLiteral("kmBadge"));
    // Without fuel there is no badge, and the head's spoken name then has no fuel part either.
    if (s.totalFuel > 0)
        addBadge(hoursOneDecimal(s.totalFuel, "L"), ColorRole::Warning, QStringLiteral("fuelBadge"));
    // Set after the last addBadge() call, because the list is only complete then.
    card->head()->setAccessibleName(spoken.join(QLatin1Char(' ')));

    auto* divider = new QFrame(card);
    divider->setFixedHeight(1);
    divider->setProperty("bg", QStringLiteral("border"));
    divider->setAttribute(Qt::WA_StyledBackground);
    card->details()->addWidget(divider);
    card->details()->addSpacing(8);
    card->details()->addWidget(hoursHeaderRow(card));
    // The index restarts with every driver, so names such as "detailRow_0" repeat across cards;
    // look a row up inside its own card, not in the whole page.
    for (int i = 0; i < s.records.size(); ++i)
        card->details()->addWidget(hoursDetailRow(s.records[i], i, card));
    return card;
}

// Totals over the drivers passed in, so a department or driver filter narrows them too. Hours of
// 8, -3 and 2.5 add up to 10.5.
QWidget* hoursMonthSummary(const QString& month, const QList<WorkHoursSummary>& summaries, QWidget* parent)
{
    // These are days summed per driver, not calendar days: two drivers with 20 days each give 40.
    qint64 days = 0;
    double hours = 0, km = 0, fuel = 0;
    for (const WorkHoursSummary& s : summaries) {
        days += s.days;
        // Only what is above zero counts; a negative total is a data fault, not a deduction.
        hours += s.totalHours > 0 ? s.totalHours : 0.0;
        km += s.totalKm > 0 ? s.totalKm : 0.0;
        fuel += s.totalFuel > 0 ? s.totalFuel : 0.0;
    }
    Card::Style style;
    style.overview = true;
    style.padding = 14;
    auto* card = new Card(style, parent);
    card->setObjectName(QStringLiteral("monthSummary"));
    auto* heading = new QHBoxLayout;
    heading->setSpacing(6);
    heading->addWidget(new IconView(QStringLiteral("analytics"), 18, ColorRole::Gold, card));
    const QString title = month + QStringLiteral(" 月度总览");
    auto* titleLabel = roleLabel(title, 14, "gold", card, QFont::DemiBold);
    titleLabel->setObjectName(QStringLiteral("monthSummaryTitle"));
    heading->addWidget(titleLabel, 1);
    card->body()->addLayout(heading);
    card->body()->addSpacing(10);
    // The order here is both the order on screen and the order in which the card's accessible name
    // reads the figures.
    const QList<SummaryTile*> tiles{
        new SummaryTile(QStringLiteral("%1人").arg(summaries.size()), QStringLiteral("驾驶员")),
        new SummaryTile(QStringLiteral("%1天").arg(days), QStringLiteral("出勤天数")),
        new SummaryTile(hoursOneDecimal(hours, "h"), QStringLiteral("总工时"), ColorRole::Info),
        new SummaryTile(hoursOneDecimal(km, "km"), QStringLiteral("总公里"), ColorRole::Gold),
        new SummaryTile(hoursOneDecimal(fuel, "L"), QStringLiteral("总加油"), ColorRole::Warning),
    };
    QStringList spoken{title};
    for (SummaryTile* tile : tiles) {
        // A tile is spoken as label, then value, the reverse of nothing on screen but clear
        // without it; the card then repeats all five after its title.
        tile->setAccessibleName(tile->label() + QLatin1Char(' ') + tile->value());
        spoken << tile->accessibleName();
    }
    card->body()->addWidget(summaryTileRow(tiles, card));
    card->setAccessibleName(spoken.join(QLatin1Char(' ')));
    return card;
}

} // namespace

// The context's store is dereferenced and kept as a reference, so it must not be null and has to
// outlive the page.
WorkHoursPage::WorkHoursPage(const PageContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_store(*ctx.store)
{
    setObjectName(QStringLiteral("workHoursPage"));

    auto* bar = new AppBar(QStringLiteral("员工作业工时"), ctx.router, this);
    // The title gives way to the export button on a narrow window.
    auto* title = new ElidedLabel(QStringLiteral("员工作业工时"), 1, bar);
    title->setObjectName(QStringLiteral("workHoursTitle"));
    title->setFont(appFont(18, QFont::DemiBold));
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    bar->setTitleWidget(title);
    m_exportButton = new IconButton(QStringLiteral("download"), ColorRole::Gold, QStringLiteral("导出工时统计"), 36, bar);
    m_exportButton->setObjectName(QStringLiteral("exportButton"));
    // A click handler cannot await, so spawn() starts the coroutine on the page's behalf.
    connect(m_exportButton, &QAbstractButton::clicked, this, [this] { spawn(this, runExport()); });
    bar->addAction(m_exportButton);
    // Both pointers come from this one call and have to be assigned before the connections and
    // watches below, whose callbacks use them.
    const MonthStaffReportFrame frame =
        buildMonthStaffReportFrame(this, bar, m_store, QStringLiteral("workHoursFilterBar"));
    m_filters = frame.filters;
    m_reportView = frame.view;
    connect(m_filters, &MonthStaffFilterBar::changed, this, [this] { watchReport(); });
    // The key is computed when retry is pressed, so it is the selection of that moment that is
    // fetched again, not the one the page opened with.
    connect(m_reportView, &AsyncView::retryRequested, this, [this] { m_store.invalidate(workHoursProvider(params())); });

    m_store.watch(authProvider, this, [this] { showExportButton(); });
    m_store.watch(lastInspectionUpdateProvider, this, [this] {
        // Only a set value counts as an inspection update; a change to an empty one refetches
        // nothing.
        if (m_store.read(lastInspectionUpdateProvider))
            m_store.invalidate(workHoursProvider(params()));
    });
    // The watches report later changes; the first state is drawn by the direct calls from here on.
    showExportButton();
    // What failed before is asked for again: the page offers no other way to get a list back.
    m_filters->refetchFailedLists();
    watchReport();
    // A failure kept from an earlier visit is fetched again on opening. The watch is already in
    // place at this point, so the page follows the new request.
    if (m_store.read(workHoursProvider(params())).hasError())
        m_store.invalidate(workHoursProvider(params()));
}

// Read from the filter bar on each call. Code that needs one fixed selection across a wait has to
// keep a copy, as runExport() does.
WorkHoursParams WorkHoursPage::params() const
{
    return WorkHoursParams{m_filters->month(), m_filters->driverId(), m_filters->departmentId()};
}

ExportBody WorkHoursPage::exportBody(const WorkHoursParams& params)
{
    return monthStaffExportBody(params.month, params.driverId, params.departmentId);
}

void WorkHoursPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

// Hidden only for a signed-in driver; with no user at all the button stays visible.
void WorkHoursPage::showExportButton()
{
    const auto& user = m_store.read(authProvider).state().user;
    m_exportButton->setVisible(!(user && user->isDriver()));
}

// Called at the start and on every filter change. m_watched carries the watched key from one call
// to the next. The direct renderReport() shows the state already held for the new key at once,
// without waiting for it to change.
void WorkHoursPage::watchReport()
{
    watchFamilyMember(m_store, workHoursProvider, m_watched, params(), this, [this] { renderReport(); });
    renderReport();
}

// The order of the checks matters: value() is read only once loading and error are ruled out.
void WorkHoursPage::renderReport()
{
    const auto& q = m_store.read(workHoursProvider(params()));
    if (q.isLoading()) {
        m_reportView->showLoading();
        return;
    }
    if (q.hasError()) {
        m_reportView->showError(q.errorMessage(), true);
        return;
    }
    QList<WorkHoursSummary> summaries;
    // requireDrivers() can throw on a reply that did arrive. That is shown like a failed request,
    // with a retry, and nothing of the report has been built by then.
    try {
        summaries = q.value().requireDrivers();
    } catch (...) {
        m_reportView->showError(errorText(std::current_exception()), true);
        return;
    }
    // The content is replaced before the view switches to it, so the previous selection's report
    // does not show in between.
    m_reportView->setContent(buildReport(summaries));
    m_reportView->showData();
}

// Returns a new widget on each call, so an expanded card does not stay open across a rebuild.
QWidget* WorkHoursPage::buildReport(const QList<WorkHoursSummary>& summaries)
{
    if (summaries.isEmpty())
        return monthStaffReportEmpty(QStringLiteral("暂无作业记录"));
    const ScrollColumn list = monthStaffReportList();
    QWidget* content = list.scroll->widget();
    content->setObjectName(QStringLiteral("reportList"));
    list.column->addWidget(hoursMonthSummary(m_filters->month(), summaries, content));
    for (int i = 0; i < summaries.size(); ++i)
        list.column->addWidget(hoursDriverCard(summaries[i], i, content));
    // Takes up the spare height, so a few cards stay at the top instead of spreading out.
    list.column->addStretch(1);
    return list.scroll;
}

QCoro::Task<void> WorkHoursPage::runExport()
{
    // One press, one export: the button rests until the answer is in.
    if (!m_exportButton->isEnabled())
        co_return;
    // The page can be closed while the download runs; this pointer then turns null, whereas the
    // coroutine's `this` would dangle.
    QPointer<WorkHoursPage> self(this);
    m_exportButton->setEnabled(false);
    m_exportButton->setAccessibleDescription(QStringLiteral("正在导出"));
    const SnackBarOptions shortSnack{.durationMs = kWorkHoursSnackMs};
    showSnackBar(this, QStringLiteral("正在生成工时统计表..."), shortSnack);
    // Copied before the wait, so the posted body and the month in the file name agree even if the
    // filters change meanwhile.
    const WorkHoursParams key = params();
    DownloadService& downloads = m_store.appContext().downloads();
    QString path;
    std::optional<QString> failure;
    try {
        path = co_await downloads.downloadXlsx(QStringLiteral("/inspection/export-workhours-xlsx"), exportBody(key),
                                               QStringLiteral("员工工时统计_") + key.month + QStringLiteral(".xlsx"));
    } catch (...) {
        // The failure is kept as text instead of leaving the coroutine, so that the button is
        // restored below on both outcomes.
        failure = errorText(std::current_exception());
    }
    // Has to come before any use of a member or of `this` after the wait.
    if (!self)
        co_return;
    m_exportButton->setEnabled(true);
    m_exportButton->setAccessibleDescription(QString());
    // No path means no file was written: never a success text for it.
    if (!failure && path.isEmpty())
        failure = QStringLiteral("文件保存失败");
    if (failure)
        showSnackBar(this, prefixedFailure(QStringLiteral("导出失败: "), *failure), shortSnack);
    else
        showSnackBar(this, QStringLiteral("已保存: ") + path, shortSnack);
}

#include "moc_work_hours_page.cpp"
