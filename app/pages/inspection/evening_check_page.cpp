/*
 * Shows the evening check, keeps its draft and posts it after a confirm sheet. The constructor
 * sets up the draft, builds the widgets and renders them, then start() either restores the draft
 * or asks for today's vehicle. Choosing a vehicle fetches its start readings and whether another
 * driver's check is still open; m_pick marks the latest choice so that late answers are dropped.
 * The render methods derive labels, warnings and the takeover box from the vehicle type, the start
 * readings and m_needsHandover, so they must run after any of these change. send() copies the
 * sheet's answers back into the form, checks them and posts.
 */
#include "pages/inspection/evening_check_page.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/spawn.h"
#include "models/attendance.h"
#include "models/vehicle_archive.h"
#include "pages/inspection/answer_chips.h"
#include "pages/inspection/check_form_parts.h"
#include "providers/auth_provider.h"
#include "providers/inspection_provider.h"
#include "services/form_draft.h"
#include "services/form_draft_store.h"
#include "services/inspection_service.h"
#include "state/store.h"
#include "widgets/date_time_picker.h"
#include "widgets/inspection_confirm_sheet.h"
#include "widgets/media_section.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/notice_box.h"
#include "widgets/ui/picker_field.h"
#include "widgets/ui/form_submit.h"
#include "widgets/ui/snack_bar.h"

#include <QAction>
#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace {

// Turns the empty text of an unanswered row into none, so that the draft and the post hold either
// a real answer or nothing.
std::optional<QString> eveningAnswer(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// A typed reading above 0, or none.
std::optional<double> eveningPositive(const QString& text)
{
    // Empty, "0" and unreadable text such as "1.2.3" all give none, so a half-typed reading raises
    // no warning.
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && value > 0 ? std::optional<double>(value) : std::nullopt;
}

// The km warning for a start reading; also the confirm sheet's, which must not reach the page.
std::optional<QString> eveningKmWarning(std::optional<double> startKm, const QString& text)
{
    // With no start reading above 0 there is nothing to compare with. For a start of 12000,
    // "11990" warns that the end is lower, "13500" warns of 1500 km more, and "13000" passes,
    // because the limit of 1000 itself is still accepted. These are warnings only; send() does not
    // refuse a reading because of them.
    if (!startKm || !(*startKm > 0))
        return std::nullopt;
    const std::optional<double> end = eveningPositive(text);
    if (!end)
        return std::nullopt;
    const QString start = EveningCheckPage::readingText(*startKm);
    if (*end < *startKm)
        return QStringLiteral("下班公里(%1)低于上班公里(%2)，请核对").arg(text, start);
    const double more = *end - *startKm;
    if (more > 1000)
        return QStringLiteral("下班公里比上班公里多 %1 km，疑似误填（上班公里 %2），请核对")
            .arg(QString::number(std::round(more), 'f', 0), start);
    return std::nullopt;
}

} // namespace

EveningCheckPage::EveningCheckPage(const PageContext& ctx, QWidget* parent)
    : CheckFormPage(ctx, QStringLiteral("晚检"), parent)
{
    setObjectName(QStringLiteral("eveningCheckPage"));
    // Must come before buildSkeleton(): the fields are connected to scheduleDraftSave(), which
    // uses m_draft, and finishFrame() connects the media only when a draft exists. The lambda
    // reads the widgets when a save runs, not here, where they are not yet built.
    keepDraft(&EveningCheckPage::draftKey, [this] { return draftFields(); });

    buildSkeleton();
    // The watch refreshes the list on later changes; the direct call after it shows the state the
    // store has now.
    m_store.watch(myVehiclesProvider, this, [this] { renderVehicleList(); });
    renderVehicleList();
    renderReadings();
    renderHandover();
    updateSubmitButton();
    // After the first frame, so the page is on screen before the notice.
    QTimer::singleShot(0, this, &EveningCheckPage::start);
}

EveningCheckPage::~EveningCheckPage()
{
    // Edits of the last half second are kept too; a check that went through leaves no draft.
    m_draft->flush();
}

QString EveningCheckPage::draftKey(std::optional<qint64> userId)
{
    // Without a signed-in user the id is 0 and the key "evening_check_0".
    return QStringLiteral("evening_check_%1").arg(userId.value_or(0));
}

