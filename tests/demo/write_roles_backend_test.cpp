// Every write the demo backend answers, sent by each demo account: a role that the program
// offers the write to (its pages let the role in and show the button) is never refused, every
// other role gets the write's refusal. The records a write names are looked up in the demo
// data, so the shop's and the driver's own orders and the applicant's own applications are used.
#include "support/test_main.h"

#include "demo/backend_helpers.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <nlohmann/json.hpp>

namespace {

// The roles are separated by single spaces because the test splits on them. The set must equal the
// roles of the demo accounts, so a new account's role has to be added here too. The order is the
// order in which each write is sent.
const char* const kEveryRole = "driver repair_shop dispatcher leader dept_leader admin ops safety_officer applicant "
                               "external_repair";

// Holds one token for each role, so a request can go out as any account without signing in again
// between roles.
struct WriteRolesEnv : DemoBackendEnv {
    QHash<QString, QString> tokens; // role -> token

    WriteRolesEnv()
    {
        // A failed sign-in leaves an empty token in the table; the test checks for that before it
        // sends anything as the role.
        for (const DemoBackend::Account& a : backend->accounts())
            tokens.insert(a.role, signIn(a.role));
    }

    // Goes below the services, straight to the connection, so the caller sees both the HTTP status
    // and the code in the body. A request that gets no answer is logged and returns a default
    // Answer, and the test takes a status of 0 as a failure.
    HttpConnection::Answer send(const QString& role, const QByteArray& method, const QString& path,
                                const QByteArray& body)
    {
        HttpConnection::Request req;
        req.method = method;
        req.path = path;
        req.body = body;
        // Names the role's own token, since the account signed in last is not the one meant for
        // most requests.
        req.authorization = "Bearer " + tokens.value(role).toUtf8();
        auto out = testsupport::outcomeOf(http().sharedConnection().send(std::move(req)));
        if (!out.value)
            qWarning().noquote() << method << path << "as" << role << "failed:" << errorText(out.error);
        return out.value.value_or(HttpConnection::Answer());
    }
    // The data of a read as `role`.
    Json read(const QString& role, const QString& path)
    {
        // Parsing is told not to throw. A body that is not a JSON object, or has no "data", gives
        // null, which the look-ups below treat as having no records.
        const Json answer = Json::parse(send(role, "GET", path, {}).body.toStdString(), nullptr, false);
        return answer.is_object() ? answer.value("data", Json()) : Json();
    }
    qint64 userId(const QString& role) const { return backend->account(role).value_or(DemoBackend::Account()).userId; }

