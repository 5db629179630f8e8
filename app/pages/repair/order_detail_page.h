#pragma once
// The detail page of one repair order ("/repair/detail/:orderId"): what was reported, the
// shop's quote with the dispatcher's market inquiry, the approval signatures, the progress
// timeline, the driver's rating entry, and at the bottom the actions of the user's role.
#include "app_export.h"
#include "theme/color_constants.h"
#include "navigation/router.h"
#include "models/repair_order.h"
#include "models/user.h"
#include "widgets/repair/order_detail_parts.h"
#include "services/repair_service.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QWidget>
#include <optional>

class AsyncView;
class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;
class SignaturePad;
class Store;
struct MediaServices;

namespace orderdetail {
// Whether `user` signs this order on the page (the approval signature card).
APP_EXPORT bool needsApprovalSignature(const User& user, const RepairOrder& order);
APP_EXPORT QString approvalTitle(const User& user, const RepairOrder& order);
} // namespace orderdetail

class APP_EXPORT OrderDetailPage : public QWidget {
    Q_OBJECT
public:
    explicit OrderDetailPage(const PageContext& ctx, QWidget* parent = nullptr);
    ~OrderDetailPage() override;

    qint64 orderId() const { return m_orderId; }
    // The signature finished on this page's pad, sent by the signed approvals.
    const std::optional<QString>& approvalSignature() const { return m_approvalSignature; }
    const std::optional<QString>& savedSignature() const { return m_savedSignature; }
    QLineEdit* inquiryPriceInput() const { return m_inquiryPrice; }
    QPlainTextEdit* inquiryNotesInput() const { return m_inquiryNotes; }
    SignaturePad* signaturePad() const { return m_pad; }
    AsyncView* view() const { return m_view; }

Q_SIGNALS:
    // The body was built again from new data (tests wait for it).
    void rendered();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // What the body shows; it is rebuilt only when this changes.
    struct Shown {
        OrderDetailResult detail;
        std::optional<User> user;
        std::optional<QString> savedSignature;
        std::optional<QString> approvalSignature;
        bool ratingOwed = false;
        bool operator==(const Shown&) const = default;
    };

    void render();
    void renderData(const OrderDetailResult& detail);
    std::optional<User> signedInUser() const;
    bool ratingOwed(const std::optional<User>& user);
    MediaServices media() const;
    void keepPersistentWidgets();
    void setApprovalSignature(std::optional<QString> signature);

    QWidget* buildInfoCard(const RepairOrder& order);
    QWidget* buildFaultCard(const RepairOrder& order);
    QWidget* buildApprovalSignatureCard(const QString& title);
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
    // Has a constructor so that it is not an aggregate: GCC 12 destroys an aggregate temporary
    // built inside a co_await expression twice.
    struct Outcome {
        Outcome(QString success, std::optional<PaletteColor> successColor, std::optional<PaletteColor> failureColor,
                Refresh refresh, bool signedChange = false)
            : success(std::move(success)),
              successColor(successColor),
              failureColor(failureColor),
              refresh(refresh),
              signedChange(signedChange)
        {
        }
        QString success;
        std::optional<PaletteColor> successColor; // none: the snack bar's own colours
        std::optional<PaletteColor> failureColor;
        Refresh refresh = Refresh::AcceptOrUrgent;
        bool signedChange = false; // sent the approval signature
    };
    void invalidateAfter(Refresh refresh);
    void showMessage(const QString& text, std::optional<PaletteColor> background);
    void setBusy(bool busy);
    void clearApprovalSignature();
    // Runs one change with the bar's buttons disabled, then reports and refreshes while the
    // page is still shown.
    QCoro::Task<void> runChange(QCoro::Task<void> change, Outcome outcome);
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

    QCoro::Task<void> loadApprovalSig();
    QCoro::Task<void> openRatingSheet();

    PageContext m_ctx;
    Store* m_store;
    qint64 m_orderId;
    std::optional<QString> m_approvalSignature;
    std::optional<QString> m_savedSignature;
    std::optional<Shown> m_shown;
    bool m_busy = false;

    AsyncView* m_view;
    QScrollArea* m_scroll;
    QVBoxLayout* m_body;
    QWidget* m_actionBar;
    QHBoxLayout* m_actionRow;
    // Widgets that live as long as the page and are placed into the rebuilt cards.
    QWidget* m_keep;
    QLineEdit* m_inquiryPrice;
    QPlainTextEdit* m_inquiryNotes;
    SignaturePad* m_pad = nullptr;
};
