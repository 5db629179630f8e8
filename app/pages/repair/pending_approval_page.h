#pragma once
// The queues of quoted orders awaiting the section level (待审批报价) and the division level
// (处室审批). A card shows the quote in short; "驳回" rejects it with a written reason, and the
// detail page (opened from the card) is where a quote is approved with a signature.
#include "app_export.h"
#include "models/repair_order.h"
#include "widgets/queue_page.h"
#include "widgets/ui/card.h"

#include <QCoro/QCoroTask>
#include <QPointer>

class QPushButton;

enum class ApprovalLevel { Section, Division };

// One order awaiting approval at `level`.
class APP_EXPORT ApprovalCard : public Card {
    Q_OBJECT
public:
    ApprovalCard(const RepairOrder& order, ApprovalLevel level, QWidget* parent = nullptr);

    const RepairOrder& order() const { return m_order; }
    QPushButton* rejectButton() const { return m_reject; }
    QPushButton* detailButton() const { return m_detail; }
    // "查看详情" under the buttons, division level only.
    QPushButton* moreButton() const { return m_more; }

Q_SIGNALS:
    void rejectRequested();
    void openRequested();

private:
    RepairOrder m_order;
    QPushButton* m_reject;
    QPushButton* m_detail;
    QPushButton* m_more = nullptr;
};

class APP_EXPORT ApprovalQueuePage : public QueuePage {
    Q_OBJECT
public:
    ApprovalLevel level() const { return m_level; }
    // The reject dialog for the card's order; a confirmed reason is sent at once.
    void showRejectDialog(ApprovalCard* card);

protected:
    ApprovalQueuePage(const PageContext& ctx, ApprovalLevel level, QWidget* parent);

private:
    QWidget* buildCard(const RepairOrder& order);
    QCoro::Task<void> reject(RepairOrder order, QPointer<ApprovalCard> card);

    ApprovalLevel m_level;
};

// "/repair/pending-approval": the section-level approver's queue.
class APP_EXPORT PendingApprovalPage : public ApprovalQueuePage {
    Q_OBJECT
public:
    explicit PendingApprovalPage(const PageContext& ctx, QWidget* parent = nullptr);
};
