#pragma once
// Today's duty as the server sees it: the person the rotation names, the person who switched
// the duty on, and whether that is the signed-in user. Who is on duty is the server's rule.
#include "app_export.h"
#include "utils/json.h"

#include <QString>
#include <optional>

// A person object of the duty answers, reduced to what the client reads.
struct APP_EXPORT DutyPerson {
    QString name;  // the text form of "name"; empty when absent
    QString idKey; // "id" as JSON writes it (5 and "5" differ); empty when absent or null

    bool operator==(const DutyPerson&) const = default;
};

struct APP_EXPORT DutyToday {
    std::optional<DutyPerson> rotationUser;
    std::optional<DutyPerson> switchUser;
    bool isMe = false; // only the JSON literal true

    // A person that is neither an object nor null fails the record (FormatError).
    static DutyToday fromJson(const Json& json);

    bool operator==(const DutyToday&) const = default;
};
