#pragma once
// The base of a role's dashboard on the home page, and the home refresh: its counter and the
// providers every refresh reloads.
#include "app_export.h"
#include "navigation/router.h"
#include "state/definitions.h"

#include <QList>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;
class Store;

// One provider a refresh invalidates (a family: every live member). An entry without
// `invalidate` belongs to a feature not built yet.
struct APP_EXPORT HomeRefreshTarget {
    const char* name;
    void (*invalidate)(Store&);
};

// The invalidation of one definition (a family: every live member). One function per
// definition, so that two refresh lists naming the same provider hold the same function and
// a refresh that runs both runs it once.
template<const auto& def, class S = Store>
void invalidateAll(S& store)
{
    store.invalidate(def);
}

// A role's dashboard. It pushes routes through the home page's context and watches its own
// providers; the home page rebuilds it after every refresh.
class APP_EXPORT HomeDashboard : public QWidget {
    Q_OBJECT
public:
    explicit HomeDashboard(const PageContext& ctx, QWidget* parent = nullptr);
    // What the dashboard's own refresh invalidates, in order; the home page runs these before
    // its own list (which replaces the dashboard), each provider once.
    virtual QList<HomeRefreshTarget> ownRefreshTargets() const { return {}; }
    // The dashboard's own refresh alone.
    void refreshOwn();

protected:
    // Pushes over the home page, so that Back returns to it.
    void push(const QString& location);
    // Fills the dashboard with one vertical scroll area (no frame, no sideways scrolling).
    QScrollArea* addScrollArea(const QString& objectName);
    // The scroll area with a column of sections as its content: the cards' boxes 12 from the
    // left, top and right edges (their shadows take the rest), 12 below, 6 between sections.
    QVBoxLayout* addScrollColumn(const QString& scrollName);
    // Replaces what `slot` shows (none: nothing); a keyboard user keeps the focus on the
    // control of the same name and description.
    void place(QVBoxLayout* slot, QWidget* content);

    PageContext m_ctx;
};

// Raised by every home refresh; part of the dashboard's key, so each refresh builds a new one.
// Kept across sign-ins.
extern APP_EXPORT const ValueDef<int> homeRefreshProvider;

// The fourteen, in the order they are invalidated.
APP_EXPORT const QList<HomeRefreshTarget>& homeRefreshTargets();
// Runs each target's invalidation once, in order, leaving out those in `done` (already run by
// the same refresh): one pull asks each list once.
APP_EXPORT void runRefreshTargets(Store& store, const QList<HomeRefreshTarget>& targets,
                                  const QList<HomeRefreshTarget>& done = {});
