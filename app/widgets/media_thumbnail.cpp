/*
 * Loads and draws the square tiles of attached media and the full-window view of a locally kept
 * photo. fillPhotoTiles() empties a form's row and builds one MediaThumbnail per path. Each tile
 * chooses its source once, on construction: a video preview already at hand, local bytes, or a
 * picture from the server. The result ends in setImage(), which keeps the picture or a fallback
 * state for paintEvent() to draw. Taps and keys meet in open(), which picks the view to show.
 * Local files are decoded on a worker thread, so a tile can be painted, or deleted, before its
 * picture arrives.
 */
#include "widgets/media_thumbnail.h"

#include "settings/api_config.h"
#include "theme/color_constants.h"
#include "services/app_context.h"
#include "core/spawn.h"
#include "platform/platform.h"
#include "services/local_media_store.h"
#include "services/media_service.h"
#include "state/store.h"
#include "widgets/full_window.h"
#include "widgets/photo_viewer.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/video_preview_page.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QBuffer>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

namespace {

const QColor kTileBackground(0x2A, 0x2E, 0x38);

// A tile needs no more pixels than it shows (twice, for sharp screens).
QImage decodeFor(QByteArray bytes, int edge)
{
    // QBuffer needs a QByteArray it may write to, hence the parameter by value; the copy also
    // keeps the data alive on the worker thread.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const int target = edge * 2;
    // Decoded at that size, not decoded whole and then shrunk: a large photo never sits in
    // memory at full size for a tile.
    const QSize size = reader.size();
    // Scales so that the shorter side still covers the tile. For an edge of 80 the target is 160,
    // and a 4000x3000 photo is decoded at 213x160. Smaller pictures, and formats that do not tell
    // their size beforehand, are read as they are. Unreadable data gives a null image, which
    // setImage() turns into the fallback.
    if (edge > 0 && size.isValid() && std::min(size.width(), size.height()) > target)
        reader.setScaledSize(size.scaled(target, target, Qt::KeepAspectRatioByExpanding));
    return reader.read();
}

// Full size, unlike decodeFor(), since LocalPhotoView can zoom in up to four times.
QImage decodeFull(QByteArray bytes)
{
    return QImage::fromData(bytes);
}

// The centred part of the picture that fills the box without distortion. For 213x160 in an 80x80
// box the scale is max(0.376, 0.5) = 0.5, so a 160x160 part is shown, starting at x = 26.5. It
// divides by the picture's sides, so the image must not be empty.
QRectF coverSource(const QSize& image, const QSizeF& box)
{
    const double scale = std::max(box.width() / image.width(), box.height() / image.height());
    const QSizeF shown(box.width() / scale, box.height() / scale);
    return QRectF(QPointF((image.width() - shown.width()) / 2, (image.height() - shown.height()) / 2), shown);
}

// The white-on-black corner button of a tile.
class RemoveButton : public QAbstractButton {
public:
    explicit RemoveButton(QWidget* parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("removeButton"));
        setAccessibleName(QStringLiteral("移除"));
        setCursor(Qt::PointingHandCursor);
        setFixedSize(18, 18); // icon 14, spacing 2
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Rounded at the top-right and bottom-left only, fitting the tile's corner.
        const QRectF r = rect();
        // The same radius as the clip in MediaThumbnail::paintEvent(), so the button's outer
        // corner follows the tile's.
        const double k = 4;
        QPainterPath path;
        path.moveTo(r.left(), r.top());
        path.lineTo(r.right() - k, r.top());
        path.quadTo(r.right(), r.top(), r.right(), r.top() + k);
        path.lineTo(r.right(), r.bottom());
        path.lineTo(r.left() + k, r.bottom());
        path.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - k);
        path.closeSubpath();
        p.fillPath(path, QColor(0, 0, 0, 138));
        AppIcons::paint(p, QRectF(2, 2, 14, 14), QStringLiteral("close"), Qt::white);
    }
};

} // namespace

void clearMediaTiles(QWidget* row, QLayout* flow)
{
    // Only direct MediaThumbnail children are collected. Other widgets in the row, such as add
    // tiles or progress tiles, lose their place in the layout but live on, and their owner has to
    // add them again.
    const QList<MediaThumbnail*> old = row->findChildren<MediaThumbnail*>(Qt::FindDirectChildrenOnly);
    // takeAt() hands over the layout item, which must be deleted here; that does not delete the
    // widget it stood for.
    while (flow->count() > 0)
        delete flow->takeAt(0);
    for (MediaThumbnail* tile : old) {
        tile->hide();
        tile->deleteLater();
    }
}

