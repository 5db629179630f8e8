#include "pages/home/widgets/export_drawer_group.h"
#include "widgets/ui/overlay_host.h"

#include "theme/app_palette.h"
#include "theme/app_theme.h"
#include "services/app_context.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/spawn.h"
#include "providers/hazard_provider.h"
#include "providers/ledger_provider.h"
#include "services/download_service.h"
#include "services/export_helper.h"
#include "services/ledger_service.h"
#include "state/store.h"
#include "utils/time_fmt.h"
#include "widgets/date_range_picker.h"
#include "widgets/date_time_picker.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/expansion_tile.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/snack_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A workbook's filter: its keys and texts, in the order sent.

// What an entry does when tapped.
enum class ExportFlow {
    RangeXlsx,     // asks a range; the base name gets the range's suffix
    FixedXlsx,     // asks nothing; the body is {}
    RestockYear,   // asks a year
    DailyReport,   // asks a work class
    LedgerMonthly, // asks a range; the ledger's monthly CSV, month by month
    LedgerAnnual,  // asks a year; the ledger's annual CSV
    Hazards,       // asks a range; a CSV built here from the hazard list
};

struct ExportEntry {
    const char16_t* caption;
    const char16_t* label;
    bool safety; // also for a safety officer
    ExportFlow flow;
    const char16_t* path = nullptr;
    const char16_t* fileName = nullptr; // the base name, or the whole name of a fixed export
    const char* objectName = nullptr;
};

// In display order; a caption heads the entries that follow it.
const ExportEntry kExportEntries[] = {
    {u"维修导出", u"维修工单导出", false, ExportFlow::RangeXlsx, u"/admin/export-orders-xlsx", u"维修工单导出", "exportOrders"},
    {u"维修导出", u"维修成本导出", false, ExportFlow::RangeXlsx, u"/admin/export-cost-xlsx", u"维修成本导出", "exportCost"},
    {u"点检考勤导出", u"考勤导出", true, ExportFlow::RangeXlsx, u"/inspection/export-attendance-xlsx", u"考勤表",
     "exportAttendance"},
    {u"点检考勤导出", u"加班导出", false, ExportFlow::RangeXlsx, u"/inspection/export-overtime-xlsx", u"加班统计",
     "exportOvertime"},
    {u"点检考勤导出", u"人员工时导出", false, ExportFlow::RangeXlsx, u"/inspection/export-workhours-xlsx", u"人员工时",
     "exportWorkHours"},
    {u"点检考勤导出", u"车辆工时导出", false, ExportFlow::RangeXlsx, u"/inspection/export-vehicle-work-stats-xlsx",
     u"车辆工时统计", "exportVehicleWorkStats"},
    {u"点检考勤导出", u"血压导出", true, ExportFlow::RangeXlsx, u"/inspection/export-blood-pressure-xlsx", u"血压记录",
     "exportBloodPressure"},
    {u"配件导出", u"配件领用导出", false, ExportFlow::RangeXlsx, u"/inspection/export-parts-xlsx", u"配件领用导出",
     "exportParts"},
    {u"配件导出", u"配件入库导出", false, ExportFlow::RestockYear, u"/inspection/export-parts-restock-xlsx", nullptr,
     "exportPartsRestock"},
    {u"配件导出", u"配件库存导出", false, ExportFlow::FixedXlsx, u"/inspection/export-parts-inventory-xlsx",
     u"配件库存导出.xlsx", "exportPartsInventory"},
    {u"派车导出", u"派车明细导出", false, ExportFlow::RangeXlsx, u"/machinery/export-xlsx", u"派车明细导出",
     "exportDispatch"},
    {u"派车导出", u"派车日报（重机班组）", false, ExportFlow::DailyReport, u"/machinery/export-daily-xlsx", nullptr,
     "exportDispatchDaily"},
    {u"保养导出", u"保养记录导出", false, ExportFlow::FixedXlsx, u"/maintenance/export-xlsx", u"保养记录导出.xlsx",
     "exportMaintenance"},
    {u"核算导出", u"月度核算导出", false, ExportFlow::LedgerMonthly, nullptr, nullptr, "exportLedgerMonthly"},
    {u"核算导出", u"年度核算导出", false, ExportFlow::LedgerAnnual, nullptr, nullptr, "exportLedgerAnnual"},
    {u"其他导出", u"值班报备导出", false, ExportFlow::RangeXlsx, u"/duty/export", u"值班报备导出", "exportDuty"},
    {u"其他导出", u"隐患导出", false, ExportFlow::Hazards, nullptr, nullptr, "exportHazards"},
    {u"其他导出", u"车辆档案导出", false, ExportFlow::FixedXlsx, u"/vehicle-archives/export-xlsx", u"车辆档案导出.xlsx",
     "exportVehicleArchives"},
};

