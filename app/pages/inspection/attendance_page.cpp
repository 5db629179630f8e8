#include "pages/inspection/attendance_page.h"

#include "config/app_theme.h"
#include "config/color_constants.h"
#include "core/app_context.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/spawn.h"
#include "providers/inspection_provider.h"
#include "services/api_response.h"
#include "services/inspection_service.h"
#include "services/vehicle_archive_service.h"
#include "state/store.h"
#include "widgets/attendance_symbol_chip.h"
#include "widgets/date_time_picker.h"
#include "widgets/month_picker.h"
#include "widgets/picker_chip.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/elided_label.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/notice_box.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/snack_bar.h"

#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace {

constexpr int kHistoryDateWidth = 96;
constexpr int kHistoryPeriodWidth = 124;
constexpr int kHistoryHoursWidth = 64;

QLabel* attendanceLabel(const QString& text, QWidget* parent, ColorRole role = ColorRole::Text, int px = 14,
                        int weight = QFont::Normal)
{
    auto* label = new QLabel(text, parent);
    label->setFont(appFont(px, weight));
    label->setProperty("fg", AppPalette::roleName(role));
    return label;
}

QString attendanceToday()
{
    return Clock::now().date().toString(QStringLiteral("yyyy-MM-dd"));
}

// A read-only time input: a click, Enter or Space opens the picker; typing does nothing. The
// clock icon is painted with the palette of the moment.
class AttendanceTimeField : public QLineEdit {
public:
    AttendanceTimeField(std::function<void()> open, QWidget* parent) : QLineEdit(parent), m_open(std::move(open))
    {
        setReadOnly(true);
        setPlaceholderText(QStringLiteral("HH:MM"));
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(40);
        setTextMargins(0, 0, 26, 0);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton) {
            event->accept();
            m_open();
            return;
        }
        QLineEdit::mousePressEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
            event->accept();
            m_open();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent* event) override
    {
        QLineEdit::paintEvent(event);
        QPainter p(this);
        AppIcons::paint(p, QRectF(width() - 28, (height() - 18) / 2.0, 18, 18), QStringLiteral("access_time"),
                        AppColors::text2());
    }

private:
    std::function<void()> m_open;
};

// One history row; today's is tinted gold.
class AttendanceHistoryRow : public QWidget {
public:
    AttendanceHistoryRow(bool today, QWidget* parent) : QWidget(parent), m_today(today)
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 6, 8, 6);
        layout->setSpacing(8);
    }
    QHBoxLayout* row() const { return static_cast<QHBoxLayout*>(layout()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_today) {
            QColor fill = AppColors::gold();
            fill.setAlphaF(0.08);
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(QRectF(rect()), 6, 6);
        } else {
            QColor line = AppColors::border();
            line.setAlphaF(0.4);
            p.setPen(line);
            p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
        }
    }

private:
    bool m_today;
};

