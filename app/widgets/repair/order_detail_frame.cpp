/*
 * Builds the skeleton of an order page and keeps what must survive while the page rebuilds its
 * cards through render(). A handed-over signature lands in m_signature and triggers a render; a
 * signed change that succeeds drops it together with the pad. Kept widgets and the pad move
 * between the cards and the hidden m_keep, so a page has to call parkKeptWidgets() before it
 * clears its cards. runChange() brackets a change with the busy state and then reports, refreshes
 * and renders, in that order.
 */
#include "widgets/repair/order_detail_frame.h"

#include "theme/app_theme.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "providers/auth_provider.h"
#include "state/store.h"
#include "widgets/repair/order_detail_parts.h"
#include "widgets/signature_pad.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/scroll_column.h"
#include "widgets/ui/snack_bar.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The action bar's strip: the surface colour under a border line.
class RuledStrip : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), AppColors::surface());
        p.fillRect(QRect(0, 0, width(), 1), AppColors::border());
    }
};

} // namespace

// The first render() is left to the derived page: it is pure virtual here, and the page's override
// is not in place while this constructor runs.
OrderDetailFrame::OrderDetailFrame(const PageContext& ctx, Look look, QWidget* parent)
    : QWidget(parent),
      m_ctx(ctx),
      m_store(ctx.store),
      m_orderId(ctx.intParam(QStringLiteral("orderId"))),
      m_look(std::move(look))
{
    // Filled in once here, so runChange() can call it without a null check.
    if (!m_look.failureText)
        m_look.failureText = [](std::exception_ptr e) { return errorText(e); };

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AppBar(m_look.title, m_ctx.router, this));

    auto* data = new QWidget;
    auto* dataColumn = new QVBoxLayout(data);
    dataColumn->setContentsMargins(0, 0, 0, 0);
    dataColumn->setSpacing(0);
    const ScrollColumn scroll =
        pageScrollColumn(QStringLiteral("detailScroll"), m_look.cardSpacing, QMargins(12, 12, 12, 12));
    m_body = scroll.column;
    dataColumn->addWidget(scroll.scroll, 1);
    if (m_look.ruledBar) {
        m_actionBar = new RuledStrip(data);
    } else {
        m_actionBar = new QWidget(data);
        m_actionBar->setProperty("bg", QStringLiteral("surface"));
        m_actionBar->setAttribute(Qt::WA_StyledBackground);
    }
    m_actionBar->setObjectName(QStringLiteral("actionBar"));
    m_actionRow = new QHBoxLayout(m_actionBar);
    m_actionRow->setContentsMargins(16, 12, 16, 12);
    m_actionRow->setSpacing(m_look.buttonSpacing);
    // Nothing in this class shows the bar again; a page does that when it has actions to offer.
    m_actionBar->hide();
    dataColumn->addWidget(m_actionBar);

    m_view = new AsyncView(data, this);
    m_view->setObjectName(QStringLiteral("detailView"));
    column->addWidget(m_view, 1);

    // A hidden parent: what is moved here disappears from view but still belongs to the frame and
    // is deleted with it.
    m_keep = new QWidget(this);
    m_keep->hide();
}

OrderDetailFrame::~OrderDetailFrame() = default;

void OrderDetailFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

std::optional<User> OrderDetailFrame::signedInUser() const
{
    const AuthState& auth = m_store->read(authProvider).state();
    if (!auth.isLoggedIn)
        return std::nullopt;
    return auth.user;
}

void OrderDetailFrame::showMessage(const QString& text, std::optional<PaletteColor> background)
{
    showColoredSnackBar(this, text, background);
}

// Held through QPointer, so a widget deleted elsewhere reads as null and is skipped when parking.
// Moving a widget to a new parent hides it, so the page must show it again after placing it in a
// card.
void OrderDetailFrame::keepAcrossRebuilds(QWidget* widget)
{
    widget->setParent(m_keep);
    m_kept << widget;
}