QString EveningCheckPage::readingText(double value)
{
    // The shortest exact digits without an exponent, with at least one decimal: 8 becomes "8.0",
    // 8.5 stays "8.5" and 12000 becomes "12000.0".
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

QString EveningCheckPage::symbol() const
{
    return m_symbolChips->value();
}

std::optional<QString> EveningCheckPage::hoursWarning() const
{
    // Only a lower end reading warns: with a start of 100, "98.5" does and "100" does not. Unlike
    // the kilometres, a large increase is not questioned.
    if (!m_startHours || !(*m_startHours > 0))
        return std::nullopt;
    const QString text = m_endHours->text();
    const std::optional<double> end = eveningPositive(text);
    if (!end || !(*end < *m_startHours))
        return std::nullopt;
    return QStringLiteral("下班工时(%1)低于上班工时(%2)，请核对").arg(text, readingText(*m_startHours));
}

std::optional<QString> EveningCheckPage::kmWarningFor(const QString& text) const
{
    return eveningKmWarning(m_startKm, text);
}

// ---- the skeleton ---------------------------------------------------------------------------

void EveningCheckPage::buildSkeleton()
{
    const CheckFormFrame frame = buildFrame();
    QWidget* content = frame.content;
    QVBoxLayout* body = frame.body;

    // 1. The vehicle.
    m_vehicleCombo = addVehicleCard(body, content);
    // activated is emitted only for a choice made by the user, so refilling the combo does not
    // come through here. It is also emitted when the same entry is chosen again, which is how the
    // driver repeats a failed takeover check.
    connect(m_vehicleCombo, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            spawn(this, chooseVehicle(m_vehicleCombo->itemData(index).toLongLong()));
    });

    // 2. The takeover from another driver.
    m_handoverBox = new QWidget(content);
    m_handoverBox->setObjectName(QStringLiteral("handoverBox"));
    auto* handover = new QVBoxLayout(m_handoverBox);
    handover->setContentsMargins(0, 0, 0, 0);
    handover->setSpacing(8);
    m_handoverNoticeBox = new NoticeBox(QStringLiteral("swap_horiz"), QString(), ColorRole::Warning, ColorRole::Warning,
                                        m_handoverBox);
    m_handoverNoticeBox->setObjectName(QStringLiteral("handoverNotice"));
    handover->addWidget(m_handoverNoticeBox);
    // The label starts empty and is filled by renderHandover(), since its wording depends on the
    // vehicle type. addCheckField() names it "<name>Label", which is what the findChild() lookup
    // relies on; renaming the field here means changing the lookup as well.
    m_handover = addField(handover, QString(), "handover", true, m_handoverBox);
    m_handoverLabel = m_handoverBox->findChild<QLabel*>(QStringLiteral("handoverLabel"));
    QLabel* handoverNote =
        checkCaption(QStringLiteral("填原司机交班时车上的读数，工时将拆给原司机和您"), m_handoverBox, ColorRole::Warning);
    handoverNote->setObjectName(QStringLiteral("handoverNote"));
    handover->addWidget(handoverNote);
    body->addWidget(m_handoverBox);

    // 3. and 4. The end readings, each with its warning.
    m_endHours = addField(body, QString(), "endHours", true, content);
    m_endHoursLabel = content->findChild<QLabel*>(QStringLiteral("endHoursLabel"));
    m_hoursWarning = checkCaption(QString(), content, ColorRole::Warning);
    m_hoursWarning->setObjectName(QStringLiteral("hoursWarning"));
    body->addWidget(m_hoursWarning);
    m_endKm = addField(body, QString(), "endKm", true, content);
    m_endKmLabel = content->findChild<QLabel*>(QStringLiteral("endKmLabel"));
    m_kmWarning = checkCaption(QString(), content, ColorRole::Warning);
    m_kmWarning->setObjectName(QStringLiteral("kmWarning"));
    body->addWidget(m_kmWarning);
    // textChanged also fires for setText(), so the warnings follow restored and confirmed values
    // as well as typing. renderReadings() never changes the text of these two fields, so it cannot
    // trigger itself.
    for (QLineEdit* reading : {m_endHours, m_endKm})
        connect(reading, &QLineEdit::textChanged, this, &EveningCheckPage::renderReadings);

    // 5. and 6. Fuel and the parking place.
    m_fuel = addField(body, QStringLiteral("加油量(L)"), "fuelAmount", true, content);
    m_parking = addField(body, QStringLiteral("停车地点 *"), "parkingLocation", false, content);

    // 7. How the vehicle is left.
    auto* parkedCard = new Card(content);
    parkedCard->setObjectName(QStringLiteral("parkedCard"));
    parkedCard->body()->setSpacing(10);
    m_parkingSafety = new YesNoRow(QStringLiteral("停车地点是否安全"), parkedCard);
    m_parkingSafety->setObjectName(QStringLiteral("parkingSafetyRow"));
    m_windowsLocked = new YesNoRow(QStringLiteral("车窗/门锁是否已关闭"), parkedCard);
    m_windowsLocked->setObjectName(QStringLiteral("windowsLockedRow"));
    for (YesNoRow* row : {m_parkingSafety, m_windowsLocked}) {
        connect(row->chips(), &AnswerChips::tapped, this, &EveningCheckPage::scheduleDraftSave);
        parkedCard->body()->addWidget(row);
    }
    body->addWidget(parkedCard);

    // 8. Attendance and overtime.
    body->addWidget(buildAttendanceCard(content));

    // 9. and 10. Photos and videos, and submit.
    finishFrame(frame, true);
}

