#pragma once
// Shared by the app tests: a sign-in state the test drives, and a capture of printed lines.
#include "program/app.h"
#include "program/routes.h"
#include "models/user.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <functional>

namespace apptest {

// The sign-in state as the router and the root read it; set() tells the watchers at once.
class FakeSignIn {
public:
    SignInSnapshot state;
    int signOuts = 0;
    int expiries = 0;

    void signInAs(const QString& role, const QString& name = QStringLiteral("张三"));
    void signOut();
    SignInAccess access();

private:
    void notify();
    struct Watcher {
        QPointer<QObject> context;
        std::function<void()> onChange;
    };
    QList<Watcher> m_watchers;
};

// Collects every line printed while it lives.
class MessageCapture {
public:
    MessageCapture();
    ~MessageCapture();
    QStringList lines() const { return m_lines; }
    bool contains(const QString& part) const;

private:
    static void handler(QtMsgType, const QMessageLogContext&, const QString& msg);
    QtMessageHandler m_previous;
    QStringList m_lines;
};

// A page that shows one label with `text`.
QWidget* textPage(const QString& text);
// The visible texts of a widget's labels, in child order.
QStringList visibleTexts(QWidget* root);

} // namespace apptest
