#include "pages/inspection/attendance_report_page.h"

#include "config/app_theme.h"
#include "config/color_constants.h"
#include "core/app_context.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/spawn.h"
#include "providers/admin_provider.h"
#include "providers/auth_provider.h"
#include "services/download_service.h"
#include "state/store.h"
#include "utils/json_read.h"
#include "widgets/attendance_symbol_chip.h"
#include "widgets/month_picker.h"
#include "widgets/picker_chip.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/card.h"
#include "widgets/ui/elided_label.h"
#include "widgets/ui/icon_button.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/snack_bar.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

// Named, not anonymous: a coroutine frame holds it (GCC's -Wsubobject-linkage in a batch).
namespace attendance_report_detail {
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

QString reportHours(double hours)
{
    return QString::number(hours, 'f', 1) + QLatin1Char('h');
}

// The round gold avatar with the name's first character (none for an empty name).
class ReportAvatar : public QWidget {
public:
    ReportAvatar(const QString& name, QWidget* parent) : QWidget(parent), m_letter(name.left(1))
    {
        setFixedSize(40, 40);
        setObjectName(QStringLiteral("groupAvatar"));
        setProperty("letter", m_letter);
    }
    QString letter() const { return m_letter; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = AppColors::gold();
        fill.setAlphaF(0.15);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(QRectF(rect()));
        p.setPen(AppColors::gold());
        p.setFont(appFont(16, QFont::Bold));
        p.drawText(rect(), Qt::AlignCenter, m_letter);
    }

private:
    QString m_letter;
};

// A group card's head: a click folds or unfolds the rows below it.
class ReportGroupHead : public QAbstractButton {
public:
    explicit ReportGroupHead(QWidget* parent) : QAbstractButton(parent)
    {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!hasFocus())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor ring = AppColors::gold();
        ring.setAlphaF(0.5);
        p.setPen(ring);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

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
    for (const std::optional<QString>& part : {r.plateNumber, r.vehicleType})
        if (part && !part->isEmpty())
            vehicle << *part;
    auto* vehicleLabel = new ElidedLabel(vehicle.join(QLatin1Char(' ')), 1, row);
    vehicleLabel->setObjectName(QStringLiteral("detailVehicle"));
    vehicleLabel->setFont(appFont(12));
    vehicleLabel->setProperty("fg", AppPalette::roleName(ColorRole::Text2));
    vehicleLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    first->addWidget(vehicleLabel, 1);
    col->addLayout(first);

