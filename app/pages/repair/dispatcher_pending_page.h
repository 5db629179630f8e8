#pragma once
// 维修审批: the dispatcher's queue of internal and external orders, as the server sends them.
// Each card's one button opens the order's detail page, where the dispatcher acts; the rest of
// the card does not react.
#include "app_export.h"
#include "theme/color_constants.h"
#include "utils/json.h"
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

    // Values are read through their text form, so 5 and "5" behave alike.
    static bool isExternal(const Json& entry);
    static Kind kindOf(const Json& entry);
    // "/external-repair/detail/<id>" or "/repair/detail/<id>".
    static QString detailLocation(const Json& entry);
    // The quote amount with two decimals; 0.00 when absent or not a number.
    static QString amountText(const Json& entry);

private:
    QWidget* buildCard(const Json& entry);
    void handleTap(const Json& entry);
};
