#pragma once
// VardeloApp is the root widget of the window: the router with every page, the theme and
// locale, and above every page the overlay slots (realtime bridge, offline banner, assistant
// button). VardeloApplication, below, is the application object (QApplication) beside it.
#include "app_export.h"
#include "navigation/router.h"
#include "navigation/sign_in_access.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class AiAssistantButton;
class Store;

struct APP_EXPORT VardeloAppOptions {
    QList<RouteDef> routes; // empty: appRoutes()
};

class APP_EXPORT VardeloApp : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Darvenor系统");

    explicit VardeloApp(Store& store, VardeloAppOptions options = {}, QWidget* parent = nullptr);
    ~VardeloApp() override;

    Router* router() const { return m_router; }
    Store& store() const { return m_store; }
    const SignInAccess& signIn() const { return m_signIn; }

    // The overlay slots above every page (the app takes ownership). The realtime bridge draws
    // nothing; the banner sits at the top edge; the assistant button is topmost and places
    // itself.
    void setRealtimeBridge(QObject* bridge);
    QObject* realtimeBridge() const { return m_realtimeBridge; }
    void setOfflineBanner(QWidget* banner);
    // The button is given the router (it opens the chat there) and the hot questions, now and
    // whenever they change.
    void setAssistantButton(AiAssistantButton* button);
    AiAssistantButton* assistantButton() const;

protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    void passHotQuestions();
    // The router takes the window but the assistant's rail on the right.
    void placeRouter();
    int railWidth() const;

    Store& m_store;
    SignInAccess m_signIn;
    Router* m_router = nullptr;
    QPointer<QObject> m_realtimeBridge;
    QPointer<AiAssistantButton> m_assistant;
    bool m_themeRestored = false;
};

// The sign-in was refused (401): when signed in, end it and go to "/login" (when a router
// exists); when signed out, nothing.
APP_EXPORT QCoro::Task<> handleExpiredSignIn(SignInAccess signIn, QPointer<Router> router);

// A tapped push notification: push the page its type names onto `router`; without a router
// the tap is printed and dropped.
APP_EXPORT void handleNotificationTap(Router* router, const QString& type, const std::optional<QString>& id);

// The application object: an exception thrown by an event handler or slot is caught here
// (printed; the page it came from shows the crash view) instead of ending the process.
class APP_EXPORT VardeloApplication : public QApplication {
public:
    VardeloApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// What notify() does with such an exception (also for tests).
APP_EXPORT void handleEventFailure(QObject* receiver, std::exception_ptr error);
