/*
 * Fills a scrolling card with one button for each parameterless route the router leaves open to
 * this user. The constructor flattens the route tree, drops login and home, keeps the paths that
 * resolve to themselves and records them in m_links. The list is built once, so later changes to
 * the access rules do not alter it.
 */
#include "pages/home/dashboard_stand_in.h"

#include "config/app_theme.h"
#include "widgets/ui/card.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The routes without parameters, in table order.
void collectStandInRoutes(const QList<RouteDef>& routes, QStringList& out)
{
    // A route with children contributes only its descendants; its own pattern is passed over.
    // Patterns containing ':' need an argument that a plain link cannot supply.
    for (const RouteDef& r : routes) {
        if (!r.children.isEmpty())
            collectStandInRoutes(r.children, out);
        else if (!r.pattern.isEmpty() && !r.pattern.contains(u':'))
            out << r.pattern;
    }
}

} // namespace

DashboardStandIn::DashboardStandIn(const PageContext& ctx, QWidget* parent) : HomeDashboard(ctx, parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    scroll->setWidget(content);

    auto* card = new Card(content);
    card->setObjectName(QStringLiteral("homeLinksCard"));
    card->setTitle(QStringLiteral("可用页面"));
    column->addWidget(card);
    column->addStretch(1);

    QStringList paths;
    if (m_ctx.router)
        collectStandInRoutes(m_ctx.router->routes(), paths);
    for (const QString& path : paths) {
        // Login and home are skipped before the access check, since this page already stands in
        // for home.
        if (path == u"/login" || path == u"/home")
            continue;
        // Only what the redirect lets this user open.
        if (!m_ctx.router || m_ctx.router->resolveLocation(path) != path)
            continue;
        auto* link = new QPushButton(path, card);
        link->setProperty("variant", "text");
        link->setAccessibleName(path);
        link->setCursor(Qt::PointingHandCursor);
        // The guarded pointer turns null if the router is destroyed first, so a late click does
        // nothing.
        QPointer<Router> router(m_ctx.router);
        connect(link, &QPushButton::clicked, this, [router, path] {
            if (router)
                router->push(path);
        });
        card->body()->addWidget(link, 0, Qt::AlignLeft);
        m_links << path;
    }
    // Also reached without a router, because no path is then collected.
    if (m_links.isEmpty()) {
        auto* none = new QLabel(QStringLiteral("暂无其他页面"), card);
        none->setFont(appFont(13));
        none->setProperty("fg", QStringLiteral("text2"));
        card->body()->addWidget(none);
    }
}

#include "moc_dashboard_stand_in.cpp"
