/*
 * Shows a month's attendance as one expandable card per name and starts the spreadsheet exports.
 * The filter bar holds the selection, and params() reads it afresh as the key for both the report
 * and an export. A filter change runs watchReport(), which subscribes to the new key and calls
 * renderReport(); that shows loading, an error or the cards made from the grouped records. An
 * export runs beside this as a coroutine and reports only through snack bars. The signed-in user's
 * role decides whether the export buttons are visible.
 */
#include "pages/inspection/attendance_report_page.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "services/app_context.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "providers/auth_provider.h"
#include "services/download_service.h"
#include "state/keyed_watch.h"
#include "state/store.h"
#include "utils/time_fmt.h"
#include "widgets/attendance_symbol_chip.h"
#include "widgets/expandable_card.h"
#include "widgets/month_staff_filter_bar.h"
#include "widgets/month_staff_report.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/elided_label.h"
#include "widgets/ui/icon_button.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/snack_bar.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>


// Named, not anonymous: a coroutine frame holds it (GCC's -Wsubobject-linkage in a batch).
namespace attendance_report_detail {
// What sets one export apart from the others: the look of its button, the message shown at the
// start, the request path and the beginning of the file name.
struct ReportExportSpec {
    QString tooltip;
    QString icon;
    ColorRole color;
    QString firstMessage;
    QString path;
    QString filePrefix;
};
} // namespace attendance_report_detail

using attendance_report_detail::ReportExportSpec;

namespace {

constexpr int kReportSnackMs = 2000;

// The enum value is the index into the table, so the entries must stand in the order of Export:
// Attendance 0, Overtime 1, BloodPressure 2. The table is static because runExport() keeps a
// reference to its entry across a suspension.
const ReportExportSpec& reportExportSpec(AttendanceReportPage::Export kind)
{
    static const ReportExportSpec specs[] = {
        {QStringLiteral("导出考勤表"), QStringLiteral("table_chart"), ColorRole::Gold, QStringLiteral("正在生成考勤表..."),
         QStringLiteral("/inspection/export-attendance-xlsx"), QStringLiteral("考勤表_")},
        {QStringLiteral("导出加班记录"), QStringLiteral("more_time"), ColorRole::Warning,
         QStringLiteral("正在生成加班记录..."), QStringLiteral("/inspection/export-overtime-xlsx"),
         QStringLiteral("加班记录_")},
        {QStringLiteral("导出员工历史血压"), QStringLiteral("favorite"), ColorRole::Danger,
         QStringLiteral("正在生成血压记录..."), QStringLiteral("/inspection/export-blood-pressure-xlsx"),
         QStringLiteral("员工血压记录_")},
    };
    return specs[int(kind)];
}

// Always one decimal: 2.5 gives "2.5h" and 3 gives "3.0h".
QString reportHours(double hours)
{
    return QString::number(hours, 'f', 1) + QLatin1Char('h');
}

// Builds one record's entry: date, symbol and vehicle on the first line, and a second line only
// when the record has overtime. The accessible name is put together from the same texts, so a
// change to the visible text should go into both.
QWidget* reportDetailRow(const AttendanceRecord& r, int index, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("detailRow_%1").arg(index));
    auto* col = new QVBoxLayout(row);
    col->setContentsMargins(0, 6, 0, 6);
    col->setSpacing(4);

    auto* first = new QHBoxLayout;
    first->setSpacing(8);
    auto* date = roleLabel(AttendanceReportPage::detailDateText(r.attendanceDate), 13, "text", row);
    date->setObjectName(QStringLiteral("detailDate"));
    first->addWidget(date);
    auto* chip = new AttendanceSymbolChip(r.attendanceSymbol, row);
    chip->setObjectName(QStringLiteral("detailSymbol"));
    first->addWidget(chip);
    QStringList vehicle;
    // Plate first, then type. Absent and empty parts are skipped, so a record with only one of
    // them gets no stray space.
    for (const std::optional<QString>& part : {r.plateNumber, r.vehicleType})
        if (part && !part->isEmpty())
            vehicle << *part;
    auto* vehicleLabel = new ElidedLabel(vehicle.join(QLatin1Char(' ')), 1, row);
    vehicleLabel->setObjectName(QStringLiteral("detailVehicle"));
    vehicleLabel->setFont(appFont(12));
    vehicleLabel->setProperty("fg", AppPalette::roleName(ColorRole::Text2));
    vehicleLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The label takes all the room left on the line, which makes its right alignment reach the
    // edge of the row.
    first->addWidget(vehicleLabel, 1);
    col->addLayout(first);

