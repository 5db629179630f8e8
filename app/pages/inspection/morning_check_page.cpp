/*
 * Runs the morning check form from vehicle choice to submit, with a draft kept alongside.
 * Condition answers live as codes in m_options, the rest in the widgets, and both draftFields()
 * and send() gather from these two places. Choosing a vehicle fetches its last reading and the
 * pending-evening notice; a realtime update for the same vehicle fetches them again without
 * overwriting what the driver typed. Edits schedule a draft save, and restoreDraft() puts a saved
 * draft back shortly after opening. send() has the readings confirmed in a sheet, writes them
 * back, checks them and only then posts.
 */
#include "pages/inspection/morning_check_page.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "models/vehicle_archive.h"
#include "pages/inspection/check_form_parts.h"
#include "platform/platform.h"
#include "providers/auth_provider.h"
#include "providers/inspection_provider.h"
#include "providers/realtime_provider.h"
#include "services/api_response.h"
#include "services/form_draft.h"
#include "services/form_draft_store.h"
#include "services/inspection_service.h"
#include "state/store.h"
#include "widgets/inspection_confirm_sheet.h"
#include "widgets/media_picker.h"
#include "widgets/media_section.h"
#include "widgets/media_thumbnail.h"
#include "widgets/ui/add_photo_tile.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/chip_row.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/flow_layout.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/notice_box.h"
#include "widgets/ui/form_submit.h"
#include "widgets/ui/snack_bar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>


