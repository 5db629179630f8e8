#pragma once
// The detail page of one repair order ("/repair/detail/:orderId"): what was reported, the
// shop's quote with the dispatcher's market inquiry, the approval signatures, the progress
// timeline, the driver's rating entry, and at the bottom the actions of the user's role.
#include "app_export.h"
#include "models/repair_order.h"
#include "models/user.h"
#include "widgets/repair/order_detail_frame.h"
#include "widgets/repair/order_detail_parts.h"
#include "services/repair_service.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <optional>

class QLineEdit;
class QPlainTextEdit;
struct MediaServices;

namespace orderdetail {
// Whether `user` signs this order on the page (the approval signature card).
APP_EXPORT bool needsApprovalSignature(const User& user, const RepairOrder& order);
APP_EXPORT QString approvalTitle(const User& user, const RepairOrder& order);
} // namespace orderdetail

class APP_EXPORT OrderDetailPage : public OrderDetailFrame {
    Q_OBJECT
public:
    explicit OrderDetailPage(const PageContext& ctx, QWidget* parent = nullptr);
    ~OrderDetailPage() override;

    // The signature finished on this page's pad, sent by the signed approvals.
    const std::optional<QString>& approvalSignature() const { return currentSignature(); }
    QLineEdit* inquiryPriceInput() const { return m_inquiryPrice; }
    QPlainTextEdit* inquiryNotesInput() const { return m_inquiryNotes; }

private:
    static Look look();

    // What the body shows; it is rebuilt only when this changes.
    struct Shown {
        OrderDetailResult detail;
        std::optional<User> user;
        std::optional<QString> savedSignature;
        std::optional<QString> approvalSignature;
        bool ratingOwed = false;
        bool operator==(const Shown&) const = default;
    };

    void render() override;
    void forgetShown() override { m_shown.reset(); }
    void renderData(const OrderDetailResult& detail);
    bool ratingOwed(const std::optional<User>& user);
    MediaServices media() const;

    QWidget* buildInfoCard(const RepairOrder& order);
    QWidget* buildRepairRatingEntry();
    void buildActionBar(const RepairOrder& order, const User& user);

    // What a change refreshes once it succeeded.
    enum class Refresh {
        AcceptOrUrgent,
        Decision,             // section and division level, signed or rejected
        DispatcherApproval,
        DispatcherRejection,  // of a new order
        DispatcherReturn,     // back to the shop after the section level sent it back
        DispatcherReview,     // of the quote
        DispatcherQuoteRejection,
    };
    Outcome outcome(QString success, std::optional<PaletteColor> successColor,
                    std::optional<PaletteColor> failureColor, Refresh refresh, bool signedChange = false);
    void invalidateAfter(Refresh refresh);
    // The section- and division-level reason: trimmed, never blank; none when cancelled.
    QCoro::Task<std::optional<QString>> askDecisionReason(QString title);
    // The dispatcher's reason, as typed; none when cancelled.
    QCoro::Task<std::optional<QString>> askDispatcherReason(QString title, QString initial, QString confirm);

    QCoro::Task<void> doAccept();
    QCoro::Task<void> doMarkUrgent();
    QCoro::Task<void> doDispatcherApprove();
    QCoro::Task<void> doDispatcherRejectSimple();
    QCoro::Task<void> doDispatcherRejectReview(QString currentReason);
    QCoro::Task<void> doDispatcherReviewQuote();
    QCoro::Task<void> doDispatcherRejectQuote();
    QCoro::Task<void> doLeaderApprove();
    QCoro::Task<void> doLeaderReject();
    QCoro::Task<void> doDeptApprove();
    QCoro::Task<void> doDeptReject();

    QCoro::Task<void> openRatingSheet();

    std::optional<Shown> m_shown;
    QLineEdit* m_inquiryPrice;
    QPlainTextEdit* m_inquiryNotes;
};
