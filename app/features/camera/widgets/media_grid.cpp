/*
 * Shows days of photos and videos as a list whose rows are headings, lines of tiles, a loading
 * ring and a closing space. The content setters end in refresh(), which rebuilds the model's rows;
 * the delegate measures and paints them and asks MediaTileImages for pictures, which are decoded
 * in the background and bring a repaint when ready. Qt knows only the rows, so hit testing, the
 * current tile, taps and long presses are worked out here. Screen readers get an interface per
 * tile that leads to the same handlers.
 */
#include "features/camera/widgets/media_grid.h"

#include "features/camera/theme/camera_theme.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/focus_ring.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFutureWatcher>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

namespace {

// The image cache counts in kilobytes, so this allows 96 MB of decoded pictures.
constexpr int kCacheKilobytes = 96 * 1024;
constexpr int kPlaceholderIcon = 28;
constexpr int kVideoMark = 15;
constexpr int kMarkInset = 4;
constexpr int kBadge = 22;

QString pictureOf(const MediaItem& item)
{
    // A video is shown by its thumbnail. Without one the path is empty, and the tile is painted as
    // failed without a decode being started.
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
    // The new rows are built in full, compared with the old ones from the top, and only the part
    // after the first difference is replaced. Appending a further batch of items thus leaves the
    // rows above it alone.
    QList<Row> rows;
    for (qsizetype d = 0; d < days.size(); ++d) {
        const MediaDay& day = days[d];
        rows.append(Header{day.label, d == 0 ? MediaDayHeader::kFirstTop : MediaDayHeader::kTop});
        // The last row of a day may be shorter: seven items in three columns would make rows of 3,
        // 3 and 1.
        for (qsizetype i = 0; i < day.items.size(); i += kColumns)
            rows.append(TileRow{day.items.mid(i, kColumns), i == 0, day.label});
    }
    if (loadingMore)
        rows.append(Ring{});
    // Added even without any days, so the model has at least this row once it has been filled.
    rows.append(EndSpace{bottomInset});

    // If the old rows are H A B E and the new ones H A B C E, `same` ends at 3: E is removed, then
    // C and E are inserted.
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
        // The first `same` rows equal those already held, so assigning the whole list adds just
        // the tail announced above.
        m_rows = rows;
        endInsertRows();
    }
}

void MediaGridModel::setOrderOf(std::function<int(const MediaItem&)> orderOf)
{
    m_orderOf = std::move(orderOf);
    // The order is no part of a row, only of the text made from it, so the rows are reported as
    // changed and none is replaced.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), {Qt::DisplayRole, Qt::AccessibleTextRole});
}

QList<MediaItem> MediaGridModel::items() const
{
    // The items in reading order, across all days. Positions in this list serve as the tiles'
    // child numbers for screen readers.
    QList<MediaItem> out;
    for (const Row& row : m_rows)
        if (const auto* tiles = std::get_if<TileRow>(&row))
            out += tiles->items;
    return out;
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
    // The closing space is no real content, so it is not even enabled. No row is selectable for
    // Qt, as the selection lives in the order function.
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
    // Returned by value: QImage shares its pixels, so the caller's copy stays good even if the
    // cache drops the entry.
    return image ? *image : QImage();
}

// Runs on a worker thread, so it is static and works only on its arguments. The reader is asked to
// scale while it decodes, which for formats such as JPEG spares building the full-size picture.
QImage MediaTileImages::decode(const QString& path, int width)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // The scaled size applies before the picture is turned upright: a quarter turn swaps the
    // sides, so the width asked for is the stored height.
    const QSize stored = reader.size();
    // Qt's values for turns by 90 and by 270 degrees, mirrored or not, all contain this flag.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const QSize upright = turned ? stored.transposed() : stored;
    if (upright.isValid() && upright.width() > width) {
        // A photo stored as 4000 by 3000 and turned is 3000 by 4000 upright; for a width of 300
        // the target is 300 by 400, handed over as 400 by 300. The lower limit of 1 covers very
        // wide pictures whose height would round to 0.
        const QSize target(width, std::max(1, int(std::lround(double(upright.height()) * width / upright.width()))));
        reader.setScaledSize(turned ? target.transposed() : target);
    }
    QImage image = reader.read();
    // Catches pictures whose size the reader could not tell beforehand and which were therefore
    // read unscaled.
    if (!image.isNull() && image.width() > width)
        image = image.scaledToWidth(width, Qt::SmoothTransformation);
    return image;
}

