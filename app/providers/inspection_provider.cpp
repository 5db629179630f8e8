/*
 * Supplies the queries for vehicles, inspections, attendance, work hours and parts, and the
 * actions that submit checks and attendance and manage parts. Each query copies the service from
 * the store and awaits one call. Each action passes its service call to tracked(), which clears
 * the last success text, lets settleText() write the new one when the call succeeds, and leaves
 * the busy, done or failed state to track(). The actions have no store and invalidate nothing; the
 * realtime handlers set up in registerInspectionFeature refresh the inspection and parts queries.
 * That registration must have run on the store first.
 */
#include "providers/inspection_provider.h"

#include "services/app_context.h"
#include "services/api_response.h"
#include "state/realtime_family_registry.h"
#include "state/store.h"

#include <nlohmann/json.hpp>

// An optional id is hashed as value_or(0) together with its has_value flag. Without the flag, no
// driver and driver id 0 would give the same input; with it they give (0, false) and (0, true). A
// field added to the key's comparison may be left out here at the cost of collisions, but a field
// that comparison ignores must not be hashed.
size_t qHash(const WorkHoursParams& key, size_t seed)
{
    return qHashMulti(seed, key.month, key.driverId.value_or(0), key.driverId.has_value(),
                      key.departmentId.value_or(0), key.departmentId.has_value());
}

// The same pairing for two texts and an id: a missing dateFrom gives ("", false), an empty one
// ("", true).
size_t qHash(const RequisitionParams& key, size_t seed)
{
    return qHashMulti(seed, key.dateFrom.value_or(QString()), key.dateFrom.has_value(),
                      key.dateTo.value_or(QString()), key.dateTo.has_value(), key.userId.value_or(0),
                      key.userId.has_value());
}

// The month is no optional, so it needs no flag; only the department does.
size_t qHash(const VehicleWorkStatsParams& key, size_t seed)
{
    return qHashMulti(seed, key.month, key.department.value_or(QString()), key.department.has_value());
}

// Hashes the same fields as WorkHoursParams, but the two are separate types and each needs its own
// overload to serve as a family key.
size_t qHash(const AttendanceReportParams& key, size_t seed)
{
    return qHashMulti(seed, key.month, key.driverId.value_or(0), key.driverId.has_value(),
                      key.departmentId.value_or(0), key.departmentId.has_value());
}

namespace {

// A copy: the query may outlive the store's instance across its awaits.
InspectionService inspectionServiceOf(Deps& deps)
{
    return deps.read(inspectionServiceProvider);
}

} // namespace

const ObjectDef<InspectionService> inspectionServiceProvider{"inspectionServiceProvider", [](Deps& deps) {
    return std::make_unique<InspectionService>(deps.appContext().http());
}};

const QueryDef<QList<Vehicle>> myVehiclesProvider{
    "myVehiclesProvider", [](Deps& deps) -> QCoro::Task<QList<Vehicle>> {
        InspectionService service = inspectionServiceOf(deps);
        co_return co_await service.getMyVehicles();
    }};

const QueryFamilyDef<std::optional<QString>, QList<InspectionRecord>> myRecordsProvider{
    "myRecordsProvider",
    [](Deps& deps, std::optional<QString> month) -> QCoro::Task<QList<InspectionRecord>> {
        InspectionService service = inspectionServiceOf(deps);
        // A missing month is passed on as none, and what it selects is left to the service.
        co_return co_await service.getMyRecords(std::move(month));
    }};

const QueryDef<TodaySummary> todaySummaryProvider{
    "todaySummaryProvider", [](Deps& deps) -> QCoro::Task<TodaySummary> {
        InspectionService service = inspectionServiceOf(deps);
        co_return co_await service.getTodaySummary();
    }};

const QueryDef<QList<ParkingOverviewItem>> parkingOverviewProvider{
    "parkingOverviewProvider",
    [](Deps& deps) -> QCoro::Task<QList<ParkingOverviewItem>> {
        // This query and partRequisitionsProvider are the two here that are declared
        // Retain::WhileWatched; the others keep the default.
        InspectionService service = inspectionServiceOf(deps);
        co_return co_await service.getParkingOverview();
    },
    Retain::WhileWatched};

const QueryFamilyDef<QString, QList<AttendanceRecord>> myAttendanceHistoryProvider{
    "myAttendanceHistoryProvider", [](Deps& deps, QString month) -> QCoro::Task<QList<AttendanceRecord>> {
        InspectionService service = inspectionServiceOf(deps);
        co_return co_await service.getMyAttendanceHistory(std::move(month));
    }};

