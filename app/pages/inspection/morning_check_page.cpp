#include "pages/inspection/morning_check_page.h"

#include "config/app_theme.h"
#include "config/color_constants.h"
#include "core/app_context.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "models/vehicle_archive.h"
#include "platform/platform.h"
#include "providers/auth_provider.h"
#include "providers/inspection_provider.h"
#include "providers/realtime_provider.h"
#include "services/api_response.h"
#include "services/form_draft_store.h"
#include "services/inspection_service.h"
#include "state/store.h"
#include "utils/json_read.h"
#include "widgets/inspection_confirm_sheet.h"
#include "widgets/media_picker.h"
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
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace {

// One condition row: what it is called, its codes in chip order, and its draft key.
struct MorningOptionRow {
    const char16_t* name; // the label without " *"
    QList<const char16_t*> codes;
    const char* draftKey;
    const char* objectName;
};

const MorningOptionRow& morningOptionRow(int row)
{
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
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

// The prefill text of a last reading: a number above 0, else nothing.
QString morningLastReadingText(const Json& reading, std::string_view key)
{
    const Json* value = jr::member(reading, key);
    if (!value || !value->is_number())
        return QString();
    const double number = value->get<double>();
    return number > 0 ? morningTrimZero(number) : QString();
}

// A draft's text entry; anything else reads as empty.
QString morningDraftText(const Json& draft, std::string_view key)
{
    const Json* value = jr::member(draft, key);
    return value && value->is_string() ? jr::qstr(value->get<std::string>()) : QString();
}

std::optional<QString> morningDraftOptionalText(const Json& draft, std::string_view key)
{
    const Json* value = jr::member(draft, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return jr::qstr(value->get<std::string>());
}

// The text entries of a draft's list.
QStringList morningDraftList(const Json& draft, std::string_view key)
{
    QStringList out;
    if (const Json* list = jr::member(draft, key); list && list->is_array())
        for (const Json& item : *list)
            if (item.is_string())
                out << jr::qstr(item.get<std::string>());
    return out;
}

Json morningJsonList(const QStringList& items)
{
    Json out = Json::array();
    for (const QString& item : items)
        out.push_back(jr::utf8(item));
    return out;
}

Json morningOptionalText(const std::optional<QString>& text)
{
    return text ? Json(jr::utf8(*text)) : Json(nullptr);
}

// A field's accessible name is its label without the required mark.
QString morningFieldName(const QString& label)
{
    QString name = label;
    if (name.endsWith(QStringLiteral(" *")))
        name.chop(2);
    return name;
}

QLabel* morningCaption(const QString& text, QWidget* parent, ColorRole role = ColorRole::Text2)
{
    auto* label = new QLabel(text, parent);
    label->setFont(appFont(14));
    label->setProperty("fg", AppPalette::roleName(role));
    return label;
}

// Errors print themselves without the "Exception: " of other runtimes.
QString morningBareError(QString text)
{
    const QString prefix = QStringLiteral("Exception: ");
    if (text.startsWith(prefix))
        text.remove(0, prefix.size());
    return text;
}

// A check sent as whole numbers: anything else is 0.
qint64 morningWholeNumber(const QString& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

double morningDecimal(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

} // namespace

MorningCheckPage::MorningCheckPage(const PageContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_store(*ctx.store), m_draftTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("morningCheckPage"));
    // The draft belongs to the user the page was opened for, also when it closes on sign-out.
    const AuthState& auth = m_store.read(authProvider).state();
    m_draftKey = draftKey(auth.isLoggedIn && auth.user ? std::optional<qint64>(auth.user->id) : std::nullopt);

    m_draftTimer->setObjectName(QStringLiteral("draftTimer"));
    m_draftTimer->setSingleShot(true);
    m_draftTimer->setInterval(kDraftDelayMs);
    connect(m_draftTimer, &QTimer::timeout, this, &MorningCheckPage::saveDraft);

    buildSkeleton();
    m_store.watch(myVehiclesProvider, this, [this] { renderVehicles(); });
    m_store.watch(lastInspectionUpdateProvider, this, [this] {
        const std::optional<InspectionUpdateEvent>& event = m_store.read(lastInspectionUpdateProvider);
        if (event && m_vehicleId && event->vehicleId == *m_vehicleId)
            spawn(this, refreshVehicleData(*m_vehicleId, false));
    });
    renderVehicles();
    renderReadingFields();
    renderNotice();
    renderMedia();
    updateSubmitButton();
    // After the first frame, so the page is on screen before the notice.
    QTimer::singleShot(0, this, &MorningCheckPage::restoreDraft);
}

MorningCheckPage::~MorningCheckPage()
{
    // Edits of the last half second are kept too; a check that went through leaves no draft.
    if (m_draftTimer->isActive() && !m_draftCleared) {
        m_draftTimer->stop();
        saveDraft();
    }
}

QString MorningCheckPage::draftKey(std::optional<qint64> userId)
{
    return QStringLiteral("morning_check_%1").arg(userId.value_or(0));
}

bool MorningCheckPage::isKmVehicle() const
{
    return VehicleArchive::isDateMaintenanceType(m_vehicleType);
}

bool MorningCheckPage::isDraftSavePending() const
{
    return m_draftTimer->isActive();
}

void MorningCheckPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

// ---- the skeleton ---------------------------------------------------------------------------

void MorningCheckPage::buildSkeleton()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AppBar(QStringLiteral("早检"), m_ctx.router, this));

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("formScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setProperty("transparentViewport", true);
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(16, 12, 16, 24);
    body->setSpacing(12);

    // 1. The vehicle.
    auto* vehicleCard = new Card(content);
    vehicleCard->setObjectName(QStringLiteral("vehicleCard"));
    vehicleCard->setTitle(QStringLiteral("选择车辆"));
    m_vehicleCombo = new QComboBox(vehicleCard);
    m_vehicleCombo->setObjectName(QStringLiteral("vehicleCombo"));
    m_vehicleCombo->setAccessibleName(QStringLiteral("选择车辆"));
    m_vehicleCombo->setPlaceholderText(QStringLiteral("请选择车辆"));
    m_vehicleCombo->setMinimumHeight(40);
    connect(m_vehicleCombo, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return;
        const qint64 id = m_vehicleCombo->itemData(index).toLongLong();
        spawn(this, chooseVehicle(id));
    });
    vehicleCard->body()->addWidget(m_vehicleCombo);
    body->addWidget(vehicleCard);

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
    healthCard->body()->addWidget(morningCaption(QStringLiteral("血压/血氧填写 *"), healthCard, ColorRole::Danger));
    auto* healthRow = new QHBoxLayout;
    healthRow->setSpacing(8);
    m_bpHigh = addField(healthRow, QStringLiteral("高压 *"), QStringLiteral("收缩压"), "bpHigh", healthCard);
    m_bpLow = addField(healthRow, QStringLiteral("低压 *"), QStringLiteral("舒张压"), "bpLow", healthCard);
    m_oxygen = addField(healthRow, QStringLiteral("血氧 *"), QStringLiteral("血氧饱和度%"), "oxygen", healthCard);
    healthCard->body()->addLayout(healthRow);
    body->addWidget(healthCard);

    // 5. and 6. The start readings; labels and the enabled one follow the vehicle's type.
    m_startHours = addField(body, QString(), QString(), "startHours", content);
    m_hoursLabel = content->findChild<QLabel*>(QStringLiteral("startHoursLabel"));
    m_startKm = addField(body, QString(), QString(), "startKm", content);
    m_kmLabel = content->findChild<QLabel*>(QStringLiteral("startKmLabel"));

    // 7. Anything abnormal.
    body->addWidget(morningCaption(QStringLiteral("异常描述"), content));
    m_abnormalDesc = new QPlainTextEdit(content);
    m_abnormalDesc->setObjectName(QStringLiteral("abnormalDesc"));
    m_abnormalDesc->setAccessibleName(QStringLiteral("异常描述"));
    m_abnormalDesc->setTabChangesFocus(true);
    m_abnormalDesc->setFont(appFont(14));
    m_abnormalDesc->setFixedHeight(2 * QFontMetrics(m_abnormalDesc->font()).lineSpacing() + 22);
    connect(m_abnormalDesc, &QPlainTextEdit::textChanged, this, &MorningCheckPage::scheduleDraftSave);
    body->addWidget(m_abnormalDesc);

    // 8. Photos and videos.
    auto* mediaCard = new Card(content);
    mediaCard->setObjectName(QStringLiteral("mediaCard"));
    mediaCard->body()->setSpacing(8);
    m_mediaCaption = morningCaption(QString(), mediaCard);
    m_mediaCaption->setObjectName(QStringLiteral("mediaCaption"));
    m_mediaCaption->setWordWrap(true);
    mediaCard->body()->addWidget(m_mediaCaption);
    m_mediaRow = new QWidget(mediaCard);
    m_mediaRow->setObjectName(QStringLiteral("mediaRow"));
    m_mediaFlow = new FlowLayout(m_mediaRow, 8, 8);
    m_mediaFlow->setContentsMargins(0, 0, 0, 0);
    auto* gallery = new AddPhotoTile(QStringLiteral("photo_library"), QStringLiteral("相册"), m_mediaRow);
    gallery->setObjectName(QStringLiteral("galleryButton"));
    connect(gallery, &QAbstractButton::clicked, this, [this] { spawn(this, addMedia()); });
    m_addTile = gallery;
    mediaCard->body()->addWidget(m_mediaRow);
    body->addWidget(mediaCard);

    // 9. Submit.
    body->addSpacing(4);
    m_submit = new FilledActionButton(QStringLiteral("提交早检"), ColorRole::Gold, 48, content);
    m_submit->setObjectName(QStringLiteral("submitButton"));
    connect(m_submit, &QPushButton::clicked, this, [this] { spawn(this, submit()); });
    body->addWidget(m_submit);
    body->addStretch(1);

    scroll->setWidget(content);
    m_view = new AsyncView(scroll, this);
    m_view->setObjectName(QStringLiteral("vehiclesView"));
    column->addWidget(m_view, 1);
}

QWidget* MorningCheckPage::buildOptionRow(Option row, QWidget* parent)
{
    const MorningOptionRow& def = morningOptionRow(row);
    const QString name = QString::fromUtf16(def.name);
    auto* line = new QWidget(parent);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* label = morningCaption(name + QStringLiteral(" *"), line, ColorRole::Text);
    label->setFixedWidth(84);
    layout->addWidget(label, 0, Qt::AlignTop);

    QStringList texts;
    for (const char16_t* code : def.codes)
        texts << morningOptionLabel(row, QString::fromUtf16(code));
    auto* chips = new ChipRow(texts, line, ChipOptions{.style = ChipStyle::Accent, .startEmpty = true});
    chips->setObjectName(QLatin1String(def.objectName));
    chips->setAccessibleName(name);
    for (int i = 0; i < texts.size(); ++i)
        chips->chip(i)->setAccessibleName(name + QLatin1Char(' ') + texts[i]);
    connect(chips, &ChipRow::currentChanged, this, [this, row](int index) {
        const MorningOptionRow& tapped = morningOptionRow(row);
        if (index >= 0 && index < tapped.codes.size())
            m_options[row] = QString::fromUtf16(tapped.codes[index]);
        scheduleDraftSave();
    });
    layout->addWidget(chips, 1);
    m_optionRows[row] = chips;
    return line;
}

// A labelled text field; its label is found by "<name>Label".
QLineEdit* MorningCheckPage::addField(QLayout* into, const QString& label, const QString& hint, const char* name,
                                      QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto* caption = morningCaption(label, box);
    caption->setObjectName(QLatin1String(name) + QStringLiteral("Label"));
    col->addWidget(caption);
    auto* field = new QLineEdit(box);
    field->setObjectName(QLatin1String(name));
    field->setAccessibleName(morningFieldName(label));
    field->setPlaceholderText(hint);
    field->setMinimumHeight(38);
    // The desktop's numeric keyboard: digits and a decimal point.
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), field));
    connect(field, &QLineEdit::textChanged, this, &MorningCheckPage::scheduleDraftSave);
    col->addWidget(field);
    into->addWidget(box);
    return field;
}