    QString spoken = date->text() + QLatin1Char(' ') + chip->text();
    if (!vehicle.isEmpty())
        spoken += QLatin1Char(' ') + vehicle.join(QLatin1Char(' '));
    if (r.hasOvertime()) {
        auto* second = new QHBoxLayout;
        second->setSpacing(4);
        second->addWidget(new IconView(QStringLiteral("more_time"), 14, ColorRole::Warning, row));
        // A start of 18:00, an end of 20:30 and 2.5 hours read "加班 18:00→20:30 · 2.5h". A missing
        // time leaves its side of the arrow empty.
        QString text = QStringLiteral("加班 ") + r.overtimeStart.value_or(QString()) + QStringLiteral("→")
                     + r.overtimeEnd.value_or(QString()) + QStringLiteral(" · ") + reportHours(r.overtimeHours);
        // A non-empty result means that the optional holds a value, so it can be dereferenced
        // below.
        if (!r.overtimeLocation.value_or(QString()).isEmpty())
            text += QStringLiteral(" · ") + *r.overtimeLocation;
        auto* overtime = roleLabel(text, 12, "warning", row);
        overtime->setObjectName(QStringLiteral("detailOvertime"));
        overtime->setWordWrap(true);
        second->addWidget(overtime, 1);
        col->addLayout(second);
        spoken += QLatin1Char(' ') + text;
    }
    row->setAccessibleName(spoken);
    return row;
}

QWidget* reportGroupCard(const AttendanceReportGroup& group, int index, QWidget* parent)
{
    // The number is that of the records, which equals days as long as a person has one record per
    // day.
    const QString daysText = QStringLiteral("%1天出勤").arg(group.records.size());
    auto* card = new ExpandableCard(QStringLiteral("group"), group.name.left(1), group.name, daysText, parent);
    card->setObjectName(QStringLiteral("groupCard_%1").arg(index));
    card->subtitleLabel()->setObjectName(QStringLiteral("groupDays"));
    QString spoken = group.name + QLatin1Char(' ') + daysText;
    // Two overtime days with 5.5 hours in total show as "2天 5.5h"; a group without overtime hours
    // gets no badge.
    if (group.overtimeHours > 0) {
        const QString overtimeText =
            QStringLiteral("%1天 ").arg(group.overtimeDays) + reportHours(group.overtimeHours);
        auto* chip = new QWidget;
        chip->setObjectName(QStringLiteral("groupOvertime"));
        auto* chipLine = new QHBoxLayout(chip);
        chipLine->setContentsMargins(0, 0, 0, 0);
        chipLine->setSpacing(2);
        chipLine->addWidget(new IconView(QStringLiteral("more_time"), 14, ColorRole::Warning, chip));
        auto* pill = new Pill(overtimeText, ColorRole::Warning, Pill::Kind::Tinted, chip);
        pill->setObjectName(QStringLiteral("groupOvertimePill"));
        chipLine->addWidget(pill);
        card->addBadge(chip);
        spoken += QStringLiteral(" 加班 ") + overtimeText;
    }
    card->head()->setAccessibleName(spoken);
    // The detail rows are built together with the card, not when it is opened.
    for (int i = 0; i < group.records.size(); ++i)
        card->details()->addWidget(reportDetailRow(group.records[i], i, card));
    return card;
}

} // namespace

