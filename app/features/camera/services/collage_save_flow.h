#pragma once
// What pressing generate on the collage page does: the collage made, saved as a new file or
// over the one being edited, its recipe written beside it, and the notice the page shows.
#include "app_export.h"
#include "features/camera/models/collage.h"
#include "features/camera/models/media_item.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class AppContext;

// The notice the page shows afterwards.
struct APP_EXPORT CollageNotice {
    QString text;
    bool error = false;
    bool showsAction = false; // with the action "去看看"

    friend bool operator==(const CollageNotice&, const CollageNotice&) = default;
};

// What the page holds when generate is pressed.
struct APP_EXPORT CollageJob {
    CollageLayout layout = CollageLayout::Grid4;
    QString title;
    QString reporter;
    QString note;
    QList<MediaItem> items;        // the chosen items, in cell order
    std::optional<QString> editing; // the collage file being edited
    CollageJob() {}

    // The recipe at save time: the texts as they stand and the items' files.
    CollageDraft draft() const;
};

class APP_EXPORT CollageSaveFlow {
public:
    CollageSaveFlow() = delete;

    static QString actionText() { return QStringLiteral("去看看"); }

    // The notice, or nothing when `stillShown` says the page has gone.
    static QCoro::Task<std::optional<CollageNotice>> generateImage(AppContext* app, CollageJob job,
                                                                   std::function<bool()> stillShown);
    // The same with items[videoIndex] moving in its cell.
    static QCoro::Task<std::optional<CollageNotice>> generateVideo(AppContext* app, CollageJob job, int videoIndex,
                                                                   std::function<bool()> stillShown);
};