// ---- rendering ------------------------------------------------------------------------------

void MorningCheckPage::renderVehicles()
{
    const auto& q = m_store.read(myVehiclesProvider);
    if (q.isLoading()) {
        m_view->showLoading();
        return;
    }
    if (q.hasError()) {
        m_view->showError(q.errorMessage(), false);
        return;
    }
    // Only the entries change: whatever the driver chose and typed stays.
    const QSignalBlocker block(m_vehicleCombo);
    m_vehicleCombo->clear();
    for (const Vehicle& v : q.value())
        m_vehicleCombo->addItem(v.plateNumber + QStringLiteral(" (") + v.vehicleType + QLatin1Char(')'),
                                QVariant::fromValue(v.id));
    int index = -1;
    if (m_vehicleId) {
        index = m_vehicleCombo->findData(QVariant::fromValue(*m_vehicleId));
        if (index < 0) {
            // A vehicle of a restored draft the driver no longer has: listed as the draft names
            // it, so the driver sees what would be sent and can pick another.
            const QString plate = m_plate.value_or(QString());
            m_vehicleCombo->addItem((plate.isEmpty() ? QStringLiteral("车辆 %1").arg(*m_vehicleId) : plate)
                                        + QStringLiteral(" (") + m_vehicleType.value_or(QString()) + QLatin1Char(')'),
                                    QVariant::fromValue(*m_vehicleId));
            index = m_vehicleCombo->count() - 1;
        }
    }
    m_vehicleCombo->setCurrentIndex(index);
    m_view->showData();
}

