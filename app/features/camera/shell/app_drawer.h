#pragma once
// The camera section's side drawer: who is signed in, the section's secondary entries (report a
// dispatch matter, leave the camera, appearance, notifications, storage, about) and signing out.
#include "app_export.h"
#include "widgets/ui/dialogs.h"

#include <QAbstractButton>
#include <QString>
#include <functional>

class ElidedLabel;
class Router;
class Store;
class User;

// One entry: an icon, the title and an optional subtitle; a button named by its title.
class APP_EXPORT DrawerItem : public QAbstractButton {
    Q_OBJECT
public:
    DrawerItem(QString icon, const QString& title, const QString& subtitle, QWidget* parent = nullptr);
    QString title() const { return text(); }
    QString subtitle() const { return m_subtitle; }
    // A fixed colour for the icon and title (the red of signing out); invalid: the theme's.
    void setTint(const QColor& colour);
    QColor tint() const { return m_tint; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_icon;
    QString m_subtitle;
    QColor m_tint;
};

class APP_EXPORT AppDrawer : public SideDrawer {
    Q_OBJECT
public:
    // `store` and `router` must outlive the drawer.
    AppDrawer(Store& store, Router* router, QWidget* parent = nullptr);

    // 0.58 × the view's width, clamped to 200 … 276.
    static int widthOf(int viewWidth);
    // The header's second line: the role label and department, " · " between, each left out
    // when empty.
    static QString subtitleOf(const User& user);

    // The header as shown.
    QString avatarText() const;
    QString nameText() const;
    QString subtitleText() const;

protected:
    QRect panelGeometry(const QRect& area) const override;
    std::array<qreal, 4> panelRadii() const override { return {0, 24, 24, 0}; }
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;

private:
    void renderHeader();
    void applyColours();
    // Closes the drawer, then runs `action` (which must not touch the drawer).
    DrawerItem* addEntry(QLayout* layout, const QString& objectName, const QString& icon,
                         const QString& title, const QString& subtitle, std::function<void()> action);

    Store& m_store;
    QWidget* m_avatar;
    ElidedLabel* m_name;
    ElidedLabel* m_subtitle;
};
