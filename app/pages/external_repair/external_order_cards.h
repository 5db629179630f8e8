#pragma once
// The cards of the external order lists and the list that holds them. Every card names its
// order: the number in bold with a "急" tag when urgent.
#include "app_export.h"
#include "models/external_repair.h"
#include "widgets/ui/tap_card.h"

#include <QList>
#include <QStackedWidget>
#include <functional>

class EmptyState;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The one-pixel rule under a filter bar.
APP_EXPORT QWidget* externalFilterDivider(QWidget* parent);

// A scrolling column of cards, or the list's empty text in their place.
class APP_EXPORT ExternalCardList : public QStackedWidget {
    Q_OBJECT
public:
    explicit ExternalCardList(const QString& emptyText, QWidget* parent = nullptr);

    // Replaces the cards (the list takes them over); `footer` stays under them.
    void setCards(const QList<QWidget*>& cards);
    QList<QWidget*> cards() const;
    bool isShown(const QWidget* card) const;
    // A widget under the cards, kept across setCards (the list takes it over).
    void setFooter(QWidget* footer);
    EmptyState* emptyView() const { return m_empty; }
    QScrollArea* scrollArea() const { return m_scroll; }

private:
    EmptyState* m_empty;
    QScrollArea* m_scroll;
    QVBoxLayout* m_column;
    QWidget* m_footer = nullptr;
};

// The status card of the requester's and the shop's lists: number, "急" and the status pill;
// vehicle; fault on one line; at the left what `who` gives, at the right the quote above 0.
// A tap opens the order.
class APP_EXPORT ExternalStatusCard : public TapCard {
    Q_OBJECT
public:
    enum class Who { Shop, Requester };
    ExternalStatusCard(const ExternalRepairOrder& order, Who who, std::function<void()> open,
                       QWidget* parent = nullptr);
};

// The all-orders card: number with "急", vehicle and who asked at the left; status pill, quote
// above 0 and shop at the right. A tap opens the order.
class APP_EXPORT ExternalOrderCard : public TapCard {
    Q_OBJECT
public:
    ExternalOrderCard(const ExternalRepairOrder& order, std::function<void()> open, QWidget* parent = nullptr);
};

// The shop's intake card, with "接单" across its foot; the card itself opens nothing.
class APP_EXPORT ExternalAcceptCard : public Card {
    Q_OBJECT
public:
    explicit ExternalAcceptCard(const ExternalRepairOrder& order, QWidget* parent = nullptr);
    QPushButton* acceptButton() const { return m_accept; }

private:
    QPushButton* m_accept;
};

// A quoted order awaiting the user's decision: the quote box with its costs, "审批通过" and
// "驳回". A tap elsewhere on the card opens the order, as "审批通过" does.
class APP_EXPORT ExternalApprovalCard : public TapCard {
    Q_OBJECT
public:
    ExternalApprovalCard(const ExternalRepairOrder& order, std::function<void()> open, QWidget* parent = nullptr);
    QPushButton* approveButton() const { return m_approve; }
    QPushButton* rejectButton() const { return m_reject; }

    // "报价：¥1234.50" (¥0.00 without a quote).
    static QString quoteText(const ExternalRepairOrder& order);
    // "配件¥…  工时¥…  台班¥…", or empty when none of the three is above 0.
    static QString costLine(const ExternalRepairOrder& order);

private:
    QPushButton* m_approve;
    QPushButton* m_reject;
};
