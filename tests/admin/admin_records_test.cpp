/*
 * Checks how the admin record types read JSON by reducing each record to one line of text and
 * comparing it with an expected line. A test takes its rows from the matching _data slot, builds
 * the record inside a lambda and hands that to adminRecordOutcome, which turns a FormatError into
 * the word fail. Accepted and refused input can therefore share one result column. The rows pin
 * down which fields are required, which fall back to a default and which wrong JSON types are
 * refused.
 */
#include "support/test_main.h"

#include "core/app_error.h"
#include "models/admin.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

namespace {

// A record summed up as text, or "fail" when the read refuses it.
template<class Read>
QString adminRecordOutcome(Read read)
{
    // The read has to run inside this try, so callers pass a lambda and not a finished record.
    // Exceptions of other types are not caught here and do not count as a refusal.
    try {
        return read();
    } catch (const FormatError&) {
        return QStringLiteral("fail");
    }
}

// The quotes keep a present but empty text apart from an absent one: the first gives two quote
// marks, the second gives none without quotes.
QString optText(const std::optional<QString>& v)
{
    return v ? '"' + *v + '"' : QStringLiteral("none");
}

// Joins the fields with bars in a fixed order, so an empty field still shows as two adjacent bars.
// A user with only id 1 and default values reads 1||||none|none|1| with nothing after the last
// bar.
QString userSummary(const AdminUser& u)
{
    // The arg calls fill the lowest remaining marker, so their order must follow the numbering.
    // The call with five texts fills %2 to %6 in one pass.
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
        .arg(u.id)
        .arg(u.name, u.phone, u.role, optText(u.deptName), optText(u.shopName))
        .arg(u.status)
        .arg(u.createdAt);
}

// Keeps the groups in list order, which lets a row check that order too. A group A with count 2
// and total 100 becomes A(2,100); an empty list gives an empty text, hence expectations such as
// "shops ;".
QString groupsSummary(const QList<CostGroupSummary>& groups)
{
    QStringList out;
    for (const CostGroupSummary& g : groups)
        out << QStringLiteral("%1(%2,%3)").arg(g.name).arg(g.count).arg(g.totalAmount);
    return out.join(' ');
}

} // namespace

class AdminRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void users_data();
    void users();
    void shops_data();
    void shops();
    void dashboard_data();
    void dashboard();
    void backupsDepartmentsExportRows_data();
    void backupsDepartmentsExportRows();
    void costReport_data();
    void costReport();
};

// Qt Test runs this before users() and then calls that test once per row. The result column uses
// the layout of userSummary, or the word fail.
void AdminRecordsTest::users_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("result");
    QTest::newRow("full") << QByteArray(R"({"id":3,"name":"张三","phone":"138","role":"driver","dept_name":"运输处",
        "shop_name":null,"status":1,"created_at":"2025-03-01 08:00:00","repair_shop_id":null,"department_id":2})")
                          << R"(3|张三|138|driver|"运输处"|none|1|2025-03-01 08:00:00)";
    // Status becomes 0 for the text "0" and for the integer 0. The other values tried below, and a
    // missing status, give 1.
    QTest::newRow("status text 0") << QByteArray(R"({"id":1,"status":"0"})") << "1||||none|none|0|";
    QTest::newRow("status integer 0") << QByteArray(R"({"id":1,"status":0})") << "1||||none|none|0|";
    QTest::newRow("status other text") << QByteArray(R"({"id":1,"status":"abc"})") << "1||||none|none|1|";
    QTest::newRow("status real") << QByteArray(R"({"id":1,"status":1.0})") << "1||||none|none|1|";
    // The JSON type counts and not just the value: 0.0 is a real, so it gives 1 although it equals
    // zero. The flag false in the next row gives 1 for the same reason.
    QTest::newRow("status real 0") << QByteArray(R"({"id":1,"status":0.0})") << "1||||none|none|1|";
    QTest::newRow("status flag") << QByteArray(R"({"id":1,"status":false})") << "1||||none|none|1|";
    QTest::newRow("status null") << QByteArray(R"({"id":1,"status":null})") << "1||||none|none|1|";
    // An empty department name is a value of its own and must not collapse into none.
    QTest::newRow("empty dept kept") << QByteArray(R"({"id":1,"dept_name":"","shop_name":"甲厂"})")
                                     << R"(1||||""|"甲厂"|1|)";
    // A real id is cut towards zero, not rounded: 7.9 becomes 7.
    QTest::newRow("id real truncated") << QByteArray(R"({"id":7.9})") << "7||||none|none|1|";
    // The id is the one field these rows show to be required. Without it, or with the text "3" in
    // its place, the read fails and no default is used.
    QTest::newRow("no id") << QByteArray(R"({"name":"张三"})") << "fail";
    QTest::newRow("id a text") << QByteArray(R"({"id":"3"})") << "fail";
    // A text field may be missing, but a number in its place is refused and not converted. The
    // next row shows the same for an optional text.
    QTest::newRow("name a number") << QByteArray(R"({"id":3,"name":5})") << "fail";
    QTest::newRow("dept a number") << QByteArray(R"({"id":3,"dept_name":5})") << "fail";
    QTest::newRow("not an object") << QByteArray(R"([3])") << "fail";
}

