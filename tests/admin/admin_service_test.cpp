/*
 * Runs AdminService against a fake server and checks both directions: the request that goes out
 * and the value or error that comes back. Tables name an operation as text, and two coroutines
 * translate that name into a service call and reduce its result to text, so one test body can
 * serve many methods. For a given route the tests install an answer, run the call, inspect the
 * outcome, then install the next answer and call again. The last test covers failures below the
 * level of the server's JSON answer.
 */
#include "support/test_main.h"

#include "repair/repair_helpers.h"
#include "services/admin_service.h"
#include "support/service_world.h"

#include <nlohmann/json.hpp>

using namespace repairtest;

namespace {

// Works for any record with a numeric id. The ids stay in list order, so a comparison also notices
// reordered, lost or repeated entries.
template<class T>
QString adminIds(const QList<T>& list)
{
    QStringList ids;
    for (const T& r : list)
        ids << QString::number(r.id);
    return ids.join(',');
}

// The configuration is walked as a sequence of pairs, so the text shows the order of the keys as
// well as their values.
QString configText(const AdminConfig& config)
{
    QStringList out;
    for (const auto& [key, value] : config)
        out << key + '=' + value;
    return out.join('|');
}

// Each read by name, its result summed up as text. The service must outlive the task.
QCoro::Task<QString> invokeAdminRead(AdminService& service, QString op)
{
    // The results are stored in a named local before they are summed up. The total number of
    // vehicles is enough here, since the point is that the data reached the record.
    if (op == "dashboard") {
        const AdminDashboard d = co_await service.getDashboard();
        co_return QString::number(d.totalVehicles);
    }
    if (op == "users") {
        const auto list = co_await service.getUsers(std::nullopt, std::nullopt);
        co_return adminIds(list);
    }
    // The keyword is an optional that holds an empty text, which differs from nullopt: this call
    // sends keyword= with nothing after it, whereas the plain users call sends no query.
    if (op == "usersEmptyKeyword") {
        const auto list = co_await service.getUsers(std::nullopt, QString());
        co_return adminIds(list);
    }
    // The space and the Chinese characters make this call show that the keyword survives URL
    // encoding; the test compares the decoded query.
    if (op == "usersRoleKeyword") {
        const auto list = co_await service.getUsers(QStringLiteral("repair_shop"), QStringLiteral("王 五"));
        co_return adminIds(list);
    }
    // Uses the same path as getUsers. What sets it apart is the fixed role=driver in the query.
    if (op == "drivers") {
        const auto list = co_await service.getDriverList();
        co_return adminIds(list);
    }
    if (op == "shops") {
        const auto list = co_await service.getRepairShops();
        co_return adminIds(list);
    }
    if (op == "backups") {
        const auto list = co_await service.getBackupList();
        QStringList names;
        for (const DbBackup& b : list)
            names << b.name;
        co_return names.join(',');
    }
    if (op == "config") {
        const AdminConfig config = co_await service.getConfig();
        co_return configText(config);
    }
    // Three variants share one call and differ only in how the filter is filled. With exportNone
    // it stays as constructed, and no query may be sent.
    if (op == "exportNone" || op == "exportAll" || op == "exportEmpty") {
        ExportFilter f;
        // Sets every parameter that the expected query lists, so a dropped, renamed or reordered
        // one shows up in the comparison.
        if (op == "exportAll") {
            f.dateFrom = "2025-03-01";
            f.dateTo = "2025-03-31";
            f.repairShopId = 2;
            f.departmentId = 4;
            f.status = "approved";
            f.plateKeyword = "蒙K";
            f.vehicleType = "挖掘机";
            f.driverKeyword = "张";
        } else if (op == "exportEmpty") {
            // These texts are set but empty, and they are not treated alike. The expected query
            // keeps date_from= and status=, but leaves out the plate, vehicle type and driver
            // filters.
            f.dateFrom = "";
            f.status = "";
            f.plateKeyword = "";
            f.vehicleType = "";
            f.driverKeyword = "";
        }
        const auto list = co_await service.getExportOrders(f);
        QStringList numbers;
        for (const ExportOrder& o : list)
            numbers << o.orderNo;
        co_return numbers.join(',');
    }
    // The cost report has its own filter type, with deptType where the export has a status. It
    // also sends driver_keyword before vehicle_type, the reverse of the export's order.
    if (op == "costAll" || op == "costEmpty") {
        CostFilter f;
        if (op == "costAll") {
            f.dateFrom = "2025-03-01";
            f.dateTo = "2025-03-31";
            f.repairShopId = 2;
            f.departmentId = 4;
            f.deptType = "external";
            f.plateKeyword = "蒙K";
            f.driverKeyword = "张";
            f.vehicleType = "挖掘机";
        } else {
            // Here date_to= and dept_type= are still sent when empty, while the two keywords and
            // the vehicle type are dropped.
            f.dateTo = "";
            f.deptType = "";
            f.plateKeyword = "";
            f.driverKeyword = "";
            f.vehicleType = "";
        }
        const CostReport r = co_await service.getCostReport(f);
        // Combines a value from the item list with one from the summary: one item and a count of 3
        // give 1:3.
        co_return QStringLiteral("%1:%2").arg(r.items.size()).arg(r.summary.count);
    }
    if (op == "departments") {
        const auto list = co_await service.getDepartments();
        co_return adminIds(list);
    }
    if (op == "vehicles") {
        const auto list = co_await service.getVehicles();
        co_return adminIds(list);
    }
    // A name that matches no branch ends the program. Without this, control would run off the end
    // of a coroutine that has to return a text.
    qFatal("unknown read");
}

// Each change by name. Arguments are named locals: GCC 12 mishandles temporaries made inside
// a co_await expression.
QCoro::Task<QString> invokeAdminChange(AdminService& service, QString op)
{
    // The name none is a default constructed QString. The expected bodies show that it is sent as
    // an empty text and not as null.
    const QString zhang = QStringLiteral("张三"), li = QStringLiteral("李四"), shop = QStringLiteral("甲厂"),
                  wang = QStringLiteral("王五"), phone = QStringLiteral("139"), none;
    // Both ids are left out with nullopt. The keys must still appear in the body, with null as
    // their value.
    if (op == "addUser") {
        const QString role = QStringLiteral("driver");
        co_return co_await service.addUser(zhang, none, role, std::nullopt, std::nullopt);
    }
    // The counterpart of addUser with both ids present, which must go out as the JSON numbers 2
    // and 4.
    if (op == "addShopUser") {
        const QString role = QStringLiteral("repair_shop");
        const std::optional<qint64> shopId = 2, deptId = 4;
        co_return co_await service.addUser(li, phone, role, shopId, deptId);
    }
    if (op == "deleteUser")
        co_return co_await service.deleteUser(12);
    if (op == "addShop")
        co_return co_await service.addRepairShop(shop, wang, none, none);
    if (op == "updateShop") {
        const QString remark = QStringLiteral("周末休息");
        co_return co_await service.updateRepairShop(3, shop, wang, phone, remark);
    }
    if (op == "deleteShop")
        co_return co_await service.deleteRepairShop(3);
    // The old password has a blank on either side on purpose. The expected body keeps both blanks,
    // so trimming the input on the way would fail the row.
    if (op == "password") {
        const QString oldPwd = QStringLiteral(" old "), newPwd = QStringLiteral("new");
        co_return co_await service.changePassword(oldPwd, newPwd);
    }
    if (op == "backup")
        co_return co_await service.backupDb();
    // The keys are added in reverse alphabetical order, so a body that sorted them would not
    // match. The values are texts even where they look like a number or a flag.
    if (op == "saveConfig") {
        AdminConfig config;
        config.append({QStringLiteral("z_key"), QStringLiteral("1")});
        config.append({QStringLiteral("a_key"), QStringLiteral("true")});
        co_return co_await service.saveConfig(config);
    }
    // The driver's id comes first and the vehicle's second. Two different numbers are used so that
    // a swap would be noticed.
    if (op == "bind")
        co_return co_await service.bindDriver(7, 9);
    qFatal("unknown change");
}

} // namespace

