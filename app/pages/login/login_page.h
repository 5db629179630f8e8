#pragma once
// The sign-in screen at "/login". It hands phone and password to the sign-in notifier and
// never navigates after signing in: the router's redirect takes a signed-in user home.
// It keeps its own dark design whatever palette is active.
#include "app_export.h"
#include "navigation/router.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class AuthNotifier;
class QLineEdit;
class UrlLauncher;
class QPushButton;

class APP_EXPORT LoginPage : public QWidget {
    Q_OBJECT
public:
    explicit LoginPage(const PageContext& ctx, QWidget* parent = nullptr);

    static constexpr const char* kSignInText = "登  录";

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void submit();
    void render();
    void showPendingError();
    void showError(const QString& text);
    QCoro::Task<> openFilingLookup();

    PageContext m_ctx;
    QPointer<AuthNotifier> m_auth;
    UrlLauncher* m_launcher = nullptr;
    QLineEdit* m_phone;
    QLineEdit* m_password;
    QPushButton* m_signIn;
    QPushButton* m_filing;
    bool m_firstFrameSeen = false;
    bool m_clearQueued = false;
};
