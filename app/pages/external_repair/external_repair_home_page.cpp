/*
 * Builds the home screen for external repair: a bar with drawer button, greeting, mail and
 * profile, above an overview of the user's requests. The sign-in state drives what the bar shows:
 * render() runs once at the end of construction and again when the sign-in watch fires, showing or
 * hiding the drawer button and the greeting. openDrawer() reads the sign-in anew when pressed and
 * opens the drawer as an overlay for that user.
 */
#include "pages/external_repair/external_repair_home_page.h"

#include "models/user.h"
#include "navigation/sign_in_access.h"
#include "theme/app_theme.h"
#include "theme/color_constants.h"
#include "core/spawn.h"
#include "pages/home/home_drawer.h"
#include "pages/home/home_feeds.h"
#include "state/store.h"
#include "widgets/external_repair_overview.h"
#include "widgets/home_bar_buttons.h"
#include "widgets/ui/app_bar.h"
#include "widgets/ui/app_icons.h"
#include "widgets/ui/overlay_host.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A missing store and an unset read function both end in a default snapshot, so callers just test
// whether it holds a user.
SignInSnapshot extHomeSignedIn(Store* store)
{
    if (!store)
        return {};
    const SignInAccess& signIn = store->read(signInAccessProvider);
    return signIn.read ? signIn.read() : SignInSnapshot();
}

QList<HomeDrawerRow> extHomeDrawerRows()
{
    using Kind = HomeDrawerRow::Kind;
    return {
        {Kind::Entry, QStringLiteral("首页"), QStringLiteral("home"), QString(), ColorRole::Gold},
        {Kind::Entry, QStringLiteral("发起报修"), QStringLiteral("add_circle_outline"),
         QStringLiteral("/external-repair/report"), ColorRole::Gold},
        {Kind::Entry, QStringLiteral("我的外修单"), QStringLiteral("list_alt"),
         QStringLiteral("/external-repair/my-requests"), ColorRole::Gold},
        {Kind::Entry, QStringLiteral("消息通知"), QStringLiteral("mail"), QStringLiteral("/notifications"),
         ColorRole::Text2},
        {Kind::Divider},
        {Kind::Entry, QStringLiteral("个人中心"), QStringLiteral("person"), QStringLiteral("/profile"), ColorRole::Text2},
        {Kind::Entry, QStringLiteral("每日一测"), QStringLiteral("quiz"), QStringLiteral("/admin/quiz"), ColorRole::Gold},
    };
}

// The colour role is stored in the dynamic property "fg" instead of being set as a colour here.
QLabel* extHomeBarText(const char* name, const char* role, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(appFont(12));
    label->setProperty("fg", QLatin1String(role));
    return label;
}

} // namespace

ExternalRepairHomePage::ExternalRepairHomePage(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("externalRepairHomePage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_bar = new AppBar(QString(), m_ctx.router, this);
    m_drawerButton = new DrawerMenuButton(this);
    connect(m_drawerButton, &QToolButton::clicked, this, [this] { openDrawer(); });
    m_bar->setLeading(m_drawerButton);

    auto* actions = new QWidget;
    actions->setObjectName(QStringLiteral("extHomeBarActions"));
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Icon and labels share one container, so render() can hide the whole greeting with a single
    // call.
    m_greeting = new QWidget(actions);
    m_greeting->setObjectName(QStringLiteral("extHomeGreeting"));
    auto* greetingRow = new QHBoxLayout(m_greeting);
    greetingRow->setContentsMargins(0, 0, 0, 0);
    greetingRow->setSpacing(0);
    greetingRow->addWidget(new IconView(QStringLiteral("waving_hand"), 16, ColorRole::Gold, m_greeting));
    greetingRow->addSpacing(4);
    // Kept in a local because its text stays fixed, while role and name are members that render()
    // fills in.
    QLabel* welcome = extHomeBarText("extHomeWelcome", "text", m_greeting);
    welcome->setText(QStringLiteral("欢迎您 "));
    greetingRow->addWidget(welcome);
    m_role = extHomeBarText("extHomeRole", "gold", m_greeting);
    greetingRow->addWidget(m_role);
    m_name = extHomeBarText("extHomeName", "text", m_greeting);
    greetingRow->addWidget(m_name);
    row->addWidget(m_greeting, 0, Qt::AlignVCenter);
    row->addSpacing(4);
    m_mail = newUnreadMailButton(m_ctx, actions);
    row->addWidget(m_mail);
    row->addSpacing(2);
    row->addWidget(new ProfileButton(m_ctx.router, actions));
    m_bar->addAction(actions);
    column->addWidget(m_bar);

    m_overview = newMyRequestsOverview(m_ctx, this);
    // The stretch of 1 gives the overview the height left below the bar.
    column->addWidget(m_overview, 1);

    if (m_ctx.store) {
        const SignInAccess& signIn = m_ctx.store->read(signInAccessProvider);
        // The watch function may be unset, in which case the page keeps the state drawn by the
        // render() below.
        if (signIn.watch)
            signIn.watch(this, [this] { render(); });
    }
    // Has to follow the creation of the drawer button, greeting, role and name, which it uses
    // without a null check. It also runs without a store and then draws the signed-out bar.
    render();
}

// Joins the label texts, so a role text of "X：" and the name "Li" give "欢迎您 X：Li".
QString ExternalRepairHomePage::greeting() const
{
    // isHidden() reports the greeting's own hidden flag; isVisible() would also be false while the
    // page itself has not been shown yet.
    if (m_greeting->isHidden())
        return {};
    return QStringLiteral("欢迎您 ") + m_role->text() + m_name->text();
}

void ExternalRepairHomePage::render()
{
    const std::optional<User> user = extHomeSignedIn(m_ctx.store).user;
    m_drawerButton->setVisible(user.has_value());
    m_greeting->setVisible(user.has_value());
    // The labels keep their former texts after a sign-out, but they are hidden and greeting()
    // returns an empty string then.
    if (!user)
        return;
    m_role->setText(User::labelOf(user->role) + QStringLiteral("："));
    m_name->setText(user->name);
    // Comes last because greeting() reads the visibility and the two texts set above.
    m_greeting->setAccessibleName(greeting());
}

void ExternalRepairHomePage::openDrawer()
{
    // A press through the accessibility tree meets no scrim: no second drawer above the first.
    if (OverlayHost::of(this)->top())
        return;
    // Asked for again at the press, since HomeDrawer is built from a user and *user needs one to
    // be present.
    const std::optional<User> user = extHomeSignedIn(m_ctx.store).user;
    if (!user)
        return;
    spawn(this, showOverlay(this, new HomeDrawer(m_ctx, *user, this, extHomeDrawerRows(), QStringLiteral("?"))));
}

// Fills the whole page itself and fetches the colour at each paint, so a changed background colour
// shows with the next repaint.
void ExternalRepairHomePage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

#include "moc_external_repair_home_page.cpp"