// Makes `value` the combo's current entry; a value the entries lack (a record's symbol the
// table does not know, a type or number the vehicle list has not, or not yet) is added so the
// user sees what is chosen. `keepEmpty`: the empty value is an entry of its own.
void attendanceSelect(QComboBox* box, const QString& value, bool keepEmpty)
{
    int index = value.isEmpty() && !keepEmpty ? -1 : box->findData(value);
    if (index < 0 && (!value.isEmpty() || keepEmpty)) {
        box->addItem(value, value);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

// A cell of fixed width (0: takes the rest of the row).
void addAttendanceCell(QHBoxLayout* row, QWidget* cell, int width)
{
    if (width > 0) {
        cell->setFixedWidth(width);
        row->addWidget(cell);
    } else {
        row->addWidget(cell, 1);
    }
}

} // namespace

AttendancePage::AttendancePage(const PageContext& ctx, bool isOvertime, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_store(*ctx.store), m_isOvertime(isOvertime)
{
    setObjectName(isOvertime ? QStringLiteral("overtimePage") : QStringLiteral("attendancePage"));
    m_historyMonth = Clock::now().date().toString(QStringLiteral("yyyy-MM"));
    buildSkeleton();
    renderSymbol();
    renderVehicleTypes();
    renderVehicleNumbers();
    renderSubmit();
    watchHistory();
    // After the first frame; neither load waits for the other.
    QTimer::singleShot(0, this, [this] {
        spawn(this, loadToday());
        spawn(this, loadVehicles());
    });
}

QString AttendancePage::historyDateText(const QString& date)
{
    return date.size() >= 10 ? date.mid(5) : date;
}

void AttendancePage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

// ---- the skeleton ---------------------------------------------------------------------------

void AttendancePage::buildSkeleton()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(
        new AppBar(m_isOvertime ? QStringLiteral("今日加班") : QStringLiteral("今日考勤"), m_ctx.router, this));

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("attendanceScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setProperty("transparentViewport", true);
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(16, 12, 16, 24);
    body->setSpacing(12);
    body->addWidget(m_isOvertime ? buildOvertimeForm(content) : buildAttendanceForm(content));
    body->addSpacing(8);
    body->addWidget(buildHistorySection(content));
    body->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    orderTabByLayout(this);
}

QWidget* AttendancePage::buildAttendanceForm(QWidget* parent)
{
    auto* form = new QWidget(parent);
    auto* col = new QVBoxLayout(form);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    auto* card = new Card(form);
    card->setObjectName(QStringLiteral("symbolCard"));
    card->body()->setSpacing(8);
    card->body()->addWidget(attendanceLabel(QStringLiteral("考勤符号"), card, ColorRole::Text, 15, QFont::DemiBold));
    m_symbolCombo = new QComboBox(card);
    m_symbolCombo->setObjectName(QStringLiteral("symbolCombo"));
    m_symbolCombo->setAccessibleName(QStringLiteral("考勤符号"));
    m_symbolCombo->setPlaceholderText(QStringLiteral("请选择"));
    m_symbolCombo->setMinimumHeight(40);
    connect(m_symbolCombo, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            m_symbol = m_symbolCombo->itemData(index).toString();
    });
    card->body()->addWidget(m_symbolCombo);
    col->addWidget(card);

    m_submittedBanner = new NoticeBox(QStringLiteral("check_circle"), QStringLiteral("今日考勤已提交"), ColorRole::Success,
                                      ColorRole::Success, form);
    m_submittedBanner->setObjectName(QStringLiteral("submittedBanner"));
    col->addWidget(m_submittedBanner);

    m_submit = new FilledActionButton(QStringLiteral("提交考勤"), ColorRole::Gold, 48, form);
    m_submit->setObjectName(QStringLiteral("submitButton"));
    connect(m_submit, &QPushButton::clicked, this, [this] { spawn(this, submit()); });
    col->addWidget(m_submit);
    return form;
}

QLineEdit* AttendancePage::addTimeField(QLayout* into, const QString& label, bool start, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    col->addWidget(attendanceLabel(label, box, ColorRole::Text2, 13));
    auto* field = new AttendanceTimeField([this, start] { spawn(this, pickTime(start)); }, box);
    field->setObjectName(start ? QStringLiteral("overtimeStart") : QStringLiteral("overtimeEnd"));
    field->setAccessibleName(label);
    col->addWidget(field);
    into->addWidget(box);
    return field;
}

QWidget* AttendancePage::buildOvertimeForm(QWidget* parent)
{
    auto* form = new QWidget(parent);
    auto* col = new QVBoxLayout(form);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    auto* card = new Card(form);
    card->setObjectName(QStringLiteral("overtimeCard"));
    QVBoxLayout* cardBody = card->body();
    cardBody->setSpacing(8);
    cardBody->addWidget(
        attendanceLabel(QStringLiteral("加班时间（记入今天）"), card, ColorRole::Text, 15, QFont::DemiBold));
    auto* times = new QHBoxLayout;
    times->setSpacing(12);
    m_start = addTimeField(times, QStringLiteral("开始"), true, card);
    m_end = addTimeField(times, QStringLiteral("结束"), false, card);
    cardBody->addLayout(times);
    auto* note = attendanceLabel(
        QStringLiteral("通宵班提示：结束早于开始＝次日结束（如 17:00→06:00 算 13 小时）；加班记入提交当天"), card,
        ColorRole::Text2, 12);
    note->setObjectName(QStringLiteral("overnightNote"));
    note->setWordWrap(true);
    cardBody->addWidget(note);

    cardBody->addSpacing(4);
    cardBody->addWidget(attendanceLabel(QStringLiteral("车辆类型"), card, ColorRole::Text2, 13));
    m_typeCombo = new QComboBox(card);
    m_typeCombo->setObjectName(QStringLiteral("vehicleTypeCombo"));
    m_typeCombo->setAccessibleName(QStringLiteral("车辆类型"));
    m_typeCombo->setPlaceholderText(QStringLiteral("请选择车辆类型"));
    m_typeCombo->setMinimumHeight(40);
    connect(m_typeCombo, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return;
        m_vehicleType = m_typeCombo->itemData(index).toString();
        m_vehicleNumber.reset();
        renderVehicleNumbers();
    });
    cardBody->addWidget(m_typeCombo);

    cardBody->addWidget(attendanceLabel(QStringLiteral("车辆编号"), card, ColorRole::Text2, 13));
    m_numberCombo = new QComboBox(card);
    m_numberCombo->setObjectName(QStringLiteral("vehicleNumberCombo"));
    m_numberCombo->setAccessibleName(QStringLiteral("车辆编号"));
    m_numberCombo->setPlaceholderText(QStringLiteral("请选择车辆编号"));
    m_numberCombo->setMinimumHeight(40);
    connect(m_numberCombo, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            m_vehicleNumber = m_numberCombo->itemData(index).toString();
    });
    cardBody->addWidget(m_numberCombo);

    cardBody->addWidget(attendanceLabel(QStringLiteral("加班地点"), card, ColorRole::Text2, 13));
    m_place = new QLineEdit(card);
    m_place->setObjectName(QStringLiteral("overtimePlace"));
    m_place->setAccessibleName(QStringLiteral("加班地点"));
    m_place->setPlaceholderText(QStringLiteral("如：矿区A区"));
    m_place->setMinimumHeight(40);
    cardBody->addWidget(m_place);
    col->addWidget(card);

    m_submit = new FilledActionButton(QStringLiteral("提交加班"), ColorRole::Gold, 48, form);
    m_submit->setObjectName(QStringLiteral("submitButton"));
    connect(m_submit, &QPushButton::clicked, this, [this] { spawn(this, submit()); });
    col->addWidget(m_submit);
    return form;
}