namespace {

// One condition row: what it is called, its codes in chip order, and its draft key.
struct MorningOptionRow {
    const char16_t* name; // the label without " *"
    // The position in this list is also the chip's index; buildOptionRow() turns an index into a
    // code and restoreDraft() turns a code back into an index.
    QList<const char16_t*> codes;
    // Saved drafts use this key, so after a rename the row's answer in an existing draft is no
    // longer found.
    const char* draftKey;
    const char* objectName;
};

const MorningOptionRow& morningOptionRow(int row)
{
    // Indexed by the page's Option values, so the order must follow that enum. The table is
    // static, which keeps the returned references valid for the life of the program.
    static const MorningOptionRow rows[MorningCheckPage::OptionCount] = {
        {u"机油油位", {u"high", u"mid", u"low"}, "oilLevel", "oilLevelRow"},
        {u"冷却液位", {u"high", u"mid", u"low"}, "coolantLevel", "coolantLevelRow"},
        {u"外观情况", {u"normal", u"damaged", u"dirty"}, "appearance", "appearanceRow"},
        {u"轮胎状况", {u"normal", u"worn", u"damaged"}, "tireCondition", "tireConditionRow"},
        {u"随车九样", {u"ok", u"missing"}, "toolkitCheck", "toolkitCheckRow"},
        {u"精神状态", {u"normal", u"abnormal"}, "mentalState", "mentalStateRow"},
        {u"劳保穿戴", {u"ok", u"missing"}, "ppeWearing", "ppeWearingRow"},
        {u"总体状态", {u"normal", u"abnormal"}, "overallStatus", "overallStatusRow"},
    };
    return rows[row];
}

// The chip text of a code; a code outside the table reads as itself.
QString morningOptionLabel(int row, const QString& code)
{
    // Only the driver's own state is "不正常": "异常" would read as a fault of the vehicle.
    if (row == MorningCheckPage::MentalState && code == u"abnormal")
        return QStringLiteral("不正常");
    // Shared by all rows, so a code reads the same wherever it occurs; "ok" and "normal" both read
    // "正常", and the code stays the thing that tells them apart.
    static const QHash<QString, QString> labels{
        {QStringLiteral("high"), QStringLiteral("高位")},     {QStringLiteral("mid"), QStringLiteral("中位")},
        {QStringLiteral("low"), QStringLiteral("低位")},      {QStringLiteral("normal"), QStringLiteral("正常")},
        {QStringLiteral("ok"), QStringLiteral("正常")},       {QStringLiteral("damaged"), QStringLiteral("有损坏")},
        {QStringLiteral("dirty"), QStringLiteral("需清洁")},  {QStringLiteral("worn"), QStringLiteral("磨损")},
        {QStringLiteral("missing"), QStringLiteral("缺失")},  {QStringLiteral("abnormal"), QStringLiteral("异常")},
    };
    return labels.value(code, code);
}

// A reading in its shortest form: 1250.0 → "1250", 1250.5 → "1250.5".
QString morningTrimZero(double value)
{
    // The 'f' format keeps large readings out of exponent notation: 1000000.0 becomes "1000000".
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

// The prefill text of a last reading: a number above 0, else nothing.
QString morningLastReadingText(const std::optional<double>& reading)
{
    // A reading of 0 counts as unknown, so the field stays empty and the driver has to fill it in.
    return reading && *reading > 0 ? morningTrimZero(*reading) : QString();
}









// A check sent as whole numbers: anything else is 0.
qint64 morningWholeNumber(const QString& text)
{
    // Blanks around the number are accepted: " 120 " gives 120, while "120.5" and an empty text
    // give 0.
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}


} // namespace

MorningCheckPage::MorningCheckPage(const PageContext& ctx, QWidget* parent)
    : CheckFormPage(ctx, QStringLiteral("早检"), parent)
{
    setObjectName(QStringLiteral("morningCheckPage"));
    // Set up ahead of buildSkeleton(), whose field signals lead to scheduleDraftSave(). The lambda
    // reads the widgets, so it can run only once they exist.
    keepDraft(&MorningCheckPage::draftKey, [this] { return draftFields(); });

    buildSkeleton();
    m_store.watch(myVehiclesProvider, this, [this] { renderVehicleList(); });
    // An event for another vehicle, or before a vehicle is chosen, is ignored. Passing false keeps
    // readings the driver has typed.
    m_store.watch(lastInspectionUpdateProvider, this, [this] {
        const std::optional<InspectionUpdateEvent>& event = m_store.read(lastInspectionUpdateProvider);
        if (event && m_vehicleId && event->vehicleId == *m_vehicleId)
            spawn(this, refreshVehicleData(*m_vehicleId, false));
    });
    renderVehicleList();
    renderReadingFields();
    renderNotice();
    updateSubmitButton();
    // After the first frame, so the page is on screen before the notice.
    QTimer::singleShot(0, this, &MorningCheckPage::restoreDraft);
}

// The flush belongs in this destructor because m_options and the child widgets that draftFields()
// reads still exist here; they are gone once the base destructors have run.
MorningCheckPage::~MorningCheckPage()
{
    // Edits of the last half second are kept too; a check that went through leaves no draft.
    m_draft->flush();
}

// Gives each user a draft of their own: user 12 gets "morning_check_12", and without a user the
// key ends in 0.
QString MorningCheckPage::draftKey(std::optional<qint64> userId)
{
    return QStringLiteral("morning_check_%1").arg(userId.value_or(0));
}

const QStringList& MorningCheckPage::photos() const
{
    return m_media->photos();
}

const QStringList& MorningCheckPage::videos() const
{
    return m_media->videos();
}

// ---- the skeleton ---------------------------------------------------------------------------

void MorningCheckPage::buildSkeleton()
{
    const CheckFormFrame frame = buildFrame();
    QWidget* content = frame.content;
    QVBoxLayout* body = frame.body;

    // 1. The vehicle.
    m_vehicleCombo = addVehicleCard(body, content);
    connect(m_vehicleCombo, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return;
        // The entry's data, not its text or position, carries the vehicle id.
        const qint64 id = m_vehicleCombo->itemData(index).toLongLong();
        spawn(this, chooseVehicle(id));
    });

    // 2. The evening check another check still waits for.
    m_noticeBox = new NoticeBox(QStringLiteral("warning_amber"), QString(), ColorRole::Warning, ColorRole::Warning, content);
    m_noticeBox->setObjectName(QStringLiteral("pendingEveningNotice"));
    body->addWidget(m_noticeBox);

    // 3. The condition rows.
    for (int row = 0; row < OptionCount; ++row)
        body->addWidget(buildOptionRow(Option(row), content));

    // 4. Blood pressure and oxygen.
    auto* healthCard = new Card(content);
    healthCard->setObjectName(QStringLiteral("healthCard"));
    healthCard->body()->setSpacing(8);
    healthCard->body()->addWidget(checkCaption(QStringLiteral("血压/血氧填写 *"), healthCard, ColorRole::Danger));
    auto* healthRow = new QHBoxLayout;
    healthRow->setSpacing(8);
    m_bpHigh = addField(healthRow, QStringLiteral("高压 *"), QStringLiteral("收缩压"), "bpHigh", healthCard);
    m_bpLow = addField(healthRow, QStringLiteral("低压 *"), QStringLiteral("舒张压"), "bpLow", healthCard);
    m_oxygen = addField(healthRow, QStringLiteral("血氧 *"), QStringLiteral("血氧饱和度%"), "oxygen", healthCard);
    healthCard->body()->addLayout(healthRow);
    body->addWidget(healthCard);

