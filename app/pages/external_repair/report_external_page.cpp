/*
 * Runs the outside repair form from empty controls to a posted request. The controls are built
 * once, and the render functions copy the page's state into them: the chosen shop, the photo
 * references, the running uploads and the submitting flag. A picked photo goes through upload()
 * into m_photos, or on failure into the failed uploads, from where a retry enters upload() again.
 * Submitting goes through FormSubmit to send(), which checks the fields, posts the request and
 * leaves the page on success. The coroutines hold a QPointer to the page and test it after a wait
 * before they touch a member, since the page may be closed meanwhile.
 */
#include "pages/external_repair/report_external_page.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "services/app_context.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "platform/platform.h"
#include "providers/external_repair_provider.h"
#include "services/network_status.h"
#include "services/upload_service.h"
#include "state/store.h"
#include "widgets/failed_uploads.h"
#include "widgets/cost_center_picker.h"
#include "widgets/media_picker.h"
#include "widgets/media_thumbnail.h"
#include "widgets/repair/shop_choices.h"
#include "widgets/ui/add_photo_tile.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/card.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/flow_layout.h"
#include "widgets/ui/form_submit.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/role_label.h"
#include "widgets/ui/scroll_column.h"
#include "widgets/ui/snack_bar.h"

#include <QComboBox>
#include <QDebug>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kAddPhotoIcon = QStringLiteral("add_a_photo");
const QString kUploadingIcon = QStringLiteral("hourglass_empty");

// A card of the form: its title over the body; the title labels `field` for screen readers.
Card* formCard(const QString& title, const QString& name, QWidget* parent, QWidget* field = nullptr)
{
    auto* card = new Card(parent);
    card->setObjectName(name);
    QLabel* label = card->setTitle(title);
    if (field)
        label->setBuddy(field);
    card->body()->setSpacing(8);
    return card;
}

// A one-line field under its label; the label is also its accessible name.
QLineEdit* labelledField(Card* card, const QString& label, const QString& hint, const QString& name)
{
    QLabel* caption = roleLabel(label, 13, "text2", card);
    card->body()->addWidget(caption);
    auto* field = new QLineEdit(card);
    caption->setBuddy(field);
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    field->setAccessibleName(label);
    field->setMinimumHeight(40);
    card->body()->addWidget(field);
    return field;
}

} // namespace

