/*
 * Turns administration calls into HTTP requests and their answers into records, lists or a message
 * for the user. Reads go through adminGetData, which unwraps the data or throws on a refusal, and
 * then through readAdminData, which puts the method's own text on a shape error. Changes build a
 * JSON body where one is needed and hand the client's pending request to adminChange, which picks
 * the text to return. The public methods keep no state between calls: they share just the client
 * pointer, so the HttpClient must outlive every task still running. The hashes at the top let the
 * filter structs serve as keys of cached queries.
 */
#include "services/admin_service.h"

#include "core/app_error.h"
#include "services/http_client.h"
#include "utils/json_read.h"

#include <QHash>
#include <nlohmann/json.hpp>

// Hashes has_value() beside the value because value_or makes an absent field and an empty text
// look alike. A role of nullopt gives (false, ""), a role of "" gives (true, ""), which matches
// operator== treating them as different keys.
size_t qHash(const UserFilter& key, size_t seed)
{
    return qHashMulti(seed, key.role.has_value(), key.role.value_or(QString()), key.keyword.has_value(),
                      key.keyword.value_or(QString()));
}

// Must cover the same fields as the defaulted operator==. A field added to ExportFilter but not
// here still compares correctly, yet filters differing just in that field would all collide.
size_t qHash(const ExportFilter& key, size_t seed)
{
    return qHashMulti(seed, key.dateFrom.has_value(), key.dateFrom.value_or(QString()), key.dateTo.has_value(),
                      key.dateTo.value_or(QString()), key.repairShopId.has_value(), key.repairShopId.value_or(0),
                      key.departmentId.has_value(), key.departmentId.value_or(0), key.status.has_value(),
                      key.status.value_or(QString()), key.plateKeyword.has_value(),
                      key.plateKeyword.value_or(QString()), key.vehicleType.has_value(),
                      key.vehicleType.value_or(QString()), key.driverKeyword.has_value(),
                      key.driverKeyword.value_or(QString()));
}

// Same scheme as for ExportFilter, with deptType in place of status. The flag beside each id keeps
// an absent shop (false, 0) apart from shop id 0 (true, 0).
size_t qHash(const CostFilter& key, size_t seed)
{
    return qHashMulti(seed, key.dateFrom.has_value(), key.dateFrom.value_or(QString()), key.dateTo.has_value(),
                      key.dateTo.value_or(QString()), key.repairShopId.has_value(), key.repairShopId.value_or(0),
                      key.departmentId.has_value(), key.departmentId.value_or(0), key.deptType.has_value(),
                      key.deptType.value_or(QString()), key.plateKeyword.has_value(),
                      key.plateKeyword.value_or(QString()), key.driverKeyword.has_value(),
                      key.driverKeyword.value_or(QString()), key.vehicleType.has_value(),
                      key.vehicleType.value_or(QString()));
}

