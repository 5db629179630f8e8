#pragma once
// The buttons of the home pages' bars: the drawer's menu, the mail button and the profile.
// The mail button: an outlined envelope with the unread count in a
// danger pill beside it (none while the count loads, has failed or is below 1; "99+" from
// 100). A tap opens "/notifications" and asks for the count again without waiting for it.
#include "app_export.h"
#include "navigation/router.h"

#include <QToolButton>

class APP_EXPORT MailButton : public QToolButton {
    Q_OBJECT
public:
    // Watches the unread count of the context's store while it lives.
    explicit MailButton(const PageContext& ctx, QWidget* parent = nullptr);

    // The badge's text for an unread count: none at 0 or less, "99+" from 100.
    static QString badgeTextFor(int count);
    // What the badge shows now; empty without a badge.
    QString badge() const { return m_badge; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void renderBadge();
    void setBadge(const QString& text);
    int badgeWidth() const;

    PageContext m_ctx;
    QString m_badge;
};

// Three lines: opens the page's drawer (the page connects clicked).
class APP_EXPORT DrawerMenuButton : public QToolButton {
    Q_OBJECT
public:
    explicit DrawerMenuButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

// A person: pushes "/profile".
class APP_EXPORT ProfileButton : public QToolButton {
    Q_OBJECT
public:
    explicit ProfileButton(Router* router, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};
