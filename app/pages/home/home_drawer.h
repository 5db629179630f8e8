#pragma once
// The home page's side drawer: who is signed in, the shortcuts of the user's role, sign-out.
// Every entry closes the drawer and then opens its page ("首页" replaces the stack, the others
// are pushed above home); sign-out waits for the sign-out and then shows the sign-in page.
#include "app_export.h"
#include "theme/color_constants.h"
#include "navigation/router.h"
#include "models/user.h"
#include "widgets/ui/dialogs.h"

#include <QPointer>
#include <QPushButton>

// One entry: the icon at 20 in its colour (gold unless told), the title in the text colour.
class APP_EXPORT HomeDrawerTile : public QPushButton {
    Q_OBJECT
public:
    HomeDrawerTile(const QString& icon, const QString& title, PaletteColor iconColor, PaletteColor textColor,
                   QWidget* parent = nullptr);
    QString iconName() const { return m_icon; }
    PaletteColor iconColor() const { return m_iconColor; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_icon;
    PaletteColor m_iconColor;
    PaletteColor m_textColor;
};

// One row of a drawer between the header and sign-out.
struct APP_EXPORT HomeDrawerRow {
    enum class Kind { Entry, Divider, ExportGroup };
    Kind kind = Kind::Entry;
    QString title;
    QString icon;
    // Pushed after the drawer closes; "/home" replaces the stack; empty: only closes it.
    QString target;
    PaletteColor iconColor = ColorRole::Gold;
};

class APP_EXPORT HomeDrawer : public SideDrawer {
    Q_OBJECT
public:
    // `home`: the page that opened it; sign-out goes to "/login" only while it lives.
    HomeDrawer(const PageContext& ctx, const User& user, QWidget* home, QWidget* parent = nullptr);
    // Another home page's drawer: the same header and sign-out around its own rows. The avatar
    // of an empty name shows `emptyNameMark` (the person icon when that is empty too).
    HomeDrawer(const PageContext& ctx, const User& user, QWidget* home, const QList<HomeDrawerRow>& rows,
               const QString& emptyNameMark, QWidget* parent = nullptr);

    // The rows between the header and sign-out, in order: tiles, dividers (objectName
    // "drawerDivider") and the export group.
    QList<QWidget*> rows() const;
    HomeDrawerTile* signOutRow() const { return m_signOut; }

private:
    void open(const QString& target);

    PageContext m_ctx;
    QPointer<QWidget> m_home;
    QWidget* m_list;
    HomeDrawerTile* m_signOut;
};
