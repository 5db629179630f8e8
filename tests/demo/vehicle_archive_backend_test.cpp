// The demo backend's vehicle archive read and changed through the program's own service: the
// records parse, the filters and choices agree, a plate with a slash is found, changes are
// refused to roles that do not manage vehicles, and the export is a workbook.
#include "support/test_main.h"

#include "demo/backend_helpers.h"

#include "core/app_error.h"
#include "services/download_service.h"
#include "services/file_saver_io.h"
#include "services/vehicle_archive_service.h"
#include "utils/json_read.h"

#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <nlohmann/json.hpp>

namespace {

// The failure's text of a change; empty once it succeeded.
QString archiveDemoChange(QCoro::Task<void> task)
{
    // The task is moved into the helper, which runs it to its end and hands back the error instead
    // of throwing. A test can then compare a refusal's text directly, and compare with an empty
    // string for success.
    auto out = testsupport::outcomeOf(std::move(task));
    return out.error ? errorText(out.error) : QString();
}

} // namespace

class VehicleArchiveDemoBackendTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsParseAndFilter();
    void changesKeptAndRefused();
};

void VehicleArchiveDemoBackendTest::readsParseAndFilter()
{
    DemoBackendEnv env;
    QVERIFY(!env.signIn("driver").isEmpty());
    VehicleArchiveService service(env.http());
    const auto all = demoRead(service.getList());
    QVERIFY(all && all->size() >= 6);
    // Each flag stays set once one record meets its condition, and a single record may set
    // several. Together they require the demo data to cover all four cases.
    bool alerting = false, overdue = false, slash = false, noVehicle = false;
    for (const VehicleArchive& a : *all) {
        alerting = alerting || (a.useHoursMaintenance() && a.needsMaintenanceAlert());
        overdue = overdue || a.dateStatus() == u"保养过期";
        slash = slash || a.plateNumber.contains('/');
        noVehicle = noVehicle || a.vehicleId == 0;
    }
    QVERIFY(alerting && overdue && slash && noVehicle);

    const auto departments = demoRead(service.getDepartments());
    const auto types = demoRead(service.getVehicleTypes());
    QVERIFY(departments && departments->size() >= 2);
    QVERIFY(types && types->size() >= 4);
    // Not empty shows the filter matched something, and fewer than all shows it left something
    // out; the loop then checks each row's department.
    const auto one = demoRead(service.getList(departments->first(), std::nullopt));
    QVERIFY(one && !one->isEmpty() && one->size() < all->size());
    for (const VehicleArchive& a : *one)
        QCOMPARE(a.department, std::optional<QString>(departments->first()));

    // Looks each record up by its own plate, the one with a slash included. Comparing ids shows
    // that the plate reached the backend whole and led back to the same record.
    for (const VehicleArchive& a : *all) {
        const auto detail = demoRead(service.getDetail(a.plateNumber));
        QVERIFY(detail && detail->has_value());
        QCOMPARE((*detail)->id, a.id);
    }
    // The outer optional tells whether the read succeeded, the inner one whether there is a
    // record. An unknown plate is a successful read with nothing inside.
    QVERIFY(!demoRead(service.getDetail(QStringLiteral("没有这辆")))->has_value());

    // The photos the records name are served as uploaded images.
    int photos = 0;
    // The photos are fetched with a plain network manager and not through the program's client, so
    // the request carries no sign-in.
    QNetworkAccessManager network;
    for (const VehicleArchive& a : *all)
        for (const QString& path : a.photos) {
            QNetworkReply* reply = network.get(QNetworkRequest(QUrl(env.server.origin() + path)));
            QVERIFY(env.server.waitFor([reply] { return reply->isFinished(); }));
            // Decoding the bytes is the real check: an error answer with a JSON or text body also
            // finishes the reply but gives a null image.
            QVERIFY2(!QImage::fromData(reply->readAll()).isNull(), qPrintable(path));
            delete reply;
            ++photos;
        }
    QVERIFY(photos >= 3);

    // The export of a filter: a workbook of the filtered rows.
    QTemporaryDir downloads;
    // The export ends in the file saver, so one writing into a temporary directory is installed
    // before the download starts. The directory outlives the reading of the file below.
    env.ctx->fileSaver().init(std::make_unique<DesktopFileSaver>(nullptr, downloads.path()));
    Json body = Json::object();
    body["department"] = jr::utf8(departments->first());
    QString error;
    const auto path = demoRead(env.ctx->downloads().downloadXlsx(QStringLiteral("/vehicle-archives/export-xlsx"),
                                                                         body, QStringLiteral("车辆档案明细.xlsx"), false),
                                      &error);
    QVERIFY2(path, qPrintable(error));
    QFile saved(*path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    // A workbook is a zip archive, which begins with this signature. The two checks after it
    // search the raw bytes: entry names are plain in a zip, but the department's text is found
    // only while the sheet is stored uncompressed.
    QVERIFY(bytes.startsWith("PK\x03\x04"));
    QVERIFY(bytes.contains("xl/worksheets/sheet1.xml"));
    QVERIFY(bytes.contains(departments->first().toUtf8()));
}

void VehicleArchiveDemoBackendTest::changesKeptAndRefused()
{
    DemoBackendEnv env;
    QVERIFY(!env.signIn("driver").isEmpty());
    VehicleArchiveService service(env.http());
    Json record = Json::object();
    record["plate_number"] = "演Z/新-01";
    record["department"] = "运输一队";
    QCOMPARE(archiveDemoChange(service.create(record)), QString("无权添加车辆档案"));

    QVERIFY(!env.signIn("dispatcher").isEmpty());
    // The same record the driver was refused. Success here also shows that the refused attempt
    // stored nothing, since a plate already present is rejected, as the repeat below shows.
    QCOMPARE(archiveDemoChange(service.create(record)), QString());
    const auto created = demoRead(service.getDetail(QStringLiteral("演Z/新-01")));
    QVERIFY(created && created->has_value());
    QCOMPARE(archiveDemoChange(service.create(record)), QString("内部编号已存在"));

    // The argument of update picks the record and the body holds just the fields to change, here
    // the model.
    Json change = Json::object();
    change["model"] = "新型号";
    QCOMPARE(archiveDemoChange(service.update(QStringLiteral("演Z/新-01"), change)), QString());
    const auto updated = demoRead(service.getDetail(QStringLiteral("演Z/新-01")));
    QCOMPARE((*updated)->model, std::optional<QString>("新型号"));
    QCOMPARE(archiveDemoChange(service.update(QStringLiteral("没有这辆"), change)), QString("车辆档案不存在"));

    // A new plate renames the record; the plate of another record is refused.
    change["plate_number"] = "演Z/新-02";
    // The argument is still the old plate and the body carries the new one. Afterwards the old
    // plate finds nothing and the new one finds the record with its changed model.
    QCOMPARE(archiveDemoChange(service.update(QStringLiteral("演Z/新-01"), change)), QString());
    QVERIFY(!demoRead(service.getDetail(QStringLiteral("演Z/新-01")))->has_value());
    QCOMPARE((*demoRead(service.getDetail(QStringLiteral("演Z/新-02"))))->model, std::optional<QString>("新型号"));
    // This plate belongs to a record of the demo data. The record being changed must now be
    // addressed by its new plate, as the old one is gone.
    change["plate_number"] = "演A·00001";
    QCOMPARE(archiveDemoChange(service.update(QStringLiteral("演Z/新-02"), change)), QString("内部编号已存在"));
}

VARDELO_TEST_MAIN(VehicleArchiveDemoBackendTest)
#include "vehicle_archive_backend_test.moc"