// Answers at once and starts at most one decode per path at a time. It is called while painting,
// so it must not wait for the file.
MediaTileImages::Status MediaTileImages::request(const QString& path)
{
    if (m_images.contains(path))
        return Status::Ready;
    // Failures are remembered; otherwise every repaint would try the same unreadable file again.
    if (m_failed.contains(path))
        return Status::Failed;
    if (m_underWay.contains(path))
        return Status::Loading;
    m_underWay.insert(path);
    // The watcher is a child of this object and goes with it, so a decode that ends later finds
    // nobody to call. The decode itself holds only copies.
    auto* watcher = new QFutureWatcher<QImage>(this);
    // The result arrives on this object's thread, so the cache and the two sets need no lock.
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, path] {
        const QImage image = watcher->result();
        watcher->deleteLater();
        // Cleared before ready() is sent, since a listener may ask for the same path again at
        // once.
        m_underWay.remove(path);
        // The cache takes ownership of the new QImage. Its cost is at least 1, so that pictures
        // under a kilobyte count too.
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

    // The heights must match what is drawn: tileIn() and MediaDayHeader place their content by the
    // same constants.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const int width = m_grid->viewport()->width();
        const auto& row = m_grid->gridModel()->rows().at(index.row());
        if (const auto* header = std::get_if<MediaGridModel::Header>(&row))
            return {width, MediaDayHeader(header->label, header->top).height()};
        // A row that follows another row of its day includes the gap above it; the first one has
        // the heading's bottom space instead.
        if (const auto* tiles = std::get_if<MediaGridModel::TileRow>(&row))
            return {width, m_grid->tileSize() + (tiles->firstOfDay ? 0 : MediaGrid::kGap)};
        if (std::holds_alternative<MediaGridModel::Ring>(row))
            return {width, MediaGrid::kRingTop + MediaGrid::kRingSize};
        // A negative inset would make an invalid size.
        return {width, std::max(0, std::get<MediaGridModel::EndSpace>(row).height)};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto& row = m_grid->gridModel()->rows().at(index.row());
        const ColorScheme scheme = colorSchemeOf(m_grid);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The ring row and the closing space paint nothing here: the ring is a widget of its own,
        // put there by placeRing().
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
        // Painting is what starts the loading, so pictures are decoded as their tiles come into
        // view. One that the cache has dropped meanwhile is requested again in the same way.
        const auto status = picture.isEmpty() ? MediaTileImages::Status::Failed : m_grid->images()->request(picture);
        if (status == MediaTileImages::Status::Ready) {
            const QImage image = m_grid->images()->image(picture);
            // Cover: the shorter side fills the square, the overflow is cropped.
            const qreal scale = std::max(rect.width() / image.width(), rect.height() / image.height());
            // For a 100 by 100 tile and a 400 by 200 picture, scale is 0.5 (the larger of 0.25 and
            // 0.5), so the middle 200 by 200 is drawn, starting at x = 100.
            const QSizeF shown(rect.width() / scale, rect.height() / scale);
            const QRectF source((image.width() - shown.width()) / 2, (image.height() - shown.height()) / 2,
                                shown.width(), shown.height());
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(rect, image, source);
        } else if (status == MediaTileImages::Status::Failed) {
            paintPlaceholder(p, rect, item.isVideo(), scheme);
        } else {
            // Still loading: the plain fill without an icon, which sets it apart from a failure.
            p.fillRect(rect, scheme.surfaceContainerHigh);
        }
        // Ends the rounded clip, so that the outlines and the badge below are not trimmed by it.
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
            // Drawn in by half the pen's width of 2.5, which makes the outer edge of the frame
            // meet the edge of the tile.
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
        // Comes last so that the focus ring lies above the selection frame.
        if (m_grid->hasFocus() && m_grid->currentItem() == item)
            paintFocusRing(p, rect, MediaGrid::kRadius);
    }

    MediaGrid* m_grid;
};

