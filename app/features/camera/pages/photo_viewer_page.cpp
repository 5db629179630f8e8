/*
 * Shows a list of picture files one page at a time, with paging, zooming and panning, and draws
 * them itself. Showing the page and turning to another one both start resolve(), which may fetch a
 * larger file for that index. A fetched path is kept in m_resolved, and since painting, pan limits
 * and the decode check ask fileAt() for the path, it replaces the listed file everywhere at once.
 * Input handlers change m_index, m_scale, m_pan and m_dragPages, and the next paint reads them.
 * Code that changes m_index or the fetch sets must call showChrome() afterwards, because the bar,
 * ring and note are not updated by painting.
 */
#include "features/camera/pages/photo_viewer_page.h"

#include "core/spawn.h"
#include "widgets/ui/app_bar.h"
#include "features/camera/shell/camera_shell_host.h"
#include "features/camera/theme/camera_theme.h"
#include "features/camera/widgets/media_grid.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/zoom_pan.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kRingSize = 26;
constexpr int kFailedNoteBottom = 40;
constexpr int kTextMargin = 32;
// A drag this far (in pixels) stops being a press; this share of the width turns the page.
constexpr double kDragStart = 6;
// On a page 1200 pixels wide a drag has to go beyond 200 pixels to turn; exactly 200 does not.
constexpr double kTurnShare = 1.0 / 6;

} // namespace

QCoro::Task<void> PhotoViewerPage::openAt(PageContext ctx, QStringList files, QString start, SystemIds systemIds,
                                          FullImageLoader fullImageLoader, bool isCollage, QStringList labels)
{
    if (files.isEmpty() || !ctx.router || !ctx.store)
        co_return;
    // indexOf() gives -1 for a path that is not in the list, which max() turns into the first
    // page.
    const int initialIndex = std::max(0, int(files.indexOf(start)));
    auto* page = new PhotoViewerPage(ctx, files, initialIndex, systemIds, fullImageLoader, isCollage, labels);
    co_await ctx.router->pushPageForResult(new CameraPageFrame(*ctx.store, page));
}

// m_index is clamped against m_files, not the parameter, which has been moved from by then; this
// relies on m_files being declared before m_index. An empty list gives index 0.
PhotoViewerPage::PhotoViewerPage(const PageContext& ctx, QStringList files, int initialIndex, SystemIds systemIds,
                                 FullImageLoader fullImageLoader, bool isCollage, QStringList labels, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_files(std::move(files)), m_systemIds(std::move(systemIds)),
      m_loader(std::move(fullImageLoader)), m_isCollage(isCollage), m_labels(std::move(labels)),
      m_index(std::clamp(initialIndex, 0, std::max(0, int(m_files.size()) - 1))),
      m_images(new MediaTileImages(this))
{
    setObjectName(QStringLiteral("photoViewerPage"));
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    // A picture still loading is not drawn at all, so this repaint is what brings it on screen.
    // The chrome is refreshed too, as its accessible description depends on the decoding result.
    connect(m_images, &MediaTileImages::ready, this, [this] {
        showChrome();
        update();
    });

    m_bar = new AppBar(QString(), ctx.router, this);
    m_bar->setOverPicture();
    m_counter = new QLabel(m_bar);
    m_counter->setObjectName(QStringLiteral("photoViewerCounter"));
    m_counter->setFont(cameraFont(this, 13));
    m_counter->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 70%); background: transparent;"));
    m_bar->addAction(m_counter);
    m_counter->setVisible(count() >= 2);

    m_ring = new BusyIndicator(kRingSize, this);
    m_ring->setObjectName(QStringLiteral("photoViewerRing"));
    m_ring->setPlain(withAlphaF(Qt::white, 0.7), 2);
    m_ring->setFixedSize(kRingSize, kRingSize);
    // Presses and drags that start on the ring go to the page beneath, as they do for the failure
    // note.
    m_ring->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_failedNote = new QLabel(fetchFailedText(), this);
    m_failedNote->setObjectName(QStringLiteral("photoViewerFailedNote"));
    m_failedNote->setFont(cameraFont(this, 12));
    m_failedNote->setAlignment(Qt::AlignCenter);
    m_failedNote->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 54%); background: transparent;"));
    m_failedNote->setAttribute(Qt::WA_TransparentForMouseEvents);

    showChrome();
}

QString PhotoViewerPage::fileAt(int index) const
{
    return m_resolved.value(index, m_files.value(index));
}

QString PhotoViewerPage::title() const
{
    // There may be fewer labels than files; the rest fall back to the file name. That name comes
    // from the listed file rather than fileAt(), so the title stays the same when a fetched file
    // takes over.
    if (m_index < m_labels.size())
        return m_labels[m_index];
    return QFileInfo(m_files.value(m_index)).fileName();
}

QString PhotoViewerPage::counterText() const
{
    return count() >= 2 ? QStringLiteral("%1 / %2").arg(m_index + 1).arg(count()) : QString();
}