// Qt Test treats the private slots as test functions. A slot whose name ends in _data is not a
// test of its own but fills the table for the slot it is named after.
class AdminServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reads_data();
    void reads();
    void wrongShapeFailsWithTheMethodsText_data();
    void wrongShapeFailsWithTheMethodsText();
    void configValuesAsText();
    void changes_data();
    void changes();
    void postsNeverQueuedAndClientFailuresPassThrough();
};

void AdminServiceTest::reads_data()
{
    QTest::addColumn<QString>("op");
    // Given without the /api prefix, which the tests add when they register the route.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query"); // as sent, decoded, in order; empty: no query at all
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("nullResult"); // for an answer without data; "format": a failure
    QTest::addColumn<QString>("fallback");
    const QByteArray users = R"([{"id":1,"role":"driver"},{"id":2}])";
    const QByteArray orders = R"([{"order_no":"WX1"},{"order_no":"WX2"}])";
    const QByteArray report = R"({"items":[{"source":"内部"}],"summary":{"count":3}})";
    // Takes plain literals and converts them in one place, which keeps the table short. The
    // columns that can hold Chinese text are decoded explicitly as UTF-8. The first argument is
    // the row's name and the second the operation passed to invokeAdminRead.
    auto row = [](const char* name, const char* op, const char* path, const char* query, const QByteArray& data,
                  const char* result, const char* nullResult, const char* fallback) {
        QTest::newRow(name) << QString(op) << QString(path) << QString::fromUtf8(query) << data
                            << QString::fromUtf8(result) << QString::fromUtf8(nullResult)
                            << QString::fromUtf8(fallback);
    };
    // A dashboard has to be an object, so an answer without data is a format failure. The list
    // reads below take the same answer as an empty list, and their nullResult is an empty text.
    row("dashboard", "dashboard", "/admin/dashboard", "", R"({"totalVehicles":12})", "12", "format", "获取仪表盘失败");
    row("users, no filter", "users", "/admin/users", "", users, "1,2", "", "获取用户列表失败");
    row("users, empty keyword", "usersEmptyKeyword", "/admin/users", "keyword=", users, "1,2", "", "获取用户列表失败");
    row("users, role and keyword", "usersRoleKeyword", "/admin/users", "role=repair_shop&keyword=王 五", users, "1,2",
        "", "获取用户列表失败");
    row("driver list", "drivers", "/admin/users", "role=driver", users, "1,2", "", "获取用户列表失败");
    row("repair shops", "shops", "/admin/repair-shops", "", R"([{"id":3,"name":"甲厂"}])", "3", "", "获取修理厂列表失败");
    row("backups", "backups", "/admin/backup-list", "", R"([{"name":"a.sql","size":"1 KB"}])", "a.sql", "",
        "获取备份列表失败");
    // The answer has b before a, and the result must keep it that way.
    row("config", "config", "/admin/config", "", R"({"b":"x","a":"y"})", "b=x|a=y", "", "获取配置失败");
    row("export, no filter", "exportNone", "/admin/export-orders", "", orders, "WX1,WX2", "", "查询失败");
    // The order of the parameters is part of the expectation, since the query is compared as one
    // text.
    row("export, every filter", "exportAll", "/admin/export-orders",
        "date_from=2025-03-01&date_to=2025-03-31&repair_shop_id=2&department_id=4&status=approved"
        "&plate_keyword=蒙K&vehicle_type=挖掘机&driver_keyword=张",
        orders, "WX1,WX2", "", "查询失败");
    row("export, empty texts", "exportEmpty", "/admin/export-orders", "date_from=&status=", orders, "WX1,WX2", "",
        "查询失败");
    // Like the dashboard, the report must be an object and fails when the answer has no data.
    row("cost, every filter", "costAll", "/admin/cost-report",
        "date_from=2025-03-01&date_to=2025-03-31&repair_shop_id=2&department_id=4&dept_type=external"
        "&plate_keyword=蒙K&driver_keyword=张&vehicle_type=挖掘机",
        report, "1:3", "format", "查询失败");
    row("cost, empty texts", "costEmpty", "/admin/cost-report", "date_to=&dept_type=", report, "1:3", "format",
        "查询失败");
    row("departments", "departments", "/admin/departments", "", R"([{"id":4,"name":"运输处"}])", "4", "",
        "获取部门列表失败");
    row("vehicles", "vehicles", "/vehicles", "", R"([{"id":9,"plate_number":"蒙K1"}])", "9", "", "获取车辆列表失败");
}

