/*
 * Builds a scrolling form that creates a vehicle archive, or edits one when the route carries a
 * plate number. The constructor registers its line edits by label, and filling and saving look
 * them up by that label. When editing, the record comes from the store and is copied into the
 * widgets once; until then saving is blocked. Department, maintenance mode and photo references
 * live in members, and render methods redraw the widgets from them after a change. Photos upload
 * as soon as they are picked, so a save sends only their references. Saving takes a snapshot of
 * the form, waits for the create or update, then leaves the page or reports the failure and keeps
 * the input.
 */
#include "pages/vehicle_archive/archive_form_page.h"

#include "theme/app_palette.h"
#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "services/app_context.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/spawn.h"
#include "pages/vehicle_archive/archive_format.h"
#include "platform/file_picker.h"
#include "platform/platform.h"
#include "providers/vehicle_archive_provider.h"
#include "services/upload_service.h"
#include "state/store.h"
#include "widgets/failed_uploads.h"
#include "widgets/date_time_picker.h"
#include "widgets/ui/picker_field.h"
#include "widgets/media_picker.h"
#include "widgets/media_thumbnail.h"
#include "widgets/ui/add_photo_tile.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/flow_layout.h"
#include "widgets/ui/form_submit.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/snack_bar.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// These days bound the date picker only. A date that comes with a record is put in its field
// without being checked against them.
const QDate kArchiveFirstDay(2000, 1, 1);
const QDate kArchiveLastDay(2099, 1, 1);

