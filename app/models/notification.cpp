/*
 * Turns the server's notification JSON into records and picks an icon and colour for a
 * notification type. The list reader runs the item reader on each element, so one bad element
 * throws out of both and the caller gets no partial list. Both lookups by type go through the same
 * constant table and differ only in the column they take and in their fallback. Nothing is
 * remembered between calls.
 */
#include "models/notification.h"

#include "core/app_error.h"
#include "utils/json_read.h"
#include "utils/time_fmt.h"

#include <nlohmann/json.hpp>

namespace {

// Built here and thrown by the callers, so a bad item, a bad answer and a bad list all carry the
// same message.
FormatError notificationFormatError()
{
    return FormatError(QStringLiteral("通知数据格式错误"));
}

struct TypeLook {
    // UTF-16, so a QString compares with it through a QStringView without building another string.
    const char16_t* type;
    const char* icon;
    ColorRole color;
};

// Exact, case-sensitive type codes.
constexpr TypeLook kNotificationLooks[] = {
    {u"new_order", "notification_add", ColorRole::Gold},
    {u"new_external_order", "notification_add", ColorRole::Gold},
    {u"order_accepted", "check_circle_outline", ColorRole::Success},
    {u"quote_pending", "request_quote", ColorRole::Warning},
    {u"quote_approved", "verified", ColorRole::Success},
    {u"quote_rejected", "highlight_off", ColorRole::Danger},
    {u"repair_completed", "build_circle", ColorRole::LightBlue},
    {u"progress_update", "timeline", ColorRole::LightBlue},
    {u"urgent", "priority_high", ColorRole::Danger},
    {u"order_urgent", "priority_high", ColorRole::Danger},
    {u"new_hazard", "warning", ColorRole::Warning},
    {u"hazard_assigned", "warning", ColorRole::Warning},
    {u"hazard_completed", "task_alt", ColorRole::Warning},
    {u"hazard_verified", "verified_user", ColorRole::Success},
    {u"hazard_rejected", "gpp_bad", ColorRole::Danger},
    {u"new_machinery", "local_shipping", ColorRole::Purple},
    {u"machinery_dispatch", "local_shipping", ColorRole::Purple},
    {u"machinery_assigned", "local_shipping", ColorRole::Purple},
    {u"machinery_revoked", "undo", ColorRole::Purple},
    {u"assessment_issued", "assignment_late", ColorRole::Text2},
    {u"assessment_pending", "pending_actions", ColorRole::Warning},
    {u"assessment_approved", "verified", ColorRole::Success},
    {u"assessment_rejected", "highlight_off", ColorRole::Danger},
};

// Scans from the top and points into the static table, so the result never dangles. Null means the
// type is not listed, and both callers must test for that before using it.
const TypeLook* lookOf(const QString& type)
{
    for (const TypeLook& look : kNotificationLooks)
        if (type == QStringView(look.type))
            return &look;
    return nullptr;
}

} // namespace

NotificationItem NotificationItem::fromJson(const Json& j)
{
    if (!j.is_object())
        throw notificationFormatError();
    NotificationItem n;
    // Absent becomes 0, so an id of 0 can mean that none was sent.
    n.id = jr::readIntTruncating(j, "id").value_or(0);
    n.type = jr::readText(j, "type").value_or(QString());
    n.title = jr::readText(j, "title").value_or(QString());
    n.content = jr::readText(j, "content").value_or(QString());
    // Kept optional, unlike the id, so "about no record" stays apart from a record numbered 0.
    n.orderId = jr::readIntTruncating(j, "order_id");
    // Only the number 1 means read; a JSON flag is the wrong type.
    const std::optional<double> read = jr::readReal(j, "is_read");
    // No value means unread. 1 and 1.0 read as true, while 0, 2 and 0.5 leave the item unread.
    n.isRead = read && *read == 1.0;
    n.createdAt = jr::readText(j, "created_at");
    jr::readReal(j, "user_id"); // checked, not kept
    return n;
}

QString NotificationItem::relativeTime() const
{
    return createdAt ? TimeFmt::relative(*createdAt, true) : QString();
}

QString NotificationItem::iconOf(const QString& type)
{
    const TypeLook* look = lookOf(type);
    return QString::fromLatin1(look ? look->icon : "mail_outline");
}

ColorRole NotificationItem::colorOf(const QString& type)
{
    const TypeLook* look = lookOf(type);
    return look ? look->color : ColorRole::Text2;
}

NotificationListResult NotificationListResult::fromJson(const Json& data)
{
    NotificationListResult r;
    // Has to come before the object test, which would reject null.
    if (data.is_null())
        return r;
    if (!data.is_object())
        throw notificationFormatError();
    // An absent or null list leaves the result empty; any other value that is not an array throws.
    if (const Json* list = jr::member(data, "list"); list && !list->is_null()) {
        if (!list->is_array())
            throw notificationFormatError();
        for (const Json& element : *list)
            r.list.append(NotificationItem::fromJson(element));
    }
    // The server's own figure, not a count over the list, so the two may differ.
    r.unread = jr::readInt(data, "unread").value_or(0);
    return r;
}