void AdminServiceTest::reads()
{
    QFETCH(QString, op);
    QFETCH(QString, path);
    QFETCH(QString, query);
    QFETCH(QByteArray, data);
    QFETCH(QString, result);
    QFETCH(QString, nullResult);
    QFETCH(QString, fallback);
    testsupport::ServiceFixture<AdminService> f;
    const QString route = "/api" + path;

    // The row's data is pasted into the usual envelope with code 200.
    f.server.on("GET", route, FakeResponse::json(R"({"code":200,"data":)" + data + "}"));
    auto out = run(invokeAdminRead(f.service, op));
    // QVERIFY2 leaves the function when it fails, so the value below is dereferenced only when
    // there is no error. The value_or call avoids reading an empty optional while the message is
    // built.
    QVERIFY2(!out.error, qPrintable(out.error.value_or(QString())));
    QCOMPARE(*out.value, result);
    const QList<FakeRequest> sent = f.server.requests("GET", route);
    // Exactly one request may have been sent. The list is read here, before the later calls add
    // more requests to the same route.
    QCOMPARE(sent.size(), 1);
    // With no parameters even a bare question mark at the end of the target counts as wrong.
    if (query.isEmpty())
        QVERIFY2(!sent[0].target.contains('?'), sent[0].target.constData());
    else
        QCOMPARE(sent[0].query.toString(QUrl::FullyDecoded), query);

    // 202 is success too; no data is empty, or fails where an object is required.
    f.server.on("GET", route, FakeResponse::json(R"({"code":202})"));
    out = run(invokeAdminRead(f.service, op));
    // The marker format stands for the rows that need an object. They must report a format error
    // and carry the method's own text, not a parser's message.
    if (nullResult == "format") {
        QVERIFY(out.formatError);
        QCOMPARE(out.error, std::optional<QString>(fallback));
    } else {
        QVERIFY2(!out.error, qPrintable(out.error.value_or(QString())));
        QCOMPARE(*out.value, nullResult);
    }

    // Refusals: the server's msg, or the method's own text.
    f.server.on("GET", route, FakeResponse::json(R"({"code":403,"msg":"无权查看"})"));
    // A message from the server takes precedence over the method's own text.
    QCOMPARE(run(invokeAdminRead(f.service, op)).error, std::optional<QString>("无权查看"));
    f.server.on("GET", route, FakeResponse::json(R"({"code":500,"msg":""})"));
    // An empty message counts as none, so the user gets the method's text and not a blank error.
    QCOMPARE(run(invokeAdminRead(f.service, op)).error, std::optional<QString>(fallback));
}