void MorningCheckPage::renderReadingFields()
{
    const bool km = isKmVehicle();
    const QString hours = km ? QStringLiteral("上班工时（该车型不填写）") : QStringLiteral("上班工时 *");
    const QString kms = km ? QStringLiteral("上班公里 *") : QStringLiteral("上班公里（该车型不填写）");
    m_hoursLabel->setText(hours);
    m_startHours->setAccessibleName(morningFieldName(hours));
    m_startHours->setEnabled(!km);
    m_kmLabel->setText(kms);
    m_startKm->setAccessibleName(morningFieldName(kms));
    m_startKm->setEnabled(km);
}

void MorningCheckPage::renderNotice()
{
    m_noticeBox->setText(m_notice.value_or(QString()));
    m_noticeBox->setVisible(m_notice.has_value());
}

void MorningCheckPage::renderMedia()
{
    const int count = int(m_photos.size() + m_videos.size());
    m_mediaCaption->setText(QStringLiteral("拍照/相册（自动压缩，最多6个，已选%1个）").arg(count));

    clearMediaTiles(m_mediaRow, m_mediaFlow);
    const MediaServices services = mediaServicesOf(m_store.appContext());
    for (qsizetype i = 0; i < m_photos.size(); ++i) {
        MediaThumbnailOptions options;
        options.size = 80;
        options.allPaths = m_photos;
        options.index = int(i);
        const QString path = m_photos[i];
        options.onRemove = [this, path, i] {
            if (i < m_photos.size() && m_photos[i] == path)
                m_photos.removeAt(i);
            renderMedia();
            scheduleDraftSave();
        };
        auto* tile = new MediaThumbnail(path, services, options, m_mediaRow);
        tile->setObjectName(QStringLiteral("photo_%1").arg(i));
        tile->setAccessibleName(QStringLiteral("照片 %1").arg(i + 1));
        m_mediaFlow->addWidget(tile);
        tile->show();
    }
    for (qsizetype i = 0; i < m_videos.size(); ++i) {
        MediaThumbnailOptions options;
        options.isVideo = true;
        options.size = 80;
        const QString path = m_videos[i];
        options.onRemove = [this, path] {
            m_videos.removeOne(path);
            renderMedia();
            scheduleDraftSave();
        };
        auto* tile = new MediaThumbnail(path, services, options, m_mediaRow);
        tile->setObjectName(QStringLiteral("video_%1").arg(i));
        tile->setAccessibleName(QStringLiteral("视频 %1").arg(i + 1));
        m_mediaFlow->addWidget(tile);
        tile->show();
    }
    m_mediaFlow->addWidget(m_addTile);
    m_addTile->setVisible(count < kMaxMedia);
    m_mediaRow->updateGeometry();
    orderTabByLayout(this);
}

