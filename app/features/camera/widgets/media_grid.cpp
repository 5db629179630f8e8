#include "features/camera/widgets/media_grid.h"

#include "features/camera/theme/camera_theme.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/busy_indicator.h"

#include <QApplication>
#include <QFutureWatcher>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

namespace {

constexpr int kCacheKilobytes = 96 * 1024;
constexpr int kPlaceholderIcon = 28;
constexpr int kVideoMark = 15;
constexpr int kMarkInset = 4;
constexpr int kBadge = 22;

QString pictureOf(const MediaItem& item)
{
    return item.isVideo() ? item.thumb().value_or(QString()) : item.file();
}

QString tileText(const MediaItem& item, int order)
{
    QString text = (item.isVideo() ? QStringLiteral("视频 ") : QStringLiteral("照片 ")) + item.label();
    if (order > 0)
        text += QStringLiteral("，已选第%1项").arg(order);
    return text;
}

} // namespace

// Rows -----------------------------------------------------------------------------------------

void MediaGridModel::setContent(const QList<MediaDay>& days, bool loadingMore, int bottomInset)
{
    QList<Row> rows;
    for (qsizetype d = 0; d < days.size(); ++d) {
        const MediaDay& day = days[d];
        rows.append(Header{day.label, d == 0 ? MediaDayHeader::kFirstTop : MediaDayHeader::kTop});
        for (qsizetype i = 0; i < day.items.size(); i += kColumns)
            rows.append(TileRow{day.items.mid(i, kColumns), i == 0, day.label});
    }
    if (loadingMore)
        rows.append(Ring{});
    rows.append(EndSpace{bottomInset});

    int same = 0;
    while (same < m_rows.size() && same < rows.size() && m_rows[same] == rows[same])
        ++same;
    if (same < m_rows.size()) {
        beginRemoveRows({}, same, int(m_rows.size()) - 1);
        m_rows.resize(same);
        endRemoveRows();
    }
    if (same < rows.size()) {
        beginInsertRows({}, same, int(rows.size()) - 1);
        m_rows = rows;
        endInsertRows();
    }
}

void MediaGridModel::setOrderOf(std::function<int(const MediaItem&)> orderOf)
{
    m_orderOf = std::move(orderOf);
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), {Qt::DisplayRole, Qt::AccessibleTextRole});
}

int MediaGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QString MediaGridModel::accessibleText(const Row& row) const
{
    if (const auto* header = std::get_if<Header>(&row))
        return header->label;
    if (const auto* tiles = std::get_if<TileRow>(&row)) {
        QStringList parts;
        for (const MediaItem& item : tiles->items)
            parts << tileText(item, orderOf(item));
        return parts.join(QStringLiteral("；"));
    }
    if (std::holds_alternative<Ring>(row))
        return QStringLiteral("正在加载更多");
    return {};
}

QVariant MediaGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows[index.row()];
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return accessibleText(row);
    return {};
}

Qt::ItemFlags MediaGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || std::holds_alternative<EndSpace>(m_rows[index.row()]))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled;
}

// Pictures -------------------------------------------------------------------------------------

MediaTileImages::MediaTileImages(QObject* parent) : QObject(parent)
{
    m_images.setMaxCost(kCacheKilobytes);
}

QImage MediaTileImages::image(const QString& path) const
{
    const QImage* image = m_images.object(path);
    return image ? *image : QImage();
}

QImage MediaTileImages::decode(const QString& path, int width)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // The scaled size applies before the picture is turned upright: a quarter turn swaps the
    // sides, so the width asked for is the stored height.
    const QSize stored = reader.size();
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const QSize upright = turned ? stored.transposed() : stored;
    if (upright.isValid() && upright.width() > width) {
        const QSize target(width, std::max(1, int(std::lround(double(upright.height()) * width / upright.width()))));
        reader.setScaledSize(turned ? target.transposed() : target);
    }
    QImage image = reader.read();
    if (!image.isNull() && image.width() > width)
        image = image.scaledToWidth(width, Qt::SmoothTransformation);
    return image;
}

MediaTileImages::Status MediaTileImages::request(const QString& path)
{
    if (m_images.contains(path))
        return Status::Ready;
    if (m_failed.contains(path))
        return Status::Failed;
    if (m_underWay.contains(path))
        return Status::Loading;
    m_underWay.insert(path);
    auto* watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, path] {
        const QImage image = watcher->result();
        watcher->deleteLater();
        m_underWay.remove(path);
        if (image.isNull())
            m_failed.insert(path);
        else
            m_images.insert(path, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
        Q_EMIT ready(path);
    });
    watcher->setFuture(QtConcurrent::run(&MediaTileImages::decode, path, m_decodeWidth));
    return Status::Loading;
}

// Drawing --------------------------------------------------------------------------------------

