#pragma once
// The signed-in user's notifications as the server lists them. The reader is strict: a field
// of the wrong JSON type fails the record, and with it the whole list.
#include "app_export.h"
#include "theme/app_palette.h"
#include "utils/json.h"

#include <QList>
#include <QString>
#include <optional>

struct APP_EXPORT NotificationItem {
    qint64 id = 0;
    QString type;
    QString title;
    QString content;
    // The record it is about: an order, an application or an assessment, by type.
    std::optional<qint64> orderId;
    bool isRead = false; // the server sends 1 for read
    std::optional<QString> createdAt;

    static NotificationItem fromJson(const Json& json);

    // "刚刚", "5分钟前" ... of the creation time read as UTC; "" without one.
    QString relativeTime() const;
    QString typeIcon() const { return iconOf(type); }
    ColorRole typeColor() const { return colorOf(type); }

    // The icon-font name and palette role of a notification type; an unknown type gets the
    // envelope in the secondary text colour.
    static QString iconOf(const QString& type);
    static ColorRole colorOf(const QString& type);

    bool operator==(const NotificationItem&) const = default;
};

// The answer of the list call: the notifications in the server's order and its unread count.
struct APP_EXPORT NotificationListResult {
    QList<NotificationItem> list;
    qint64 unread = 0;

    // From the answer's data; null counts as an empty object.
    static NotificationListResult fromJson(const Json& data);

    bool operator==(const NotificationListResult&) const = default;
};
