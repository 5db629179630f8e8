/*
 * Shows photos as a grid of painted cards whose pictures are loaded only when a card is painted.
 * The delegate asks the loader for a picture on each paint; the loader answers at once with ready,
 * failed or loading, and queues what it lacks. When a load ends, the loader emits finished, the
 * viewport repaints, and that paint finds the result. The model holds the photos and, while more
 * are fetched, one progress row after them. The view reports taps and nearness to the end by
 * signals and leaves fetching to whoever listens.
 */
#include "pages/photos/photo_grid.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "core/spawn.h"
#include "services/media_service.h"
#include "widgets/media_thumbnail.h"
#include "widgets/status_badge.h"
#include "widgets/ui/app_icons.h"
#include "widgets/row_buttons.h"
#include "widgets/ui/busy_indicator.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kPhotoCardStrip = 34; // the two lines under the picture
constexpr int kPhotoLinePx = 10;
// Cache costs are counted in kilobytes, so this is 160 MB of decoded pixels.
constexpr int kPhotoCacheKb = 160 * 1024;

} // namespace

// ---- loader ------------------------------------------------------------------------------------

PhotoImageLoader::PhotoImageLoader(MediaService* media, QObject* parent)
    : QObject(parent), m_media(media), m_alive(std::make_shared<bool>(true))
{
    // Without a service the loader makes one and owns it. The destructor closes only that one, as
    // a service passed in belongs to the caller.
    if (!m_media)
        m_media = m_ownMedia = new MediaService(nullptr, QString(), this);
    m_images.setMaxCost(kPhotoCacheKb);
}

PhotoImageLoader::~PhotoImageLoader()
{
    *m_alive = false;
    // A request deleted with its connection never says it finished: the load waiting on it
    // would stay suspended for good, holding its memory. Cancelling ends every load now;
    // their continuations find the loader gone.
    m_cancel.cancel();
    if (m_ownMedia)
        m_ownMedia->closeAll();
}

// Called from paint(), so it never waits for a load. The edge matters only for a URL that still
// has to be loaded: the caches are keyed by the URL alone.
PhotoImageLoader::Status PhotoImageLoader::request(const QString& url, int edge)
{
    if (m_images.contains(url))
        return Status::Ready;
    if (m_failed.contains(url))
        return Status::Failed;
    if (!m_underWay.contains(url)) {
        // Asking again moves a URL to the end, where startNext() takes from, so the cards painted
        // last load first: with A, B, C waiting, a request for A gives B, C, A and A is next.
        m_queue.removeAll(url);
        m_queue.append(url);
        m_edges.insert(url, edge);
        // The oldest requests fall out at the front, together with their edges. They are not
        // marked failed, so a card that is painted again simply asks again.
        while (m_queue.size() > kQueueLimit)
            m_edges.remove(m_queue.takeFirst());
        startNext();
    }
    return Status::Loading;
}

// Gives a null image when the URL is not cached. The copy shares its pixels and stays valid if the
// cache later drops its own object.
QImage PhotoImageLoader::image(const QString& url) const
{
    const QImage* image = m_images.object(url);
    return image ? *image : QImage();
}

// Fills the free slots from the queue. It runs after each request and after each finished load, so
// the queue keeps draining without a timer.
void PhotoImageLoader::startNext()
{
    while (m_running < kParallel && !m_queue.isEmpty()) {
        const QString url = m_queue.takeLast();
        const int edge = m_edges.take(url);
        // Booked before the load starts: request() must not queue this URL a second time, and the
        // callback takes both entries back.
        m_underWay.insert(url);
        ++m_running;
        PictureRequest picture;
        picture.edge = edge;
        // Stored files never change: a copy on disk is as good as the server's.
        picture.preferCache = true;
        picture.cancel = m_cancel;
        // The flag is captured as a shared pointer and so outlives the loader. It has to be tested
        // before any member is touched, because the destructor's cancel can bring this callback
        // when the loader is gone.
        spawn(this, m_media->load(url, std::move(picture)), [this, url, alive = m_alive](QImage image) {
            if (!*alive)
                return;
            --m_running;
            m_underWay.remove(url);
            if (image.isNull()) {
                m_failed.insert(url);
            } else {
                // At least 1, so that a picture under 1024 bytes still has a cost. A 300 by 300
                // picture at 4 bytes a pixel is 360000 bytes and costs 351.
                const int kb = std::max<qsizetype>(1, image.sizeInBytes() / 1024);
                m_images.insert(url, new QImage(std::move(image)), kb);
            }
            // Sent after the picture or the failure is stored, because the repaint it causes asks
            // request() again. It is sent for failures too, so that the broken icon replaces the
            // waiting one.
            Q_EMIT finished(url);
            startNext();
        });
    }
}

