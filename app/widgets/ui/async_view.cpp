/*
 * Keeps a loading page, an error page and the content (or an empty placeholder) in one stacked
 * layout and switches between them, with m_state naming the one on show. Leaving the content
 * stores the object name of its focused control as a property of the view; showData later looks
 * that name up in the content and moves the focus there. This works across setContent, because
 * only the name is kept and not the widget.
 */
#include "widgets/ui/async_view.h"

#include "theme/app_theme.h"
#include "core/app_error.h"
#include "widgets/ui/busy_indicator.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// While the view shows its loading or error page, the control of the content that had the keys
// is remembered by name; when the content is back (most often drawn anew), its successor takes
// them, instead of the keys staying wherever they fell when the content left the screen.
constexpr char kKeysName[] = "vardeloKeysName";

void rememberKeys(QWidget* view, QWidget* content)
{
    QWidget* focused = QApplication::focusWidget();
    // Controls without an object name are not remembered, as nothing could find their successor.
    // The content itself does not count either: isAncestorOf is false for the widget itself.
    if (content && focused && content->isAncestorOf(focused) && !focused->objectName().isEmpty())
        view->setProperty(kKeysName, focused->objectName());
}

void giveKeysBack(QWidget* view, QWidget* content)
{
    const QString name = view->property(kKeysName).toString();
    if (name.isEmpty())
        return;
    // Cleared before the checks, so a remembered name is used at most once, even when the focus is
    // then left alone.
    view->setProperty(kKeysName, QVariant());
    // No focus, the view itself, its ancestors and its descendants count as drifted; a widget
    // elsewhere in the window keeps the keys.
    QWidget* now = QApplication::focusWidget();
    // Only keys that drifted while the content was away, not a control the user went to.
    if (!content || (now && now != view && !now->isAncestorOf(view) && !view->isAncestorOf(now)))
        return;
    // Several controls may share the name; the first one that is visible and enabled gets the
    // focus.
    for (QWidget* w : content->findChildren<QWidget*>(name))
        if (w->isVisible() && w->isEnabled()) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
}

} // namespace

AsyncView::AsyncView(QWidget* content, QWidget* parent) : QWidget(parent)
{
    m_stack = new QStackedLayout(this);

    m_loadingPage = new QWidget(this);
    auto* lc = new QVBoxLayout(m_loadingPage);
    lc->addStretch(1);
    lc->addWidget(new BusyIndicator(32, m_loadingPage), 0, Qt::AlignCenter);
    lc->addStretch(1);

    m_errorPage = new QWidget(this);
    auto* ec = new QVBoxLayout(m_errorPage);
    ec->setContentsMargins(24, 24, 24, 24);
    ec->setSpacing(8);
    ec->addStretch(1);
    m_errorLabel = new QLabel(m_errorPage);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setFont(appFont(14));
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ec->addWidget(m_errorLabel);
    m_retry = new QPushButton(QStringLiteral("重试"), m_errorPage);
    m_retry->setProperty("variant", QStringLiteral("text"));
    m_retry->setCursor(Qt::PointingHandCursor);
    ec->addWidget(m_retry, 0, Qt::AlignHCenter);
    ec->addStretch(1);
    connect(m_retry, &QPushButton::clicked, this, &AsyncView::retryRequested);

    m_placeholder = new QWidget(this);
    m_stack->addWidget(m_loadingPage);
    m_stack->addWidget(m_errorPage);
    m_stack->addWidget(m_placeholder);
    // The placeholder must already be in the stack, since setContent takes it out. The state is
    // still Loading here, so setContent does not switch the page.
    if (content)
        setContent(content);
    showLoading();
}

void AsyncView::setContent(QWidget* content)
{
    const bool showing = m_state == State::Data;
    if (m_content) {
        m_stack->removeWidget(m_content);
        // Deletion waits for the event loop, so the content can be replaced from within a signal
        // of one of its own controls.
        m_content->deleteLater();
    }
    m_content = content;
    if (content) {
        m_stack->removeWidget(m_placeholder);
        m_stack->addWidget(content);
    } else if (m_stack->indexOf(m_placeholder) < 0) {
        m_stack->addWidget(m_placeholder);
    }
    if (showing)
        showData();
}

void AsyncView::showLoading()
{
    // Must run before the switch, because hiding the content moves the focus away. When the
    // content is not on show, an earlier remembered name is left as it is.
    if (m_state == State::Data)
        rememberKeys(this, m_content);
    m_state = State::Loading;
    m_stack->setCurrentWidget(m_loadingPage);
}

void AsyncView::showData()
{
    m_state = State::Data;
    // The switch comes first: giveKeysBack accepts only visible controls, and those of the content
    // are hidden until now.
    m_stack->setCurrentWidget(m_content ? m_content : m_placeholder);
    giveKeysBack(this, m_content);
}

void AsyncView::showError(const QString& text, bool withRetry, ColorRole color)
{
    if (m_state == State::Data)
        rememberKeys(this, m_content);
    m_state = State::Error;
    m_errorLabel->setText(text);
    m_errorLabel->setProperty("fg", AppPalette::roleName(color));
    // The colour hangs on the `fg` property, which takes effect only when the label is polished
    // again.
    repolish(m_errorLabel);
    m_retry->setVisible(withRetry);
    m_stack->setCurrentWidget(m_errorPage);
}

QString AsyncView::errorText() const { return m_state == State::Error ? m_errorLabel->text() : QString(); }

#include "moc_async_view.cpp"
