// The demo backend's administration data read and changed through the program's own service:
// every read parses into its records, and the changes stay for the next read.
#include "support/test_main.h"

#include "demo/backend_helpers.h"

#include "core/app_error.h"
#include "services/admin_service.h"
#include "services/download_service.h"
#include "services/file_saver_io.h"
#include "utils/json_read.h"

#include <QDate>
#include <QFile>
#include <QSet>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

// Drives a service call to its outcome and hands back its value; a failed call gives an empty
// optional, so a test for a refusal is just a negated read. The error text is written only on
// failure and only if the caller passed a string, so a reused string keeps its earlier text after
// a success.
template<class T>
std::optional<T> adminDemoRead(QCoro::Task<T> task, QString* error = nullptr)
{
    auto out = testsupport::outcomeOf(std::move(task));
    if (out.error && error)
        *error = errorText(out.error);
    return out.value;
}

// Keeps the order of the reply, so comparing with a literal list checks names, count and order at
// once.
QStringList adminDemoNames(const QList<AdminUser>& users)
{
    QStringList out;
    for (const AdminUser& u : users)
        out << u.name;
    return out;
}

} // namespace

// Each slot builds its own DemoBackendEnv and signs in before it calls the service.
class AdminDemoBackendTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyReadParses();
    void usersAddedFilteredAndDeleted();
    void shopsChangedAndRefused();
    void settingsBackupsAndPassword();
    void exportsNarrowByTheirFilters();
};

// Changes nothing, so the exact counts here are those the demo starts with. Beyond parsing, it
// holds figures from one read against another: the dashboard against the order list, the cost
// summary against its items.
void AdminDemoBackendTest::everyReadParses()
{
    // Declared before the service, so it is destroyed after the service that works through its
    // http().
    DemoBackendEnv env;
    QVERIFY(!env.signIn("admin").isEmpty());
    AdminService service(env.http());
    const auto dash = adminDemoRead(service.getDashboard());
    // A failed QVERIFY returns from the slot, so the later uses of dash are reached only when it
    // holds a value.
    QVERIFY(dash && dash->totalVehicles > 0 && dash->monthlyCost > 0);
    const auto users = adminDemoRead(service.getUsers(std::nullopt, std::nullopt));
    QVERIFY(users && users->size() >= 10);
    const auto drivers = adminDemoRead(service.getDriverList());
    QVERIFY(drivers && !drivers->isEmpty());
    QStringList driverNames;
    for (const AdminUser& d : *drivers) {
        QCOMPARE(d.role, QString("driver"));
        driverNames << d.name;
    }
    // The crews' drivers are listed although they never sign in.
    QCOMPARE(driverNames, (QStringList{"演示驾驶员", "演示驾驶员二", "李师傅", "赵师傅", "赵铁柱"}));
    // A failed read turns into an empty list here and so fails the size check.
    QVERIFY(adminDemoRead(service.getRepairShops()).value_or(QList<RepairShop>()).size() >= 2);
    QCOMPARE(adminDemoRead(service.getBackupList()).value_or(QList<DbBackup>()).size(), 2);
    const auto config = adminDemoRead(service.getConfig());
    QVERIFY(config && config->size() >= 3);
    QVERIFY(adminDemoRead(service.getDepartments()).value_or(QList<Department>()).size() >= 2);
    const auto orders = adminDemoRead(service.getExportOrders(ExportFilter{}));
    QVERIFY(orders && !orders->isEmpty());
    ExportFilter pending;
    pending.status = "pending_approval";
    const auto pendingOrders = adminDemoRead(service.getExportOrders(pending));
    // Strictly fewer than all orders: a backend that ignored the status would return the full list
    // and fail.
    QVERIFY(pendingOrders && !pendingOrders->isEmpty() && pendingOrders->size() < orders->size());
    // The dashboard counts the same orders.
    QCOMPARE(dash->pendingApprovalCount, qint64(pendingOrders->size()));
    QVERIFY(dash->repairingCount > 0);
    // This month's reports: an order's number carries its report's day.
    const QString month = QDate::currentDate().toString(QStringLiteral("yyyyMM"));
    // Characters 2 to 7 of the number are its year and month: two leading characters followed by
    // 20250307 give 202503. The cast is there because QCOMPARE wants the same type on both sides.
    QCOMPARE(dash->monthCount, qint64(std::count_if(orders->begin(), orders->end(), [&month](const ExportOrder& o) {
                 return o.orderNo.mid(2, 6) == month;
             })));
    const auto report = adminDemoRead(service.getCostReport(CostFilter{}));
    QVERIFY(report && !report->items.isEmpty());
    QCOMPARE(report->summary.count, qint64(report->items.size()));
    QVERIFY(!report->summary.byShop.isEmpty() && !report->summary.byDept.isEmpty());
    QVERIFY(adminDemoRead(service.getVehicles()).has_value());
}