void fillPhotoTiles(QWidget* row, QLayout* flow, const MediaServices& services, QStringList* photos,
                    std::function<void()> removed)
{
    clearMediaTiles(row, flow);
    for (qsizetype i = 0; i < photos->size(); ++i) {
        MediaThumbnailOptions options;
        options.size = 80;
        // A copy of the list as it is now. After a change the row has to be built again, or the
        // viewer would open with the old photos.
        options.allPaths = *photos;
        options.index = int(i);
        const QString path = photos->at(i);
        // Keeps the pointer, so the list must outlive the tiles. In [a, b, a] a tap on the third
        // tile leaves [a, b]. If the list has changed and the path is no longer at this place,
        // nothing is taken out, but the row is still redrawn.
        options.onRemove = [photos, path, i, removed] {
            if (i < photos->size() && photos->at(i) == path)
                photos->removeAt(i);
            removed();
        };
        auto* tile = new MediaThumbnail(path, services, options, row);
        tile->setObjectName(QStringLiteral("photo_%1").arg(i));
        tile->setAccessibleName(QStringLiteral("照片 %1").arg(i + 1));
        flow->addWidget(tile);
        tile->show();
    }
}

MediaServices mediaServicesOf(AppContext& app)
{
    Platform* platform = app.platform();
    // Plain pointers without ownership: the program's services must outlive the tiles and views
    // that receive them.
    return MediaServices{&app.localMedia(), &app.media(), app.photoSaver().get(),
                         platform ? platform->urlLauncher : nullptr};
}

MediaServices mediaServicesOf(const Store& store)
{
    // Only std::logic_error is read as "no program context"; any other exception goes on to the
    // caller.
    try {
        return mediaServicesOf(store.appContext());
    } catch (const std::logic_error&) {
        return {};
    }
}

MediaThumbnail::MediaThumbnail(QString path, MediaServices services, MediaThumbnailOptions options, QWidget* parent)
    : QWidget(parent),
      Pressable(this),
      m_path(std::move(path)),
      m_services(services),
      m_options(std::move(options)),
      m_alive(std::make_shared<bool>(true))
{
    setObjectName(QStringLiteral("mediaThumbnail"));
    setFixedSize(m_options.size, m_options.size);
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab but not by a click, so tapping a photo does not take the focus from a text
    // field.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(m_options.isVideo ? QStringLiteral("视频") : QStringLiteral("照片"));
    if (m_options.onRemove) {
        auto* remove = new RemoveButton(this);
        // Relies on the fixed size set above: an 80 px tile puts the 18 px button at x = 62, flush
        // with the top-right corner.
        remove->move(width() - remove->width(), 0);
        connect(remove, &QAbstractButton::clicked, this, [this] {
            // The form may delete this tile from inside the action.
            auto action = m_options.onRemove;
            action();
        });
    }
    startLoading();
}

// The flag must fall before closeAll(): ending the fetch can resume the waiting load, whose
// handler then sees false and does not touch a tile that is being destroyed. A service passed in
// from outside is shared and is left running.
MediaThumbnail::~MediaThumbnail()
{
    *m_alive = false;
    // A fetch still waiting on the tile's own service is ended here, while the tile is
    // whole: deleted with the service it would never resume and never free its memory.
    if (m_ownMedia)
        m_ownMedia->closeAll();
}

QString MediaThumbnail::fullUrl(const QString& path)
{
    return ApiConfig::fileUrl(path);
}

std::pair<QStringList, int> MediaThumbnail::viewerList(const QString& path, const QStringList& allPaths,
                                                       std::optional<int> index)
{
    QStringList urls;
    for (const QString& p : allPaths.isEmpty() ? QStringList{path} : allPaths)
        urls << fullUrl(p);
    // The list holds at least the tile's own path, so the upper bound is never below 0, as
    // std::clamp requires. With three paths an index of 5 becomes 2, and a missing index starts at
    // 0.
    const int start = std::clamp(index.value_or(0), 0, int(urls.size()) - 1);
    return {urls, start};
}

QSize MediaThumbnail::sizeHint() const
{
    return QSize(m_options.size, m_options.size);
}

// All loads that deliver a picture end here. A null image means that reading or decoding failed,
// and the caller's fallback decides which icon stands for that.
void MediaThumbnail::setImage(QImage image, Content fallback)
{
    m_image = std::move(image);
    m_content = m_image.isNull() ? fallback : Content::Image;
    update();
    Q_EMIT contentChanged();
}