int PhotoViewerPage::decodeWidth() const
{
    const QWidget* w = window();
    // A 1200 wide window at pixel ratio 2 gives 3600.
    return int(std::lround(w->width() * w->devicePixelRatioF() * 1.5));
}

bool PhotoViewerPage::isUndecodable(int index) const
{
    return m_images->failed(fileAt(index));
}

int PhotoViewerPage::decoding() const { return m_images->underWay(); }

void PhotoViewerPage::swipeTo(int index)
{
    // Callers pass m_index ± 1 without checking the ends, so the bounds are enforced here. Turning
    // to the current page is ignored as well, which keeps its scale and pan.
    if (m_zoomed || index < 0 || index >= count() || index == m_index)
        return;
    onPageChanged(index);
}

void PhotoViewerPage::onPageChanged(int index)
{
    // The index goes first, since showChrome() reads title, counter, ring and note through it.
    // Scale and pan belong to the shown page only, so each page starts fitted.
    m_index = index;
    m_zoomed = false;
    m_scale = 1;
    m_pan = {};
    showChrome();
    update();
    spawn(this, resolve(index));
}

void PhotoViewerPage::zoomBy(double factor, QPointF at)
{
    // At scale 5 a factor of 2 ends at 6, not 10. When the limit leaves the scale unchanged, the
    // pan is left alone too.
    const double scale = std::clamp(m_scale * factor, 1.0, kMaxScale);
    if (scale == m_scale)
        return;
    // The order matters: the new pan is worked out from both the old and the new scale, so m_scale
    // is replaced after it, and clampPan() then needs the new one.
    m_pan = zoom_pan::panAfterZoom(m_pan, at, QRectF(rect()).center(), m_scale, scale);
    m_scale = scale;
    clampPan();
    onTransform();
    update();
}

void PhotoViewerPage::onTransform()
{
    // Only a change of the zoomed state switches paging on or off.
    const bool zoomed = m_scale > kZoomedAbove;
    // A scale of 1.005 still counts as fitted, so tiny remainders of zooming do not block paging.
    if (zoomed != m_zoomed)
        m_zoomed = zoomed;
}

QCoro::Task<void> PhotoViewerPage::resolve(int index)
{
    // Nothing is fetched without a loader or for an entry that has no id; the listed file is then
    // used as it is.
    if (!m_systemIds || !m_loader || index < 0 || index >= m_systemIds->size() || !m_systemIds->at(index))
        co_return;
    // An index is fetched at most once in the page's life: calls during a fetch, after success or
    // after failure all end here, so a failed one is not tried again.
    if (m_resolved.contains(index) || m_resolving.contains(index) || m_failed.contains(index))
        co_return;
    const QString id = *m_systemIds->at(index);
    m_resolving.insert(index);
    showChrome();
    // The page can be destroyed while the loader is awaited. After the await no member may be
    // touched until the guard has been checked.
    QPointer<PhotoViewerPage> guard(this);
    std::optional<QString> file;
    bool failed = false;
    try {
        file = co_await m_loader(id);
    } catch (const std::exception&) {
        failed = true;
    }
    if (!guard)
        co_return;
    m_resolving.remove(index);
    // An exception and an empty result are treated alike: the listed file stays and the note
    // appears.
    if (!failed && file)
        m_resolved.insert(index, *file);
    else
        m_failed.insert(index);
    // The user may have turned to another page meanwhile. The sets are keyed by index and
    // showChrome() looks at m_index only, so a late result does not disturb the page now shown.
    showChrome();
    update();
}

void PhotoViewerPage::showChrome()
{
    const QString shown = title();
    m_bar->setTitle(shown);
    m_counter->setText(counterText());
    m_ring->setVisible(m_resolving.contains(m_index));
    m_failedNote->setVisible(m_failed.contains(m_index));
    setAccessibleName(shown);
    setAccessibleDescription(isUndecodable(m_index) ? undecodableText() : QString());
    layoutChrome();
}

void PhotoViewerPage::layoutChrome()
{
    m_bar->setGeometry(0, 0, width(), m_bar->height());
    m_bar->raise();
    m_ring->move((width() - kRingSize) / 2, (height() - kRingSize) / 2);
    m_ring->raise();
    const int noteHeight = m_failedNote->sizeHint().height();
    m_failedNote->setGeometry(0, height() - kFailedNoteBottom - noteHeight, width(), noteHeight);
    m_failedNote->raise();
}

QRectF PhotoViewerPage::pictureRect(const QSizeF& picture, int index, double offset) const
{
    // A 4000 × 3000 picture on a 1200 × 800 page is limited by the height and becomes about 1067 ×
    // 800. Zoom and pan are then applied to the current page only; a neighbour sliding in stays
    // fitted.
    QSizeF size = picture.scaled(QSizeF(this->size()), Qt::KeepAspectRatio);
    QPointF centre = QRectF(rect()).center() + QPointF(offset, 0);
    if (index == m_index) {
        size *= m_scale;
        centre += m_pan;
    }
    return QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
}

