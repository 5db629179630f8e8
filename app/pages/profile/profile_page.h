#pragma once
// "/profile", the personal centre: who is signed in, the summary of the user's role, and the
// personal actions (messages, password, reputation, suggestions, appearance, About) above the
// sign-out. It keeps no state of its own: it is drawn from the signed-in user and the active
// palette, and the rest happens in the dialogs and the sheet it opens.
#include "app_export.h"
#include "navigation/router.h"
#include "models/user.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QUrl>
#include <QWidget>
#include <optional>

class AppBar;
class BusyIndicator;
class MyRoleTemplate;
class ProfileTile;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

class APP_EXPORT ProfilePage : public QWidget {
    Q_OBJECT
public:
    explicit ProfilePage(const PageContext& ctx, QWidget* parent = nullptr);

    AppBar* appBar() const { return m_bar; }
    MyRoleTemplate* roleTemplate() const { return m_template; }
    // The action rows shown, top to bottom; none while nobody is signed in.
    QList<ProfileTile*> actionRows() const { return m_actions; }
    ProfileTile* actionRow(const QString& title) const;
    QPushButton* signOutButton() const { return m_signOut; }
    // "v<version> (<build>)"; none when the version cannot be read.
    static std::optional<QString> versionLine();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void render();
    void build(const User& user);
    void renderPalette();
    QWidget* avatarCard(const User& user, QWidget* parent);
    QWidget* infoCard(const User& user, QWidget* parent);
    QWidget* actionCard(const User& user, QWidget* parent);

    QCoro::Task<> confirmSignOut();
    QCoro::Task<> changePassword();
    QCoro::Task<> showSuggestionDialog();
    QCoro::Task<> showThemePicker();
    QCoro::Task<> showAbout();
    QCoro::Task<> openUrl(QUrl url);

    PageContext m_ctx;
    AppBar* m_bar;
    BusyIndicator* m_busy;
    QScrollArea* m_scroll;
    QVBoxLayout* m_column;
    QHBoxLayout* m_centred;
    QWidget* m_body = nullptr;
    MyRoleTemplate* m_template = nullptr;
    QList<ProfileTile*> m_actions;
    ProfileTile* m_appearance = nullptr;
    QPushButton* m_signOut = nullptr;
    std::optional<User> m_shown;
};