const QueryFamilyDef<AttendanceReportParams, QList<AttendanceRecord>> attendanceReportProvider{
    "attendanceReportProvider",
    [](Deps& deps, AttendanceReportParams key) -> QCoro::Task<QList<AttendanceRecord>> {
        InspectionService service = inspectionServiceOf(deps);
        // The key was passed by value and lives in the coroutine, so its fields stay valid for as
        // long as the call runs.
        co_return co_await service.getAttendanceReport(key.month, key.driverId, key.departmentId);
    }};

const QueryDef<std::optional<AttendanceRecord>> todayAttendanceProvider{
    "todayAttendanceProvider", [](Deps& deps) -> QCoro::Task<std::optional<AttendanceRecord>> {
        InspectionService service = inspectionServiceOf(deps);
        co_return co_await service.getTodayAttendance();
    }};

const QueryDef<QList<VehiclePosition>> vehiclePositionsProvider{
    "vehiclePositionsProvider", [](Deps& deps) -> QCoro::Task<QList<VehiclePosition>> {
        InspectionService service = inspectionServiceOf(deps);
        co_return co_await service.getVehiclePositions();
    }};

const QueryFamilyDef<qint64, std::optional<MachineTelemetry>> machineTelemetryProvider{
    "machineTelemetryProvider", [](Deps& deps, qint64 vehicleId) -> QCoro::Task<std::optional<MachineTelemetry>> {
        InspectionService service = inspectionServiceOf(deps);
        co_return co_await service.getMachineTelemetry(vehicleId);
    }};

const QueryFamilyDef<VehicleWorkStatsParams, QList<VehicleWorkStats>> vehicleWorkStatsProvider{
    "vehicleWorkStatsProvider",
    [](Deps& deps, VehicleWorkStatsParams key) -> QCoro::Task<QList<VehicleWorkStats>> {
        InspectionService service = inspectionServiceOf(deps);
        co_return co_await service.getVehicleWorkStats(key.month, key.department);
    }};

const QueryFamilyDef<WorkHoursParams, WorkHoursReport> workHoursProvider{
    "workHoursProvider", [](Deps& deps, WorkHoursParams key) -> QCoro::Task<WorkHoursReport> {
        InspectionService service = inspectionServiceOf(deps);
        co_return co_await service.getWorkHoursReport(key.month, key.driverId, key.departmentId);
    }};

const QueryDef<QList<PartItem>> partsListProvider{
    "partsListProvider", [](Deps& deps) -> QCoro::Task<QList<PartItem>> {
        InspectionService service = inspectionServiceOf(deps);
        co_return co_await service.getPartsList();
    }};

const QueryDef<PartStats> partStatsProvider{"partStatsProvider", [](Deps& deps) -> QCoro::Task<PartStats> {
    InspectionService service = inspectionServiceOf(deps);
    co_return co_await service.getPartStats();
}};

const QueryFamilyDef<std::optional<RequisitionParams>, QList<PartRequisition>> partRequisitionsProvider{
    "partRequisitionsProvider",
    [](Deps& deps, std::optional<RequisitionParams> key) -> QCoro::Task<QList<PartRequisition>> {
        // The key is registered as it came, before it is unwrapped, because the cache entry is
        // found under exactly this optional. The "parts_updated" handler reaches the family
        // through the registry only, so an unregistered key would miss that refresh.
        deps.read(realtimeFamilyRegistryProvider).registerKey(partRequisitionsProvider, key);
        InspectionService service = inspectionServiceOf(deps);
        // No key at all becomes a default RequisitionParams. It sends the same request as a key
        // that holds a default one, yet the two remain separate cache entries.
        const RequisitionParams params = key.value_or(RequisitionParams{});
        co_return co_await service.getRequisitions(params.dateFrom, params.dateTo, params.userId);
    },
    Retain::WhileWatched};

// ---- InspectionActions ----------------------------------------------------------------------

// The text is in place before the state turns done, so a watcher of the done state reads the
// operation's own text, never the previous one's.
template<class T>
QCoro::Task<T> InspectionActions::settleText(QPointer<InspectionActions> self, QCoro::Task<T> work,
                                             std::function<QString(const T&)> textOf)
{
    // If this throws, the text stays cleared as tracked() left it and the exception goes on to
    // track(). After a success the text is derived from the value before the value is handed on,
    // and a destroyed actions object merely loses its text: the caller still gets the result.
    T value = co_await work;
    if (self)
        self->m_text = textOf(value);
    co_return value;
}

// The same for calls that return nothing: there is no answer to derive a text from, so a fixed one
// is passed in and stored only after success.
QCoro::Task<void> InspectionActions::settleText(QPointer<InspectionActions> self, QCoro::Task<void> work,
                                                QString text)
{
    co_await work;
    if (self)
        self->m_text = std::move(text);
}

