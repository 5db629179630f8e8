/*
 * Keeps a form's photo and video references and shows them as a row of tiles. Picks, retries and
 * removals change the lists, the count of running uploads or the failed files. render() then
 * rebuilds the row from that state in a fixed order: photos, videos, running uploads, failed
 * uploads, add tile. A change by the user also emits changed() once the row is redrawn, while
 * setMedia() only redraws. Uploads can finish after the section is gone, so the picker callbacks
 * and retry() hold a QPointer and test it before touching members.
 */
#include "widgets/media_section.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "services/app_context.h"
#include "services/local_media_store.h"
#include "services/upload_service.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "platform/platform.h"
#include "widgets/failed_uploads.h"
#include "widgets/media_picker.h"
#include "widgets/media_thumbnail.h"
#include "widgets/ui/add_photo_tile.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/card.h"
#include "widgets/ui/flow_layout.h"
#include "widgets/ui/form_submit.h"
#include "widgets/ui/kit_accessibility.h"
#include "widgets/ui/snack_bar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>

namespace {
// Lets the constructor that takes only a tile size delegate to the one with options; everything
// else keeps its default.
MediaSectionOptions withAddTileSize(int addTileSize)
{
    MediaSectionOptions options;
    options.addTileSize = addTileSize;
    return options;
}

// The place of a chosen photo that still uploads: an 80 px tile with a progress ring.
class UploadingTile : public QWidget {
public:
    explicit UploadingTile(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("uploadingTile"));
        setAccessibleName(QStringLiteral("上传中"));
        setFixedSize(80, 80);
        auto* box = new QVBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(new BusyIndicator(28, this), 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppColors::border(), 1));
        p.setBrush(AppColors::surface2());
        // A 1 px pen is centred on its path. Moved in by half a pixel, the outline runs from 0.5
        // to 79.5 and covers whole edge pixels instead of being cut off at the widget's border.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};
} // namespace

MediaSection::MediaSection(AppContext& app, QWidget* parent, int addTileSize)
    : MediaSection(app, withAddTileSize(addTileSize), parent)
{
}

MediaSection::MediaSection(AppContext& app, const MediaSectionOptions& options, QWidget* parent)
    : QWidget(parent), m_app(app), m_options(options)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Where the caption and the row go: the section itself, or the card's body when framed. The
    // code below uses only these two and need not know which.
    QWidget* box = this;
    QVBoxLayout* column = outer;
    if (m_options.framed) {
        auto* card = new Card(this);
        card->setObjectName(QStringLiteral("mediaCard"));
        card->body()->setSpacing(8);
        outer->addWidget(card);
        box = card;
        column = card->body();
    } else {
        outer->setSpacing(8);
    }
    if (m_options.caption) {
        m_caption = new QLabel(box);
        m_caption->setObjectName(QStringLiteral("mediaCaption"));
        m_caption->setFont(appFont(14));
        m_caption->setProperty("fg", AppPalette::roleName(ColorRole::Text2));
        m_caption->setWordWrap(true);
        column->addWidget(m_caption);
    }
    m_row = new QWidget(box);
    m_row->setObjectName(QStringLiteral("mediaRow"));
    m_flow = new FlowLayout(m_row, 8, 8);
    m_flow->setContentsMargins(0, 0, 0, 0);
    m_failedUploads = new FailedUploads(this, [this](FailedUpload item) { return retry(std::move(item)); });
    connect(m_failedUploads, &FailedUploads::changed, this, [this] { render(); });
    // A child of m_row but not a MediaThumbnail, so clearing the row leaves it alive and render()
    // only has to put it back into the layout.
    auto* gallery = new AddPhotoTile(QStringLiteral("photo_library"), QStringLiteral("相册"), m_row, m_options.addTileSize);
    gallery->setObjectName(QStringLiteral("galleryButton"));
    new UploadSource(gallery, [this] { return addMedia(); }, [this] { return addPhotosFromDisk(); });
    m_addTile = gallery;
    column->addWidget(m_row);
    // Comes last: render() uses m_failedUploads and m_addTile, which have no value before the
    // lines above set them.
    render();
}

void MediaSection::setMedia(const QStringList& photos, const QStringList& videos)
{
    m_photos = photos;
    m_videos = videos;
    render();
}

