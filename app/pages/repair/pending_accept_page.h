#pragma once
// 待接工单: the repair shop's intake queue. Each order is a compact card whose "接单" label
// takes the order at once; a click elsewhere on the card opens the order.
#include "app_export.h"
#include "widgets/queue_page.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QSet>

class QPushButton;
struct RepairOrder;

class APP_EXPORT PendingAcceptPage : public QueuePage {
    Q_OBJECT
public:
    explicit PendingAcceptPage(const PageContext& ctx, QWidget* parent = nullptr);

    // The "接单" label on the order's card, while the card is shown.
    QPushButton* acceptButton(qint64 orderId) const;

private:
    QWidget* buildCard(const RepairOrder& order);
    void accept(qint64 orderId, QWidget* row);
    QCoro::Task<void> runAccept(qint64 orderId, QPointer<QWidget> row);
    void showAccepting(qint64 orderId, bool running);

    // Orders whose accept is under way: their labels stay disabled, also on cards rebuilt
    // meanwhile, so one order is never accepted twice.
    QSet<qint64> m_accepting;
    QHash<qint64, QPointer<QPushButton>> m_buttons;
};
