#pragma once
// Server lists of records, read with the same rule everywhere: null is the empty list,
// anything but an array fails with the caller's text, one bad record fails it all.
#include "app_export.h"
#include "utils/json.h"

#include <QList>
#include <QString>

namespace jr {

// A list's elements: null is none; anything but an array fails with `failure`.
APP_EXPORT QList<const Json*> listItems(const Json& data, const QString& failure);
// Elements handed on unread: as listItems, and each must also be an object (named by `what`).
APP_EXPORT QList<Json> objectList(const Json& data, const QString& failure, const char* what);

// Each element read with T::fromJson, in order.
template<class T>
QList<T> recordList(const Json& data, const QString& failure)
{
    const QList<const Json*> items = listItems(data, failure);
    QList<T> out;
    out.reserve(items.size());
    for (const Json* e : items)
        out << T::fromJson(*e);
    return out;
}

} // namespace jr