namespace {

// The successful answer's data; a refusal throws the server's msg or `failure`.
QCoro::Task<Json> adminGetData(HttpClient* client, QString path, QueryParams query, QString failure)
{
    // Path, query and failure text are taken by value so that they live in the coroutine frame;
    // references to a caller's temporaries could dangle once this await suspends.
    const ApiResponse res = co_await client->get(std::move(path), std::move(query));
    if (!res.isSuccess())
        throw AppError(res.msgOr(failure));
    co_return res.data();
}

// Reads `data` with `read`; a shape the record refuses fails with the method's own text.
template<class T, class Read>
T readAdminData(const Json& data, const QString& failure, Read read)
{
    // Replaces only a FormatError, whose own wording describes the JSON and not the failed action.
    // Other exceptions leave unchanged.
    try {
        return read(data);
    } catch (const FormatError&) {
        throw FormatError(failure);
    }
}

template<class T>
QCoro::Task<QList<T>> adminList(HttpClient* client, QString path, QueryParams query, QString failure)
{
    // The failure text is copied while path and query are moved, since it is needed again below if
    // the list has the wrong shape.
    const Json data = co_await adminGetData(client, std::move(path), std::move(query), failure);
    // No data is an empty list here, the fleet list included.
    co_return readAdminData<QList<T>>(data, failure,
                                      [](const Json& d) { return d.is_null() ? QList<T>() : T::listFromJson(d); });
}

// A change's text: the server's msg, or `success`.
QCoro::Task<QString> adminChange(QCoro::Task<ApiResponse> request, QString success, QString failure)
{
    // The caller has already created the request; this coroutine owns its task and awaits it once.
    // What the client itself throws passes through, so `failure` is used only for an answer that
    // arrived and refused without a msg.
    const ApiResponse res = co_await std::move(request);
    if (!res.isSuccess())
        throw AppError(res.msgOr(failure));
    co_return res.msgOr(success);
}

// The prefix must end with a slash, as nothing is inserted between the parts: "/admin/users/" and
// 42 give "/admin/users/42".
QString adminPath(const char* prefix, qint64 id)
{
    return QString::fromLatin1(prefix) + QString::number(id);
}

// Only absence drops the parameter. A present but empty text is still appended, unlike in
// addAdminKeyword.
void addAdminQuery(QueryParams& query, const char* key, const std::optional<QString>& value)
{
    if (value)
        query.append({QString::fromLatin1(key), *value});
}

// An id of 0 counts as given and is sent as "0"; only nullopt leaves the parameter out.
void addAdminQuery(QueryParams& query, const char* key, const std::optional<qint64>& value)
{
    if (value)
        query.append({QString::fromLatin1(key), QString::number(*value)});
}

// Keyword filters: an empty one is no filter.
void addAdminKeyword(QueryParams& query, const char* key, const std::optional<QString>& value)
{
    if (value && !value->isEmpty())
        query.append({QString::fromLatin1(key), *value});
}

// Builds the query from the fields that are set. With dateFrom "2024-01-01", repairShopId 3 and
// plateKeyword "", the result holds date_from and repair_shop_id=3 and no plate_keyword.
QueryParams exportOrdersQuery(const ExportFilter& f)
{
    QueryParams q;
    addAdminQuery(q, "date_from", f.dateFrom);
    addAdminQuery(q, "date_to", f.dateTo);
    addAdminQuery(q, "repair_shop_id", f.repairShopId);
    addAdminQuery(q, "department_id", f.departmentId);
    addAdminQuery(q, "status", f.status);
    addAdminKeyword(q, "plate_keyword", f.plateKeyword);
    addAdminKeyword(q, "vehicle_type", f.vehicleType);
    addAdminKeyword(q, "driver_keyword", f.driverKeyword);
    return q;
}

QueryParams costReportQuery(const CostFilter& f)
{
    QueryParams q;
    addAdminQuery(q, "date_from", f.dateFrom);
    addAdminQuery(q, "date_to", f.dateTo);
    addAdminQuery(q, "repair_shop_id", f.repairShopId);
    addAdminQuery(q, "department_id", f.departmentId);
    addAdminQuery(q, "dept_type", f.deptType);
    addAdminKeyword(q, "plate_keyword", f.plateKeyword);
    addAdminKeyword(q, "driver_keyword", f.driverKeyword);
    addAdminKeyword(q, "vehicle_type", f.vehicleType);
    return q;
}

QString configValueText(const Json& v)
{
    // Strings are taken as they are, because dumping them would add JSON quotes and escapes to the
    // shown value.
    if (v.is_string())
        return jr::qstr(v.get_ref<const std::string&>());
    return QString::fromUtf8(jr::dump(v)); // null reads "null"; a whole real keeps its ".0"
}

AdminConfig readAdminConfig(const Json& data)
{
    AdminConfig out;
    // Null data means no settings and must be caught before requireObject, which accepts objects
    // only.
    if (data.is_null())
        return out;
    jr::requireObject(data, "配置");
    for (auto it = data.begin(); it != data.end(); ++it)
        out.append({jr::qstr(it.key()), configValueText(it.value())});
    return out;
}

// Yields an explicit JSON null for an absent id, so the key stays in the body; an id of 0 remains
// the number 0.
Json adminIdOrNull(const std::optional<qint64>& id)
{
    return id ? Json(*id) : Json(nullptr);
}

} // namespace