QWidget* EveningCheckPage::buildAttendanceCard(QWidget* parent)
{
    auto* card = new Card(parent);
    card->setObjectName(QStringLiteral("attendanceCard"));
    card->setAccessibleName(QStringLiteral("考勤/加班"));
    QVBoxLayout* col = card->body();
    col->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new IconView(QStringLiteral("badge"), 20, ColorRole::Gold, card));
    auto* heading = new QLabel(QStringLiteral("考勤/加班（随晚检一起提交）"), card);
    heading->setFont(appFont(15, QFont::DemiBold));
    heading->setProperty("fg", AppPalette::roleName(ColorRole::Text));
    heading->setWordWrap(true);
    header->addWidget(heading, 1);
    auto* attendanceOnly = new QPushButton(QStringLiteral("只报考勤/加班 →"), card);
    attendanceOnly->setObjectName(QStringLiteral("attendanceOnlyButton"));
    attendanceOnly->setProperty("variant", QStringLiteral("text"));
    attendanceOnly->setCursor(Qt::PointingHandCursor);
    connect(attendanceOnly, &QPushButton::clicked, this, [this] {
        if (m_ctx.router)
            m_ctx.router->push(QStringLiteral("/inspection/attendance"));
    });
    header->addWidget(attendanceOnly);
    col->addLayout(header);

    // The chips leave out the first entry of the list, while the validator in send() accepts the
    // whole list.
    m_symbolChips = new AnswerChips(QStringLiteral("考勤符号"), attendanceSymbols().mid(1), card);
    m_symbolChips->setObjectName(QStringLiteral("symbolChips"));
    connect(m_symbolChips, &AnswerChips::tapped, this, &EveningCheckPage::scheduleDraftSave);
    col->addWidget(m_symbolChips);

    auto* times = new QHBoxLayout;
    times->setSpacing(8);
    const QIcon clock = AppIcons::icon(QStringLiteral("access_time"), 18, AppColors::text2());
    // The outer lambda captures by reference because it is called only inside this method. The
    // handlers it installs live as long as the field, so they copy `start` and take nothing else
    // but the page.
    auto addTime = [&](const QString& label, const char* name, bool start) {
        auto* box = new QWidget(card);
        auto* boxCol = new QVBoxLayout(box);
        boxCol->setContentsMargins(0, 0, 0, 0);
        boxCol->setSpacing(4);
        QLabel* caption = checkCaption(label, box);
        boxCol->addWidget(caption);
        auto* field = new PickerField(box);
        field->setObjectName(QLatin1String(name));
        field->setAccessibleName(label);
        field->setPlaceholderText(QStringLiteral("点击选择"));
        field->setMinimumHeight(38);
        QAction* icon = field->addAction(clock, QLineEdit::TrailingPosition);
        // The field and its clock icon open the same picker, and `start` decides which of the two
        // times receives the result.
        field->onOpen = [this, start] { spawn(this, pickOvertime(start)); };
        connect(icon, &QAction::triggered, this, [this, start] { spawn(this, pickOvertime(start)); });
        // QLineEdit shows the added action as an inner tool button; it gets a name of its own so
        // that it is not announced without one.
        for (QToolButton* button : field->findChildren<QToolButton*>())
            button->setAccessibleName(label + QStringLiteral(" 选择时间"));
        caption->setBuddy(field);
        // Covers times set by pickOvertime() too, since that writes through setText().
        connect(field, &QLineEdit::textChanged, this, &EveningCheckPage::scheduleDraftSave);
        boxCol->addWidget(field);
        times->addWidget(box, 1);
        return field;
    };
    m_otStart = addTime(QStringLiteral("加班开始"), "overtimeStart", true);
    m_otEnd = addTime(QStringLiteral("加班结束"), "overtimeEnd", false);
    col->addLayout(times);
    col->addWidget(checkCaption(QStringLiteral("通宵班提示：结束早于开始＝次日结束（如 17:00→06:00 算 13 小时）"), card));
    m_otLocation = addField(col, QStringLiteral("加班地点"), "overtimeLocation", false, card);
    col->addWidget(checkCaption(QStringLiteral("加班随本次晚检记入当天，无需选择日期"), card));
    return card;
}

