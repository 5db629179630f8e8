#pragma once
// The status-filtered external order lists: "/external-repair/my-requests", a requester's own
// requests (it opens on the chip of its "status" query value, with a "+" to a new request),
// and "/external-repair/shop-orders", a repair shop's orders. A card opens its order.
#include "app_export.h"
#include "widgets/status_list_page.h"

class ExternalCardList;
class FloatingAddButton;

class APP_EXPORT ExternalStatusListPage : public StatusListPage {
    Q_OBJECT
public:
    ExternalCardList* cardList() const { return m_cards; }

protected:
    struct Setup {
        QString title;
        QString emptyText;
        QList<StatusChip> chips;
        bool requester; // the requester's list (shop on its cards), else the shop's
    };
    ExternalStatusListPage(const PageContext& ctx, const Setup& setup, QWidget* parent);

private:
    ExternalStatusListPage(const PageContext& ctx, const Setup& setup, ExternalCardList* cards, QWidget* parent);

    ExternalCardList* m_cards;
};

class APP_EXPORT MyExternalRequestsPage : public ExternalStatusListPage {
    Q_OBJECT
public:
    explicit MyExternalRequestsPage(const PageContext& ctx, QWidget* parent = nullptr);
    FloatingAddButton* reportButton() const { return m_report; }

    static QList<StatusChip> statusChips();

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    FloatingAddButton* m_report;
};

class APP_EXPORT ExternalShopOrdersPage : public ExternalStatusListPage {
    Q_OBJECT
public:
    explicit ExternalShopOrdersPage(const PageContext& ctx, QWidget* parent = nullptr);

    static QList<StatusChip> statusChips();
};