QString exportText(const char16_t* text)
{
    return text ? QString::fromUtf16(text) : QString();
}

const QDate kExportFirstDay(2020, 1, 1);

// The answer of the range question: both dates for a chosen range, neither for the default.
struct ExportRange {
    std::optional<QString> from; // "yyyy-MM-dd"
    std::optional<QString> to;

    bool chosen() const { return from && to; }
    // "_20240301-20240331"; empty for the default range.
    QString suffix() const
    {
        if (!chosen())
            return {};
        return u'_' + QString(*from).remove(u'-') + u'-' + QString(*to).remove(u'-');
    }
    // The filter of a workbook: both dates for a chosen range, nothing for the default.
    ExportBody fields() const
    {
        ExportBody body;
        if (chosen())
            body.text("date_from", from).text("date_to", to);
        return body;
    }
};

// How a flow ended; the outcome is shown only when it saved a file or failed.
enum class ExportEnd { Cancelled, Saved, NothingToSave };

// A text button in a palette role, for the section's dialogs.
QPushButton* exportDialogButton(ModalDialog* dialog, const QString& text, const QVariant& answer, const char* role,
                                const char* objectName)
{
    QPushButton* button = dialog->addButton(text, answer, DialogButton::Text);
    button->setProperty("fg", QString::fromLatin1(role));
    button->setObjectName(QString::fromLatin1(objectName));
    button->setAccessibleName(text);
    return button;
}

// The range question: "默认范围" or a range from the picker; nothing when either is dismissed.
// The picker opens only while the section is still there.
QCoro::Task<std::optional<ExportRange>> askExportRange(QPointer<ExportDrawerGroup> self, QString title)
{
    auto* dialog = new ModalDialog(title);
    dialog->setObjectName(QStringLiteral("exportRangeDialog"));
    dialog->addMessage(QStringLiteral("选择导出范围"));
    exportDialogButton(dialog, QStringLiteral("默认范围"), QStringLiteral("default"), "text2", "exportRangeDefault");
    exportDialogButton(dialog, QStringLiteral("按日期范围"), QStringLiteral("pick"), "gold", "exportRangePick");
    dialog->setNoDefaultButton(); // two ways on, neither of them the one Enter should pick
    const std::optional<QVariant> answer = co_await showOverlay(self, dialog);
    if (!answer)
        co_return std::nullopt;
    if (answer->toString() == u"default") {
        const ExportRange defaultRange;
        co_return defaultRange;
    }
    if (!self)
        co_return std::nullopt;
    const QDateTime now = Clock::now();
    DateRangePickerOptions options(kExportFirstDay, now.date());
    options.initial = DateRange{now.addSecs(-2592000).date(), now.date()};
    options.confirmText = QStringLiteral("导出");
    const std::optional<DateRange> range = co_await showDateRangePicker(self, options);
    if (!range)
        co_return std::nullopt;
    ExportRange chosen;
    chosen.from = range->start.toString(Qt::ISODate);
    chosen.to = range->end.toString(Qt::ISODate);
    co_return chosen;
}

// A year from the picker in year view, as "yyyy"; nothing when cancelled.
QCoro::Task<std::optional<QString>> askExportYear(QPointer<ExportDrawerGroup> self, QString helpText)
{
    const QDate today = Clock::now().date();
    const std::optional<QDate> picked =
        co_await showDatePicker(self, today, kExportFirstDay, today, helpText, DatePickerView::Years);
    if (!picked)
        co_return std::nullopt;
    co_return QStringLiteral("%1").arg(picked->year(), 4, 10, QLatin1Char('0'));
}

// "1" or "2"; nothing when dismissed.
QCoro::Task<std::optional<QString>> askExportWorkClass(QPointer<ExportDrawerGroup> self)
{
    auto* dialog = new ModalDialog(QStringLiteral("选择班组"));
    dialog->setObjectName(QStringLiteral("exportWorkClassDialog"));
    exportDialogButton(dialog, QStringLiteral("重机一班"), QStringLiteral("1"), "gold", "exportWorkClass1");
    exportDialogButton(dialog, QStringLiteral("重机二班"), QStringLiteral("2"), "gold", "exportWorkClass2");
    dialog->setNoDefaultButton(); // a choice between equals
    const std::optional<QVariant> answer = co_await showOverlay(self, dialog);
    if (!answer)
        co_return std::nullopt;
    co_return answer->toString();
}

