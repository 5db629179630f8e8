#pragma once
// The photos (and videos) of a form: by default a card with the count caption, an 80 px tile
// per item (a photo opens the viewer on all photos, each tile can be removed) and the "相册"
// tile while fewer than the maximum are attached. Picked media are uploaded by the picker, or
// kept as "local://" copies while offline; while they upload each has a tile with a progress
// ring, they count against the maximum, and the form they belong to (FormSubmit) does not send.
// A file whose upload failed keeps a tile marked "上传失败" with "重试" until it is retried or
// removed; the form does not send while one is shown.
#include "app_export.h"

#include <QCoro/QCoroTask>
#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QWidget>

class AppContext;
class FailedUploads;
struct FailedUpload;
class MediaPicker;
class FlowLayout;
class QLabel;

struct MediaSectionOptions {
    int addTileSize = 80;      // the edge of the "相册" tile (the thumbnails stay 80)
    int maximum = 6;
    bool photosOnly = false;   // the picker offers no video
    bool framed = true;        // in a card of its own; else bare, for a card the form draws
    bool caption = true;       // "拍照/相册（自动压缩，最多6个，已选N个）"
    bool addTileWhenFull = false; // keep "相册" at the maximum: the picker refuses with its notice
};

class APP_EXPORT MediaSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxMedia = 6;

    // `addTileSize`: the edge of the "相册" tile (the thumbnails stay 80).
    MediaSection(AppContext& app, QWidget* parent = nullptr, int addTileSize = 80);
    MediaSection(AppContext& app, const MediaSectionOptions& options, QWidget* parent = nullptr);

    const QStringList& photos() const { return m_photos; }
    const QStringList& videos() const { return m_videos; }
    // Without changed(): a restored draft.
    void setMedia(const QStringList& photos, const QStringList& videos);
    // The form whose keyboard order follows the tiles as they come and go.
    void setTabRoot(QWidget* form) { m_tabRoot = form; }
    // The "相册" tile: takes the focus from the form, then opens the gallery with the room left
    // (uploads still running count as taken).
    QCoro::Task<void> addMedia();
    // Chosen files still being prepared or uploaded.
    int uploading() const { return m_uploading; }
    // Files whose upload failed, shown for a retry.
    int failed() const;
    // Picks photos from disk without the source sheet ("选择照片").
    QCoro::Task<void> addPhotosFromDisk();

Q_SIGNALS:
    // The user added or removed an item.
    void changed();

private:
    void render();
    MediaPicker makePicker();
    QCoro::Task<void> retry(FailedUpload item);

    AppContext& m_app;
    MediaSectionOptions m_options;
    QStringList m_photos;
    QStringList m_videos;
    QLabel* m_caption = nullptr;
    QWidget* m_row;
    FlowLayout* m_flow;
    QWidget* m_addTile;
    QList<QWidget*> m_uploadTiles;
    FailedUploads* m_failedUploads;
    QWidget* m_tabRoot = nullptr;
    int m_uploading = 0;
};