// A labelled input whose changes are saved in the draft.
QLineEdit* EveningCheckPage::addField(QLayout* into, const QString& label, const char* name, bool numeric,
                                      QWidget* parent)
{
    QLineEdit* field = addCheckField(into, label, QString(), name, numeric, parent);
    // Fires for changes made by code as well, which is why restoreDraft() has to switch saving off
    // while it fills the fields.
    connect(field, &QLineEdit::textChanged, this, &EveningCheckPage::scheduleDraftSave);
    return field;
}

// ---- rendering ------------------------------------------------------------------------------

void EveningCheckPage::renderReadings()
{
    // The type decides which reading is enabled; with no type known, isKmVehicle() decides on the
    // empty value. Both warnings are recomputed from the current text each time, and an empty one
    // is hidden so it takes no room in the form.
    showReadingKind(isKmVehicle(), QStringLiteral("下班"), m_endHoursLabel, m_endHours, m_endKmLabel, m_endKm);

    const std::optional<QString> hoursWarn = hoursWarning();
    m_hoursWarning->setText(hoursWarn.value_or(QString()));
    m_hoursWarning->setVisible(hoursWarn.has_value());
    const std::optional<QString> kmWarn = kmWarningFor(m_endKm->text());
    m_kmWarning->setText(kmWarn.value_or(QString()));
    m_kmWarning->setVisible(kmWarn.has_value());
}

void EveningCheckPage::renderHandover()
{
    // The takeover reading is of the same kind as the end reading, so this has to run again
    // whenever the vehicle type changes, even while the box is hidden.
    const QString label = isKmVehicle() ? QStringLiteral("接车公里数 *") : QStringLiteral("接车工时 *");
    m_handoverLabel->setText(label);
    m_handover->setAccessibleName(checkFieldName(label));
    // A restored takeover has no notice yet: the box shows, with an empty text.
    m_handoverNoticeBox->setText(m_handoverNotice.value_or(QString()));
    m_handoverBox->setVisible(m_needsHandover);
}

// ---- opening --------------------------------------------------------------------------------

void EveningCheckPage::start()
{
    // A restored draft brings its own vehicle and start readings, so today's vehicle is not
    // fetched then; its answer would overwrite them.
    if (!restoreDraft())
        spawn(this, loadTodayVehicle());
}

QCoro::Task<void> EveningCheckPage::loadTodayVehicle()
{
    // The page may be gone when the answer comes. This guard is tested first in the condition
    // below, before m_pick is read.
    QPointer<EveningCheckPage> self(this);
    const std::optional<TodayVehicle> today = co_await fetchTodayVehicle(
        QStringLiteral("[EveningCheck]"), QStringLiteral("今日读数预填失败"),
        QStringLiteral("今日读数预填失败，请手动填写或稍后重试"));
    // A vehicle the driver picked meanwhile outranks the answer.
    if (!self || !today || m_pick > 0)
        co_return;
    if (!today->vehicleId)
        co_return;
    // These five belong to one vehicle and are set together before any rendering, so that labels
    // and warnings do not mix two vehicles. Filling them in this way neither counts as a pick nor
    // schedules a draft save.
    m_vehicleId = today->vehicleId;
    m_plate = today->plateNumber;
    m_vehicleType = today->vehicleType;
    m_startHours = today->startHours;
    m_startKm = today->startKm;
    renderVehicleList();
    renderReadings();
    renderHandover();
}

