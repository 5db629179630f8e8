/*
 * Carries external repair orders through their stages over HTTP, from the fault report through
 * quote, approval and progress to completion. The unpaged order lists share externalOrderList and
 * the changes share externalPost; both turn a refused answer into an AppError with the server's
 * message or a fallback text. The remaining reads check their answers themselves before the models
 * parse the data. The client pointer is the only state, so nothing here enforces the order of the
 * stages.
 */
#include "services/external_repair_service.h"

#include "core/app_error.h"
#include "services/http_client.h"
#include "utils/json_list.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

namespace {

// Chinese text in plain char pointers has to go through QString::fromUtf8 at each use; a Latin-1
// conversion, as externalOrderPath does for its ASCII action, would garble it.
const char* const kExternalListFailed = "获取列表失败";
const char* const kExternalOperationFailed = "操作失败";

// The action comes before the id and has no slashes of its own: "approve" with 7 gives
// "/external-repair/approve/7".
QString externalOrderPath(const char* action, qint64 id)
{
    return QStringLiteral("/external-repair/%1/%2").arg(QLatin1String(action)).arg(id);
}

QueryParams externalStatusQuery(const std::optional<QString>& status)
{
    QueryParams q;
    if (status)
        q.append({QStringLiteral("status"), *status});
    return q;
}

// "data" as a list of orders: none is the empty list, anything but an array of orders fails.
QCoro::Task<QList<ExternalRepairOrder>> externalOrderList(HttpClient* client, QString path, QueryParams query)
{
    const ApiResponse res = co_await client->get(path, query);
    if (!res.isSuccess())
        throw AppError(res.msgOr(QString::fromUtf8(kExternalListFailed)));
    co_return jr::recordList<ExternalRepairOrder>(res.data(), QStringLiteral("外修工单列表数据格式错误"));
}

// Only reportFault reads the returned answer; the other callers await it just for the check.
QCoro::Task<ApiResponse> externalPost(HttpClient* client, QString path, Json body, QString fallback)
{
    const ApiResponse res = co_await client->post(path, std::move(body));
    if (!res.isSuccess())
        throw AppError(res.msgOr(fallback));
    co_return res;
}

} // namespace

QCoro::Task<ExternalOrderListResult> ExternalRepairService::getAllOrders(std::optional<QString> status,
                                                                         std::optional<QString> keyword, qint64 page)
{
    // Status and keyword are sent only when given, page and pageSize on every call, with 20 orders
    // asked for per page.
    QueryParams q = externalStatusQuery(status);
    if (keyword)
        q.append({QStringLiteral("keyword"), *keyword});
    q.append({QStringLiteral("page"), QString::number(page)});
    q.append({QStringLiteral("pageSize"), QStringLiteral("20")});
    const ApiResponse res = co_await m_client->get(QStringLiteral("/external-repair/all-orders"), q);
    if (!res.isSuccess())
        throw AppError(res.msgOr(QString::fromUtf8(kExternalListFailed)));
    // Null data gives a default result and never reaches the parser.
    if (res.data().is_null())
        co_return ExternalOrderListResult{};
    co_return ExternalOrderListResult::fromJson(res.data());
}

QCoro::Task<QList<ExternalRepairOrder>> ExternalRepairService::getShopOrders(std::optional<QString> status)
{
    // Not a coroutine itself: it returns the task of externalOrderList, which holds path and query
    // by value. The task therefore depends on the client staying alive, not on this service
    // object.
    return externalOrderList(m_client, QStringLiteral("/external-repair/shop-orders"), externalStatusQuery(status));
}

QCoro::Task<QList<ExternalRepairOrder>> ExternalRepairService::getMyRequests(std::optional<QString> status)
{
    return externalOrderList(m_client, QStringLiteral("/external-repair/my-requests"), externalStatusQuery(status));
}

QCoro::Task<ExternalOrderDetailResult> ExternalRepairService::getOrderDetail(qint64 id)
{
    const ApiResponse res = co_await m_client->get(externalOrderPath("detail", id));
    if (!res.isSuccess())
        throw AppError(res.msgOr(QStringLiteral("获取详情失败")));
    // No data is no order: nothing to show rather than an order of defaults.
    if (!res.data().is_object())
        throw FormatError(QStringLiteral("外修工单详情数据格式错误"));
    co_return ExternalOrderDetailResult::fromJson(res.data());
}

// Takes no status filter, as the path itself names the stage.
QCoro::Task<QList<ExternalRepairOrder>> ExternalRepairService::getPendingApproval()
{
    return externalOrderList(m_client, QStringLiteral("/external-repair/pending-approval"), {});
}

QCoro::Task<QList<ExternalRepairOrder>> ExternalRepairService::getPendingAccept()
{
    return externalOrderList(m_client, QStringLiteral("/external-repair/pending-accept"), {});
}

