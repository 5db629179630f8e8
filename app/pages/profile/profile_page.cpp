/*
 * Shows the signed-in user's page and keeps it in step with two watched providers. A change of
 * authProvider runs render(), which switches between the busy indicator and the scroll area and,
 * when the user differs from the one drawn, deletes the old content and has build() make it anew.
 * A palette change rewrites one row's subtitle and rebuilds nothing. Taps push a route or spawn a
 * coroutine that waits for a dialog; the page may be destroyed during such a wait, so code that
 * still needs it afterwards checks a QPointer first.
 */
#include "pages/profile/profile_page.h"

#include "navigation/sign_in_access.h"
#include "theme/app_theme.h"
#include "services/app_context.h"
#include "core/app_version.h"
#include "core/spawn.h"
#include "widgets/dashboard/dash_block.h"
#include "pages/profile/my_role_template.h"
#include "pages/profile/profile_dialogs.h"
#include "pages/profile/profile_tile.h"
#include "platform/platform.h"
#include "platform/url_launcher.h"
#include "providers/auth_provider.h"
#include "providers/theme_provider.h"
#include "state/store.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/busy_indicator.h"
#include "widgets/ui/card.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/filled_action_button.h"
#include "widgets/ui/pill.h"
#include "widgets/ui/scroll_column.h"
#include "widgets/ui/snack_bar.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>

namespace {

// The round badge with the name's first character in upper case; "?" for an empty name.
class ProfileAvatar : public QWidget {
public:
    ProfileAvatar(const QString& name, QWidget* parent)
        : QWidget(parent), m_text(name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper())
    {
        setObjectName(QStringLiteral("profileAvatar"));
        setAccessibleName(m_text);
        setFixedSize(80, 80);
    }
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The gradient runs from the top left to the bottom right corner. It is made at every
        // paint, so no colour is kept from one paint to the next.
        QLinearGradient fill(0, 0, width(), height());
        fill.setColorAt(0, AppColors::gold());
        fill.setColorAt(1, AppColors::copper());
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(rect());
        // The ellipse was drawn without a pen so that it has no outline; drawText() draws with the
        // pen, so it has to be set again here.
        p.setPen(AppColors::bg());
        p.setFont(appFont(32, QFont::Bold));
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

QLabel* profileText(const QString& text, int px, const char* fg, QWidget* parent, int weight = QFont::Normal)
{
    auto* l = new QLabel(text, parent);
    l->setFont(appFont(px, weight));
    // The colour is passed on as a name in the dynamic property "fg"; nothing here sets a colour
    // directly.
    l->setProperty("fg", QString::fromLatin1(fg));
    return l;
}

struct InfoItem {
    QString icon;
    QString label;
    QString value;
};

// A row of the info card: the icon in a small tinted square, the label above the value.
QWidget* infoRow(const InfoItem& item, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("profileInfoRow"));
    row->setAccessibleName(item.label);
    row->setAccessibleDescription(item.value);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 10, 0, 10);
    line->setSpacing(12);
    auto* square = new DashFill(PaletteColor(ColorRole::Gold, 0.10), 8, row);
    square->setFixedSize(32, 32);
    auto* inSquare = new QHBoxLayout(square);
    inSquare->setContentsMargins(0, 0, 0, 0);
    inSquare->addWidget(new IconView(item.icon, 18, ColorRole::Gold, square), 0, Qt::AlignCenter);
    line->addWidget(square);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(profileText(item.label, 11, "text2", row));
    auto* value = profileText(item.value, 14, "text", row);
    value->setObjectName(QStringLiteral("profileInfoValue"));
    texts->addWidget(value);
    // The stretch gives the texts the width left by the 32 px square and the 12 px spacing, so
    // they start 44 px in. The divider in infoCard() uses the same 44.
    line->addLayout(texts, 1);
    return row;
}

constexpr int kProfileMaxWidth = 640;

const QString kAppearance = QStringLiteral("外观");
const QString kAbout = QStringLiteral("关于");

QString appearanceSubtitle(const AppPalette& palette)
{
    return QStringLiteral("当前：") + palette.label;
}

QString aboutSubtitle()
{
    const std::optional<QString> version = ProfilePage::versionLine();
    return version ? AboutDialog::productLine() + u' ' + *version : AboutDialog::productLine();
}

} // namespace

