#pragma once
// The camera section's gallery ("/camera/photos"): the program's own photos and videos, its
// collages or the device album, day by day. A tap opens a photo in the viewer (over every
// photo of the list) or a video in the player; a long press (or right-click) selects items of
// the program's own folders for deletion. The list follows the library and, on the album
// source, the album's changes.
#include "app_export.h"
#include "navigation/router.h"
#include "features/camera/models/media_item.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

class AlbumFeed;
class AppBar;
class EmptyState;
class MediaGrid;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;
class RefreshButton;
class SourceSegments;
class Store;

class APP_EXPORT PhotoGalleryPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAlbumDebounceMs = 350;

    explicit PhotoGalleryPage(const PageContext& context, QWidget* parent = nullptr);
    ~PhotoGalleryPage() override;

    AlbumFeed* feed() const { return m_feed; }
    SourceSegments* sources() const { return m_sources; }
    MediaGrid* grid() const { return m_grid; }
    EmptyState* emptyView() const { return m_empty; }
    RefreshButton* refreshButton() const { return m_refresh; }
    // Which body shows: 0 the ring, 1 the grid, 2 the empty view.
    int bodyIndex() const;
    bool isSelecting() const { return m_selecting; }
    const QList<MediaItem>& selected() const { return m_selected; }
    // The selection bar's title ("已选 2 张") and its delete button.
    QLabel* selectionTitle() const { return m_selectionTitle; }
    QPushButton* deleteButton() const { return m_deleteButton; }
    // A delete from planning to the freed size: the ring turns and "删除" waits.
    bool isDeleting() const { return m_deleting; }
    // The pending reload after an album change (350 ms).
    QTimer* albumDebounce() const { return m_debounce; }

    void enterSelect(const MediaItem& item);
    void toggleSelect(const MediaItem& item);
    void cancelSelect();
    // The item's place in the selection from 1; 0 when not selected.
    int orderOf(const MediaItem& item) const;
    QCoro::Task<void> deleteSelected();
    QCoro::Task<void> open(MediaItem item);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void render();
    void renderSelection();
    bool canDelete() const;
    void setDeleting(bool deleting);
    void onLibraryChanged();
    void onSystemAlbumChanged();
    void openSettings();

    PageContext m_ctx;
    Store* m_store;
    AlbumFeed* m_feed;
    QWidget* m_normalHead;
    QWidget* m_selectionHead;
    RefreshButton* m_refresh;
    QLabel* m_selectionTitle;
    QPushButton* m_deleteButton;
    QWidget* m_deleteRing;
    SourceSegments* m_sources;
    QStackedWidget* m_body;
    MediaGrid* m_grid;
    EmptyState* m_empty;
    QPushButton* m_settingsButton;
    QTimer* m_debounce;
    bool m_selecting = false;
    bool m_deleting = false;
    QList<MediaItem> m_selected;
};