    QString spoken = date->text() + QLatin1Char(' ') + chip->text();
    if (!vehicle.isEmpty())
        spoken += QLatin1Char(' ') + vehicle.join(QLatin1Char(' '));
    if (r.hasOvertime()) {
        auto* second = new QHBoxLayout;
        second->setSpacing(4);
        second->addWidget(new IconView(QStringLiteral("more_time"), 14, ColorRole::Warning, row));
        QString text = QStringLiteral("加班 ") + r.overtimeStart.value_or(QString()) + QStringLiteral("→")
                     + r.overtimeEnd.value_or(QString()) + QStringLiteral(" · ") + reportHours(r.overtimeHours);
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
    Card::Style style;
    style.padding = 12;
    auto* card = new Card(style, parent);
    card->setObjectName(QStringLiteral("groupCard_%1").arg(index));
    card->body()->setSpacing(0);

    auto* head = new ReportGroupHead(card);
    head->setObjectName(QStringLiteral("groupHead"));
    auto* line = new QHBoxLayout(head);
    line->setContentsMargins(4, 4, 4, 4);
    line->setSpacing(12);
    line->addWidget(new ReportAvatar(group.name, head));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = roleLabel(group.name, 15, "text", head, QFont::DemiBold);
    name->setObjectName(QStringLiteral("groupName"));
    texts->addWidget(name);
    const QString daysText = QStringLiteral("%1天出勤").arg(group.records.size());
    auto* days = roleLabel(daysText, 12, "text2", head);
    days->setObjectName(QStringLiteral("groupDays"));
    texts->addWidget(days);
    line->addLayout(texts, 1);
    QString spoken = group.name + QLatin1Char(' ') + daysText;
    if (group.overtimeHours > 0) {
        const QString overtimeText =
            QStringLiteral("%1天 ").arg(group.overtimeDays) + reportHours(group.overtimeHours);
        auto* chip = new QWidget(head);
        chip->setObjectName(QStringLiteral("groupOvertime"));
        auto* chipLine = new QHBoxLayout(chip);
        chipLine->setContentsMargins(0, 0, 0, 0);
        chipLine->setSpacing(2);
        chipLine->addWidget(new IconView(QStringLiteral("more_time"), 14, ColorRole::Warning, chip));
        auto* pill = new Pill(overtimeText, ColorRole::Warning, Pill::Kind::Tinted, chip);
        pill->setObjectName(QStringLiteral("groupOvertimePill"));
        chipLine->addWidget(pill);
        line->addWidget(chip, 0, Qt::AlignVCenter);
        spoken += QStringLiteral(" 加班 ") + overtimeText;
    }
    auto* arrow = new IconView(QStringLiteral("expand_more"), 22, ColorRole::Text2, head);
    line->addWidget(arrow, 0, Qt::AlignVCenter);
    head->setAccessibleName(spoken);
    card->body()->addWidget(head);

    auto* details = new QWidget(card);
    details->setObjectName(QStringLiteral("groupDetails"));
    auto* rows = new QVBoxLayout(details);
    rows->setContentsMargins(4, 8, 4, 0);
    rows->setSpacing(0);
    for (int i = 0; i < group.records.size(); ++i)
        rows->addWidget(reportDetailRow(group.records[i], i, details));
    details->setVisible(false);
    card->body()->addWidget(details);
    QObject::connect(head, &QAbstractButton::toggled, card, [details, arrow](bool open) {
        details->setVisible(open);
        arrow->setIconName(open ? QStringLiteral("expand_less") : QStringLiteral("expand_more"));
    });
    return card;
}

// A filter's place: a spinner while its list loads, "加载失败" when it failed, else the box.
template<class T, class Label>
void fillReportFilter(QStackedWidget* stack, QComboBox* box, const QueryState<QList<T>>& q, const QString& allText,
                      std::optional<qint64> chosen, Label label)
{
    if (q.isLoading()) {
        stack->setCurrentIndex(0);
        return;
    }
    if (q.hasError()) {
        stack->setCurrentIndex(1);
        return;
    }
    const QSignalBlocker block(box);
    box->clear();
    box->addItem(allText);
    for (const T& item : q.value())
        box->addItem(label(item), QVariant::fromValue(item.id));
    const int index = chosen ? box->findData(QVariant::fromValue(*chosen)) : 0;
    box->setCurrentIndex(index < 0 ? 0 : index);
    stack->setCurrentIndex(2);
}

} // namespace

AttendanceReportPage::AttendanceReportPage(const PageContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_store(*ctx.store)
{
    setObjectName(QStringLiteral("attendanceReportPage"));
    m_month = monthText(Clock::now().date());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new AppBar(QStringLiteral("员工出勤"), ctx.router, this);
    addExportButtons(bar);
    column->addWidget(bar);
    column->addWidget(buildFilterBar());
    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setProperty("bg", QStringLiteral("border"));
    divider->setAttribute(Qt::WA_StyledBackground);
    column->addWidget(divider);
    m_reportView = new AsyncView(nullptr, this);
    m_reportView->setObjectName(QStringLiteral("reportView"));
    column->addWidget(m_reportView, 1);
    orderTabByLayout(this);

    m_store.watch(departmentsProvider, this, [this] { renderFilters(); });
    m_store.watch(driverListProvider, this, [this] { renderFilters(); });
    m_store.watch(authProvider, this, [this] {
        const auto& user = m_store.read(authProvider).state().user;
        for (IconButton* button : m_exportButtons)
            button->setVisible(!(user && user->isDriver()));
    });
    const auto& user = m_store.read(authProvider).state().user;
    for (IconButton* button : m_exportButtons)
        button->setVisible(!(user && user->isDriver()));
    renderFilters();
    watchReport();
}

AttendanceReportParams AttendanceReportPage::params() const
{
    return AttendanceReportParams{m_month, m_driverId, m_departmentId};
}

QList<AttendanceReportGroup> AttendanceReportPage::groupByDriver(const QList<AttendanceRecord>& records)
{
    // QString orders by UTF-16 code unit.
    QMap<QString, AttendanceReportGroup> byName;
    for (const AttendanceRecord& r : records) {
        const QString name = r.driverName.value_or(QStringLiteral("未知"));
        AttendanceReportGroup& group = byName[name];
        group.name = name;
        group.records << r;
        if (r.overtimeHours > 0) {
            ++group.overtimeDays;
            group.overtimeHours += r.overtimeHours;
        }
    }
    return byName.values();
}

QString AttendanceReportPage::detailDateText(const QString& date)
{
    return date.size() >= 10 ? date.mid(5) : date;
}

Json AttendanceReportPage::exportBody(const AttendanceReportParams& params)
{
    Json body = Json::object();
    body["month"] = jr::utf8(params.month);
    if (params.driverId)
        body["driver_id"] = *params.driverId;
    if (params.departmentId)
        body["department_id"] = *params.departmentId;
    return body;
}

void AttendanceReportPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

void AttendanceReportPage::addExportButtons(AppBar* bar)
{
    for (Export kind : {Export::Attendance, Export::Overtime, Export::BloodPressure}) {
        const ReportExportSpec& spec = reportExportSpec(kind);
        auto* button = new IconButton(spec.icon, spec.color, spec.tooltip, 36, bar);
        button->setObjectName(QStringLiteral("export_%1").arg(int(kind)));
        connect(button, &QAbstractButton::clicked, this, [this, kind] { spawn(this, runExport(kind)); });
        bar->addAction(button);
        m_exportButtons << button;
    }
}

QWidget* AttendanceReportPage::buildFilterBar()
{
    auto* filterBar = new QWidget(this);
    filterBar->setObjectName(QStringLiteral("reportFilterBar"));
    filterBar->setProperty("bg", QStringLiteral("surface"));
    filterBar->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(filterBar);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);

    m_monthChip = new PickerChip(QStringLiteral("calendar_today"), m_month, filterBar);
    m_monthChip->setObjectName(QStringLiteral("monthChip"));
    m_monthChip->setCaption(QStringLiteral("月份"));
    m_monthChip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    connect(m_monthChip, &QAbstractButton::clicked, this, [this] { spawn(this, pickMonth()); });
    row->addWidget(m_monthChip, 1);

    auto addFilter = [this, filterBar, row](const QString& name, const QString& accessible, QStackedWidget*& stack,
                                            QComboBox*& box, std::optional<qint64> AttendanceReportPage::*chosen) {
        stack = new QStackedWidget(filterBar);
        stack->setObjectName(name + QStringLiteral("Filter"));
        stack->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        auto* busyHolder = new QWidget(stack);
        auto* busyLine = new QHBoxLayout(busyHolder);
        busyLine->setContentsMargins(0, 0, 0, 0);
        auto* busy = new BusyIndicator(18, busyHolder);
        busy->setAccessibleName(accessible + QStringLiteral("加载中"));
        busyLine->addWidget(busy, 0, Qt::AlignCenter);
        stack->addWidget(busyHolder);
        auto* failed = roleLabel(QStringLiteral("加载失败"), 13, "danger", stack);
        failed->setObjectName(name + QStringLiteral("Failed"));
        failed->setAlignment(Qt::AlignCenter);
        stack->addWidget(failed);
        box = new QComboBox(stack);
        box->setObjectName(name + QStringLiteral("Box"));
        box->setAccessibleName(accessible);
        box->setMinimumHeight(36);
        stack->addWidget(box);
        addUnseenLabel(box, accessible);
        QComboBox* self = box;
        connect(box, &QComboBox::activated, this, [this, self, chosen](int index) {
            const QVariant id = self->itemData(index);
            this->*chosen = id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
            watchReport();
        });
        row->addWidget(stack, 1);
    };
    addFilter(QStringLiteral("department"), QStringLiteral("归属部门"), m_departmentStack, m_departmentBox,
              &AttendanceReportPage::m_departmentId);
    addFilter(QStringLiteral("driver"), QStringLiteral("驾驶员"), m_driverStack, m_driverBox,
              &AttendanceReportPage::m_driverId);
    return filterBar;
}

void AttendanceReportPage::renderFilters()
{
    fillReportFilter(m_departmentStack, m_departmentBox, m_store.read(departmentsProvider),
                     QStringLiteral("全部归属部门"), m_departmentId, [](const Department& d) { return d.name; });
    fillReportFilter(m_driverStack, m_driverBox, m_store.read(driverListProvider), QStringLiteral("全部驾驶员"),
                     m_driverId, [](const AdminUser& u) { return u.name; });
}

void AttendanceReportPage::watchReport()
{
    const AttendanceReportParams key = params();
    if (m_watched && *m_watched != key)
        m_store.unwatch(attendanceReportProvider(*m_watched), this);
    if (!m_watched || *m_watched != key) {
        m_watched = key;
        m_store.watch(attendanceReportProvider(key), this, [this] { renderReport(); });
    }
    m_monthChip->setChipText(m_month);
    renderReport();
}

void AttendanceReportPage::renderReport()
{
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
    if (records.isEmpty()) {
        auto* empty = roleLabel(QStringLiteral("暂无考勤记录"), 14, "text2", nullptr);
        empty->setObjectName(QStringLiteral("reportEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        return empty;
    }
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("reportScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setProperty("transparentViewport", true);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(8);
    const QList<AttendanceReportGroup> groups = groupByDriver(records);
    for (int i = 0; i < groups.size(); ++i)
        col->addWidget(reportGroupCard(groups[i], i, content));
    col->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

QCoro::Task<void> AttendanceReportPage::pickMonth()
{
    QPointer<AttendanceReportPage> self(this);
    const std::optional<QString> picked = co_await showMonthPicker(this, monthStartOf(m_month));
    if (!self || !picked)
        co_return;
    m_month = *picked;
    watchReport();
}

QCoro::Task<void> AttendanceReportPage::runExport(Export kind)
{
    QPointer<AttendanceReportPage> self(this);
    const ReportExportSpec& spec = reportExportSpec(kind);
    const SnackBarOptions shortSnack{.durationMs = kReportSnackMs};
    showSnackBar(this, spec.firstMessage, shortSnack);
    const AttendanceReportParams key = params();
    DownloadService& downloads = m_store.appContext().downloads();
    QString path;
    std::optional<QString> failure;
    try {
        path = co_await downloads.downloadXlsx(spec.path, exportBody(key),
                                               spec.filePrefix + key.month + QStringLiteral(".xlsx"));
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure)
        showSnackBar(this, AsyncView::prefixed(QStringLiteral("导出失败: "), *failure), shortSnack);
    else
        showSnackBar(this, path.isEmpty() ? QStringLiteral("导出成功，请检查浏览器下载") : QStringLiteral("已保存: ") + path,
                     shortSnack);
}

#include "moc_attendance_report_page.cpp"