class MediaGridDelegate : public QStyledItemDelegate {
public:
    explicit MediaGridDelegate(MediaGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const int width = m_grid->viewport()->width();
        const auto& row = m_grid->gridModel()->rows().at(index.row());
        if (const auto* header = std::get_if<MediaGridModel::Header>(&row))
            return {width, MediaDayHeader(header->label, header->top).height()};
        if (const auto* tiles = std::get_if<MediaGridModel::TileRow>(&row))
            return {width, m_grid->tileSize() + (tiles->firstOfDay ? 0 : MediaGrid::kGap)};
        if (std::holds_alternative<MediaGridModel::Ring>(row))
            return {width, MediaGrid::kRingTop + MediaGrid::kRingSize};
        return {width, std::max(0, std::get<MediaGridModel::EndSpace>(row).height)};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto& row = m_grid->gridModel()->rows().at(index.row());
        const ColorScheme scheme = colorSchemeOf(m_grid);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (const auto* header = std::get_if<MediaGridModel::Header>(&row)) {
            MediaDayHeader(header->label, header->top).paint(*painter, option.rect, scheme);
        } else if (const auto* tiles = std::get_if<MediaGridModel::TileRow>(&row)) {
            const int tile = m_grid->tileSize();
            for (qsizetype c = 0; c < tiles->items.size(); ++c)
                paintTile(*painter, MediaGrid::tileIn(option.rect, int(c), tile, tiles->firstOfDay), tiles->items[c], scheme);
        }
        painter->restore();
    }

private:
    void paintPlaceholder(QPainter& p, const QRectF& rect, bool video, const ColorScheme& scheme) const
    {
        p.fillRect(rect, scheme.surfaceContainerHigh);
        const QRectF icon(rect.center().x() - kPlaceholderIcon / 2.0, rect.center().y() - kPlaceholderIcon / 2.0,
                          kPlaceholderIcon, kPlaceholderIcon);
        AppIcons::paint(p, icon, video ? QStringLiteral("movie") : QStringLiteral("broken_image"), scheme.onSurfaceVariant);
    }

    void paintTile(QPainter& p, const QRect& r, const MediaItem& item, const ColorScheme& scheme) const
    {
        const QRectF rect(r);
        QPainterPath shape;
        shape.addRoundedRect(rect, MediaGrid::kRadius, MediaGrid::kRadius);
        p.save();
        p.setClipPath(shape);
        const QString picture = pictureOf(item);
        const auto status = picture.isEmpty() ? MediaTileImages::Status::Failed : m_grid->images()->request(picture);
        if (status == MediaTileImages::Status::Ready) {
            const QImage image = m_grid->images()->image(picture);
            // Cover: the shorter side fills the square, the overflow is cropped.
            const qreal scale = std::max(rect.width() / image.width(), rect.height() / image.height());
            const QSizeF shown(rect.width() / scale, rect.height() / scale);
            const QRectF source((image.width() - shown.width()) / 2, (image.height() - shown.height()) / 2,
                                shown.width(), shown.height());
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(rect, image, source);
        } else if (status == MediaTileImages::Status::Failed) {
            paintPlaceholder(p, rect, item.isVideo(), scheme);
        } else {
            p.fillRect(rect, scheme.surfaceContainerHigh);
        }
        p.restore();

        if (m_grid->outlined()) {
            QColor line = scheme.outlineVariant;
            line.setAlphaF(0.8f);
            p.setPen(QPen(line, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), MediaGrid::kRadius, MediaGrid::kRadius);
        }
        if (item.isVideo()) {
            const QRectF mark(rect.right() - kMarkInset - kVideoMark, rect.bottom() - kMarkInset - kVideoMark, kVideoMark,
                              kVideoMark);
            AppIcons::paint(p, mark, QStringLiteral("videocam"), Qt::white);
        }
        const int order = m_grid->gridModel()->orderOf(item);
        if (order > 0) {
            p.setPen(QPen(scheme.primary, 2.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(rect.adjusted(1.25, 1.25, -1.25, -1.25), MediaGrid::kRadius, MediaGrid::kRadius);
            const QRectF badge(rect.right() - kMarkInset - kBadge, rect.top() + kMarkInset, kBadge, kBadge);
            p.setPen(Qt::NoPen);
            p.setBrush(scheme.primary);
            p.drawEllipse(badge);
            QFont font = m_grid->font();
            font.setPixelSize(12);
            font.setWeight(QFont::Bold);
            p.setFont(font);
            p.setPen(scheme.onPrimary);
            p.drawText(badge, Qt::AlignCenter, QString::number(order));
        }
    }

    MediaGrid* m_grid;
};

// The view -------------------------------------------------------------------------------------

MediaGrid::MediaGrid(QWidget* parent)
    : QListView(parent), m_model(new MediaGridModel(this)), m_images(new MediaTileImages(this)),
      m_longPress(new QTimer(this))
{
    setObjectName(QStringLiteral("mediaGrid"));
    setAccessibleName(QStringLiteral("照片网格"));
    setModel(m_model);
    setItemDelegate(new MediaGridDelegate(this));
    setSelectionMode(NoSelection);
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(Adjust);
    setUniformItemSizes(false);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(false);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("QListView#mediaGrid { background: transparent; border: none; }"));
    m_longPress->setSingleShot(true);
    m_longPress->setInterval(500);
    connect(m_longPress, &QTimer::timeout, this, [this] {
        if (!m_pressed || !m_onLongPress)
            return;
        m_longPressed = true;
        m_onLongPress(*m_pressed);
    });
    connect(m_images, &MediaTileImages::ready, viewport(), qOverload<>(&QWidget::update));
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &MediaGrid::maybeLoadMore);
    refresh();
}

