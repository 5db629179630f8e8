/*
 * Turns repair-order actions into REST calls and their answers into models. Reads that yield a
 * plain order list share orderList; changes build a Json body, hand it to postChecked and, except
 * for reportFault, drop the response. Both helpers throw AppError on an unsuccessful answer, so
 * code after the co_await runs only on success. Approvals share decision, refusal and
 * approvalBody, which keep the field names the same across endpoints. The only state used is the
 * HttpClient pointer, which must outlive every pending task.
 */
#include "services/repair_service.h"

#include "core/app_error.h"
#include "services/http_client.h"
#include "utils/json_list.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace {

// Appends the id in decimal, so the prefix must already end with a slash: "/repair/detail/" and 42
// give "/repair/detail/42".
QString orderPath(const char* prefix, qint64 id)
{
    return QString::fromLatin1(prefix) + QString::number(id);
}

// Starts from Json::array() because a default Json is null: with no items the field then goes out
// as [] rather than null.
Json textArray(const QStringList& items)
{
    Json out = Json::array();
    for (const QString& s : items)
        out.push_back(jr::utf8(s));
    return out;
}

// "data" as a list of orders: none or null is the empty list, anything but an array of
// objects fails.
QList<RepairOrder> ordersFrom(const Json& data)
{
    return jr::recordList<RepairOrder>(data, QStringLiteral("工单列表数据格式错误"));
}

// Takes its strings and query by value: the callers return this task without awaiting it, so
// references to their temporaries would dangle once the request suspends. A successful answer can
// still fail here, when ordersFrom rejects the shape of its data.
QCoro::Task<QList<RepairOrder>> orderList(HttpClient* client, QString path, QueryParams query, QString fallback)
{
    const ApiResponse res = co_await client->get(path, query);
    if (!res.isSuccess())
        throw AppError(res.msgOr(fallback));
    co_return ordersFrom(res.data());
}

// Leaves the parameter out only when the optional has no value; a present but empty status is
// still sent.
QueryParams statusQuery(const std::optional<QString>& status)
{
    QueryParams q;
    if (status)
        q.append({QStringLiteral("status"), *status});
    return q;
}

// Moves the body into the request and returns the whole response, because reportFault still needs
// its code and data after the success check.
QCoro::Task<ApiResponse> postChecked(HttpClient* client, QString path, Json body, QString fallback)
{
    const ApiResponse res = co_await client->post(path, std::move(body));
    if (!res.isSuccess())
        throw AppError(res.msgOr(fallback));
    co_return res;
}

Json decision(bool approved)
{
    Json body = Json::object();
    body["approved"] = approved;
    return body;
}

// Builds on decision(false), so the flag and the reason travel together; an empty reason is sent
// as "" and not left out.
Json refusal(const QString& reason)
{
    Json body = decision(false);
    body["reject_reason"] = jr::utf8(reason);
    return body;
}

// The verdict decides which optional counts. With approved false, no reason and a signature given,
// the result is {"approved": false, "reject_reason": ""} and the signature is dropped; with
// approved true the reason is ignored, and the signature key appears only if one was passed.
Json approvalBody(bool approved, const std::optional<QString>& rejectReason, const std::optional<QString>& signature)
{
    if (!approved)
        return refusal(rejectReason.value_or(QString()));
    Json body = decision(true);
    if (signature)
        body["signature"] = jr::utf8(*signature);
    return body;
}

} // namespace

// Fetches one page of 20 orders. `page` is sent as given, without a range check, and is also
// handed to the result parser.
QCoro::Task<RepairOrderListResult> RepairService::getAllOrders(std::optional<QString> keyword, qint64 page,
                                                               std::optional<QString> status)
{
    QueryParams q{{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("pageSize"), QStringLiteral("20")}};
    if (status)
        q.append({QStringLiteral("status"), *status});
    // Unlike status, an empty keyword is treated as no keyword, so a cleared search box sends no
    // filter.
    if (keyword && !keyword->isEmpty())
        q.append({QStringLiteral("keyword"), *keyword});
    const ApiResponse res = co_await m_client->get(QStringLiteral("/repair/all-orders"), q);
    if (!res.isSuccess())
        throw AppError(res.msgOr(QStringLiteral("获取工单列表失败")));
    co_return RepairOrderListResult::fromJson(res.data(), page);
}

