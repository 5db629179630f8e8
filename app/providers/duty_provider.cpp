/*
 * Serves cached duty queries and carries out the changes of the duty, both through a DutyService
 * over the app's HTTP client. A change awaits the service first and only then calls refresh(), so
 * the reloaded queries can already show it. The queries fetch on their own and share nothing with
 * the actions but the store. registerDutyFeature has to run on a store before sign-in resets and
 * the realtime event reach these queries there.
 */
#include "providers/duty_provider.h"

#include "services/app_context.h"
#include "core/app_error.h"
#include "state/store.h"

#include <nlohmann/json.hpp>

// The body is taken by value because the coroutine may suspend while the request still needs it.
// The actions object must outlive the call, since refresh() uses m_store after the await.
QCoro::Task<void> DutyActions::submitReport(Json body)
{
    co_await m_service.submitReport(std::move(body));
    refresh();
}

QCoro::Task<void> DutyActions::saveVehicleOp(Json body)
{
    co_await m_service.saveVehicleOp(std::move(body));
    refresh();
}

// Not a coroutine itself: toJson() runs before this returns, so the draft need only live for the
// call, not until the server has answered.
QCoro::Task<void> DutyActions::submitReport(const DutyReportDraft& report)
{
    return submitReport(report.toJson());
}

QCoro::Task<void> DutyActions::saveVehicleOp(const DutyRunDraft& run)
{
    return saveVehicleOp(run.toJson());
}

QCoro::Task<void> DutyActions::deleteVehicleOp(qint64 id)
{
    co_await m_service.deleteVehicleOp(id);
    refresh();
}

QCoro::Task<bool> DutyActions::switchOn(QString date)
{
    const std::optional<QString> failure = co_await trySwitchOn(std::move(date));
    co_return !failure.has_value();
}

QCoro::Task<std::optional<QString>> DutyActions::trySwitchOn(QString date)
{
    // Only the service call stands inside the try, so nothing thrown by refresh() is reported as a
    // failed switch. Something thrown that is no std::exception has no text to read and gets the
    // fixed one.
    try {
        co_await m_service.switchOn(std::move(date));
    } catch (const std::exception& e) {
        co_return errorText(e);
    } catch (...) {
        co_return QStringLiteral("开启值班失败");
    }
    refresh();
    co_return std::nullopt;
}

QCoro::Task<void> DutyActions::switchOff(QString date)
{
    co_await m_service.switchOff(std::move(date));
    refresh();
}

void DutyActions::refresh()
{
    m_store->invalidate(dutyTodayProvider);
    m_store->invalidate(dutyReportsProvider);
}

const ObjectDef<DutyService> dutyServiceProvider{
    "dutyServiceProvider", [](Deps& deps) { return std::make_unique<DutyService>(deps.appContext().http()); }};

const ObjectDef<DutyActions> dutyActionsProvider{"dutyActionsProvider", [](Deps& deps) {
    return std::make_unique<DutyActions>(deps.read(dutyServiceProvider), deps.store());
}};

// Each fetch works on a copy of the service, so it never depends on the store's instance.
const QueryDef<std::optional<DutyToday>> dutyTodayProvider{
    "dutyTodayProvider", [](Deps& deps) -> QCoro::Task<std::optional<DutyToday>> {
        DutyService service = deps.read(dutyServiceProvider);
        co_return co_await service.getToday();
    }};

const QueryFamilyDef<QString, std::optional<DutyBoard>> dutyBoardProvider{
    "dutyBoardProvider", [](Deps& deps, QString date) -> QCoro::Task<std::optional<DutyBoard>> {
        DutyService service = deps.read(dutyServiceProvider);
        co_return co_await service.getBoard(std::move(date));
    }};

const QueryFamilyDef<QString, std::optional<DutyReportsResult>> dutyReportsProvider{
    "dutyReportsProvider", [](Deps& deps, QString date) -> QCoro::Task<std::optional<DutyReportsResult>> {
        DutyService service = deps.read(dutyServiceProvider);
        co_return co_await service.getReports(std::move(date));
    }};

const QueryFamilyDef<qint64, std::optional<DutyReportsResult>> dutyUserReportsProvider{
    "dutyUserReportsProvider", [](Deps& deps, qint64 userId) -> QCoro::Task<std::optional<DutyReportsResult>> {
        DutyService service = deps.read(dutyServiceProvider);
        co_return co_await service.getUserReports(userId);
    }};

void registerDutyFeature(Store& store)
{
    StoreHooks& hooks = store.hooks();
    hooks.addUserScoped(dutyTodayProvider);
    hooks.addUserScoped(dutyReportsProvider);
    hooks.addUserScoped(dutyUserReportsProvider);
    // The payload goes unread, so both families are invalidated whole instead of for one date.
    hooks.onRealtime(QStringLiteral("duty_updated"), [](const Json&, Store& s) {
        s.invalidate(dutyTodayProvider);
        s.invalidate(dutyReportsProvider);
        s.invalidate(dutyBoardProvider);
    });
}