// ---- the vehicle ----------------------------------------------------------------------------

QCoro::Task<void> EveningCheckPage::chooseVehicle(qint64 vehicleId)
{
    // The vehicle, plate and type are settled before the renders, so the form switches between
    // hours and kilometres at once, without waiting for the server. The raised m_pick outdates any
    // answer still on its way for an earlier choice.
    takeListedVehicle(vehicleId);
    const int pick = ++m_pick;
    renderVehicleList();
    renderReadings();
    renderHandover();
    co_await onVehicleChanged(vehicleId, pick);
}

QCoro::Task<void> EveningCheckPage::onVehicleChanged(qint64 vehicleId, int pick)
{
    // Scheduled before the first await, so the choice is kept even when both requests fail or the
    // page is closed meanwhile.
    scheduleDraftSave();
    QPointer<EveningCheckPage> self(this);
    InspectionService service = m_store.read(inspectionServiceProvider);
    // An answer counts only for the latest choice. A std::function: a lambda's own type in the
    // coroutine frame draws GCC's -Wsubobject-linkage in a batch.
    const std::function<bool()> stillFor = [&self, vehicleId, pick] {
        // The id alone is not enough. Choosing A, then B, then A again makes picks 1, 2 and 3: a
        // late answer for pick 1 matches the vehicle but not the pick, and is dropped. The guard
        // is taken by reference, so it must stay in the coroutine's frame as long as this is used.
        return self && self->m_pick == pick && self->m_vehicleId == vehicleId;
    };

    try {
        const TodayStart start = co_await service.getTodayStart(vehicleId);
        if (!stillFor())
            co_return;
        m_startHours = start.startHours;
        m_startKm = start.startKm;
        renderReadings();
    } catch (const std::exception& e) {
        // Only logged: the start readings serve the warnings, so the takeover check below goes on
        // without them.
        qDebug().noquote() << QStringLiteral("[EveningCheck] 切换车辆读取早检基准失败: %1").arg(errorText(e));
    }
    // Tested again because the catch branch comes here without a check, and the page may have
    // closed during the failed request.
    if (!stillFor())
        co_return;

    // Two different outcomes need telling apart: an empty `pending` after success means no open
    // check, while `failed` means that nothing is known. One must not be taken for the other.
    std::optional<PendingEvening> pending;
    bool failed = false;
    try {
        pending = co_await service.getPendingEveningInfo(vehicleId);
    } catch (const std::exception& e) {
        failed = true;
        qDebug().noquote() << QStringLiteral("[EveningCheck] 交班检测失败: %1").arg(errorText(e));
    }
    if (!stillFor())
        co_return;
    if (failed) {
        // Sent as an ordinary check, the day's work would not be split: the driver has to know.
        m_needsHandover = false;
        m_handoverNotice.reset();
        renderHandover();
        message(QStringLiteral("接车状态读取失败，请重新选择该车辆再试"));
        co_return;
    }
    // A takeover exists only when an open check was found and it is another driver's. The driver's
    // own open check, or none, leaves this an ordinary evening check.
    m_needsHandover = pending && !pending->isSelf;
    if (m_needsHandover) {
        m_handoverNotice = pending->date + QLatin1Char(' ') + pending->driverName
                           + QStringLiteral(" 早检后未提交晚检，您接车请填写接车")
                           + (isKmVehicle() ? QStringLiteral("公里数") : QStringLiteral("工时"))
                           + QStringLiteral("（原司机算到接车点，您算接车点之后）");
        // A reading typed for an earlier choice does not apply to this takeover, so the driver
        // starts with an empty field.
        m_handover->clear();
    } else {
        m_handoverNotice.reset(); // the reading stays typed, neither shown nor sent
    }
    renderHandover();
}