QCoro::Task<AdminDashboard> AdminService::getDashboard()
{
    // Held in a variable because two steps need it: the refusal in adminGetData and the shape
    // error in readAdminData.
    const QString failure = QStringLiteral("获取仪表盘失败");
    const Json data = co_await adminGetData(m_client, QStringLiteral("/admin/dashboard"), {}, failure);
    co_return readAdminData<AdminDashboard>(data, failure, &AdminDashboard::fromJson);
}

QCoro::Task<QList<AdminUser>> AdminService::getUsers(std::optional<QString> role, std::optional<QString> keyword)
{
    QueryParams query;
    addAdminQuery(query, "role", role);
    // Deliberately the plain helper: UserFilter keeps absent and empty keywords apart, and so does
    // the request.
    addAdminQuery(query, "keyword", keyword);
    return adminList<AdminUser>(m_client, QStringLiteral("/admin/users"), std::move(query),
                                QStringLiteral("获取用户列表失败"));
}

QCoro::Task<QList<AdminUser>> AdminService::getDriverList()
{
    // A role filter over getUsers, so a failure carries the user list's text.
    return getUsers(QStringLiteral("driver"), std::nullopt);
}

QCoro::Task<QList<RepairShop>> AdminService::getRepairShops()
{
    return adminList<RepairShop>(m_client, QStringLiteral("/admin/repair-shops"), {},
                                 QStringLiteral("获取修理厂列表失败"));
}

QCoro::Task<QList<DbBackup>> AdminService::getBackupList()
{
    return adminList<DbBackup>(m_client, QStringLiteral("/admin/backup-list"), {}, QStringLiteral("获取备份列表失败"));
}

QCoro::Task<AdminConfig> AdminService::getConfig()
{
    const QString failure = QStringLiteral("获取配置失败");
    const Json data = co_await adminGetData(m_client, QStringLiteral("/admin/config"), {}, failure);
    co_return readAdminData<AdminConfig>(data, failure, &readAdminConfig);
}

QCoro::Task<QList<ExportOrder>> AdminService::getExportOrders(const ExportFilter& filter)
{
    return adminList<ExportOrder>(m_client, QStringLiteral("/admin/export-orders"), exportOrdersQuery(filter),
                                  QStringLiteral("查询失败"));
}

namespace {

// Separate from getCostReport so that the coroutine owns a finished query. The caller's filter is
// a reference, which need not stay valid across the await.
QCoro::Task<CostReport> fetchCostReport(HttpClient* client, QueryParams query)
{
    const QString failure = QStringLiteral("查询失败");
    const Json data = co_await adminGetData(client, QStringLiteral("/admin/cost-report"), std::move(query), failure);
    co_return readAdminData<CostReport>(data, failure, &CostReport::fromJson);
}

} // namespace

QCoro::Task<CostReport> AdminService::getCostReport(const CostFilter& filter)
{
    // Not a coroutine itself: the filter is read completely before the call returns its task, so
    // the caller may drop it afterwards.
    return fetchCostReport(m_client, costReportQuery(filter));
}

QCoro::Task<QList<Department>> AdminService::getDepartments()
{
    return adminList<Department>(m_client, QStringLiteral("/admin/departments"), {},
                                 QStringLiteral("获取部门列表失败"));
}

QCoro::Task<QList<Vehicle>> AdminService::getVehicles()
{
    // The one path here outside "/admin"; it still follows the same refusal, null and shape rules
    // through adminList.
    return adminList<Vehicle>(m_client, QStringLiteral("/vehicles"), {}, QStringLiteral("获取车辆列表失败"));
}

