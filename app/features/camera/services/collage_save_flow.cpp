/*
 * Carries one press of generate from the chosen items to a notice. Both flows render or compose
 * first, then save, then write the recipe beside the saved file, whose path it needs. After the
 * long wait, and again before a notice is returned, they ask whether the page is still there.
 * Exceptions end up as a failure notice. The job and the callback are held by value for the length
 * of the coroutine, while the app context is a plain pointer and has to outlive it.
 */
#include "features/camera/services/collage_save_flow.h"
#include "features/camera/services/camera_services.h"

#include "services/app_context.h"
#include "core/app_error.h"
#include "features/camera/services/capture_flow.h"
#include "features/camera/services/collage_service.h"

#include <QFileInfo>

namespace {

// Equal to the aspect of a grid cell, so a video of unknown shape is given the whole cell.
constexpr double kUnknownVideoAspect = 0.75;

// The file being edited when it is of this kind (".jpg", ".mp4").
std::optional<QString> editedOfKind(const std::optional<QString>& editing, const QString& extension)
{
    // The path is lowered for the test, so "A.JPG" matches, but is returned as it was. The
    // extension has to be passed in lower case. An edited video does not match when an image is
    // generated, and the result then becomes a new file.
    if (editing && editing->toLower().endsWith(extension))
        return editing;
    return std::nullopt;
}

CollageNotice savedNotice(const QString& text)
{
    return {text, false, true};
}

CollageNotice failureNotice(const QString& text)
{
    return {text, true, false};
}

} // namespace

CollageDraft CollageJob::draft() const
{
    CollageDraft out;
    out.layout = layout;
    out.title = title;
    out.reporter = reporter;
    out.note = note;
    // Records each item's own file in cell order, for a video too, and not the thumbnail its cell
    // shows.
    for (const MediaItem& item : items)
        out.sources.append(item.file());
    return out;
}

QCoro::Task<std::optional<CollageNotice>> CollageSaveFlow::generateImage(AppContext* app, CollageJob job,
                                                                         std::function<bool()> stillShown)
{
    QString error;
    try {
        const std::optional<QByteArray> bytes
            = co_await CollageService::render(job.items, job.layout, job.title, job.reporter, job.note,
                                              CameraServices::of(*app).logos().colour());
        // Nothing has been saved up to here, so leaving the page during rendering leaves no file
        // behind.
        if (!stillShown())
            co_return std::nullopt;
        if (!bytes)
            co_return failureNotice(QStringLiteral("生成失败，换几张照片再试"));
        const std::optional<QString> target = editedOfKind(job.editing, QStringLiteral(".jpg"));
        const SavedImage saved = CameraServices::of(*app).captureFlow().saveGenerated(*bytes, target);
        CollageService::writeDraft(saved.path, job.draft());
        // From here on the file and its recipe stay; a page that has gone just gets no notice.
        if (!stillShown())
            co_return std::nullopt;
        if (target)
            co_return savedNotice(QStringLiteral("已更新原来那张"));
        co_return savedNotice(saved.album == AlbumSaveResult::Saved ? QStringLiteral("已保存（App 和相册各一份）")
                                                             : QStringLiteral("已保存到 App（相册没存上）"));
    } catch (const std::exception& e) {
        error = errorText(e);
    }
    // Reached through the catch alone, as each path inside the try returns.
    if (!stillShown())
        co_return std::nullopt;
    co_return failureNotice(prefixedFailure(QStringLiteral("保存失败："), error));
}

QCoro::Task<std::optional<CollageNotice>> CollageSaveFlow::generateVideo(AppContext* app, CollageJob job,
                                                                         int videoIndex,
                                                                         std::function<bool()> stillShown)
{
    QString error;
    try {
        CaptureFlow& flow = CameraServices::of(*app).captureFlow();
        PendingShot target;
        // Editing a video composes onto its own path, and otherwise a new place is reserved.
        // Either way the path must be known before composing, because the composer is given it as
        // its output.
        if (const std::optional<QString> edited = editedOfKind(job.editing, QStringLiteral(".mp4"))) {
            target.name = QFileInfo(*edited).fileName();
            target.path = *edited;
            target.isVideo = true;
        } else {
            target = flow.reserve(true);
        }
        // An index out of range is not read here; compose() turns it down and the failure notice
        // follows.
        const double aspect = videoIndex >= 0 && videoIndex < job.items.size()
            ? job.items[videoIndex].videoAspect().value_or(kUnknownVideoAspect)
            : kUnknownVideoAspect;
        const std::optional<ComposedVideo> composed = co_await CollageVideoService::compose(
            app, job.items, job.layout, job.title, job.reporter, job.note, target.path, aspect, videoIndex);
        if (!stillShown())
            co_return std::nullopt;
        if (!composed)
            co_return failureNotice(QStringLiteral("视频生成失败，换一段短一点的再试"));
        // The composer has put the video at the target path by now, so what remains is the album
        // copy, the recipe and telling the library.
        const AlbumSaveResult album = flow.saveToAlbum(target);
        CollageService::writeDraft(target.path, job.draft());
        flow.markLibraryChanged();
        if (!stillShown())
            co_return std::nullopt;
        co_return savedNotice(album == AlbumSaveResult::Saved ? QStringLiteral("视频已保存（App 和相册各一份）")
                                                       : QStringLiteral("视频已保存到 App（相册没存上）"));
    } catch (const std::exception& e) {
        error = errorText(e);
    }
    if (!stillShown())
        co_return std::nullopt;
    co_return failureNotice(prefixedFailure(QStringLiteral("视频保存失败："), error));
}