// Builds the fixed frame, then draws. The indicator and the scroll area share the space under the
// bar with equal stretch, and render() shows one of them at a time. It must come last, as it uses
// m_busy, m_scroll, m_column and m_centred.
ProfilePage::ProfilePage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("profilePage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new AppBar(QStringLiteral("我的"), m_ctx.router, this);
    column->addWidget(m_bar);

    m_busy = new BusyIndicator(32, this);
    column->addWidget(m_busy, 1, Qt::AlignCenter);

    const ScrollColumn area = pageScrollColumn(QStringLiteral("profileScroll"), 0);
    m_scroll = area.scroll;
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_column = area.column;
    // The user's content goes between the stretches, which take the width beyond its cap.
    m_centred = new QHBoxLayout;
    // These two stretches stand at indexes 0 and 1, which is why build() inserts the content at
    // index 1.
    m_centred->addStretch(1);
    m_centred->addStretch(1);
    m_column->addLayout(m_centred);
    m_column->addStretch(1);
    column->addWidget(m_scroll, 1);

    m_ctx.store->watch(authProvider, this, [this] { render(); });
    m_ctx.store->watch(themePaletteProvider, this, [this] { renderPalette(); });
    // The first drawing does not wait for a provider to change.
    render();
}

std::optional<QString> ProfilePage::versionLine()
{
    // Fixed at build time, so the one read per run cannot fail; a build without a version
    // shows empty text in its place, as a version the information lacked would.
    return QStringLiteral("v%1 (%2)").arg(appVersionName(), appBuildNumber());
}

// Looks through the rows now shown and compares titles exactly. The result is null when no row
// matches, as for the suggestion row of an admin or for any title while nobody is signed in.
ProfileTile* ProfilePage::actionRow(const QString& title) const
{
    for (ProfileTile* row : m_actions)
        if (row->title() == title)
            return row;
    return nullptr;
}

// Brings the page in line with the auth state. If user A is shown and A is reported again
// unchanged, it returns early; on sign-out A's content is deleted and nothing replaces it; when B
// signs in, B's content is built. Visibility is set before the early return, so it is right on
// every path.
void ProfilePage::render()
{
    const AuthState& auth = m_ctx.store->read(authProvider).state();
    const std::optional<User>& user = auth.user;
    m_busy->setVisible(!user);
    m_scroll->setVisible(bool(user));
    // Users are compared by value, so a changed field of the same person rebuilds the content too.
    if (m_body && user == m_shown)
        return; // the same user: nothing of the page changes
    m_shown = user;
    if (m_body) {
        // The deletion is immediate, so the old widget has left m_centred before build() inserts
        // the next one. The pointers below lead into the deleted tree and must be reset with it:
        // actionCard() relies on an empty m_actions, and renderPalette() tests m_appearance for
        // null.
        delete m_body; // the old user's content, role summary and its watches with it
        m_body = nullptr;
        m_template = nullptr;
        m_actions.clear();
        m_appearance = nullptr;
        m_signOut = nullptr;
    }
    if (user)
        build(*user);
}

// Expects that no content is present, which render() sees to. Everything made here is a child of
// m_body, so deleting that one widget clears it all.
void ProfilePage::build(const User& user)
{
    m_body = new QWidget(m_column->parentWidget());
    // A phone-sized column: in a wide window the figures' cards would grow past reading size.
    m_body->setMaximumWidth(kProfileMaxWidth);
    m_body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* col = new QVBoxLayout(m_body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);
    col->addWidget(avatarCard(user, m_body));
    col->addWidget(infoCard(user, m_body));
    m_template = new MyRoleTemplate(m_ctx, user, m_body);
    col->addWidget(m_template);
    col->addWidget(actionCard(user, m_body));
    col->addSpacing(4); // 20 from the last row with the column's spacing

    auto* signOut = new FilledActionButton(QStringLiteral("退出登录"), PaletteColor(Qt::transparent), 46, m_body);
    signOut->setObjectName(QStringLiteral("profileSignOut"));
    signOut->setAccessibleName(QStringLiteral("退出登录"));
    signOut->setTextColor(ColorRole::Danger);
    signOut->setBorderColor(ColorRole::Danger);
    signOut->setLeadingIcon(QStringLiteral("logout"));
    // The clicked handler cannot wait, so the coroutine is handed to spawn() and the click returns
    // while the question is still open.
    connect(signOut, &QPushButton::clicked, this, [this] { spawn(this, confirmSignOut()); });
    m_signOut = signOut;
    col->addLayout(inLineWithCards(signOut));
    col->addStretch(1);
    // The weight of 1000 against 1 on either side gives the content nearly the whole width until
    // it reaches its cap. At 900 px the content gets 640 and each side 130.
    m_centred->insertWidget(1, m_body, 1000);
    // A child made under a parent that is already on screen is not visible at once, which is the
    // case when a user signs in while the page is open.
    m_body->show();
}

