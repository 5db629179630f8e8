#pragma once
// REST client of the external repair orders under "/external-repair". Stateless: build one over
// the shared HttpClient wherever it is needed. The dispatcher's decisions on external orders
// are RepairService's.
//
// Every operation throws AppError with the server's msg, or its own fallback text, when the
// answer's code is not 200 or 202; a data value of the wrong JSON type, or a record that cannot
// be read, fails with FormatError; transport failures pass through from the HttpClient.
#include "app_export.h"
#include "models/external_repair.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class HttpClient;

class APP_EXPORT ExternalRepairService {
public:
    explicit ExternalRepairService(HttpClient& client) : m_client(&client) {}

    // Queries. A status of none asks for every status.
    // A keyword is sent whenever one is given, an empty one too.
    QCoro::Task<ExternalOrderListResult> getAllOrders(std::optional<QString> status, std::optional<QString> keyword,
                                                      qint64 page);
    QCoro::Task<QList<ExternalRepairOrder>> getShopOrders(std::optional<QString> status);
    QCoro::Task<QList<ExternalRepairOrder>> getMyRequests(std::optional<QString> status);
    QCoro::Task<ExternalOrderDetailResult> getOrderDetail(qint64 id);
    QCoro::Task<QList<ExternalRepairOrder>> getPendingApproval();
    QCoro::Task<QList<ExternalRepairOrder>> getPendingAccept();
    // The repair shops in the server's order; no data is the empty list, data other than a
    // list fails. A refusal fails with the server's msg or "获取修理厂列表失败".
    QCoro::Task<QList<ExternalShop>> getShops();

    // Changes.
    // The new order's number in its text form; empty when the answer holds none. Not kept in
    // the offline queue: a report that cannot be sent fails.
    QCoro::Task<QString> reportFault(QString vehicleName, QString departmentName, QString costCenter,
                                     QString faultDescription, QStringList faultImages,
                                     std::optional<qint64> repairShopId);
    QCoro::Task<void> acceptOrder(qint64 id);
    // The work-hour share is always sent as 0.0 and the parts list as empty.
    QCoro::Task<void> submitQuote(qint64 id, double quoteAmount, double partsCost, double laborCost,
                                  QString quoteDetail, std::optional<qint64> estimatedDays);
    // The reason and the signature are sent only when given.
    QCoro::Task<void> approveQuote(qint64 id, bool approved, std::optional<QString> rejectReason,
                                   std::optional<QString> signature);
    QCoro::Task<void> updateProgress(qint64 id, QString content);
    QCoro::Task<void> completeOrder(qint64 id);
    QCoro::Task<void> acceptCompletion(qint64 id);
    QCoro::Task<void> markUrgent(qint64 id);

private:
    HttpClient* m_client;
};
