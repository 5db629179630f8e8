/*
 * Checks the User and UserBinding models as plain values, without a server or a sign-in. One table
 * sets a role code on a User and lists by name the role tests and permission rules that hold, so a
 * right given or lost by mistake fails its row. The other tables read JSON through fromJson and
 * compare the result, or expect a FormatError. Writing is checked as well, down to the order of
 * the keys, since toJson must give text that reads back as the same user.
 */
#include "support/test_main.h"

#include "core/app_error.h"
#include "models/user.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

namespace {

// Every role test and permission rule by name, so a table row can list the ones that hold.
const QList<QPair<QString, bool (User::*)() const>>& predicates()
{
    // Holds names with pointers to const member functions and is built once, on the first call. A
    // predicate added to User is not tested until it is listed here, and its name must match the
    // one used in the rows.
    static const QList<QPair<QString, bool (User::*)() const>> list{
        {"isDriver", &User::isDriver},
        {"isRepairShop", &User::isRepairShop},
        {"isLeader", &User::isLeader},
        {"isOps", &User::isOps},
        {"isDeptLeader", &User::isDeptLeader},
        {"isSafetyOfficer", &User::isSafetyOfficer},
        {"isDispatcher", &User::isDispatcher},
        {"isApplicant", &User::isApplicant},
        {"isAdmin", &User::isAdmin},
        {"canApprove", &User::canApprove},
        {"canManageVehicles", &User::canManageVehicles},
        {"canViewPhotoHistory", &User::canViewPhotoHistory},
        {"canManageRepairShops", &User::canManageRepairShops},
        {"canResolveWarning", &User::canResolveWarning},
        {"canManageHazards", &User::canManageHazards},
        {"canManageMachinery", &User::canManageMachinery},
        {"canEndAnyMachineryUse", &User::canEndAnyMachineryUse},
        {"canManageLedger", &User::canManageLedger},
    };
    return list;
}

// The eight rules that admin, ops and dept_leader share. canEndAnyMachineryUse is left out
// because, of these three, only admin holds it; adding it here would break the other two rows.
const QStringList allRules{"canApprove",          "canManageVehicles", "canViewPhotoHistory",
                           "canManageRepairShops", "canResolveWarning", "canManageHazards",
                           "canManageMachinery", "canManageLedger"};

User userFrom(const char* json) { return User::fromJson(jr::parse(QByteArray(json))); }

} // namespace

// The "_data" slots fill the tables for the slots they are named after; the other two tests have a
// single case each.
class UserTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rolesAndRules_data();
    void rolesAndRules();
    void roleTableOrder();
    void readsFields_data();
    void readsFields();
    void rejectsMalformed_data();
    void rejectsMalformed();
    void writesNineKeysInOrder();
    void readsBindings_data();
    void readsBindings();
};

void UserTest::rolesAndRules_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("holds");
    // isAdmin plus the eight shared rules makes nine names. The ops row uses the list too, because
    // isAdmin also holds for ops.
    const QStringList admin = QStringList{"isAdmin"} + allRules;
    QTest::newRow("driver") << "driver" << "驾驶员" << QStringList{"isDriver"};
    QTest::newRow("repair_shop") << "repair_shop" << "修理厂" << QStringList{"isRepairShop"};
    QTest::newRow("leader") << "leader" << "科级审批"
                            << QStringList{"isLeader", "canApprove", "canViewPhotoHistory",
                                           "canManageRepairShops", "canManageLedger"};
    QTest::newRow("admin") << "admin" << "管理员" << admin + QStringList{"canEndAnyMachineryUse"};
    QTest::newRow("dept_leader") << "dept_leader" << "处室领导"
                                 << QStringList{"isDeptLeader"} + allRules;
    // Ops passes isAdmin and still may not end any machinery use, so that rule cannot simply rest
    // on isAdmin.
    QTest::newRow("ops") << "ops" << "运维" << QStringList{"isOps"} + admin;
    QTest::newRow("safety_officer")
        << "safety_officer" << "安全员"
        << QStringList{"isSafetyOfficer", "canViewPhotoHistory", "canResolveWarning",
                       "canManageHazards"};
    // The dispatcher may end any machinery use but has no right to repair shops, hazards or the
    // ledger.
    QTest::newRow("dispatcher") << "dispatcher" << "车辆调度员"
                                << QStringList{"isDispatcher",         "canApprove",
                                               "canManageVehicles",    "canViewPhotoHistory",
                                               "canResolveWarning",    "canManageMachinery",
                                               "canEndAnyMachineryUse"};
    QTest::newRow("applicant") << "applicant" << "工程机械申请" << QStringList{"isApplicant"};
    // A known code with a label of its own but no role test and no permission, unlike the unknown
    // code below, whose label is the code itself.
    QTest::newRow("external_repair") << "external_repair" << "外部车辆报修" << QStringList{};
    QTest::newRow("unknown code shown as itself") << "fleet_boss" << "fleet_boss" << QStringList{};
    QTest::newRow("empty role") << "" << "" << QStringList{};
    // Codes are compared exactly: "Admin" is an unknown role, gets no rights and is shown as it
    // was sent.
    QTest::newRow("case matters") << "Admin" << "Admin" << QStringList{};
}

