/*
 * Builds the application analysis from the server's JSON from the top down.
 * ApplicationAnalysis::fromJson reads the total and passes three arrays to analysisList, where
 * each element goes through its own type's fromJson. A FormatError at any depth ends the whole
 * read, so no partly filled analysis is returned.
 */
#include "models/application_analysis.h"

#include "core/app_error.h"
#include "utils/json_list.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

namespace {

QString analysisText(const Json& j, std::string_view key)
{
    // An absent key gives the empty text; a present value is taken in its text form, so a numeric
    // label does not fail.
    const Json* v = jr::member(j, key);
    return v ? jr::textForm(*v) : QString();
}

template<class T>
QList<T> analysisList(const Json& j, std::string_view key)
{
    const Json* list = jr::member(j, key);
    return list ? jr::recordList<T>(*list, QStringLiteral("数据格式错误: %1 应为列表").arg(jr::qstr(std::string(key))))
                : QList<T>();
}

} // namespace

TypeCount TypeCount::fromJson(const Json& j)
{
    jr::requireObject(j, "车型统计");
    // The percentage is not kept, yet a wrongly typed one still fails the record.
    jr::checkNumbers(j, {"percentage"});
    return {analysisText(j, "vehicle_type"), jr::readInt(j, "count").value_or(0)};
}

TrendPoint TrendPoint::fromJson(const Json& j)
{
    jr::requireObject(j, "趋势点");
    TrendPoint p;
    p.label = analysisText(j, "label");
    p.count = jr::readInt(j, "count").value_or(0);
    const Json* types = jr::member(j, "types");
    // Absent and null both leave the point without types; any other value must be an object.
    if (types && !types->is_null()) {
        if (!types->is_object())
            throw FormatError(QStringLiteral("数据格式错误: types 应为对象"));
        for (auto it = types->begin(); it != types->end(); ++it) {
            // A null count is no number either.
            if (!it.value().is_number())
                throw FormatError(QStringLiteral("数据格式错误: types 的值应为数字"));
            // The dereference relies on the number check above. A count of 2.9 is kept as 2.
            p.types.append({jr::qstr(it.key()), *jr::readIntTruncating(*types, it.key())});
        }
    }
    return p;
}

qint64 TrendPoint::typeCount(const QString& type) const
{
    for (const auto& [name, n] : types)
        if (name == type)
            return n;
    return 0;
}

VehicleRank VehicleRank::fromJson(const Json& j)
{
    jr::requireObject(j, "车辆排行");
    return {analysisText(j, "plate_number"), analysisText(j, "vehicle_type"), jr::readInt(j, "count").value_or(0)};
}

QString VehicleRank::countLabel() const
{
    return QString::number(count) + QStringLiteral("次");
}

ApplicationAnalysis ApplicationAnalysis::fromJson(const Json& j)
{
    jr::requireObject(j, "分析数据");
    ApplicationAnalysis a;
    // Taken as sent, not summed from the lists below.
    a.totalCount = jr::readInt(j, "totalCount").value_or(0);
    a.byType = analysisList<TypeCount>(j, "byType");
    a.trend = analysisList<TrendPoint>(j, "trend");
    a.vehicleRanking = analysisList<VehicleRank>(j, "vehicleRanking");
    return a;
}
