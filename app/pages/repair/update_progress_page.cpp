/*
 * Collects a description and photos for one repair order and sends them either as a progress
 * report or, in completion mode, as the declaration that the repair is finished. Photos are
 * uploaded as soon as they are chosen: takePhoto() and pickPhoto() both end in upload(), which
 * adds the returned reference to m_photos and rebuilds the photo row. send() then passes on only
 * those references. m_uploads and m_submitting together decide through updateButton() whether the
 * form can be sent. Each coroutine holds a QPointer to the page and tests it after a wait, since
 * the page may be closed meanwhile.
 */
#include "pages/repair/update_progress_page.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "services/app_context.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "platform/platform.h"
#include "providers/repair_provider.h"
#include "services/local_media_store.h"
#include "services/upload_service.h"
#include "state/store.h"
#include "utils/file_read.h"
#include "widgets/failed_uploads.h"
#include "widgets/media_picker.h"
#include "widgets/media_thumbnail.h"
#include "widgets/ui/add_photo_tile.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/flow_layout.h"
#include "widgets/ui/form_submit.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/notice_box.h"
#include "widgets/ui/snack_bar.h"

#include <QAbstractButton>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

// The mode is read once from the "complete" flag and picks the title, texts, field height and
// button colour. renderPhotos() and updateButton() are called last because they use m_photoBox,
// m_photoFlow and m_submit, which have no value until the layout code has created them.
UpdateProgressPage::UpdateProgressPage(const PageContext& ctx, QWidget* parent)
    : QWidget(parent),
      m_ctx(ctx),
      m_store(ctx.store),
      m_orderId(ctx.intParam(QStringLiteral("orderId"))),
      m_completion(ctx.flag(QStringLiteral("complete")))
{
    // A photo whose upload failed stays, with 重试, until it is retried or dropped.
    m_failedUploads = new FailedUploads(this, [this](FailedUpload item) { return upload(std::move(item.bytes), std::move(item.name)); });
    // Tiles of failed uploads share the row with the thumbnails, so a change in that list needs
    // the same full rebuild as a change in m_photos.
    connect(m_failedUploads, &FailedUploads::changed, this, [this] { renderPhotos(); });
    setObjectName(QStringLiteral("updateProgressPage"));
    if (!m_store)
        throw std::logic_error("UpdateProgressPage needs a store");
    const QString title = m_completion ? QStringLiteral("维修完工") : QStringLiteral("更新进度");

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AppBar(title, m_ctx.router, this));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setProperty("transparentViewport", true);
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(16, 16, 16, 16);
    body->setSpacing(12);

    if (m_completion) {
        auto* notice = new NoticeBox(QStringLiteral("info"), QStringLiteral("确认完工后将通知驾驶员验收"), ColorRole::Warning,
                                     ColorRole::Warning, content);
        notice->setObjectName(QStringLiteral("completionNotice"));
        body->addWidget(notice);
    }

    auto* labelRow = new QHBoxLayout;
    labelRow->setSpacing(6);
    labelRow->addWidget(new IconView(m_completion ? QStringLiteral("check_circle_outline") : QStringLiteral("build"), 18,
                                     ColorRole::Gold, content));
    const QString fieldLabel = m_completion ? QStringLiteral("完工说明") : QStringLiteral("维修进度描述 *");
    auto* label = new QLabel(fieldLabel, content);
    label->setObjectName(QStringLiteral("descriptionLabel"));
    label->setFont(appFont(14, QFont::DemiBold));
    label->setProperty("fg", QStringLiteral("text"));
    labelRow->addWidget(label, 1);
    body->addLayout(labelRow);

    m_description = new QPlainTextEdit(content);
    m_description->setObjectName(QStringLiteral("descriptionInput"));
    m_description->setPlaceholderText(m_completion ? QStringLiteral("简述维修完成情况...")
                                                   : QStringLiteral("描述当前维修进度，如已更换的配件等..."));
    m_description->setAccessibleName(m_completion ? QStringLiteral("完工说明") : QStringLiteral("维修进度描述"));
    m_description->setTabChangesFocus(true);
    m_description->setFont(appFont(14));
    // With a line spacing of 20 the field is 3 * 20 + 22 = 82 pixels high for a completion and 4 *
    // 20 + 22 = 102 for a progress report.
    const int lines = m_completion ? 3 : 4;
    m_description->setFixedHeight(QFontMetrics(m_description->font()).lineSpacing() * lines + 22);
    body->addWidget(m_description);

    auto* photoHeading = new QLabel(m_completion ? QStringLiteral("新配件照片") : QStringLiteral("维修照片（选填）"), content);
    photoHeading->setObjectName(QStringLiteral("photoHeading"));
    photoHeading->setFont(appFont(14, QFont::DemiBold));
    photoHeading->setProperty("fg", QStringLiteral("text"));
    body->addWidget(photoHeading);

    m_photoBox = new QWidget(content);
    m_photoBox->setObjectName(QStringLiteral("photoRow"));
    m_photoFlow = new FlowLayout(m_photoBox, 8, 8);
    m_photoFlow->setContentsMargins(0, 0, 0, 0);
    body->addWidget(m_photoBox);

    body->addSpacing(12);
    m_submit = new FilledActionButton(title, m_completion ? PaletteColor(ColorRole::Success) : PaletteColor(ColorRole::Gold),
                                      48, content);
    m_submit->setObjectName(QStringLiteral("submitButton"));
    // FormSubmit is given send() as its work and is bound to the button, so there is no separate
    // clicked connection here.
    m_formSubmit = new FormSubmit(this, [this] { return send(); });
    m_formSubmit->bind(m_submit);
    body->addWidget(m_submit);
    body->addStretch(1);

    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    renderPhotos();
    updateButton();
}

void UpdateProgressPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

// Looked up by object name on each call, because renderPhotos() creates a new tile every time. A
// pointer returned here must not be kept across a rebuild; the same holds for galleryTile().
QAbstractButton* UpdateProgressPage::cameraTile() const
{
    return m_photoBox->findChild<QAbstractButton*>(QStringLiteral("cameraTile"));
}

QAbstractButton* UpdateProgressPage::galleryTile() const
{
    return m_photoBox->findChild<QAbstractButton*>(QStringLiteral("galleryTile"));
}

// Rebuilds the whole row from the current state: uploaded photos in list order, then failed
// uploads, then the camera and gallery tiles. Whoever changes m_photos has to call this
// afterwards, or the row no longer matches what send() would pass on.
void UpdateProgressPage::renderPhotos()
{
    m_photoFlow->clear();
    const MediaServices services = mediaServicesOf(*m_store);
    for (int i = 0; i < m_photos.size(); ++i) {
        MediaThumbnailOptions options;
        options.size = 80;
        options.allPaths = m_photos;
        options.index = i;
        // The handler captures the path and not the index, since indexes shift when another photo
        // is removed first. With three photos, dropping number 0 turns number 2 into number 1,
        // while its path still finds it.
        const QString path = m_photos[i];
        options.onRemove = [this, path] {
            // Deferred: the tile that asks is deleted by the rebuild.
            QMetaObject::invokeMethod(this, [this, path] {
                m_photos.removeOne(path);
                renderPhotos();
            }, Qt::QueuedConnection);
        };
        auto* thumb = new MediaThumbnail(path, services, options, m_photoBox);
        thumb->setObjectName(QStringLiteral("photoThumb"));
        m_photoFlow->addWidget(thumb);
    }
    m_failedUploads->placeTiles(m_photoBox, m_photoFlow);
    auto* camera = new AddPhotoTile(QStringLiteral("camera_alt"), QStringLiteral("拍照"), m_photoBox);
    camera->setObjectName(QStringLiteral("cameraTile"));
    UploadSource::camera(camera, [this] { return takePhoto(); });
    m_photoFlow->addWidget(camera);
    auto* gallery = new AddPhotoTile(QStringLiteral("photo_library"), QStringLiteral("相册"), m_photoBox);
    gallery->setObjectName(QStringLiteral("galleryTile"));
    new UploadSource(gallery, [this] { return pickPhoto(); });
    m_photoFlow->addWidget(gallery);
    // Qt puts newly created widgets at the end of the tab chain, after the submit button, so the
    // order has to be set again after every rebuild.
    orderTabByLayout(this);
    Q_EMIT photosChanged();
}

// A running upload blocks sending because its reference is not yet in m_photos and the photo would
// be left out. A failed upload no longer counts as running, so it does not hold the form back.
void UpdateProgressPage::updateButton()
{
    m_submit->setSpinning(m_submitting);
    m_submit->setEnabled(!m_submitting && m_uploads == 0);
}

QCoro::Task<void> UpdateProgressPage::takePhoto()
{
    QPointer<UpdateProgressPage> self(this);
    std::optional<CameraPhoto> photo = co_await MediaPicker::openCameraSingle(m_store->appContext());
    // No photo means there is nothing to upload, and the coroutine ends without a message.
    if (!self || !photo)
        co_return;
    co_await upload(photo->bytes, photo->name);
}