void AdminRecordsTest::users()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, result);
    // The lambda parses and reads in one go, so the outcome covers both steps.
    QCOMPARE(adminRecordOutcome([&] { return userSummary(AdminUser::fromJson(jr::parse(json))); }), result);
    // One bad user fails the whole list.
    const QByteArray list = "[{\"id\":99}," + json + "]";
    // The row's user comes second, behind a valid user with id 99, so index 1 picks it out. For a
    // refused row listFromJson throws before at(1) is reached, and the same result column serves
    // both comparisons.
    const QString listResult = adminRecordOutcome([&] {
        const QList<AdminUser> users = AdminUser::listFromJson(jr::parse(list));
        return userSummary(users.at(1));
    });
    QCOMPARE(listResult, result);
}

void AdminRecordsTest::shops_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("result");
    QTest::newRow("full") << QByteArray(R"({"id":2,"name":"甲厂","contact_person":"王","contact_phone":"139",
        "remark":"备注","status":"0"})") << R"(2|甲厂|王|139|"备注"|0)";
    // Contact fields are plain texts, so empty and missing look alike in the result. The remark is
    // optional, so null reads as none, while the row below keeps an empty remark. The missing
    // status falls back to 1.
    QTest::newRow("empty contact, null remark") << QByteArray(R"({"id":2,"name":"乙厂","contact_person":"","remark":null})")
                                                << "2|乙厂|||none|1";
    QTest::newRow("empty remark kept") << QByteArray(R"({"id":2,"remark":""})") << R"(2||||""|1)";
    // A phone sent as the number 139 is refused, even though its digits would make a usable text.
    QTest::newRow("phone a number") << QByteArray(R"({"id":2,"contact_phone":139})") << "fail";
    QTest::newRow("no id") << QByteArray(R"({"name":"甲厂"})") << "fail";
}

void AdminRecordsTest::shops()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, result);
    // Same layout idea as userSummary, built in place because no other test needs it. Only the
    // remark goes through optText.
    QCOMPARE(adminRecordOutcome([&] {
                 const RepairShop s = RepairShop::fromJson(jr::parse(json));
                 return QStringLiteral("%1|%2|%3|%4|%5|%6")
                     .arg(s.id)
                     .arg(s.name, s.contactPerson, s.contactPhone, optText(s.remark))
                     .arg(s.status);
             }),
             result);
}

