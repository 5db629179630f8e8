#pragma once
// The native camera plug-in's operations that need no controller: shrinking a JPEG in place,
// probing videos for length, size and a thumbnail, composing a collage video.
#include "app_export.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <array>
#include <chrono>
#include <optional>

class AppContext;

class APP_EXPORT NativeImageTools {
public:
    // Rewrites the JPEG at `path` so its longer side is at most 2200 pixels (quality 88). True
    // when the native side says it did; false on any failure (the file is then unchanged).
    // Asked again for a path still being shrunk, it answers that same shrink's result.
    static QCoro::Task<bool> shrinkInPlace(AppContext* app, QString path);
};

struct APP_EXPORT VideoProbeTarget {
    QString videoPath;
    QString thumbPath;
    VideoProbeTarget() = default;
    VideoProbeTarget(QString video, QString thumb) : videoPath(std::move(video)), thumbPath(std::move(thumb)) {}
};

struct APP_EXPORT VideoProbeResult {
    QString videoPath; // empty when the reply had none
    bool ok = false;
    std::optional<std::chrono::milliseconds> duration; // only from 1 ms
    std::optional<QString> thumbPath;
    std::optional<qint64> width;
    std::optional<qint64> height;
};

class APP_EXPORT NativeVideoProbe {
public:
    // For each `ok` result a JPEG thumbnail (longer side at most 480) exists at its thumbPath.
    // An empty list asks nothing; a failure of the call throws AppError.
    static QCoro::Task<QList<VideoProbeResult>> probe(AppContext* app, QList<VideoProbeTarget> targets);
};

// What a finished compose reports; its callers rely only on the file at outPath.
struct APP_EXPORT ComposedVideo {
    std::optional<QString> path;
    std::optional<qint64> durationMs;
    std::optional<qint64> width;
    std::optional<qint64> height;
};

class APP_EXPORT NativeVideoComposer {
public:
    struct Request {
        QByteArray baseLayerPng; // width x height pixels
        QString videoPath;
        QString outPath;
        // Where the video plays: left, top, right, bottom as fractions of the base layer.
        std::array<double, 4> contentRect{};
        double radiusPx = 0;
        qint64 width = 0;
        qint64 height = 0;
        Request() {}
    };
    // Writes an MP4 at outPath: the base layer with the video (cut to 60 s) inside contentRect.
    static QCoro::Task<ComposedVideo> compose(AppContext* app, Request request);
};
