#include "models/vehicle_archive.h"

#include <QStringList>

bool VehicleArchive::isDateMaintenanceType(const std::optional<QString>& vehicleType)
{
    if (!vehicleType)
        return false;
    static const QStringList kDateMaintenanceKinds{QStringLiteral("随车吊"), QStringLiteral("高空车"),
                                                   QStringLiteral("牵引车")};
    for (const QString& kind : kDateMaintenanceKinds)
        if (vehicleType->contains(kind))
            return true;
    return false;
}
