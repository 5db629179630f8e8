#pragma once
// The two external work queues: "/external-repair/pending-accept", the orders waiting for a
// repair shop to take them ("接单" behind a confirmation), and
// "/external-repair/pending-approval", the quoted orders waiting for the user's decision
// ("驳回" with a reason on the spot; the approval is signed on the order's page).
#include "app_export.h"
#include "models/external_repair.h"
#include "widgets/queue_page.h"

#include <QCoro/QCoroTask>
#include <QPointer>

class ExternalAcceptCard;
class ExternalApprovalCard;

class APP_EXPORT ExternalPendingAcceptPage : public QueuePage {
    Q_OBJECT
public:
    explicit ExternalPendingAcceptPage(const PageContext& ctx, QWidget* parent = nullptr);

    // The confirmation's text for the order's vehicle.
    static QString confirmText(const QString& vehicleName);

private:
    QWidget* buildCard(const ExternalRepairOrder& order);
    QCoro::Task<void> accept(ExternalRepairOrder order, QPointer<ExternalAcceptCard> card);
};

class APP_EXPORT ExternalPendingApprovalPage : public QueuePage {
    Q_OBJECT
public:
    explicit ExternalPendingApprovalPage(const PageContext& ctx, QWidget* parent = nullptr);

private:
    QWidget* buildCard(const ExternalRepairOrder& order);
    QCoro::Task<void> reject(ExternalRepairOrder order);
};

// "/external-repair/detail/<id>".
APP_EXPORT QString externalOrderLocation(qint64 orderId);