void AdminServiceTest::wrongShapeFailsWithTheMethodsText_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("text");
    QTest::newRow("dashboard a list") << "dashboard" << "/admin/dashboard" << QByteArray("[]") << "获取仪表盘失败";
    QTest::newRow("users an object") << "users" << "/admin/users" << QByteArray(R"({"list":[]})") << "获取用户列表失败";
    // The first element is valid and the second is a bare number. The whole read must fail, and
    // must not return the one good user.
    QTest::newRow("user element a number") << "users" << "/admin/users" << QByteArray(R"([{"id":1},2])")
                                           << "获取用户列表失败";
    // Goes through getDriverList, which reports a bad shape with the same text as getUsers.
    QTest::newRow("user without id") << "drivers" << "/admin/users" << QByteArray(R"([{"name":"张三"}])")
                                     << "获取用户列表失败";
    QTest::newRow("backup size a number") << "backups" << "/admin/backup-list"
                                          << QByteArray(R"([{"name":"a","size":12}])") << "获取备份列表失败";
    QTest::newRow("config a list") << "config" << "/admin/config" << QByteArray(R"(["a"])") << "获取配置失败";
    // The fault sits three levels down, in the count of one shop. It still has to surface as the
    // report's own failure text.
    QTest::newRow("cost entry count a real") << "costAll" << "/admin/cost-report"
                                             << QByteArray(R"({"summary":{"byShop":{"A":{"count":3.0}}}})")
                                             << "查询失败";
    QTest::newRow("export a text") << "exportNone" << "/admin/export-orders" << QByteArray(R"("x")") << "查询失败";
    // An empty object is not taken for an empty list.
    QTest::newRow("departments an object") << "departments" << "/admin/departments" << QByteArray("{}")
                                           << "获取部门列表失败";
}

