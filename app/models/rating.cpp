/*
 * Reads rating tasks, missing ratings, rankings and comments from JSON, and hashes the keys of two
 * rating lookups. Small private helpers settle the defaults once: absent text is empty and absent
 * numbers are zero. Single records go through their own reader, and lists through one template
 * that is compiled here for a fixed set of record types.
 */
#include "models/rating.h"

#include "core/app_error.h"
#include "utils/json_read.h"
#include "utils/json_list.h"

#include <nlohmann/json.hpp>

namespace {

// Run first in each reader, so a list or a plain value is refused before a key is looked up.
void requireObject(const Json& json)
{
    if (!json.is_object())
        throw FormatError(QStringLiteral("评价数据格式错误"));
}

QString text(const Json& j, std::string_view key)
{
    return jr::readText(j, key).value_or(QString());
}

// Zero also stands for an absent key, so callers cannot tell a missing id or count from a real 0.
qint64 integer(const Json& j, std::string_view key)
{
    return jr::readIntTruncating(j, key).value_or(0);
}

double real(const Json& j, std::string_view key)
{
    return jr::readReal(j, key).value_or(0.0);
}

// True only for the number 1; 0, other numbers, absent and null are false; a flag or text fails.
bool oneMeansTrue(const Json& j, std::string_view key)
{
    const std::optional<double> value = jr::readReal(j, key);
    return value && *value == 1.0;
}

} // namespace

RatingTask RatingTask::fromJson(const Json& j)
{
    requireObject(j);
    RatingTask t;
    t.bizType = text(j, "biz_type");
    t.bizId = integer(j, "biz_id");
    t.orderNo = text(j, "order_no");
    t.targetName = text(j, "target_name");
    t.deadline = text(j, "deadline");
    return t;
}

UnratedItem UnratedItem::fromJson(const Json& j)
{
    requireObject(j);
    UnratedItem u;
    u.id = integer(j, "id");
    u.applicationNo = text(j, "application_no");
    u.applicantName = text(j, "applicant_name");
    u.driverName = text(j, "driver_name");
    u.shift = text(j, "shift");
    // Each of the two flags is read on its own, so one item can lack both ratings.
    u.missingApplicantRating = oneMeansTrue(j, "missing_applicant_rating");
    u.missingDriverRating = oneMeansTrue(j, "missing_driver_rating");
    return u;
}

RankingEntry RankingEntry::fromJson(const Json& j)
{
    requireObject(j);
    RankingEntry e;
    e.targetId = integer(j, "target_id");
    e.targetName = text(j, "target_name");
    // An average that was not sent reads as 0.0, the same as a real average of zero.
    e.avgScore = real(j, "avg_score");
    e.dim1Avg = real(j, "dim1_avg");
    e.dim2Avg = real(j, "dim2_avg");
    e.dim3Avg = real(j, "dim3_avg");
    e.dim4Avg = real(j, "dim4_avg");
    e.count = integer(j, "count");
    e.shift = text(j, "shift");
    return e;
}

RatingCommentItem RatingCommentItem::fromJson(const Json& j)
{
    requireObject(j);
    (void)text(j, "biz_type"); // checked, not kept
    RatingCommentItem c;
    c.comment = text(j, "comment");
    c.createdAt = text(j, "created_at");
    c.avg = real(j, "avg");
    return c;
}

MyRating MyRating::fromJson(const Json& j)
{
    requireObject(j);
    MyRating m;
    m.avg = real(j, "avg");
    m.count = integer(j, "count");
    const Json* comments = jr::member(j, "comments");
    // The conditional makes a temporary, a copy of the list when there is one and JSON null
    // otherwise. It lives until listFrom returns, which is long enough for the reading.
    m.comments = ratingjson::listFrom<RatingCommentItem>(comments ? *comments : Json());
    return m;
}

// Qt's hash containers find this through the key's namespace. It may only mix fields that the
// key's equality compares, or equal keys could hash differently and lookups would miss.
size_t qHash(const RatingRankingKey& key, size_t seed)
{
    return qHashMulti(seed, key.biz, key.period);
}

// The same rule holds here, with the target in place of the period.
size_t qHash(const RatingDetailKey& key, size_t seed)
{
    return qHashMulti(seed, key.biz, key.targetId);
}

namespace ratingjson {

// The body is visible only in this source file, so code elsewhere can link only to the types
// instantiated below.
template<class T>
QList<T> listFrom(const Json& data)
{
    return jr::recordList<T>(data, QStringLiteral("评价数据格式错误"));
}

// A new record type needs its own line here, or its use from another source file fails at link
// time. The export macro makes the instance usable outside the library.
template APP_EXPORT QList<RatingTask> listFrom<RatingTask>(const Json&);
template APP_EXPORT QList<UnratedItem> listFrom<UnratedItem>(const Json&);
template APP_EXPORT QList<RankingEntry> listFrom<RankingEntry>(const Json&);
template APP_EXPORT QList<RatingCommentItem> listFrom<RatingCommentItem>(const Json&);

} // namespace ratingjson