void AdminDemoBackendTest::usersAddedFilteredAndDeleted()
{
    DemoBackendEnv env;
    QVERIFY(!env.signIn("admin").isEmpty());
    AdminService service(env.http());
    // The last argument is the department's id; the read below must turn it into that department's
    // name.
    const auto added = adminDemoRead(service.addUser("新驾驶员", "13911112222", "driver", std::nullopt, 2));
    QCOMPARE(added, std::optional<QString>("添加成功"));
    QString error;
    // Another name with the same phone number: the number alone makes it a duplicate.
    QVERIFY(!adminDemoRead(service.addUser("重复", "13911112222", "driver", std::nullopt, std::nullopt), &error));
    QCOMPARE(error, QString("手机号已存在"));

    // Searches by part of the name together with the role. The comparison of names also proves
    // there is exactly one match before at(0) is used.
    const auto found = adminDemoRead(service.getUsers(QString("driver"), QString("新驾驶")));
    QVERIFY(found);
    QCOMPARE(adminDemoNames(*found), QStringList{"新驾驶员"});
    QCOMPARE(found->at(0).deptName, std::optional<QString>("演示机修车间"));

    QVERIFY(adminDemoRead(service.deleteUser(found->at(0).id)));
    // The fallback holds one blank user on purpose: with an empty one, a failed read would pass
    // for "nobody found".
    QVERIFY(adminDemoRead(service.getUsers(std::nullopt, QString("新驾驶"))).value_or(QList<AdminUser>{AdminUser{}}).isEmpty());
    // The signed-in account cannot delete itself.
    QVERIFY(!adminDemoRead(service.deleteUser(6), &error));
    QVERIFY(!error.isEmpty());
}

void AdminDemoBackendTest::shopsChangedAndRefused()
{
    DemoBackendEnv env;
    // Signed in as leader rather than admin: the shop calls must work for this account too.
    QVERIFY(!env.signIn("leader").isEmpty());
    AdminService service(env.http());
    QVERIFY(adminDemoRead(service.addRepairShop("演示修理厂三", "孙八", "13700000000", "")));
    auto shops = adminDemoRead(service.getRepairShops()).value_or(QList<RepairShop>());
    QCOMPARE(shops.last().name, QString("演示修理厂三"));
    QCOMPARE(shops.last().contactPerson, QString("孙八"));
    // The new shop is expected at the end of the list, which is where its id comes from.
    const qint64 id = shops.last().id;
    QVERIFY(adminDemoRead(service.updateRepairShop(id, "演示修理厂三", "孙八", "13700000001", "夜班")));
    shops = adminDemoRead(service.getRepairShops()).value_or(QList<RepairShop>());
    QCOMPARE(shops.last().remark, std::optional<QString>("夜班"));
    QVERIFY(adminDemoRead(service.deleteRepairShop(id)));
    // A shop that orders and accounts name stays.
    QString error;
    QVERIFY(!adminDemoRead(service.deleteRepairShop(1), &error));
    QVERIFY(error.contains("不能删除"));
    // The list was last read with the new shop still in it. If it held 3, deleting the new one
    // leaves 2, and the refused deletion must leave those 2 alone.
    QCOMPARE(adminDemoRead(service.getRepairShops()).value_or(QList<RepairShop>()).size(), shops.size() - 1);
}

void AdminDemoBackendTest::settingsBackupsAndPassword()
{
    DemoBackendEnv env;
    QVERIFY(!env.signIn("admin").isEmpty());
    AdminService service(env.http());
    AdminConfig change;
    change.append({QStringLiteral("maintenance_remind_days"), QStringLiteral("10")});
    QVERIFY(adminDemoRead(service.saveConfig(change)));
    const auto config = adminDemoRead(service.getConfig()).value_or(AdminConfig());
    // Looks for the whole pair, so the key with an earlier value does not count.
    QVERIFY(config.contains(QPair<QString, QString>("maintenance_remind_days", "10")));
    QVERIFY(adminDemoRead(service.backupDb()));
    QCOMPARE(adminDemoRead(service.getBackupList()).value_or(QList<DbBackup>()).size(), 3);
    // Like the server, the demo keeps the newest seven, each under a name of its own.
    for (int i = 0; i < 6; ++i)
        QVERIFY(adminDemoRead(service.backupDb()));
    const QList<DbBackup> kept = adminDemoRead(service.getBackupList()).value_or(QList<DbBackup>());
    // Two at the start, one above and six in the loop make 9, cut to 7.
    QCOMPARE(kept.size(), 7);
    QSet<QString> names;
    for (const DbBackup& b : kept)
        names << b.name;
    // The set merges equal names, so seven entries mean that backups made in quick succession did
    // not share one.
    QCOMPARE(names.size(), 7);
    QVERIFY(!names.contains("vardelo_20261213_020000.sql.gz"));
    QString error;
    // The refused attempt must leave the old password in force, as the next call still gives it.
    QVERIFY(!adminDemoRead(service.changePassword("wrong", "newpass1"), &error));
    QCOMPARE(error, QString("原密码错误"));
    QCOMPARE(adminDemoRead(service.changePassword("demo123", "newpass1")), std::optional<QString>("密码修改成功"));
}

