#pragma once
// A context pointed at a fake server (or at a closed port: "the network is down") in its own
// temporary data folder, and small helpers to look at what the offline pieces stored.
#include "services/app_context.h"
#include "services/http_client.h"
#include "services/local_media_store.h"
#include "services/offline_queue.h"
#include "support/fake_platform.h"
#include "support/fake_server/fake_server.h"
#include "support/wait.h"

#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <nlohmann/json.hpp>

namespace offlinetest {

inline QString closedOrigin()
{
    return QStringLiteral("http://127.0.0.1:%1").arg(FakeServer::closedPort());
}

struct Env {
    QTemporaryDir dir;
    FakePlatform platform;
    std::unique_ptr<AppContext> ctx;

    // origin: the server's, or closedOrigin() for an unreachable one.
    explicit Env(const QString& origin) { open(origin); }

    // A new run of the program on the same data folder.
    void open(const QString& origin)
    {
        ctx.reset();
        ctx = std::make_unique<AppContext>(platform.contextOptions(origin, dir.path()));
    }
    HttpClient& http() { return ctx->http(); }
    OfflineQueue& queue() { return ctx->offlineQueue(); }
    LocalMediaStore& media() { return ctx->localMedia(); }
    QString queueFile() const { return OfflineQueue::fileIn(dir.path()); }
};

inline Json readJsonFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Json();
    return Json::parse(f.readAll().toStdString(), nullptr, false);
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

inline QByteArray envelope(int code, const char* msg = nullptr)
{
    Json j{{"code", code}};
    if (msg)
        j["msg"] = msg;
    return QByteArray::fromStdString(j.dump());
}

} // namespace offlinetest