void PhotoViewerPage::clampPan()
{
    const QImage image = m_images->image(fileAt(m_index));
    // Without a decoded picture there is no size to limit the pan by, so it returns to the centre.
    if (image.isNull()) {
        m_pan = {};
        return;
    }
    // Must be the same size that pictureRect() draws for the current page, or the pan limits no
    // longer match the visible edges.
    const QSizeF shown = QSizeF(image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio) * m_scale;
    m_pan = zoom_pan::clampedPan(m_pan, shown, QSizeF(size()));
}

void PhotoViewerPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    m_images->setDecodeWidth(decodeWidth());
    // At index 2 with a quarter page dragged, position is 2.25: page 2 is drawn a quarter width to
    // the left and page 3 three quarters to the right. At rest both bounds are equal and one page
    // is drawn.
    const double position = m_index + m_dragPages;
    const int first = std::max(0, int(std::floor(position)));
    const int last = std::min(count() - 1, int(std::ceil(position)));
    for (int i = first; i <= last; ++i) {
        const double offset = (i - position) * width();
        const QString file = fileAt(i);
        // Painting is what requests a picture, so pages are asked for only when they come into
        // view.
        switch (m_images->request(file)) {
        case MediaTileImages::Status::Ready: {
            const QImage image = m_images->image(file);
            const QRectF target = pictureRect(QSizeF(image.size()), i, offset);
            p.save();
            if (m_isCollage) {
                // The radius grows with the zoom, 18 becoming 36 at scale 2, so the corners keep
                // their proportion to the picture.
                const double radius = kCollageRadius * (i == m_index ? m_scale : 1.0);
                QPainterPath clip;
                clip.addRoundedRect(target, radius, radius);
                p.setClipPath(clip);
            }
            p.drawImage(target, image);
            p.restore();
            break;
        }
        case MediaTileImages::Status::Failed:
            p.setPen(withAlphaF(Qt::white, 0.54));
            p.setFont(cameraFont(this, 13));
            p.drawText(QRectF(rect()).translated(offset, 0).adjusted(kTextMargin, kTextMargin, -kTextMargin, -kTextMargin),
                       Qt::AlignCenter | Qt::TextWordWrap, undecodableText());
            break;
        case MediaTileImages::Status::Loading:
            break;
        }
    }
}

void PhotoViewerPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A new page size changes the fitted size, so a pan that was within its limits may no longer
    // be.
    clampPan();
    layoutChrome();
}

void PhotoViewerPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    setFocus(Qt::OtherFocusReason);
    layoutChrome();
    // A widget can be shown repeatedly; only the first time starts the fetch.
    if (m_started)
        return;
    m_started = true;
    // After the first frame: the full-size file of the page opened on.
    QTimer::singleShot(0, this, [this] { spawn(this, resolve(m_index)); });
}

void PhotoViewerPage::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        swipeTo(m_index + (event->key() == Qt::Key_Left ? -1 : 1));
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PhotoViewerPage::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    m_dragging = false;
    m_pressPos = event->position();
    m_pressPan = m_pan;
    m_dragPages = 0;
}

void PhotoViewerPage::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    const QPointF delta = event->position() - m_pressPos;
    // The distance only decides when a drag begins; once begun, it continues even if the pointer
    // returns close to the press point.
    if (!m_dragging && std::hypot(delta.x(), delta.y()) < kDragStart)
        return;
    m_dragging = true;
    if (m_zoomed) {
        // Measured from the pan at the press instead of added up per move, so clamping at an edge
        // does not shift the picture against the pointer when it comes back.
        m_pan = m_pressPan + delta;
        clampPan();
    } else if (width() > 0) {
        // Not beyond the first or the last page.
        m_dragPages = std::clamp(-delta.x() / width(), -double(m_index), double(count() - 1 - m_index));
    }
    update();
}

void PhotoViewerPage::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    // Taken before the reset, so that the repaint after a turn starts from a page at rest. It is 0
    // after a pure pan, which therefore never turns a page.
    const double moved = m_dragPages;
    m_dragPages = 0;
    m_dragging = false;
    if (moved > kTurnShare)
        swipeTo(m_index + 1);
    else if (moved < -kTurnShare)
        swipeTo(m_index - 1);
    // Needed for a drag too short to turn: the page goes back to its place.
    update();
}

bool PhotoViewerPage::event(QEvent* event)
{
    // Zoom input is taken here, ahead of QWidget's dispatch to the separate handlers, and goes no
    // further.
    if (const std::optional<zoom_pan::ZoomRequest> zoom = zoom_pan::zoomRequestOf(event)) {
        zoomBy(zoom->factor, zoom->at);
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

#include "moc_photo_viewer_page.cpp"
