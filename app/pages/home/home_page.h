#pragma once
// The page every signed-in user lands on: a greeting with role and name, the unread count and
// the profile in the bar, and the dashboard of the user's role below the local weather.
#include "app_export.h"
#include "navigation/router.h"

#include <QPointer>
#include <functional>
#include <QWidget>

class AppBar;
class ElidedLabel;
class HomeDashboard;
struct HomeRefreshTarget;
class LocalWeatherCard;
class MailButton;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class RefreshButton;

class APP_EXPORT HomePage : public QWidget {
    Q_OBJECT
public:
    explicit HomePage(const PageContext& ctx, QWidget* parent = nullptr);

    // "欢迎您 <role label>：<name>", a name longer than three UTF-16 units cut to three and "…".
    static QString welcomeText(const QString& role, const QString& name);
    // The badge's text for an unread count: none at 0 or less, "99+" from 100.
    static QString badgeTextFor(int count);

    // The dashboard shown now (its objectName is its key), or none.
    HomeDashboard* dashboard() const;
    // What the mail button's badge shows now; empty without a badge.
    QString badgeText() const;
    RefreshButton* refreshButton() const { return m_refresh; }
    // Opens the drawer (signed in only); its button in the bar's leading slot does the same.
    QToolButton* drawerButton() const { return m_drawerButton; }

    // Raises the refresh counter (a new dashboard) and invalidates the home refresh's providers.
    void doRefresh();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void render();
    // Puts the body built by `build` in place unless the one shown has this key.
    void showBody(const QString& key, const std::function<QWidget*()>& build);
    void refreshAll();
    // doRefresh, leaving out the providers this refresh already invalidated.
    void doRefresh(const QList<HomeRefreshTarget>& alreadyRun);
    // A dialog, drawer or board lies over the page.
    bool isCovered();
    void openBulletinBoard();
    void openDrawer();
    void placeBulletinButton();

    PageContext m_ctx;
    AppBar* m_bar;
    QToolButton* m_drawerButton;
    QWidget* m_sync;
    ElidedLabel* m_welcome;
    MailButton* m_mail;
    QToolButton* m_profile;
    RefreshButton* m_refresh;
    LocalWeatherCard* m_weather;
    QVBoxLayout* m_bodyLayout;
    QPointer<QWidget> m_body;
    QString m_bodyKey;
    QPushButton* m_bulletin;
    bool m_updateCheckDue = false;
};
