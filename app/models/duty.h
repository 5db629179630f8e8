#pragma once
// The duty records: today's duty as the server sees it, the evening reports with their
// positions, the board of who has reported on a date, and the vehicle runs logged by the
// person on duty. Who is on duty is the server's rule; the client shows what it answers.
//
// Field rules, shared by every record: integers take any JSON number and keep its integer
// part; texts take the text form of whatever value stands there; a value of the wrong kind (a
// text latitude, a list that is not one) fails the whole record (FormatError).
#include "app_export.h"
#include "utils/json.h"

#include <QList>
#include <QString>
#include <optional>

// A person object of the duty answers, reduced to what the client reads.
struct APP_EXPORT DutyPerson {
    QString name;  // the text form of "name"; empty when absent
    QString idKey; // "id" as JSON writes it (5 and "5" differ); empty when absent or null

    bool operator==(const DutyPerson&) const = default;
};

// An evening status code and its label, in the order the report page offers them.
struct APP_EXPORT DutyStatus {
    QString code;
    QString label;
};
APP_EXPORT const QList<DutyStatus>& dutyStatuses();

struct APP_EXPORT DutyToday {
    std::optional<DutyPerson> rotationUser;
    std::optional<DutyPerson> switchUser;
    bool isMe = false; // only the JSON literal true

    // A person that is neither an object nor null fails the record (FormatError).
    static DutyToday fromJson(const Json& json);

    bool operator==(const DutyToday&) const = default;
};

// One person on the board of a date.
struct APP_EXPORT DutyBoardItem {
    QString name;
    std::optional<QString> status;
    QString reportedAt;

    // A status is present and not empty.
    bool reported() const;
    // Hours and minutes of "yyyy-MM-dd HH:mm…" (characters 12 to 16); "" for a shorter text.
    QString timeText() const;

    static DutyBoardItem fromJson(const Json& json);
    bool operator==(const DutyBoardItem&) const = default;
};

struct APP_EXPORT DutyBoard {
    QList<DutyBoardItem> items;
    qint64 reportedCount = 0;
    qint64 totalCount = 0;

    static DutyBoard fromJson(const Json& json);
    bool operator==(const DutyBoard&) const = default;
};

// One evening status report.
struct APP_EXPORT DutyReport {
    qint64 id = 0;
    qint64 userId = 0;
    std::optional<QString> userName;
    QString status = QStringLiteral("home");
    std::optional<double> latitude;
    std::optional<double> longitude;
    QString locationDesc;
    QString expectedEndTime;
    QString reportedAt;

    // Both coordinates are there (a report sent without a fix has neither).
    bool hasPosition() const { return latitude && longitude; }
    // The label of the status, or the code itself when it is none of the four.
    QString statusLabel() const { return statusLabelOf(status); }
    static QString statusLabelOf(const QString& code);

    static DutyReport fromJson(const Json& json);
    bool operator==(const DutyReport&) const = default;
};

// One vehicle run of the night; the times are free text as the user typed them.
struct APP_EXPORT DutyVehicleOp {
    qint64 id = 0;
    QString startTime;
    QString endTime;
    QString workContent;
    QString location;
    std::optional<QString> userName;

    static DutyVehicleOp fromJson(const Json& json);
    bool operator==(const DutyVehicleOp&) const = default;
};

// The reports and runs of one date, or every report of one person.
struct APP_EXPORT DutyReportsResult {
    QList<DutyReport> reports;
    QList<DutyVehicleOp> vehicleOps;
    std::optional<DutyPerson> rotationUser;
    std::optional<DutyPerson> switchUser;

    static DutyReportsResult fromJson(const Json& json);
    bool operator==(const DutyReportsResult&) const = default;
};

// A report of where the duty person is, as the report page sends it: "duty_date", "status",
// "latitude" and "longitude" (null without a fix), "location_desc", then "expected_end_time"
// only when one is given, in that order.
struct APP_EXPORT DutyReportDraft {
    QString dutyDate;
    QString status;
    std::optional<double> latitude;
    std::optional<double> longitude;
    QString locationDesc;
    std::optional<QString> expectedEndTime;

    Json toJson() const;
};

// A vehicle run as the run dialog sends it: "id" only when it changes a run, then "duty_date",
// "start_time", "end_time", "location" and "work_content", in that order.
struct APP_EXPORT DutyRunDraft {
    std::optional<qint64> id;
    QString dutyDate;
    QString startTime;
    QString endTime;
    QString location;
    QString workContent;

    Json toJson() const;
};
