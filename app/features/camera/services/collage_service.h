#pragma once
// A collage on screen turned into files: the chosen photos decoded, the collage rendered at
// 1440 pixels and encoded as JPEG, the recipe (draft) kept beside every produced collage, and
// collage videos, whose moving cell the native video composer lays into a painted base layer.
// Decoding and encoding run on workers with plain data; painting runs on the UI thread unless
// text may be painted on a worker.
#include "app_export.h"
#include "features/camera/models/collage.h"
#include "features/camera/models/media_item.h"
#include "native_camera/native_tools.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <optional>

class AppContext;

class APP_EXPORT CollageService {
public:
    CollageService() = delete;

    static constexpr int kOutputWidth = 1440;
    static constexpr int kDecodeWidth = 1000;
    static constexpr int kJpegQuality = 90;

    // The JPEG of the collage of these items (in cell order) under `logo` (null: none); nothing
    // when it cannot be drawn. AppError when the encoding fails.
    static QCoro::Task<std::optional<QByteArray>> render(QList<MediaItem> items, CollageLayout layout, QString title,
                                                         QString reporter, QString note, QImage logo);
    // One image per cell, one after the other: a video's thumbnail, a photo's file; a null
    // image for a cell without item, without file or whose file does not decode.
    static QCoro::Task<QList<QImage>> decodeFor(CollageLayout layout, QList<MediaItem> items, int targetWidth);
    // The file's first frame, upright, scaled to `targetWidth` wide; null on any failure.
    static QCoro::Task<QImage> decodeImage(QString file, int targetWidth);
    static QImage decodeWorker(QString file, int targetWidth);
    // (width, collageHeight).
    static QSizeF sizeFor(const CollageSpec& spec, const QImage& logo, double width);
    // The collage painted at `width` × the rounded height; null when it cannot be.
    static QImage rasterise(const CollageSpec& spec, const QImage& logo, int width);
    // The draft beside a collage file: its path + ".json".
    static QString draftFileOf(const QString& file);
    // Replaces the draft beside `file`; failures are ignored.
    static void writeDraft(const QString& file, const CollageDraft& draft);
    // Nothing when there is no draft or it cannot be read.
    static std::optional<CollageDraft> readDraft(const QString& file);
};

class APP_EXPORT CollageVideoService {
public:
    CollageVideoService() = delete;

    static constexpr int kBaseWidth = 1080;

    // The video at items[videoIndex] laid into its cell of the collage, written to `outPath`;
    // `videoAspect` is its width / height. Nothing on any failure (always on this desktop,
    // which has no native composer).
    static QCoro::Task<std::optional<ComposedVideo>> compose(AppContext* app, QList<MediaItem> items,
                                                             CollageLayout layout, QString title,
                                                             QString reporter, QString note, QString outPath,
                                                             double videoAspect, int videoIndex);
};