// Can be called at any time after construction. fillPhotoTiles() empties the whole layout first,
// so it must come before the other tiles are added, and each of those has to be added again on
// every call.
void MediaSection::render()
{
    const int count = int(m_photos.size() + m_videos.size());
    if (m_caption)
        m_caption->setText(QStringLiteral("拍照/相册（自动压缩，最多%1个，已选%2个）").arg(m_options.maximum).arg(count));

    const MediaServices services = mediaServicesOf(m_app);
    // The tiles get a pointer to m_photos and take the removed photo out themselves; the callback
    // only redraws and reports.
    fillPhotoTiles(m_row, m_flow, services, &m_photos, [this] {
        render();
        Q_EMIT changed();
    });
    for (qsizetype i = 0; i < m_videos.size(); ++i) {
        MediaThumbnailOptions options;
        options.isVideo = true;
        options.size = 80;
        const QString path = m_videos[i];
        // Captures the path, not the index, which would go stale once an earlier video is removed.
        options.onRemove = [this, path] {
            m_videos.removeOne(path);
            render();
            Q_EMIT changed();
        };
        auto* tile = new MediaThumbnail(path, services, options, m_row);
        tile->setObjectName(QStringLiteral("video_%1").arg(i));
        tile->setAccessibleName(QStringLiteral("视频 %1").arg(i + 1));
        m_flow->addWidget(tile);
        tile->show();
    }
    // Progress tiles survive a rebuild, so their rings keep running; only the difference is
    // deleted or created. With three tiles and m_uploading down to 1, two are deleted here.
    while (m_uploadTiles.size() > m_uploading)
        delete m_uploadTiles.takeLast();
    while (m_uploadTiles.size() < m_uploading) {
        auto* tile = new UploadingTile(m_row);
        tile->show();
        m_uploadTiles << tile;
    }
    for (QWidget* tile : std::as_const(m_uploadTiles))
        m_flow->addWidget(tile);
    m_failedUploads->placeTiles(m_row, m_flow);
    m_flow->addWidget(m_addTile);
    // Running and failed uploads hold places too: with a maximum of 6, three items, two uploads
    // and one failure give 6 < 6, so the tile is hidden unless addTileWhenFull is set.
    m_addTile->setVisible(m_options.addTileWhenFull || count + m_uploading + failed() < m_options.maximum);
    m_row->updateGeometry();
    // Tiles made during this call would otherwise come after the form's older widgets in the Tab
    // order, which follows creation by default.
    if (m_tabRoot)
        orderTabByLayout(m_tabRoot);
}

// The places already taken are counted when the picker is made, so each pick needs a new picker;
// one kept from before would work with an old count.
MediaPicker MediaSection::makePicker()
{
    QPointer<MediaSection> self(this);
    Platform* platform = m_app.platform();
    MediaPicker picker(this, MediaPickerEnv{&m_app, platform ? platform->filePicker : nullptr},
                       [self](QStringList photos, QStringList videos) {
                           if (!self)
                               return;
                           self->m_photos << photos;
                           self->m_videos << videos;
                           self->render();
                           Q_EMIT self->changed();
                       },
                       int(m_photos.size() + m_videos.size()) + m_uploading + failed(), m_options.maximum,
                       m_options.photosOnly);
    // This pick's share of the running uploads.
    auto share = std::make_shared<int>(0);
    picker.setOnPending([self, share](int pending) {
        if (!self)
            return;
        // The picker reports its current total, not a change, and other picks or a retry may be
        // counted in m_uploading as well. Reports of 3, 1 and 0 add 3, then -2, then -1, and leave
        // the others' share untouched. The number is shared on the heap because it must outlive
        // this function.
        self->m_uploading += pending - *share;
        *share = pending;
        self->render();
    });
    picker.setOnFailed([self](QByteArray bytes, QString name, bool video) {
        if (self)
            self->m_failedUploads->add(FailedUpload{std::move(bytes), std::move(name), video});
    });
    return picker;
}

QCoro::Task<void> MediaSection::addMedia()
{
    // The keys leave the text field for the tile that opened the gallery, and find it again
    // when the picker closes.
    if (m_addTile->isVisible())
        m_addTile->setFocus(Qt::OtherFocusReason);
    // A local of the coroutine, so the picker stays alive across the co_await until the gallery is
    // done.
    MediaPicker picker = makePicker();
    co_await picker.openGallery();
}

QCoro::Task<void> MediaSection::addPhotosFromDisk()
{
    MediaPicker picker = makePicker();
    co_await picker.openPhotos();
}

int MediaSection::failed() const
{
    return m_failedUploads->count();
}

// `item` is taken by value: a coroutine keeps its parameters in its own frame, so the bytes last
// through the upload whatever the caller does with its copy.
QCoro::Task<void> MediaSection::retry(FailedUpload item)
{
    QPointer<MediaSection> self(this);
    ++m_uploading;
    render();
    QString reference;
    QString failure;
    try {
        reference = co_await m_app.uploads().uploadImage(item.bytes, item.name);
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    // The section may have been destroyed during the upload; from here on members are used, so
    // this test has to come first.
    if (!self)
        co_return;
    --m_uploading;
    // An empty reference means failure, with or without an exception. The file goes back to the
    // failed ones after m_uploading was lowered, so it never counts twice. The lists have not
    // changed, hence no changed().
    if (reference.isEmpty()) {
        showSnackBar(this, QStringLiteral("上传失败: ") + failure);
        m_failedUploads->add(item);
        co_return;
    }
    // A copy kept on the device counts as success: the user is told, and the local reference joins
    // the list like an uploaded one.
    if (LocalMediaStore::isLocal(reference))
        showSnackBar(this, QStringLiteral("网络不稳，照片已暂存；提交后联网自动补传"));
    (item.video ? m_videos : m_photos) << reference;
    render();
    Q_EMIT changed();
}

#include "moc_media_section.cpp"