AttendanceReportPage::AttendanceReportPage(const PageContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_store(*ctx.store)
{
    setObjectName(QStringLiteral("attendanceReportPage"));

    auto* bar = new AppBar(QStringLiteral("员工出勤"), ctx.router, this);
    addExportButtons(bar);
    // The frame supplies the filter bar that params() reads, so it has to exist before
    // watchReport() is called below.
    const MonthStaffReportFrame frame = buildMonthStaffReportFrame(this, bar, m_store, QStringLiteral("reportFilterBar"));
    m_filters = frame.filters;
    m_reportView = frame.view;
    connect(m_filters, &MonthStaffFilterBar::changed, this, [this] { watchReport(); });

    // Follows later changes of the sign-in state. The buttons already exist at this point, as the
    // callback walks over their list.
    m_store.watch(authProvider, this, [this] {
        const auto& user = m_store.read(authProvider).state().user;
        for (IconButton* button : m_exportButtons)
            button->setVisible(!(user && user->isDriver()));
    });
    // Applies the same rule to the state at opening. With no user known the buttons are visible;
    // only a user who is a driver hides them.
    const auto& user = m_store.read(authProvider).state().user;
    for (IconButton* button : m_exportButtons)
        button->setVisible(!(user && user->isDriver()));
    watchReport();
}

AttendanceReportParams AttendanceReportPage::params() const
{
    return AttendanceReportParams{m_filters->month(), m_filters->driverId(), m_filters->departmentId()};
}

QList<AttendanceReportGroup> AttendanceReportPage::groupByDriver(const QList<AttendanceRecord>& records)
{
    // QString orders by UTF-16 code unit.
    QMap<QString, AttendanceReportGroup> byName;
    // The name alone is the key, and records without one gather under "未知". Three records with
    // 2.0, 0 and 3.5 overtime hours give a group of three records, 2 overtime days and 5.5 hours.
    for (const AttendanceRecord& r : records) {
        const QString name = r.driverName.value_or(QStringLiteral("未知"));
        // The first record of a name creates an empty group here; later ones add to it through the
        // reference.
        AttendanceReportGroup& group = byName[name];
        group.name = name;
        group.records << r;
        if (r.overtimeHours > 0) {
            ++group.overtimeDays;
            group.overtimeHours += r.overtimeHours;
        }
    }
    // QMap returns its values in key order, which gives the groups their order by name.
    return byName.values();
}

QString AttendanceReportPage::detailDateText(const QString& date)
{
    return TimeFmt::withoutYear(date);
}

ExportBody AttendanceReportPage::exportBody(const AttendanceReportParams& params)
{
    return monthStaffExportBody(params.month, params.driverId, params.departmentId);
}

void AttendanceReportPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

void AttendanceReportPage::addExportButtons(AppBar* bar)
{
    // The order here is the order in which the buttons are added to the bar. The click handler
    // captures the kind by value, because the loop variable is gone by the time of a click.
    for (Export kind : {Export::Attendance, Export::Overtime, Export::BloodPressure}) {
        const ReportExportSpec& spec = reportExportSpec(kind);
        auto* button = new IconButton(spec.icon, spec.color, spec.tooltip, 36, bar);
        button->setObjectName(QStringLiteral("export_%1").arg(int(kind)));
        connect(button, &QAbstractButton::clicked, this, [this, kind] { spawn(this, runExport(kind)); });
        bar->addAction(button);
        m_exportButtons << button;
    }
}

void AttendanceReportPage::watchReport()
{
    // m_watched starts empty and is handed over with the new key on each call, so that the
    // subscription can move from one key to the next.
    watchFamilyMember(m_store, attendanceReportProvider, m_watched, params(), this, [this] { renderReport(); });
    // Draws the new key's present state at once instead of waiting for its next change.
    renderReport();
}

void AttendanceReportPage::renderReport()
{
    // Reads by the filters' current values; each change of the filters runs watchReport() first,
    // so this is also the watched key.
    const auto& q = m_store.read(attendanceReportProvider(params()));
    if (q.isLoading()) {
        m_reportView->showLoading();
        return;
    }
    if (q.hasError()) {
        m_reportView->showError(q.errorMessage(), false);
        return;
    }
    m_reportView->setContent(buildReport(q.value()));
    m_reportView->showData();
}

QWidget* AttendanceReportPage::buildReport(const QList<AttendanceRecord>& records)
{
    // An empty month gets a message in place of the list.
    if (records.isEmpty())
        return monthStaffReportEmpty(QStringLiteral("暂无考勤记录"));
    const ScrollColumn list = monthStaffReportList();
    const QList<AttendanceReportGroup> groups = groupByDriver(records);
    for (int i = 0; i < groups.size(); ++i)
        list.column->addWidget(reportGroupCard(groups[i], i, list.scroll->widget()));
    // The stretch takes up spare height, so a few cards stay at the top at their own height.
    list.column->addStretch(1);
    return list.scroll;
}

QCoro::Task<void> AttendanceReportPage::runExport(Export kind)
{
    // The page may be closed during the download. Until this pointer has been checked, the code
    // after the wait uses only the coroutine's own variables.
    QPointer<AttendanceReportPage> self(this);
    const ReportExportSpec& spec = reportExportSpec(kind);
    const SnackBarOptions shortSnack{.durationMs = kReportSnackMs};
    showSnackBar(this, spec.firstMessage, shortSnack);
    // Taken once, so the request and the file name agree even if the filters change during the
    // download. For "2026-03" the attendance export is named "考勤表_2026-03.xlsx".
    const AttendanceReportParams key = params();
    DownloadService& downloads = m_store.appContext().downloads();
    QString path;
    std::optional<QString> failure;
    try {
        path = co_await downloads.downloadXlsx(spec.path, exportBody(key),
                                               spec.filePrefix + key.month + QStringLiteral(".xlsx"));
    } catch (...) {
        // Only the text is kept here; the message needs the page, whose existence is checked after
        // the try block.
        failure = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    // Without a failure, an empty path means there is no saved location to name, so the message
    // points to the browser's downloads instead.
    if (failure)
        showSnackBar(this, prefixedFailure(QStringLiteral("导出失败: "), *failure), shortSnack);
    else
        showSnackBar(this, path.isEmpty() ? QStringLiteral("导出成功，请检查浏览器下载") : QStringLiteral("已保存: ") + path,
                     shortSnack);
}

#include "moc_attendance_report_page.cpp"