QCoro::Task<void> EveningCheckPage::pickOvertime(bool start)
{
    QPointer<EveningCheckPage> self(this);
    const QTime now = Clock::now().time();
    // The picker opens at the current time with the seconds dropped.
    const std::optional<QTime> picked = co_await showTimePicker(this, QTime(now.hour(), now.minute()));
    // A dismissed picker gives no time, and the field then keeps what it had.
    if (!self || !picked)
        co_return;
    (start ? m_otStart : m_otEnd)->setText(picked->toString(QStringLiteral("HH:mm")));
}

// ---- the draft ------------------------------------------------------------------------------

DraftFields EveningCheckPage::draftFields() const
{
    // The keys here and in restoreDraft() must match: a field added to one has to be added to the
    // other, or it is lost on reopening. Readings are stored as the typed text, so unfinished
    // input comes back unchanged, while the start readings are stored as numbers. The takeover
    // notice is not stored; only the flag and the reading are.
    DraftFields draft;
    draft.setId("vehicleId", m_vehicleId);
    draft.setOptionalText("plate", m_plate);
    draft.setOptionalText("vehicleType", m_vehicleType);
    draft.setReal("startHours", m_startHours);
    draft.setReal("startKm", m_startKm);
    draft.setText("endHours", m_endHours->text());
    draft.setText("fuelAmount", m_fuel->text());
    draft.setText("parkingLocation", m_parking->text());
    draft.setOptionalText("parkingSafety", eveningAnswer(m_parkingSafety->value()));
    draft.setOptionalText("windowsLocked", eveningAnswer(m_windowsLocked->value()));
    draft.setText("endKm", m_endKm->text());
    draft.setTextList("photos", m_media->photos());
    draft.setTextList("videos", m_media->videos());
    draft.setFlag("needsHandover", m_needsHandover);
    draft.setText("handover", m_handover->text());
    draft.setText("symbol", m_symbolChips->value());
    draft.setText("otStart", m_otStart->text());
    draft.setText("otEnd", m_otEnd->text());
    draft.setText("otLocation", m_otLocation->text());
    return draft;
}

bool EveningCheckPage::restoreDraft()
{
    const std::optional<DraftFields> draft = m_draft->loadFields();
    if (!draft)
        return false;
    // The values that decide whether the draft is worth restoring are read first. Returning false
    // before this point or just after it leaves the form untouched, and start() then loads today's
    // vehicle instead.
    const QStringList photos = draft->textList("photos");
    const QStringList videos = draft->textList("videos");
    const std::optional<qint64> vehicleId = draft->numberId("vehicleId");
    const bool hasVehicle = vehicleId.has_value();
    // Readings and answers alone are not worth restoring.
    if (!hasVehicle && photos.isEmpty() && videos.isEmpty() && draft->text("parkingLocation").isEmpty())
        return false;

    // Has to be on before the first setText(), since each changed field schedules a save, and the
    // form is only partly filled until the end. No return may be added before it is switched off
    // again, or later edits would not be saved.
    m_draft->setRestoring(true);
    m_endHours->setText(draft->text("endHours"));
    m_endKm->setText(draft->text("endKm"));
    m_fuel->setText(draft->text("fuelAmount"));
    m_parking->setText(draft->text("parkingLocation"));
    m_handover->setText(draft->text("handover"));
    m_otStart->setText(draft->text("otStart"));
    m_otEnd->setText(draft->text("otEnd"));
    m_otLocation->setText(draft->text("otLocation"));
    m_vehicleId = vehicleId;
    m_plate = draft->optionalText("plate");
    m_vehicleType = draft->optionalText("vehicleType");
    m_startHours = draft->real("startHours");
    m_startKm = draft->real("startKm");
    m_parkingSafety->chips()->setValue(draft->text("parkingSafety"));
    m_windowsLocked->chips()->setValue(draft->text("windowsLocked"));
    m_needsHandover = draft->flag("needsHandover");
    m_handoverNotice.reset();
    m_symbolChips->setValue(draft->text("symbol"));
    m_media->setMedia(photos, videos);
    // The setText() calls above already ran renderReadings() with the previous vehicle type and
    // start readings. These renders must therefore follow all the assignments, so that labels,
    // warnings and the takeover box match the restored vehicle.
    renderVehicleList();
    renderReadings();
    renderHandover();
    m_draft->setRestoring(false);
    message(QStringLiteral("已恢复上次未提交的晚检草稿"));
    return true;
}