    // 5. and 6. The start readings; labels and the enabled one follow the vehicle's type.
    m_startHours = addField(body, QString(), QString(), "startHours", content);
    // Found by object name, which is built from the "startHours" passed above; the two names have
    // to change together.
    m_hoursLabel = content->findChild<QLabel*>(QStringLiteral("startHoursLabel"));
    m_startKm = addField(body, QString(), QString(), "startKm", content);
    m_kmLabel = content->findChild<QLabel*>(QStringLiteral("startKmLabel"));

    // 7. Anything abnormal.
    body->addWidget(checkCaption(QStringLiteral("异常描述"), content));
    m_abnormalDesc = new QPlainTextEdit(content);
    m_abnormalDesc->setObjectName(QStringLiteral("abnormalDesc"));
    m_abnormalDesc->setAccessibleName(QStringLiteral("异常描述"));
    m_abnormalDesc->setTabChangesFocus(true);
    m_abnormalDesc->setFont(appFont(14));
    // Two lines of the font set above plus 22 px; a line spacing of 20 gives 62 px.
    m_abnormalDesc->setFixedHeight(2 * QFontMetrics(m_abnormalDesc->font()).lineSpacing() + 22);
    connect(m_abnormalDesc, &QPlainTextEdit::textChanged, this, &MorningCheckPage::scheduleDraftSave);
    body->addWidget(m_abnormalDesc);

    // 8. and 9. Photos and videos, and submit.
    finishFrame(frame, true);
}

// Builds one row of chips and links it to m_options[row]. The chips show labels, but what is
// stored, drafted and sent is the code.
QWidget* MorningCheckPage::buildOptionRow(Option row, QWidget* parent)
{
    const MorningOptionRow& def = morningOptionRow(row);
    const QString name = QString::fromUtf16(def.name);
    auto* line = new QWidget(parent);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* label = checkCaption(name + QStringLiteral(" *"), line, ColorRole::Text);
    label->setFixedWidth(84);
    layout->addWidget(label, 0, Qt::AlignTop);

    QStringList texts;
    // The labels are added in the order of the codes, which is what lets a chip's index be used as
    // a code's index.
    for (const char16_t* code : def.codes)
        texts << morningOptionLabel(row, QString::fromUtf16(code));
    // No chip is chosen at first, so an answer the driver has not given stays empty and send() can
    // ask for it.
    auto* chips = new ChipRow(texts, line, ChipOptions{.style = ChipStyle::Accent, .startEmpty = true});
    chips->setObjectName(QLatin1String(def.objectName));
    chips->setAccessibleName(name);
    // Labels such as "正常" occur in several rows, so the row's name goes in front: "机油油位 高位".
    for (int i = 0; i < texts.size(); ++i)
        chips->chip(i)->setAccessibleName(name + QLatin1Char(' ') + texts[i]);
    connect(chips, &ChipRow::currentChanged, this, [this, row](int index) {
        const MorningOptionRow& tapped = morningOptionRow(row);
        // An index of -1 leaves m_options alone. A code from a draft that matches no chip is
        // therefore not wiped when restoreDraft() clears the row.
        if (index >= 0 && index < tapped.codes.size())
            m_options[row] = QString::fromUtf16(tapped.codes[index]);
        scheduleDraftSave();
    });
    layout->addWidget(chips, 1);
    // Kept so that restoreDraft() can select the chip for a stored code.
    m_optionRows[row] = chips;
    return line;
}

// A labelled text field; its label is found by "<name>Label".
QLineEdit* MorningCheckPage::addField(QLayout* into, const QString& label, const QString& hint, const char* name,
                                      QWidget* parent)
{
    QLineEdit* field = addCheckField(into, label, hint, name, true, parent);
    // QLineEdit emits textChanged for setText() as well, so a prefilled reading also gets into the
    // draft.
    connect(field, &QLineEdit::textChanged, this, &MorningCheckPage::scheduleDraftSave);
    return field;
}

// ---- rendering ------------------------------------------------------------------------------

void MorningCheckPage::renderReadingFields()
{
    // The vehicle decides whether hours or kilometres apply, so this has to run again whenever the
    // vehicle changes.
    showReadingKind(isKmVehicle(), QStringLiteral("上班"), m_hoursLabel, m_startHours, m_kmLabel, m_startKm);
}