// The store is kept as a reference, so `ctx.store` must not be null and must outlive the page.
ReportExternalPage::ReportExternalPage(const PageContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_store(*ctx.store)
{
    // A photo whose upload failed stays, with 重试, until it is retried or dropped.
    m_failedUploads = new FailedUploads(this, [this](FailedUpload item) { return upload(std::move(item.bytes), std::move(item.name)); });
    // A failed photo that is added, retried or dropped changes the row, so the whole row is drawn
    // again.
    connect(m_failedUploads, &FailedUploads::changed, this, [this] { renderPhotos(); });
    setObjectName(QStringLiteral("reportExternalPage"));
    // Has to come before the renders below: they write straight to the controls made here without
    // testing them for null.
    buildSkeleton();
    m_store.watch(externalShopsProvider, this, [this] { renderShops(); });
    renderShops();
    renderPhotos();
    updateSubmitButton();
    // A shop list that failed is fetched again once the server answers again.
    connect(&m_store.appContext().networkStatus(), &NetworkStatus::onlineChanged, this, [this](bool online) {
        if (online)
            retryFailedShops();
    });
}

ReportExternalPage::~ReportExternalPage() = default;

// ---- the skeleton ---------------------------------------------------------------------------

void ReportExternalPage::buildSkeleton()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new AppBar(QStringLiteral("外部报修"), m_ctx.router, this));

    const ScrollColumn scroll = pageScrollColumn(QStringLiteral("reportExternalScroll"), 12, QMargins(16, 12, 16, 24));
    outer->addWidget(scroll.scroll, 1);
    QVBoxLayout* col = scroll.column;
    QWidget* body = col->parentWidget();

    // 1. The vehicle: who owns it, what it is, who pays.
    Card* vehicleCard = formCard(QStringLiteral("车辆信息"), QStringLiteral("vehicleCard"), body);
    m_department = labelledField(vehicleCard, QStringLiteral("归属部门"),
                                 QStringLiteral("如：选矿一厂、采矿场...（方便签字结算）"), QStringLiteral("departmentField"));
    m_vehicle = labelledField(vehicleCard, QStringLiteral("车辆详情"), QStringLiteral("如：日立210 自编号：W23..."),
                              QStringLiteral("vehicleField"));
    // The picker's text reaches the page through this callback alone; m_costCenter stays empty,
    // and is posted empty, until the callback runs.
    m_costPicker = new CostCenterPicker([this](const QString& text) { m_costCenter = text; }, vehicleCard);
    m_costPicker->setObjectName(QStringLiteral("costCenterPicker"));
    vehicleCard->body()->addWidget(m_costPicker);
    col->addWidget(vehicleCard);

    // 2. The shop: a choice once the list is there, a retry after a failed load.
    m_shopCombo = new QComboBox(body);
    // The combo is made before its card because formCard() needs it as the title's buddy; adding
    // it to the card's layout below moves it there from `body`.
    m_shopCard = formCard(QStringLiteral("选择修理厂"), QStringLiteral("shopCard"), body, m_shopCombo);
    m_shopCombo->setObjectName(QStringLiteral("shopCombo"));
    m_shopCombo->setAccessibleName(QStringLiteral("选择修理厂"));
    m_shopCombo->setPlaceholderText(QStringLiteral("请选择修理厂"));
    m_shopCombo->setMinimumHeight(40);
    // `activated` comes only from the user's choice, not from setCurrentIndex(), so a refill in
    // renderShops() cannot overwrite m_shopId through this slot.
    connect(m_shopCombo, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            m_shopId = m_shopCombo->itemData(index).toLongLong();
    });
    m_shopCard->body()->addWidget(m_shopCombo);
    m_shopFailure = new QWidget(m_shopCard);
    m_shopFailure->setObjectName(QStringLiteral("shopFailure"));
    auto* failureRow = new QHBoxLayout(m_shopFailure);
    failureRow->setContentsMargins(0, 0, 0, 0);
    QLabel* shopError = roleLabel(QStringLiteral("加载修理厂失败"), 13, "danger", m_shopFailure);
    shopError->setObjectName(QStringLiteral("shopError"));
    failureRow->addWidget(shopError, 1);
    m_shopRetry = new QPushButton(QStringLiteral("重试"), m_shopFailure);
    m_shopRetry->setObjectName(QStringLiteral("shopRetry"));
    m_shopRetry->setProperty("variant", "outlined");
    connect(m_shopRetry, &QPushButton::clicked, this, [this] { m_store.invalidate(externalShopsProvider); });
    failureRow->addWidget(m_shopRetry);
    m_shopCard->body()->addWidget(m_shopFailure);
    col->addWidget(m_shopCard);

    // 3. The fault.
    m_description = new QPlainTextEdit(body);
    Card* faultCard = formCard(QStringLiteral("故障描述"), QStringLiteral("faultCard"), body, m_description);
    m_description->setObjectName(QStringLiteral("descriptionField"));
    m_description->setAccessibleName(QStringLiteral("故障描述"));
    m_description->setPlaceholderText(QStringLiteral("请详细描述故障情况..."));
    // A text box takes Tab as input by default, which would hold keyboard users in the field; here
    // Tab moves on to the next control.
    m_description->setTabChangesFocus(true);
    // Four lines of text and 24 pixels more: a line spacing of 20 gives 4 * 20 + 24 = 104. The
    // height follows the font set at this moment.
    m_description->setFixedHeight(4 * QFontMetrics(m_description->font()).lineSpacing() + 24);
    faultCard->body()->addWidget(m_description);
    col->addWidget(faultCard);

    // 4. The photos, each uploaded as soon as it is picked.
    Card* photoCard = formCard(QStringLiteral("现场照片"), QStringLiteral("photoCard"), body);
    m_photoRow = new QWidget(photoCard);
    m_photoRow->setObjectName(QStringLiteral("photoRow"));
    m_photoFlow = new FlowLayout(m_photoRow, 8, 8);
    m_photoFlow->setContentsMargins(0, 0, 0, 0);
    m_addTile = new AddPhotoTile(kAddPhotoIcon, QStringLiteral("添加照片"), m_photoRow);
    m_addTile->setObjectName(QStringLiteral("addPhotoTile"));
    new UploadSource(m_addTile, [this] { return addPhoto(); });
    photoCard->body()->addWidget(m_photoRow);
    col->addWidget(photoCard);

    // 5. Submit.
    col->addSpacing(4);
    m_submit = new FilledActionButton(QStringLiteral("提交报修"), ColorRole::Gold, 48, body);
    m_submit->setObjectName(QStringLiteral("submitButton"));
    m_submit->setAccessibleName(QStringLiteral("提交报修"));
    m_submit->setSpinningText(QStringLiteral("提交中..."));
    m_submit->setTextColor(ColorRole::Bg);
    // The bound button and submit() share this one way into send().
    m_formSubmit = new FormSubmit(this, [this] { return send(); });
    m_formSubmit->bind(m_submit);
    col->addWidget(m_submit);
    col->addStretch(1);
}