// Saves client-built text; a file that could not be written is a failure.
QCoro::Task<void> saveExportText(AppContext* app, QString text, QString fileName)
{
    const std::optional<QString> saved = co_await downloadTextFile(app->fileSaver().get(), text, fileName);
    if (!saved)
        throw AppError(QStringLiteral("文件保存失败"));
}

QCoro::Task<void> saveExportXlsx(AppContext* app, QString path, ExportBody fields, QString fileName)
{
    (void)co_await app->downloads().downloadXlsx(path, std::move(fields), fileName, false);
}

// The months from `from`'s to `to`'s, both included, as "yyyy-MM".
QStringList exportMonths(QDate from, QDate to)
{
    QStringList months;
    for (QDate day = from; day.isValid() && day <= to; day = QDate(day.year(), day.month(), 1).addMonths(1))
        months << day.toString(QStringLiteral("yyyy-MM"));
    return months;
}

// The progress of the month-by-month export, in a dialog whose "取消" (or Esc) stops it after
// the month on its way; nothing is saved then.
class ExportProgress {
public:
    ExportProgress(QPointer<QWidget> host, int total) : m_total(total), m_cancelled(std::make_shared<bool>(false))
    {
        if (!host)
            return;
        auto* dialog = new ModalDialog(QStringLiteral("月度核算导出"));
        dialog->setObjectName(QStringLiteral("exportProgressDialog"));
        dialog->setBarrierDismissible(false);
        m_label = dialog->addMessage(text(0));
        m_label->setObjectName(QStringLiteral("exportProgressText"));
        QPushButton* cancel = dialog->addButton(QStringLiteral("取消"), QVariant(false));
        cancel->setObjectName(QStringLiteral("exportProgressCancel"));
        dialog->setNoDefaultButton(); // a stray Enter does not stop the export
        std::shared_ptr<bool> cancelled = m_cancelled;
        // Closed before the export finished it: the user stopped it.
        m_closed = QObject::connect(dialog, &OverlayEntry::closed, dialog, [cancelled] { *cancelled = true; });
        m_dialog = dialog;
        spawn(nullptr, showOverlay(host, dialog));
    }
    ~ExportProgress()
    {
        QObject::disconnect(m_closed);
        if (m_dialog)
            m_dialog->finish(true);
    }
    ExportProgress(const ExportProgress&) = delete;
    ExportProgress& operator=(const ExportProgress&) = delete;

    void setDone(int done)
    {
        if (m_label)
            m_label->setText(text(done));
    }
    bool cancelled() const { return *m_cancelled; }

private:
    QString text(int done) const { return QStringLiteral("正在导出 %1/%2 个月…").arg(done).arg(m_total); }

    int m_total;
    std::shared_ptr<bool> m_cancelled;
    QPointer<ModalDialog> m_dialog;
    QPointer<QLabel> m_label;
    QMetaObject::Connection m_closed;
};

// The month-by-month ledger CSV: one request at a time, with its progress on screen; every text
// after the first loses its header line.
QCoro::Task<ExportEnd> exportLedgerMonthly(QPointer<ExportDrawerGroup> self, Store* store, ExportRange range)
{
    AppContext* app = &store->appContext();
    if (!range.chosen()) {
        LedgerService service = store->read(ledgerServiceProvider);
        const QString text = co_await service.exportMonthlyCsv(std::nullopt);
        co_await saveExportText(app, text, QStringLiteral("单车核算月度清单_全部.csv"));
        co_return ExportEnd::Saved;
    }
    const QStringList months =
        exportMonths(QDate::fromString(*range.from, Qt::ISODate), QDate::fromString(*range.to, Qt::ISODate));
    ExportProgress progress(QPointer<QWidget>(self.data()), int(months.size()));
    QStringList parts;
    for (const QString& month : months) {
        LedgerService service = store->read(ledgerServiceProvider);
        const QString text = co_await service.exportMonthlyCsv(month);
        if (progress.cancelled())
            co_return ExportEnd::Cancelled;
        if (parts.isEmpty()) {
            parts << text;
        } else {
            const qsizetype lineEnd = text.indexOf(u'\n');
            parts << (lineEnd < 0 ? QString() : text.mid(lineEnd + 1));
        }
        progress.setDone(int(parts.size()));
    }
    co_await saveExportText(app, parts.join(u'\n'),
                            QStringLiteral("单车核算月度清单%1.csv").arg(range.suffix()));
    co_return ExportEnd::Saved;
}

