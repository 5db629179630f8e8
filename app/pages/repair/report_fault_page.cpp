/*
 * Runs the form for reporting a vehicle fault: pick a vehicle and a shop, describe the fault, add
 * photos and send. The constructor builds the widgets once, and the render methods then refill
 * them from the store's two lists and from the page's own fields. Edits go through
 * scheduleDraftSave to a timer that writes a draft per user, which restoreDraft reads back when
 * the page opens. Photos are uploaded as they are added, and submitting stays disabled until those
 * uploads end. The coroutines check a QPointer to the page after waiting, because the page can be
 * destroyed meanwhile.
 */
#include "pages/repair/report_fault_page.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "services/app_context.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "platform/platform.h"
#include "providers/auth_provider.h"
#include "providers/external_repair_provider.h"
#include "providers/repair_provider.h"
#include "services/fault_report_draft.h"
#include "services/form_draft.h"
#include "services/form_draft_store.h"
#include "services/local_media_store.h"
#include "services/network_status.h"
#include "services/upload_service.h"
#include "state/store.h"
#include "widgets/failed_uploads.h"
#include "widgets/media_picker.h"
#include "widgets/media_thumbnail.h"
#include "widgets/repair/shop_choices.h"
#include "widgets/ui/add_photo_tile.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/flow_layout.h"
#include "widgets/ui/form_submit.h"
#include "widgets/ui/snack_bar.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDebug>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>


namespace {

// These values are the page indexes of m_vehicleStack, so their order must match the addWidget
// calls in buildSkeleton: loading 0, error 1, none 2, choice 3.
enum VehiclePage { VehicleLoading, VehicleError, VehicleNone, VehicleChoice };


QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("fg", AppPalette::roleName(ColorRole::Text2));
    return label;
}

} // namespace