void MediaGrid::setDays(const QList<MediaDay>& days)
{
    m_days = days;
    refresh();
}

void MediaGrid::setLoadingMore(bool loading)
{
    if (m_loadingMore == loading)
        return;
    m_loadingMore = loading;
    refresh();
}

void MediaGrid::setBottomInset(int inset)
{
    if (m_bottomInset == inset)
        return;
    m_bottomInset = inset;
    refresh();
}

void MediaGrid::setOutlined(bool outlined)
{
    m_outlined = outlined;
    viewport()->update();
}

void MediaGrid::setOrderOf(std::function<int(const MediaItem&)> orderOf)
{
    m_model->setOrderOf(std::move(orderOf));
    viewport()->update();
}

void MediaGrid::setLongPressMs(int ms)
{
    m_longPress->setInterval(ms);
}

void MediaGrid::refresh()
{
    m_model->setContent(m_days, m_loadingMore, m_bottomInset);
    placeRing();
    viewport()->update();
}

void MediaGrid::placeRing()
{
    const auto& rows = m_model->rows();
    for (int i = 0; i < rows.size(); ++i) {
        if (!std::holds_alternative<MediaGridModel::Ring>(rows[i]))
            continue;
        const QModelIndex at = m_model->index(i);
        if (indexWidget(at))
            return;
        auto* holder = new QWidget;
        holder->setAttribute(Qt::WA_TranslucentBackground);
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, kRingTop, 0, 0);
        m_ring = new BusyIndicator(kRingSize, holder);
        m_ring->setAccessibleName(QStringLiteral("正在加载更多"));
        layout->addWidget(m_ring, 0, Qt::AlignHCenter | Qt::AlignTop);
        setIndexWidget(at, holder);
        return;
    }
}

int MediaGrid::tileSize() const
{
    const int width = viewport()->width() - 2 * kSide - (MediaGridModel::kColumns - 1) * kGap;
    return std::max(1, width / MediaGridModel::kColumns);
}

QRect MediaGrid::tileIn(const QRect& rowRect, int column, int tile, bool firstOfDay)
{
    return QRect(rowRect.left() + kSide + column * (tile + kGap), rowRect.top() + (firstOfDay ? 0 : kGap), tile, tile);
}

std::optional<MediaItem> MediaGrid::itemAt(const QPoint& pos) const
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return std::nullopt;
    const auto* tiles = std::get_if<MediaGridModel::TileRow>(&m_model->rows().at(index.row()));
    if (!tiles)
        return std::nullopt;
    const QRect rowRect = visualRect(index);
    for (qsizetype c = 0; c < tiles->items.size(); ++c) {
        if (tileIn(rowRect, int(c), tileSize(), tiles->firstOfDay).contains(pos))
            return tiles->items[c];
    }
    return std::nullopt;
}

QRect MediaGrid::tileRect(const MediaItem& item) const
{
    const auto& rows = m_model->rows();
    for (int i = 0; i < rows.size(); ++i) {
        const auto* tiles = std::get_if<MediaGridModel::TileRow>(&rows[i]);
        if (!tiles)
            continue;
        const qsizetype c = tiles->items.indexOf(item);
        if (c >= 0)
            return tileIn(visualRect(m_model->index(i)), int(c), tileSize(), tiles->firstOfDay);
    }
    return {};
}

void MediaGrid::mousePressEvent(QMouseEvent* event)
{
    m_pressed = itemAt(event->position().toPoint());
    m_longPressed = false;
    if (m_pressed && event->button() == Qt::RightButton) {
        if (m_onLongPress)
            m_onLongPress(*m_pressed);
        m_pressed.reset();
    } else if (m_pressed && event->button() == Qt::LeftButton && m_onLongPress) {
        m_longPress->start();
    }
    QListView::mousePressEvent(event);
}

void MediaGrid::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressed && itemAt(event->position().toPoint()) != m_pressed) {
        m_pressed.reset();
        m_longPress->stop();
    }
    QListView::mouseMoveEvent(event);
}

void MediaGrid::mouseReleaseEvent(QMouseEvent* event)
{
    m_longPress->stop();
    const std::optional<MediaItem> pressed = std::exchange(m_pressed, std::nullopt);
    if (pressed && event->button() == Qt::LeftButton && !m_longPressed && itemAt(event->position().toPoint()) == pressed
        && m_onTap)
        m_onTap(*pressed);
    QListView::mouseReleaseEvent(event);
}

void MediaGrid::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    // Tile rows are as tall as the tiles are wide.
    scheduleDelayedItemsLayout();
}

void MediaGrid::maybeLoadMore()
{
    if (!m_onLoadMore || m_loadingMore)
        return;
    const QScrollBar* bar = verticalScrollBar();
    if (bar->value() >= bar->maximum() - kLoadMoreReach)
        m_onLoadMore();
}

#include "moc_media_grid.cpp"