QWidget* AttendancePage::buildHistorySection(QWidget* parent)
{
    auto* section = new QWidget(parent);
    section->setObjectName(QStringLiteral("historySection"));
    auto* col = new QVBoxLayout(section);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new IconView(QStringLiteral("history"), 20, ColorRole::Gold, section));
    header->addWidget(attendanceLabel(QStringLiteral("历史记录"), section, ColorRole::Text, 15, QFont::DemiBold));
    header->addStretch(1);
    m_monthChip = new PickerChip(QString(), m_historyMonth, section);
    m_monthChip->setObjectName(QStringLiteral("historyMonthChip"));
    connect(m_monthChip, &QPushButton::clicked, this, [this] { spawn(this, pickHistoryMonth()); });
    header->addWidget(m_monthChip);
    col->addLayout(header);

    m_historyView = new AsyncView(nullptr, section);
    m_historyView->setObjectName(QStringLiteral("historyView"));
    m_historyView->setMinimumHeight(64);
    col->addWidget(m_historyView);
    return section;
}

// ---- rendering ------------------------------------------------------------------------------

void AttendancePage::renderSymbol()
{
    if (!m_symbolCombo)
        return;
    const QSignalBlocker block(m_symbolCombo);
    m_symbolCombo->clear();
    for (const QString& symbol : attendanceSymbols())
        m_symbolCombo->addItem(symbol.isEmpty() ? QStringLiteral("请选择") : symbol, symbol);
    attendanceSelect(m_symbolCombo, m_symbol, true);
    m_symbolCombo->setEnabled(!m_submittedToday);
    m_submittedBanner->setVisible(m_submittedToday);
}

