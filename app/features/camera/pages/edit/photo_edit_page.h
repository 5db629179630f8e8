#pragma once
// The photo editing branch ("/camera/edit"): the photos of the program's library or of the
// device album, day by day; a tap opens the photo in the editor above the shell, and every
// finished edit is saved as a new "EDIT_" photo; the opened file is never changed. The list
// does not follow the library: a saved edit shows up at the list's next reload.
#include "app_export.h"
#include "features/camera/models/media_item.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class AlbumFeed;
class MediaGrid;
class PageContext;
class QLabel;
class QStackedWidget;
class Router;
class SourceSegments;
class Store;

// The line above the grid: what editing does and what it cannot.
class APP_EXPORT EditHint : public QWidget {
    Q_OBJECT
public:
    static const QString& text();
    explicit EditHint(QWidget* parent = nullptr);
};

class APP_EXPORT PhotoEditPage : public QWidget {
    Q_OBJECT
public:
    explicit PhotoEditPage(const PageContext& context, QWidget* parent = nullptr);
    ~PhotoEditPage() override;

    AlbumFeed* feed() const { return m_feed; }
    SourceSegments* sources() const { return m_sources; }
    MediaGrid* grid() const { return m_grid; }
    // The text shown when there is no photo; empty while the grid or the spinner shows.
    QString emptyText() const;
    // Which body shows: 0 the spinner, 1 the hint and grid, 2 the empty text.
    int bodyIndex() const;

    // A tile's tap: videos are refused; an album item is fetched in full first; the photo opens
    // in the editor and the page waits until the editor has closed.
    QCoro::Task<void> edit(MediaItem item);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void render();
    void saveEdit(const QByteArray& jpeg);

    Store* m_store;
    QPointer<Router> m_router;
    AlbumFeed* m_feed;
    SourceSegments* m_sources;
    QStackedWidget* m_body;
    MediaGrid* m_grid;
    QLabel* m_empty;
    // The latest finish of the running edit was saved.
    bool m_saved = false;
};