// ---- model -------------------------------------------------------------------------------------

PhotoGridModel::PhotoGridModel(QObject* parent) : QAbstractListModel(parent) {}

// The progress row goes within the same reset, so no separate row removal is signalled for it.
void PhotoGridModel::setItems(const QList<PhotoItem>& items)
{
    beginResetModel();
    m_items = items;
    m_loadingMore = false;
    endResetModel();
}

void PhotoGridModel::appendItems(const QList<PhotoItem>& items)
{
    // An empty batch would give beginInsertRows() a last row before the first, which it does not
    // allow.
    if (items.isEmpty())
        return;
    // New photos go in before the progress row. With 60 photos and the progress row at 60, a batch
    // of 30 takes rows 60 to 89 and the progress row moves to 90.
    const int first = int(m_items.size());
    beginInsertRows({}, first, first + int(items.size()) - 1);
    m_items.append(items);
    endInsertRows();
}

void PhotoGridModel::setLoadingMore(bool loading)
{
    // Repeating the current state must not signal a second insert or removal. Below, the flag
    // changes between the begin and end calls because rowCount() depends on it.
    if (loading == m_loadingMore)
        return;
    const int row = int(m_items.size());
    if (loading) {
        beginInsertRows({}, row, row);
        m_loadingMore = true;
        endInsertRows();
    } else {
        beginRemoveRows({}, row, row);
        m_loadingMore = false;
        endRemoveRows();
    }
}

int PhotoGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_items.size()) + (m_loadingMore ? 1 : 0);
}

QVariant PhotoGridModel::data(const QModelIndex& index, int role) const
{
    // A row equal to the photo count is let through, as it may be the progress row; the second
    // range check below stops it when it is not.
    if (!index.isValid() || index.row() > m_items.size())
        return {};
    if (isProgressRow(index.row()))
        return role == Qt::DisplayRole || role == Qt::AccessibleTextRole ? QVariant(QStringLiteral("正在加载更多"))
                                                                          : QVariant();
    if (index.row() >= m_items.size())
        return {};
    const PhotoItem& item = m_items[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
        QStringList lines;
        // An empty header is left out, so the spoken text does not begin with a bare comma.
        if (const QString header = item.headerLine(); !header.isEmpty())
            lines << header;
        lines << item.subLine();
        return lines.join(QStringLiteral("，"));
    }
    default:
        return {};
    }
}

// The progress row is enabled but cannot be selected like a photo.
Qt::ItemFlags PhotoGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return isProgressRow(index.row()) ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// ---- painting ----------------------------------------------------------------------------------