void MorningCheckPage::updateSubmitButton()
{
    m_submit->setText(m_submitting ? QStringLiteral("提交中...") : QStringLiteral("提交早检"));
    m_submit->setAccessibleName(QStringLiteral("提交早检"));
    m_submit->setEnabled(!m_submitting);
}

// ---- the vehicle ----------------------------------------------------------------------------

QCoro::Task<void> MorningCheckPage::chooseVehicle(qint64 vehicleId)
{
    std::optional<Vehicle> chosen;
    const auto& q = m_store.read(myVehiclesProvider);
    if (q.hasValue())
        for (const Vehicle& v : q.value())
            if (v.id == vehicleId)
                chosen = v;
    if (chosen) {
        m_plate = chosen->plateNumber;
        m_vehicleType = chosen->vehicleType;
    } else if (vehicleId != m_vehicleId) {
        m_plate.reset();
        m_vehicleType.reset();
    } // else: the restored draft's own entry, as it was
    m_vehicleId = vehicleId;
    m_notice.reset();
    m_lastHoursFill.reset();
    m_lastKmFill.reset();
    renderReadingFields();
    renderNotice();
    QCoro::Task<void> refresh = refreshVehicleData(vehicleId, true);
    scheduleDraftSave();
    co_await std::move(refresh);
}

