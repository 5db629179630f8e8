#pragma once
// Suggestions as the inbox lists them. Only their display matters: every field is read
// leniently, but a list element that is not an object fails the whole list.
#include "app_export.h"
#include "utils/json.h"

#include <QList>
#include <QString>
#include <optional>

struct APP_EXPORT Suggestion {
    QString content;                 // empty when absent
    bool anonymous = false;          // JSON true or the number 1
    std::optional<QString> userName; // absent or null: none
    QString createdAt;               // the text form of any value; empty when absent

    // Throws FormatError unless `json` is an object.
    static Suggestion fromJson(const Json& json);
    // The list in an answer's data: an array, or an object's "data" array (absent or null:
    // empty); any other data is empty. A "data" of another type, or an element that is not an
    // object, throws FormatError.
    static QList<Suggestion> listFromData(const Json& data);

    // "匿名" for an anonymous one (whatever name it carries), else the name or "未知".
    QString sender() const;
    // 16 characters or more: read as UTC and shown in local time; shorter text unchanged.
    QString timeText() const;

    bool operator==(const Suggestion&) const = default;
};
