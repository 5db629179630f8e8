#pragma once
// The buttons of the home pages' bars: the drawer's menu, the mail button and the profile.
// The mail button: an outlined envelope with the unread count in a danger pill beside it
// (none without a count or below 1; "99+" from 100). The page hands it the count and decides
// what a tap does.
#include "app_export.h"

#include <QToolButton>
#include <optional>

class Router;

class APP_EXPORT MailButton : public QToolButton {
    Q_OBJECT
public:
    explicit MailButton(QWidget* parent = nullptr);

    // The unread count to show; none while it loads or after it failed.
    void setUnreadCount(std::optional<int> count);

    // The badge's text for an unread count: none at 0 or less, "99+" from 100.
    static QString badgeTextFor(int count);
    // What the badge shows now; empty without a badge.
    QString badge() const { return m_badge; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void setBadge(const QString& text);
    int badgeWidth() const;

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
