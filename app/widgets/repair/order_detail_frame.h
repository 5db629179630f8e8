#pragma once
// What the detail pages of one order share: the app bar over a column of cards that shows the
// order's loading, error or data, the bar of actions at its foot, the signing pad that outlives
// the cards rebuilt around it with the user's saved signature offered on it, and the runner of
// one change at a time. Each page fills the cards and the bar as its own order reads.
#include "app_export.h"
#include "theme/color_constants.h"
#include "navigation/router.h"
#include "models/user.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>

class AsyncView;
class QHBoxLayout;
class QVBoxLayout;
class SignaturePad;
class Store;

class APP_EXPORT OrderDetailFrame : public QWidget {
    Q_OBJECT
public:
    ~OrderDetailFrame() override;

    qint64 orderId() const { return m_orderId; }
    // What the pad handed over; sent by the signed changes.
    const std::optional<QString>& currentSignature() const { return m_signature; }
    const std::optional<QString>& savedSignature() const { return m_savedSignature; }
    SignaturePad* signaturePad() const { return m_pad; }
    AsyncView* view() const { return m_view; }
    QWidget* actionBar() const { return m_actionBar; }

Q_SIGNALS:
    // The body was built again from new data (tests wait for it).
    void rendered();

protected:
    // How a page's frame looks and speaks where the pages differ.
    struct Look {
        QString title;
        int cardSpacing = 8;
        int buttonSpacing = 12;
        // The bar drawn with a rule along its top edge, rather than the plain surface.
        bool ruledBar = false;
        // The pad takes the signing card's title as its name.
        bool namedPad = false;
        QString logTag;
        // Whether a failed preload of the saved signature is a warning or only a debug line.
        QtMsgType preloadFailureLevel = QtWarningMsg;
        // How a failed change reads in the snack bar.
        QString (*failureText)(std::exception_ptr) = nullptr;
    };
    // Has a constructor so that it is not an aggregate: GCC 12 destroys an aggregate temporary
    // built inside a co_await expression twice.
    struct Outcome {
        Outcome(QString success, std::optional<PaletteColor> successColor, std::optional<PaletteColor> failureColor,
                std::function<void()> refresh, bool signedChange = false)
            : success(std::move(success)),
              successColor(successColor),
              failureColor(failureColor),
              refresh(std::move(refresh)),
              signedChange(signedChange)
        {
        }
        QString success;
        std::optional<PaletteColor> successColor; // none: the snack bar's own colours
        std::optional<PaletteColor> failureColor;
        std::function<void()> refresh; // what the change made stale, invalidated once it succeeded
        bool signedChange = false;     // sent the current signature
    };

    OrderDetailFrame(const PageContext& ctx, Look look, QWidget* parent);

    void paintEvent(QPaintEvent*) override;
    // Shows the order as it is now: loading, error, or the cards and the bar.
    virtual void render() = 0;
    // The page forgets what it last showed, so that the next render builds it all again.
    virtual void forgetShown() = 0;

    std::optional<User> signedInUser() const;
    bool busy() const { return m_busy; }
    void showMessage(const QString& text, std::optional<PaletteColor> background);

    // A widget that lives as long as the page and is placed into the rebuilt cards.
    void keepAcrossRebuilds(QWidget* widget);
    // Takes the kept widgets and the pad out of the cards about to be cleared.
    void parkKeptWidgets();
    QWidget* keeper() const { return m_keep; }

    // The signing card, with the one pad of the page.
    QWidget* signingCard(const QString& title);
    // Offers the user's saved signature, as `fetch` reads it, on the pad.
    void loadSavedSignature(QCoro::Task<std::optional<QString>> fetch);

    // Runs one change with the bar's buttons disabled, then reports and refreshes while the
    // page is still shown.
    QCoro::Task<void> runChange(QCoro::Task<void> change, Outcome outcome);
    // The current signature, or `warning` and none.
    std::optional<QString> signatureOrWarn(const QString& warning);

    PageContext m_ctx;
    Store* m_store;
    qint64 m_orderId;
    QVBoxLayout* m_body;
    QHBoxLayout* m_actionRow;

private:
    void setBusy(bool busy);
    void clearSignature();
    QCoro::Task<void> fetchSavedSignature(QCoro::Task<std::optional<QString>> fetch);

    Look m_look;
    std::optional<QString> m_signature;
    std::optional<QString> m_savedSignature;
    bool m_busy = false;
    AsyncView* m_view;
    QWidget* m_actionBar;
    QWidget* m_keep;
    QList<QPointer<QWidget>> m_kept;
    SignaturePad* m_pad = nullptr;
};
