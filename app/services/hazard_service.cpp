/*
 * Turns each hazard operation into one request through the shared HttpClient and its answer into a
 * model object. Reads go through grantedData and hand the data to a fromJson-style builder; the
 * four follow-up changes build a body and share hazardChange; reporting posts by itself because it
 * must tell a queued report from a delivered one. Members are touched only before the first wait,
 * and QCoro tasks start at once, so the service object need not outlive the request, but the
 * client must.
 */
#include "services/hazard_service.h"

#include "core/app_error.h"
#include "services/api_data.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

namespace {

// A change posted to "/hazards/<action>/<id>"; a refusal throws the server's msg or `failure`.
QCoro::Task<void> hazardChange(HttpClient* client, QString action, qint64 id, Json body, QString failure)
{
    // Action "assign" with id 7 posts to "/hazards/assign/7". The texts are taken by value because
    // `failure` is still needed after the wait, when a caller's reference could be gone.
    const ApiResponse res = co_await client->post(QStringLiteral("/hazards/%1/%2").arg(action).arg(id), std::move(body));
    if (!res.isSuccess())
        throw AppError(res.msgOr(failure));
}

// Entries may still be local references: HttpClient::post walks the body, uploads each of them and
// puts the returned URL in its place before sending.
Json hazardPaths(const QStringList& photos)
{
    // Started as an array so that no photos gives [], where a default Json would stay null.
    Json list = Json::array();
    for (const QString& p : photos)
        list.push_back(jr::utf8(p));
    return list;
}

} // namespace

QCoro::Task<QList<Hazard>> HazardService::getHazardList(std::optional<QString> status, bool my)
{
    // Status "open" with `my` set gives "?status=open&my=1"; the client percent-encodes the
    // values.
    QueryParams query;
    if (status)
        query.append({QStringLiteral("status"), *status});
    if (my)
        query.append({QStringLiteral("my"), QStringLiteral("1")});
    const Json data = co_await grantedData(*m_client, QStringLiteral("/hazards/list"), std::move(query),
                                          QStringLiteral("获取列表失败"));
    co_return Hazard::listFromJson(data);
}

QCoro::Task<std::optional<Hazard>> HazardService::getHazardDetail(qint64 id)
{
    const Json data = co_await grantedData(*m_client, QStringLiteral("/hazards/detail/") + QString::number(id), {},
                                          QStringLiteral("获取详情失败"));
    // Checked before parsing, so that a missing record does not become a Hazard built from null.
    if (data.is_null())
        co_return std::nullopt;
    co_return Hazard::fromJson(data);
}

QCoro::Task<HazardAlerts> HazardService::getAlerts()
{
    const Json data = co_await grantedData(*m_client, QStringLiteral("/hazards/alerts"), {},
                                          QStringLiteral("获取隐患预警失败"));
    co_return HazardAlerts::fromJson(data);
}

QCoro::Task<HazardExportTable> HazardService::exportHazards(std::optional<QString> dateFrom,
                                                            std::optional<QString> dateTo)
{
    // The dates go out as given; neither their format nor their order is checked here.
    QueryParams query;
    if (dateFrom)
        query.append({QStringLiteral("date_from"), *dateFrom});
    if (dateTo)
        query.append({QStringLiteral("date_to"), *dateTo});
    const Json data = co_await grantedData(*m_client, QStringLiteral("/hazards/export"), std::move(query),
                                          QStringLiteral("导出失败"));
    co_return HazardExportTable::fromJson(data);
}

QCoro::Task<HazardReportResult> HazardService::reportHazard(QString location, QString description, QString severity,
                                                            std::optional<qint64> responsibleId, QString deadline,
                                                            QStringList photos)
{
    // Has to be an object: post() queues an undelivered report only when its body is one.
    Json body = Json::object();
    body["location"] = jr::utf8(location);
    body["description"] = jr::utf8(description);
    body["severity"] = jr::utf8(severity);
    // The key is sent even without a person, as an explicit null.
    body["responsible_id"] = responsibleId ? Json(*responsibleId) : Json(nullptr);
    body["deadline"] = jr::utf8(deadline);
    body["photos_before"] = hazardPaths(photos);
    const ApiResponse res = co_await m_client->post(QStringLiteral("/hazards/report"), std::move(body));
    // Covers the 202 that post() makes up itself after queueing the report offline; it comes
    // before the 200 check, which would throw on it.
    if (res.code() == 202)
        co_return HazardReportResult(Json{{"queued", true}}, res.isQueued());
    if (res.code() != 200)
        throw AppError(res.msgOr(QStringLiteral("上报失败")));
    // The server has taken the report: an odd data shape must not make the user report it twice.
    co_return HazardReportResult(res.data().is_object() ? res.data() : Json::object(), false);
}

QCoro::Task<void> HazardService::assignHazard(qint64 id, qint64 responsibleId, QString deadline)
{
    Json body = Json::object();
    // Unlike in a report, the person is required here, so this is a plain number and not null.
    body["responsible_id"] = responsibleId;
    body["deadline"] = jr::utf8(deadline);
    co_await hazardChange(m_client, QStringLiteral("assign"), id, std::move(body), QStringLiteral("指派失败"));
}

QCoro::Task<void> HazardService::rectifyHazard(qint64 id, QStringList photos, QString rectifyDesc)
{
    Json body = Json::object();
    // Same list form as a report's "photos_before", under the key for the state after the repair.
    body["photos_after"] = hazardPaths(photos);
    body["rectify_desc"] = jr::utf8(rectifyDesc);
    co_await hazardChange(m_client, QStringLiteral("rectify"), id, std::move(body), QStringLiteral("提交失败"));
}

QCoro::Task<void> HazardService::verifyHazard(qint64 id)
{
    // No body at all: a JSON null sends none.
    co_await hazardChange(m_client, QStringLiteral("verify"), id, Json(), QStringLiteral("验收失败"));
}

QCoro::Task<void> HazardService::rejectRectify(qint64 id, QString rejectReason)
{
    Json body = Json::object();
    // An empty reason is sent as "" and not refused here.
    body["reject_reason"] = jr::utf8(rejectReason);
    co_await hazardChange(m_client, QStringLiteral("reject-rectify"), id, std::move(body), QStringLiteral("驳回失败"));
}
