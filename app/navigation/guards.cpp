/*
 * Decides from a role code and a path whether a page may open, and where to go if not.
 * roleRouteGuard runs through its rules from top to bottom, each pairing a path test with a role
 * test. The first rule that matches and fails returns its fallback path; a rule that passes lets
 * the check continue, so a path matched by several rules must satisfy all of them. A path no rule
 * matches is open to every role, which means a new restricted page needs a rule here. Most role
 * tests let the superuser roles through, while those made with onlyRoles do not.
 */
#include "navigation/guards.h"

#include <initializer_list>

namespace {

// Adding a role here opens every rule built on hasRoleAccess or hasAnyRole at once. Role codes are
// compared exactly, case included.
bool isSuperuser(const QString& role)
{
    return role == u"admin" || role == u"ops" || role == u"dept_leader";
}

// Whole-string, case-sensitive match: "/repair/report/" with a trailing slash is not
// "/repair/report". onlyRoles reuses it for role codes.
bool isOneOf(const QString& path, std::initializer_list<const char16_t*> paths)
{
    for (const char16_t* p : paths)
        if (path == QStringView(p))
            return true;
    return false;
}

// A plain text prefix that does not stop at a slash: "/machinery/assign" also matches
// "/machinery/assigned-history".
bool beginsWith(const QString& path, const char16_t* prefix) { return path.startsWith(QStringView(prefix)); }

// "only": a direct comparison, without the superuser exception.
bool onlyRoles(const QString& role, std::initializer_list<const char16_t*> roles)
{
    return isOneOf(role, roles);
}

QStringList list(std::initializer_list<const char16_t*> roles)
{
    QStringList out;
    for (const char16_t* r : roles)
        out.append(QString::fromUtf16(r));
    return out;
}

} // namespace

bool hasRoleAccess(const QString& role, const QString& required)
{
    return isSuperuser(role) || role == required;
}

// Naming a superuser role in the list changes nothing, so {admin, leader} admits the same roles as
// {leader}. An empty list admits the superusers alone.
bool hasAnyRole(const QString& role, const QStringList& allowed)
{
    return isSuperuser(role) || allowed.contains(role);
}

