/*
 * Client of the safety assessment endpoints. Reads go through grantedData with a fallback error
 * text and are then parsed into models; issuing, resubmitting and approving call the HttpClient
 * directly and throw AppError when the answer is unsuccessful. assessmentPath gives the address
 * shared by detail, resubmission, approval and PDF, and noticeBody the body shared by issuing and
 * resubmitting. The PDF is left to the download service. The saved signature is the exception: an
 * unsuccessful answer there yields an empty string.
 */
#include "services/safety_service.h"

#include "core/app_error.h"
#include "services/api_data.h"
#include "services/download_service.h"
#include "utils/json_list.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

namespace {

// Callers append their own suffix, so there is no trailing slash: id 7 gives
// "/safety/assessment/7", and approval adds "/approve".
QString assessmentPath(qint64 id)
{
    return QStringLiteral("/safety/assessment/") + QString::number(id);
}

// One body for both issuing and resubmitting, so a resubmission sends the complete notice and not
// just the changed fields. `photos` is always an array, [] when there are none, while an empty
// date leaves assess_date out altogether.
Json noticeBody(const QString& title, const QString& content, const QString& assessType, const QStringList& photos,
                qint64 targetId, const QString& assessDate)
{
    Json body = Json::object();
    body["target_id"] = targetId;
    body["title"] = jr::utf8(title);
    body["content"] = jr::utf8(content);
    body["assess_type"] = jr::utf8(assessType);
    Json list = Json::array();
    for (const QString& p : photos)
        list.push_back(jr::utf8(p));
    body["photos"] = std::move(list);
    if (!assessDate.isEmpty())
        body["assess_date"] = jr::utf8(assessDate);
    return body;
}

const QString kAssessmentListFailure = QStringLiteral("获取列表失败");

} // namespace

QCoro::Task<QList<PersonChoice>> SafetyService::getAllUsers()
{
    const Json data = co_await grantedData(*m_client, QStringLiteral("/inspection/all-users"), {},
                                          QStringLiteral("获取人员列表失败"));
    co_return PersonChoice::listFromJson(data);
}

// The filters are independent and add up. A false flag sends nothing rather than "0": my true,
// issuerMe false and an empty status give just my=1.
QCoro::Task<QList<Assessment>> SafetyService::getAssessments(bool my, bool issuerMe, std::optional<QString> status)
{
    QueryParams query;
    if (my)
        query.append({QStringLiteral("my"), QStringLiteral("1")});
    if (issuerMe)
        query.append({QStringLiteral("issuer"), QStringLiteral("me")});
    if (status && !status->isEmpty())
        query.append({QStringLiteral("status"), *status});
    const Json data = co_await grantedData(*m_client, QStringLiteral("/safety/assessments"), std::move(query),
                                          kAssessmentListFailure);
    co_return Assessment::listFromJson(data);
}

QCoro::Task<QList<Assessment>> SafetyService::getPendingAssessments()
{
    const Json data = co_await grantedData(*m_client, QStringLiteral("/safety/pending-assessments"), {},
                                          kAssessmentListFailure);
    co_return Assessment::listFromJson(data);
}

QCoro::Task<std::optional<Assessment>> SafetyService::getAssessmentDetail(qint64 id)
{
    const Json data = co_await grantedData(*m_client, assessmentPath(id), {}, QStringLiteral("获取详情失败"));
    // Null data after a successful answer means there is no assessment to show; it is reported as
    // nullopt, while failures arrive as exceptions.
    if (data.is_null())
        co_return std::nullopt;
    co_return Assessment::fromJson(data);
}

QCoro::Task<IssuedAssessment> SafetyService::issueAssessment(QString title, QString content, QString assessType,
                                                 QStringList photos, qint64 targetId, QString assessDate)
{
    const ApiResponse res = co_await m_client->post(QStringLiteral("/safety/assessment"),
                                                    noticeBody(title, content, assessType, photos, targetId, assessDate));
    if (!res.isSuccess())
        throw AppError(res.msgOr(QStringLiteral("下发失败")));
    // The server has taken the notice: an odd data shape must not make the user issue it twice.
    co_return IssuedAssessment::fromJson(res.data().is_object() ? res.data() : Json::object());
}

// Uses PUT on the existing assessment's path, where issueAssessment posts to the path without an
// id. The response data is not read.
QCoro::Task<void> SafetyService::resubmitAssessment(qint64 id, QString title, QString content, QString assessType,
                                                    QStringList photos, qint64 targetId, QString assessDate)
{
    const ApiResponse res = co_await m_client->put(assessmentPath(id),
                                                   noticeBody(title, content, assessType, photos, targetId, assessDate));
    if (!res.isSuccess())
        throw AppError(res.msgOr(QStringLiteral("重新提交失败")));
}

// Sends the reason and the signature whatever the verdict, as "" when empty, unlike the repair
// approvals, which drop the field that does not apply.
QCoro::Task<void> SafetyService::approveAssessment(qint64 id, bool approved, QString rejectReason, QString signature)
{
    Json body = Json::object();
    body["approved"] = approved;
    body["reject_reason"] = jr::utf8(rejectReason);
    body["signature"] = jr::utf8(signature);
    const ApiResponse res = co_await m_client->post(assessmentPath(id) + QStringLiteral("/approve"), std::move(body));
    if (!res.isSuccess())
        throw AppError(res.msgOr(QStringLiteral("审批失败")));
}

// Reads the signature from the repair endpoint, so both areas share one. An empty string stands
// for an unsuccessful answer as well as for a missing or non-string value; nothing is caught here,
// so an exception from the request reaches the caller.
QCoro::Task<QString> SafetyService::getSavedSignature()
{
    const ApiResponse res = co_await m_client->get(QStringLiteral("/repair/dispatcher-signature"));
    if (!res.isSuccess())
        co_return QString();
    const Json* signature = jr::member(res.data(), "signature");
    co_return signature && signature->is_string() ? jr::qstr(signature->get_ref<const std::string&>()) : QString();
}

// Returns whatever string the download service gives for the file; its errors pass through
// unchanged.
QCoro::Task<QString> SafetyService::downloadAssessmentPdf(qint64 id, QString fileName)
{
    co_return co_await m_downloads->downloadBinaryGet(assessmentPath(id) + QStringLiteral("/pdf"), std::move(fileName));
}