ReportFaultPage::ReportFaultPage(const PageContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_store(*ctx.store), m_draftTimer(new DraftTimer(this, [this] { saveDraft(); }))
{
    // A photo whose upload failed stays, with 重试, until it is retried or dropped.
    m_failedUploads = new FailedUploads(this, [this](FailedUpload item) { return uploadPhoto(std::move(item.bytes), std::move(item.name)); });
    connect(m_failedUploads, &FailedUploads::changed, this, [this] { renderPhotos(); });
    setObjectName(QStringLiteral("reportFaultPage"));

    // Must come before the watches and the render calls, which use the widgets without checking
    // them for null. m_failedUploads has to exist by then as well, since renderPhotos places its
    // tiles.
    buildSkeleton();
    m_store.watch(vehicleListProvider, this, [this] { renderVehicles(); });
    m_store.watch(externalShopsProvider, this, [this] { renderShops(); });
    // Draws what the store holds at this moment, so the first frame does not wait for a list to
    // change.
    renderVehicles();
    renderShops();
    renderPhotos();
    updateSubmitButton();

    // A list that failed is fetched again once the server answers again.
    connect(&m_store.appContext().networkStatus(), &NetworkStatus::onlineChanged, this, [this](bool online) {
        if (online)
            retryFailedLists();
    });
    // After the first frame, so the page is on screen before the notice.
    QTimer::singleShot(0, this, &ReportFaultPage::restoreDraft);
}

// The description editor is a child widget, and Qt deletes children only after this body has run,
// so a save made here can still read its text.
ReportFaultPage::~ReportFaultPage()
{
    // Edits of the last half second are kept too; a sent report leaves no draft behind.
    if (!m_draftCleared)
        m_draftTimer->flush();
}

// The key separates drafts by user: id 7 gives "repair_fault_7", and no user gives
// "repair_fault_0".
QString ReportFaultPage::draftKey(std::optional<qint64> userId)
{
    return QStringLiteral("repair_fault_%1").arg(userId.value_or(0));
}

// Reports only a vehicle that is actually selected. An id known from a draft alone, for instance
// while the list is still loading, is not returned here.
std::optional<qint64> ReportFaultPage::selectedVehicleId() const
{
    return m_selected ? std::optional<qint64>(m_selected->id) : std::nullopt;
}

bool ReportFaultPage::isDraftSavePending() const
{
    return m_draftTimer->isPending();
}

// ---- the skeleton ---------------------------------------------------------------------------

void ReportFaultPage::buildSkeleton()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("appBar"));
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 8, 16, 8);
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("backButton"));
    back->setIcon(AppIcons::icon(QStringLiteral("arrow_back"), 22, AppColors::text()));
    back->setIconSize(QSize(22, 22));
    back->setAutoRaise(true);
    back->setAccessibleName(QStringLiteral("返回"));
    // Calls the page's own close(), which pops the route, and not QWidget::close().
    connect(back, &QToolButton::clicked, this, [this] { close(); });
    barRow->addWidget(back);
    auto* title = new QLabel(QStringLiteral("发起报修"), bar);
    title->setProperty("appBarTitle", true);
    barRow->addWidget(title, 1);
    outer->addWidget(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(16, 8, 16, 24);
    col->setSpacing(8);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    // 1. The vehicle.
    m_vehicleStack = new QStackedWidget(body);
    m_vehicleStack->setObjectName(QStringLiteral("vehicleSection"));
    auto* loading = new QProgressBar(m_vehicleStack);
    loading->setObjectName(QStringLiteral("vehicleLoading"));
    // An empty range turns the bar into Qt's endless busy indicator, as no progress figure is
    // known.
    loading->setRange(0, 0);
    loading->setTextVisible(false);
    loading->setFixedHeight(4);
    auto* loadingPage = new QWidget(m_vehicleStack);
    auto* loadingCol = new QVBoxLayout(loadingPage);
    loadingCol->setContentsMargins(0, 8, 0, 8);
    loadingCol->addWidget(loading);
    loadingCol->addStretch(1);
    m_vehicleStack->addWidget(loadingPage);

    auto* errorPage = new QWidget(m_vehicleStack);
    auto* errorRow = new QHBoxLayout(errorPage);
    errorRow->setContentsMargins(0, 0, 0, 0);
    m_vehicleError = new QLabel(errorPage);
    m_vehicleError->setObjectName(QStringLiteral("vehicleError"));
    m_vehicleError->setWordWrap(true);
    m_vehicleError->setProperty("fg", AppPalette::roleName(ColorRole::Danger));
    errorRow->addWidget(m_vehicleError, 1);
    auto* vehicleRetry = new QPushButton(QStringLiteral("重试"), errorPage);
    vehicleRetry->setObjectName(QStringLiteral("vehicleRetry"));
    vehicleRetry->setProperty("variant", "outlined");
    // Nothing is drawn here: the watch set up in the constructor calls renderVehicles when the
    // provider changes.
    connect(vehicleRetry, &QPushButton::clicked, this, [this] { m_store.invalidate(vehicleListProvider); });
    errorRow->addWidget(vehicleRetry);
    m_vehicleStack->addWidget(errorPage);

    auto* none = new QLabel(QStringLiteral("暂无可用的正常状态车辆"), m_vehicleStack);
    none->setObjectName(QStringLiteral("noVehicles"));
    none->setProperty("fg", AppPalette::roleName(ColorRole::Warning));
    m_vehicleStack->addWidget(none);

    auto* choice = new QWidget(m_vehicleStack);
    auto* choiceCol = new QVBoxLayout(choice);
    choiceCol->setContentsMargins(0, 0, 0, 0);
    choiceCol->setSpacing(6);
    QLabel* vehicleLabel = caption(QStringLiteral("选择车辆 *"), choice);
    choiceCol->addWidget(vehicleLabel);
    m_vehicleCombo = new QComboBox(choice);
    vehicleLabel->setBuddy(m_vehicleCombo);
    m_vehicleCombo->setObjectName(QStringLiteral("vehicleCombo"));
    m_vehicleCombo->setAccessibleName(QStringLiteral("选择车辆"));
    m_vehicleCombo->setPlaceholderText(QStringLiteral("请选择车辆"));
    // QComboBox emits activated only when the user picks an entry, so setting the index from
    // renderVehicles does not run this handler or schedule a draft save.
    connect(m_vehicleCombo, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || index >= m_offered.size())
            return;
        // The row number works as an index because renderVehicles fills the combo from m_offered
        // in the same order. A copy is kept, since m_offered is rebuilt on later renders.
        m_selected = m_offered[index];
        // Keeps the draft's id in step with the choice, so a later render does not fall back to
        // the vehicle of an older draft.
        m_draftVehicleId = m_selected->id;
        scheduleDraftSave();
    });
    choiceCol->addWidget(m_vehicleCombo);
    m_vehicleStack->addWidget(choice);
    col->addWidget(m_vehicleStack);
    col->addSpacing(8);

    // 2. The repair shop.
    m_shopField = new QWidget(body);
    m_shopField->setObjectName(QStringLiteral("shopSection"));
    auto* shopCol = new QVBoxLayout(m_shopField);
    shopCol->setContentsMargins(0, 0, 0, 8);
    shopCol->setSpacing(6);
    QLabel* shopLabel = caption(QStringLiteral("选择修理厂 *"), m_shopField);
    shopCol->addWidget(shopLabel);
    m_shopCombo = new QComboBox(m_shopField);
    shopLabel->setBuddy(m_shopCombo);
    m_shopCombo->setObjectName(QStringLiteral("shopCombo"));
    m_shopCombo->setAccessibleName(QStringLiteral("选择修理厂"));
    m_shopCombo->setPlaceholderText(QStringLiteral("请选择修理厂"));
    connect(m_shopCombo, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return;
        // The id comes from the item's data and not from its position, and renderShops looks the
        // entry up again by the same data.
        m_shopId = m_shopCombo->itemData(index).toLongLong();
        scheduleDraftSave();
    });
    shopCol->addWidget(m_shopCombo);
    col->addWidget(m_shopField);

    m_shopFailure = new QWidget(body);
    m_shopFailure->setObjectName(QStringLiteral("shopFailure"));
    auto* shopErrorRow = new QHBoxLayout(m_shopFailure);
    shopErrorRow->setContentsMargins(0, 0, 0, 8);
    auto* shopError = new QLabel(QStringLiteral("加载修理厂失败"), m_shopFailure);
    shopError->setObjectName(QStringLiteral("shopError"));
    shopError->setProperty("fg", AppPalette::roleName(ColorRole::Danger));
    shopErrorRow->addWidget(shopError, 1);
    auto* shopRetry = new QPushButton(QStringLiteral("重试"), m_shopFailure);
    shopRetry->setObjectName(QStringLiteral("shopRetry"));
    shopRetry->setProperty("variant", "outlined");
    connect(shopRetry, &QPushButton::clicked, this, [this] { m_store.invalidate(externalShopsProvider); });
    shopErrorRow->addWidget(shopRetry);
    col->addWidget(m_shopFailure);

    // 3. The description.
    col->addWidget(caption(QStringLiteral("故障描述 *"), body));
    m_description = new QPlainTextEdit(body);
    m_description->setObjectName(QStringLiteral("description"));
    m_description->setAccessibleName(QStringLiteral("故障描述"));
    m_description->setPlaceholderText(QStringLiteral("请详细描述车辆故障情况..."));
    // Tab moves on to the next control instead of typing a tab character.
    m_description->setTabChangesFocus(true);
    const int line = QFontMetrics(m_description->font()).lineSpacing();
    // Room for four lines plus 24 px for the frame and margins: a line spacing of 18 gives a
    // height of 96.
    m_description->setFixedHeight(4 * line + 24);
    // This fires for programmatic changes too, which is why restoreDraft raises m_restoring around
    // setPlainText.
    connect(m_description, &QPlainTextEdit::textChanged, this, &ReportFaultPage::scheduleDraftSave);
    col->addWidget(m_description);
    col->addSpacing(8);

    // 4. The photos.
    col->addWidget(caption(QStringLiteral("故障照片"), body));
    m_photoRow = new QWidget(body);
    m_photoRow->setObjectName(QStringLiteral("photoRow"));
    m_photoFlow = new FlowLayout(m_photoRow, 8, 8);
    m_photoFlow->setContentsMargins(0, 0, 0, 0);
    auto* camera = new AddPhotoTile(QStringLiteral("photo_camera"), QStringLiteral("拍照"), m_photoRow);
    camera->setObjectName(QStringLiteral("cameraButton"));
    UploadSource::camera(camera, [this] { return addFromCamera(); });
    auto* gallery = new AddPhotoTile(QStringLiteral("photo_library"), QStringLiteral("相册"), m_photoRow);
    gallery->setObjectName(QStringLiteral("galleryButton"));
    new UploadSource(gallery, [this] { return addFromGallery(); });
    // Both tiles are created once and kept, because renderPhotos puts the same two widgets back
    // into the flow on each pass.
    m_cameraButton = camera;
    m_galleryButton = gallery;
    col->addWidget(m_photoRow);
    col->addSpacing(16);

    // 5. Submit.
    m_submit = new QPushButton(QStringLiteral("提交报修"), body);
    m_submit->setObjectName(QStringLiteral("submitButton"));
    // Set apart from the text because updateSubmitButton empties the text while sending, and the
    // button still needs a name for screen readers.
    m_submit->setAccessibleName(QStringLiteral("提交报修"));
    m_submit->setMinimumHeight(46);
    // Clicks on the bound button and calls to submit() both go through this object, which runs
    // send().
    m_formSubmit = new FormSubmit(this, [this] { return send(); });
    m_formSubmit->bind(m_submit);
    // The spinner sits in a layout inside the button, centred where the text is when nothing is
    // being sent.
    auto* spinnerRow = new QHBoxLayout(m_submit);
    spinnerRow->setContentsMargins(0, 0, 0, 0);
    m_submitSpinner = new BusyIndicator(20, m_submit);
    m_submitSpinner->setObjectName(QStringLiteral("submitSpinner"));
    m_submitSpinner->hide();
    spinnerRow->addWidget(m_submitSpinner, 0, Qt::AlignCenter);
    col->addWidget(m_submit);
    col->addStretch(1);
}

