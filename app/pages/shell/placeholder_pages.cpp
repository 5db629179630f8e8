/*
 * Builds a plain start page: a card with the signed-in user, a card with one link per route the
 * user may open, and a sign-out button. The constructor lays out the widgets and ends with
 * render(), which fills in the texts and links from the store and the router. render() appends to
 * m_links without clearing it, so it fits one call per page. Without a store the texts stay empty,
 * and without a router there are no links.
 */
#include "pages/shell/placeholder_pages.h"

#include "app.h"
#include "config/app_theme.h"
#include "config/color_constants.h"
#include "core/spawn.h"
#include "state/store.h"
#include "widgets/ui/card.h"
#include "widgets/ui/gradient_button.h"
#include "widgets/ui/kit_accessibility.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The colour is not set here; the role name is left in the "fg" property.
QLabel* label(const QString& text, int px, const char* role, QWidget* parent, int weight = QFont::Normal)
{
    auto* l = new QLabel(text, parent);
    l->setFont(appFont(px, weight));
    l->setProperty("fg", role);
    return l;
}

// The routes without parameters, in table order.
void collectPlainRoutes(const QList<RouteDef>& routes, QStringList& out)
{
    // A route with children is replaced by what its children give, and a pattern with ':' is
    // skipped because it cannot be opened without a value. From "/a", "/b/:id" and a parent of
    // "/c" come "/a" and "/c".
    for (const RouteDef& r : routes) {
        if (!r.children.isEmpty())
            collectPlainRoutes(r.children, out);
        else if (!r.pattern.isEmpty() && !r.pattern.contains(u':'))
            out << r.pattern;
    }
}

} // namespace

HomePlaceholder::HomePlaceholder(const PageContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("homePlaceholder"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->setSpacing(16);

    auto* user = new Card(this);
    user->setObjectName(QStringLiteral("homeUserCard"));
    m_name = label({}, 20, "text", user, QFont::DemiBold);
    m_name->setObjectName(QStringLiteral("homeUserName"));
    m_role = label({}, 14, "text2", user);
    m_role->setObjectName(QStringLiteral("homeUserRole"));
    user->body()->addWidget(m_name);
    user->body()->addWidget(m_role);
    outer->addWidget(user);

    auto* links = new Card(this);
    links->setObjectName(QStringLiteral("homeLinksCard"));
    links->setTitle(QStringLiteral("可用页面"));
    m_links = new QVBoxLayout;
    m_links->setSpacing(6);
    links->body()->addLayout(m_links);
    outer->addWidget(links);

    auto* signOut = new GradientButton(QStringLiteral("退出登录"), this);
    signOut->setObjectName(QStringLiteral("homeSignOut"));
    connect(signOut, &QPushButton::clicked, this, [this] {
        if (m_ctx.store)
            spawn(this, m_ctx.store->read(signInAccessProvider).signOut());
    });
    outer->addWidget(signOut, 0, Qt::AlignLeft);
    outer->addStretch(1);
    render();
}

void HomePlaceholder::render()
{
    SignInSnapshot who;
    if (m_ctx.store)
        who = m_ctx.store->read(signInAccessProvider).read();
    m_name->setText(who.user ? who.user->name : QString());
    m_role->setText(who.user ? who.user->roleLabel() : QString());

    QStringList paths;
    if (m_ctx.router)
        collectPlainRoutes(m_ctx.router->routes(), paths);
    int shown = 0;
    for (const QString& path : paths) {
        // The sign-in page and this page itself need no link.
        if (path == u"/login" || path == u"/home")
            continue;
        // Only what the redirect lets this user open.
        if (!m_ctx.router || m_ctx.router->resolveLocation(path) != path)
            continue;
        auto* link = new QPushButton(path, this);
        link->setProperty("variant", "text");
        link->setAccessibleName(path);
        // Becomes null if the router is destroyed before the link, so a late click does nothing.
        QPointer<Router> router(m_ctx.router);
        connect(link, &QPushButton::clicked, this, [router, path] {
            if (router)
                router->push(path);
        });
        m_links->addWidget(link, 0, Qt::AlignLeft);
        ++shown;
    }
    // Counts the links made, not the paths, since the checks above may have dropped each path.
    if (shown == 0)
        m_links->addWidget(label(QStringLiteral("暂无其他页面"), 13, "text2", this));
    // The links are created after the sign-out button but stand above it, so the order of creation
    // would have Tab reach them last.
    orderTabByLayout(this);
}

void HomePlaceholder::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::bg());
}

#include "moc_placeholder_pages.cpp"
