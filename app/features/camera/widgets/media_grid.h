#pragma once
// The day-grouped grid of square tiles over an album feed: per day a header and rows of three
// tiles (8 apart, 12 from the sides), the ring while a next page loads, and empty space at the
// end for a floating dock. One model row per header or per row of tiles; pictures decoded 300
// wide on workers and cached. A tap or long press (a right-click too) hands the tile's item to
// the page; scrolling within 600 of the end asks for the next page.
#include "app_export.h"
#include "features/camera/models/media_item.h"
#include "features/camera/widgets/media_day_header.h"

#include <QAbstractListModel>
#include <QCache>
#include <QImage>
#include <QListView>
#include <QPointer>
#include <QSet>
#include <functional>
#include <memory>
#include <variant>

class BusyIndicator;
class QTimer;

// The grid's rows: a header, a row of up to three tiles, the loading ring or the end space.
class APP_EXPORT MediaGridModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int kColumns = 3;

    struct TileRow {
        QList<MediaItem> items;
        bool firstOfDay = false;
        QString day;
        friend bool operator==(const TileRow&, const TileRow&) = default;
    };
    struct Ring {
        friend bool operator==(const Ring&, const Ring&) = default;
    };
    struct EndSpace {
        int height = 0;
        friend bool operator==(const EndSpace&, const EndSpace&) = default;
    };
    struct Header {
        QString label;
        int top = 0;
        friend bool operator==(const Header&, const Header&) = default;
    };
    using Row = std::variant<Header, TileRow, Ring, EndSpace>;
    enum Roles { RowRole = Qt::UserRole + 1 };

    using QAbstractListModel::QAbstractListModel;

    // Rows that stay as they were are kept, so appended pages do not move what is on screen.
    void setContent(const QList<MediaDay>& days, bool loadingMore, int bottomInset);
    const QList<Row>& rows() const { return m_rows; }
    // Every row's text follows the new selection.
    void setOrderOf(std::function<int(const MediaItem&)> orderOf);
    int orderOf(const MediaItem& item) const { return m_orderOf ? m_orderOf(item) : 0; }
    // The page shows a selection (every tile is selected or not).
    bool selecting() const { return bool(m_orderOf); }
    // Every tile in the order of the grid, left to right and row by row.
    QList<MediaItem> items() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    // Accessible text: the header's label, or each tile's kind, name and place in the selection.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QString accessibleText(const Row& row) const;

    QList<Row> m_rows;
    std::function<int(const MediaItem&)> m_orderOf;
};

// Pictures of the tiles: decoded 300 wide on a worker, kept by path.
class APP_EXPORT MediaTileImages : public QObject {
    Q_OBJECT
public:
    static constexpr int kDecodeWidth = 300;
    enum class Status { Loading, Ready, Failed };

    explicit MediaTileImages(QObject* parent = nullptr);
    // Pictures decoded from now on are at most `width` wide (the full-screen viewer's width).
    void setDecodeWidth(int width) { m_decodeWidth = width; }
    // Starts decoding when the path is neither held nor under way.
    Status request(const QString& path);
    QImage image(const QString& path) const;
    // Decoding the path has ended without a picture.
    bool failed(const QString& path) const { return m_failed.contains(path); }
    int underWay() const { return int(m_underWay.size()); }
    // Decodes `path` (turned upright) at most `width` wide; a null image when it cannot be read.
    static QImage decode(const QString& path, int width = kDecodeWidth);

Q_SIGNALS:
    void ready(const QString& path);

private:
    QCache<QString, QImage> m_images; // cost: kilobytes
    QSet<QString> m_failed;
    QSet<QString> m_underWay;
    int m_decodeWidth = kDecodeWidth;
};

class APP_EXPORT MediaGrid : public QListView {
    Q_OBJECT
public:
    static constexpr int kGap = 8;
    static constexpr int kSide = 12;
    static constexpr int kRadius = 12;
    static constexpr int kLoadMoreReach = 600;
    static constexpr int kRingSize = 22;
    static constexpr int kRingTop = 18;

    explicit MediaGrid(QWidget* parent = nullptr);

    // What the page gives at every rebuild.
    void setDays(const QList<MediaDay>& days);
    void setLoadingMore(bool loading);
    void setBottomInset(int inset);
    void setOutlined(bool outlined);
    void setOnTap(std::function<void(const MediaItem&)> onTap) { m_onTap = std::move(onTap); }
    // None: a long press does nothing.
    void setOnLongPress(std::function<void(const MediaItem&)> onLongPress) { m_onLongPress = std::move(onLongPress); }
    // The item's place in the selection from 1, 0 when not selected; none: nothing selected.
    // Given again whenever the selection changes.
    void setOrderOf(std::function<int(const MediaItem&)> orderOf);
    // None: there is no further page.
    void setOnLoadMore(std::function<void()> onLoadMore) { m_onLoadMore = std::move(onLoadMore); }
    void setLongPressMs(int ms);

    bool loadingMore() const { return m_loadingMore; }
    bool outlined() const { return m_outlined; }
    MediaGridModel* gridModel() const { return m_model; }
    MediaTileImages* images() const { return m_images; }
    // The ring while a next page loads; null otherwise.
    BusyIndicator* ring() const { return m_ring.data(); }
    // The side of a tile at the current width.
    int tileSize() const;
    // The tile under `pos` (viewport coordinates), or none.
    std::optional<MediaItem> itemAt(const QPoint& pos) const;
    // Where `item`'s tile is drawn (viewport coordinates); empty when it is not in the grid.
    QRect tileRect(const MediaItem& item) const;
    // The rect of tile `column` within a tile row drawn in `rowRect`.
    static QRect tileIn(const QRect& rowRect, int column, int tile, bool firstOfDay);

    // The keyboard's tile: the arrows, Home/End and PageUp/PageDown move it (a ring shows it
    // while the grid has the focus), Enter or Space taps it, the Menu key or Shift+F10 long-
    // presses it. None before the grid first takes the focus.
    std::optional<MediaItem> currentItem() const { return m_current; }
    void setCurrentItem(const MediaItem& item);
    // What a screen reader says for a tile: kind, day and time, and while the page shows a
    // selection whether it is selected.
    QString tileName(const MediaItem& item) const;
    // A tap or a long press of `item`, as by touch (screen reader and keyboard actions).
    void tap(const MediaItem& item);
    void longPress(const MediaItem& item);
    bool longPressable() const { return bool(m_onLongPress); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void refresh();
    void maybeLoadMore();
    void placeRing();
    // The tile `rowsOff` tile rows and `columnsOff` places away from the current one.
    std::optional<MediaItem> neighbour(int rowsOff, int columnsOff) const;
    friend class MediaGridDelegate;

    MediaGridModel* m_model;
    MediaTileImages* m_images;
    QPointer<BusyIndicator> m_ring;
    QTimer* m_longPress;
    QList<MediaDay> m_days;
    bool m_loadingMore = false;
    int m_bottomInset = 0;
    bool m_outlined = false;
    std::optional<MediaItem> m_pressed;
    std::optional<MediaItem> m_current;
    bool m_longPressed = false;
    std::function<void(const MediaItem&)> m_onTap;
    std::function<void(const MediaItem&)> m_onLongPress;
    std::function<void()> m_onLoadMore;
};