// Takes one image from the platform's file picker, prepares it and passes it to upload(). A
// missing picker, a failed pick and an empty choice all end it without a message on the page; only
// a photo that cannot be prepared shows its error.
QCoro::Task<void> UpdateProgressPage::pickPhoto()
{
    QPointer<UpdateProgressPage> self(this);
    Platform* platform = m_store->appContext().platform();
    if (!platform || !platform->filePicker)
        co_return;
    QList<FilePicker::Picked> files;
    try {
        files = co_await platform->filePicker->pick(FilePicker::Kind::Image, false);
    } catch (...) {
        qWarning().noquote() << "[UpdateProgress] 选择照片失败: " + errorText(std::current_exception());
        co_return;
    }
    if (!self || files.isEmpty())
        co_return;
    const FilePicker::Picked file = files.first();
    // The upload name comes from the picked file's name, or from its path when the name is empty.
    // Width and quality use the camera constants, so gallery images are prepared under those
    // limits too.
    const MediaPicker::PreparedPhoto prepared =
        co_await MediaPicker::preparePicked(file.path, file.size, MediaPicker::uploadName(file.name.isEmpty() ? file.path : file.name, {}),
                                            MediaPicker::kCameraMaxWidth, MediaPicker::kCameraQuality);
    if (!self)
        co_return;
    if (!prepared.ok) {
        showSnackBar(this, prepared.error);
        co_return;
    }
    co_await upload(prepared.bytes, prepared.name);
}

// Also called by m_failedUploads to retry an item. The bytes and name are taken by value, so they
// stay in the coroutine frame during the wait and can be stored again if the upload fails.
QCoro::Task<void> UpdateProgressPage::upload(QByteArray bytes, QString name)
{
    QPointer<UpdateProgressPage> self(this);
    UploadService& uploads = m_store->appContext().uploads();
    // A counter and not a flag, since uploads may overlap. With two running it stands at 2; the
    // first to finish brings it to 1 and the button stays disabled until the second brings it to
    // 0.
    ++m_uploads;
    updateButton();
    QString reference;
    std::exception_ptr failure;
    try {
        reference = co_await uploads.uploadImage(bytes, name);
    } catch (...) {
        failure = std::current_exception();
    }
    // The counter belongs to the page, so when the page is gone there is nothing left to count
    // down.
    if (!self)
        co_return;
    if (!reference.isEmpty()) {
        m_photos.append(reference);
        renderPhotos();
    }
    if (failure) {
        showSnackBar(this, QStringLiteral("上传照片失败: ") + errorText(failure));
        m_failedUploads->add(FailedUpload{bytes, name});
    }
    --m_uploads;
    updateButton();
}

// Not a coroutine itself: it returns the task of FormSubmit, so a call from code takes the route
// of the bound button instead of going straight to send().
QCoro::Task<void> UpdateProgressPage::submit()
{
    return m_formSubmit->submit();
}

QCoro::Task<void> UpdateProgressPage::send()
{
    if (m_submitting)
        co_return;
    const QString description = m_description->toPlainText().trimmed();
    // Both modes need a description and differ only in the message. The check comes before
    // m_submitting is set, so this early exit has nothing to undo.
    if (description.isEmpty()) {
        showSnackBar(this, m_completion ? QStringLiteral("请填写完工说明") : QStringLiteral("请填写进度内容"));
        co_return;
    }
    // Copies for use after the wait, when the members may no longer exist. The invalidation below
    // needs the store and the id even if the page has been closed.
    QPointer<UpdateProgressPage> self(this);
    Store* store = m_store;
    Router* router = m_ctx.router;
    const qint64 id = m_orderId;
    const bool completion = m_completion;
    m_submitting = true;
    updateButton();
    std::exception_ptr failure;
    try {
        RepairActions& actions = store->read(repairActionsProvider);
        if (completion)
            co_await actions.completeOrder(id, description, m_photos);
        else
            co_await actions.updateProgress(id, description, m_photos);
    } catch (...) {
        failure = std::current_exception();
    }
    // What the update changed is refreshed whether or not the page is still there.
    if (!failure)
        store->invalidate(orderDetailProvider(id));
    if (!self)
        co_return;
    if (!failure) {
        showSnackBar(this, completion ? QStringLiteral("完工通知已发送") : QStringLiteral("进度更新成功"));
        if (router)
            router->pop();
    } else {
        showSnackBar(this, errorText(failure));
    }
    // pop() may have destroyed the page. If the request failed, the form is enabled again with its
    // text and photos unchanged, so it can be sent once more.
    if (!self)
        co_return;
    m_submitting = false;
    updateButton();
}

#include "moc_update_progress_page.cpp"