// One quoted CSV cell.
QString exportCsvCell(const QString& value)
{
    return u'"' + csvSafe(value) + u'"';
}

// The hazard table as CSV, its columns in the answer's order, the server's times shown as local
// times; nothing for an empty list.
std::optional<QString> exportHazardCsv(const HazardExportTable& table)
{
    if (table.rows.isEmpty())
        return std::nullopt;
    QStringList header;
    for (const QString& column : table.columns)
        header << exportCsvCell(column);
    QStringList lines{header.join(u',')};
    for (const QStringList& row : table.rows) {
        QStringList cells;
        for (qsizetype i = 0; i < row.size(); ++i) {
            QString text = row[i];
            const QString& column = table.columns[i];
            if ((column == u"created_at" || column == u"updated_at") && !text.isEmpty())
                text = TimeFmt::displayUtc(text, true);
            cells << exportCsvCell(text);
        }
        lines << cells.join(u',');
    }
    return lines.join(u'\n');
}

QCoro::Task<ExportEnd> exportHazardList(Store* store, ExportRange range)
{
    AppContext* app = &store->appContext();
    HazardService service = store->read(hazardServiceProvider);
    std::optional<QString> from;
    std::optional<QString> to;
    if (range.chosen()) {
        from = range.from;
        to = range.to;
    }
    QCoro::Task<HazardExportTable> request = service.exportHazards(from, to);
    const HazardExportTable table = co_await std::move(request);
    const std::optional<QString> csv = exportHazardCsv(table);
    if (!csv)
        co_return ExportEnd::NothingToSave;
    co_await saveExportText(app, *csv, QStringLiteral("隐患清单%1.csv").arg(range.suffix()));
    co_return ExportEnd::Saved;
}

// Asks what the entry needs, then fetches and saves. Throws on failure.
QCoro::Task<ExportEnd> runExportFlow(QPointer<ExportDrawerGroup> self, Store* store, const ExportEntry* entry)
{
    AppContext* app = &store->appContext();
    const QString label = exportText(entry->label);
    const QString path = exportText(entry->path);
    switch (entry->flow) {
    case ExportFlow::RangeXlsx: {
        const std::optional<ExportRange> range = co_await askExportRange(self, label);
        if (!range)
            co_return ExportEnd::Cancelled;
        co_await saveExportXlsx(app, path, range->fields(),
                                exportText(entry->fileName) + range->suffix() + QStringLiteral(".xlsx"));
        co_return ExportEnd::Saved;
    }
    case ExportFlow::FixedXlsx:
        co_await saveExportXlsx(app, path, ExportBody(), exportText(entry->fileName));
        co_return ExportEnd::Saved;
    case ExportFlow::RestockYear: {
        const std::optional<QString> year = co_await askExportYear(self, QStringLiteral("选择入库年份"));
        if (!year)
            co_return ExportEnd::Cancelled;
        ExportBody fields;
        fields.text("year", year); // a text, not a number
        co_await saveExportXlsx(app, path, std::move(fields), QStringLiteral("配件入库记录_%1.xlsx").arg(*year));
        co_return ExportEnd::Saved;
    }
    case ExportFlow::DailyReport: {
        const std::optional<QString> workClass = co_await askExportWorkClass(self);
        if (!workClass)
            co_return ExportEnd::Cancelled;
        ExportBody fields;
        fields.text("work_class", workClass);
        const QString crew = *workClass == u"2" ? QStringLiteral("二") : QStringLiteral("一");
        co_await saveExportXlsx(app, path, std::move(fields), QStringLiteral("派车日报_重机%1班.xlsx").arg(crew));
        co_return ExportEnd::Saved;
    }
    case ExportFlow::LedgerMonthly: {
        const std::optional<ExportRange> range = co_await askExportRange(self, label);
        if (!range)
            co_return ExportEnd::Cancelled;
        co_return co_await exportLedgerMonthly(self, store, *range);
    }
    case ExportFlow::LedgerAnnual: {
        const std::optional<QString> year = co_await askExportYear(self, QStringLiteral("选择年度"));
        if (!year)
            co_return ExportEnd::Cancelled;
        LedgerService service = store->read(ledgerServiceProvider);
        const QString text = co_await service.exportAnnualCsv(*year);
        co_await saveExportText(app, text, QStringLiteral("单车核算年度汇总_%1.csv").arg(*year));
        co_return ExportEnd::Saved;
    }
    case ExportFlow::Hazards: {
        const std::optional<ExportRange> range = co_await askExportRange(self, label);
        if (!range)
            co_return ExportEnd::Cancelled;
        co_return co_await exportHazardList(store, *range);
    }
    }
    co_return ExportEnd::Cancelled;
}

