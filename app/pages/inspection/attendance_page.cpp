/*
 * Lets the user submit today's attendance symbol or, with isOvertime set, today's overtime, above
 * a history of earlier records. Only one of the two forms is built, so the render methods test
 * whether their widgets exist. The symbol, vehicle type and vehicle number live in members, from
 * which the combos are refilled; that lets the prefill and the vehicle list arrive in either
 * order. The overtime times and place live only in their text fields. submit() checks the form,
 * waits for the answer, and then either closes the page or gives the form back for another try.
 */
#include "pages/inspection/attendance_page.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/day_watch.h"
#include "core/spawn.h"
#include "pages/inspection/attendance_parts.h"
#include "providers/inspection_provider.h"
#include "providers/vehicle_archive_provider.h"
#include "services/api_response.h"
#include "services/inspection_service.h"
#include "state/store.h"
#include "widgets/attendance_symbol_chip.h"
#include "widgets/date_time_picker.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/card.h"
#include "widgets/ui/elided_label.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/notice_box.h"
#include "widgets/ui/picker_field.h"
#include "widgets/ui/snack_bar.h"

#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Pixel widths of the history columns; the symbol and place columns are declared without one.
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

// Makes `value` the combo's current entry; a type or number the vehicle list has not (or not
// yet) is added so the user sees what is chosen. The empty value chooses nothing.
void attendanceSelect(QComboBox* box, const QString& value)
{
    // Index -1 clears the selection, which lets the combo's placeholder show. For a value missing
    // from a list of two, findData() gives -1, the value is appended as the third entry, and index
    // 2 is chosen.
    int index = value.isEmpty() ? -1 : box->findData(value);
    if (index < 0 && !value.isEmpty()) {
        box->addItem(value, value);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

} // namespace

AttendancePage::AttendancePage(const PageContext& ctx, bool isOvertime, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_store(*ctx.store), m_isOvertime(isOvertime)
{
    setObjectName(isOvertime ? QStringLiteral("overtimePage") : QStringLiteral("attendancePage"));
    // The widgets must exist before the first render calls: renderSubmit() uses m_submit without a
    // test, and the other render methods would find no combo to fill.
    buildSkeleton();
    renderSymbol();
    renderVehicleTypes();
    renderVehicleNumbers();
    renderSubmit();
    // After the first frame; neither load waits for the other.
    QTimer::singleShot(0, this, [this] {
        // The page is the timer's context object, so the call is dropped if the page is destroyed
        // before it fires.
        spawn(this, loadToday());
        spawn(this, loadVehicles());
    });
    // Yesterday's submission does not bar today's: at midnight the page asks for the new day.
    m_dayWatch = new DayWatch(this);
    connect(m_dayWatch, &DayWatch::dayChanged, this, [this] {
        // Both flags belong to one day. With m_prefilled left set, loadToday() would discard the
        // new day's record; clearing m_submittedToday and rendering unlocks the form without
        // waiting for that answer.
        m_submittedToday = false;
        m_prefilled = false;
        renderSymbol();
        renderSubmit();
        spawn(this, loadToday());
    });
}

const QString& AttendancePage::historyMonth() const
{
    return m_history->month();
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
    // Lets the content follow the viewport's width, so the forms fill the page and their wrapped
    // texts reflow.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Created without a parent; setWidget() below hands its ownership to the scroll area.
    auto* content = new QWidget;
    content->setProperty("transparentViewport", true);
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(16, 12, 16, 24);
    body->setSpacing(12);
    body->addWidget(m_isOvertime ? buildOvertimeForm(content) : buildAttendanceForm(content));
    body->addSpacing(8);
    body->addWidget(buildHistorySection(content));
    // Takes up spare height, so the form and history stay at the top of a tall window.
    body->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    // Runs last, when the form and history have been placed in their layouts.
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
    QLabel* symbolLabel = attendanceLabel(QStringLiteral("考勤符号"), card, ColorRole::Text, 15, QFont::DemiBold);
    card->body()->addWidget(symbolLabel);
    // The choice is copied to m_symbol as it is made, and submit() reads that member, not the
    // combo.
    m_symbolCombo = makeAttendanceSymbolCombo(card, [this](const QString& symbol) { m_symbol = symbol; });
    symbolLabel->setBuddy(m_symbolCombo);
    card->body()->addWidget(m_symbolCombo);
    col->addWidget(card);

    // Banner and submit button take turns on m_submittedToday: renderSymbol() shows the one and
    // renderSubmit() hides the other. A change of that flag therefore needs both calls.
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

// Builds a captioned time field, adds it to the given layout and returns it for the caller to
// keep. The start flag picks the object name and is captured for pickTime(), which uses it to find
// the field to fill.
QLineEdit* AttendancePage::addTimeField(QLayout* into, const QString& label, bool start, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    QLabel* caption = attendanceLabel(label, box, ColorRole::Text2, 13);
    col->addWidget(caption);
    auto* field = new PickerField(box);
    field->setPlaceholderText(QStringLiteral("HH:MM"));
    field->setMinimumHeight(40);
    field->setTrailingIcon(QStringLiteral("access_time"));
    field->onOpen = [this, start] { spawn(this, pickTime(start)); };
    caption->setBuddy(field);
    field->setObjectName(start ? QStringLiteral("overtimeStart") : QStringLiteral("overtimeEnd"));
    field->setAccessibleName(label);
    col->addWidget(field);
    into->addWidget(box);
    return field;
}

// Creates the widgets of the overtime form, including the type and number combos that stay empty
// until renderVehicleTypes() and renderVehicleNumbers() fill them.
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
    QLabel* typeLabel = attendanceLabel(QStringLiteral("车辆类型"), card, ColorRole::Text2, 13);
    cardBody->addWidget(typeLabel);
    m_typeCombo = new QComboBox(card);
    typeLabel->setBuddy(m_typeCombo);
    m_typeCombo->setObjectName(QStringLiteral("vehicleTypeCombo"));
    m_typeCombo->setAccessibleName(QStringLiteral("车辆类型"));
    m_typeCombo->setPlaceholderText(QStringLiteral("请选择车辆类型"));
    m_typeCombo->setMinimumHeight(40);
    // activated is emitted for the user's choices only, so refilling the combo in code does not
    // get here. The number list depends on the type, so a choice of type, even of the same one,
    // drops the number and rebuilds that list.
    connect(m_typeCombo, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return;
        m_vehicleType = m_typeCombo->itemData(index).toString();
        m_vehicleNumber.reset();
        renderVehicleNumbers();
    });
    cardBody->addWidget(m_typeCombo);

    QLabel* numberLabel = attendanceLabel(QStringLiteral("车辆编号"), card, ColorRole::Text2, 13);
    cardBody->addWidget(numberLabel);
    m_numberCombo = new QComboBox(card);
    numberLabel->setBuddy(m_numberCombo);
    m_numberCombo->setObjectName(QStringLiteral("vehicleNumberCombo"));
    m_numberCombo->setAccessibleName(QStringLiteral("车辆编号"));
    m_numberCombo->setPlaceholderText(QStringLiteral("请选择车辆编号"));
    m_numberCombo->setMinimumHeight(40);
    // Picking a number does not set the type. With no type chosen all plates are offered, and
    // submit() will still ask for the type.
    connect(m_numberCombo, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            m_vehicleNumber = m_numberCombo->itemData(index).toString();
    });
    cardBody->addWidget(m_numberCombo);

    QLabel* placeLabel = attendanceLabel(QStringLiteral("加班地点"), card, ColorRole::Text2, 13);
    cardBody->addWidget(placeLabel);
    m_place = new QLineEdit(card);
    placeLabel->setBuddy(m_place);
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

// Gives the history its columns and a function that builds the cells of one record. The cells must
// come in the order of the columns, and each pairs a widget with the text it stands for.
QWidget* AttendancePage::buildHistorySection(QWidget* parent)
{
    if (!m_isOvertime) {
        auto cells = [](const AttendanceRecord& r, QWidget* row) -> QList<AttendanceHistory::Cell> {
            auto* chip = new AttendanceSymbolChip(r.attendanceSymbol, row);
            chip->setObjectName(QStringLiteral("symbol"));
            return {{AttendanceHistory::leftAligned(chip, row), chip->text()}};
        };
        m_history = new AttendanceHistory(m_store, kHistoryDateWidth, {{QStringLiteral("考勤")}}, QFont::Bold, cells,
                                          parent);
        return m_history;
    }
    // A record without overtime shows a muted dash for period and hours. One from 17:00 to 06:00
    // with 13 hours shows "17:00 → 06:00" and "13.0h" in the warning colour.
    auto cells = [](const AttendanceRecord& r, QWidget* row) -> QList<AttendanceHistory::Cell> {
        const bool overtime = r.hasOvertime();
        const ColorRole tone = overtime ? ColorRole::Warning : ColorRole::Text2;
        const QString period = overtime ? r.overtimeStart.value_or(QString()) + QStringLiteral(" → ")
                                              + r.overtimeEnd.value_or(QString())
                                        : QStringLiteral("-");
        auto* periodLabel = attendanceLabel(period, row, tone, 13);
        periodLabel->setObjectName(QStringLiteral("period"));
        const QString hoursText =
            overtime ? QString::number(r.overtimeHours, 'f', 1) + QLatin1Char('h') : QStringLiteral("-");
        auto* hours = attendanceLabel(hoursText, row, tone, 13, overtime ? QFont::Bold : QFont::Normal);
        hours->setObjectName(QStringLiteral("hours"));
        // A missing place and an empty one both become a dash, so the optional is dereferenced
        // only when it holds text. This does not depend on hasOvertime().
        const QString placeText = r.overtimeLocation.value_or(QString()).isEmpty() ? QStringLiteral("-")
                                                                                   : *r.overtimeLocation;
        auto* place = new ElidedLabel(placeText, 1, row);
        place->setObjectName(QStringLiteral("place"));
        place->setFont(appFont(13));
        place->setProperty("fg", AppPalette::roleName(ColorRole::Text2));
        return {{periodLabel, period}, {hours, hoursText}, {place, placeText}};
    };
    m_history = new AttendanceHistory(
        m_store, kHistoryDateWidth,
        {{QStringLiteral("加班时段"), kHistoryPeriodWidth}, {QStringLiteral("小时"), kHistoryHoursWidth}, {QStringLiteral("地点")}},
        QFont::Bold, cells, parent);
    return m_history;
}

// ---- rendering ------------------------------------------------------------------------------

void AttendancePage::renderSymbol()
{
    // The banner is created together with the combo, so this one test covers both.
    if (!m_symbolCombo)
        return;
    fillAttendanceSymbols(m_symbolCombo, m_symbol);
    m_symbolCombo->setEnabled(!m_submittedToday);
    m_submittedBanner->setVisible(m_submittedToday);
}

// Collects each type once from the vehicles, skipping missing and empty ones, and sorts them.
// Vehicles of types B, A and B give the entries A and B.
void AttendancePage::renderVehicleTypes()
{
    if (!m_typeCombo)
        return;
    QStringList types;
    for (const VehicleArchive& v : m_vehicles)
        if (v.vehicleType && !v.vehicleType->isEmpty() && !types.contains(*v.vehicleType))
            types << *v.vehicleType;
    std::sort(types.begin(), types.end());
    // clear() and addItem() change the current index; blocking the signals keeps those passing
    // states from any listener.
    const QSignalBlocker block(m_typeCombo);
    m_typeCombo->clear();
    for (const QString& type : types)
        m_typeCombo->addItem(type, type);
    // Clearing has lost the selection, so the held type is chosen again. A prefilled type that
    // arrives before the vehicle list is added as an entry of its own.
    attendanceSelect(m_typeCombo, m_vehicleType.value_or(QString()));
}

// Offers the plates of the chosen type, in the order of the vehicle list, or every plate while no
// type is chosen. A vehicle without a type matches no chosen type, because an empty optional is
// unequal to any string.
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
    attendanceSelect(m_numberCombo, m_vehicleNumber.value_or(QString()));
}