// Screen readers -------------------------------------------------------------------------------

namespace {

// One tile: named by its kind, day and time (and selection), pressed as tapped; its menu
// action is the long press.
class MediaTileAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // Stands for a position, not for an item: after a refresh the same object speaks for whatever
    // item is now there, or for none if the list has become shorter.
    MediaTileAccessible(MediaGrid* grid, int index) : m_grid(grid), m_index(index) {}

    std::optional<MediaItem> item() const
    {
        // The QPointer turns null when the grid is destroyed, so a screen reader that still holds
        // this object gets no item.
        if (!m_grid)
            return std::nullopt;
        const QList<MediaItem> items = m_grid->gridModel()->items();
        return m_index < items.size() ? std::optional(items[m_index]) : std::nullopt;
    }
    bool isValid() const override { return item().has_value(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_grid ? m_grid->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_grid); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        const auto shown = item();
        return shown && t == QAccessible::Name ? m_grid->tileName(*shown) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        const auto shown = item();
        if (!shown)
            return {};
        const QRect tile = m_grid->tileRect(*shown);
        // tileRect() is in viewport coordinates, but screen readers expect those of the screen.
        return QRect(m_grid->viewport()->mapToGlobal(tile.topLeft()), tile.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        const auto shown = item();
        s.invisible = !shown || !m_grid->isVisible();
        if (!shown)
            return s;
        s.offscreen = !m_grid->viewport()->rect().intersects(m_grid->tileRect(*shown));
        s.focusable = true;
        s.focused = m_grid->hasFocus() && m_grid->currentItem() == shown;
        s.selectable = m_grid->gridModel()->selecting();
        s.selected = m_grid->gridModel()->orderOf(*shown) > 0;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Qt looks for the actions through this cast; without it a tile could be read but not
        // pressed.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override
    {
        QStringList names{pressAction()};
        // The menu action is listed only when the grid has a use for it.
        if (m_grid && m_grid->longPressable())
            names << showMenuAction();
        return names;
    }
    void doAction(const QString& name) override
    {
        const auto shown = item();
        if (!shown)
            return;
        if (name == pressAction())
            m_grid->tap(*shown);
        else if (name == showMenuAction())
            m_grid->longPress(*shown);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<MediaGrid> m_grid;
    int m_index;
};

// The grid: its tiles are its children (the day headers are read as the tiles' days).
class MediaGridAccessible : public QAccessibleWidget {
public:
    explicit MediaGridAccessible(MediaGrid* grid) : QAccessibleWidget(grid, QAccessible::List) {}
    ~MediaGridAccessible() override
    {
        // Registered interfaces belong to Qt's own registry, so they are given back by id.
        for (QAccessible::Id id : std::as_const(m_tiles))
            QAccessible::deleteAccessibleInterface(id);
    }
    MediaGrid* grid() const { return static_cast<MediaGrid*>(widget()); }
    int tileCount() const { return int(grid()->gridModel()->items().size()); }
    int childCount() const override { return tileCount(); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= tileCount())
            return nullptr;
        // Interfaces are made on demand and kept by position, so a repeated question gets the same
        // object. Those past the end of a shortened list stay registered but are no longer handed
        // out, and report themselves invalid.
        auto it = m_tiles.constFind(index);
        if (it == m_tiles.constEnd())
            it = m_tiles.insert(index, QAccessible::registerAccessibleInterface(new MediaTileAccessible(grid(), index)));
        return QAccessible::accessibleInterface(*it);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Searches only the tiles handed out so far; one that child() has not yet made cannot be
        // asked about.
        for (auto it = m_tiles.constBegin(); it != m_tiles.constEnd(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key();
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const auto item = grid()->itemAt(grid()->viewport()->mapFromGlobal(QPoint(x, y)));
        return item ? child(int(grid()->gridModel()->items().indexOf(*item))) : nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        const auto current = grid()->currentItem();
        if (!grid()->hasFocus() || !current)
            return nullptr;
        // If the current item has left the grid, indexOf gives -1 and child() answers null.
        return child(int(grid()->gridModel()->items().indexOf(*current)));
    }

private:
    mutable QHash<int, QAccessible::Id> m_tiles;
};

QAccessibleInterface* mediaGridFactory(const QString& className, QObject* object)
{
    // Qt asks its factories with one class name after another, from the object's own class up to
    // its bases. A null answer lets it go on looking.
    if (className != QLatin1String("MediaGrid"))
        return nullptr;
    auto* grid = qobject_cast<MediaGrid*>(object);
    return grid ? new MediaGridAccessible(grid) : nullptr;
}

bool isTapKey(const QKeyEvent* e)
{
    // The Enter key of the number pad carries the keypad modifier, which must not count as a real
    // one.
    const bool plain = (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    return plain && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space);
}

bool isLongPressKey(const QKeyEvent* e)
{
    return e->key() == Qt::Key_Menu || (e->key() == Qt::Key_F10 && e->modifiers() == Qt::ShiftModifier);
}

} // namespace

// The view -------------------------------------------------------------------------------------

MediaGrid::MediaGrid(QWidget* parent)
    : QListView(parent), m_model(new MediaGridModel(this)), m_images(new MediaTileImages(this)),
      m_longPress(new QTimer(this))
{
    // A static local runs its initialiser once, so the factory is installed with the first grid
    // and not again for later ones.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(mediaGridFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    // The style sheet below selects the grid by this name.
    setObjectName(QStringLiteral("mediaGrid"));
    setAccessibleName(QStringLiteral("照片网格"));
    setModel(m_model);
    setItemDelegate(new MediaGridDelegate(this));
    setSelectionMode(NoSelection);
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(Adjust);
    // Rows differ in height by kind, so the view has to ask for each size.
    setUniformItemSizes(false);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(false);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setDrawsOwnFocusRing(this);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("QListView#mediaGrid { background: transparent; border: none; }"));
    m_longPress->setSingleShot(true);
    m_longPress->setInterval(500);
    connect(m_longPress, &QTimer::timeout, this, [this] {
        if (!m_pressed || !m_onLongPress)
            return;
        // Set before the handler runs: the release that follows must not count as a tap as well.
        m_longPressed = true;
        m_onLongPress(*m_pressed);
    });
    // The path is ignored and the whole viewport repainted, since tiles are not tracked by path.
    connect(m_images, &MediaTileImages::ready, viewport(), qOverload<>(&QWidget::update));
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &MediaGrid::maybeLoadMore);
    // Gives the model its closing row from the start.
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
    // The rows must be in place before placeRing() looks for the ring's row.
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
        // A ring row that outlived the update still has its widget; only a newly inserted one
        // needs another.
        if (indexWidget(at))
            return;
        auto* holder = new QWidget;
        holder->setAttribute(Qt::WA_TranslucentBackground);
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, kRingTop, 0, 0);
        m_ring = new BusyIndicator(kRingSize, holder);
        m_ring->setAccessibleName(QStringLiteral("正在加载更多"));
        layout->addWidget(m_ring, 0, Qt::AlignHCenter | Qt::AlignTop);
        // The view takes ownership of the holder, which is why it was made without a parent.
        setIndexWidget(at, holder);
        return;
    }
}

