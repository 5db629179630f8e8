#pragma once
// The square tile a form shows for each attached photo or video, on the server or still only
// kept locally ("local://…"). A tap opens the photo viewer on all the form's photos, the local
// photo on black, or the video preview; the optional corner button removes the item.
#include "widgets/ui/overlay_host.h"
#include "app_export.h"
#include "widgets/ui/pressable.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AppContext;
class LocalMediaSource;
class OverlayEntry;
class PhotoSaverIO;
class MediaService;
class Store;
class UrlLauncher;

// What tiles and the views they open need from the program; any of them may be missing
// (then that part stays empty: no local bytes, no saving, no browser).
struct MediaServices {
    LocalMediaSource* localMedia = nullptr;
    MediaService* media = nullptr; // pictures from the server; null: each tile asks one of its own
    PhotoSaverIO* photoSaver = nullptr;
    UrlLauncher* urlLauncher = nullptr;
};

// Everything the running program offers: its local media, its pictures from the server, photo
// saver and browser.
APP_EXPORT MediaServices mediaServicesOf(AppContext& app);
// The same through a store; none when the store runs without the program's services (thumbnails
// then load through a media service of their own).
APP_EXPORT MediaServices mediaServicesOf(const Store& store);

// Empties a form's tile row before it is built again: the layout items go now, the tiles
// (direct children of `row`) are hidden and deleted later, since the remove button of one of
// them may be what asked for the rebuild.
APP_EXPORT void clearMediaTiles(QWidget* row, QLayout* flow);

// A form's photos as tiles in `row` (laid out by `flow`), after emptying it: one 80-pixel tile
// per path, named "photo_<i>" and read as "照片 <i+1>", opening the viewer on all of them. Its
// corner takes that photo out of `*photos` by place (of two equal references only the tapped one
// goes), then calls `removed`, which redraws the row. The form adds its add tiles after them.
APP_EXPORT void fillPhotoTiles(QWidget* row, QLayout* flow, const MediaServices& services, QStringList* photos,
                               std::function<void()> removed);

struct MediaThumbnailOptions {
    bool isVideo = false;
    int size = 80;                  // edge of the square (80 in forms, 72 in compact lists)
    std::function<void()> onRemove; // without it there is no close button
    QStringList allPaths;           // every photo of the form, in order, for the viewer
    std::optional<int> index;       // this photo's place in allPaths
};

class APP_EXPORT MediaThumbnail : public QWidget, public Pressable {
    Q_OBJECT
public:
    enum class Content { Loading, Image, VideoIcon, CloudOff, BrokenImage };

    MediaThumbnail(QString path, MediaServices services, MediaThumbnailOptions options = {},
                   QWidget* parent = nullptr);
    ~MediaThumbnail() override;

    const QString& path() const { return m_path; }
    Content content() const { return m_content; }
    // The address a path is loaded from: itself when it begins with "http", else the
    // server's file address.
    static QString fullUrl(const QString& path);
    // The viewer's list and start for this tile: all paths (or this one) as full URLs, the
    // index clamped into the list.
    static std::pair<QStringList, int> viewerList(const QString& path, const QStringList& allPaths,
                                                  std::optional<int> index);

    // Opens the view a tap opens; returns the entry shown (null when the tile is gone).
    OverlayEntry* open();
    void press() override { open(); }

    QSize sizeHint() const override;

Q_SIGNALS:
    // The content changed (loaded, failed); tests wait for it.
    void contentChanged();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    void startLoading();
    void setImage(QImage image, Content fallback);

    QString m_path;
    MediaServices m_services;
    MediaThumbnailOptions m_options;
    Content m_content = Content::Loading;
    QImage m_image;
    bool m_pressed = false;
    MediaService* m_ownMedia = nullptr;
    std::shared_ptr<bool> m_alive;
};

// The local photo on black, with pan and zoom; "本地照片读取失败" while no bytes are there.
class APP_EXPORT LocalPhotoView : public QWidget {
    Q_OBJECT
public:
    LocalPhotoView(QString reference, LocalMediaSource* source, QWidget* parent = nullptr);
    ~LocalPhotoView() override;
    bool hasImage() const { return !m_image.isNull(); }
    bool isLoading() const { return m_loading; }
    double zoom() const { return m_scale; }

Q_SIGNALS:
    void loaded();
    void closeRequested();

protected:
    void paintEvent(QPaintEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    QImage m_image;
    bool m_loading = true;
    double m_scale = 1.0;
    QPointF m_pan;
    QPointF m_pressPos;
    QPointF m_pressPan;
    bool m_pressed = false;
    bool m_moved = false;
    QWidget* m_failure;
    std::shared_ptr<bool> m_alive;
};
