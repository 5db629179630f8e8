#pragma once
// 维修审批: the dispatcher's queue of internal and external orders, as the server sends them.
// Each card's one button opens the order's detail page, where the dispatcher acts; the rest of
// the card does not react.
#include "app_export.h"
#include "theme/color_constants.h"
#include "models/repair_order.h"
#include "widgets/queue_page.h"

class APP_EXPORT DispatcherPendingPage : public QueuePage {
    Q_OBJECT
public:
    // What an entry waits for, and so its tag, colour and button.
    struct Kind {
        QString tag;
        ColorRole color;
        bool showsAmount;
        QString button;
    };

    explicit DispatcherPendingPage(const PageContext& ctx, QWidget* parent = nullptr);

    static Kind kindOf(const DispatcherQueueEntry& entry);
    // "/external-repair/detail/<id>" or "/repair/detail/<id>".
    static QString detailLocation(const DispatcherQueueEntry& entry);
    // The quote amount with two decimals; 0.00 when absent or not a number.
    static QString amountText(const DispatcherQueueEntry& entry);

private:
    QWidget* buildCard(const DispatcherQueueEntry& entry);
    void handleTap(const DispatcherQueueEntry& entry);
};
