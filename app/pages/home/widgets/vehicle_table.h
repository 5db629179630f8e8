#pragma once
// The driver dashboard's vehicle table and the pulsing frame of a vehicle due for maintenance.
#include "app_export.h"
#include "models/vehicle.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class InterfaceTimer;
class QVariantAnimation;

// A danger-coloured frame around its child whose opacity swings between 0.25 and 0.80
// (900 ms each way) for as long as the frame lives. A tick repaints the frame only.
class APP_EXPORT PulsingWarningBorder : public QWidget {
    Q_OBJECT
public:
    explicit PulsingWarningBorder(QWidget* child, QWidget* parent = nullptr);
    QWidget* child() const { return m_child; }
    // 0.25 + 0.55 t.
    qreal borderOpacity() const;
    // The swing's curve, stepped by `frames()` (it is never started itself).
    QVariantAnimation* pulse() const { return m_pulse; }
    // Ticking while the frame is shown in the active window: a covered frame holds the pulse
    // where it is and goes on from there when shown again.
    InterfaceTimer* frames() const { return m_frames; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* m_child;
    QVariantAnimation* m_pulse;
    InterfaceTimer* m_frames;
};

// The driver's vehicles at a glance: the header, the first vehicle's row only (framed when
// its maintenance is due by hours), a link to all vehicles from two on, and the archive link.
class APP_EXPORT VehicleTable : public QWidget {
    Q_OBJECT
public:
    VehicleTable(const QList<Vehicle>& vehicles, std::function<void(const QString&)> navigate,
                 QWidget* parent = nullptr);

    static const QStringList& headers();
    // The six cells of a vehicle's row.
    static QStringList vehicleCells(const Vehicle& vehicle);
    // Hours left to maintenance, none when either figure is missing; due at 0 or less.
    static std::optional<double> hoursLeft(const Vehicle& vehicle);
    static bool isDueByHours(const Vehicle& vehicle);
    static QString statusLabel(const QString& status);

private:
    QWidget* vehicleRow(const Vehicle& vehicle);
};