std::optional<QString> roleRouteGuard(const User& user, const QString& path)
{
    const QString& role = user.role;
    // None of the fallback paths used below, this one included, is matched by a rule, so a
    // redirect is not itself redirected.
    const QString home = QStringLiteral("/home");
    // Both helpers hold the role by reference, which is fine while they stay local to this call.
    auto anyOf = [&role](std::initializer_list<const char16_t*> roles) { return hasAnyRole(role, list(roles)); };
    auto accessFor = [&role](const char16_t* code) { return hasRoleAccess(role, QString::fromUtf16(code)); };

    // Each rule that applies and fails ends the check with its target; order matters.
    if (isOneOf(path, {u"/repair/report", u"/repair/my-orders"})
        && !anyOf({u"driver", u"applicant", u"leader", u"safety_officer", u"dispatcher"}))
        return home;
    if ((isOneOf(path, {u"/repair/pending-accept", u"/repair/shop-orders"})
         || beginsWith(path, u"/repair/submit-quote") || beginsWith(path, u"/repair/update-progress"))
        && !accessFor(u"repair_shop"))
        return home;
    // With onlyRoles the list is complete: dept_leader is sent home here although it is a
    // superuser.
    if (path == u"/repair/pending-approval" && !onlyRoles(role, {u"leader", u"admin", u"ops"}))
        return home;
    // The reverse of the rule above: only dept_leader is named, yet admin and ops pass too,
    // through the superuser exception.
    if (path == u"/repair/pending-dept-approval" && !anyOf({u"dept_leader"}))
        return home;
    if (path == u"/repair/all-orders" && !anyOf({u"leader", u"admin", u"dispatcher", u"ops", u"dept_leader"}))
        return home;
    if (isOneOf(path, {u"/external-repair/report", u"/external-repair/my-requests", u"/external-repair/home"})
        && !anyOf({u"external_repair", u"applicant", u"driver"}))
        return home;
    if (isOneOf(path, {u"/external-repair/pending-accept", u"/external-repair/shop-orders"})
        && !accessFor(u"repair_shop"))
        return home;
    if (path == u"/external-repair/pending-approval"
        && !anyOf({u"external_repair", u"applicant", u"driver", u"leader", u"admin"}))
        return home;
    if (path == u"/external-repair/all-orders" && !anyOf({u"leader", u"admin"}))
        return home;
    if (path == u"/hazard/list" && !anyOf({u"safety_officer", u"leader"}))
        return home;
    if (path == u"/hazard/report" && !anyOf({u"safety_officer", u"leader", u"dispatcher"}))
        return home;
    if ((isOneOf(path, {u"/safety/assessment/list", u"/safety/assessment/issue"})
         || beginsWith(path, u"/safety/assessment/edit"))
        && !anyOf({u"safety_officer"}))
        return home;
    // admin is turned away here, since onlyRoles makes no exception for it.
    if (path == u"/safety/assessment/pending" && !onlyRoles(role, {u"dept_leader", u"ops"}))
        return home;
    // Falls back to the archive list, which has no rule of its own, so a role that may not edit
    // still lands on the records.
    if ((path == u"/vehicle-archive/add" || beginsWith(path, u"/vehicle-archive/edit"))
        && !anyOf({u"admin", u"dispatcher"}))
        return QStringLiteral("/vehicle-archive/list");
    // Drivers alone; even the superuser roles are sent home.
    if (beginsWith(path, u"/inspection/parts/requisition") && !onlyRoles(role, {u"driver"}))
        return home;
    // These paths match exactly, so "/inspection/attendance" does not cover
    // "/inspection/attendance-report" or "/inspection/attendance/overtime"; each has its own rule
    // below.
    if (isOneOf(path, {u"/inspection/mid-check", u"/inspection/morning-check", u"/inspection/evening-check",
                       u"/inspection/my-records", u"/inspection/attendance"})
        && !accessFor(u"driver"))
        return home;
    if ((isOneOf(path, {u"/inspection/all-records", u"/inspection/today-summary", u"/inspection/work-hours",
                        u"/inspection/vehicle-work-stats", u"/inspection/parts/management",
                        u"/inspection/parking-overview"})
         || beginsWith(path, u"/inspection/vehicle-records") || beginsWith(path, u"/inspection/machine-telemetry"))
        && !anyOf({u"leader", u"admin", u"dispatcher", u"driver"}))
        return home;
    if (path == u"/inspection/attendance-report"
        && !anyOf({u"leader", u"admin", u"dispatcher", u"driver", u"safety_officer"}))
        return home;
    if (isOneOf(path, {u"/machinery/apply", u"/machinery/my-applications", u"/machinery/cost-stats"})
        && !accessFor(u"applicant"))
        return home;
    if (path == u"/repair/dispatcher-pending" && !anyOf({u"dispatcher"}))
        return home;
    if (isOneOf(path, {u"/weather/zones", u"/weather/thresholds"}) && !accessFor(u"admin"))
        return QStringLiteral("/weather");
    // The assign prefix also catches "/machinery/assigned-history", which must pass this rule and
    // then its own further down. Widening only the later one would not admit a new role.
    if ((isOneOf(path, {u"/machinery/kanban", u"/machinery/pending", u"/machinery/all", u"/machinery/dispatched"})
         || beginsWith(path, u"/machinery/assign"))
        && !anyOf({u"dispatcher", u"admin", u"leader"}))
        return home;
    if (path == u"/machinery/driver-tasks" && !accessFor(u"driver"))
        return home;
    if (beginsWith(path, u"/ledger")
        && !anyOf({u"admin", u"leader", u"dispatcher", u"ops", u"dept_leader", u"driver"}))
        return home;
    if (beginsWith(path, u"/digital-staff") && !anyOf({u"leader", u"driver"}))
        return home;
    // Exactly one branch decides. Any admin path not named falls to the last one and needs a
    // superuser, so a new admin page starts closed to other roles. The named paths match exactly:
    // "/admin/quiz" is open to every role, but "/admin/quiz/1" is not.
    if (beginsWith(path, u"/admin")) {
        bool allowed = true;
        if (path == u"/admin/quiz")
            allowed = true;
        else if (path == u"/admin/shops")
            allowed = anyOf({u"leader"});
        else if (isOneOf(path, {u"/admin/export", u"/admin/backup", u"/admin/config"}))
            allowed = anyOf({u"admin", u"leader", u"dispatcher"});
        else
            allowed = accessFor(u"admin");
        // A permitted role does not return here but goes on to the remaining rules.
        if (!allowed)
            return home;
    }
    if (beginsWith(path, u"/photos") && !anyOf({u"leader", u"dispatcher", u"safety_officer"}))
        return home;
    if (beginsWith(path, u"/suggestions") && !anyOf({u"leader"}))
        return home;
    if (path == u"/duty/schedule" && !anyOf({u"dispatcher"}))
        return home;
    if (path == u"/inspection/vehicle-locations" && !anyOf({u"leader", u"dispatcher"}))
        return home;
    if (path == u"/inspection/attendance/overtime" && !accessFor(u"driver"))
        return home;
    if (beginsWith(path, u"/inspection/detail") && !anyOf({u"leader", u"dispatcher", u"driver"}))
        return home;
    if (beginsWith(path, u"/repair/detail") && !anyOf({u"leader", u"dispatcher", u"driver", u"repair_shop"}))
        return home;
    if (beginsWith(path, u"/repair/trial-accept") && !accessFor(u"driver"))
        return home;
    if (beginsWith(path, u"/external-repair/detail")
        && !anyOf({u"leader", u"dispatcher", u"driver", u"repair_shop", u"external_repair", u"applicant"}))
        return home;
    if (beginsWith(path, u"/machinery/detail") && !anyOf({u"leader", u"dispatcher", u"driver", u"applicant"}))
        return home;
    if (isOneOf(path, {u"/machinery/dispatch-export", u"/machinery/assigned-history"})
        && !anyOf({u"leader", u"dispatcher"}))
        return home;
    // The closing slash is part of the prefix, so neither "/dev" nor "/device" is matched.
    if (beginsWith(path, u"/dev/") && !accessFor(u"admin"))
        return home;
    // Reached when no rule matched the path or the role passed each one that did.
    return std::nullopt;
}