QWidget* ProfilePage::avatarCard(const User& user, QWidget* parent)
{
    auto* card = new Card(parent);
    card->setObjectName(QStringLiteral("profileAvatarCard"));
    card->setAccessibleName(user.name);
    card->body()->setSpacing(8);
    card->body()->addWidget(new ProfileAvatar(user.name, card), 0, Qt::AlignHCenter);
    auto* name = profileText(user.name, 20, "text", card, QFont::Bold);
    name->setObjectName(QStringLiteral("profileName"));
    card->body()->addWidget(name, 0, Qt::AlignHCenter);
    auto* chip = new Pill(user.roleLabel(), ColorRole::Gold, Pill::Kind::Tinted, card);
    chip->setObjectName(QStringLiteral("profileRoleChip"));
    chip->setAccessibleName(user.roleLabel());
    chip->setFontPixelSize(12);
    card->body()->addWidget(chip, 0, Qt::AlignHCenter);
    return card;
}

QWidget* ProfilePage::infoCard(const User& user, QWidget* parent)
{
    auto* card = new Card(Card::Style{.padding = 16}, parent);
    card->setObjectName(QStringLiteral("profileInfoCard"));
    card->setAccessibleName(QStringLiteral("基本信息"));
    card->body()->setSpacing(0);
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(new IconView(QStringLiteral("info_outline"), 18, ColorRole::Gold, card));
    head->addWidget(profileText(QStringLiteral("基本信息"), 15, "text", card, QFont::DemiBold), 1);
    card->body()->addLayout(head);
    card->body()->addSpacing(4);

    // Phone and role have a row for every user; department and repair shop get one when the user
    // has them, so the card holds two to four rows.
    QList<InfoItem> items{{QStringLiteral("phone"), QStringLiteral("手机号"), user.phone},
                          {QStringLiteral("badge"), QStringLiteral("角色"), user.roleLabel()}};
    if (user.deptName)
        items << InfoItem{QStringLiteral("business"), QStringLiteral("归属部门"), *user.deptName};
    if (user.shopName)
        items << InfoItem{QStringLiteral("store"), QStringLiteral("修理厂"), *user.shopName};
    for (int i = 0; i < items.size(); ++i) {
        card->body()->addWidget(infoRow(items[i], card));
        // A line goes between rows and not after the last: four rows get three lines. The indent
        // of 44 makes it start under the texts, past the icon square.
        if (i + 1 < items.size())
            card->body()->addWidget(profileDivider(card, 44));
    }
    return card;
}

// Fills m_actions from top to bottom as it builds the card, and expects the list to be empty at
// the start.
QWidget* ProfilePage::actionCard(const User& user, QWidget* parent)
{
    auto* card = new Card(Card::Style{.padding = 0}, parent);
    card->setObjectName(QStringLiteral("profileActionCard"));
    card->body()->setSpacing(0);
    card->body()->addSpacing(6);
    const ProfileTile::Look look{.iconBox = 34, .iconSize = 18, .height = 56, .titlePx = 14};
    // Adds one row and returns it, so that a caller can keep the pointer. It captures the locals
    // by reference, which holds because it is not used after this function returns.
    auto add = [&](const char* name, const QString& icon, ColorRole color, const QString& title,
                   const QString& subtitle, std::function<void()> tap) {
        // An empty m_actions marks the first row, which has no line above it. The 62 is the tile's
        // 16 px margin, the 34 px icon box and the 12 px gap, the place where ProfileTile starts
        // its title. A change of iconBox must be carried over to this number.
        if (!m_actions.isEmpty())
            card->body()->addWidget(profileDivider(card, 62));
        auto* row = new ProfileTile(icon, color, title, subtitle, look, card);
        row->setObjectName(QString::fromLatin1(name));
        connect(row, &QAbstractButton::clicked, this, std::move(tap));
        card->body()->addWidget(row);
        m_actions << row;
        return row;
    };
    add("profileMessages", QStringLiteral("notifications_none"), ColorRole::Gold, QStringLiteral("我的消息"),
        QStringLiteral("系统通知与待办提醒"), [this] { m_ctx.router->push(QStringLiteral("/notifications")); });
    add("profileChangePassword", QStringLiteral("lock_outline"), ColorRole::Gold, QStringLiteral("修改密码"), QString(),
        [this] { spawn(this, changePassword()); });
    add("profileReputation", QStringLiteral("star_outline"), ColorRole::Gold, QStringLiteral("我的口碑"),
        QStringLiteral("查看收到的服务评价"), [this] { m_ctx.router->push(QStringLiteral("/rating/mine")); });
    // Admins and leaders do not get this row, so they see five rows and other roles six.
    if (user.role != u"admin" && user.role != u"leader") {
        add("profileSuggestion", QStringLiteral("feedback"), ColorRole::Gold, QStringLiteral("意见与建议"),
            QStringLiteral("团队的进步需要你的付出"), [this] { spawn(this, showSuggestionDialog()); });
    }
    // This row is kept in a member because its subtitle follows the palette while the page stays
    // open.
    m_appearance = add("profileAppearance", QStringLiteral("palette"), ColorRole::Gold, kAppearance,
                       appearanceSubtitle(m_ctx.store->read(themePaletteProvider).state()),
                       [this] { spawn(this, showThemePicker()); });
    add("profileAbout", QStringLiteral("info_outline"), ColorRole::Text2, kAbout, aboutSubtitle(), [this] { spawn(this, showAbout()); });
    card->body()->addSpacing(6);
    return card;
}