// Not a coroutine itself: it forwards orderList's task. The query is built before the return, so
// the pending task depends on the client but not on this service object or on `status`.
QCoro::Task<QList<RepairOrder>> RepairService::getShopOrders(std::optional<QString> status)
{
    return orderList(m_client, QStringLiteral("/repair/shop-orders"), statusQuery(status),
                     QStringLiteral("获取工单列表失败"));
}

QCoro::Task<QList<RepairOrder>> RepairService::getMyOrders(std::optional<QString> status)
{
    return orderList(m_client, QStringLiteral("/repair/my-orders"), statusQuery(status),
                     QStringLiteral("获取工单列表失败"));
}

QCoro::Task<OrderDetailResult> RepairService::getOrderDetail(qint64 id)
{
    const ApiResponse res = co_await m_client->get(orderPath("/repair/detail/", id));
    // A successful answer without data is a failure too, since there would be no order to parse.
    if (!res.isSuccess() || res.data().is_null())
        throw AppError(res.msgOr(QStringLiteral("获取工单详情失败")));
    co_return OrderDetailResult::fromJson(res.data());
}

QCoro::Task<QList<RepairOrder>> RepairService::getPendingAccept()
{
    return orderList(m_client, QStringLiteral("/repair/pending-accept"), {}, QStringLiteral("获取待接单列表失败"));
}

QCoro::Task<QList<RepairOrder>> RepairService::getPendingApproval()
{
    return orderList(m_client, QStringLiteral("/repair/pending-approval"), {}, QStringLiteral("获取待审批列表失败"));
}

QCoro::Task<QList<RepairOrder>> RepairService::getPendingDeptApproval()
{
    return orderList(m_client, QStringLiteral("/repair/pending-dept-approval"), {}, QStringLiteral("获取列表失败"));
}

// Cannot use orderList, because the entries are parsed as DispatcherQueueEntry rather than
// RepairOrder; the success check is therefore repeated here.
QCoro::Task<QList<DispatcherQueueEntry>> RepairService::getPendingDispatcherOrders()
{
    const ApiResponse res = co_await m_client->get(QStringLiteral("/repair/pending-dispatcher"));
    if (!res.isSuccess())
        throw AppError(res.msgOr(QStringLiteral("获取待审批工单失败")));
    co_return DispatcherQueueEntry::listFromJson(res.data());
}

// Gives nullopt for a failed request, an unsuccessful answer, data that is no object, or a
// signature that is missing or not a string. Callers cannot tell these cases apart.
QCoro::Task<std::optional<QString>> RepairService::getSavedSignature()
{
    std::optional<QString> signature;
    try {
        const ApiResponse res = co_await m_client->get(QStringLiteral("/repair/dispatcher-signature"));
        if (res.isSuccess() && res.data().is_object()) {
            const Json* v = jr::member(res.data(), "signature");
            // The type check must come before get_ref, which throws when the value is not a
            // string.
            if (v && v->is_string())
                signature = jr::qstr(v->get_ref<const std::string&>());
        }
    } catch (...) {
        // Reuse of a saved signature is a convenience: without one the user signs afresh.
    }
    co_return signature;
}

