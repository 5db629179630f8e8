/*
 * Builds a complete signed-in world around the archive pages, so a test needs only to construct
 * it, navigate and look at the result. The constructor registers the default server answers before
 * it starts the world. A test then adds records with serveRecord() and makes upload files with
 * picture(). The fixed clock and user keep dates and identity the same on each run.
 */
#pragma once
// The archive form and detail pages routed over a fake server, signed in with a role; the
// list and the maintenance board are echo pages that show where navigation ended.
#include "support/test_main.h"

#include "core/clock.h"
#include "pages/vehicle_archive/archive_detail_page.h"
#include "pages/vehicle_archive/archive_form_page.h"
#include "providers/auth_provider.h"
#include "providers/vehicle_archive_provider.h"
#include "support/page_world.h"
#include "support/wait.h"
#include "utils/json_read.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/snack_bar.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <nlohmann/json.hpp>

// The text goes in unescaped, so it must already be a valid JSON value: [] gives
// {"code":200,"data":[]}.
inline QByteArray archiveWorldOk(const QByteArray& data)
{
    return R"({"code":200,"data":)" + data + "}";
}

// The label's text is the location it was built for, and the object name lets a test find it.
inline QWidget* archiveEchoPage(const PageContext& ctx)
{
    auto* label = new QLabel(ctx.location);
    label->setObjectName(QStringLiteral("echo"));
    return label;
}

// Members are destroyed after the destructor body but before the base, so the body itself has to
// call stop() while the pictures still exist.
struct ArchiveWorld : testsupport::PageWorld {
    QTemporaryDir pictures;

    explicit ArchiveWorld(const QString& role = QStringLiteral("dispatcher"), QSize size = QSize(600, 1600))
    {
        server.on("GET", "/api/vehicle-archives/list", FakeResponse::json(archiveWorldOk("[]")));
        server.on("POST", "/api/vehicle-archives", FakeResponse::json(R"({"code":200,"msg":"创建成功"})"));
        // The answer echoes the uploaded name, so a.jpg comes back as /uploads/a.jpg. Names are
        // not escaped; a quote in one would break the JSON.
        server.onHandler("POST", "/api/upload/single", [](const FakeRequest& r) {
            return FakeResponse::json(archiveWorldOk(R"({"url":"/uploads/)" + r.uploadFileName().toUtf8() + R"("})"));
        });
        start({.role = role,
               .features = {registerVehicleArchiveFeature},
               .routes = {RouteDef::page(QStringLiteral("/start"), archiveEchoPage),
                          RouteDef::page(QStringLiteral("/vehicle-archive/list"), archiveEchoPage),
                          RouteDef::page(QStringLiteral("/ledger/maintenance"), archiveEchoPage),
                          testsupport::pageRoute<ArchiveFormPage>(QStringLiteral("/vehicle-archive/add")),
                          testsupport::pageRoute<ArchiveFormPage>(QStringLiteral("/vehicle-archive/edit/:plateNumber"),
                                                                  QStringLiteral("vehicle-archive-edit")),
                          testsupport::pageRoute<ArchiveDetailPage>(QStringLiteral("/vehicle-archive/detail/:plateNumber"),
                                                                    QStringLiteral("vehicle-archive-detail"))},
               .size = size,
               .now = QDateTime(QDate(2025, 3, 3), QTime(10, 0)),
               .user = {.id = 3, .phone = QStringLiteral("13800000003")}});
    }
    // The pictures stay until the pages that read them are gone.
    ~ArchiveWorld() { stop(); }

    // GET of one record answers `record` (a JSON object), or the raw response given.
    void serveRecord(const QString& plate, const QByteArray& record)
    {
        server.on("GET", QStringLiteral("/api/vehicle-archives/") + plate, FakeResponse::json(archiveWorldOk(record)));
    }
    // Takes a ready response, for answers that do not fit the success envelope.
    void serveRecord(const QString& plate, FakeResponse response)
    {
        server.on("GET", QStringLiteral("/api/vehicle-archives/") + plate, std::move(response));
    }

    OverlayEntry* top() const { return topEntry(); }
    QString lastSnack() const { return snacks.isEmpty() ? QString() : snacks.last(); }
    // A JPEG file to pick from disk.
    QString picture(const QString& name, int width = 400)
    {
        // The height is half the width: 400 gives a 400 x 200 picture.
        QImage image(width, width / 2, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = QDir(pictures.path()).filePath(name);
        image.save(path, "JPEG");
        return path;
    }
};