void AdminRecordsTest::dashboard_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("result");
    // 12.7 vehicles are cut to 12, and the cost is printed with two decimals, so 1234 becomes
    // 1234.00. The keys repairStats and maintSoon are not part of the summary and must not disturb
    // the read.
    QTest::newRow("all ten") << QByteArray(R"({"totalVehicles":12.7,"normalVehicles":9,"repairingCount":2,
        "pendingApprovalCount":3,"pendingDeptApprovalCount":4,"monthCount":5,"monthlyCost":1234,"hazardOverdue":6,
        "partsLowStock":7,"pendingAssessmentCount":8,"repairStats":{"approved":1},"maintSoon":2})")
                             << "12 9 2 3 4 5 1234.00 6 7 8";
    // No dashboard field is required: missing, null and unknown keys leave zeros. The outer value
    // must still be an object, as the last row shows with an empty list.
    QTest::newRow("empty") << QByteArray("{}") << "0 0 0 0 0 0 0.00 0 0 0";
    QTest::newRow("unknown keys only") << QByteArray(R"({"pending":1})") << "0 0 0 0 0 0 0.00 0 0 0";
    QTest::newRow("nulls") << QByteArray(R"({"totalVehicles":null,"monthlyCost":null})") << "0 0 0 0 0 0 0.00 0 0 0";
    QTest::newRow("cost a real") << QByteArray(R"({"monthlyCost":88.25})") << "0 0 0 0 0 0 88.25 0 0 0";
    // A null counter becomes 0, but a counter sent as text is refused even when it holds digits.
    QTest::newRow("count a text") << QByteArray(R"({"hazardOverdue":"6"})") << "fail";
    QTest::newRow("a list") << QByteArray("[]") << "fail";
}

void AdminRecordsTest::dashboard()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, result);
    QCOMPARE(adminRecordOutcome([&] {
                 const AdminDashboard d = AdminDashboard::fromJson(jr::parse(json));
                 // QString::arg reads two-digit markers, so %10 is the tenth value and not %1
                 // followed by a zero.
                 return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10")
                     .arg(d.totalVehicles)
                     .arg(d.normalVehicles)
                     .arg(d.repairingCount)
                     .arg(d.pendingApprovalCount)
                     .arg(d.pendingDeptApprovalCount)
                     .arg(d.monthCount)
                     .arg(d.monthlyCost, 0, 'f', 2)
                     .arg(d.hazardOverdue)
                     .arg(d.partsLowStock)
                     .arg(d.pendingAssessmentCount);
             }),
             result);
}

void AdminRecordsTest::backupsDepartmentsExportRows_data()
{
    // Names the record type that reads the row, so three small types can share one test.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("result");
    QTest::newRow("backup") << "backup" << QByteArray(R"({"name":"db_20250301.sql","size":"1.2 MB","mtime":"2025-03-01 02:00"})")
                            << "db_20250301.sql|1.2 MB|2025-03-01 02:00";
    QTest::newRow("backup without size") << "backup" << QByteArray(R"({"name":"a.sql"})") << "a.sql||";
    // The size is a text for display. The number 1024 is refused, while a missing size in the row
    // above reads as empty.
    QTest::newRow("backup numeric size") << "backup" << QByteArray(R"({"name":"a.sql","size":1024})") << "fail";
    QTest::newRow("department") << "dept" << QByteArray(R"({"id":4.0,"name":"运输处"})") << "4|运输处";
    QTest::newRow("department without id") << "dept" << QByteArray(R"({"name":"运输处"})") << "fail";
    // The status is compared through statusLabel(), so the code pending_approval appears as its
    // Chinese label. A null labor cost counts as 0, and a null vehicle type stays none.
    QTest::newRow("export row") << "order"
                                << QByteArray(R"({"order_no":"WX1","plate_number":"蒙K1","vehicle_type":null,
        "driver_name":"张三","status":"pending_approval","quote_amount":100,"parts_cost":60.5,"labor_cost":null,
        "hours_cost":9,"report_date":"2025-03-01"})")
                                << "WX1|蒙K1|none|\"张三\"|待审批|100|60.5|0|9";
    // A status without a known label comes back unchanged, so the reader sees the raw code and not
    // an empty cell.
    QTest::newRow("export row, unknown status") << "order" << QByteArray(R"({"status":"repaired"})")
                                                << "||none|none|repaired|0|0|0|0";
    QTest::newRow("export row, amount a text") << "order" << QByteArray(R"({"quote_amount":"100"})") << "fail";
}