// ---- rendering ------------------------------------------------------------------------------

void ReportExternalPage::renderShops()
{
    // Refills the combo and then looks for the earlier choice in it. With shop 7 chosen, a new
    // list that still offers 7 keeps it selected, while a list without it clears m_shopId. A
    // failed load counts as an empty list and so clears the choice too.
    const auto& q = m_store.read(externalShopsProvider);
    const bool failed = q.hasError();
    m_shopFailure->setVisible(failed);
    // Disabled during a fetch, so that a second press cannot ask for the list again while an
    // answer is on its way.
    m_shopRetry->setEnabled(!q.isFetching());
    // Clearing and filling the combo moves its current index; blocked, it sends no signals from
    // the half-filled state.
    const QSignalBlocker block(m_shopCombo);
    fillShopChoices(m_shopCombo, !failed && q.hasValue() ? q.value() : QList<ExternalShop>());
    const int index = m_shopId ? m_shopCombo->findData(QVariant::fromValue(*m_shopId)) : -1;
    if (index < 0)
        m_shopId.reset(); // a shop no longer offered is no choice
    // An index of -1 shows the placeholder text, which matches the cleared m_shopId that send()
    // refuses.
    m_shopCombo->setCurrentIndex(index);
    m_shopCombo->setVisible(m_shopCombo->count() > 0);
    // Left out while loading and for an empty list; a failure shows its retry in its place.
    m_shopCard->setVisible(failed || m_shopCombo->count() > 0);
}

void ReportExternalPage::renderPhotos()
{
    // The row is built anew each time, in a fixed order: the uploaded photos, the failed ones,
    // then the add tile.
    clearMediaTiles(m_photoRow, m_photoFlow);
    const MediaServices services = mediaServicesOf(m_store.appContext());
    for (qsizetype i = 0; i < m_photos.size(); ++i) {
        MediaThumbnailOptions options;
        options.size = 80;
        options.allPaths = m_photos;
        options.index = int(i);
        // Copied, so that the callback does not hold a reference into m_photos, the very list it
        // changes.
        const QString path = m_photos[i];
        options.onRemove = [this, path] {
            // The first occurrence: the same photo may have been added twice.
            m_photos.removeOne(path);
            renderPhotos();
        };
        auto* tile = new MediaThumbnail(path, services, options, m_photoRow);
        // Object names count from 0 and spoken names from 1: the first photo is "photo_0" and
        // "现场照片 1".
        tile->setObjectName(QStringLiteral("photo_%1").arg(i));
        tile->setAccessibleName(QStringLiteral("现场照片 %1").arg(i + 1));
        m_photoFlow->addWidget(tile);
        tile->show();
    }
    m_failedUploads->placeTiles(m_photoRow, m_photoFlow);
    // The add tile is one widget kept for the life of the page; it is put in again last, so it
    // stays behind however many photos there are.
    m_photoFlow->addWidget(m_addTile);
    m_photoRow->updateGeometry();
    // Qt's tab order follows creation, so new tiles would come after the submit button; this
    // brings the order back to what is seen.
    orderTabByLayout(this);
}

void ReportExternalPage::renderUploading()
{
    // The tile changes its look but is not disabled here. With two uploads running it keeps the
    // hourglass until the second one ends.
    if (m_uploads > 0)
        m_addTile->setContent(kUploadingIcon, QStringLiteral("上传中"));
    else
        m_addTile->setContent(kAddPhotoIcon, QStringLiteral("添加照片"));
}

void ReportExternalPage::updateSubmitButton()
{
    // Depends on m_submitting alone. Missing fields do not disable the button, because send()
    // names the missing one when it is pressed.
    m_submit->setEnabled(!m_submitting);
    m_submit->setSpinning(m_submitting);
}

void ReportExternalPage::retryFailedShops()
{
    const auto& shops = m_store.read(externalShopsProvider);
    // A list that loaded well is left alone, and so is one being fetched: coming online must
    // neither discard a good list nor ask twice.
    if (shops.hasError() && !shops.isFetching())
        m_store.invalidate(externalShopsProvider);
}

void ReportExternalPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

// ---- photos ---------------------------------------------------------------------------------