QCoro::Task<void> MorningCheckPage::refreshVehicleData(qint64 vehicleId, bool force)
{
    QPointer<MorningCheckPage> self(this);
    InspectionService service(m_store.appContext().http());
    // The answers count only while the same vehicle is still chosen.
    auto stillFor = [&self, vehicleId] { return self && self->m_vehicleId == vehicleId; };

    bool readingFailed = false;
    Json reading;
    try {
        reading = co_await service.getLastReading(vehicleId);
    } catch (const std::exception& e) {
        readingFailed = true;
        qDebug().noquote() << QStringLiteral("[MorningCheck] 读取上次读数失败: %1").arg(errorText(e));
    }
    if (!stillFor())
        co_return;
    if (!readingFailed) {
        const bool km = isKmVehicle();
        const QString hours = km ? QString() : morningLastReadingText(reading, "last_hours");
        const QString kms = km ? morningLastReadingText(reading, "last_km") : QString();
        if (force || m_startHours->text().isEmpty() || m_startHours->text() == m_lastHoursFill)
            m_startHours->setText(hours);
        if (force || m_startKm->text().isEmpty() || m_startKm->text() == m_lastKmFill)
            m_startKm->setText(kms);
        m_lastHoursFill = hours;
        m_lastKmFill = kms;
    }

    std::optional<QString> notice;
    bool noticeFailed = false;
    try {
        notice = co_await service.getPendingEvening(vehicleId);
    } catch (const std::exception& e) {
        noticeFailed = true;
        qDebug().noquote() << QStringLiteral("[MorningCheck] 未晚检提醒查询失败: %1").arg(errorText(e));
    }
    if (!stillFor() || noticeFailed)
        co_return;
    m_notice = notice;
    renderNotice();
}

