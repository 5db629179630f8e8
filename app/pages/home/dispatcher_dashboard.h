#pragma once
// The dispatcher's home dashboard: the machinery dispatch figures, the two approval queues that
// wait on the dispatcher (part requisitions, repair orders to sign), the staff check-in entry and
// the shortcuts into the dispatch, inspection, maintenance and report pages, grouped under
// headers in the wide layout. Each section shows the state of its own query.
#include "app_export.h"
#include "models/machinery.h"
#include "pages/home/management_dashboard.h"

#include <QList>
#include <QString>

class APP_EXPORT DispatcherDashboard : public ManagementDashboard {
    Q_OBJECT
public:
    explicit DispatcherDashboard(const PageContext& ctx, QWidget* parent = nullptr);

    // The 17 shortcuts in the wide layout's order; groups() splits them under the headers.
    static const QList<DashShortcutEntry>& shortcuts();
    struct Group {
        QString title;
        int size;
    };
    static const QList<Group>& groups();

    // Applications whose creation time begins with `today` ("yyyy-MM-dd").
    static int createdOn(const QList<MachineryApplication>& applications, const QString& today);

    QList<HomeRefreshTarget> ownRefreshTargets() const override;

protected:
    void buildLayout(QVBoxLayout* column, bool wide) override;

private:
    QWidget* buildStats();
    QWidget* partsAlert();
    QWidget* repairAlert();
    void addGroupedShortcuts(QVBoxLayout* column, const std::function<std::optional<int>(int badge)>& countOf);
};
