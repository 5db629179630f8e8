#pragma once
// "/machinery/assign/:appId": the dispatcher picks one vehicle and one driver for a pending
// application. Vehicles and drivers booked for an overlapping time, and vehicles under repair,
// cannot be picked. Loads its data fresh at every opening, once: no refresh of its own.
#include "app_export.h"
#include "navigation/router.h"
#include "models/machinery.h"
#include "models/vehicle.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <optional>

class AppBar;
class AsyncView;
class FilledActionButton;
class QVBoxLayout;
class AssignTile;

// Scheduled times are compared as texts ("2025-03-01 08:00" sorts as it reads), so the window
// arithmetic works on texts too.
//
// The time 30 minutes after `time` ("yyyy-MM-dd HH:mm", seconds dropped, the year unpadded);
// a text that is not a date with an optional time comes back trimmed and unchanged.
APP_EXPORT QString plus30(const QString& time);
// Whether a booking from `start` to `end` collides with the window from `windowStart` to
// `windowEnd` (the application's end plus 30 minutes). Each booking gets the same 30 minutes
// after its end; touching ends do not collide; a booking with an empty start or end always does.
APP_EXPORT bool overlaps(const QString& start, const QString& end, const QString& windowStart,
                         const QString& windowEnd);

class APP_EXPORT AssignPage : public QWidget {
    Q_OBJECT
public:
    explicit AssignPage(const PageContext& ctx, QWidget* parent = nullptr);

    AppBar* appBar() const { return m_bar; }
    AsyncView* contentArea() const { return m_view; }
    FilledActionButton* submitButton() const { return m_submit; }
    std::optional<qint64> selectedVehicle() const { return m_vehicleId; }
    std::optional<qint64> selectedDriver() const { return m_driverId; }

    // A booking: the vehicle's or driver's id and what the tile tells.
    using Booking = MachineryBooking;
    using Driver = MachineryDriver;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QCoro::Task<void> load();
    QCoro::Task<void> submit();
    void build();
    void redraw();
    void toggleFold();

    PageContext m_ctx;
    qint64 m_appId = 0;
    AppBar* m_bar;
    AsyncView* m_view;
    QVBoxLayout* m_column = nullptr;
    FilledActionButton* m_submit = nullptr;
    QWidget* m_foldHeader = nullptr;

    MachineryApplication m_application;
    QList<Vehicle> m_vehicles;
    QList<Driver> m_drivers;
    QList<Booking> m_vehicleBookings;
    QList<Booking> m_driverBookings;
    QList<AssignTile*> m_vehicleTiles;
    QList<AssignTile*> m_otherTiles; // in the fold
    QList<AssignTile*> m_driverTiles;

    std::optional<qint64> m_vehicleId;
    std::optional<qint64> m_driverId;
    bool m_submitting = false;
    bool m_othersExpanded = false;
};