void AttendancePage::renderVehicleTypes()
{
    if (!m_typeCombo)
        return;
    QStringList types;
    for (const VehicleArchive& v : m_vehicles)
        if (v.vehicleType && !v.vehicleType->isEmpty() && !types.contains(*v.vehicleType))
            types << *v.vehicleType;
    std::sort(types.begin(), types.end());
    const QSignalBlocker block(m_typeCombo);
    m_typeCombo->clear();
    for (const QString& type : types)
        m_typeCombo->addItem(type, type);
    attendanceSelect(m_typeCombo, m_vehicleType.value_or(QString()), false);
}

void AttendancePage::renderVehicleNumbers()
{
    if (!m_numberCombo)
        return;
    const QString type = m_vehicleType.value_or(QString());
    const QSignalBlocker block(m_numberCombo);
    m_numberCombo->clear();
    for (const VehicleArchive& v : m_vehicles)
        if (!v.plateNumber.isEmpty() && (type.isEmpty() || v.vehicleType == type))
            m_numberCombo->addItem(v.plateNumber, v.plateNumber);
    attendanceSelect(m_numberCombo, m_vehicleNumber.value_or(QString()), false);
}

void AttendancePage::renderSubmit()
{
    const QString label = m_isOvertime ? QStringLiteral("提交加班") : QStringLiteral("提交考勤");
    m_submit->setText(m_submitting ? QStringLiteral("提交中...") : label);
    m_submit->setAccessibleName(label);
    m_submit->setEnabled(!m_submitting);
    // A locked day offers nothing to submit; the overtime form is never locked.
    m_submit->setVisible(m_isOvertime || !m_submittedToday);
}

void AttendancePage::watchHistory()
{
    if (!m_watchedMonth.isEmpty() && m_watchedMonth != m_historyMonth)
        m_store.unwatch(myAttendanceHistoryProvider(m_watchedMonth), this);
    m_watchedMonth = m_historyMonth;
    m_store.watch(myAttendanceHistoryProvider(m_historyMonth), this, [this] { renderHistory(); });
    renderHistory();
}

void AttendancePage::renderHistory()
{
    m_monthChip->setChipText(m_historyMonth);
    const auto& q = m_store.read(myAttendanceHistoryProvider(m_historyMonth));
    if (q.isLoading()) {
        m_historyView->showLoading();
        return;
    }
    if (q.hasError()) {
        m_historyView->showError(AsyncView::prefixed(QStringLiteral("加载失败: "), q.errorMessage()), false);
        return;
    }
    m_historyView->setContent(buildHistoryTable(q.value()));
    m_historyView->showData();
}