// ---- rendering ------------------------------------------------------------------------------

void ReportFaultPage::renderVehicles()
{
    // The loading and error branches return before m_offered and m_selected are touched, so a
    // choice already made survives a refresh that fails.
    const auto& q = m_store.read(vehicleListProvider);
    if (q.isLoading()) {
        m_vehicleStack->setCurrentIndex(VehicleLoading);
        return;
    }
    if (q.hasError()) {
        m_vehicleError->setText(prefixedFailure(QStringLiteral("加载车辆失败: "), q.errorMessage()));
        // Greyed out while a fetch is under way, so a second press cannot start another.
        if (auto* retry = m_vehicleStack->findChild<QPushButton*>(QStringLiteral("vehicleRetry")))
            retry->setEnabled(!q.isFetching());
        m_vehicleStack->setCurrentIndex(VehicleError);
        return;
    }
    // Only vehicles in the normal state are offered. If the list holds ids 4, 7 and 9 and 7 is not
    // normal, m_offered is 4, 9 and combo row 1 means vehicle 9.
    m_offered.clear();
    for (const Vehicle& v : q.value())
        if (v.isNormal())
            m_offered << v;
    if (m_offered.isEmpty()) {
        // Drops a choice that can no longer be sent. m_draftVehicleId stays, so the draft still
        // remembers the vehicle.
        m_selected.reset();
        m_vehicleStack->setCurrentIndex(VehicleNone);
        updateSubmitButton();
        return;
    }
    auto indexOf = [this](qint64 id) {
        for (qsizetype i = 0; i < m_offered.size(); ++i)
            if (m_offered[i].id == id)
                return int(i);
        return -1;
    };
    // Clearing and refilling would otherwise emit index changes for states that last only until
    // the final setCurrentIndex.
    const QSignalBlocker block(m_vehicleCombo);
    m_vehicleCombo->clear();
    for (const Vehicle& v : m_offered)
        m_vehicleCombo->addItem(v.displayLabel(), v.id);
    int index = -1;
    // The selection is carried over by id, because its row may have moved in the new list. When it
    // is found, the stored copy is replaced so that it has the vehicle's current data.
    if (m_selected) {
        index = indexOf(m_selected->id);
        if (index < 0)
            m_selected.reset(); // no longer offered (gone, or no longer "normal")
        else
            m_selected = m_offered[index];
    }
    if (!m_selected && m_draftVehicleId) {
        index = indexOf(*m_draftVehicleId);
        if (index >= 0) {
            const Vehicle shown = m_offered[index];
            QTimer::singleShot(0, this, [this, shown] {
                if (!m_selected)
                    m_selected = shown;
            });
        }
    }
    // An index of -1 leaves the combo without a current entry, and it shows its placeholder.
    m_vehicleCombo->setCurrentIndex(index);
    m_vehicleStack->setCurrentIndex(VehicleChoice);
}