// Returns the order number, or an empty string in two cases: the answer is 202, or the data object
// has no readable order_no. Without a shopId the repair_shop_id key is left out instead of being
// sent as null.
QCoro::Task<QString> RepairService::reportFault(qint64 vehicleId, QString description, QStringList images,
                                                std::optional<qint64> shopId)
{
    Json body = Json::object();
    body["vehicle_id"] = vehicleId;
    body["fault_description"] = jr::utf8(description);
    body["fault_images"] = textArray(images);
    if (shopId)
        body["repair_shop_id"] = *shopId;
    const QString fallback = QStringLiteral("报修失败");
    const ApiResponse res = co_await postChecked(m_client, QStringLiteral("/repair/report"), std::move(body), fallback);
    // 202 also stands for a report kept in the offline queue: no number yet.
    if (res.code() == 202)
        co_return QString();
    // Tested after the 202 case, which may carry no object. Any other success must have one, as
    // the number is read from it.
    if (!res.data().is_object())
        throw AppError(res.msgOr(fallback));
    co_return jr::readText(res.data(), "order_no").value_or(QString());
}

// Posts a null Json, since the id in the path says everything. The path differs from
// acceptOrder's: "/repair/accept-order/" here, "/repair/accept/" there.
QCoro::Task<void> RepairService::acceptRepairOrder(qint64 id)
{
    co_await postChecked(m_client, orderPath("/repair/accept-order/", id), Json(), QStringLiteral("接单失败"));
}

// Sends the three amounts exactly as the quote holds them; nothing is added up or compared here,
// so the caller must keep quoteAmount consistent with parts and labour.
QCoro::Task<void> RepairService::submitQuote(qint64 id, RepairQuote quote)
{
    // Created as an array so that a quote without parts sends [] and not null.
    Json parts = Json::array();
    for (const QuotePart& p : quote.partsList) {
        Json item = Json::object();
        item["name"] = jr::utf8(p.name);
        item["qty"] = p.qty;
        item["price"] = p.price;
        parts.push_back(std::move(item));
    }
    Json body = Json::object();
    body["quote_amount"] = quote.quoteAmount;
    body["parts_cost"] = quote.partsCost;
    body["labor_cost"] = quote.laborCost;
    body["hours_cost"] = 0.0;
    body["parts_list"] = std::move(parts);
    body["quote_detail"] = jr::utf8(quote.quoteDetail);
    body["estimated_days"] = quote.estimatedDays;
    body["damage_photos"] = textArray(quote.damagePhotos);
    co_await postChecked(m_client, orderPath("/repair/submit-quote/", id), std::move(body),
                         QStringLiteral("提交报价失败"));
}

QCoro::Task<void> RepairService::dispatcherApprove(qint64 id)
{
    co_await postChecked(m_client, orderPath("/repair/dispatcher-approve/", id), decision(true),
                         QStringLiteral("审批失败"));
}

// Uses the same endpoint as dispatcherApprove; only the body's approved flag tells the two apart.
QCoro::Task<void> RepairService::dispatcherReject(qint64 id, QString reason)
{
    co_await postChecked(m_client, orderPath("/repair/dispatcher-approve/", id), refusal(reason),
                         QStringLiteral("驳回失败"));
}

// Sends the same request as dispatcherReject and differs only in the fallback error text, so a
// change to one body or path normally concerns both.
QCoro::Task<void> RepairService::dispatcherRejectReview(qint64 id, QString reason)
{
    co_await postChecked(m_client, orderPath("/repair/dispatcher-approve/", id), refusal(reason),
                         QStringLiteral("操作失败"));
}

// Approves a quote with signature, price and notes. The price is lenient: " 12.5 " is sent as
// 12.5, while "", "abc" and "1,200" do not parse and are sent as 0.
QCoro::Task<void> RepairService::dispatcherReviewQuote(qint64 id, QString signature, QString inquiryPrice,
                                                       QString inquiryNotes)
{
    bool ok = false;
    double price = inquiryPrice.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(price))
        price = 0.0;
    Json body = decision(true);
    body["signature"] = jr::utf8(signature);
    body["inquiry_price"] = price;
    body["inquiry_notes"] = jr::utf8(inquiryNotes);
    co_await postChecked(m_client, orderPath("/repair/dispatcher-review-quote/", id), std::move(body),
                         QStringLiteral("审核失败"));
}