// A widget still inside a card would be deleted along with it, and m_pad, a plain pointer, would
// then dangle.
void OrderDetailFrame::parkKeptWidgets()
{
    QList<QWidget*> widgets;
    for (const QPointer<QWidget>& w : m_kept)
        widgets << w.data();
    widgets << m_pad;
    for (QWidget* w : widgets) {
        if (w && w->parentWidget() != m_keep)
            w->setParent(m_keep);
    }
}

QWidget* OrderDetailFrame::signingCard(const QString& title)
{
    if (!m_pad) {
        // Created on the first call only and parented to m_keep; buildSigningCard() then moves it
        // into the card and shows it.
        m_pad = new SignaturePad(m_savedSignature.value_or(QString()), m_keep);
        if (m_look.namedPad)
            m_pad->setAccessibleName(title);
        connect(m_pad, &SignaturePad::saved, this, [this](const QString& png) {
            // This runs inside the pad's own signal, so the rebuild it sets off must park the pad
            // and not delete it.
            m_signature = png;
            render();
        });
    } else {
        // The saved signature may arrive after the order: offered by the same pad, so what the
        // user has drawn meanwhile stays.
        m_pad->setLastSignature(m_savedSignature.value_or(QString()));
    }
    return buildSigningCard(title, m_pad, m_signature.has_value());
}

void OrderDetailFrame::loadSavedSignature(QCoro::Task<std::optional<QString>> fetch)
{
    spawn(this, fetchSavedSignature(std::move(fetch)));
}

QCoro::Task<void> OrderDetailFrame::fetchSavedSignature(QCoro::Task<std::optional<QString>> fetch)
{
    QPointer<OrderDetailFrame> self(this);
    std::optional<QString> signature;
    try {
        signature = co_await fetch;
    } catch (...) {
        // A failed preload is only logged: m_savedSignature keeps its value and the user can still
        // sign by hand.
        const QString line = m_look.logTag + QStringLiteral(" 审批签名预加载失败: ") + errorText(std::current_exception());
        if (m_look.preloadFailureLevel == QtDebugMsg)
            qDebug().noquote() << line;
        else
            qWarning().noquote() << line;
        co_return;
    }
    // The page may have been closed during the fetch, and the members below would be gone with it.
    if (!self)
        co_return;
    m_savedSignature = signature;
    render();
}

void OrderDetailFrame::setBusy(bool busy)
{
    m_busy = busy;
    // A second press would send the change again under a new idempotency key.
    for (QPushButton* b : m_actionBar->findChildren<QPushButton*>())
        b->setEnabled(!busy);
}

void OrderDetailFrame::clearSignature()
{
    // The next signed change on this page needs a signature of its own; the pad starts afresh.
    m_signature.reset();
    if (m_pad) {
        // Hidden at once because deleteLater() waits for the event loop; the null pointer makes
        // the next signingCard() create a new pad.
        m_pad->hide();
        m_pad->deleteLater();
        m_pad = nullptr;
    }
    // Without this the page could take the unchanged order for already shown and keep the card
    // that held the old pad.
    forgetShown();
}

std::optional<QString> OrderDetailFrame::signatureOrWarn(const QString& warning)
{
    if (!m_signature)
        showMessage(warning, PaletteColor(ColorRole::Warning));
    return m_signature;
}

QCoro::Task<void> OrderDetailFrame::runChange(QCoro::Task<void> change, Outcome outcome)
{
    QPointer<OrderDetailFrame> self(this);
    setBusy(true);
    // The error is carried out of the handler so that success and failure share the one check that
    // the page still exists.
    std::exception_ptr error;
    try {
        co_await change;
    } catch (...) {
        error = std::current_exception();
    }
    // Closed meanwhile: the change stands, but nobody is told and nothing is refreshed here.
    if (!self)
        co_return;
    setBusy(false);
    // A failure leaves the signature in place, so the user can try again without signing anew.
    if (error) {
        showMessage(m_look.failureText(error), outcome.failureColor);
        co_return;
    }
    if (outcome.signedChange)
        clearSignature();
    showMessage(outcome.success, outcome.successColor);
    if (outcome.refresh)
        outcome.refresh();
    // Comes after clearSignature() and refresh(), so the page is drawn from the state they leave.
    render();
}

#include "moc_order_detail_frame.cpp"
