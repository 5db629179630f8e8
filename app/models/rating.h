#pragma once
// Records of service ratings: what the signed-in user still owes, the overdue dispatch
// ratings, the rankings and what a party has received. Every reader is strict: a text field
// is absent, null or a string; a number field absent, null or a number (integers truncated);
// anything else fails the whole read with FormatError.
#include "app_export.h"
#include "utils/json.h"

#include <QHash>
#include <QList>
#include <QString>

// A rating the signed-in user owes: "repair" (a repair order), "dispatch_driver" or
// "dispatch_applicant" (a machinery application), and the record's id.
struct APP_EXPORT RatingTask {
    QString bizType;
    qint64 bizId = 0;
    QString orderNo;
    QString targetName;
    QString deadline;

    static RatingTask fromJson(const Json& json);
    bool operator==(const RatingTask&) const = default;
};

// A machinery application whose dispatch ratings are overdue.
struct APP_EXPORT UnratedItem {
    qint64 id = 0;
    QString applicationNo;
    QString applicantName;
    QString driverName;
    QString shift;
    bool missingApplicantRating = false; // the server sends 1 for true
    bool missingDriverRating = false;

    static UnratedItem fromJson(const Json& json);
    bool operator==(const UnratedItem&) const = default;
};

// One rated party's standing in a period; the four averages follow the sheet's dimensions.
struct APP_EXPORT RankingEntry {
    qint64 targetId = 0;
    QString targetName;
    double avgScore = 0.0;
    double dim1Avg = 0.0;
    double dim2Avg = 0.0;
    double dim3Avg = 0.0;
    double dim4Avg = 0.0;
    qint64 count = 0;
    QString shift;

    static RankingEntry fromJson(const Json& json);
    bool operator==(const RankingEntry&) const = default;
};

// One received rating; its business type is checked but not kept.
struct APP_EXPORT RatingCommentItem {
    QString comment;
    QString createdAt;
    double avg = 0.0;

    static RatingCommentItem fromJson(const Json& json);
    bool operator==(const RatingCommentItem&) const = default;
};

// What the signed-in user has received.
struct APP_EXPORT MyRating {
    double avg = 0.0;
    qint64 count = 0;
    QList<RatingCommentItem> comments; // in the server's order

    static MyRating fromJson(const Json& json);
    bool operator==(const MyRating&) const = default;
};

// Key of the ranking queries.
struct APP_EXPORT RatingRankingKey {
    QString biz;
    QString period; // "month" or "quarter"
    bool operator==(const RatingRankingKey&) const = default;
};
APP_EXPORT size_t qHash(const RatingRankingKey& key, size_t seed = 0);

// Key of one party's received ratings.
struct APP_EXPORT RatingDetailKey {
    QString biz;
    qint64 targetId = 0;
    bool operator==(const RatingDetailKey&) const = default;
};
APP_EXPORT size_t qHash(const RatingDetailKey& key, size_t seed = 0);

namespace ratingjson {
// A server list: absent or null data is the empty list; otherwise an array of objects, one
// record each, in order; anything else fails.
template<class T>
QList<T> listFrom(const Json& data);
} // namespace ratingjson
