// The demo backend's duty and the demo driver's dashboard data, read through the program's own
// services: today's duty names a substitute, and both of the driver's vehicles are due for
// maintenance, one by hours (framed in the vehicle table) and one by date.
#include "support/test_main.h"

#include "demo/backend_helpers.h"

#include "core/app_error.h"
#include "pages/home/home_common.h"
#include "pages/home/driver_dashboard.h"
#include "services/duty_service.h"
#include "services/inspection_service.h"

class DutyDemoTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void driverSeesASubstituteAndDueVehicles();
};

void DutyDemoTest::driverSeesASubstituteAndDueVehicles()
{
    DemoBackendEnv env;
    QVERIFY(!env.signIn(QStringLiteral("driver")).isEmpty());
    auto duty = testsupport::outcomeOf(DutyService(env.http()).getToday());
    QVERIFY(!duty.error);
    QVERIFY(duty.value->has_value());
    const std::optional<DriverDashboard::DutyCard> card = DriverDashboard::dutyCard(**duty.value);
    QVERIFY(card);
    QCOMPARE(card->title, QStringLiteral("今日值班：周师傅 | 代值：吴师傅"));

    auto vehicles = testsupport::outcomeOf(InspectionService(env.http()).getMyVehicles());
    QVERIFY(!vehicles.error);
    // The fleet's two first; the hired crane the inspections know follows them.
    const QList<Vehicle>& mine = *vehicles.value;
    QVERIFY(mine.size() >= 2);
    QCOMPARE(mine[0].id, 1);
    QCOMPARE(mine[1].id, 2);
    QVERIFY(mine[0].needsMaintenance() && VehicleTable::isDueByHours(mine[0]));
    QVERIFY(mine[1].needsMaintenance() && !VehicleTable::isDueByHours(mine[1]));
}

VARDELO_TEST_MAIN(DutyDemoTest)
#include "duty_demo_test.moc"
