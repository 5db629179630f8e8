#pragma once
// Shared by the management-side dashboard tests: the administrator summary, the maintenance
// list and the machinery pending list answered by the fake server, signing in as a role, and
// finding what the dashboard shows by its title or label.
#include "home/home_helpers.h"
#include "widgets/dashboard/dash_block.h"
#include "widgets/dashboard/stat_strip.h"
#include "pages/home/widgets/shortcut_cards.h"
#include "pages/home/widgets/dash_cards.h"
#include "pages/home/management_dashboard.h"
#include "providers/machinery_provider.h"
#include "providers/maintenance_provider.h"

#include <QAbstractButton>
#include <QLabel>
#include <nlohmann/json.hpp>

namespace hometest {

const QString kAdminDashboardPath = QStringLiteral("/api/admin/dashboard");
const QString kMaintenanceListPath = QStringLiteral("/api/maintenance/list");
const QString kPendingListPath = QStringLiteral("/api/machinery/pending-list");

// The summary with these fields (everything else left out).
inline QByteArray summaryAnswer(const Json& fields = Json::object())
{
    Json body = {{"code", 200}, {"data", fields}};
    return QByteArray::fromStdString(body.dump());
}

// A maintenance list of so many overdue and soon entries, and one in order.
inline QByteArray maintenanceAnswer(int overdue, int soon)
{
    Json list = Json::array();
    int id = 1;
    auto add = [&](const char* status) {
        list.push_back({{"vehicle_id", id}, {"plate_number", "矿" + std::to_string(id)}, {"status", status}});
        ++id;
    };
    for (int i = 0; i < overdue; ++i)
        add("overdue");
    for (int i = 0; i < soon; ++i)
        add("soon");
    add("normal");
    Json body = {{"code", 200}, {"data", list}};
    return QByteArray::fromStdString(body.dump());
}

inline QByteArray pendingAnswer(int waiting)
{
    Json list = Json::array();
    for (int i = 1; i <= waiting; ++i)
        list.push_back({{"id", i}, {"application_no", "JX" + std::to_string(i)}, {"status", "pending"}});
    Json body = {{"code", 200}, {"data", {{"list", list}}}};
    return QByteArray::fromStdString(body.dump());
}

struct ManagementWorld : World {
    explicit ManagementWorld(const QByteArray& summary = summaryAnswer(), const QByteArray& maintenance = maintenanceAnswer(0, 0),
                             const QByteArray& pending = pendingAnswer(0))
    {
        registerMaintenanceFeature(*store);
        registerMachineryFeature(*store);
        server.on("GET", kAdminDashboardPath, FakeResponse::json(summary));
        server.on("GET", kMaintenanceListPath, FakeResponse::json(maintenance));
        server.on("GET", kPendingListPath, FakeResponse::json(pending));
    }
    ~ManagementWorld() { testsupport::finishRequests(*app); }

    bool start(const QString& role, int width = 900)
    {
        root->resize(width, 900);
        return signInAs(role) && settled();
    }
    ManagementDashboard* dash() const
    {
        return home() ? qobject_cast<ManagementDashboard*>(home()->dashboard()) : nullptr;
    }
    // Every query the dashboards read answered (or failed) and shown.
    bool settled()
    {
        const bool ok = waitUntil([&] {
            if (!dash() || !dash()->findChild<QWidget*>(dash()->isWide() ? "pcLayout" : "mobileLayout"))
                return false;
            auto done = [](const auto& q) { return !q.isLoading() && !q.isFetching(); };
            return done(store->read(adminDashboardProvider)) && done(store->read(maintenanceAlertCountsProvider))
                && done(store->read(maintenanceStatusListProvider))
                && (dash()->metaObject()->className() != QByteArray("LeaderDashboard")
                    || done(store->read(machineryPendingListProvider)));
        });
        QCoreApplication::processEvents();
        return ok;
    }
    // What the dashboard of any role shows now.
    template<class T>
    QList<T*> shown(const QString& name = {}) const
    {
        QList<T*> out;
        HomeDashboard* board = home() ? home()->dashboard() : nullptr;
        if (!board)
            return out;
        for (T* w : board->findChildren<T*>(name))
            if (w->isVisibleTo(board))
                out << w;
        return out;
    }
    StatValueItem* stat(const QString& label) const
    {
        for (StatValueItem* s : shown<StatValueItem>())
            if (s->label() == label)
                return s;
        return nullptr;
    }
    QStringList statLabels() const
    {
        QStringList out;
        for (StatValueItem* s : shown<StatValueItem>())
            out << s->label();
        return out;
    }
    QStringList alertTitles() const
    {
        QStringList out;
        for (AlertCard* a : shown<AlertCard>())
            out << a->accessibleName();
        return out;
    }
    AlertCard* alert(const QString& title) const
    {
        for (AlertCard* a : shown<AlertCard>())
            if (a->accessibleName() == title)
                return a;
        return nullptr;
    }
    // A shortcut card (wide or not) or slim entry by its title.
    QAbstractButton* shortcut(const QString& title) const
    {
        for (DashCardButton* b : shown<DashCardButton>())
            if (b->accessibleName() == title && (qobject_cast<FeatureCard*>(b) || qobject_cast<SlimEntryRow*>(b)))
                return b;
        return nullptr;
    }
    QString badgeOf(const QString& title) const
    {
        auto* card = qobject_cast<FeatureCard*>(shortcut(title));
        return card && card->badge() ? card->badge()->text() : QString();
    }
    QString failureText() const
    {
        const QList<QLabel*> labels = shown<QLabel>(QStringLiteral("dashboardFailure"));
        return labels.isEmpty() ? QString() : labels.first()->text();
    }
    bool showsSpinner() const { return !shown<QWidget>(QStringLiteral("dashboardBusy")).isEmpty(); }
    QStringList cardTitles() const
    {
        QStringList out;
        for (FeatureCard* c : shown<FeatureCard>())
            out << c->accessibleName();
        return out;
    }
    // The narrow layout's rows of cards.
    QList<QStringList> cardRows() const
    {
        QList<QStringList> rows;
        for (QWidget* row : shown<QWidget>(QStringLiteral("shortcutRow"))) {
            QStringList titles;
            for (FeatureCard* c : row->findChildren<FeatureCard*>())
                titles << c->accessibleName();
            rows << titles;
        }
        return rows;
    }
    QStringList slimTitles() const
    {
        QStringList out;
        for (SlimEntryRow* s : shown<SlimEntryRow>())
            out << s->accessibleName();
        return out;
    }
    // Taps each named shortcut, cell or alert; each must push its route over home. Returns the
    // first that did not, empty when all did.
    QString firstWrongTap(const QHash<QString, QString>& routes)
    {
        for (auto it = routes.cbegin(); it != routes.cend(); ++it) {
            QWidget* target = shortcut(it.key());
            if (!target)
                target = stat(it.key());
            if (!target)
                target = alert(it.key());
            if (!tapPushes(target, it.value()) || !settled())
                return it.key() + QStringLiteral(" → ") + router()->location();
        }
        return {};
    }
    // Taps a target and waits for the route; back home again afterwards.
    bool tapPushes(QWidget* target, const QString& route)
    {
        if (!target)
            return false;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        if (!waitUntil([&] { return router()->location() == route; }))
            return false;
        // Pushed over home, not in its place.
        const bool pushed = router()->pageLocations() == QStringList{QStringLiteral("/home"), route};
        router()->pop();
        return waitUntil([&] { return router()->location() == u"/home"; }) && pushed;
    }
};

} // namespace hometest
