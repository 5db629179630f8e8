/*
 * Checks what getVehicles() makes of the server's answers. Each row gives an HTTP status and a
 * body, which a fake server returns for the vehicle list; the service then runs against it, and
 * idsOrError() folds the outcome into one text, either the ids or the error message. So success
 * and failure share one expected column.
 */
#include "support/test_main.h"

#include "core/app_error.h"
#include "services/vehicle_service.h"
#include "support/service_world.h"

#include <nlohmann/json.hpp>

namespace {

// The service is taken by value, so the coroutine keeps its own copy across the co_await. Only
// AppError is turned into text; another exception would pass on to the waiting caller.
QCoro::Task<QString> idsOrError(VehicleService service)
{
    try {
        const QList<Vehicle> list = co_await service.getVehicles();
        QStringList ids;
        for (const Vehicle& v : list)
            ids << QString::number(v.id);
        co_return QStringLiteral("ids:") + ids.join(QLatin1Char(','));
    } catch (const AppError& e) {
        co_return QStringLiteral("error:") + e.message();
    }
}

} // namespace

class VehicleServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void getVehicles_data();
    void getVehicles();
};

void VehicleServiceTest::getVehicles_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");
    // The ids are not sorted, and 5.5 is cut to 5.
    QTest::newRow("list in server order") << 200
        << QByteArray(R"({"code":200,"data":[{"id":9,"plate_number":"蒙K9"},{"id":2},{"id":5.5}]})")
        << "ids:9,2,5";
    QTest::newRow("code 202") << 200 << QByteArray(R"({"code":202,"data":[{"id":1}]})") << "ids:1";
    QTest::newRow("empty list") << 200 << QByteArray(R"({"code":200,"msg":"ok","data":[]})") << "ids:";
    QTest::newRow("refusal with msg") << 200 << QByteArray(R"({"code":403,"msg":"无权查看车辆"})")
                                      << "error:无权查看车辆";
    QTest::newRow("refusal without msg") << 200 << QByteArray(R"({"code":500})") << "error:获取车辆列表失败";
    // The envelope's msg is expected even under an HTTP error status, in place of a general HTTP
    // failure text.
    QTest::newRow("refusal as HTTP 400 envelope") << 400 << QByteArray(R"({"code":400,"msg":"参数错误"})")
                                                  << "error:参数错误";
    // A success code without a list is an error, not an empty list, and gives the same text as a
    // refusal without msg.
    QTest::newRow("success without data") << 200 << QByteArray(R"({"code":200})") << "error:获取车辆列表失败";
    QTest::newRow("success with null data") << 200 << QByteArray(R"({"code":200,"data":null})")
                                            << "error:获取车辆列表失败";
    QTest::newRow("data not a list") << 200 << QByteArray(R"({"code":200,"data":{"id":1}})")
                                     << "error:数据格式错误: 车辆列表应为列表";
    // One bad record fails the whole call; the good ones are not returned.
    QTest::newRow("one item without id") << 200 << QByteArray(R"({"code":200,"data":[{"id":1},{"plate_number":"x"}]})")
                                         << "error:数据格式错误: 缺少字段 id";
    QTest::newRow("one item wrongly typed") << 200
        << QByteArray(R"({"code":200,"data":[{"id":1},{"id":2,"hourly_rate":"80"}]})")
        << "error:数据格式错误: 字段 hourly_rate 应为数字";
}

void VehicleServiceTest::getVehicles()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    testsupport::ServiceWorld w;
    // The answer has to be registered before the request below is made.
    w.server.on("GET", "/api/vehicles", FakeResponse::json(body, status));

    QCOMPARE(QCoro::waitFor(idsOrError(VehicleService(w.http()))), expected);
    // Failing answers must not be retried either: one call, one request.
    QCOMPARE(w.server.count("GET", "/api/vehicles"), 1);
}

VARDELO_TEST_MAIN(VehicleServiceTest)
#include "vehicle_service_test.moc"
