#pragma once
// The detail page of one external repair order ("/external-repair/detail/:orderId"): the
// order's facts, the fault with its photos, the shop's quote, the signatures given so far, the
// pad of whoever signs now and the progress history, with the steps the user may take at the
// order's status in a bar at the foot.
#include "app_export.h"
#include "models/external_repair.h"
#include "models/user.h"
#include "widgets/repair/order_detail_frame.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <optional>

struct MediaServices;

namespace externalorder {

// What a button of the bar does.
enum class Step {
    AcceptWork,
    Approve,        // with the current signature
    Reject,         // with a reason
    AcceptOrder,
    Quote,
    Progress,
    Complete,
    DispatcherApprove,
    DispatcherReject,
    DispatcherPassQuote, // with the current signature
    DispatcherRejectQuote,
    MarkUrgent,
};

enum class Tone { Green, Gold, Danger, DangerOutline };

struct BarButton {
    QString label;
    Step step;
    Tone tone;
    QString icon; // none when empty
    bool operator==(const BarButton&) const = default;
};

// The bar's buttons for `user` at the order's status, every group that holds, in order.
APP_EXPORT QList<BarButton> barButtons(const User& user, const ExternalRepairOrder& order);
// The signing card's title; none when the user does not sign at this status.
APP_EXPORT std::optional<QString> signingTitle(const User& user, const ExternalRepairOrder& order);

} // namespace externalorder

class APP_EXPORT ExternalOrderDetailPage : public OrderDetailFrame {
    Q_OBJECT
public:
    explicit ExternalOrderDetailPage(const PageContext& ctx, QWidget* parent = nullptr);
    ~ExternalOrderDetailPage() override;

private:
    static Look look();

    // What the body shows; it is rebuilt only when this changes.
    struct Shown {
        ExternalOrderDetailResult detail;
        std::optional<User> user;
        std::optional<QString> savedSignature;
        std::optional<QString> signature;
        bool operator==(const Shown&) const = default;
    };

    void render() override;
    void forgetShown() override { m_shown.reset(); }
    void renderData(const ExternalOrderDetailResult& detail);
    MediaServices media() const;

    QWidget* buildInfoCard(const ExternalRepairOrder& order);
    QWidget* buildQuoteCard(const ExternalRepairOrder& order);
    void buildActionBar(const ExternalRepairOrder& order, const User& user);

    // Once it succeeded, a change makes the order's detail stale.
    Outcome outcome(QString success, std::optional<PaletteColor> successColor,
                    std::optional<PaletteColor> failureColor, bool signedStep = false);
    void run(externalorder::Step step);
    // The dispatcher's reason, trimmed; none when cancelled or blank.
    QCoro::Task<std::optional<QString>> askDispatcherReason(QString title);

    QCoro::Task<void> doApprove();
    QCoro::Task<void> doReject();
    QCoro::Task<void> doAcceptOrder();
    QCoro::Task<void> doQuote();
    QCoro::Task<void> doProgress();
    QCoro::Task<void> doDispatcherApprove();
    QCoro::Task<void> doDispatcherReject();
    QCoro::Task<void> doDispatcherPassQuote();
    QCoro::Task<void> doDispatcherRejectQuote();

    std::optional<Shown> m_shown;
};
