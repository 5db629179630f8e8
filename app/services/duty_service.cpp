/*
 * Maps duty reads and writes onto requests under "/duty". Reads fetch their data with
 * successDataOrNull and pass it to dutyRecord, which parses an object and gives none for the rest.
 * Writes go through post, or through the client's del, and end in requireChangeDone, which fails
 * the call when the change was refused.
 */
#include "services/duty_service.h"

#include "services/api_data.h"
#include "services/api_response.h"
#include "services/http_client.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

namespace {

// A read's record; none for an answer that refused or whose data is no object.
template<class T>
std::optional<T> dutyRecord(const Json& data)
{
    // Checked before fromJson, so the null of a refused read becomes none instead of reaching the
    // parser. An object with bad fields still gets there and can throw.
    if (!data.is_object())
        return std::nullopt;
    return T::fromJson(data);
}

Json dutyDateBody(const QString& date)
{
    Json body = Json::object();
    body["duty_date"] = jr::utf8(date);
    return body;
}

} // namespace

// Completes without a value, so a caller that shows the changed state has to read it again.
QCoro::Task<void> DutyService::post(QString path, Json body)
{
    const ApiResponse res = co_await m_client->post(std::move(path), std::move(body));
    requireChangeDone(res);
}

QCoro::Task<std::optional<DutyBoard>> DutyService::getBoard(QString date)
{
    QueryParams query{{QStringLiteral("date"), date}};
    const Json data = co_await successDataOrNull(*m_client, QStringLiteral("/duty/board"), std::move(query));
    co_return dutyRecord<DutyBoard>(data);
}

QCoro::Task<std::optional<DutyReportsResult>> DutyService::getReports(QString date)
{
    QueryParams query{{QStringLiteral("date"), date}};
    const Json data = co_await successDataOrNull(*m_client, QStringLiteral("/duty/reports"), std::move(query));
    co_return dutyRecord<DutyReportsResult>(data);
}

// Asks the same path as getReports, with user_id in place of date; no date is sent.
QCoro::Task<std::optional<DutyReportsResult>> DutyService::getUserReports(qint64 userId)
{
    QueryParams query{{QStringLiteral("user_id"), QString::number(userId)}};
    const Json data = co_await successDataOrNull(*m_client, QStringLiteral("/duty/reports"), std::move(query));
    co_return dutyRecord<DutyReportsResult>(data);
}

QCoro::Task<std::optional<DutyToday>> DutyService::getToday()
{
    const Json data = co_await successDataOrNull(*m_client, QStringLiteral("/duty/today"), QueryParams());
    co_return dutyRecord<DutyToday>(data);
}

QCoro::Task<void> DutyService::submitReport(Json body)
{
    co_await post(QStringLiteral("/duty/report"), std::move(body));
}

QCoro::Task<void> DutyService::switchOn(QString date)
{
    co_await post(QStringLiteral("/duty/switch-on"), dutyDateBody(date));
}

QCoro::Task<void> DutyService::switchOff(QString date)
{
    co_await post(QStringLiteral("/duty/switch-off"), dutyDateBody(date));
}

QCoro::Task<void> DutyService::saveVehicleOp(Json body)
{
    co_await post(QStringLiteral("/duty/vehicle-ops"), std::move(body));
}

// The id in the path says it all, so this bypasses post but keeps its check of the answer.
QCoro::Task<void> DutyService::deleteVehicleOp(qint64 id)
{
    const ApiResponse res = co_await m_client->del(QStringLiteral("/duty/vehicle-ops/%1").arg(id));
    requireChangeDone(res);
}

QCoro::Task<void> DutyService::saveOverride(QString date, qint64 userId)
{
    Json body = dutyDateBody(date);
    // Goes out as a JSON number, unlike the query in getUserReports, where the id is text.
    body["user_id"] = userId;
    co_await post(QStringLiteral("/duty/overrides"), std::move(body));
}
