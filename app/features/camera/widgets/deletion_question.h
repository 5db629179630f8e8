#pragma once
// How the camera pages ask before deleting library files (the gallery's selection, the storage
// page's cleanups): the number of files and the bytes, then what follows from it, under
// "取消" and a filled "删除".
#include "app_export.h"
#include "features/camera/services/storage_service.h"

#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

// "将删除 <n> 个文件，释放 <size>。", an empty line, then `consequence`.
APP_EXPORT QString deletionText(const CleanupPlan& plan, const QString& consequence);
// The consequence for photos, videos and collages: nothing keeps another copy of them (no copy
// goes to a photo album on this desktop).
APP_EXPORT QString noCopyLeftText();
// True only for "删除" (not for "取消", Esc, a click beside the dialog, nor its removal).
APP_EXPORT QCoro::Task<bool> askDeletion(QWidget* context, QString title, QString text);