// type_identity_t keeps textOf out of template deduction, so T comes from the task alone. A lambda
// is not itself a std::function, and deducing T from it would fail; this way a task of
// CheckSubmitResult fixes T first, and the lambda then converts.
template<class T>
QCoro::Task<T> InspectionActions::tracked(QCoro::Task<T> work,
                                          std::type_identity_t<std::function<QString(const T&)>> textOf)
{
    // Cleared before track() starts, so a watcher of the busy state finds no text from the
    // operation before, and a failure leaves none. The text is shared by all operations: if two
    // overlap, starting the second clears what the first has written, and the last to succeed
    // decides what remains.
    m_text.reset();
    return track(settleText<T>(QPointer<InspectionActions>(this), std::move(work), std::move(textOf)));
}

QCoro::Task<void> InspectionActions::tracked(QCoro::Task<void> work, QString text)
{
    // Cleared for the same reason as in the overload above. The service call itself was already
    // made while the arguments were built.
    m_text.reset();
    return track(settleText(QPointer<InspectionActions>(this), std::move(work), std::move(text)));
}

namespace {

// The operations whose success text is the service's answer.
QString serverAnsweredText(const QString& text)
{
    return text;
}

} // namespace

// A check that was only queued counts as a success too, but must not claim to be submitted, so the
// text depends on the queued flag. The caller gets the whole result and can test the flag itself.
QCoro::Task<CheckSubmitResult> InspectionActions::submitMorningCheck(MorningCheckInput check)
{
    return tracked(m_service.submitMorningCheck(std::move(check)), [](const CheckSubmitResult& r) {
        return r.queued ? ApiResponse::queuedText() : QStringLiteral("早检提交成功");
    });
}

QCoro::Task<CheckSubmitResult> InspectionActions::submitMidCheck(MidCheckInput check)
{
    return tracked(m_service.submitMidCheck(std::move(check)), [](const CheckSubmitResult& r) {
        return r.queued ? ApiResponse::queuedText() : QStringLiteral("中检提交成功");
    });
}

// Unlike the two checks above, this one has no queued case to tell apart: whatever text the
// service answers is shown.
QCoro::Task<QString> InspectionActions::submitEveningCheck(EveningCheckInput check)
{
    return tracked(m_service.submitEveningCheck(std::move(check)), serverAnsweredText);
}

QCoro::Task<AttendanceSubmitResult> InspectionActions::submitAttendance(
    std::optional<QString> symbol, std::optional<QString> overtimeStart, std::optional<QString> overtimeEnd,
    std::optional<QString> overtimeLocation, std::optional<QString> vehicleType, std::optional<QString> plateNumber)
{
    // Gathers the loose arguments into the structure the service takes. Only these five fields are
    // set, any others keep their defaults; a caller that needs more uses submitCheckin with
    // details of its own.
    AttendanceDetails details;
    details.overtimeStart = std::move(overtimeStart);
    details.overtimeEnd = std::move(overtimeEnd);
    details.overtimeLocation = std::move(overtimeLocation);
    details.vehicleType = std::move(vehicleType);
    details.plateNumber = std::move(plateNumber);
    return tracked(m_service.submitAttendance(std::move(symbol), std::move(details)),
                   [](const AttendanceSubmitResult& r) {
                       return r.queued ? ApiResponse::queuedText() : QStringLiteral("考勤提交成功");
                   });
}

// Makes the same service call as submitAttendance, with details the caller has already filled in.
// Only the success text differs.
QCoro::Task<AttendanceSubmitResult> InspectionActions::submitCheckin(std::optional<QString> symbol,
                                                                     AttendanceDetails details)
{
    return tracked(m_service.submitAttendance(std::move(symbol), std::move(details)),
                   [](const AttendanceSubmitResult& r) {
                       return r.queued ? ApiResponse::queuedText() : QStringLiteral("打卡成功");
                   });
}

QCoro::Task<QString> InspectionActions::addPart(QString code, QString name, qint64 quantity, QString remark,
                                                QString unit, double unitPrice)
{
    return tracked(m_service.addPart(std::move(code), std::move(name), quantity, std::move(remark), std::move(unit),
                                     unitPrice),
                   serverAnsweredText);
}

// Takes no quantity, unlike addPart: the stock is changed through adjustPartStock and restockPart.
QCoro::Task<void> InspectionActions::editPart(qint64 id, QString code, QString name, QString remark, QString unit,
                                              double unitPrice)
{
    return tracked(m_service.editPart(id, std::move(code), std::move(name), std::move(remark), std::move(unit),
                                      unitPrice),
                   QStringLiteral("保存成功"));
}