QCoro::Task<void> ReportExternalPage::addPhoto()
{
    QPointer<ReportExternalPage> self(this);
    Platform* platform = m_store.appContext().platform();
    // Without a platform the picker call gets a null file picker. An empty result ends without a
    // word, whereas a result that is not `ok` brings its own text to show.
    const std::optional<MediaPicker::PreparedPhoto> prepared =
        co_await MediaPicker::pickImageFile(platform ? platform->filePicker : nullptr, kGalleryMaxWidth, kGalleryQuality);
    if (!self || !prepared)
        co_return;
    if (!prepared->ok) {
        message(prepared->error);
        co_return;
    }
    co_await upload(prepared->bytes, prepared->name);
}

// The arguments are taken by value: the coroutine must own them across the wait, when the caller's
// variables may be gone, and it needs them afterwards to keep a failed photo for its retry.
QCoro::Task<void> ReportExternalPage::upload(QByteArray bytes, QString name)
{
    QPointer<ReportExternalPage> self(this);
    UploadService& uploads = m_store.appContext().uploads();
    // Raised before the wait and lowered at the end on every path that still finds the page alive,
    // so the count stands for uploads in flight.
    ++m_uploads;
    renderUploading();
    Q_EMIT uploadsChanged(m_uploads);
    std::optional<QString> reference;
    QString failure;
    try {
        // After a network failure the service keeps the photo and answers a "local://"
        // reference, uploaded when the request is posted.
        reference = co_await uploads.uploadImage(bytes, name);
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (!self)
        co_return;
    // Three outcomes: a reference becomes a photo, a caught error keeps the bytes for a retry, and
    // an empty reference without an error changes neither list. A null `failure` means that
    // nothing was thrown.
    if (reference && !reference->isEmpty()) {
        m_photos << *reference;
        renderPhotos();
    } else if (!failure.isNull()) {
        qDebug().noquote() << QStringLiteral("[ExternalRepair] 照片上传失败: %1").arg(failure);
        message(prefixedFailure(QStringLiteral("上传照片失败: "), errorText(failure)));
        m_failedUploads->add(FailedUpload{bytes, name});
    }
    m_uploads = std::max(0, m_uploads - 1);
    renderUploading();
    // Sent last, so a listener that sees the count fall finds m_photos and the failed uploads
    // already up to date.
    Q_EMIT uploadsChanged(m_uploads);
}

// ---- submitting -----------------------------------------------------------------------------

QCoro::Task<void> ReportExternalPage::submit()
{
    return m_formSubmit->submit();
}

QCoro::Task<void> ReportExternalPage::send()
{
    // Nothing suspends between this test and the setting of the flag below, so two starts cannot
    // both get through.
    if (m_submitting)
        co_return;
    // Trimmed, so a field of blanks counts as empty. The checks follow the form from top to bottom
    // and stop at the first gap; the department, the cost centre and the photos may be left out.
    const QString vehicle = m_vehicle->text().trimmed();
    const QString description = m_description->toPlainText().trimmed();
    if (vehicle.isEmpty()) {
        message(QStringLiteral("请填写车辆详情"));
        co_return;
    }
    if (!m_shopId) {
        message(QStringLiteral("请选择修理厂"));
        co_return;
    }
    if (description.isEmpty()) {
        message(QStringLiteral("请填写故障描述"));
        co_return;
    }

    QPointer<ReportExternalPage> self(this);
    m_submitting = true;
    updateSubmitButton();
    QPointer<ExternalRepairActions> actions(&m_store.read(externalRepairActionsProvider));
    std::optional<QString> orderNo;
    QString failure;
    try {
        if (!actions)
            throw AppError(QStringLiteral("提交失败"));
        // m_photos holds only photos whose upload gave a reference; those that failed stay out of
        // the request until a retry succeeds.
        orderNo = co_await actions->reportFault(vehicle, m_department->text().trimmed(), m_costCenter, description,
                                                m_photos, m_shopId);
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (!self)
        co_return;
    m_submitting = false;
    if (orderNo) {
        message(QStringLiteral("报修成功，单号：") + *orderNo);
        // The user may have opened another page during the wait, and pop() would then close that
        // one instead of this.
        if (m_ctx.router && m_ctx.router->currentPage() == this)
            m_ctx.router->pop();
        // Leaves before updateSubmitButton(), so after a success the button stays disabled while
        // the page goes away.
        co_return;
    }
    // After a failure the fields and photos are untouched and the button comes back, so the user
    // can send the same form again.
    message(failure);
    updateSubmitButton();
}

void ReportExternalPage::message(const QString& text)
{
    showSnackBar(this, text);
}

#include "moc_report_external_page.cpp"