void UserTest::rolesAndRules()
{
    QFETCH(QString, role);
    QFETCH(QString, label);
    QFETCH(QStringList, holds);
    // Only the role is set and the other fields keep their defaults, so each result has to follow
    // from the role alone.
    User u;
    u.role = role;
    QCOMPARE(u.roleLabel(), label);
    QStringList got;
    for (const auto& [name, fn] : predicates()) {
        if ((u.*fn)())
            got << name;
    }
    // The rows list names in a different order from predicates(), so both lists are sorted first.
    // The comparison then fails on a missing name as well as on an extra one.
    got.sort();
    holds.sort();
    QCOMPARE(got, holds);
}

void UserTest::roleTableOrder()
{
    QStringList codes;
    for (const RoleInfo& r : User::roles())
        codes << r.code;
    // Fixes the order of the role table as well as its content: a new role, or one that is moved,
    // has to be entered here too.
    QCOMPARE(codes, (QStringList{"driver", "repair_shop", "leader", "admin", "dept_leader", "ops",
                                 "safety_officer", "dispatcher", "applicant", "external_repair"}));
}

// expected: the user's toJson after reading.
void UserTest::readsFields_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("expected");
    // The unknown key "extra" is dropped on reading. Status 0 is a real value and must not be
    // replaced by the default of 1.
    QTest::newRow("full") << R"({"id": 7, "name": "张三", "phone": "138", "role": "driver",
        "repair_shop_id": 3, "department_id": 4, "dept_name": "运输科", "shop_name": "一厂",
        "status": 0, "extra": true})"
                          << R"({"id":7,"name":"张三","phone":"138","role":"driver",)"
                             R"("repair_shop_id":3,"department_id":4,"dept_name":"运输科",)"
                             R"("shop_name":"一厂","status":0})";
    // Absent texts become empty strings, while absent ids and the department and shop names stay
    // without a value and are written as null.
    QTest::newRow("only id: defaults, status 1")
        << R"({"id": 1})"
        << R"({"id":1,"name":"","phone":"","role":"","repair_shop_id":null,)"
           R"("department_id":null,"dept_name":null,"shop_name":null,"status":1})";
    QTest::newRow("nulls count as absent")
        << R"({"id": 1, "name": null, "role": null, "repair_shop_id": null, "status": null})"
        << R"({"id":1,"name":"","phone":"","role":"","repair_shop_id":null,)"
           R"("department_id":null,"dept_name":null,"shop_name":null,"status":1})";
    // The fraction is cut off, not rounded: 9.9 gives 9, and -2.7 gives -2 where rounding down
    // would give -3.
    QTest::newRow("reals truncate toward zero")
        << R"({"id": 9.9, "repair_shop_id": 5.0, "department_id": -2.7, "status": 2.5})"
        << R"({"id":9,"name":"","phone":"","role":"","repair_shop_id":5,)"
           R"("department_id":-2,"dept_name":null,"shop_name":null,"status":2})";
}

void UserTest::readsFields()
{
    QFETCH(QString, json);
    QFETCH(QString, expected);
    const User u = User::fromJson(jr::parse(json.toUtf8()));
    // The comparison is on the written text, so key order and the explicit nulls count, not just
    // the values.
    QCOMPARE(QString::fromUtf8(jr::dump(u.toJson())), expected);
    // What toJson writes reads back as the same user.
    QCOMPARE(User::fromJson(u.toJson()), u);
}