// ---- media ----------------------------------------------------------------------------------

QCoro::Task<void> MorningCheckPage::addMedia()
{
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    QPointer<MorningCheckPage> self(this);
    AppContext& app = m_store.appContext();
    Platform* platform = app.platform();
    MediaPicker picker(this, MediaPickerEnv{&app, platform ? platform->filePicker : nullptr},
                       [self](QStringList photos, QStringList videos) {
                           if (!self)
                               return;
                           self->m_photos << photos;
                           self->m_videos << videos;
                           self->renderMedia();
                           self->scheduleDraftSave();
                       },
                       int(m_photos.size() + m_videos.size()), kMaxMedia);
    co_await picker.openGallery();
}

// ---- the draft ------------------------------------------------------------------------------

Json MorningCheckPage::draftFields() const
{
    Json draft = Json::object();
    draft["vehicleId"] = m_vehicleId ? Json(*m_vehicleId) : Json(nullptr);
    draft["plate"] = morningOptionalText(m_plate);
    draft["vehicleType"] = morningOptionalText(m_vehicleType);
    for (int row = 0; row < OptionCount; ++row)
        draft[morningOptionRow(row).draftKey] = jr::utf8(m_options[row]);
    draft["abnormalDesc"] = jr::utf8(m_abnormalDesc->toPlainText());
    draft["startHours"] = jr::utf8(m_startHours->text());
    draft["startKm"] = jr::utf8(m_startKm->text());
    draft["bpHigh"] = jr::utf8(m_bpHigh->text());
    draft["bpLow"] = jr::utf8(m_bpLow->text());
    draft["oxygen"] = jr::utf8(m_oxygen->text());
    draft["photos"] = morningJsonList(m_photos);
    draft["videos"] = morningJsonList(m_videos);
    return draft;
}

void MorningCheckPage::scheduleDraftSave()
{
    if (m_restoring || m_draftCleared)
        return;
    m_draftTimer->start(); // restarts: one save, half a second after the last change
}

void MorningCheckPage::saveDraft()
{
    if (m_restoring || m_draftCleared)
        return;
    m_store.appContext().formDrafts().save(m_draftKey, draftFields());
    Q_EMIT draftSaved();
}

void MorningCheckPage::restoreDraft()
{
    const std::optional<Json> draft = m_store.appContext().formDrafts().load(m_draftKey);
    if (!draft)
        return;
    const QStringList photos = morningDraftList(*draft, "photos");
    const QStringList videos = morningDraftList(*draft, "videos");
    const Json* id = jr::member(*draft, "vehicleId");
    const std::optional<qint64> vehicleId =
        id && id->is_number_integer() ? std::optional<qint64>(id->get<qint64>()) : std::nullopt;
    const QString description = morningDraftText(*draft, "abnormalDesc");
    // Choices and readings alone are not worth a notice.
    if (!vehicleId && description.isEmpty() && photos.isEmpty() && videos.isEmpty())
        return;

    m_restoring = true;
    m_abnormalDesc->setPlainText(description);
    m_startHours->setText(morningDraftText(*draft, "startHours"));
    m_startKm->setText(morningDraftText(*draft, "startKm"));
    m_bpHigh->setText(morningDraftText(*draft, "bpHigh"));
    m_bpLow->setText(morningDraftText(*draft, "bpLow"));
    m_oxygen->setText(morningDraftText(*draft, "oxygen"));
    m_vehicleId = vehicleId;
    m_plate = morningDraftOptionalText(*draft, "plate");
    m_vehicleType = morningDraftOptionalText(*draft, "vehicleType");
    for (int row = 0; row < OptionCount; ++row) {
        const MorningOptionRow& def = morningOptionRow(row);
        m_options[row] = morningDraftText(*draft, def.draftKey);
        int index = -1;
        for (int i = 0; i < def.codes.size(); ++i)
            if (m_options[row] == QStringView(def.codes[i]))
                index = i;
        m_optionRows[row]->setCurrentIndex(index);
    }
    m_photos = photos;
    m_videos = videos;
    renderVehicles();
    renderReadingFields();
    renderMedia();
    m_restoring = false;
    message(QStringLiteral("已恢复上次未提交的早检草稿"));
}