// Brings the button in line with m_submitting and m_submittedToday, so it has to be called after
// either changes. The accessible name keeps the action's label while the visible text says that
// the submission is running.
void AttendancePage::renderSubmit()
{
    const QString label = m_isOvertime ? QStringLiteral("提交加班") : QStringLiteral("提交考勤");
    m_submit->setText(m_submitting ? QStringLiteral("提交中...") : label);
    m_submit->setAccessibleName(label);
    m_submit->setEnabled(!m_submitting);
    // A locked day offers nothing to submit; the overtime form is never locked.
    m_submit->setVisible(m_isOvertime || !m_submittedToday);
}

// ---- loads ----------------------------------------------------------------------------------

QCoro::Task<void> AttendancePage::loadToday()
{
    // Taken before the wait, because the page may be closed before the answer comes; the failure
    // message needs a live page as well.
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
    // Only the first record found fills the form until the day changes, so a later answer cannot
    // overwrite what the user has entered. With no record for today the flag stays unset.
    if (!self || !record || m_prefilled)
        co_return;
    m_prefilled = true;
    m_symbol = record->attendanceSymbol.value_or(QString());
    // A symbol that is not blank marks today's attendance as submitted. A record that holds only
    // overtime has no symbol and leaves the attendance form open.
    if (!m_symbol.trimmed().isEmpty())
        m_submittedToday = true;
    m_vehicleType = record->vehicleType;
    m_vehicleNumber = record->plateNumber;
    // m_start exists only on the overtime form, and m_end and m_place are created along with it,
    // so testing one covers all three.
    if (record->hasOvertime() && m_start) {
        m_start->setText(record->overtimeStart.value_or(QString()));
        m_end->setText(record->overtimeEnd.value_or(QString()));
        m_place->setText(record->overtimeLocation.value_or(QString()));
    }
    // Symbol, type, number and lock may all have changed, so each is drawn again; the calls for
    // the form that was not built return at once.
    renderSymbol();
    renderVehicleTypes();
    renderVehicleNumbers();
    renderSubmit();
}