QWidget* AttendancePage::buildHistoryTable(QList<AttendanceRecord> records)
{
    auto* table = new QWidget;
    table->setObjectName(QStringLiteral("historyTable"));
    auto* col = new QVBoxLayout(table);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    if (records.isEmpty()) {
        auto* empty = attendanceLabel(QStringLiteral("暂无记录"), table, ColorRole::Text2);
        empty->setObjectName(QStringLiteral("historyEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setMinimumHeight(48);
        col->addWidget(empty);
        return table;
    }
    std::stable_sort(records.begin(), records.end(), [](const AttendanceRecord& a, const AttendanceRecord& b) {
        return a.attendanceDate > b.attendanceDate;
    });

    auto* header = new AttendanceHistoryRow(false, table);
    header->setObjectName(QStringLiteral("historyHeader"));
    auto headerCell = [header](const QString& text, int width) {
        addAttendanceCell(header->row(), attendanceLabel(text, header, ColorRole::Text2, 13, QFont::DemiBold), width);
    };
    headerCell(QStringLiteral("日期"), kHistoryDateWidth);
    if (m_isOvertime) {
        headerCell(QStringLiteral("加班时段"), kHistoryPeriodWidth);
        headerCell(QStringLiteral("小时"), kHistoryHoursWidth);
        headerCell(QStringLiteral("地点"), 0);
    } else {
        headerCell(QStringLiteral("考勤"), 0);
    }
    col->addWidget(header);

    const QString today = attendanceToday();
    for (int i = 0; i < records.size(); ++i) {
        const AttendanceRecord& r = records[i];
        const bool isToday = r.attendanceDate == today;
        auto* row = new AttendanceHistoryRow(isToday, table);
        row->setObjectName(QStringLiteral("historyRow_%1").arg(i));
        row->setProperty("today", isToday);

        auto* dateCell = new QWidget(row);
        auto* dateLine = new QHBoxLayout(dateCell);
        dateLine->setContentsMargins(0, 0, 0, 0);
        dateLine->setSpacing(4);
        auto* date = attendanceLabel(historyDateText(r.attendanceDate), dateCell,
                                     isToday ? ColorRole::Gold : ColorRole::Text, 13,
                                     isToday ? QFont::Bold : QFont::Normal);
        date->setObjectName(QStringLiteral("date"));
        dateLine->addWidget(date);
        if (isToday) {
            auto* badge = new Pill(QStringLiteral("今天"), ColorRole::Gold, Pill::Kind::Tinted, dateCell);
            badge->setObjectName(QStringLiteral("todayBadge"));
            badge->setFontPixelSize(10);
            dateLine->addWidget(badge);
        }
        dateLine->addStretch(1);
        addAttendanceCell(row->row(), dateCell, kHistoryDateWidth);

        if (!m_isOvertime) {
            auto* chip = new AttendanceSymbolChip(r.attendanceSymbol, row);
            chip->setObjectName(QStringLiteral("symbol"));
            row->row()->addWidget(chip);
            row->row()->addStretch(1);
        } else {
            const bool overtime = r.hasOvertime();
            const ColorRole tone = overtime ? ColorRole::Warning : ColorRole::Text2;
            const QString period = overtime ? r.overtimeStart.value_or(QString()) + QStringLiteral(" → ")
                                                  + r.overtimeEnd.value_or(QString())
                                            : QStringLiteral("-");
            auto* periodLabel = attendanceLabel(period, row, tone, 13);
            periodLabel->setObjectName(QStringLiteral("period"));
            addAttendanceCell(row->row(), periodLabel, kHistoryPeriodWidth);
            auto* hours = attendanceLabel(
                overtime ? QString::number(r.overtimeHours, 'f', 1) + QLatin1Char('h') : QStringLiteral("-"), row,
                tone, 13, overtime ? QFont::Bold : QFont::Normal);
            hours->setObjectName(QStringLiteral("hours"));
            addAttendanceCell(row->row(), hours, kHistoryHoursWidth);
            const QString placeText = r.overtimeLocation.value_or(QString());
            auto* place = new ElidedLabel(placeText.isEmpty() ? QStringLiteral("-") : placeText, 1, row);
            place->setObjectName(QStringLiteral("place"));
            place->setFont(appFont(13));
            place->setProperty("fg", AppPalette::roleName(ColorRole::Text2));
            addAttendanceCell(row->row(), place, 0);
        }
        col->addWidget(row);
    }
    return table;
}

// ---- loads ----------------------------------------------------------------------------------

QCoro::Task<void> AttendancePage::loadToday()
{
    QPointer<AttendancePage> self(this);
    InspectionService service = m_store.read(inspectionServiceProvider);
    std::optional<AttendanceRecord> record;
    try {
        record = co_await service.getTodayAttendance();
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("[Attendance] 今日考勤预填失败: %1").arg(errorText(e));
        if (self)
            self->message(QStringLiteral("今日考勤预填失败，请手动填写或稍后重试"));
        co_return;
    }
    if (!self || !record || m_prefilled)
        co_return;
    m_prefilled = true;
    m_symbol = record->attendanceSymbol.value_or(QString());
    if (!m_symbol.trimmed().isEmpty())
        m_submittedToday = true;
    m_vehicleType = record->vehicleType;
    m_vehicleNumber = record->plateNumber;
    if (record->hasOvertime() && m_start) {
        m_start->setText(record->overtimeStart.value_or(QString()));
        m_end->setText(record->overtimeEnd.value_or(QString()));
        m_place->setText(record->overtimeLocation.value_or(QString()));
    }
    renderSymbol();
    renderVehicleTypes();
    renderVehicleNumbers();
    renderSubmit();
}

QCoro::Task<void> AttendancePage::loadVehicles()
{
    QPointer<AttendancePage> self(this);
    VehicleArchiveService service(m_store.appContext().http());
    QList<VehicleArchive> vehicles;
    try {
        vehicles = co_await service.getList();
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("[Attendance] 车辆列表加载失败: %1").arg(errorText(e));
        if (self)
            self->message(QStringLiteral("车辆列表加载失败，请检查网络后重试"));
        co_return;
    }
    if (!self)
        co_return;
    m_vehicles = vehicles;
    renderVehicleTypes();
    renderVehicleNumbers();
}

// ---- choices --------------------------------------------------------------------------------

QCoro::Task<void> AttendancePage::pickTime(bool start)
{
    QPointer<AttendancePage> self(this);
    const std::optional<QTime> picked = co_await showTimePicker(this, Clock::now().time());
    if (!self || !picked)
        co_return;
    QLineEdit* field = start ? m_start : m_end;
    if (field)
        field->setText(picked->toString(QStringLiteral("HH:mm")));
}

QCoro::Task<void> AttendancePage::pickHistoryMonth()
{
    QPointer<AttendancePage> self(this);
    const QDate initial = monthStartOf(m_historyMonth);
    const std::optional<QString> picked = co_await showMonthPicker(this, initial);
    if (!self || !picked)
        co_return;
    m_historyMonth = *picked;
    // A month that failed to load is asked for again.
    if (m_store.read(myAttendanceHistoryProvider(m_historyMonth)).hasError())
        m_store.invalidate(myAttendanceHistoryProvider(m_historyMonth));
    watchHistory();
}

// ---- submitting -----------------------------------------------------------------------------

QCoro::Task<void> AttendancePage::submit()
{
    if (m_submitting)
        co_return;
    if (!m_isOvertime) {
        if (m_submittedToday)
            co_return;
        if (m_symbol.trimmed().isEmpty()) {
            message(QStringLiteral("请选择考勤符号"));
            co_return;
        }
    } else {
        if (m_start->text().trimmed().isEmpty() || m_end->text().trimmed().isEmpty()) {
            message(QStringLiteral("请填写加班起止时间"));
            co_return;
        }
        if (m_vehicleType.value_or(QString()).isEmpty()) {
            message(QStringLiteral("请选择车辆类型"));
            co_return;
        }
        if (m_vehicleNumber.value_or(QString()).isEmpty()) {
            message(QStringLiteral("请选择车辆编号"));
            co_return;
        }
    }

    QPointer<AttendancePage> self(this);
    m_submitting = true;
    renderSubmit();
    QPointer<InspectionActions> actions(&m_store.read(inspectionActionsProvider));
    std::optional<AttendanceSubmitResult> result;
    QString failure;
    try {
        if (!actions)
            throw AppError(QStringLiteral("提交失败"));
        if (m_isOvertime)
            result = co_await actions->submitAttendance(std::nullopt, m_start->text(), m_end->text(), m_place->text(),
                                                        m_vehicleType, m_vehicleNumber);
        else
            result = co_await actions->submitAttendance(m_symbol, std::nullopt, std::nullopt, std::nullopt,
                                                        std::nullopt, std::nullopt);
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (!self)
        co_return;
    m_submitting = false;
    if (result) {
        // A submit the offline queue keeps has not reached the office yet: say so.
        message(result->queued ? ApiResponse::queuedText()
                               : (m_isOvertime ? QStringLiteral("加班提交成功") : QStringLiteral("考勤提交成功")));
        m_store.invalidate(myAttendanceHistoryProvider(m_historyMonth));
        close();
        co_return;
    }
    message(failure);
    renderSubmit();
}

void AttendancePage::message(const QString& text)
{
    showSnackBar(this, text, SnackBarOptions{.durationMs = 4000});
}

void AttendancePage::close()
{
    if (m_ctx.router)
        m_ctx.router->pop();
}

#include "moc_attendance_page.cpp"
