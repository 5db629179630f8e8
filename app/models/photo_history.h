#pragma once
// The photos and videos the server collected from the records (orders, quotes, progress,
// inspections, hazard reports, assessments, vehicles, machinery). The reader is strict: a text
// key holding anything but text fails the record, and with it the page of the answer.
#include "app_export.h"
#include "utils/json.h"

#include <QList>
#include <QString>
#include <optional>

// Someone named on the record.
struct APP_EXPORT PhotoPerson {
    QString role;
    QString name;

    static PhotoPerson fromJson(const Json& json);
    bool operator==(const PhotoPerson&) const = default;
};

struct APP_EXPORT PhotoItem {
    QString url; // as stored; made absolute (ApiConfig::fileUrl) wherever it is shown
    QString sourceType;
    QString sourceLabel; // the server's own Chinese name of the source, shown unchanged
    QString recordDate;  // a date or a time, as the server writes it
    QString orderNo;
    QString vehiclePlate;
    QList<PhotoPerson> persons; // none with an empty name

    static PhotoItem fromJson(const Json& json);
    bool operator==(const PhotoItem&) const = default;

    // The server marks its videos in the source label.
    bool isVideo() const;
    // "PLATE/ORDER", or the order number alone without a plate; upper case.
    QString headerLine() const;
    // The record date by its length: a time (16 characters or more) in local time, a date
    // (10 to 15) as its first ten characters, anything shorter unchanged.
    QString dateShort() const;
    // "MM-dd" of the first full date in dateShort(), else dateShort() itself.
    QString dateMd() const;
    // "LABEL/MM-dd".
    QString subLine() const;
    // Plate, order number, label, date and persons, the non-empty ones, joined by "  ·  ".
    QString detailCaption() const;
};

// One page of the history as the server answers it.
struct APP_EXPORT PhotoHistoryAnswer {
    QList<PhotoItem> items;
    std::optional<qint64> page; // the page served, when the server says

    // From the answer's data (an object); "items" absent or null is empty.
    static PhotoHistoryAnswer fromJson(const Json& data);
    bool operator==(const PhotoHistoryAnswer&) const = default;
};