// Shows m_notice, or hides the box when there is none. Call it after each change of m_notice.
void MorningCheckPage::renderNotice()
{
    m_noticeBox->setText(m_notice.value_or(QString()));
    m_noticeBox->setVisible(m_notice.has_value());
}

// ---- the vehicle ----------------------------------------------------------------------------

QCoro::Task<void> MorningCheckPage::chooseVehicle(qint64 vehicleId)
{
    // Comes before the refresh, which compares its vehicle id with m_vehicleId and drops its
    // answers when they differ.
    takeListedVehicle(vehicleId);
    // The notice and the remembered prefills belong to the vehicle just left. They are dropped at
    // once, not when the answers arrive, so the old notice does not stand beside the new vehicle.
    m_notice.reset();
    m_lastHoursFill.reset();
    m_lastKmFill.reset();
    renderReadingFields();
    renderNotice();
    // A QCoro task starts running when it is called, so the requests are already under way here.
    // The draft save is scheduled without waiting for them, and the task is awaited last.
    QCoro::Task<void> refresh = refreshVehicleData(vehicleId, true);
    scheduleDraftSave();
    co_await std::move(refresh);
}

// Makes two requests in turn, and either may fail without stopping the other. With force the
// readings are replaced whatever the fields hold, as for a newly chosen vehicle; without it, just
// empty fields and untouched prefills change.
QCoro::Task<void> MorningCheckPage::refreshVehicleData(qint64 vehicleId, bool force)
{
    QPointer<MorningCheckPage> self(this);
    InspectionService service = m_store.read(inspectionServiceProvider);
    // The answers count only while the same vehicle is still chosen. A std::function: a lambda's
    // own type in the coroutine frame draws GCC's -Wsubobject-linkage in a batch.
    const std::function<bool()> stillFor = [&self, vehicleId] { return self && self->m_vehicleId == vehicleId; };

    bool readingFailed = false;
    LastReading reading;
    try {
        reading = co_await service.getLastReading(vehicleId);
    } catch (const std::exception& e) {
        // The fields and the remembered prefills stay as they are, and the notice is still asked
        // for.
        readingFailed = true;
        qDebug().noquote() << QStringLiteral("[MorningCheck] 读取上次读数失败: %1").arg(errorText(e));
    }
    // If vehicle 9 was chosen while the answer for vehicle 7 was on its way, that answer is
    // dropped here and no further request goes out for 7.
    if (!stillFor())
        co_return;
    if (!readingFailed) {
        const bool km = isKmVehicle();
        // One kind of reading is prefilled; the other gets an empty text, which also removes an
        // older prefill from its field.
        const QString hours = km ? QString() : morningLastReadingText(reading.lastHours);
        const QString kms = km ? morningLastReadingText(reading.lastKm) : QString();
        // Text equal to the last prefill counts as untouched. With a prefill of "1250", a field
        // still showing "1250" takes the new "1260", while a typed "1255" stays. With no prefill
        // remembered, this comparison matches nothing.
        if (force || m_startHours->text().isEmpty() || m_startHours->text() == m_lastHoursFill)
            m_startHours->setText(hours);
        if (force || m_startKm->text().isEmpty() || m_startKm->text() == m_lastKmFill)
            m_startKm->setText(kms);
        // Remembered even when the typed text was kept, so the next refresh compares with the
        // latest value from the service.
        m_lastHoursFill = hours;
        m_lastKmFill = kms;
    }

    std::optional<QString> notice;
    bool noticeFailed = false;
    try {
        // No value means nothing is pending and clears the box further down. A failure is kept
        // apart from that, so a notice already on screen is not lost to a failed request.
        notice = co_await service.getPendingEvening(vehicleId);
    } catch (const std::exception& e) {
        noticeFailed = true;
        qDebug().noquote() << QStringLiteral("[MorningCheck] 未晚检提醒查询失败: %1").arg(errorText(e));
    }
    // The vehicle is tested again because it may have changed during the second wait too.
    if (!stillFor() || noticeFailed)
        co_return;
    m_notice = notice;
    renderNotice();
}

// ---- the draft ------------------------------------------------------------------------------