// Runs once, from the constructor. The video branch finishes before it returns, so nobody can be
// connected to contentChanged() yet; read content() for that result.
void MediaThumbnail::startLoading()
{
    const int edge = m_options.size;
    if (m_options.isVideo) {
        // Only looks up a preview that already exists. Nothing is fetched for a video, and the
        // tile does not look again if a preview turns up later.
        const QByteArray preview = m_services.media ? m_services.media->videoPreviews().value(m_path) : QByteArray();
        if (preview.isEmpty()) {
            m_content = Content::VideoIcon;
            return;
        }
        setImage(decodeFor(preview, edge), Content::VideoIcon);
        return;
    }
    if (isLocalReference(m_path)) {
        // Set before the read starts, so the cloud icon also shows while the bytes are on their
        // way, not just after a failure.
        m_content = Content::CloudOff;
        if (!m_services.localMedia)
            return;
        // Captures nothing on purpose: captures live in the lambda object, which is gone when this
        // function returns, while parameters are copied into the coroutine's frame and last until
        // it ends.
        auto load = [](LocalMediaSource* source, QString reference, int edge) -> QCoro::Task<QImage> {
            const std::optional<QByteArray> bytes = co_await source->read(reference);
            if (!bytes || bytes->isEmpty())
                co_return QImage();
            co_return co_await QtConcurrent::run(decodeFor, *bytes, edge);
        };
        spawn(this, load(m_services.localMedia, m_path, edge),
              [this](QImage image) { setImage(std::move(image), Content::CloudOff); });
        return;
    }
    MediaService* media = m_services.media;
    // Without a shared service the tile makes its own child service and remembers it in
    // m_ownMedia, so that the destructor can end its fetch.
    if (!media)
        media = m_ownMedia = new MediaService(nullptr, QString(), this);
    PictureRequest request;
    request.edge = edge;
    // The handler holds its own reference to the flag, which therefore can still be read when the
    // tile is already going away.
    spawn(this, media->load(fullUrl(m_path), request), [this, alive = m_alive](QImage image) {
        if (*alive) // not when the tile's own service ends its fetch on the way out
            setImage(std::move(image), Content::BrokenImage);
    });
}

void MediaThumbnail::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = rect();
    QPainterPath clip;
    clip.addRoundedRect(box, 4, 4);
    // Clips everything drawn below, the photo included, to the rounded corners. The background
    // goes first and is all that a tile in the Loading state shows.
    p.setClipPath(clip);
    p.fillRect(box, kTileBackground);

    auto centredIcon = [&](const QString& name, int size, const QColor& color) {
        AppIcons::paint(p, QRectF(box.center() - QPointF(size / 2.0, size / 2.0), QSizeF(size, size)), name, color);
    };
    switch (m_content) {
    case Content::Image:
        p.drawImage(box, m_image, coverSource(m_image.size(), box.size()));
        break;
    case Content::VideoIcon:
        centredIcon(QStringLiteral("videocam"), 30, AppColors::gold());
        break;
    case Content::CloudOff:
        centredIcon(QStringLiteral("cloud_off"), 24, AppColors::text2());
        break;
    case Content::BrokenImage:
        centredIcon(QStringLiteral("broken_image"), 24, QColor(255, 255, 255, 97));
        break;
    case Content::Loading:
        break;
    }
    // Drawn last so that it lies on top of the preview; in an 80 px tile it sits at x = 4, y = 58.
    if (m_options.isVideo)
        AppIcons::paint(p, QRectF(4, box.height() - 4 - 18, 18, 18), QStringLiteral("play_circle_fill"),
                        QColor(255, 255, 255, 179));
}

void MediaThumbnail::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
}

void MediaThumbnail::mouseReleaseEvent(QMouseEvent* event)
{
    // A tap needs both press and release of the left button, with the release inside the tile, so
    // sliding off before letting go cancels it.
    const bool tap = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (tap)
        open();
}

void MediaThumbnail::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        open();
        return;
    }
    QWidget::keyPressEvent(event);
}

OverlayEntry* MediaThumbnail::open()
{
    if (!*m_alive || !window())
        return nullptr;
    // Videos are sorted out first, so a video with a local reference goes to the preview page too,
    // not to the photo view.
    if (m_options.isVideo)
        return showFullWindow(this, new VideoPreviewPage(fullUrl(m_path), m_services.urlLauncher));
    if (isLocalReference(m_path))
        return showFullWindow(this, new LocalPhotoView(m_path, m_services.localMedia));
    const auto [urls, start] = viewerList(m_path, m_options.allPaths, m_options.index);
    // Passes on the service the tile was given, even if null, and never m_ownMedia, which ends
    // with the tile.
    return showFullWindow(this, new PhotoViewer(urls, start, {}, m_services.photoSaver, m_services.media));
}