int MediaGrid::tileSize() const
{
    // The sides and the gaps between the columns come off first; what the division leaves over
    // stays free on the right. The lower limit of 1 covers a view too narrow for tiles.
    const int width = viewport()->width() - 2 * kSide - (MediaGridModel::kColumns - 1) * kGap;
    return std::max(1, width / MediaGridModel::kColumns);
}

QRect MediaGrid::tileIn(const QRect& rowRect, int column, int tile, bool firstOfDay)
{
    // Painting, hit testing and the screen readers' rectangles all go through this formula, so a
    // tile reacts exactly where it is drawn.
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
    // The point lies in a gap between tiles or beside them.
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
    // An item that is not in the grid has an empty rectangle, which intersects nothing.
    return {};
}

void MediaGrid::mousePressEvent(QMouseEvent* event)
{
    m_pressed = itemAt(event->position().toPoint());
    m_longPressed = false;
    // The right button acts as a long press at once. Clearing m_pressed afterwards leaves nothing
    // for the release to act on.
    if (m_pressed && event->button() == Qt::RightButton) {
        if (m_onLongPress)
            m_onLongPress(*m_pressed);
        m_pressed.reset();
    } else if (m_pressed && event->button() == Qt::LeftButton && m_onLongPress) {
        // Without a long-press handler the timer stays off, and holding the button down still ends
        // in a tap.
        m_longPress->start();
    }
    QListView::mousePressEvent(event);
}