DraftFields MorningCheckPage::draftFields() const
{
    // The keys here and in restoreDraft() have to match; a field added to one needs its
    // counterpart in the other.
    DraftFields draft;
    draft.setId("vehicleId", m_vehicleId);
    draft.setOptionalText("plate", m_plate);
    draft.setOptionalText("vehicleType", m_vehicleType);
    for (int row = 0; row < OptionCount; ++row)
        draft.setText(morningOptionRow(row).draftKey, m_options[row]);
    // The texts are stored as typed, not trimmed or parsed, so a half-entered reading comes back
    // just as it was.
    draft.setText("abnormalDesc", m_abnormalDesc->toPlainText());
    draft.setText("startHours", m_startHours->text());
    draft.setText("startKm", m_startKm->text());
    draft.setText("bpHigh", m_bpHigh->text());
    draft.setText("bpLow", m_bpLow->text());
    draft.setText("oxygen", m_oxygen->text());
    draft.setTextList("photos", m_media->photos());
    draft.setTextList("videos", m_media->videos());
    return draft;
}

void MorningCheckPage::restoreDraft()
{
    const std::optional<DraftFields> draft = m_draft->loadFields();
    if (!draft)
        return;
    const QStringList photos = draft->textList("photos");
    const QStringList videos = draft->textList("videos");
    const std::optional<qint64> vehicleId = draft->wholeId("vehicleId");
    const QString description = draft->text("abnormalDesc");
    // Choices and readings alone are not worth a notice.
    if (!vehicleId && description.isEmpty() && photos.isEmpty() && videos.isEmpty())
        return;

    // The setters below fire the same change signals as typing and so call scheduleDraftSave().
    // The flag marks them as a restore and has to be lowered again once all fields are set.
    m_draft->setRestoring(true);
    m_abnormalDesc->setPlainText(description);
    m_startHours->setText(draft->text("startHours"));
    m_startKm->setText(draft->text("startKm"));
    m_bpHigh->setText(draft->text("bpHigh"));
    m_bpLow->setText(draft->text("bpLow"));
    m_oxygen->setText(draft->text("oxygen"));
    // Set directly rather than through chooseVehicle(), which would force the last readings over
    // the ones just restored.
    m_vehicleId = vehicleId;
    m_plate = draft->optionalText("plate");
    m_vehicleType = draft->optionalText("vehicleType");
    for (int row = 0; row < OptionCount; ++row) {
        const MorningOptionRow& def = morningOptionRow(row);
        m_options[row] = draft->text(def.draftKey);
        // Stays at -1 when the stored code is empty or not in the table; the row then shows no
        // chip, while m_options keeps the stored text.
        int index = -1;
        for (int i = 0; i < def.codes.size(); ++i)
            if (m_options[row] == QStringView(def.codes[i]))
                index = i;
        m_optionRows[row]->setCurrentIndex(index);
    }
    m_media->setMedia(photos, videos);
    // Both calls depend on the vehicle fields restored above, so they come after them. The
    // constructor drew these parts before the draft was read.
    renderVehicleList();
    renderReadingFields();
    m_draft->setRestoring(false);
    message(QStringLiteral("已恢复上次未提交的早检草稿"));
}

// ---- submitting -----------------------------------------------------------------------------

