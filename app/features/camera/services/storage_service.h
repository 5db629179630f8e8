#pragma once
// How much space the camera library takes, and cleaning it: the four groups it measures
// (photos, videos, collages, video thumbnails), the cleanup plans (older than an age, every
// thumbnail, every collage, chosen library files with their thumbnails) and carrying a plan
// out. Only files inside the library folder are ever deleted; copies in a photo album stay.
//
// The folders are the capture flow's. Listing, sizing and deleting run on a worker; the
// library revision is raised on the calling (UI) thread.
#include "app_export.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

class CaptureFlow;

struct APP_EXPORT StorageBucket {
    int count = 0;
    qint64 bytes = 0;

    friend bool operator==(const StorageBucket&, const StorageBucket&) = default;
};

struct APP_EXPORT StorageUsage {
    StorageBucket photos;   // files directly in the library that are not videos
    StorageBucket videos;   // files directly in the library that are videos
    StorageBucket collages; // every file directly in the collage folder
    StorageBucket thumbs;   // every file directly in the thumbnail folder
};

// What a cleanup would remove, and their total size when the plan was made. Not an aggregate,
// so a plan built in the argument list of apply() is safe in a coroutine.
struct APP_EXPORT CleanupPlan {
    CleanupPlan() = default;
    CleanupPlan(QStringList files, qint64 bytes) : files(std::move(files)), bytes(bytes) {}

    QStringList files;
    qint64 bytes = 0;
    bool isEmpty() const { return files.isEmpty(); }
};

class APP_EXPORT StorageService {
public:
    StorageService() = delete;

    // Folders that cannot be listed count as empty; sizes that cannot be read count 0 bytes.
    static QCoro::Task<StorageUsage> usage(CaptureFlow* flow);
    // Library files, then collage files, modified strictly before now − age, then every
    // thumbnail whose video is gone (whatever its age).
    static QCoro::Task<CleanupPlan> planOlderThan(CaptureFlow* flow, std::chrono::milliseconds age);
    static QCoro::Task<CleanupPlan> planThumbs(CaptureFlow* flow);
    // Collage images and their drafts.
    static QCoro::Task<CleanupPlan> planCollages(CaptureFlow* flow);
    // Each file followed, when it is a video, by its thumbnail and, when it is a collage, by its
    // draft; then only those inside the library.
    static QCoro::Task<CleanupPlan> planForFiles(CaptureFlow* flow, QStringList files);
    // Deletes the plan's files that lie inside the library, skipping each one that fails; the
    // bytes freed, measured as each is deleted. Raises the library revision when above 0.
    static QCoro::Task<qint64> apply(CaptureFlow* flow, CleanupPlan plan);

    // "812 B", "9.9 KB", "3.4 MB", "27 GB" (no larger unit).
    static QString formatBytes(qint64 bytes);
    // "IMG_1.mp4.jpg" → "IMG_1.mp4"; nothing for a name that is no video's thumbnail.
    static std::optional<QString> videoNameOfThumb(const QString& name);
    // The files, in order, whose path begins with the root path and "/".
    static QStringList withinRoot(const QStringList& files, const QString& root);
};
