#pragma once
// The driver's dashboard: the driver's figures (vehicles, running orders, today's check), who
// is on duty, the maintenance and acceptance alerts, the vehicle overview and the shortcuts
// into the driver's pages.
#include "app_export.h"
#include "theme/color_constants.h"
#include "models/duty.h"
#include "models/inspection.h"
#include "models/repair_order.h"
#include "pages/home/home_dashboard.h"

#include <QPointer>
#include <optional>

class QVBoxLayout;

class APP_EXPORT DriverDashboard : public HomeDashboard {
    Q_OBJECT
public:
    explicit DriverDashboard(const PageContext& ctx, QWidget* parent = nullptr);

    // Orders under way for the driver, "completed" (waiting for acceptance) included.
    static int runningOrders(const QList<RepairOrder>& orders);
    static int ordersToAccept(const QList<RepairOrder>& orders);
    // A record of this month dated today exactly ("yyyy-MM-dd").
    static bool inspectedToday(const QList<InspectionRecord>& records, const QString& today);

    struct DutyCard {
        QString title;
        QString message;
        ColorRole color;
    };
    // None without a record of today's duty.
    static std::optional<DutyCard> dutyCard(const std::optional<DutyToday>& duty);

    QList<HomeRefreshTarget> ownRefreshTargets() const override;

private:
    void watchRecords();
    void render();

    QString m_month;
    QVBoxLayout* m_statsSlot;
    QVBoxLayout* m_dutySlot;
    QVBoxLayout* m_maintenanceSlot;
    QVBoxLayout* m_acceptanceSlot;
    QVBoxLayout* m_vehiclesSlot;
};