// Refills both combos from the vehicle list. The choices are kept in members, so a prefill that
// came first stays selected. On failure the user is told, and the entries already there remain.
QCoro::Task<void> AttendancePage::loadVehicles()
{
    QPointer<AttendancePage> self(this);
    VehicleArchiveService service = m_store.read(vehicleArchiveServiceProvider);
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
    // The picker opens at the current time, whatever the field already holds.
    const std::optional<QTime> picked = co_await showTimePicker(this, Clock::now().time());
    if (!self || !picked)
        co_return;
    // The text goes in as 24-hour time with leading zeros, such as "06:05", in line with the
    // field's HH:MM placeholder.
    QLineEdit* field = start ? m_start : m_end;
    if (field)
        field->setText(picked->toString(QStringLiteral("HH:mm")));
}

// Not a coroutine itself: it hands the history's own task to the caller, who waits on that
// directly.
QCoro::Task<void> AttendancePage::pickHistoryMonth()
{
    return m_history->pickMonth();
}

// ---- submitting -----------------------------------------------------------------------------

QCoro::Task<void> AttendancePage::submit()
{
    // Stops a second call while the first waits for its answer; disabling the button covers only
    // clicks.
    if (m_submitting)
        co_return;
    if (!m_isOvertime) {
        // The daily lock applies to attendance alone. The checks run in order and stop at the
        // first missing entry, so the user gets one message at a time.
        if (m_submittedToday)
            co_return;
        if (m_symbol.trimmed().isEmpty()) {
            message(QStringLiteral("请选择考勤符号"));
            co_return;
        }
    } else {
        // Only blank times are refused. An end earlier than the start is accepted, since it means
        // the next day: 17:00 to 06:00 is 7 + 6 = 13 hours.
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
    // Set before the wait below, so a call that comes in meanwhile meets the guard at the top.
    m_submitting = true;
    renderSubmit();
    // The actions object belongs to the store's side, not to this page, so it is held through a
    // guarded pointer. If it is missing, the error thrown below takes the same path as a failed
    // request.
    QPointer<InspectionActions> actions(&m_store.read(inspectionActionsProvider));
    std::optional<AttendanceSubmitResult> result;
    QString failure;
    try {
        if (!actions)
            throw AppError(QStringLiteral("提交失败"));
        // Each form sends only its own fields and passes nullopt for the others: overtime goes
        // without a symbol, attendance without times, place or vehicle.
        if (m_isOvertime)
            result = co_await actions->submitAttendance(std::nullopt, m_start->text(), m_end->text(), m_place->text(),
                                                        m_vehicleType, m_vehicleNumber);
        else
            result = co_await actions->submitAttendance(m_symbol, std::nullopt, std::nullopt, std::nullopt,
                                                        std::nullopt, std::nullopt);
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    // With the page gone there is nobody to tell and nothing to redraw; members must not be
    // touched before this test.
    if (!self)
        co_return;
    m_submitting = false;
    // The message and the history reload come before close(), because popping the route may end
    // this page; nothing uses it afterwards.
    if (result) {
        // A submit the offline queue keeps has not reached the office yet: say so.
        message(result->queued ? ApiResponse::queuedText()
                               : (m_isOvertime ? QStringLiteral("加班提交成功") : QStringLiteral("考勤提交成功")));
        m_history->reload();
        close();
        co_return;
    }
    // A failure leaves the entries in place, and with m_submitting cleared renderSubmit() enables
    // the button again for another try.
    message(failure);
    renderSubmit();
}

void AttendancePage::message(const QString& text)
{
    showSnackBar(this, text, SnackBarOptions{.durationMs = 4000});
}

void AttendancePage::close()
{
    // A context without a router is allowed here; there is then no route to pop.
    if (m_ctx.router)
        m_ctx.router->pop();
}

#include "moc_attendance_page.cpp"