QCoro::Task<QList<ExternalShop>> ExternalRepairService::getShops()
{
    const ApiResponse res = co_await m_client->get(QStringLiteral("/external-repair/shops"));
    if (!res.isSuccess())
        throw AppError(res.msgOr(QStringLiteral("获取修理厂列表失败")));
    // The data is passed on unchecked, so listFromJson decides what null or a wrong shape gives.
    co_return ExternalShop::listFromJson(res.data());
}

QCoro::Task<QString> ExternalRepairService::reportFault(QString vehicleName, QString departmentName,
                                                        QString costCenter, QString faultDescription,
                                                        QStringList faultImages, std::optional<qint64> repairShopId)
{
    // Sent even without pictures, then as an empty array. The entries are path strings; this
    // request does not carry the image files themselves.
    Json images = Json::array();
    for (const QString& path : faultImages)
        images.push_back(jr::utf8(path));
    Json body = Json::object();
    body["vehicle_name"] = jr::utf8(vehicleName);
    body["fault_description"] = jr::utf8(faultDescription);
    body["fault_images"] = std::move(images);
    body["department_name"] = jr::utf8(departmentName);
    body["cost_center"] = jr::utf8(costCenter);
    // Left out entirely when no shop is given, whereas submitQuote sends a missing estimated_days
    // as null.
    if (repairShopId)
        body["repair_shop_id"] = *repairShopId;
    const ApiResponse res =
        co_await externalPost(m_client, QStringLiteral("/external-repair/report"), std::move(body), QStringLiteral("提交失败"));
    const Json& data = res.data();
    // The server has already accepted the report at this point, so a missing number is no failure:
    // null data, or an object without order_no, gives an empty string. The FormatError below
    // likewise does not mean that nothing was filed.
    if (data.is_null())
        co_return QString();
    if (!data.is_object())
        throw FormatError(QStringLiteral("报修结果数据格式错误"));
    const Json* number = jr::member(data, "order_no");
    co_return number ? jr::textForm(*number) : QString();
}

QCoro::Task<void> ExternalRepairService::acceptOrder(qint64 id)
{
    // Json() is JSON null, not an empty object; the order's id travels in the path.
    co_await externalPost(m_client, externalOrderPath("accept-order", id), Json(), QStringLiteral("接单失败"));
}

// The total is not worked out from the costs: 500 with parts 300 and labour 150 goes out as just
// those three numbers, so the caller must make them agree.
QCoro::Task<void> ExternalRepairService::submitQuote(qint64 id, double quoteAmount, double partsCost, double laborCost,
                                                     QString quoteDetail, std::optional<qint64> estimatedDays)
{
    Json body = Json::object();
    body["quote_amount"] = quoteAmount;
    body["parts_cost"] = partsCost;
    body["labor_cost"] = laborCost;
    // The arguments carry no hours cost and no parts, so these two fields go out with fixed
    // values.
    body["hours_cost"] = 0.0;
    body["parts_list"] = Json::array();
    body["quote_detail"] = jr::utf8(quoteDetail);
    // Both branches are wrapped in Json because a number and nullptr have no common type for the
    // conditional.
    body["estimated_days"] = estimatedDays ? Json(*estimatedDays) : Json(nullptr);
    co_await externalPost(m_client, externalOrderPath("submit-quote", id), std::move(body), QStringLiteral("报价失败"));
}

// Serves approval and refusal alike, told apart by the approved flag. The reason and the signature
// are added whenever given, whatever the flag says, so the caller decides which of them belongs to
// which answer.
QCoro::Task<void> ExternalRepairService::approveQuote(qint64 id, bool approved, std::optional<QString> rejectReason,
                                                      std::optional<QString> signature)
{
    Json body = Json::object();
    body["approved"] = approved;
    if (rejectReason)
        body["reject_reason"] = jr::utf8(*rejectReason);
    if (signature)
        body["signature"] = jr::utf8(*signature);
    co_await externalPost(m_client, externalOrderPath("approve", id), std::move(body),
                          QString::fromUtf8(kExternalOperationFailed));
}

QCoro::Task<void> ExternalRepairService::updateProgress(qint64 id, QString content)
{
    Json body = Json::object();
    body["content"] = jr::utf8(content);
    // The method takes no pictures, so the list is sent empty.
    body["images"] = Json::array();
    co_await externalPost(m_client, externalOrderPath("update-progress", id), std::move(body),
                          QString::fromUtf8(kExternalOperationFailed));
}

QCoro::Task<void> ExternalRepairService::completeOrder(qint64 id)
{
    co_await externalPost(m_client, externalOrderPath("complete", id), Json(), QString::fromUtf8(kExternalOperationFailed));
}

// Differs from acceptOrder in path and failure text: this one posts to "accept-completion", that
// one to "accept-order".
QCoro::Task<void> ExternalRepairService::acceptCompletion(qint64 id)
{
    co_await externalPost(m_client, externalOrderPath("accept-completion", id), Json(), QStringLiteral("验收失败"));
}

// Sends no flag or reason, just the id in the path.
QCoro::Task<void> ExternalRepairService::markUrgent(qint64 id)
{
    co_await externalPost(m_client, externalOrderPath("urgent", id), Json(), QString::fromUtf8(kExternalOperationFailed));
}