QCoro::Task<QString> AdminService::addUser(QString name, QString phone, QString role,
                                           std::optional<qint64> repairShopId, std::optional<qint64> departmentId)
{
    Json body = Json::object();
    body["name"] = jr::utf8(name);
    body["phone"] = jr::utf8(phone);
    body["role"] = jr::utf8(role);
    body["repair_shop_id"] = adminIdOrNull(repairShopId);
    body["department_id"] = adminIdOrNull(departmentId);
    return adminChange(m_client->post(QStringLiteral("/admin/users/add"), std::move(body)),
                       QStringLiteral("添加成功"), QStringLiteral("添加失败"));
}

QCoro::Task<QString> AdminService::deleteUser(qint64 id)
{
    return adminChange(m_client->del(adminPath("/admin/users/", id)), QStringLiteral("已删除"),
                       QStringLiteral("删除失败"));
}

namespace {

// Shared by adding and updating, so both send all four fields. An empty remark goes out as "" and
// is not left out.
Json shopBody(const QString& name, const QString& contactPerson, const QString& contactPhone, const QString& remark)
{
    Json body = Json::object();
    body["name"] = jr::utf8(name);
    body["contact_person"] = jr::utf8(contactPerson);
    body["contact_phone"] = jr::utf8(contactPhone);
    body["remark"] = jr::utf8(remark);
    return body;
}

} // namespace

QCoro::Task<QString> AdminService::addRepairShop(QString name, QString contactPerson, QString contactPhone,
                                                 QString remark)
{
    return adminChange(m_client->post(QStringLiteral("/admin/repair-shops/add"),
                                      shopBody(name, contactPerson, contactPhone, remark)),
                       QStringLiteral("添加成功"), QStringLiteral("添加失败"));
}

QCoro::Task<QString> AdminService::updateRepairShop(qint64 id, QString name, QString contactPerson,
                                                    QString contactPhone, QString remark)
{
    // Carries the whole shop record, not a difference: callers must pass the unchanged fields too.
    return adminChange(m_client->put(adminPath("/admin/repair-shops/", id),
                                     shopBody(name, contactPerson, contactPhone, remark)),
                       QStringLiteral("已更新"), QStringLiteral("更新失败"));
}

QCoro::Task<QString> AdminService::deleteRepairShop(qint64 id)
{
    return adminChange(m_client->del(adminPath("/admin/repair-shops/", id)), QStringLiteral("已删除"),
                       QStringLiteral("删除失败"));
}

// Nothing is compared locally. If the server refuses the old password, that surfaces as
// adminChange's AppError.
QCoro::Task<QString> AdminService::changePassword(QString oldPassword, QString newPassword)
{
    Json body = Json::object();
    body["old_pwd"] = jr::utf8(oldPassword);
    body["new_pwd"] = jr::utf8(newPassword);
    return adminChange(m_client->post(QStringLiteral("/admin/change-password"), std::move(body)),
                       QStringLiteral("密码修改成功"), QStringLiteral("修改失败"));
}

QCoro::Task<QString> AdminService::backupDb()
{
    return adminChange(m_client->post(QStringLiteral("/admin/backup-db"), Json()), QStringLiteral("备份成功"),
                       QStringLiteral("备份失败"));
}

QCoro::Task<QString> AdminService::saveConfig(AdminConfig config)
{
    Json values = Json::object();
    // Each value is written as a JSON string, whatever type it had when read: a setting read as
    // the number 8.5 goes back as "8.5". If a key occurs twice in the list, the later value wins.
    for (const auto& [key, value] : config)
        values[jr::utf8(key)] = jr::utf8(value);
    Json body = Json::object();
    body["config"] = std::move(values);
    return adminChange(m_client->post(QStringLiteral("/admin/config/save"), std::move(body)),
                       QStringLiteral("保存成功"), QStringLiteral("保存失败"));
}

// Both ids are plain numbers and always sent; unlike addUser, there is no null form to express
// "none".
QCoro::Task<QString> AdminService::bindDriver(qint64 driverId, qint64 vehicleId)
{
    Json body = Json::object();
    body["driver_id"] = driverId;
    body["vehicle_id"] = vehicleId;
    return adminChange(m_client->post(QStringLiteral("/admin/vehicles/bind"), std::move(body)),
                       QStringLiteral("绑定成功"), QStringLiteral("绑定失败"));
}
