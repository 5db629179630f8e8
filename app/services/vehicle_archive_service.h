#pragma once
// REST client of the vehicle archive under "/vehicle-archives". Holds the shared HttpClient
// and nothing else.
//
// The reads answer an empty list or none when the server refuses (a code other than 200 and
// 202) or sends no data, and fail only for data of the wrong shape or a failure of the request
// itself. create and update raise the server's msg or their own text.
#include "app_export.h"
#include "models/vehicle_archive.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class HttpClient;

// Key of filteredArchiveListProvider; both none is the whole archive.
struct APP_EXPORT ArchiveFilter {
    std::optional<QString> department;
    std::optional<QString> vehicleType;

    bool operator==(const ArchiveFilter&) const = default;
};
APP_EXPORT size_t qHash(const ArchiveFilter& key, size_t seed = 0);

class APP_EXPORT VehicleArchiveService {
public:
    explicit VehicleArchiveService(HttpClient& client) : m_client(&client) {}

    // "department" and "vehicle_type" are sent only when given and not empty.
    QCoro::Task<QList<VehicleArchive>> getList(std::optional<QString> department = std::nullopt,
                                               std::optional<QString> vehicleType = std::nullopt);
    QCoro::Task<std::optional<VehicleArchive>> getDetail(QString plateNumber);
    QCoro::Task<QStringList> getVehicleTypes();
    QCoro::Task<QStringList> getDepartments();
    // The payload goes through the client's post (local photos uploaded first).
    QCoro::Task<void> create(Json data);
    // `plateNumber` is the number the record had so far.
    QCoro::Task<void> update(QString plateNumber, Json data);

    // "/vehicle-archives/<plate>" with the plate as one path segment: plates are typed by
    // users, and a "/", "?", "#" or "%" in one must not reach another resource. None for a
    // plate that cannot be a segment ("", "." and "..", which URLs resolve away): such a
    // record is never asked for (none) and never updated ("更新失败").
    static std::optional<QString> recordPath(const QString& plateNumber);

private:
    HttpClient* m_client;
};
