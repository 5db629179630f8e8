/*
 * Gives the app tests a sign-in they can drive and a record of printed lines. access() hands out
 * callbacks bound to the FakeSignIn, so that object must outlive whoever uses them; signing in or
 * out tells the watchers before the call returns. One MessageCapture should be active at a time,
 * since the handler finds it through a global.
 */
#include "app/app_helpers.h"

#include <QLabel>
#include <QVBoxLayout>

namespace apptest {

namespace {
MessageCapture* g_capture = nullptr;
}

void FakeSignIn::signInAs(const QString& role, const QString& name)
{
    User user;
    user.id = 7;
    user.name = name;
    user.role = role;
    state.isLoggedIn = true;
    state.user = user;
    notify();
}

void FakeSignIn::signOut()
{
    state = {};
    notify();
}

void FakeSignIn::notify()
{
    // Walks a copy, because a callback may add a watcher while the loop runs.
    const auto watchers = m_watchers;
    for (const auto& w : watchers)
        if (w.context)
            w.onChange();
}

SignInAccess FakeSignIn::access()
{
    SignInAccess a;
    a.read = [this] { return state; };
    a.watch = [this](QObject* context, std::function<void()> onChange) {
        m_watchers.append({context, std::move(onChange)});
    };
    a.signOut = [this]() -> QCoro::Task<> {
        // Direct signOut() calls from a test are not counted, just those made through the access.
        ++signOuts;
        signOut();
        co_return;
    };
    a.expireSession = [this]() -> QCoro::Task<> {
        ++expiries;
        signOut();
        co_return;
    };
    return a;
}

MessageCapture::MessageCapture()
{
    g_capture = this;
    m_previous = qInstallMessageHandler(&MessageCapture::handler);
}

MessageCapture::~MessageCapture()
{
    // The old handler goes back in before the pointer is cleared.
    qInstallMessageHandler(m_previous);
    g_capture = nullptr;
}

bool MessageCapture::contains(const QString& part) const
{
    for (const QString& line : m_lines)
        if (line.contains(part))
            return true;
    return false;
}

void MessageCapture::handler(QtMsgType, const QMessageLogContext&, const QString& msg)
{
    if (g_capture)
        g_capture->m_lines << msg;
}

QWidget* textPage(const QString& text)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* label = new QLabel(text, page);
    label->setObjectName(QStringLiteral("pageText"));
    layout->addWidget(label);
    return page;
}

QStringList visibleTexts(QWidget* root)
{
    QStringList texts;
    if (!root)
        return texts;
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisibleTo(root) && !label->text().isEmpty())
            texts << label->text();
    return texts;
}

} // namespace apptest