    // The record a placeholder of the table stands for; "" when the demo data has none.
    QString lookUp(const QString& name)
    {
        // Gives the id of the first record that `keep` accepts, as text ready to be put into a
        // path or body: id 7 becomes "7". Null, an empty list and no match all give an empty
        // string.
        auto first = [](const Json& list, const std::function<bool(const Json&)>& keep) -> QString {
            if (list.is_array())
                for (const Json& e : list)
                    if (keep(e))
                        return QString::number(e.value("id", qint64(0)));
            return {};
        };
        auto any = [](const Json&) { return true; };
        if (name == u"order") { // reported by the demo driver to the demo shop
            const Json shops = read(QStringLiteral("repair_shop"), QStringLiteral("/repair/shop-orders"));
            // Walks the driver's orders and takes the first that is also in the shop's list, so
            // both accounts have a stake in it. The differing defaults, 0 and -1, keep two records
            // without an id from counting as the same order.
            return first(read(QStringLiteral("driver"), QStringLiteral("/repair/my-orders")), [&](const Json& o) {
                for (const Json& s : shops)
                    if (s.value("id", qint64(0)) == o.value("id", qint64(-1)))
                        return true;
                return false;
            });
        }
        const Json own = read(QStringLiteral("applicant"), QStringLiteral("/machinery/my-applications"));
        if (name == u"ownPending")
            return first(own, [](const Json& a) { return a.value("status", "") == "pending"; });
        if (name == u"ownBooked") { // driven by the demo driver
            const qint64 driver = userId(QStringLiteral("driver"));
            // Both conditions are needed: the row that ends a use early is offered to the
            // applicant and to the driver, so the application has to belong to both demo accounts.
            return first(own, [driver](const Json& a) {
                return a.value("status", "") == "assigned" && a.value("assigned_driver_id", qint64(0)) == driver;
            });
        }
        const QString admin = QStringLiteral("admin");
        if (name.startsWith(u"external")) { // external orders in the state the write applies to
            const Json page = read(admin, QStringLiteral("/external-repair/all-orders"));
            const Json list = page.is_object() ? page.value("list", Json::array()) : Json::array();
            // Each name maps to the status in which its write makes sense. The last value is the
            // fallback: it serves externalDivision, and any other name beginning with "external"
            // that is not listed would get it too.
            const std::string status = name == u"externalNew"         ? "pending_dispatcher"
                                     : name == u"externalReview"      ? "pending_dispatcher_review"
                                     : name == u"externalToAccept"    ? "pending_accept"
                                     : name == u"externalQuoting"     ? "pending_quote"
                                     : name == u"externalSection"     ? "pending_approval"
                                     : name == u"externalRepairing"   ? "repairing"
                                     : name == u"externalCompleted"   ? "completed"
                                                                      : "pending_dept_approval";
            return first(list, [&status](const Json& o) { return o.value("status", "") == status; });
        }
        if (name == u"vehicle")
            return first(read(admin, QStringLiteral("/vehicles")), any);
        if (name == u"part")
            return first(read(admin, QStringLiteral("/inspection/parts-list")), any);
        // Limited to pending ones, as the rows that use it issue or reject a requisition.
        if (name == u"requisition")
            return first(read(admin, QStringLiteral("/inspection/parts/requisitions")),
                         [](const Json& r) { return r.value("status", "") == "pending"; });
        if (name == u"shop")
            return first(read(admin, QStringLiteral("/admin/repair-shops")), any);
        if (name == u"staffDriver") { // a driver who is not a demo account, whom an administrator may delete
            // The user found here is deleted while later roles still have to send the same
            // request, so the demo accounts' own users are kept out.
            QSet<qint64> accounts;
            for (const DemoBackend::Account& a : backend->accounts())
                accounts << a.userId;
            return first(read(admin, QStringLiteral("/admin/users")), [&accounts](const Json& u) {
                return u.value("role", "") == "driver" && !accounts.contains(u.value("id", qint64(0)));
            });
        }
        // The plate goes into a path, so it is percent-encoded, slash included: "a/b" becomes
        // "a%2Fb" and stays one segment. A null list counts as empty here, so a failed read gives
        // an empty string.
        if (name == u"plate") {
            const Json list = read(admin, QStringLiteral("/vehicle-archives/list"));
            return list.empty() ? QString()
                                : QString::fromLatin1(QUrl::toPercentEncoding(
                                      QString::fromStdString(list.front().value("plate_number", ""))));
        }
        // Follows the real date, for example "2026-03" in March 2026, and is always found.
        if (name == u"month")
            return QDate::currentDate().toString(QStringLiteral("yyyy-MM"));
        // A misspelt name in the table ends here and is then reported as missing, which fails its
        // row.
        return {};
    }
    // The text with each "<name>" replaced by its record; the names the demo data has no
    // record for are added to `missing`.
    QString fill(QString text, QStringList& missing)
    {
        // Names consist of letters alone, so a "<" in front of anything else is left as it stands.
        static const QRegularExpression placeholder(QStringLiteral("<([A-Za-z]+)>"));
        // Searches again from the start after each replacement, since positions shift when the
        // value and the placeholder differ in length. With vehicle 4, {"vehicle_id":<vehicle>}
        // becomes {"vehicle_id":4}; text values such as the month have their quotes in the table.
        for (QRegularExpressionMatch m = placeholder.match(text); m.hasMatch(); m = placeholder.match(text)) {
            const QString value = lookUp(m.captured(1));
            if (value.isEmpty())
                missing << m.captured(1);
            // A missing record is replaced by "0" too: a placeholder left in the text would be
            // matched again and the loop would not end.
            text.replace(m.capturedStart(), m.capturedLength(), value.isEmpty() ? QStringLiteral("0") : value);
        }
        return text;
    }
};

} // namespace

class DemoWriteRolesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eachRoleAsTheProgramOffers_data();
    void eachRoleAsTheProgramOffers();
};

void DemoWriteRolesTest::eachRoleAsTheProgramOffers_data()
{
    // One row is one write: the request with its placeholders, the roles it is offered to, and the
    // text each other role must get.
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("offeredTo");
    QTest::addColumn<QString>("refusal");

    // Bodies and refusals contain Chinese and are read as UTF-8; role names are plain ASCII. The
    // roles are compared as whole words, so a misspelt one would have its role expected to be
    // refused.
    auto row = [](const char* name, const char* method, const char* path, const char* body, const char* offeredTo,
                  const char* refusal) {
        QTest::newRow(name) << QByteArray(method) << QString::fromUtf8(path) << QString::fromUtf8(body)
                            << QString::fromLatin1(offeredTo) << QString::fromUtf8(refusal);
    };
    // The groups overlap without being the same, so check each against the pages before merging
    // any: `managers` has the dispatcher and the leader, `ledger` the leader but no dispatcher,
    // and shopPages neither.
    const char* managers = "dispatcher leader admin ops dept_leader"; // who approve
    const char* shopPages = "repair_shop admin ops dept_leader";
    const char* driverForms = "driver admin ops dept_leader";
    const char* ledger = "admin ops dept_leader leader";
    const char* attendanceExports = "leader dispatcher safety_officer admin ops dept_leader";

    row("apply for a machine", "POST", "/machinery/apply",
        R"({"vehicle_type":"挖掘机","scheduled_start":"2031-05-06 08:00","scheduled_end":"2031-05-06 18:00"})",
        "applicant admin ops dept_leader", "无权提交用车申请");
    // Withdrawing belongs to the applicant alone; even the administrators are refused, though they
    // may apply.
    row("cancel an application", "POST", "/machinery/cancel/<ownPending>", "", "applicant", "无权操作此申请");
    row("end a use early", "POST", "/machinery/early-end/<ownBooked>", "", "applicant driver admin dispatcher",
        "无权操作此申请");
    // Placeholders work in the path and in the body: this row needs a pending application and a
    // vehicle.
    row("assign", "POST", "/machinery/assign/<ownPending>", R"({"assigned_vehicle_id":<vehicle>,"assigned_driver_id":1})",
        managers, "无权指派");
    // Narrower than assigning: the leader may assign a vehicle but not take the assignment back.
    row("revoke an assignment", "POST", "/machinery/revoke/<ownBooked>", "", "dispatcher admin ops dept_leader",
        "无权撤销指派");
    row("dispatch daily plan", "POST", "/machinery/export-daily-xlsx", R"({"work_class":"1"})", managers, "无权导出");
    row("dispatch export", "POST", "/machinery/export-xlsx", "{}", managers, "无权导出");

    row("report a fault", "POST", "/repair/report", R"({"vehicle_id":<vehicle>,"fault_description":"刹车异响"})",
        "driver applicant leader safety_officer dispatcher admin ops dept_leader", "无权报修");
    // The repair rows share one order, chosen by whose it is and not by its status. They pin who
    // is refused; an offered role may still be told that the step does not fit the order's state,
    // as long as the code is not 403.
    row("dispatcher approves", "POST", "/repair/dispatcher-approve/<order>", R"({"approved":true})", "dispatcher",
        "无权操作此工单");
    row("dispatcher reviews the quote", "POST", "/repair/dispatcher-review-quote/<order>",
        R"({"approved":false,"reject_reason":"价高"})", "dispatcher", "无权操作此工单");
    row("shop accepts", "POST", "/repair/accept-order/<order>", "", shopPages, "无权操作此工单");
    row("shop quotes", "POST", "/repair/submit-quote/<order>", R"({"quote_amount":100})", shopPages, "无权操作此工单");
    row("shop records progress", "POST", "/repair/update-progress/<order>", R"({"content":"拆检"})", shopPages,
        "无权操作此工单");
    row("shop completes", "POST", "/repair/complete/<order>", R"({"content":"完工"})", shopPages, "无权操作此工单");
    // The two approval steps are not interchangeable: the leader has the section's and not the
    // division's, dept_leader the reverse, while admin and ops have both.
    row("section approves", "POST", "/repair/approve/<order>", R"({"approved":false,"reject_reason":"价高"})",
        "leader admin ops", "无权操作此工单");
    row("division approves", "POST", "/repair/dept-approve/<order>", R"({"approved":false,"reject_reason":"价高"})",
        "dept_leader ops admin", "无权操作此工单");
    row("mark urgent", "POST", "/repair/urgent/<order>", "", "leader admin ops", "无权操作此工单");
    row("trial acceptance", "POST", "/repair/accept/<order>", R"({"content":"合格"})", driverForms, "无权操作此工单");

    // External orders: the requester's own, the demo shop's own.
    row("external: dispatcher approves", "POST", "/external-repair/dispatcher-approve/<externalNew>",
        R"({"approved":true})", "dispatcher", "无权操作此工单");
    row("external: dispatcher reviews the quote", "POST", "/external-repair/dispatcher-review-quote/<externalReview>",
        R"({"approved":false,"reject_reason":"价高"})", "dispatcher", "无权操作此工单");
    // Unlike the shop steps of ordinary orders, these are for the shop's account alone: admin, ops
    // and dept_leader are refused.
    row("external: shop accepts", "POST", "/external-repair/accept-order/<externalToAccept>", "", "repair_shop",
        "无权操作此工单");
    row("external: shop quotes", "POST", "/external-repair/submit-quote/<externalQuoting>", R"({"quote_amount":100.0})",
        "repair_shop", "无权操作此工单");
    row("external: shop records progress", "POST", "/external-repair/update-progress/<externalRepairing>",
        R"({"content":"拆检"})", "repair_shop", "无权操作此工单");
    row("external: shop completes", "POST", "/external-repair/complete/<externalRepairing>", "", "repair_shop",
        "无权操作此工单");
    // This row and the next send the same request to the same path and differ just in the order's
    // status. The status decides who may approve: pending_approval lets in external_repair,
    // leader, admin and ops, pending_dept_approval only dept_leader and ops.
    row("external: section approves", "POST", "/external-repair/approve/<externalSection>", R"({"approved":true})",
        "external_repair leader admin ops", "无权操作此工单");
    row("external: division approves", "POST", "/external-repair/approve/<externalDivision>", R"({"approved":true})",
        "dept_leader ops", "无权操作此工单");
    row("external: requester accepts the work", "POST", "/external-repair/accept-completion/<externalCompleted>", "",
        "external_repair", "无权操作此工单");
    row("external: mark urgent", "POST", "/external-repair/urgent/<externalToAccept>", "", "leader admin ops",
        "无权操作此工单");

    row("morning check", "POST", "/inspection/morning-check", R"({"vehicle_id":<vehicle>})", driverForms, "无权提交点检");
    row("mid check", "POST", "/inspection/mid-check", R"({"vehicle_id":<vehicle>})", driverForms, "无权提交点检");
    row("evening check", "POST", "/inspection/evening-check", R"({"vehicle_id":<vehicle>})", driverForms,
        "无权提交点检");
    // Where every role is offered the write the refusal is empty, as no role reaches the
    // comparison with it.
    row("attendance", "POST", "/inspection/attendance/submit", R"({"attendance_symbol":"√"})", kEveryRole, "");
    // Taking a part is for the driver alone; those who manage the parts are refused here.
    row("requisition a part", "POST", "/inspection/parts/requisition", R"({"part_id":<part>,"quantity":1})", "driver",
        "无权领用配件");
    row("add a part", "POST", "/inspection/parts/add", R"({"part_name":"滤芯","quantity":1})", managers, "无权管理配件");
    row("edit a part", "PUT", "/inspection/parts/<part>", R"({"part_name":"滤芯"})", managers, "无权管理配件");
    row("disable a part", "PUT", "/inspection/parts/<part>/status", R"({"status":"disabled"})", managers,
        "无权管理配件");
    row("stock-take", "POST", "/inspection/parts/<part>/adjust", R"({"delta":1})", managers, "无权管理配件");
    row("restock", "POST", "/inspection/parts/<part>/restock", R"({"quantity":1})", managers, "无权管理配件");
    row("threshold", "PUT", "/inspection/parts/threshold", R"({"part_id":<part>,"threshold":3})", managers,
        "无权管理配件");
    // The dispatcher, third in kEveryRole, is the first allowed to delete the part. The safety
    // officer, the applicant and external_repair come after that and must still get the refusal,
    // so the role has to be checked before the part is looked up.
    row("delete a part", "DELETE", "/inspection/parts/<part>", "", managers, "无权管理配件");
    row("issue a requisition", "POST", "/inspection/parts/confirm/<requisition>", "", managers, "无权管理配件");
    row("reject a requisition", "POST", "/inspection/parts/reject/<requisition>", "", managers, "无权管理配件");
    row("parts export", "POST", "/inspection/export-parts-xlsx", "{}", managers, "无权导出");
    row("restock export", "POST", "/inspection/export-parts-restock-xlsx", R"({"year":"2025"})", managers, "无权导出");
    row("inventory export", "POST", "/inspection/export-parts-inventory-xlsx", "{}", managers, "无权导出");
    // The driver may export work statistics, unlike the parts and attendance exports around it.
    row("work statistics export", "POST", "/inspection/export-vehicle-work-stats-xlsx", "{}",
        "leader dispatcher driver admin ops dept_leader", "无权导出");
    row("attendance export", "POST", "/inspection/export-attendance-xlsx", "{}", attendanceExports, "无权导出");
    row("overtime export", "POST", "/inspection/export-overtime-xlsx", "{}", attendanceExports, "无权导出");
    row("blood pressure export", "POST", "/inspection/export-blood-pressure-xlsx", "{}", attendanceExports, "无权导出");

    row("generate ledgers", "POST", "/ledger/monthly/generate", R"({"year_month":"<month>"})", ledger,
        "无权限操作单车核算");
    row("calculate KPI", "POST", "/ledger/kpi/calculate", R"({"year_month":"<month>"})", ledger, "无权限操作单车核算");
    // An empty list is enough to reach the permission check and leaves no threshold to store; the
    // increase rates and baselines below do the same.
    row("save thresholds", "PUT", "/ledger/thresholds/save", R"({"thresholds":[]})", ledger, "无权限操作单车核算");
    // The month stands in the path here, where the generate and KPI rows send it in the body.
    row("calculate budgets", "POST", "/ledger/budget/calculate/<month>", "", ledger, "无权限操作单车核算");
    row("save increase rates", "PUT", "/ledger/budget/config", R"({"configs":[]})", ledger, "无权限操作单车核算");
    row("import baselines", "POST", "/ledger/budget/import", R"({"base_year":"2024","records":[]})", ledger,
        "无权限操作单车核算");

    row("add a user", "POST", "/admin/users/add", R"({"name":"新同事","role":"driver"})", "admin ops dept_leader",
        "无权操作");
    // Not a fixed id: lookUp picks a driver who is not one of the demo accounts, so no role loses
    // its own user while the row runs.
    row("delete a user", "DELETE", "/admin/users/<staffDriver>", "", "admin ops dept_leader", "无权操作");
    // The leader manages shops but not users, hence a different list from the two rows above.
    row("add a shop", "POST", "/admin/repair-shops/add", R"({"name":"新修理厂"})", "leader admin ops dept_leader",
        "无权操作");
    row("edit a shop", "PUT", "/admin/repair-shops/<shop>", R"({"name":"修理厂"})", "leader admin ops dept_leader",
        "无权操作");
    row("delete a shop", "DELETE", "/admin/repair-shops/<shop>", "", "leader admin ops dept_leader", "无权操作");
    row("save the configuration", "POST", "/admin/config/save", R"({"config":{}})", managers, "无权操作");
    row("back up", "POST", "/admin/backup-db", "", managers, "无权操作");
    row("bind a driver", "POST", "/admin/vehicles/bind", R"({"vehicle_id":<vehicle>,"driver_id":1})",
        "admin ops dept_leader dispatcher", "无权操作");
    // The old password sent is arbitrary. Whatever the backend says to it, the answer must not
    // carry 401 or 403, which the test reads as a lost sign-in or a refused role.
    row("change one's password", "POST", "/admin/change-password", R"({"old_pwd":"x","new_pwd":"y"})", kEveryRole, "");

    row("record a maintenance", "POST", "/maintenance/record",
        R"({"vehicle_id":<vehicle>,"maintenance_date":"2025-03-01"})", "leader dispatcher driver admin ops dept_leader",
        "无权记录保养");
    row("maintenance export", "POST", "/maintenance/export-xlsx", "{}", managers, "无权导出");
    row("add an archive", "POST", "/vehicle-archives", R"({"plate_number":"演Z-测01"})",
        "admin ops dept_leader dispatcher", "无权添加车辆档案");
    // The plate comes from the first archive in the list and is already percent-encoded when it is
    // put into the path.
    row("edit an archive", "PUT", "/vehicle-archives/<plate>", R"({"remark":"已检"})", "admin ops dept_leader dispatcher",
        "无权修改车辆档案");
    row("archive export", "POST", "/vehicle-archives/export-xlsx", "{}", kEveryRole, "");
    const char* weatherAdmins = "admin ops dept_leader";
    row("add a zone", "POST", "/weather/zones", R"({"zone_name":"F区","zone_code":"ZONE-F"})", weatherAdmins,
        "无权管理监测区域");
    // The weather, report and rating rows use fixed ids instead of placeholders, so a record
    // absent from the demo data would not be named in the "has no" message.
    row("edit a zone", "PUT", "/weather/zones/1", R"({"description":"露天采场"})", weatherAdmins, "无权管理监测区域");
    row("delete a zone", "DELETE", "/weather/zones/4", "", weatherAdmins, "无权管理监测区域");
    row("add a threshold", "POST", "/weather/thresholds", R"({"weather_type":"rainstorm","level":"yellow","threshold_value":30})",
        weatherAdmins, "无权管理预警阈值");
    row("edit a threshold", "PUT", "/weather/thresholds/1", R"({"threshold_value":12})", weatherAdmins,
        "无权管理预警阈值");
    row("delete a threshold", "DELETE", "/weather/thresholds/6", "", weatherAdmins, "无权管理预警阈值");
    row("acknowledge a warning", "POST", "/weather/warnings/101/acknowledge", "", kEveryRole, "");
    // Acknowledging, the row above, is open to every role; resolving adds the safety officer and
    // the dispatcher to the weather administrators and leaves out the driver and the leader.
    row("resolve a warning", "POST", "/weather/warnings/101/resolve", "", "admin ops dept_leader safety_officer dispatcher",
        "无权解除预警");
    row("read all notifications", "PUT", "/notifications/read-all", "", kEveryRole, "");
    // The same four roles decide on all three report writes; the dispatcher, who counts among the
    // managers elsewhere, is not one of them.
    const char* reportApprovers = "leader dept_leader admin ops";
    row("approve a report", "POST", "/digital-staff/reports/1/approve", "", reportApprovers, "无权审批报告");
    row("reject a report", "POST", "/digital-staff/reports/2/reject", R"({"reason":"数据有误"})", reportApprovers,
        "无权审批报告");
    row("regenerate a report", "POST", "/digital-staff/reports/5/regenerate", "", reportApprovers, "无权审批报告");
    row("rate", "POST", "/ratings", R"({"biz_type":"repair","biz_id":1})", kEveryRole, "");
    row("like on the quiz leaderboard", "POST", "/quiz/like", R"({"target_user_id":3,"month":"2026-03"})", kEveryRole,
        "");
}