QCoro::Task<void> InspectionActions::deletePart(qint64 id)
{
    return tracked(m_service.deletePart(id), QStringLiteral("已删除"));
}

// delta is signed and goes on unchanged, so the limits of a stock change are not enforced here.
QCoro::Task<QString> InspectionActions::adjustPartStock(qint64 id, qint64 delta, QString reason)
{
    return tracked(m_service.adjustPartStock(id, delta, std::move(reason)), serverAnsweredText);
}

QCoro::Task<QString> InspectionActions::setPartStatus(qint64 id, QString status)
{
    return tracked(m_service.setPartStatus(id, std::move(status)), serverAnsweredText);
}

// A missing unit price goes on as none rather than as 0, so the service can tell "not given" from
// a price of zero.
QCoro::Task<void> InspectionActions::restockPart(qint64 id, qint64 quantity, QString unit,
                                                 std::optional<double> unitPrice)
{
    return tracked(m_service.restockPart(id, quantity, std::move(unit), unitPrice), QStringLiteral("入库成功"));
}

QCoro::Task<QString> InspectionActions::updateThreshold(qint64 partId, qint64 threshold)
{
    return tracked(m_service.updateThreshold(partId, threshold), serverAnsweredText);
}

// The vehicle is optional, and none is passed on as such. The text shown on success is the
// service's own answer.
QCoro::Task<QString> InspectionActions::requisitionPart(qint64 partId, qint64 quantity, QString reason,
                                                        std::optional<qint64> vehicleId)
{
    return tracked(m_service.requisitionPart(partId, quantity, std::move(reason), vehicleId), serverAnsweredText);
}

// Confirming and rejecting return no text, so each brings a fixed one. Neither reloads the
// requisitions: that is up to the caller or to the "parts_updated" event.
QCoro::Task<void> InspectionActions::confirmRequisition(qint64 id)
{
    return tracked(m_service.confirmRequisition(id), QStringLiteral("已出库"));
}

QCoro::Task<void> InspectionActions::rejectRequisition(qint64 id)
{
    return tracked(m_service.rejectRequisition(id), QStringLiteral("已驳回"));
}

const ObjectDef<InspectionActions> inspectionActionsProvider{"inspectionActionsProvider", [](Deps& deps) {
    // Builds a service of its own over the app's HTTP client, so the actions do not depend on the
    // instance in inspectionServiceProvider.
    return std::make_unique<InspectionActions>(InspectionService(deps.appContext().http()));
}};

// Meant for start-up, before pages rely on the queries. A new query that shows a user's data has
// to be added to the list below, or it would keep its content across a change of user.
void registerInspectionFeature(Store& store)
{
    StoreHooks& hooks = store.hooks();
    // Every query here shows the signed-in user's data or what that user's role may see: all
    // are fetched afresh at every sign-in and sign-out. The service and the actions hold none.
    hooks.addUserScoped(myVehiclesProvider);
    hooks.addUserScoped(myRecordsProvider);
    hooks.addUserScoped(todaySummaryProvider);
    hooks.addUserScoped(workHoursProvider);
    hooks.addUserScoped(vehicleWorkStatsProvider);
    hooks.addUserScoped(machineTelemetryProvider);
    hooks.addUserScoped(vehiclePositionsProvider);
    hooks.addUserScoped(todayAttendanceProvider);
    hooks.addUserScoped(attendanceReportProvider);
    hooks.addUserScoped(myAttendanceHistoryProvider);
    hooks.addUserScoped(partsListProvider);
    hooks.addUserScoped(partStatsProvider);
    hooks.addUserScoped(partRequisitionsProvider);
    hooks.addUserScoped(parkingOverviewProvider);

    // The core has checked "vehicle_id" and records the event itself after these handlers.
    hooks.onRealtime(QStringLiteral("inspection_updated"), [](const Json&, Store& store) {
        // The payload is not used, so the records of every month are invalidated along with the
        // summary and the vehicles. Attendance, work hours and positions are not touched by this
        // event.
        store.invalidate(todaySummaryProvider);
        store.invalidate(myRecordsProvider);
        store.invalidate(myVehiclesProvider);
    });
    // Also run by the core on every return to the foreground.
    hooks.onRealtime(QStringLiteral("parts_updated"), [](const Json&, Store& store) {
        // Nothing is read from the payload, so the handler does the same work whether or not an
        // event brought any data.
        store.invalidate(partsListProvider);
        store.invalidate(partStatsProvider);
        // The requisition filters are not known here, so this goes by the keys the fetches
        // registered. The list and the statistics are single queries and need no registry.
        store.read(realtimeFamilyRegistryProvider).invalidateRegistered(store, partRequisitionsProvider);
    });
}