void ReportFaultPage::renderShops()
{
    const auto& q = m_store.read(externalShopsProvider);
    // The failure row and the field exclude each other. Before the first answer there is neither a
    // value nor an error, and both stay hidden.
    m_shopFailure->setVisible(q.hasError());
    if (auto* retry = m_shopFailure->findChild<QPushButton*>(QStringLiteral("shopRetry")))
        retry->setEnabled(!q.isFetching());
    // An error hides the field even if an earlier value is still held. m_shopId is not changed, so
    // the choice is there again when the list comes back.
    if (!q.hasValue() || q.hasError()) {
        m_shopField->setVisible(false);
        return;
    }
    const QSignalBlocker block(m_shopCombo);
    fillShopChoices(m_shopCombo, q.value());
    // findData returns -1 for an id that is not among the entries, which shows the placeholder
    // just as having no shop id does.
    m_shopCombo->setCurrentIndex(m_shopId ? m_shopCombo->findData(QVariant::fromValue(*m_shopId)) : -1);
    m_shopField->setVisible(m_shopCombo->count() > 0);
}

void ReportFaultPage::renderPhotos()
{
    // The helper receives the photo list itself, and the callback redraws the row and schedules a
    // save after a change made through the tiles.
    fillPhotoTiles(m_photoRow, m_photoFlow, mediaServicesOf(m_store.appContext()), &m_photos, [this] {
        renderPhotos();
        scheduleDraftSave();
    });
    m_failedUploads->placeTiles(m_photoRow, m_photoFlow);
    // Added after the photos and the failed uploads, so the two add tiles stay at the end of the
    // row.
    m_photoFlow->addWidget(m_cameraButton);
    m_photoFlow->addWidget(m_galleryButton);
    m_photoRow->updateGeometry();
}