void AdminServiceTest::wrongShapeFailsWithTheMethodsText()
{
    QFETCH(QString, op);
    QFETCH(QString, path);
    QFETCH(QByteArray, data);
    QFETCH(QString, text);
    testsupport::ServiceFixture<AdminService> f;
    f.server.on("GET", "/api" + path, FakeResponse::json(R"({"code":200,"data":)" + data + "}"));
    const auto out = run(invokeAdminRead(f.service, op));
    // The text alone would not prove the cause, because a refusal with an empty message produces
    // the same text. The flag shows that the shape of the data was the reason.
    QVERIFY(out.formatError);
    QCOMPARE(out.error, std::optional<QString>(text));
}

void AdminServiceTest::configValuesAsText()
{
    testsupport::ServiceFixture<AdminService> f;
    // One value for each JSON type, including a real with a zero fraction and a nested list and
    // object with blanks inside.
    f.server.on("GET", "/api/admin/config",
                FakeResponse::json(R"({"code":200,"data":{"weather_lat":8.5,"max_days":26,"enabled":true,"gone":null,
                  "whole":3.0,"name":"矿区","list":[1, "a"],"obj":{"k": 2}}})"));
    const auto out = run(invokeAdminRead(f.service, "config"));
    QVERIFY2(!out.error, qPrintable(out.error.value_or(QString())));
    // Texts appear without quotes; other values appear as compact JSON. So 3.0 keeps its fraction,
    // null becomes the word null, and the blanks inside the list and the object disappear. The
    // keys stay in the order of the answer.
    QCOMPARE(*out.value, QString(R"(weather_lat=8.5|max_days=26|enabled=true|gone=null|whole=3.0|name=矿区|list=[1,"a"]|obj={"k":2})"));
}

// Each row describes a full exchange: the operation for invokeAdminChange, the request it must
// produce, and the texts used when the server sends no message.
void AdminServiceTest::changes_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body"); // empty: none
    QTest::addColumn<QString>("success");
    QTest::addColumn<QString>("failure");
    auto row = [](const char* name, const char* op, const char* method, const char* path, const char* body,
                  const char* success, const char* failure) {
        QTest::newRow(name) << QString(op) << QByteArray(method) << QString(path) << QByteArray(body)
                            << QString::fromUtf8(success) << QString::fromUtf8(failure);
    };
    row("add user without ids", "addUser", "POST", "/admin/users/add",
        R"({"name":"张三","phone":"","role":"driver","repair_shop_id":null,"department_id":null})", "添加成功",
        "添加失败");
    row("add shop user", "addShopUser", "POST", "/admin/users/add",
        R"({"name":"李四","phone":"139","role":"repair_shop","repair_shop_id":2,"department_id":4})", "添加成功",
        "添加失败");
    // The user's id travels in the path, and the request has no body.
    row("delete user", "deleteUser", "DELETE", "/admin/users/12", "", "已删除", "删除失败");
    row("add shop", "addShop", "POST", "/admin/repair-shops/add",
        R"({"name":"甲厂","contact_person":"王五","contact_phone":"","remark":""})", "添加成功", "添加失败");
    // Adding a shop uses POST on a path ending in add, but updating uses PUT with the id in the
    // path. The body has the same four keys in both cases.
    row("update shop", "updateShop", "PUT", "/admin/repair-shops/3",
        R"({"name":"甲厂","contact_person":"王五","contact_phone":"139","remark":"周末休息"})", "已更新", "更新失败");
    row("delete shop", "deleteShop", "DELETE", "/admin/repair-shops/3", "", "已删除", "删除失败");
    row("change password", "password", "POST", "/admin/change-password", R"({"old_pwd":" old ","new_pwd":"new"})",
        "密码修改成功", "修改失败");
    row("backup", "backup", "POST", "/admin/backup-db", "", "备份成功", "备份失败");
    // The pairs are wrapped in an object under the key config and do not stand at the top level.
    row("save config", "saveConfig", "POST", "/admin/config/save", R"({"config":{"z_key":"1","a_key":"true"}})",
        "保存成功", "保存失败");
    row("bind driver", "bind", "POST", "/admin/vehicles/bind", R"({"driver_id":7,"vehicle_id":9})", "绑定成功",
        "绑定失败");
}

