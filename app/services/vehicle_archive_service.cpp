/*
 * Reads and writes vehicle archive records, and provides the hash for the filter key. Reads go
 * through successDataOrNull, where null stands for nothing to show, and each read turns that into
 * its own empty result. Writes look at the answer themselves and throw when it is no success.
 * Paths to a single record come from recordPath, which must be asked before any request because it
 * can refuse a plate.
 */
#include "services/vehicle_archive_service.h"

#include "core/app_error.h"
#include "services/api_data.h"
#include "services/http_client.h"
#include "utils/json_read.h"

#include <QHash>
#include <QUrl>
#include <nlohmann/json.hpp>

size_t qHash(const ArchiveFilter& key, size_t seed)
{
    // has_value() is hashed beside the text because operator== tells none from an empty text; with
    // the text alone both would feed the same input to the hash.
    return qHashMulti(seed, key.department.has_value(), key.department.value_or(QString()),
                      key.vehicleType.has_value(), key.vehicleType.value_or(QString()));
}

namespace {

QStringList archiveTextList(const Json& data)
{
    // Null comes first, as it is no array either and would otherwise throw instead of giving an
    // empty list.
    if (data.is_null())
        return {};
    if (!data.is_array())
        throw FormatError(QStringLiteral("数据格式错误: 选项应为列表"));
    QStringList out;
    for (const Json& e : data)
        out << jr::textForm(e);
    return out;
}

void addArchiveQuery(QueryParams& query, const char* key, const std::optional<QString>& value)
{
    // None and an empty text both mean no filter here, although they are different ArchiveFilter
    // keys.
    if (value && !value->isEmpty())
        query.append({QString::fromLatin1(key), *value});
}

} // namespace

std::optional<QString> VehicleArchiveService::recordPath(const QString& plateNumber)
{
    // Percent-encoding leaves dots as they are, so "." and ".." have to be refused rather than
    // encoded.
    if (plateNumber.isEmpty() || plateNumber == u"." || plateNumber == u"..")
        return std::nullopt;
    // The plate "A/1" becomes "A%2F1" and stays one segment. The encoded form is pure ASCII, so
    // reading it as Latin-1 loses nothing.
    return QStringLiteral("/vehicle-archives/") + QString::fromLatin1(QUrl::toPercentEncoding(plateNumber));
}

QCoro::Task<QList<VehicleArchive>> VehicleArchiveService::getList(std::optional<QString> department,
                                                                  std::optional<QString> vehicleType)
{
    QueryParams query;
    addArchiveQuery(query, "department", department);
    addArchiveQuery(query, "vehicle_type", vehicleType);
    const Json data = co_await successDataOrNull(*m_client, QStringLiteral("/vehicle-archives/list"), std::move(query));
    if (data.is_null())
        co_return QList<VehicleArchive>();
    co_return VehicleArchive::listFromJson(data);
}

QCoro::Task<std::optional<VehicleArchive>> VehicleArchiveService::getDetail(QString plateNumber)
{
    const std::optional<QString> path = recordPath(plateNumber);
    if (!path)
        co_return std::nullopt;
    const Json data = co_await successDataOrNull(*m_client, *path, {});
    // A null must not reach fromJson: it means that there is no record to show, not a malformed
    // one.
    if (data.is_null())
        co_return std::nullopt;
    co_return VehicleArchive::fromJson(data);
}

QCoro::Task<QStringList> VehicleArchiveService::getVehicleTypes()
{
    const Json data = co_await successDataOrNull(*m_client, QStringLiteral("/vehicle-archives/vehicle-types"), {});
    co_return archiveTextList(data);
}

QCoro::Task<QStringList> VehicleArchiveService::getDepartments()
{
    const Json data = co_await successDataOrNull(*m_client, QStringLiteral("/vehicle-archives/departments"), {});
    co_return archiveTextList(data);
}

QCoro::Task<void> VehicleArchiveService::create(Json data)
{
    const ApiResponse res = co_await m_client->post(QStringLiteral("/vehicle-archives"), std::move(data));
    if (!res.isSuccess())
        throw AppError(res.msgOr(QStringLiteral("创建失败")));
}

QCoro::Task<void> VehicleArchiveService::update(QString plateNumber, Json data)
{
    const std::optional<QString> path = recordPath(plateNumber);
    // Thrown before anything is sent. getDetail can answer none for such a plate, but an update
    // that silently did nothing would look like a success.
    if (!path)
        throw AppError(QStringLiteral("更新失败"));
    const ApiResponse res = co_await m_client->put(*path, std::move(data));
    if (!res.isSuccess())
        throw AppError(res.msgOr(QStringLiteral("更新失败")));
}