void MediaGrid::mouseMoveEvent(QMouseEvent* event)
{
    // Leaving the tile gives up both the tap and the long press; moving back onto it does not
    // revive them.
    if (m_pressed && itemAt(event->position().toPoint()) != m_pressed) {
        m_pressed.reset();
        m_longPress->stop();
    }
    QListView::mouseMoveEvent(event);
}

void MediaGrid::mouseReleaseEvent(QMouseEvent* event)
{
    m_longPress->stop();
    // The pressed tile is taken out before the handler is called, so the handler finds the grid
    // with no press under way.
    const std::optional<MediaItem> pressed = std::exchange(m_pressed, std::nullopt);
    // A tap needs the left button, no long press in between and a release on the tile that was
    // pressed.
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

QString MediaGrid::tileName(const MediaItem& item) const
{
    // A tile is read on its own here, away from its day heading, so the name carries the full date
    // and time.
    QString name = (item.isVideo() ? QStringLiteral("视频 ") : QStringLiteral("照片 "))
                   + item.modified().toString(QStringLiteral("yyyy年M月d日 HH:mm"));
    // While selecting, unselected tiles say so too; otherwise the selection is not mentioned.
    if (m_model->selecting()) {
        const int order = m_model->orderOf(item);
        name += order > 0 ? QStringLiteral("，已选第%1项").arg(order) : QStringLiteral("，未选");
    }
    return name;
}

void MediaGrid::tap(const MediaItem& item)
{
    if (m_onTap)
        m_onTap(item);
}

void MediaGrid::longPress(const MediaItem& item)
{
    if (m_onLongPress)
        m_onLongPress(item);
}

void MediaGrid::setCurrentItem(const MediaItem& item)
{
    const QList<MediaItem> all = m_model->items();
    const qsizetype at = all.indexOf(item);
    // An item the grid does not show is ignored and the current one stays.
    if (at < 0)
        return;
    m_current = item;
    // Scrolling needs the row in the list, which counts headings too, whereas `at` counts tiles
    // only and serves as the child number below.
    const auto& rows = m_model->rows();
    for (int i = 0; i < rows.size(); ++i) {
        const auto* tiles = std::get_if<MediaGridModel::TileRow>(&rows[i]);
        if (tiles && tiles->items.contains(item)) {
            scrollTo(m_model->index(i));
            break;
        }
    }
    viewport()->update();
    // Announced only while the grid has the focus and a screen reader is listening, which spares
    // creating interfaces for nobody.
    if (hasFocus() && QAccessible::isActive()) {
        if (QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(this)) {
            if (QAccessibleInterface* tile = grid->child(int(at))) {
                QAccessibleEvent event(tile, QAccessible::Focus);
                QAccessible::updateAccessibility(&event);
            }
        }
    }
}

std::optional<MediaItem> MediaGrid::neighbour(int rowsOff, int columnsOff) const
{
    if (!m_current)
        return std::nullopt;
    // Points into the model's rows, which is fine as long as nothing changes the model within this
    // method.
    QList<const QList<MediaItem>*> tileRows;
    for (const auto& row : m_model->rows())
        if (const auto* tiles = std::get_if<MediaGridModel::TileRow>(&row))
            tileRows << &tiles->items;
    for (qsizetype r = 0; r < tileRows.size(); ++r) {
        const qsizetype c = tileRows[r]->indexOf(*m_current);
        if (c < 0)
            continue;
        if (columnsOff != 0) {
            // Left and right run on through the rows, as reading does.
            const QList<MediaItem> all = m_model->items();
            // Stops at both ends: going left from the first tile gives the first tile again.
            const qsizetype to = std::clamp<qsizetype>(all.indexOf(*m_current) + columnsOff, 0, all.size() - 1);
            return all[to];
        }
        // Up and down count tile rows only, so headings are passed over, and they stop at the
        // first and last row.
        const qsizetype row = std::clamp<qsizetype>(r + rowsOff, 0, tileRows.size() - 1);
        // A shorter row gives its last tile: from column 2 into a row with a single tile leads to
        // column 0.
        return tileRows[row]->at(std::min(c, tileRows[row]->size() - 1));
    }
    return std::nullopt;
}

void MediaGrid::keyPressEvent(QKeyEvent* event)
{
    const QList<MediaItem> all = m_model->items();
    // A refresh may have removed the current item; no key may act on something that is no longer
    // shown.
    if (m_current && !all.contains(*m_current))
        m_current.reset();
    if (isLongPressKey(event)) {
        if (m_current)
            longPress(*m_current);
        // Accepted even without a current tile, so that the key does not travel on to the parent.
        event->accept();
        return;
    }
    if (isTapKey(event)) {
        if (m_current)
            tap(*m_current);
        event->accept();
        return;
    }
    // Besides leaving modified keys to the list, this makes sure there is at least one item for
    // first() and last() below.
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || all.isEmpty()) {
        QListView::keyPressEvent(event);
        return;
    }
    // Counts as if every row in view were a full tile row; headings make a page slightly longer
    // than what is seen.
    const int pageRows = std::max(1, viewport()->height() / (tileSize() + kGap));
    std::optional<MediaItem> to;
    switch (event->key()) {
    case Qt::Key_Left:
        to = neighbour(0, -1);
        break;
    case Qt::Key_Right:
        to = neighbour(0, 1);
        break;
    case Qt::Key_Up:
        to = neighbour(-1, 0);
        break;
    case Qt::Key_Down:
        to = neighbour(1, 0);
        break;
    case Qt::Key_PageUp:
        to = neighbour(-pageRows, 0);
        break;
    case Qt::Key_PageDown:
        to = neighbour(pageRows, 0);
        break;
    case Qt::Key_Home:
        to = all.first();
        break;
    case Qt::Key_End:
        to = all.last();
        break;
    default:
        QListView::keyPressEvent(event);
        return;
    }
    // With no current tile there is nothing to move from, so any of these keys, End included,
    // picks the first tile.
    if (!m_current)
        to = all.first();
    if (to)
        setCurrentItem(*to);
    event->accept();
}

