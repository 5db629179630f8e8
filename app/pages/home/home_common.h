#pragma once
// What the home page shares with its dashboards: the role label, the dashboards' base, the
// refresh counter and the providers every home refresh reloads.
#include "app_export.h"
#include "config/router.h"
#include "state/definitions.h"

#include <QList>
#include <QString>
#include <QWidget>

class Store;

// The label of a role code (User::labelOf); an unknown code unchanged.
APP_EXPORT QString roleLabel(const QString& role);

// A role's dashboard. It pushes routes through the home page's context and watches its own
// providers; the home page rebuilds it after every refresh.
class APP_EXPORT HomeDashboard : public QWidget {
    Q_OBJECT
public:
    explicit HomeDashboard(const PageContext& ctx, QWidget* parent = nullptr);
    // The dashboard's own refresh, run before the home page's (which replaces the dashboard).
    virtual void refreshOwn() {}

protected:
    PageContext m_ctx;
};

// Raised by every home refresh; part of the dashboard's key, so each refresh builds a new one.
// Kept across sign-ins.
extern APP_EXPORT const ValueDef<int> homeRefreshProvider;

// One provider a home refresh invalidates (a family: every live member). An entry without
// `invalidate` belongs to a feature not built yet.
struct APP_EXPORT HomeRefreshTarget {
    const char* name;
    void (*invalidate)(Store&);
};
// The fourteen, in the order they are invalidated.
APP_EXPORT const QList<HomeRefreshTarget>& homeRefreshTargets();