void ProfilePage::renderPalette()
{
    // Without a user there is no row to update. Nothing is lost by that, as actionCard() reads the
    // current palette when it next builds the row.
    if (m_appearance)
        m_appearance->setSubtitle(appearanceSubtitle(m_ctx.store->read(themePaletteProvider).state()));
}

// Asks first, then signs out, then goes to the login page. The page can vanish at either wait, so
// it is checked after both.
QCoro::Task<> ProfilePage::confirmSignOut()
{
    QPointer<ProfilePage> self(this);
    ConfirmOptions options;
    options.confirmText = QStringLiteral("退出");
    options.danger = true;
    const std::optional<bool> yes =
        co_await confirmDialog(this, QStringLiteral("确认退出"), QStringLiteral("确定要退出登录吗？"), options);
    // An empty answer means the dialog ended without a choice, and it counts as a no.
    if (!self || !yes || !*yes)
        co_return;
    // Taken before the second wait, because m_ctx may not be read once the page is gone. The local
    // copy also keeps the signOut function alive while it runs.
    const SignInAccess access = m_ctx.store->read(signInAccessProvider);
    QPointer<Router> router = m_ctx.router;
    // Calling an empty std::function would throw; with none set, just the change of route remains.
    if (access.signOut)
        co_await access.signOut();
    if (self && router)
        router->go(QStringLiteral("/login"));
}

QCoro::Task<> ProfilePage::changePassword()
{
    // The result is not used, and no member is read after the wait, so no QPointer is needed here.
    co_await showOverlay(this, new ChangePasswordDialog(m_ctx.store));
}

QCoro::Task<> ProfilePage::showSuggestionDialog()
{
    co_await showOverlay(this, new SuggestionDialog(m_ctx.store));
}

QCoro::Task<> ProfilePage::showThemePicker()
{
    QPointer<ProfilePage> self(this);
    const QString active = m_ctx.store->read(themePaletteProvider).state().id;
    // The answer is the id of the tapped palette, or empty when the sheet was closed without a
    // tap.
    const std::optional<QVariant> chosen = co_await showOverlay(this, new PaletteSheet(active));
    // The sheet has closed by now; only then does the palette change.
    if (!self || !chosen)
        co_return;
    QPointer<ThemeController> theme = &m_ctx.store->read(themePaletteProvider);
    const AppPalette& palette = AppPalette::byId(chosen->toString());
    // The row's subtitle is not touched here: a new palette reaches it through the watch set in
    // the constructor.
    if (theme)
        co_await theme->select(palette);
}

QCoro::Task<> ProfilePage::showAbout()
{
    QPointer<ProfilePage> self(this);
    const std::optional<QString> version = versionLine();
    if (!self)
        co_return;
    // The dialog holds this callback, so it captures the guarded pointer and not the page itself.
    // A link tapped after the page is gone then does nothing.
    std::function<void(QUrl)> open = [self](QUrl url) {
        if (self)
            spawn(self.data(), self->openUrl(url));
    };
    auto* dialog = new AboutDialog(version, std::move(open));
    co_await showOverlay(this, dialog);
}

// Takes the URL by value, so that the coroutine has its own copy; a reference to the caller's
// parameter would dangle after the first suspension.
QCoro::Task<> ProfilePage::openUrl(QUrl url)
{
    QPointer<ProfilePage> self(this);
    const Platform* platform = m_ctx.store->appContext().platform();
    UrlLauncher* launcher = platform ? platform->urlLauncher : nullptr;
    // Stays false when there is no platform, no launcher, a refused launch or a std::exception, so
    // these four cases end in the same snack bar.
    bool opened = false;
    if (launcher) {
        try {
            opened = co_await launcher->launch(url);
        } catch (const std::exception& e) {
            qWarning().noquote() << "[ProfilePage] 打不开浏览器:" << e.what();
        }
    }
    if (!opened && self)
        showSnackBar(this, QStringLiteral("打不开浏览器"));
}

void ProfilePage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

#include "moc_profile_page.cpp"