void UserTest::rejectsMalformed_data()
{
    QTest::addColumn<QString>("json");
    QTest::newRow("id missing") << R"({"name": "a"})";
    // Null counts as absent here too, but id has no default, so the user is rejected; a null name
    // would become an empty string.
    QTest::newRow("id null") << R"({"id": null})";
    QTest::newRow("id as text") << R"({"id": "7"})";
    QTest::newRow("name as number") << R"({"id": 1, "name": 5})";
    // A phone sent as a number is refused and not turned into text. A field with a default may be
    // absent, but if present it must have the right type.
    QTest::newRow("phone as number") << R"({"id": 1, "phone": 13800000000})";
    QTest::newRow("role as list") << R"({"id": 1, "role": ["admin"]})";
    QTest::newRow("repair_shop_id as text") << R"({"id": 1, "repair_shop_id": "3"})";
    QTest::newRow("dept_name as number") << R"({"id": 1, "dept_name": 3})";
    QTest::newRow("status as text") << R"({"id": 1, "status": "1"})";
    // true is not read as 1; a bool is no integer for this field.
    QTest::newRow("status as bool") << R"({"id": 1, "status": true})";
    // 1e300 is valid JSON but fits no integer type. It has to be refused before any conversion,
    // since converting an out-of-range real to an integer is undefined in C++.
    QTest::newRow("id beyond any integer") << R"({"id": 1e300})";
    QTest::newRow("not an object") << R"([1])";
}

void UserTest::rejectsMalformed()
{
    QFETCH(QString, json);
    // Each text in the table is valid JSON, so it is the content that has to be refused. The macro
    // passes only if a FormatError, or a type derived from it, is thrown.
    QVERIFY_THROWS_EXCEPTION(FormatError, User::fromJson(jr::parse(json.toUtf8())));
}

void UserTest::writesNineKeysInOrder()
{
    // The input has its keys in another order and leaves most of them out, so neither the order
    // nor the number of keys written can come from the input.
    const User u = userFrom(R"({"role": "ops", "id": 2, "shop_name": "修理一厂"})");
    const Json j = u.toJson();
    QStringList keys;
    for (auto it = j.begin(); it != j.end(); ++it)
        keys << QString::fromStdString(it.key());
    // The expected order is not alphabetical, so Json has to be a type that keeps the order of
    // insertion; a JSON type that sorts its keys would fail here.
    QCOMPARE(keys, (QStringList{"id", "name", "phone", "role", "repair_shop_id", "department_id",
                                "dept_name", "shop_name", "status"}));
    // An absent name is written as null and not left out. Reading a missing key through a const
    // Json would be undefined, which the key comparison above rules out by ending the test first.
    QVERIFY(j["dept_name"].is_null());
    QCOMPARE(j["shop_name"].get<std::string>(), std::string("修理一厂"));
}

// expected: "id|plate|type" (type "-" when none) or "throws"
void UserTest::readsBindings_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("expected");
    QTest::newRow("full") << R"({"id": 3, "vehicle_id": 9, "plate_number": "晋A12345",
                                 "vehicle_type": "挖掘机"})"
                          << "3|晋A12345|挖掘机";
    // Whole numbers written as reals are accepted for both ids, so 3.0 reads as 3.
    QTest::newRow("type absent") << R"({"id": 3.0, "vehicle_id": 9.0, "plate_number": "晋A"})"
                                 << "3|晋A|-";
    QTest::newRow("type null") << R"({"id": 3, "vehicle_id": 9, "plate_number": "晋A",
                                      "vehicle_type": null})"
                               << "3|晋A|-";
    QTest::newRow("id missing") << R"({"vehicle_id": 9, "plate_number": "晋A"})" << "throws";
    // vehicle_id does not show in the expected text, so this row and the next are what prove that
    // it is required and must be a number.
    QTest::newRow("vehicle_id missing") << R"({"id": 3, "plate_number": "晋A"})" << "throws";
    QTest::newRow("vehicle_id as text") << R"({"id": 3, "vehicle_id": "9", "plate_number": "晋A"})"
                                        << "throws";
    QTest::newRow("plate missing") << R"({"id": 3, "vehicle_id": 9})" << "throws";
    QTest::newRow("plate as number") << R"({"id": 3, "vehicle_id": 9, "plate_number": 12})"
                                     << "throws";
    // The type may be absent or null, but a value of the wrong kind still rejects the whole
    // binding.
    QTest::newRow("type as number") << R"({"id": 3, "vehicle_id": 9, "plate_number": "晋A",
                                           "vehicle_type": 1})"
                                    << "throws";
}

void UserTest::readsBindings()
{
    QFETCH(QString, json);
    QFETCH(QString, expected);
    QString got;
    // Only FormatError becomes "throws". Any other exception leaves the test function and counts
    // as a failure, so a row cannot pass on the wrong kind of error.
    try {
        const UserBinding b = UserBinding::fromJson(jr::parse(json.toUtf8()));
        got = QString::number(b.id) + '|' + b.plateNumber + '|' + b.vehicleType.value_or("-");
    } catch (const FormatError&) {
        got = "throws";
    }
    QCOMPARE(got, expected);
}

// The test class is declared in a .cpp file, so the code moc generates for its Q_OBJECT has to be
// included below, after the class.
VARDELO_TEST_MAIN(UserTest)
#include "user_test.moc"