void ReportFaultPage::updateSubmitButton()
{
    // send() passes on m_photos as it stands, so a report sent during an upload would lack that
    // photo. With two uploads running, the first to finish lowers the count to 1 and the button
    // stays disabled.
    m_submit->setEnabled(!m_submitting && m_uploads == 0);
    m_submit->setText(m_submitting ? QString() : QStringLiteral("提交报修"));
    m_submitSpinner->setVisible(m_submitting);
}

void ReportFaultPage::retryFailedLists()
{
    // Each list is judged on its own, so a good one is not fetched again because the other failed.
    // A list already being fetched is left alone, which avoids a second request.
    const auto& vehicles = m_store.read(vehicleListProvider);
    if (vehicles.hasError() && !vehicles.isFetching())
        m_store.invalidate(vehicleListProvider);
    const auto& shops = m_store.read(externalShopsProvider);
    if (shops.hasError() && !shops.isFetching())
        m_store.invalidate(externalShopsProvider);
}

// ---- the draft ------------------------------------------------------------------------------

QString ReportFaultPage::currentDraftKey() const
{
    const AuthState& auth = m_store.read(authProvider).state();
    // Both the login flag and a user are required. Otherwise the key for "no user" is used.
    return draftKey(auth.isLoggedIn && auth.user ? std::optional<qint64>(auth.user->id) : std::nullopt);
}