QCoro::Task<void> MorningCheckPage::send()
{
    // The vehicle id is read without another test when the input is filled, so a chosen vehicle is
    // a precondition from here on.
    if (!mayStartSubmit())
        co_return;
    // Stops at the first unanswered row and names it, for example "请选择轮胎状况", before the sheet is
    // opened.
    for (int row = 0; row < OptionCount; ++row) {
        if (m_options[row].isEmpty()) {
            message(QStringLiteral("请选择") + QString::fromUtf16(morningOptionRow(row).name));
            co_return;
        }
    }

    QPointer<MorningCheckPage> self(this);
    const bool km = isKmVehicle();
    // These point at widgets of the page and are used again after the sheet closes, which is
    // allowed only because self is tested first.
    QLineEdit* reading = km ? m_startKm : m_startHours;
    QLineEdit* otherReading = km ? m_startHours : m_startKm;
    // The order is a contract with the code after the sheet, which reads the answers by position:
    // 0 the reading, 1 and 2 the blood pressure, 3 the oxygen.
    const QList<InspectionConfirmField> fields{
        InspectionConfirmField(km ? QStringLiteral("上班公里 *") : QStringLiteral("上班工时 *"), reading->text(), true,
                               false, true, true,
                               km ? QStringLiteral("该车型必须填写上班公里数") : QStringLiteral("该车型必须填写上班工时")),
        InspectionConfirmField(QStringLiteral("高压 *"), m_bpHigh->text(), true, true, true, true,
                               QStringLiteral("请填写血压"), QStringLiteral("收缩压(整数)")),
        InspectionConfirmField(QStringLiteral("低压 *"), m_bpLow->text(), true, true, true, true,
                               QStringLiteral("请填写血压"), QStringLiteral("舒张压(整数)")),
        InspectionConfirmField(QStringLiteral("血氧 *"), m_oxygen->text(), true, true, true, true,
                               QStringLiteral("请填写血氧"), QStringLiteral("血氧饱和度(整数%)")),
    };
    const std::optional<QStringList> confirmed = co_await showInspectionConfirmSheet(
        this, fields, QStringLiteral("请核对读数，确认后立即提交"), QStringLiteral("确认早检信息"));
    // A dismissed sheet, or one that returns fewer than four values, leaves the form as it was and
    // sends nothing.
    if (!self || !confirmed || confirmed->size() < 4)
        co_return;
    // Corrections made in the sheet go back into the form, so after a failed submit the driver
    // still sees them and the draft can hold them.
    reading->setText(confirmed->at(0));
    // The kind that does not apply is emptied, so a leftover from another vehicle does not stay in
    // the form or the draft.
    otherReading->setText(QString());
    m_bpHigh->setText(confirmed->at(1));
    m_bpLow->setText(confirmed->at(2));
    m_oxygen->setText(confirmed->at(3));

    // Tested on the written-back texts, since the sheet's values have replaced those the driver
    // first entered.
    if (m_bpHigh->text().trimmed().isEmpty() || m_bpLow->text().trimmed().isEmpty()) {
        message(QStringLiteral("请填写血压"));
        co_return;
    }
    if (m_oxygen->text().trimmed().isEmpty()) {
        message(QStringLiteral("请填写血氧"));
        co_return;
    }
    const double hours = checkDecimal(m_startHours->text());
    const double kms = checkDecimal(m_startKm->text());
    // Written as "not above 0", so it turns down 0, negative numbers and a NaN alike.
    if (km && !(kms > 0)) {
        message(QStringLiteral("该车型必须填写上班公里数"));
        co_return;
    }
    if (!km && !(hours > 0)) {
        message(QStringLiteral("该车型必须填写上班工时"));
        co_return;
    }
    // The sheet may have been answered after another submit began.
    if (m_submitting)
        co_return;

    MorningCheckInput check;
    check.vehicleId = *m_vehicleId;
    // Codes such as "high" are sent, not the labels on the chips.
    check.oilLevel = m_options[OilLevel];
    check.coolantLevel = m_options[CoolantLevel];
    check.appearance = m_options[Appearance];
    check.tireCondition = m_options[TireCondition];
    check.toolkitCheck = m_options[ToolkitCheck];
    check.mentalState = m_options[MentalState];
    check.ppeWearing = m_options[PpeWearing];
    check.overallStatus = m_options[OverallStatus];
    // The description is sent as typed, line breaks and outer blanks included.
    check.abnormalDesc = m_abnormalDesc->toPlainText();
    // The reading that does not apply goes out as 0, whichever kind the vehicle uses.
    check.startHours = km ? 0.0 : hours;
    check.startKm = km ? kms : 0.0;
    check.bloodPressureHigh = morningWholeNumber(m_bpHigh->text());
    check.bloodPressureLow = morningWholeNumber(m_bpLow->text());
    check.bloodOxygen = morningWholeNumber(m_oxygen->text());
    check.photos = m_media->photos();
    check.videos = m_media->videos();

    // Set after the last test and before the first wait of the post, so a second sheet answered in
    // the meantime stops at the test above.
    m_submitting = true;
    updateSubmitButton();
    QPointer<InspectionActions> actions(&m_store.read(inspectionActionsProvider));
    std::optional<CheckSubmitResult> result;
    QString failure;
    try {
        // Thrown inside the try, so this case ends in the same message and finishSubmit() call as
        // a failed post.
        if (!actions)
            throw AppError(QStringLiteral("早检提交失败"));
        // After the sheet: the post goes out under the form's attempt by hand.
        QCoro::Task<CheckSubmitResult> posting =
            m_form->underAttempt([&] { return actions->submitMorningCheck(std::move(check)); });
        // The input has been moved into the call, so check must not be read from here on.
        result = co_await std::move(posting);
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (!self)
        co_return; // closed meanwhile: the draft stays as it was
    std::optional<QString> said;
    // A check the offline queue keeps has not reached the office yet: say so.
    if (result)
        said = result->queued ? ApiResponse::queuedText() : QStringLiteral("早检提交成功");
    // One of the two carries the outcome: an exception leaves the first empty and puts its text in
    // the second.
    finishSubmit(said, failure);
}

#include "moc_morning_check_page.cpp"