void AdminServiceTest::changes()
{
    QFETCH(QString, op);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QString, success);
    QFETCH(QString, failure);
    testsupport::ServiceFixture<AdminService> f;
    const QString route = "/api" + path;

    // Exactly this request, keys in this order and of these JSON types; 202 without msg is
    // success with the method's own text.
    f.server.on(method, route, FakeResponse::json(R"({"code":202})"));
    auto out = run(invokeAdminChange(f.service, op));
    // Code 202 counts as success, just like 200, so no error may be set.
    QVERIFY2(!out.error, qPrintable(out.error.value_or(QString())));
    QCOMPARE(*out.value, success);
    const auto sent = f.server.requests(method, route);
    // Counted before the later answers are tried, because those calls reach the same route again.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(canonical(sent[0].body), canonical(body));
    // The key is checked for POST rows only, so nothing is asserted about it for the PUT and
    // DELETE rows.
    if (method == "POST")
        QVERIFY(!sent[0].header("Idempotency-Key").isEmpty());

    f.server.on(method, route, FakeResponse::json(R"({"code":200,"msg":"操作完成"})"));
    // Each new answer for the route takes the place of the previous one. A message sent with a
    // success replaces the method's own success text.
    QCOMPARE(run(invokeAdminChange(f.service, op)).value, std::optional<QString>("操作完成"));
    f.server.on(method, route, FakeResponse::json(R"({"code":409,"msg":"有工单关联"})"));
    // A refusal's message is passed on as it is, so the user learns the reason, here that work
    // orders are still linked.
    QCOMPARE(run(invokeAdminChange(f.service, op)).error, std::optional<QString>("有工单关联"));
    f.server.on(method, route, FakeResponse::json(R"({"code":400,"msg":""})", 400));
    // With an empty message the failure text of the row is used, also when the response itself
    // carries status 400.
    QCOMPARE(run(invokeAdminChange(f.service, op)).error, std::optional<QString>(failure));
}

void AdminServiceTest::postsNeverQueuedAndClientFailuresPassThrough()
{
    testsupport::ServiceFixture<AdminService> f;
    QueueSink sink; // would take any submission of a signed-in user
    // The sink has to be in place before the first call, otherwise its count of zero would prove
    // nothing.
    f.http().setOfflineSink(&sink);
    f.server.on("POST", "/api/admin/users/add", FakeResponse::drop());
    f.server.on("POST", "/api/admin/vehicles/bind", FakeResponse::drop());
    f.server.on("GET", "/api/admin/repair-shops", FakeResponse::text("<html>busy</html>", 502));
    // Two POST operations stand for the changes. Their connection is dropped, so no JSON answer
    // ever arrives.
    for (const char* op : {"addUser", "bind"}) {
        // Uses outcomeOf and not run, because the type of the exception matters here and not just
        // its text.
        const auto out = testsupport::outcomeOf(invokeAdminChange(f.service, op));
        QVERIFY2(exceptionAs<TransportError>(out.error), op);
    }
    // Checked after both failures: neither change may have been put aside for sending later. The
    // caller sees the error at once instead.
    QCOMPARE(sink.queued, 0);
    // A read can fail the same way. The answer is an HTML page with status 502, which is a
    // transport failure and not a JSON answer of the wrong shape.
    const auto read = testsupport::outcomeOf(f.service.getRepairShops());
    QVERIFY(exceptionAs<TransportError>(read.error));
    // The method's own text is kept for refusals and bad data. A transport failure must keep its
    // own message and not be covered by that text.
    QVERIFY(errorText(read.error) != "获取修理厂列表失败");
}

VARDELO_TEST_MAIN(AdminServiceTest)
#include "admin_service_test.moc"