// One entry's flow from the tap to its snack bar. The outcome reaches the window also when the
// drawer closed meanwhile: a file saved unseen is a file the user goes looking for.
QCoro::Task<void> runExportEntry(QPointer<ExportDrawerGroup> self, Store* store, const ExportEntry* entry)
{
    const QPointer<QWidget> window(self ? self->window() : nullptr);
    ExportEnd end = ExportEnd::Cancelled;
    std::optional<QString> failure;
    try {
        end = co_await runExportFlow(self, store, entry);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    QWidget* shownIn = self ? static_cast<QWidget*>(self) : window.data();
    if (!shownIn)
        co_return;
    if (failure)
        showColoredSnackBar(shownIn, prefixedFailure(QStringLiteral("导出失败: "), *failure), PaletteColor(ColorRole::Danger));
    else if (end == ExportEnd::Saved)
        showColoredSnackBar(shownIn, QStringLiteral("导出成功"), PaletteColor(ColorRole::Success));
    else if (end == ExportEnd::NothingToSave)
        showSnackBar(shownIn, QStringLiteral("暂无隐患数据"));
}

// A compact row of the section: the label indented under the section's title.
class ExportEntryRow : public QPushButton {
public:
    ExportEntryRow(const QString& label, QWidget* parent) : QPushButton(label, parent)
    {
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFlat(true);
        setAttribute(Qt::WA_Hover);
        setMinimumHeight(36);
    }
    QSize sizeHint() const override { return QSize(240, 36); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (isDown() || underMouse() || hasFocus()) {
            QColor wash = AppColors::text();
            wash.setAlphaF(isDown() ? 0.12 : 0.06);
            p.fillRect(rect(), wash);
        }
        p.setPen(AppColors::text());
        p.setFont(appFont(14));
        p.drawText(rect().adjusted(kIndent, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    static constexpr int kIndent = 56;
};

} // namespace

bool ExportDrawerGroup::hasFullExports(const User& user)
{
    return user.isAdmin() || user.role == u"leader" || user.role == u"dept_leader" || user.role == u"dispatcher";
}

bool ExportDrawerGroup::hasSafetyExports(const User& user)
{
    return user.isSafetyOfficer();
}

ExportDrawerGroup::ExportDrawerGroup(const PageContext& ctx, const User& user, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_user(user)
{
    setObjectName(QStringLiteral("exportDrawerGroup"));
    const bool full = hasFullExports(user);
    if (!full && !hasSafetyExports(user)) {
        setFixedSize(0, 0);
        hide();
        return;
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("exportDrawerDivider"));
    divider->setFixedHeight(1);
    divider->setProperty("bg", QStringLiteral("border"));
    column->addWidget(divider);

    m_tile = new ExpansionTile(this);
    m_tile->setObjectName(QStringLiteral("exportDrawerTile"));
    const QString title = QStringLiteral("数据导出");
    ExpansionHeader* header = m_tile->header();
    header->setObjectName(QStringLiteral("exportDrawerToggle"));
    header->setAccessibleName(title);
    header->row()->setContentsMargins(16, 8, 12, 8);
    header->row()->setSpacing(20);
    header->addWidget(new IconView(QStringLiteral("download"), 20, ColorRole::Gold, header));
    header->addWidget(roleLabel(title, 14, "text", header), 1);
    column->addWidget(m_tile);

    QString caption;
    for (const ExportEntry& entry : kExportEntries) {
        if (!full && !entry.safety)
            continue;
        QWidget* body = m_tile->bodyWidget();
        if (exportText(entry.caption) != caption) {
            caption = exportText(entry.caption);
            QLabel* label = roleLabel(caption, 12, "text2", body);
            label->setObjectName(QStringLiteral("exportCaption"));
            label->setAccessibleName(caption);
            label->setContentsMargins(40, 8, 8, 2);
            m_tile->body()->addWidget(label);
            m_rows << label;
        }
        auto* row = new ExportEntryRow(exportText(entry.label), body);
        row->setObjectName(QString::fromLatin1(entry.objectName));
        connect(row, &QPushButton::clicked, this, [this, e = &entry] {
            if (m_ctx.store)
                spawn(nullptr, runExportEntry(QPointer<ExportDrawerGroup>(this), m_ctx.store, e));
        });
        m_tile->body()->addWidget(row);
        m_rows << row;
    }
}

#include "moc_export_drawer_group.cpp"
