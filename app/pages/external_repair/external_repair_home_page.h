#pragma once
// "/external-repair/home": the start page of people who ask for outside repairs. The bar greets
// the signed-in user and carries the drawer, the mail and the profile buttons; the body is the
// external repair overview of the user's requests.
#include "app_export.h"
#include "navigation/router.h"

#include <QWidget>

class AppBar;
class ExternalRepairOverview;
class MailButton;
class QLabel;
class QToolButton;

class APP_EXPORT ExternalRepairHomePage : public QWidget {
    Q_OBJECT
public:
    explicit ExternalRepairHomePage(const PageContext& ctx, QWidget* parent = nullptr);

    ExternalRepairOverview* overview() const { return m_overview; }
    MailButton* mailButton() const { return m_mail; }
    QToolButton* drawerButton() const { return m_drawerButton; }
    // The greeting as shown; empty while nobody is signed in.
    QString greeting() const;

    // Opens the drawer (signed in only); its button does the same.
    void openDrawer();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void render();

    PageContext m_ctx;
    AppBar* m_bar;
    QToolButton* m_drawerButton;
    QWidget* m_greeting;
    QLabel* m_role;
    QLabel* m_name;
    MailButton* m_mail;
    ExternalRepairOverview* m_overview;
};