// ---- submitting -----------------------------------------------------------------------------

QCoro::Task<void> EveningCheckPage::send()
{
    // Checked before the sheet opens, so the driver is not asked to confirm a form that has no
    // vehicle. m_submitting is set only after the sheet and is tested again there.
    if (!mayStartSubmit())
        co_return;

    QPointer<EveningCheckPage> self(this);
    // The vehicle kind and the takeover are fixed here for the whole run. They decide which fields
    // the sheet has, so the answers must be read back under the same values even if the members
    // change while it is open.
    const bool km = isKmVehicle();
    const bool handover = m_needsHandover;
    QLineEdit* reading = km ? m_endKm : m_endHours;
    QLineEdit* otherReading = km ? m_endHours : m_endKm;
    InspectionConfirmField::LiveWarning kmWarning;
    // The start reading is copied into the lambda, so the sheet can show the warning without using
    // the page. The hours have no live warning in the sheet.
    if (km)
        kmWarning = [startKm = m_startKm](const QString& text) { return eveningKmWarning(startKm, text); };
    InspectionConfirmField symbolField(QStringLiteral("考勤符号"), m_symbolChips->value(), false, false, false, false,
                                       std::nullopt, QStringLiteral("如 X/夜、△；不报考勤留空"));
    // The symbol can be typed freely in the sheet, so it is compared with the list exactly;
    // surrounding blanks would make it fail.
    symbolField.validator = [](const QString& text) -> std::optional<QString> {
        if (attendanceSymbols().contains(text))
            return std::nullopt;
        return QStringLiteral("考勤符号须为考勤表中的符号，不报考勤留空");
    };
    // The order is a contract with the code after the sheet, which reads the answers by position:
    // 0 the end reading, 1 fuel, 2 parking place, 3 symbol and, for a takeover only, 4 the
    // takeover reading. A new field in between shifts every index after it.
    QList<InspectionConfirmField> fields{
        InspectionConfirmField(km ? QStringLiteral("下班公里 *") : QStringLiteral("下班工时 *"), reading->text(), true,
                               false, true, true,
                               km ? QStringLiteral("该车型必须填写下班公里数") : QStringLiteral("该车型必须填写下班工时"),
                               std::nullopt, kmWarning),
        InspectionConfirmField(QStringLiteral("加油量(L)"), m_fuel->text(), true, false, false, false),
        InspectionConfirmField(QStringLiteral("停车地点 *"), m_parking->text(), false, false, false, true,
                               QStringLiteral("请填写停车地点")),
        symbolField,
    };
    if (handover)
        fields << InspectionConfirmField(km ? QStringLiteral("接车公里数 *") : QStringLiteral("接车工时 *"),
                                         m_handover->text(), true, false, true, true,
                                         km ? QStringLiteral("请填写接车公里数") : QStringLiteral("请填写接车工时"),
                                         QStringLiteral("填原司机交班时车上的读数"));
    const std::optional<QStringList> confirmed = co_await showInspectionConfirmSheet(
        this, fields, QStringLiteral("请核对读数与停车地点，确认后立即提交"), QStringLiteral("确认晚检信息"));
    // No answer means the sheet was dismissed, and the form stays as it was. The size test guards
    // the at() calls below, which need one answer per field.
    if (!self || !confirmed || confirmed->size() < fields.size())
        co_return;
    // The driver's edits in the sheet become the form's values.
    reading->setText(confirmed->at(0));
    // The other reading may still hold text from before a change of vehicle. It is emptied here,
    // so neither the form nor the draft keeps a value that is not being sent.
    otherReading->setText(QString());
    m_fuel->setText(confirmed->at(1));
    m_parking->setText(confirmed->at(2));
    m_symbolChips->setValue(confirmed->at(3));
    if (handover)
        m_handover->setText(confirmed->at(4));

    // The checks run again on the form's own values, because the answers, rows and overtime are
    // judged together here. From this point each failed check ends with a message and leaves the
    // confirmed edits in the form for another try.
    const double endHours = checkDecimal(m_endHours->text());
    const double endKm = checkDecimal(m_endKm->text());
    // Written as !(x > 0) so that a value which is not a number is refused along with 0. Text such
    // as "1.2.3" arrives here as 0 and is refused as well.
    if (km && !(endKm > 0)) {
        message(QStringLiteral("该车型必须填写下班公里数"));
        co_return;
    }
    if (!km && !(endHours > 0)) {
        message(QStringLiteral("该车型必须填写下班工时"));
        co_return;
    }
    std::optional<double> handoverValue;
    if (handover) {
        // Assigned before it is tested: from here on a set handoverValue means a takeover with a
        // reading above 0, as the other case returns.
        handoverValue = checkDecimal(m_handover->text());
        if (!(*handoverValue > 0)) {
            message(km ? QStringLiteral("请填写接车公里数") : QStringLiteral("请填写接车工时"));
            co_return;
        }
    }
    // Trimmed before the tests, so a parking place of blanks alone counts as missing.
    const QString parking = m_parking->text().trimmed();
    const QString otStart = m_otStart->text().trimmed();
    const QString otEnd = m_otEnd->text().trimmed();
    if (parking.isEmpty()) {
        message(QStringLiteral("请填写停车地点"));
        co_return;
    }
    if (m_parkingSafety->value().isEmpty()) {
        message(QStringLiteral("请选择停车地点是否安全"));
        co_return;
    }
    if (m_windowsLocked->value().isEmpty()) {
        message(QStringLiteral("请选择车窗/门锁是否已关闭"));
        co_return;
    }
    // True when exactly one of the two is filled: "17:00" with an empty end is refused, both
    // filled or both empty pass. An end earlier than the start is not refused, as it stands for
    // the next day.
    if (otStart.isEmpty() != otEnd.isEmpty()) {
        message(QStringLiteral("加班开始和结束时间要都选（只报考勤可留空）"));
        co_return;
    }
    // The sheet may have been answered after another submit began.
    if (m_submitting)
        co_return;

    EveningCheckInput check;
    // mayStartSubmit() has made sure a vehicle is chosen, and choosing another one replaces the id
    // without emptying it.
    check.vehicleId = *m_vehicleId;
    // The reading that does not apply to this vehicle is sent as 0.
    check.endHours = km ? 0.0 : endHours;
    check.endKm = km ? endKm : 0.0;
    // Fuel is optional: an empty field is sent as 0 without a message.
    check.fuelAmount = checkDecimal(m_fuel->text());
    check.attendanceSymbol = m_symbolChips->value();
    check.parkingLocation = parking;
    check.parkingSafety = eveningAnswer(m_parkingSafety->value());
    check.windowsLocked = eveningAnswer(m_windowsLocked->value());
    check.photos = m_media->photos();
    check.videos = m_media->videos();
    // The takeover reading goes to the one member that fits the vehicle's kind, and neither is
    // assigned when there is no takeover.
    if (handoverValue)
        (km ? check.handoverKm : check.handoverHours) = handoverValue;
    check.overtimeStart = otStart;
    check.overtimeEnd = otEnd;
    check.overtimeLocation = m_otLocation->text().trimmed();

    // Nothing is awaited between the last test of m_submitting and this line, so two runs whose
    // sheets were both open cannot both get through to the post.
    m_submitting = true;
    updateSubmitButton();
    QPointer<InspectionActions> actions(&m_store.read(inspectionActionsProvider));
    // Exactly one path fills `done`: it stays empty when anything below throws, and that emptiness
    // is what finishSubmit() takes as failure.
    std::optional<QString> done;
    QString failure;
    try {
        if (!actions)
            throw AppError(QStringLiteral("晚检提交失败"));
        // After the sheet: the post goes out under the form's attempt by hand.
        QCoro::Task<QString> posting =
            m_form->underAttempt([&] { return actions->submitEveningCheck(std::move(check)); });
        // The callable above only creates the posting task; it is awaited here, inside the try, so
        // an error from the post ends up in `failure`. `check` has been moved from and must not be
        // read after this.
        done = co_await std::move(posting);
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (!self)
        co_return; // closed meanwhile: the draft stays as it was
    // With an answer the draft is dropped and the page closed; otherwise the failure is shown and
    // the button enabled again with the form still filled.
    finishSubmit(done, failure);
}
#include "moc_evening_check_page.cpp"
