#pragma once
// The detail page of one external repair order ("/external-repair/detail/:orderId"): the
// order's facts, the fault with its photos, the shop's quote, the signatures given so far, the
// pad of whoever signs now and the progress history, with the steps the user may take at the
// order's status in a bar at the foot.
#include "app_export.h"
#include "theme/color_constants.h"
#include "navigation/router.h"
#include "models/external_repair.h"
#include "models/user.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <optional>

class AsyncView;
class QHBoxLayout;
class QVBoxLayout;
class SignaturePad;
class Store;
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

class APP_EXPORT ExternalOrderDetailPage : public QWidget {
    Q_OBJECT
public:
    explicit ExternalOrderDetailPage(const PageContext& ctx, QWidget* parent = nullptr);
    ~ExternalOrderDetailPage() override;

    qint64 orderId() const { return m_orderId; }
    // What the pad handed over; sent by the signed steps.
    const std::optional<QString>& currentSignature() const { return m_signature; }
    const std::optional<QString>& savedSignature() const { return m_savedSignature; }
    SignaturePad* signaturePad() const { return m_pad; }
    AsyncView* view() const { return m_view; }
    QWidget* actionBar() const { return m_actionBar; }

Q_SIGNALS:
    // The body was built again from new data (tests wait for it).
    void rendered();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // What the body shows; it is rebuilt only when this changes.
    struct Shown {
        ExternalOrderDetailResult detail;
        std::optional<User> user;
        std::optional<QString> savedSignature;
        std::optional<QString> signature;
        bool operator==(const Shown&) const = default;
    };

    void render();
    void renderData(const ExternalOrderDetailResult& detail);
    std::optional<User> signedInUser() const;
    MediaServices media() const;

    QWidget* buildInfoCard(const ExternalRepairOrder& order);
    QWidget* buildFaultCard(const ExternalRepairOrder& order);
    QWidget* buildQuoteCard(const ExternalRepairOrder& order);
    QWidget* buildSigningCard(const QString& title);
    void buildActionBar(const ExternalRepairOrder& order, const User& user);

    // Has a constructor so that it is not an aggregate: GCC 12 destroys an aggregate temporary
    // built inside a co_await expression twice.
    struct Outcome {
        Outcome(QString success, std::optional<PaletteColor> successColor, std::optional<PaletteColor> failureColor,
                bool signedStep = false)
            : success(std::move(success)),
              successColor(successColor),
              failureColor(failureColor),
              signedStep(signedStep)
        {
        }
        QString success;
        std::optional<PaletteColor> successColor; // none: the snack bar's own colours
        std::optional<PaletteColor> failureColor;
        bool signedStep = false; // sent the current signature
    };
    void run(externalorder::Step step);
    void showMessage(const QString& text, std::optional<PaletteColor> background);
    void setBusy(bool busy);
    void clearSignature();
    // Runs one step's call with the bar's buttons disabled, then reports and refreshes the
    // detail while the page is still shown.
    QCoro::Task<void> runChange(QCoro::Task<void> change, Outcome outcome);
    // The current signature, or "请先签字" and none.
    std::optional<QString> signatureOrWarn();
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

    QCoro::Task<void> loadSavedSignature();

    PageContext m_ctx;
    Store* m_store;
    qint64 m_orderId;
    std::optional<QString> m_signature;
    std::optional<QString> m_savedSignature;
    std::optional<Shown> m_shown;
    bool m_busy = false;

    AsyncView* m_view;
    QVBoxLayout* m_body;
    QWidget* m_actionBar;
    QHBoxLayout* m_actionRow;
    // Keeps the pad while the cards are rebuilt around it.
    QWidget* m_keep;
    SignaturePad* m_pad = nullptr;
};
