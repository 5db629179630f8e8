/*
 * Reads reports and posts decisions on them, turning a refused envelope into an AppError with the
 * server's msg or a text for that call. The reads parse the data once the code is accepted; the
 * three actions share one coroutine and ignore any data returned.
 */
#include "services/digital_staff_service.h"

#include "core/app_error.h"
#include "services/http_client.h"

#include <nlohmann/json.hpp>

namespace {

void requireReportAnswer(const ApiResponse& res, const char* fallback)
{
    if (!res.isSuccess())
        throw AppError(res.msgOr(QString::fromUtf8(fallback)));
}

// Without an action, id 7 gives "/digital-staff/reports/7"; with "approve" it gives
// "/digital-staff/reports/7/approve".
QString reportPath(qint64 id, const char* action = nullptr)
{
    QString path = QStringLiteral("/digital-staff/reports/%1").arg(id);
    if (action)
        path += u'/' + QLatin1String(action);
    return path;
}

// Takes the client rather than the service, so a running action does not depend on the service
// object. `fallback` is kept as a bare pointer across the suspension and must be a string literal.
QCoro::Task<void> reportAction(HttpClient* client, QString path, Json body, const char* fallback)
{
    const ApiResponse res = co_await client->post(std::move(path), std::move(body));
    // A 202, such as the answer for a queued post, also completes normally.
    requireReportAnswer(res, fallback);
}

} // namespace

QCoro::Task<QList<DigitalStaffReport>> DigitalStaffService::list()
{
    const ApiResponse res = co_await m_client->get(QStringLiteral("/digital-staff/reports"));
    requireReportAnswer(res, "获取报告列表失败");
    co_return DigitalStaffReport::listFromJson(res.data());
}

QCoro::Task<DigitalStaffReport> DigitalStaffService::detail(qint64 id)
{
    const ApiResponse res = co_await m_client->get(reportPath(id));
    requireReportAnswer(res, "获取报告详情失败");
    co_return DigitalStaffReport::fromJson(res.data());
}

QCoro::Task<void> DigitalStaffService::approve(qint64 id)
{
    return reportAction(m_client, reportPath(id, "approve"), Json(), "审批失败");
}

QCoro::Task<void> DigitalStaffService::reject(qint64 id, QString reason)
{
    // The reason is sent as given; an empty one is not refused here.
    return reportAction(m_client, reportPath(id, "reject"), Json{{"reason", reason.toStdString()}}, "驳回失败");
}

QCoro::Task<void> DigitalStaffService::regenerate(qint64 id)
{
    return reportAction(m_client, reportPath(id, "regenerate"), Json(), "重新生成失败");
}