class PhotoCardDelegate : public QStyledItemDelegate {
public:
    explicit PhotoCardDelegate(PhotoGridView* view) : QStyledItemDelegate(view), m_view(view) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // The gap is part of the item's size, and paint() takes half of it off on each side, so
        // neighbouring cards stand one gap apart.
        return m_view->cellSize() + QSize(PhotoGridView::kGap, PhotoGridView::kGap);
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (m_view->photoModel()->isProgressRow(index.row()))
            return; // the busy indicator sits there
        const PhotoItem& item = m_view->photoModel()->items().at(index.row());
        const int half = PhotoGridView::kGap / 2;
        const QRect card = option.rect.adjusted(half, half, -half, -half);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(card), 6, 6);
        // Everything painted from here on is cut to the rounded card, which also rounds the
        // picture's corners.
        p->setClipPath(shape);
        p->fillRect(card, AppColors::surface());

        const QRect picture(card.left(), card.top(), card.width(), card.height() - kPhotoCardStrip);
        p->fillRect(picture, AppColors::surface2());
        auto centredIcon = [&](const QString& name, int size, const QColor& color) {
            const QRectF box(QPointF(picture.center()) - QPointF(size / 2.0, size / 2.0), QSizeF(size, size));
            AppIcons::paint(*p, box, name, color);
        };
        // A third of the picture's width, kept between 16 and 40: a width of 90 gives 30, a width
        // of 150 gives 40.
        const int iconSize = std::clamp(picture.width() / 3, 16, 40);
        // A video gets only its icon and never reaches the loader.
        if (item.isVideo()) {
            centredIcon(QStringLiteral("play_circle_fill"), iconSize, AppColors::gold());
        } else {
            const QString url = MediaThumbnail::fullUrl(item.url);
            // Half the longer side in device pixels, rounded up: 120 by 90 at a pixel ratio of 1.5
            // gives 90.
            const int edge = int(std::ceil(std::max(picture.width(), picture.height()) * m_view->devicePixelRatioF() / 2));
            switch (m_view->loader()->request(url, edge)) {
            case PhotoImageLoader::Status::Ready: {
                const QImage image = m_view->loader()->image(url);
                // The larger ratio makes the picture cover the whole area, and what sticks out is
                // cropped evenly. For 400 by 300 in a 100 by 100 area the scale is 1/3, so 300 by
                // 300 of the source is shown, starting at x = 50. The loader keeps no null images,
                // so the sides are not zero.
                const double scale = std::max(double(picture.width()) / image.width(), double(picture.height()) / image.height());
                const QSizeF shown(picture.width() / scale, picture.height() / scale);
                const QRectF source(QPointF((image.width() - shown.width()) / 2, (image.height() - shown.height()) / 2), shown);
                p->drawImage(QRectF(picture), image, source);
                break;
            }
            case PhotoImageLoader::Status::Loading:
                centredIcon(QStringLiteral("image"), iconSize, AppColors::text2());
                break;
            case PhotoImageLoader::Status::Failed:
                centredIcon(QStringLiteral("broken_image"), iconSize, AppColors::text2());
                break;
            }
        }

        // 29 of the strip's 34 pixels hold text: the first line gets 14, the second the remaining
        // 15, so the odd pixel is not lost.
        const QRect lines(card.left() + 5, picture.bottom() + 3, card.width() - 10, kPhotoCardStrip - 5);
        const QFont headerFont = appFont(kPhotoLinePx, QFont::Bold);
        const QFont subFont = appFont(kPhotoLinePx);
        const QRect first(lines.left(), lines.top(), lines.width(), lines.height() / 2);
        const QRect second(lines.left(), first.bottom() + 1, lines.width(), lines.height() - first.height());
        p->setFont(headerFont);
        p->setPen(photoSourceColor(item.sourceType).resolve());
        p->drawText(first, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(headerFont).elidedText(item.headerLine(), Qt::ElideRight, first.width()));
        p->setFont(subFont);
        p->setPen(AppColors::text2());
        p->drawText(second, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(subFont).elidedText(item.subLine(), Qt::ElideRight, second.width()));

        if (option.state & QStyle::State_HasFocus && m_view->hasFocus()) {
            // The clip would trim the ring at the rounded corners. The ring lies inside the card,
            // as its 2 pixel pen runs 1 pixel in from the edge.
            p->setClipping(false);
            p->setPen(QPen(AppColors::gold(), 2));
            p->setBrush(Qt::NoBrush);
            p->drawRoundedRect(QRectF(card).adjusted(1, 1, -1, -1), 6, 6);
        }
        p->restore();
    }

private:
    PhotoGridView* m_view;
};

// ---- view --------------------------------------------------------------------------------------

