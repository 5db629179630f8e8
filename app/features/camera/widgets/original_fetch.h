#pragma once
// Fetching a device-album item's full-size file from a page: a dialog that a tap beside it does
// not close ("正在加载原图…") while it is fetched, and "原图加载失败：可能在 iCloud 或网络不可用"
// when there is none. Items of the program's own library are answered at once.
#include "app_export.h"
#include "features/camera/models/media_item.h"

#include <QCoro/QCoroTask>
#include <optional>

class SystemAlbum;
class QWidget;

// The item with its full-size file, or nothing (a failure closes the dialog without a message).
// Nothing is shown when `page` is gone once the fetch ends.
APP_EXPORT QCoro::Task<std::optional<MediaItem>> fetchOriginal(QWidget* page, SystemAlbum* album, MediaItem item);
