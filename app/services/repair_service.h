#pragma once
// REST client of internal repair orders, plus the dispatcher's four decisions on external
// orders. Stateless: build one over the shared HttpClient wherever it is needed.
//
// Every operation throws AppError with the server's msg, or its own fallback text, when the
// answer's code is not 200 or 202; transport failures pass through from the HttpClient.
#include "app_export.h"
#include "models/repair_order.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class HttpClient;

// One line of a quote's parts list.
struct APP_EXPORT QuotePart {
    QString name;
    qint64 qty = 0;
    double price = 0.0;
};

// What a shop sends with its quote. The working-hours cost is always sent as 0.
struct APP_EXPORT RepairQuote {
    double quoteAmount = 0.0; // parts plus labour
    double partsCost = 0.0;
    double laborCost = 0.0;
    QList<QuotePart> partsList; // may be empty
    QString quoteDetail;
    qint64 estimatedDays = 0;
    QStringList damagePhotos;
};

class APP_EXPORT RepairService {
public:
    explicit RepairService(HttpClient& client) : m_client(&client) {}

    // Queries. A status filter is one code or several joined by commas; none asks for all.
    QCoro::Task<RepairOrderListResult> getAllOrders(std::optional<QString> keyword, qint64 page,
                                                    std::optional<QString> status);
    QCoro::Task<QList<RepairOrder>> getShopOrders(std::optional<QString> status);
    QCoro::Task<QList<RepairOrder>> getMyOrders(std::optional<QString> status);
    QCoro::Task<OrderDetailResult> getOrderDetail(qint64 id);
    QCoro::Task<QList<RepairOrder>> getPendingAccept();
    QCoro::Task<QList<RepairOrder>> getPendingApproval();
    QCoro::Task<QList<RepairOrder>> getPendingDeptApproval();
    // Internal and external orders mixed, in the server's order.
    QCoro::Task<QList<DispatcherQueueEntry>> getPendingDispatcherOrders();
    // The signed-in user's last saved handwritten signature (base64 image); never fails.
    QCoro::Task<std::optional<QString>> getSavedSignature();

    // Changes.
    // The new order's number; empty when the answer is 202 (also a report the client queued
    // offline, to be sent later).
    QCoro::Task<QString> reportFault(qint64 vehicleId, QString description, QStringList images,
                                     std::optional<qint64> shopId);
    QCoro::Task<void> acceptRepairOrder(qint64 id);
    QCoro::Task<void> submitQuote(qint64 id, RepairQuote quote);
    QCoro::Task<void> dispatcherApprove(qint64 id);
    // The dispatcher's refusal of a new order.
    QCoro::Task<void> dispatcherReject(qint64 id, QString reason);
    // Sends an order the section level returned back to the shop.
    QCoro::Task<void> dispatcherRejectReview(qint64 id, QString reason);
    // `inquiryPrice` as typed; empty or not a number sends 0.
    QCoro::Task<void> dispatcherReviewQuote(qint64 id, QString signature, QString inquiryPrice,
                                            QString inquiryNotes);
    QCoro::Task<void> dispatcherRejectQuote(qint64 id, QString reason);
    // Section level. A rejection always sends its reason and never a signature.
    QCoro::Task<void> approveQuote(qint64 id, bool approved, std::optional<QString> rejectReason = {},
                                   std::optional<QString> signature = {});
    // Division level; same body as approveQuote.
    QCoro::Task<void> deptApproveQuote(qint64 id, bool approved, std::optional<QString> rejectReason = {},
                                       std::optional<QString> signature = {});
    QCoro::Task<void> markUrgent(qint64 id);
    QCoro::Task<void> updateProgress(qint64 id, QString content, QStringList images);
    QCoro::Task<void> completeOrder(qint64 id, QString content, QStringList newPhotos);
    // The driver's trial acceptance with its opinion.
    QCoro::Task<void> acceptOrder(qint64 id, QString content);

    // External orders: the dispatcher's decisions.
    QCoro::Task<void> dispatcherApproveExternal(qint64 id);
    QCoro::Task<void> dispatcherRejectExternal(qint64 id, QString reason);
    QCoro::Task<void> dispatcherReviewQuoteExternal(qint64 id, QString signature);
    QCoro::Task<void> dispatcherRejectQuoteExternal(qint64 id, QString reason);

private:
    HttpClient* m_client;
};