PhotoGridView::PhotoGridView(PhotoImageLoader* loader, QWidget* parent) : QListView(parent), m_loader(loader)
{
    setObjectName(QStringLiteral("photoGrid"));
    setAccessibleName(QStringLiteral("照片"));
    m_model = new PhotoGridModel(this);
    setModel(m_model);
    setItemDelegate(new PhotoCardDelegate(this));
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    // The layout may measure one item for all, so each row must keep the same size hint; the
    // progress row takes a full cell too.
    setUniformItemSizes(true);
    setSpacing(0);
    setMovement(QListView::Static);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // This also makes the scroll bar count in pixels, the unit nearEnd() measures in.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // Adds the missing half gap around the outside, where a card has no neighbour to supply it.
    setViewportMargins(kGap / 2, kGap / 2, kGap / 2, kGap / 2);
    viewport()->setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));

    // The empty overload drops the URL and repaints the whole viewport. Visible cards that still
    // wait ask again then, which keeps them at the front of the loading order.
    connect(m_loader, &PhotoImageLoader::finished, viewport(), qOverload<>(&QWidget::update));
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && !m_model->isProgressRow(index.row()))
            Q_EMIT tapped(index.row());
    });
    // A screen reader presses a photo as a click does; Enter and Space open the current one.
    RowButtons::Hooks rows;
    rows.click = [this](int row) {
        if (!m_model->isProgressRow(row))
            Q_EMIT tapped(row);
    };
    RowButtons::attach(this, std::move(rows));
    connect(this, &QListView::activated, this, [this](const QModelIndex& index) {
        // Where a double click activates, it does so with the left button down, and its first
        // click has already emitted tapped. Such an activation is skipped, or the photo would open
        // twice.
        if (index.isValid() && !m_model->isProgressRow(index.row()) && !(QApplication::mouseButtons() & Qt::LeftButton))
            Q_EMIT tapped(index.row());
    });
    QScrollBar* bar = verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar] {
        // While the slider is dragged the end is not checked, so passing over it loads nothing;
        // the release below does the check.
        if (!bar->isSliderDown())
            scrollSettled();
    });
    connect(bar, &QScrollBar::sliderReleased, this, &PhotoGridView::scrollSettled);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &PhotoGridView::placeProgress);
    updateCellSize();
}

bool PhotoGridView::nearEnd() const
{
    const QScrollBar* bar = verticalScrollBar();
    return bar->maximum() - bar->value() <= kEndDistance;
}

// This can emit several times while the list stays near its end, once for each scroll step, so the
// listener has to ignore repeats during a fetch.
void PhotoGridView::scrollSettled()
{
    if (nearEnd())
        Q_EMIT reachedEnd();
}

// Runs after each insert, of photos as well as of the progress row. When photos arrive during
// loading, the last row already has its indicator and is left alone.
void PhotoGridView::placeProgress()
{
    if (!m_model->isLoadingMore())
        return;
    const QModelIndex last = m_model->index(m_model->rowCount() - 1);
    if (indexWidget(last))
        return;
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("photoGridMore"));
    auto* row = new QHBoxLayout(holder);
    row->addWidget(new BusyIndicator(20, holder), 0, Qt::AlignCenter);
    // The view takes ownership of the holder and deletes it when the row goes away.
    setIndexWidget(last, holder);
}

void PhotoGridView::updateCellSize()
{
    // One pixel spare: the list wraps a row that reaches the very edge.
    const int width = std::max(0, viewport()->width() - kGap * kColumns - 1);
    // Rounding down keeps kColumns cards within the width. The minimum of 24 wins in a very narrow
    // viewport, where fewer cards may fit in a row.
    const int cellWidth = std::max(24, width / kColumns);
    const QSize cell(cellWidth, int(std::lround(cellWidth / kWidthPerHeight)));
    // A resize that changes only the height ends here without a new layout.
    if (cell == m_cell)
        return;
    m_cell = cell;
    scheduleDelayedItemsLayout();
}

void PhotoGridView::resizeEvent(QResizeEvent* e)
{
    QListView::resizeEvent(e);
    updateCellSize();
}

void PhotoGridView::keyPressEvent(QKeyEvent* e)
{
    // Enter opens through activated(); Space does the same here.
    if (e->key() == Qt::Key_Space && currentIndex().isValid() && !m_model->isProgressRow(currentIndex().row())) {
        Q_EMIT tapped(currentIndex().row());
        // The base class is not called as well, since it has its own handling of Space.
        return;
    }
    QListView::keyPressEvent(e);
}

#include "moc_photo_grid.cpp"