// Goes to the endpoint of dispatcherReviewQuote, but the refusal body carries no signature, price
// or notes.
QCoro::Task<void> RepairService::dispatcherRejectQuote(qint64 id, QString reason)
{
    co_await postChecked(m_client, orderPath("/repair/dispatcher-review-quote/", id), refusal(reason),
                         QStringLiteral("驳回失败"));
}

QCoro::Task<void> RepairService::approveQuote(qint64 id, bool approved, std::optional<QString> rejectReason,
                                              std::optional<QString> signature)
{
    co_await postChecked(m_client, orderPath("/repair/approve/", id), approvalBody(approved, rejectReason, signature),
                         QStringLiteral("审批操作失败"));
}

// Differs from approveQuote only in the path; approvalBody applies the same rules to reason and
// signature at both levels.
QCoro::Task<void> RepairService::deptApproveQuote(qint64 id, bool approved, std::optional<QString> rejectReason,
                                                  std::optional<QString> signature)
{
    co_await postChecked(m_client, orderPath("/repair/dept-approve/", id),
                         approvalBody(approved, rejectReason, signature), QStringLiteral("审批操作失败"));
}

QCoro::Task<void> RepairService::markUrgent(qint64 id)
{
    co_await postChecked(m_client, orderPath("/repair/urgent/", id), Json(), QStringLiteral("操作失败"));
}

QCoro::Task<void> RepairService::updateProgress(qint64 id, QString content, QStringList images)
{
    Json body = Json::object();
    body["content"] = jr::utf8(content);
    body["images"] = textArray(images);
    co_await postChecked(m_client, orderPath("/repair/update-progress/", id), std::move(body),
                         QStringLiteral("更新进度失败"));
}

// The photos go under new_photos, whereas updateProgress uses images; the keys are not
// interchangeable.
QCoro::Task<void> RepairService::completeOrder(qint64 id, QString content, QStringList newPhotos)
{
    Json body = Json::object();
    body["content"] = jr::utf8(content);
    body["new_photos"] = textArray(newPhotos);
    co_await postChecked(m_client, orderPath("/repair/complete/", id), std::move(body), QStringLiteral("操作失败"));
}

QCoro::Task<void> RepairService::acceptOrder(qint64 id, QString content)
{
    Json body = Json::object();
    body["content"] = jr::utf8(content);
    co_await postChecked(m_client, orderPath("/repair/accept/", id), std::move(body), QStringLiteral("验收失败"));
}

// The external decisions mirror the internal ones under "/external-repair/". The id alone does not
// show which kind it belongs to, so the caller must pick the matching method for entries of the
// mixed dispatcher queue.
QCoro::Task<void> RepairService::dispatcherApproveExternal(qint64 id)
{
    co_await postChecked(m_client, orderPath("/external-repair/dispatcher-approve/", id), decision(true),
                         QStringLiteral("审批失败"));
}

QCoro::Task<void> RepairService::dispatcherRejectExternal(qint64 id, QString reason)
{
    co_await postChecked(m_client, orderPath("/external-repair/dispatcher-approve/", id), refusal(reason),
                         QStringLiteral("驳回失败"));
}

// Takes no price or notes, yet sends both keys with 0 and "", so the body has the same fields as
// in dispatcherReviewQuote.
QCoro::Task<void> RepairService::dispatcherReviewQuoteExternal(qint64 id, QString signature)
{
    Json body = decision(true);
    body["signature"] = jr::utf8(signature);
    body["inquiry_price"] = 0.0;
    body["inquiry_notes"] = "";
    co_await postChecked(m_client, orderPath("/external-repair/dispatcher-review-quote/", id), std::move(body),
                         QStringLiteral("审核失败"));
}

QCoro::Task<void> RepairService::dispatcherRejectQuoteExternal(qint64 id, QString reason)
{
    co_await postChecked(m_client, orderPath("/external-repair/dispatcher-review-quote/", id), refusal(reason),
                         QStringLiteral("驳回失败"));
}