void DemoWriteRolesTest::eachRoleAsTheProgramOffers()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QString, body);
    QFETCH(QString, offeredTo);
    QFETCH(QString, refusal);
    const QStringList offered = offeredTo.split(QLatin1Char(' '));

    // Each row signs in all accounts on an environment of its own. Within the row the roles share
    // it, so a later role meets whatever an earlier one's write has changed.
    WriteRolesEnv env;
    const QStringList roles = QString::fromLatin1(kEveryRole).split(QLatin1Char(' '));
    // Compares both ways: an account whose role is not listed would go untested, and a listed role
    // without an account could not send anything.
    QCOMPARE(QSet<QString>(env.tokens.keyBegin(), env.tokens.keyEnd()), QSet<QString>(roles.begin(), roles.end()));
    QStringList missing;
    // Filled once, before the first write, so that all roles send the very same request even after
    // one of them has changed or deleted the record.
    const QString filledPath = env.fill(path, missing);
    const QByteArray filledBody = env.fill(body, missing).toUtf8();
    // Stops before anything is sent; a request to record 0 would say nothing about roles.
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("the demo data has no ") + missing.join(u", ")));
    for (const QString& role : roles) {
        QVERIFY2(!env.tokens.value(role).isEmpty(), qPrintable(role));
        const HttpConnection::Answer answer = env.send(role, method, filledPath, filledBody);
        // An answer that is not a JSON object, such as a workbook, gives code 0 and an empty
        // message. That passes for a role the write is offered to and fails for the others.
        const Json json = Json::parse(answer.body.toStdString(), nullptr, false);
        const qint64 code = json.is_object() ? json.value("code", qint64(0)) : 0;
        const QString msg = json.is_object() ? QString::fromStdString(json.value("msg", std::string())) : QString();
        // The message is filled in last, because a "%1" inside it would otherwise be taken for a
        // place by a later arg().
        const QString seen = QStringLiteral("%1: HTTP %2, code %3, %4").arg(role).arg(answer.status).arg(code).arg(msg);
        // Checked for all roles first: a missing answer or a rejected token is not a 403 either,
        // and would otherwise pass as permission for an offered role.
        QVERIFY2(answer.status != 0 && answer.status != 401 && code != 401, qPrintable(seen));
        if (offered.contains(role)) {
            // Looks for 403 in the HTTP status and in the body's code. Other errors are accepted,
            // since an earlier role may already have moved the record on, for instance by
            // approving it.
            QVERIFY2(answer.status != 403 && code != 403, qPrintable(seen));
        } else {
            // The refusal must be in the body, with its exact text; the HTTP status is left open.
            // A 403 given for a different reason therefore fails.
            QVERIFY2(code == 403 && msg == refusal, qPrintable(seen));
        }
    }
}

VARDELO_TEST_MAIN(DemoWriteRolesTest)
#include "write_roles_backend_test.moc"