void MediaGrid::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    const QList<MediaItem> all = m_model->items();
    if (m_current && all.contains(*m_current)) {
        // Set again although unchanged, because this scrolls the tile into view and announces it.
        setCurrentItem(*m_current);
        return;
    }
    m_current.reset();
    // The first tile in sight, so that taking the focus moves nothing.
    for (const MediaItem& item : all) {
        if (viewport()->rect().intersects(tileRect(item))) {
            setCurrentItem(item);
            return;
        }
    }
    // No tile is in sight, for instance when the view has no size yet.
    if (!all.isEmpty())
        setCurrentItem(all.first());
}

void MediaGrid::focusOutEvent(QFocusEvent* event)
{
    QListView::focusOutEvent(event);
    // Takes away the focus ring, which is painted only while the grid has the focus.
    viewport()->update();
}

void MediaGrid::maybeLoadMore()
{
    // m_loadingMore is what holds back further requests, so the handler's owner has to call
    // setLoadingMore(true) when loading starts; until then each scroll step near the end asks
    // again.
    if (!m_onLoadMore || m_loadingMore)
        return;
    const QScrollBar* bar = verticalScrollBar();
    if (bar->value() >= bar->maximum() - kLoadMoreReach)
        m_onLoadMore();
}

#include "moc_media_grid.cpp"