// May stand before the last slot's body, since the class already declares it.
VARDELO_TEST_MAIN(AdminDemoBackendTest)
// The export page's department filter, and both spreadsheets built from the rows the same
// filters read, whether they come as a query or as a posted body.
void AdminDemoBackendTest::exportsNarrowByTheirFilters()
{
    DemoBackendEnv env;
    QVERIFY(!env.signIn("admin").isEmpty());
    AdminService service(env.http());
    const auto departments = adminDemoRead(service.getDepartments());
    QVERIFY(departments && departments->size() >= 2);
    const auto all = adminDemoRead(service.getExportOrders(ExportFilter{}));
    QVERIFY(all && !all->isEmpty());
    QStringList orderDepartments;
    for (const Department& d : *departments) {
        ExportFilter f;
        f.departmentId = d.id;
        const auto orders = adminDemoRead(service.getExportOrders(f));
        QVERIFY(orders);
        // An order without a department compares as an empty name and fails.
        for (const ExportOrder& o : *orders)
            QCOMPARE(o.deptName.value_or(QString()), d.name);
        if (!orders->isEmpty())
            orderDepartments << d.name;
    }
    // A department may have no orders, but if none had any, the loop above would have compared
    // nothing.
    QVERIFY(!orderDepartments.isEmpty());

    ExportFilter repairing;
    repairing.status = "repairing";
    const auto chosen = adminDemoRead(service.getExportOrders(repairing));
    // Needs orders both inside and outside the filter, so that the workbook check below has rows
    // to find and rows to miss.
    QVERIFY(chosen && !chosen->isEmpty() && chosen->size() < all->size());
    QTemporaryDir downloads;
    // Has to come before the first download, so that the workbooks land in the temporary folder,
    // which is removed with its contents at the end.
    env.ctx->fileSaver().init(std::make_unique<DesktopFileSaver>(nullptr, downloads.path()));
    // Returns the raw bytes of the saved workbook. After a failed download the file is never
    // opened, so the result is empty and the caller's check of the leading bytes fails.
    const auto sheetOf = [&](const QString& path, const Json& body) {
        QString error;
        const auto saved = demoRead(env.ctx->downloads().downloadXlsx(path, body, QStringLiteral("导出.xlsx"), false), &error);
        QFile file(saved.value_or(QString()));
        if (!saved || !file.open(QIODevice::ReadOnly))
            qWarning() << "no workbook:" << error;
        return file.readAll();
    };
    Json body = Json::object();
    body["status"] = "repairing";
    const QByteArray orders = sheetOf(QStringLiteral("/admin/export-orders-xlsx"), body);
    // The zip signature. The text searches below work on the raw bytes, so they mean something
    // only while the sheet is stored uncompressed in the archive.
    QVERIFY(orders.startsWith("PK\x03\x04"));
    for (const ExportOrder& o : *all)
        QCOMPARE(orders.contains(o.orderNo.toUtf8()), o.status == u"repairing");
    // The labels and figures of the page: the status as it is named there, labour and work
    // hours as one "人工工时费", amounts as number cells.
    const auto numberCell = [](double v) { return "<c><v>" + QByteArray::number(v, 'g', 15) + "</v></c>"; };
    // The enclosing tags matter: the shorter label is also the tail of the longer one and would
    // otherwise be found inside it.
    QVERIFY(orders.contains(QStringLiteral("<t>人工工时费</t>").toUtf8())
            && !orders.contains(QStringLiteral("<t>工时费</t>").toUtf8()));
    QVERIFY(orders.contains(QStringLiteral("维修中").toUtf8()) && !orders.contains(">repairing<"));
    for (const ExportOrder& o : *chosen) {
        QVERIFY(orders.contains(numberCell(o.quoteAmount)));
        // Labour 300 and hours 150.5 must appear as one cell of 450.5. Fifteen digits hide the
        // rounding of a sum: 0.1 + 0.2 is written 0.3.
        QVERIFY(orders.contains(numberCell(o.laborCost + o.hoursCost)));
    }

    const auto report = adminDemoRead(service.getCostReport(CostFilter{}));
    QVERIFY(report && !report->items.isEmpty());
    // An empty body sets no filter, so the first item of the unfiltered report must be in the
    // sheet.
    const QByteArray cost = sheetOf(QStringLiteral("/admin/export-cost-xlsx"), Json::object());
    QVERIFY(cost.contains(report->items.first().vehicleName.toUtf8()));
    QVERIFY(cost.contains(numberCell(report->items.first().quoteAmount)));
    // Starts afresh, so that the status from the order export is not sent along.
    body = Json::object();
    body["dept_type"] = "external";
    body["repair_shop_id"] = 1;
    const QByteArray external = sheetOf(QStringLiteral("/admin/export-cost-xlsx"), body);
    QVERIFY(external.startsWith("PK\x03\x04"));
    // Relies on the first item's vehicle having no row for shop 1. The signature check before it
    // keeps an empty result from passing here.
    QVERIFY(!external.contains(report->items.first().vehicleName.toUtf8()));
}

#include "admin_backend_test.moc"