// ---- submitting -----------------------------------------------------------------------------

QCoro::Task<void> MorningCheckPage::submit()
{
    if (m_submitting)
        co_return;
    if (!m_vehicleId) {
        message(QStringLiteral("请选择车辆"));
        co_return;
    }
    for (int row = 0; row < OptionCount; ++row) {
        if (m_options[row].isEmpty()) {
            message(QStringLiteral("请选择") + QString::fromUtf16(morningOptionRow(row).name));
            co_return;
        }
    }

    QPointer<MorningCheckPage> self(this);
    const bool km = isKmVehicle();
    QLineEdit* reading = km ? m_startKm : m_startHours;
    QLineEdit* otherReading = km ? m_startHours : m_startKm;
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
    if (!self || !confirmed || confirmed->size() < 4)
        co_return;
    reading->setText(confirmed->at(0));
    otherReading->setText(QString());
    m_bpHigh->setText(confirmed->at(1));
    m_bpLow->setText(confirmed->at(2));
    m_oxygen->setText(confirmed->at(3));

    if (m_bpHigh->text().trimmed().isEmpty() || m_bpLow->text().trimmed().isEmpty()) {
        message(QStringLiteral("请填写血压"));
        co_return;
    }
    if (m_oxygen->text().trimmed().isEmpty()) {
        message(QStringLiteral("请填写血氧"));
        co_return;
    }
    const double hours = morningDecimal(m_startHours->text());
    const double kms = morningDecimal(m_startKm->text());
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
    check.oilLevel = m_options[OilLevel];
    check.coolantLevel = m_options[CoolantLevel];
    check.appearance = m_options[Appearance];
    check.tireCondition = m_options[TireCondition];
    check.toolkitCheck = m_options[ToolkitCheck];
    check.mentalState = m_options[MentalState];
    check.ppeWearing = m_options[PpeWearing];
    check.overallStatus = m_options[OverallStatus];
    check.abnormalDesc = m_abnormalDesc->toPlainText();
    check.startHours = km ? 0.0 : hours;
    check.startKm = km ? kms : 0.0;
    check.bloodPressureHigh = morningWholeNumber(m_bpHigh->text());
    check.bloodPressureLow = morningWholeNumber(m_bpLow->text());
    check.bloodOxygen = morningWholeNumber(m_oxygen->text());
    check.photos = m_photos;
    check.videos = m_videos;

    m_submitting = true;
    updateSubmitButton();
    QPointer<InspectionActions> actions(&m_store.read(inspectionActionsProvider));
    std::optional<CheckSubmitResult> result;
    QString failure;
    try {
        if (!actions)
            throw AppError(QStringLiteral("早检提交失败"));
        result = co_await actions->submitMorningCheck(std::move(check));
    } catch (const std::exception& e) {
        failure = morningBareError(errorText(e));
    }
    if (!self)
        co_return; // closed meanwhile: the draft stays as it was
    m_submitting = false;
    if (result) {
        m_draftTimer->stop();
        m_draftCleared = true;
        m_store.appContext().formDrafts().clear(m_draftKey);
        // A check the offline queue keeps has not reached the office yet: say so.
        message(result->queued ? ApiResponse::queuedText() : QStringLiteral("早检提交成功"));
        close();
        co_return;
    }
    message(failure);
    updateSubmitButton();
}

void MorningCheckPage::message(const QString& text)
{
    showSnackBar(this, text, SnackBarOptions{.durationMs = 4000});
}

void MorningCheckPage::close()
{
    if (m_ctx.router)
        m_ctx.router->pop();
}

#include "moc_morning_check_page.cpp"