void AdminRecordsTest::backupsDepartmentsExportRows()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, json);
    QFETCH(QString, result);
    // Parsed outside the outcome lambda, so fail in these rows can only come from the record's own
    // fromJson.
    const Json j = jr::parse(json);
    // The return type is spelled out so that the branches agree whatever type their + expressions
    // have.
    const QString got = adminRecordOutcome([&]() -> QString {
        if (kind == "backup") {
            const DbBackup b = DbBackup::fromJson(j);
            return b.name + '|' + b.size + '|' + b.mtime;
        }
        if (kind == "dept") {
            const Department d = Department::fromJson(j);
            return QString::number(d.id) + '|' + d.name;
        }
        // Reached for any kind other than backup and dept, so a mistyped kind would be read as an
        // export order.
        const ExportOrder o = ExportOrder::fromJson(j);
        return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
            .arg(o.orderNo, o.plateNumber, optText(o.vehicleType), optText(o.driverName), o.statusLabel())
            .arg(o.quoteAmount)
            .arg(o.partsCost)
            .arg(o.laborCost)
            .arg(o.hoursCost);
    });
    QCOMPARE(got, result);
}

void AdminRecordsTest::costReport_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("result");
    // B stands before A in the answer and must stay there; sorting the keys would give A first. B
    // has no count and shows 0, and the missing byDept gives an empty list.
    QTest::newRow("shops in answer order")
        << QByteArray(R"({"items":[{"source":"内部","vehicle_name":"蒙K1","quote_amount":10}],
            "summary":{"totalAmount":150.5,"count":3.0,"byShop":{"B":{"totalAmount":50.5},"A":{"count":2,"totalAmount":100}}}})")
        << "items 1 内部/蒙K1/10; total 150.5 count 3; shops B(0,50.5) A(2,100); depts ";
    QTest::newRow("part example") << QByteArray(R"({"summary":{"byShop":{"A":{"count":2,"totalAmount":100},"B":{"totalAmount":50.5}},
            "byDept":{"运输处":{"count":1,"totalAmount":7}}}})")
                                  << "items 0; total 0 count 0; shops A(2,100) B(0,50.5); depts 运输处(1,7)";
    QTest::newRow("no summary, null groups") << QByteArray(R"({"items":null,"summary":{"byShop":null,"byDept":null}})")
                                             << "items 0; total 0 count 0; shops ; depts ";
    // Counts inside a group are stricter than the summary's count: 3.0 is accepted there in the
    // first row but refused here.
    QTest::newRow("entry count a real") << QByteArray(R"({"summary":{"byShop":{"A":{"count":3.0}}}})") << "fail";
    // Null is treated like a missing count, so group A is kept with zeros.
    QTest::newRow("entry count null") << QByteArray(R"({"summary":{"byDept":{"A":{"count":null}}}})")
                                      << "items 0; total 0 count 0; shops ; depts A(0,0)";
    QTest::newRow("entry not an object") << QByteArray(R"({"summary":{"byShop":{"A":5}}})") << "fail";
    // Null groups are taken as empty, but a list in place of the object is refused even when it
    // has no entries. Items and summary are held to their own shapes in the same way below.
    QTest::newRow("groups a list") << QByteArray(R"({"summary":{"byShop":[]}})") << "fail";
    QTest::newRow("items an object") << QByteArray(R"({"items":{}})") << "fail";
    QTest::newRow("summary a list") << QByteArray(R"({"summary":[]})") << "fail";
    QTest::newRow("item name a number") << QByteArray(R"({"items":[{"vehicle_name":5}]})") << "fail";
}

void AdminRecordsTest::costReport()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, result);
    QCOMPARE(adminRecordOutcome([&] {
                 const CostReport r = CostReport::fromJson(jr::parse(json));
                 QString items = QStringLiteral("items %1").arg(r.items.size());
                 // Only the first item is spelled out, and the check keeps index 0 from being read
                 // on an empty list. The size printed before it covers the rest.
                 if (!r.items.isEmpty())
                     items += QStringLiteral(" %1/%2/%3")
                                  .arg(r.items[0].source, r.items[0].vehicleName)
                                  .arg(r.items[0].quoteAmount);
                 return QStringLiteral("%1; total %2 count %3; shops %4; depts %5")
                     .arg(items)
                     .arg(r.summary.totalAmount)
                     .arg(r.summary.count)
                     .arg(groupsSummary(r.summary.byShop), groupsSummary(r.summary.byDept));
             }),
             result);
}

// The class is declared in a source file, so its moc output has to be included after the full
// declaration.
VARDELO_TEST_MAIN(AdminRecordsTest)
#include "admin_records_test.moc"