FaultReportDraft ReportFaultPage::draftFields() const
{
    FaultReportDraft draft;
    // The selection comes first, then the id from the draft. Without this fallback, a save made
    // while the vehicles are still loading would erase the restored vehicle: with nothing selected
    // and a draft id of 12, 12 is written again.
    draft.vehicleId = m_selected ? std::optional<qint64>(m_selected->id) : m_draftVehicleId;
    draft.shopId = m_shopId;
    draft.description = m_description->toPlainText();
    draft.photos = m_photos;
    return draft;
}

void ReportFaultPage::scheduleDraftSave()
{
    // Filling the fields from a draft is not an edit, and after a successful report no new draft
    // may be started.
    if (m_restoring || m_draftCleared)
        return;
    m_draftTimer->schedule();
}

void ReportFaultPage::saveDraft()
{
    // Checked again because the timer and the destructor reach this method without passing through
    // scheduleDraftSave at that moment.
    if (m_restoring || m_draftCleared)
        return;
    saveFaultReportDraft(m_store.appContext().formDrafts(), currentDraftKey(), draftFields());
    Q_EMIT draftSaved();
}

void ReportFaultPage::restoreDraft()
{
    // Looks under the current user's key. A missing or empty draft ends here, without changing the
    // form or showing the notice.
    const std::optional<FaultReportDraft> draft =
        loadFaultReportDraft(m_store.appContext().formDrafts(), currentDraftKey());
    if (!draft || draft->isEmpty())
        return;

    // Stays raised until the renders are done, so that the textChanged signal of setPlainText does
    // not schedule a save of a half-filled form.
    m_restoring = true;
    m_description->setPlainText(draft->description);
    // The ids are set before the renders that look them up. If a list has not arrived yet, they
    // wait in these members, and the render triggered by its watch applies them.
    m_draftVehicleId = draft->vehicleId;
    m_shopId = draft->shopId;
    m_photos = draft->photos;
    renderVehicles();
    renderShops();
    renderPhotos();
    m_restoring = false;
    message(QStringLiteral("已恢复上次未提交的报修草稿"), 4000);
}

// ---- photos ---------------------------------------------------------------------------------

QCoro::Task<void> ReportFaultPage::addFromCamera()
{
    QPointer<ReportFaultPage> self(this);
    const std::optional<CameraPhoto> photo = co_await MediaPicker::openCameraSingle(m_store.appContext());
    // An empty result means that no photo was taken, and there is nothing to upload.
    if (!self || !photo)
        co_return;
    co_await uploadPhoto(photo->bytes, photo->name);
}

QCoro::Task<void> ReportFaultPage::addFromGallery()
{
    QPointer<ReportFaultPage> self(this);
    Platform* platform = m_store.appContext().platform();
    QList<FilePicker::Picked> files;
    try {
        // A missing picker is thrown so that it takes the same path as a failing one: a log line,
        // and no photos are added.
        if (!platform || !platform->filePicker)
            throw AppError(QStringLiteral("没有可用的文件选择器"));
        files = co_await platform->filePicker->pick(FilePicker::Kind::Image, true);
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("ReportFaultPage images: %1").arg(errorText(e));
        co_return;
    }
    // Photos are handled one after another, each upload finishing before the next file is
    // prepared. The page is checked at the top of each round, because the picker or the previous
    // upload may have outlasted it.
    for (const FilePicker::Picked& file : files) {
        if (!self)
            co_return;
        // The name is the file's own, without any folder, whatever separator the path uses.
        const QString name = MediaPicker::uploadName(file.name.isEmpty() ? file.path : file.name, QString());
        const MediaPicker::PreparedPhoto prepared =
            co_await MediaPicker::preparePicked(file.path, file.size, name, kGalleryMaxWidth, kGalleryQuality);
        if (!self)
            co_return;
        // A file that cannot be prepared is reported and skipped, and the remaining ones still go
        // through.
        if (!prepared.ok) {
            message(prepared.error);
            continue;
        }
        co_await uploadPhoto(prepared.bytes, prepared.name);
    }
}