// ---- LocalPhotoView ------------------------------------------------------------------------

LocalPhotoView::LocalPhotoView(QString reference, LocalMediaSource* source, QWidget* parent)
    : QWidget(parent), m_alive(std::make_shared<bool>(true))
{
    setObjectName(QStringLiteral("localPhotoView"));
    setAccessibleName(QStringLiteral("本地照片"));
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);

    auto* failure = new QLabel(QStringLiteral("本地照片读取失败"), this);
    failure->setObjectName(QStringLiteral("localPhotoFailure"));
    failure->setAlignment(Qt::AlignCenter);
    failure->setWordWrap(true);
    failure->setFixedSize(200, 200);
    failure->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    // The label is visible from the start and also covers the time of loading; only a picture that
    // decoded hides it.
    m_failure = failure;

    // Finished at once: the failure text stays and loaded() is never emitted, so callers should
    // check isLoading() before waiting for it.
    if (!source) {
        m_loading = false;
        return;
    }
    // Everything comes in as a parameter, since the lambda object is gone before the read
    // completes.
    auto load = [](LocalMediaSource* source, QString reference) -> QCoro::Task<QImage> {
        const std::optional<QByteArray> bytes = co_await source->read(reference);
        if (!bytes || bytes->isEmpty())
            co_return QImage();
        co_return co_await QtConcurrent::run(decodeFull, *bytes);
    };
    spawn(this, load(source, std::move(reference)), [this](QImage image) {
        // The picture, the loading flag and the label are all up to date before loaded() is
        // emitted, so a listener can query the view right away.
        m_image = std::move(image);
        m_loading = false;
        m_failure->setVisible(m_image.isNull());
        update();
        Q_EMIT loaded();
    });
}

LocalPhotoView::~LocalPhotoView()
{
    *m_alive = false;
}

void LocalPhotoView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    // Centred again on every paint, which keeps the label in the middle after a resize without a
    // handler for it.
    m_failure->move((width() - m_failure->width()) / 2, (height() - m_failure->height()) / 2);
    if (m_image.isNull())
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Fits the whole photo into the view, enlarging small ones, then applies zoom and pan. A
    // 4000x3000 photo in an 800x600 view fits at 800x600; at zoom 2 it is 1600x1200 and starts at
    // (-400, -300) plus the pan.
    const QSizeF fit = QSizeF(m_image.size()).scaled(size(), Qt::KeepAspectRatio);
    const QSizeF shown = fit * m_scale;
    const QRectF target(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2) + m_pan, shown);
    p.drawImage(target, m_image);
}

void LocalPhotoView::wheelEvent(QWheelEvent* event)
{
    if (m_image.isNull())
        return;
    // An exponential step makes equal turns up and down cancel out. A usual wheel notch is 120
    // units, so it zooms by about 1.2, and some eight notches lead from 1 to the limit of 4.
    const double factor = std::pow(1.0015, event->angleDelta().y());
    m_scale = std::clamp(m_scale * factor, 1.0, 4.0);
    // The exact comparison works because std::clamp returns the bound itself. Back at the fitted
    // size the pan is dropped, or the photo would stay off centre with no way to drag it back.
    if (m_scale == 1.0)
        m_pan = {};
    update();
}

void LocalPhotoView::mousePressEvent(QMouseEvent* event)
{
    m_pressed = true;
    m_moved = false;
    m_pressPos = event->position();
    // The drag is measured from this starting pan and position, not summed up from move to move,
    // so no error builds up.
    m_pressPan = m_pan;
}

void LocalPhotoView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    const QPointF delta = event->position() - m_pressPos;
    // A small tremble still counts as a click: an offset of (2, 2) adds up to 4 and passes, (3, 2)
    // makes 5 and is a drag. Once set, the flag stays until the next press, so returning to the
    // start does not close the view. It is set at the fitted size as well, where nothing pans.
    if (delta.manhattanLength() > 4)
        m_moved = true;
    if (m_scale > 1.0) {
        m_pan = m_pressPan + delta;
        update();
    }
}

void LocalPhotoView::mouseReleaseEvent(QMouseEvent*)
{
    // A plain click closes, as a tap beside the photo would.
    if (m_pressed && !m_moved)
        Q_EMIT closeRequested();
    m_pressed = false;
}

void LocalPhotoView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT closeRequested();
        return;
    }
    // Other keys go to the base class, which ignores them so that the parent can handle them.
    QWidget::keyPressEvent(event);
}

#include "moc_media_thumbnail.cpp"