// A whole number typed in a field, or none.
std::optional<qint64> archiveWholeNumber(const QString& text)
{
    // Surrounding blanks are dropped, so " 12 " gives 12, while an empty text or "12.5" gives
    // none. Negative numbers pass, so a caller that needs a minimum tests for it.
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// A real number typed in a field; 0 for anything else (also for what JSON cannot carry).
double archiveRealOrZero(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

// Zero or less becomes an empty field so that the placeholder shows. An empty field reads back as
// 0 through archiveRealOrZero, so an amount of 0 survives loading and saving unchanged.
QString archiveAmountText(double value)
{
    return value > 0 ? archiveRealText(value) : QString();
}

// The caller still has to add the card to the form's layout; the parent passed here only owns it.
Card* archiveSection(const QString& title, QWidget* parent)
{
    auto* card = new Card(parent);
    QLabel* label = card->setTitle(title);
    label->setProperty("fg", QStringLiteral("gold"));
    card->body()->setSpacing(10);
    return card;
}

// These labels are also the keys for field(), so the text shown and the text looked up must stay
// the same. Two fields with one label would make the second unreachable, since the search stops at
// the first match.
const QString kPlateLabel = QStringLiteral("内部编号");
const QString kTypeLabel = QStringLiteral("类型");
const QString kModelLabel = QStringLiteral("具体型号");
const QString kManufactureLabel = QStringLiteral("出厂日期");
const QString kPurchaseLabel = QStringLiteral("购买日期");
const QString kAssetLabel = QStringLiteral("资产净值(元)");
const QString kRateLabel = QStringLiteral("小时单价(元/h)");
const QString kVinLabel = QStringLiteral("车辆识别代码(VIN)");
const QString kInsuranceLabel = QStringLiteral("保险到期日");
const QString kInspectionLabel = QStringLiteral("年检日期");
const QString kIntervalHoursLabel = QStringLiteral("保养间隔(h)");
const QString kNextHoursLabel = QStringLiteral("下次保养工时");
const QString kIntervalMonthsLabel = QStringLiteral("保养间隔(月)");
const QString kNextDateLabel = QStringLiteral("下次保养日期");
const QString kNextKmLabel = QStringLiteral("下次保养公里数（选填，仅记录不提醒）");

} // namespace

// The first entry is the default for a new archive and for a record without a department, so the
// order matters and the list must not be empty.
const QStringList& ArchiveFormPage::departments()
{
    static const QStringList choices{QStringLiteral("Velmor"), QStringLiteral("Ostrel")};
    return choices;
}

ArchiveFormPage::ArchiveFormPage(const PageContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_department(departments().first())
{
    // A photo whose upload failed stays, with 重试, until it is retried or dropped.
    m_failedUploads = new FailedUploads(this, [this](FailedUpload item) { return upload(std::move(item.bytes), std::move(item.name)); });
    // A change in the failed uploads redraws the whole photo area, because their tiles sit in the
    // same flow as the uploaded photos.
    connect(m_failedUploads, &FailedUploads::changed, this, [this] { renderPhotos(); });
    setObjectName(QStringLiteral("archiveFormPage"));
    setProperty("bg", QStringLiteral("bg"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    // This keeps the plate the page was opened with. The update is addressed by it even when the
    // user types another number, so it must not follow the field.
    if (ctx.params.contains(QStringLiteral("plateNumber")))
        m_originalPlate = ctx.param(QStringLiteral("plateNumber"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AppBar(isEdit() ? QStringLiteral("编辑车辆档案") : QStringLiteral("添加车辆档案"), m_ctx.router, this));

    // The body has no parent yet; the scroll area takes ownership of it in setWidget below.
    auto* body = new QWidget;
    body->setProperty("transparentViewport", true);
    auto* form = new QVBoxLayout(body);
    form->setContentsMargins(16, 16, 16, 24);
    form->setSpacing(14);

    // 基本信息
    Card* basic = archiveSection(QStringLiteral("基本信息"), body);
    // addField drops the " *" before registering, so this field is found under kPlateLabel.
    addField(basic, QStringLiteral("内部编号 *"), QStringLiteral("如：矿A-001"));
    QLabel* departmentLabel = roleLabel(QStringLiteral("所属部门 *"), 13, "text2", basic);
    basic->body()->addWidget(departmentLabel);
    m_departmentBox = new QComboBox(basic);
    departmentLabel->setBuddy(m_departmentBox);
    m_departmentBox->setObjectName(QStringLiteral("archiveDepartmentBox"));
    m_departmentBox->setAccessibleName(QStringLiteral("所属部门"));
    m_departmentBox->addItems(departments());
    // The activated signal comes from a user's choice and not from setCurrentIndex, so
    // renderDepartment can set the box without calling back into this handler.
    connect(m_departmentBox, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < departments().size())
            m_department = departments().at(index);
        renderDepartment();
    });
    basic->body()->addWidget(m_departmentBox);
    QLineEdit* type = addField(basic, kTypeLabel, QStringLiteral("如：履带挖掘机"));
    addField(basic, kModelLabel, QStringLiteral("如：CAT 390D"));
    addDateField(basic, kManufactureLabel);
    addDateField(basic, kPurchaseLabel);
    // Both amounts start at "0" on a new archive, whereas fill() leaves them empty for a record
    // whose amount is 0.
    addField(basic, kAssetLabel, QStringLiteral("车辆购置价值"), true)->setText(QStringLiteral("0"));
    addField(basic, kRateLabel, QStringLiteral("机械台班结算单价"), true)->setText(QStringLiteral("0"));
    addField(basic, kVinLabel, QStringLiteral("VIN码"));
    addDateField(basic, kInsuranceLabel);
    addDateField(basic, kInspectionLabel);
    form->addWidget(basic);

    // 保养设置
    Card* maintenance = archiveSection(QStringLiteral("保养设置"), body);
    auto* modes = new QWidget(maintenance);
    auto* modeRow = new QHBoxLayout(modes);
    modeRow->setContentsMargins(0, 0, 0, 0);
    modeRow->setSpacing(10);
    auto modeButton = [modes, modeRow](const QString& text, const char* name) {
        auto* b = new QPushButton(text, modes);
        b->setObjectName(QString::fromLatin1(name));
        b->setAccessibleName(text);
        b->setProperty("chip", true);
        b->setCheckable(true);
        b->setMinimumHeight(38);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        modeRow->addWidget(b);
        return b;
    };
    m_hoursButton = modeButton(QStringLiteral("工时"), "archiveHoursMode");
    m_dateButton = modeButton(QStringLiteral("日期"), "archiveDateMode");
    connect(m_hoursButton, &QPushButton::clicked, this, [this] { setMode(false, true); });
    connect(m_dateButton, &QPushButton::clicked, this, [this] { setMode(true, true); });
    maintenance->body()->addWidget(modes);
    // Each group has a layout of its own, which addField finds through section->layout(), and can
    // be hidden as a whole when the mode or the type changes.
    auto group = [maintenance] {
        auto* box = new QWidget(maintenance);
        auto* col = new QVBoxLayout(box);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(10);
        maintenance->body()->addWidget(box);
        return box;
    };
    m_hoursFields = group();
    addField(m_hoursFields, kIntervalHoursLabel, QString(), true)->setText(QStringLiteral("500"));
    addField(m_hoursFields, kNextHoursLabel, QString(), true)->setText(QStringLiteral("0"));
    m_dateFieldsBox = group();
    addField(m_dateFieldsBox, kIntervalMonthsLabel, QString(), true)->setText(QStringLiteral("0"));
    addDateField(m_dateFieldsBox, kNextDateLabel);
    m_kmBox = group();
    addField(m_kmBox, kNextKmLabel, QString(), true)->setText(QStringLiteral("0"));
    form->addWidget(maintenance);

    // 监控设备
    Card* monitors = archiveSection(QStringLiteral("监控设备"), body);
    auto monitorSwitch = [monitors](const QString& text, const char* name) {
        auto* s = new QCheckBox(text, monitors);
        s->setObjectName(QString::fromLatin1(name));
        s->setProperty("switch", true);
        s->setMinimumHeight(40);
        s->setAccessibleName(text);
        monitors->body()->addWidget(s);
        return s;
    };
    m_behavior = monitorSwitch(QStringLiteral("行为监控"), "archiveBehaviorSwitch");
    m_camera = monitorSwitch(QStringLiteral("360环影"), "archiveCameraSwitch");
    form->addWidget(monitors);

    // 车辆照片
    Card* photos = archiveSection(QStringLiteral("车辆照片"), body);
    m_photoArea = new QWidget(photos);
    m_photoArea->setObjectName(QStringLiteral("photoArea"));
    m_photoFlow = new FlowLayout(m_photoArea, 8, 8);
    m_photoFlow->setContentsMargins(0, 0, 0, 0);
    // The two add tiles are made once and put back behind the photos by each renderPhotos(), so
    // they keep their connections.
    m_cameraTile = new AddPhotoTile(QStringLiteral("photo_camera"), QStringLiteral("拍照"), m_photoArea);
    m_cameraTile->setObjectName(QStringLiteral("cameraTile"));
    m_cameraTile->setAccessibleName(QStringLiteral("拍照"));
    UploadSource::camera(m_cameraTile, [this] { return addFromCamera(); });
    m_galleryTile = new AddPhotoTile(QStringLiteral("photo_library"), QStringLiteral("相册"), m_photoArea);
    m_galleryTile->setObjectName(QStringLiteral("galleryTile"));
    m_galleryTile->setAccessibleName(QStringLiteral("相册"));
    new UploadSource(m_galleryTile, [this] { return addFromGallery(); });
    photos->body()->addWidget(m_photoArea);
    form->addWidget(photos);

    m_submit = new FilledActionButton(QString(), ColorRole::Gold, 48, body);
    m_submit->setObjectName(QStringLiteral("archiveSubmitButton"));
    // The button and submit() both go through this object, which runs send().
    m_formSubmit = new FormSubmit(this, [this] { return send(); });
    m_formSubmit->bind(m_submit);
    form->addWidget(m_submit);
    form->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(body);
    m_view = new AsyncView(scroll, this);
    m_view->setObjectName(QStringLiteral("archiveFormView"));
    column->addWidget(m_view, 1);

    // Connected only after the mode buttons and field groups exist, because typeChanged() ends in
    // renderMode(), which touches them.
    connect(type, &QLineEdit::textChanged, this, [this] { typeChanged(); });
    renderMode();
    renderDepartment();
    // This must come after the submit button is made, since renderPhotos() ends the Tab order at
    // it.
    renderPhotos();

    // The direct call after watch() draws the state the store has now instead of waiting for the
    // next change. A new archive has nothing to load and shows its fields at once.
    if (isEdit()) {
        connect(m_view, &AsyncView::retryRequested, this,
                [this] { m_ctx.store->invalidate(vehicleArchiveDetailProvider(*m_originalPlate)); });
        m_ctx.store->watch(vehicleArchiveDetailProvider(*m_originalPlate), this, [this] { renderRecordState(); });
        renderRecordState();
    } else {
        m_view->showData();
    }
    // The button was made without a text and gets its first one here.
    renderSubmit();
}

ArchiveFormPage::~ArchiveFormPage() = default;

// Adds a label and its edit to the section and registers the pair for field(). A caller may pass
// its own edit, as addDateField does with a PickerField; otherwise a plain one is made.
QLineEdit* ArchiveFormPage::addField(QWidget* section, const QString& label, const QString& hint, bool numeric,
                                     QLineEdit* edit)
{
    QString name = label;
    if (name.endsWith(QStringLiteral(" *")))
        name.chop(2);
    // A Card takes its rows in its body layout. Any other section must already have a layout, as
    // the boxes from the constructor's group helper do.
    auto* card = qobject_cast<Card*>(section);
    QLayout* layout = card ? card->body() : section->layout();
    layout->addWidget(roleLabel(label, 13, "text2", section));
    if (!edit)
        edit = new QLineEdit(section);
    edit->setAccessibleName(name);
    edit->setPlaceholderText(hint);
    edit->setMinimumHeight(40);
    // This is only a hint for on-screen keyboards and does not stop other text, so payload() still
    // has to cope with input that is no number.
    if (numeric)
        edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    layout->addWidget(edit);
    m_fields.append({name, edit});
    return edit;
}

QLineEdit* ArchiveFormPage::addDateField(QWidget* section, const QString& label)
{
    auto* edit = new PickerField(section);
    addField(section, label, QStringLiteral("YYYY-MM-DD"), false, edit);
    // Opening is a plain callback that cannot wait, so the coroutine that shows the picker is
    // started through spawn().
    edit->onOpen = [this, edit] { spawn(this, pickDate(edit)); };
    QAction* calendar = edit->addAction(AppIcons::icon(QStringLiteral("calendar_today"), 18, AppColors::text2()),
                                        QLineEdit::TrailingPosition);
    calendar->setToolTip(QStringLiteral("选择日期"));
    // Qt makes a tool button inside the edit for the action. It gets a name that includes the
    // field's label, such as "出厂日期 选择日期", so that the date buttons can be told apart; buttons
    // already named are left alone.
    for (QToolButton* button : edit->findChildren<QToolButton*>())
        if (button->accessibleName().isEmpty())
            button->setAccessibleName(label + QStringLiteral(" 选择日期"));
    connect(calendar, &QAction::triggered, this, [edit] { edit->press(); });
    return edit;
}

// Returns null for an unknown label. fill() and payload() use the result unchecked, so a label
// they ask for must have been added in the constructor.
QLineEdit* ArchiveFormPage::field(const QString& label) const
{
    for (const auto& [name, edit] : m_fields)
        if (name == label)
            return edit;
    return nullptr;
}

bool ArchiveFormPage::isFieldShown(const QString& label) const
{
    QLineEdit* edit = field(label);
    // Visibility is measured relative to the page, so the answer holds even while the page itself
    // is not on screen. In date mode the hours fields give false because their box is hidden.
    return edit && edit->isVisibleTo(const_cast<ArchiveFormPage*>(this));
}

QCoro::Task<void> ArchiveFormPage::pickDate(QLineEdit* edit)
{
    // The page or the field can be destroyed while the picker is open; these pointers become null
    // then and are tested after the wait.
    QPointer<ArchiveFormPage> self(this);
    QPointer<QLineEdit> target(edit);
    // Opens on the field's day (the picker moves one outside the range to its nearest end).
    QDate initial = QDate::fromString(edit->text().trimmed().left(10), QStringLiteral("yyyy-MM-dd"));
    // An empty or unreadable text opens the picker on today. Only the first ten characters count,
    // so "2024-05-01 08:00" opens on 2024-05-01.
    if (!initial.isValid())
        initial = Clock::now().date();
    const std::optional<QDate> picked = co_await showDatePicker(this, initial, kArchiveFirstDay, kArchiveLastDay);
    // Closing the picker without a choice leaves the field's text as it was.
    if (!self || !target || !picked)
        co_return;
    target->setText(picked->toString(QStringLiteral("yyyy-MM-dd")));
}

// ---- the record ----------------------------------------------------------------------------

void ArchiveFormPage::renderRecordState()
{
    if (m_loaded)
        return; // filled once: a later reload never overwrites what is typed
    // Loading and reloading are tested before the error, so a retry shows progress rather than the
    // message of the previous attempt. A successful read without a record gets its own message.
    const auto& q = m_ctx.store->read(vehicleArchiveDetailProvider(*m_originalPlate));
    if (q.isLoading() || q.isReloading()) {
        m_view->showLoading();
    } else if (q.hasError()) {
        m_view->showError(prefixedFailure(QStringLiteral("加载失败: "), q.errorMessage()));
    } else if (!q.value()) {
        m_view->showError(QStringLiteral("车辆档案不存在"), true, ColorRole::Text2);
    } else {
        fill(*q.value());
        m_view->showData();
    }
    // Needed after each outcome, because fill() sets m_loaded and the button depends on it.
    renderSubmit();
}

// Copies the record into the widgets and picks the maintenance mode. The intervals have to be in
// their fields before applyModeDefaults() runs, or the defaults would be judged on the old texts.
void ArchiveFormPage::fill(const VehicleArchive& a)
{
    auto set = [this](const QString& label, const QString& text) { field(label)->setText(text); };
    {
        // The type's listener waits: the record's own schedule decides the mode below.
        const QSignalBlocker blockType(field(kTypeLabel));
        set(kTypeLabel, a.vehicleType.value_or(QString()));
    }
    set(kPlateLabel, a.plateNumber);
    set(kModelLabel, a.model.value_or(QString()));
    set(kManufactureLabel, a.manufactureDate.value_or(QString()));
    set(kPurchaseLabel, a.purchaseDate.value_or(QString()));
    set(kVinLabel, a.vin.value_or(QString()));
    set(kInsuranceLabel, a.insuranceExpiry.value_or(QString()));
    set(kInspectionLabel, a.inspectionDate.value_or(QString()));
    set(kIntervalHoursLabel, QString::number(a.maintenanceInterval));
    set(kNextHoursLabel, QString::number(a.nextMaintenanceHours));
    set(kIntervalMonthsLabel, QString::number(a.maintenanceIntervalMonths));
    set(kNextKmLabel, QString::number(a.nextMaintenanceKm));
    set(kNextDateLabel, a.nextMaintenanceDate.value_or(QString()));
    set(kAssetLabel, archiveAmountText(a.assetValue));
    set(kRateLabel, archiveAmountText(a.hourlyRate));
    // A department outside the offered choices is kept: the box shows no selection, but payload()
    // still sends the stored value until the user picks another.
    m_department = a.department.value_or(departments().first());
    m_behavior->setChecked(a.hasBehaviorMonitor);
    m_camera->setChecked(a.has360Camera);
    m_photos << a.photos;

    // A month interval wins over hours: 6 months with 500 hours gives date mode. With 0 months,
    // 250 hours gives hours mode. With both at 0 the vehicle type decides, and the mode stays
    // unchosen so that a later change of type can still switch it.
    if (a.maintenanceIntervalMonths >= 1) {
        m_dateMode = true;
        m_modeChosen = true;
    } else if (a.maintenanceInterval < 1) {
        m_dateMode = VehicleArchive::isDateMaintenanceType(a.vehicleType);
        m_modeChosen = false;
    } else {
        m_dateMode = false;
        m_modeChosen = true;
    }
    // For a record with no interval this puts 4 months or 500 hours into the field of the mode
    // just picked.
    applyModeDefaults();
    m_loaded = true;
    renderMode();
    renderDepartment();
    renderPhotos();
}

// ---- maintenance mode ----------------------------------------------------------------------

void ArchiveFormPage::typeChanged()
{
    // The mode follows the type only until it is chosen by a click or by a loaded interval.
    // renderMode() runs in either case, because the kilometre field depends on the type and not on
    // the mode.
    const bool dateType = VehicleArchive::isDateMaintenanceType(field(kTypeLabel)->text());
    if (!m_modeChosen && dateType != m_dateMode) {
        m_dateMode = dateType;
        applyModeDefaults();
    }
    renderMode();
}

void ArchiveFormPage::setMode(bool dateMode, bool chosen)
{
    m_dateMode = dateMode;
    // Once chosen, the mode stays chosen; passing false here does not undo it.
    m_modeChosen = m_modeChosen || chosen;
    applyModeDefaults();
    renderMode();
}

// Makes sure the active mode has an interval of at least 1. In date mode "0" becomes "4" and "6"
// stays; in hours mode an empty text becomes "500". The other mode's field is not touched.
void ArchiveFormPage::applyModeDefaults()
{
    QLineEdit* edit = field(m_dateMode ? kIntervalMonthsLabel : kIntervalHoursLabel);
    const std::optional<qint64> n = archiveWholeNumber(edit->text());
    if (!n || *n < 1)
        edit->setText(m_dateMode ? QStringLiteral("4") : QStringLiteral("500"));
}

// Sets both buttons from m_dateMode. Clicking the active button makes Qt uncheck it, and this
// checks it again, so exactly one stays checked.
void ArchiveFormPage::renderMode()
{
    m_hoursButton->setChecked(!m_dateMode);
    m_dateButton->setChecked(m_dateMode);
    m_hoursFields->setVisible(!m_dateMode);
    m_dateFieldsBox->setVisible(m_dateMode);
    m_kmBox->setVisible(VehicleArchive::isDateMaintenanceType(field(kTypeLabel)->text()));
}

void ArchiveFormPage::renderDepartment()
{
    // An unknown department gives index -1, which clears the box's selection.
    m_departmentBox->setCurrentIndex(int(departments().indexOf(m_department)));
}

// ---- photos --------------------------------------------------------------------------------

void ArchiveFormPage::renderPhotos()
{
    // The flow is rebuilt from m_photos each time: uploaded photos first, then failed uploads,
    // then the two add tiles.
    clearMediaTiles(m_photoArea, m_photoFlow);
    const MediaServices services = mediaServicesOf(m_ctx.store->appContext());
    for (qsizetype i = 0; i < m_photos.size(); ++i) {
        MediaThumbnailOptions options;
        options.size = 80;
        options.allPaths = m_photos;
        options.index = int(i);
        const QString path = m_photos[i];
        // The tile remembers its path rather than its index, since indexes shift when a photo is
        // removed. If the same reference is listed twice, the first one goes.
        options.onRemove = [this, path] {
            m_photos.removeOne(path);
            renderPhotos();
        };
        auto* tile = new MediaThumbnail(path, services, options, m_photoArea);
        tile->setObjectName(QStringLiteral("photoTile"));
        m_photoFlow->addWidget(tile);
        // A child added to a visible parent stays hidden until it is shown, and the Tab order loop
        // below skips hidden tiles.
        tile->show();
    }
    m_failedUploads->placeTiles(m_photoArea, m_photoFlow);
    m_photoFlow->addWidget(m_cameraTile);
    m_photoFlow->addWidget(m_galleryTile);
    m_photoArea->updateGeometry();
    // New tiles would otherwise come last in the Tab order, after the save button.
    QWidget* previous = m_camera;
    // The chain starts at the camera switch and takes each visible tile followed by its own
    // buttons. With two photos it runs switch, photo 1, its buttons, photo 2, its buttons, 拍照, 相册,
    // save.
    for (MediaThumbnail* tile : m_photoArea->findChildren<MediaThumbnail*>(Qt::FindDirectChildrenOnly))
        if (!tile->isHidden()) {
            QWidget::setTabOrder(previous, tile);
            previous = tile;
            for (QAbstractButton* remove : tile->findChildren<QAbstractButton*>()) {
                QWidget::setTabOrder(previous, remove);
                previous = remove;
            }
        }
    QWidget::setTabOrder(previous, m_cameraTile);
    QWidget::setTabOrder(m_cameraTile, m_galleryTile);
    QWidget::setTabOrder(m_galleryTile, m_submit);
}

QCoro::Task<void> ArchiveFormPage::addFromCamera()
{
    QPointer<ArchiveFormPage> self(this);
    const std::optional<CameraPhoto> photo = co_await MediaPicker::openCameraSingle(m_ctx.store->appContext());
    // Nothing happens when no photo was taken or when the page was closed in the meantime.
    if (!self || !photo)
        co_return;
    co_await upload(photo->bytes, photo->name);
}

QCoro::Task<void> ArchiveFormPage::addFromGallery()
{
    QPointer<ArchiveFormPage> self(this);
    Platform* platform = m_ctx.store->appContext().platform();
    // Gallery pictures are prepared with the camera's width and quality settings, so both sources
    // follow the same limits. Without a platform a null picker is passed on.
    const std::optional<MediaPicker::PreparedPhoto> prepared = co_await MediaPicker::pickImageFile(
        platform ? platform->filePicker : nullptr, MediaPicker::kCameraMaxWidth, MediaPicker::kCameraQuality);
    if (!self || !prepared)
        co_return;
    // No result ends quietly above, while a picture that could not be prepared is reported and not
    // uploaded.
    if (!prepared->ok) {
        showSnackBar(this, prepared->error);
        co_return;
    }
    co_await upload(prepared->bytes, prepared->name);
}

// Shared by the camera, the gallery and the retry of a failed upload. The arguments are taken by
// value because the coroutine still needs them after the wait, when the caller's copies may be
// gone.
QCoro::Task<void> ArchiveFormPage::upload(QByteArray bytes, QString name)
{
    QPointer<ArchiveFormPage> self(this);
    UploadService& uploads = m_ctx.store->appContext().uploads();
    QString reference;
    QString failure;
    try {
        // Without a network the service keeps the photo and answers a "local://" reference,
        // which a save uploads first.
        reference = co_await uploads.uploadImage(bytes, name);
    } catch (const std::exception& e) {
        // The error is only noted here and shown after the check that the page still exists,
        // because the message and the retry tile need the page.
        failure = errorText(e);
    }
    if (!self)
        co_return;
    // An empty answer without an error adds no photo and shows no message.
    if (!reference.isEmpty()) {
        m_photos << reference;
        renderPhotos();
    } else if (!failure.isNull()) {
        showSnackBar(this, prefixedFailure(QStringLiteral("上传失败: "), failure));
        // The picture's bytes go along, so a retry does not need the user to pick it again.
        m_failedUploads->add(FailedUpload{bytes, name});
    }
}

// ---- saving --------------------------------------------------------------------------------

VehicleArchivePayload ArchiveFormPage::payload() const
{
    auto text = [this](const QString& label) { return field(label)->text().trimmed(); };
    VehicleArchivePayload r;
    r.plateNumber = text(kPlateLabel);
    r.department = m_department;
    r.vehicleType = text(kTypeLabel);
    r.model = text(kModelLabel);
    r.manufactureDate = text(kManufactureLabel);
    r.purchaseDate = text(kPurchaseLabel);
    r.assetValue = archiveRealOrZero(field(kAssetLabel)->text());
    r.hourlyRate = archiveRealOrZero(field(kRateLabel)->text());
    r.vin = text(kVinLabel);
    r.insuranceExpiry = text(kInsuranceLabel);
    r.inspectionDate = text(kInspectionLabel);
    // Only the active mode's fields are read; the other schedule keeps the payload's initial
    // values. The fallbacks 4 and 500 apply to text that is no whole number, so "abc" gives 500 in
    // hours mode, while a typed 0 is sent as 0.
    if (m_dateMode) {
        r.maintenanceIntervalMonths = archiveWholeNumber(field(kIntervalMonthsLabel)->text()).value_or(4);
        r.nextMaintenanceDate = text(kNextDateLabel);
    } else {
        r.maintenanceInterval = archiveWholeNumber(field(kIntervalHoursLabel)->text()).value_or(500);
        r.nextMaintenanceHours = archiveWholeNumber(field(kNextHoursLabel)->text()).value_or(0);
    }
    // The kilometres count only for types that show the field. A value typed before the type
    // changed is still in the hidden field but is sent as 0.
    r.nextMaintenanceKm = VehicleArchive::isDateMaintenanceType(field(kTypeLabel)->text())
                              ? archiveWholeNumber(field(kNextKmLabel)->text()).value_or(0)
                              : 0;
    r.hasBehaviorMonitor = m_behavior->isChecked();
    r.has360Camera = m_camera->isChecked();
    // Photos whose upload failed are not in this list and are therefore not saved.
    r.photos = m_photos;
    return r;
}

void ArchiveFormPage::renderSubmit()
{
    m_submit->setText(m_submitting ? QStringLiteral("提交中...")
                                   : (isEdit() ? QStringLiteral("保存修改") : QStringLiteral("创建档案")));
    m_submit->setAccessibleName(m_submit->text());
    // While editing, the button stays disabled until the record has filled the form, so a save
    // cannot replace it with empty fields.
    m_submit->setEnabled(!m_submitting && (!isEdit() || m_loaded));
}

QCoro::Task<void> ArchiveFormPage::submit()
{
    return m_formSubmit->submit();
}

QCoro::Task<void> ArchiveFormPage::send()
{
    // Repeats the button's own condition, since send() can also be reached through submit().
    if (m_submitting || (isEdit() && !m_loaded))
        co_return;
    QPointer<ArchiveFormPage> self(this);
    // Read before the wait, so the comparison after saving uses the number that was sent and not
    // one typed meanwhile.
    const QString plate = field(kPlateLabel)->text().trimmed();
    if (plate.isEmpty()) {
        showSnackBar(this, QStringLiteral("请输入内部编号"));
        co_return;
    }
    // Set before the first wait, so a second call while this one is running returns at once.
    m_submitting = true;
    renderSubmit();
    // A snapshot of the form; edits made during the save are not part of it.
    const VehicleArchivePayload record = payload();
    QPointer<VehicleArchiveActions> actions(&m_ctx.store->read(vehicleArchiveActionsProvider));
    ActionState outcome = ActionState::busy();
    if (!actions) {
        outcome = ActionState::failed(std::make_exception_ptr(AppError(QStringLiteral("保存失败"))));
    } else if (isEdit()) {
        // The old plate finds the record and the payload carries the new one, which is how a
        // vehicle is renumbered.
        outcome = co_await actions->update(*m_originalPlate, record);
    } else {
        outcome = co_await actions->create(record);
    }
    if (!self)
        co_return;
    // The page stays open with its input and the button becomes usable again, so the user can
    // correct and resend.
    if (outcome.isFailed()) {
        showSnackBar(this, outcome.errorMessage());
        m_submitting = false;
        renderSubmit();
        co_return;
    }
    showSnackBar(this, isEdit() ? QStringLiteral("档案已更新") : QStringLiteral("档案已创建"));
    // After renumbering, say from A-001 to A-002, going back could land on a page opened under the
    // old number, so the list is opened instead.
    if (isEdit() && plate != *m_originalPlate)
        m_ctx.router->go(QStringLiteral("/vehicle-archive/list"));
    else
        m_ctx.router->pop();
    // Navigation may already have destroyed the page, so it is tested once more before its members
    // are touched.
    if (self) {
        m_submitting = false;
        renderSubmit();
    }
}

#include "moc_archive_form_page.cpp"
