#pragma once
// The single-photo upload of the forms: the server's address of the file, or — when the
// network is down — a "local://" reference to a copy kept on disk, uploaded when the form
// is posted (at once or from the offline queue).
#include "app_export.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

class HttpClient;
class LocalMediaStore;

class APP_EXPORT UploadService {
public:
    UploadService(HttpClient& http, LocalMediaStore& media);

    // Throws AppError with the server's msg ("上传失败" without one) when the server refuses
    // the file, "上传返回格式异常" when it answers no address; a network failure falls back
    // to the local store and is raised only when that fails too.
    QCoro::Task<QString> uploadImage(QByteArray bytes, QString filename);

private:
    HttpClient& m_http;
    LocalMediaStore& m_media;
};