// Takes its arguments by value, because a coroutine can outlive the caller's variables. New photos
// and retries of failed ones both come through here, so a retry is counted and can fail again in
// the same way.
QCoro::Task<void> ReportFaultPage::uploadPhoto(QByteArray bytes, QString name)
{
    QPointer<ReportFaultPage> self(this);
    UploadService& uploads = m_store.appContext().uploads();
    // A counter and not a flag, because uploads may overlap, such as a retry started while a
    // gallery batch is running.
    ++m_uploads;
    updateSubmitButton();
    QString failure;
    std::optional<QString> reference;
    try {
        // A network failure comes back as a "local://" reference, sent with the report.
        reference = co_await uploads.uploadImage(bytes, name);
    } catch (const std::exception& e) {
        // Only the text is stored here. The page is touched further down, once it is known to
        // exist.
        failure = errorText(e);
    }
    // The count belongs to the page, so there is nothing to lower when the page is gone.
    if (!self)
        co_return;
    if (reference && !reference->isEmpty()) {
        m_photos << *reference;
        renderPhotos();
        scheduleDraftSave();
    } else if (!failure.isNull()) {
        message(QStringLiteral("上传照片失败: ") + failure);
        // The bytes are kept with the name, so a retry does not need the camera or the file again.
        m_failedUploads->add(FailedUpload{bytes, name});
    }
    // Lowered only after the photo is in m_photos, so the button cannot come back before the
    // report would include it.
    --m_uploads;
    updateSubmitButton();
}

// ---- submitting -----------------------------------------------------------------------------

QCoro::Task<void> ReportFaultPage::submit()
{
    // Takes the same path as a click on the button, so the checks in send() apply to both.
    return m_formSubmit->submit();
}

QCoro::Task<void> ReportFaultPage::send()
{
    if (m_submitting)
        co_return;
    // The checks stop at the first missing entry and name only that one. They come before
    // m_submitting is set, so the form stays usable.
    if (!m_selected) {
        message(QStringLiteral("请选择车辆"));
        co_return;
    }
    if (!m_shopId) {
        message(QStringLiteral("请选择修理厂"));
        co_return;
    }
    // Trimming makes a text of spaces count as empty. The report gets the trimmed text, while the
    // draft keeps what was typed.
    const QString description = m_description->toPlainText().trimmed();
    if (description.isEmpty()) {
        message(QStringLiteral("请填写故障描述"));
        co_return;
    }

    QPointer<ReportFaultPage> self(this);
    m_submitting = true;
    updateSubmitButton();
    // The QPointer turns null if the actions object is deleted. That case throws below and is
    // shown like other failures.
    QPointer<RepairActions> actions(&m_store.read(repairActionsProvider));
    QString failure;
    bool sent = false;
    try {
        if (!actions)
            throw AppError(QStringLiteral("报修失败"));
        co_await actions->reportFault(m_selected->id, description, m_photos, m_shopId);
        sent = true;
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (!self)
        co_return; // closed meanwhile: the draft stays as it was
    if (sent) {
        // The order matters: the waiting save is cancelled and further saves are barred before the
        // stored draft is removed. Otherwise the timer, or the destructor after close(), could
        // write the sent report back as a draft.
        m_draftTimer->cancel();
        m_draftCleared = true;
        m_store.appContext().formDrafts().clear(currentDraftKey());
        message(QStringLiteral("已提交（弱网时会自动补传）"));
        m_submitting = false;
        close();
        co_return;
    }
    // After a failure the fields, the photos and the draft are left as they were, and the button
    // is enabled again for another try.
    message(failure);
    m_submitting = false;
    updateSubmitButton();
}

void ReportFaultPage::message(const QString& text, int durationMs)
{
    showSnackBar(this, text, SnackBarOptions{.durationMs = durationMs});
}

// Leaves by popping the route. Without a router it does nothing.
void ReportFaultPage::close()
{
    if (m_ctx.router)
        m_ctx.router->pop();
}

#include "moc_report_fault_page.cpp"
