#pragma once
// Providers of the weather warnings: the service, the cached reads the weather screens watch,
// and the actions through which zones, thresholds and warnings change. Nothing here polls or
// listens to the realtime channel: the queries refresh by the sign-in reset, by the actions
// and by the pages' own refresh.
#include "app_export.h"
#include "services/weather_service.h"
#include "state/action_state.h"
#include "state/definitions.h"

#include <QPointer>

class Store;

// Every change of the weather subsystem. Starts done and never raises: busy while a call runs,
// then done, or failed with the error. Calls are not queued, so the call that finishes last
// decides the shared state; each call also returns its own outcome. After a success, and after
// the server's refusal (often the sign that someone else changed the record first), a zone
// change invalidates the zone list, a threshold change the thresholds, and acknowledging or
// resolving the dashboard, the warnings and the active warnings, in that order; a transport
// failure invalidates nothing. The detail of a warning is its page's to refresh.
class APP_EXPORT WeatherActions : public Actions {
public:
    WeatherActions(WeatherService service, Store& store);

    QCoro::Task<ActionState> createZone(Json data);
    QCoro::Task<ActionState> createZone(const WeatherZoneDraft& zone);
    QCoro::Task<ActionState> updateZone(qint64 id, Json data);
    QCoro::Task<ActionState> updateZone(qint64 id, const WeatherZoneDraft& zone);
    QCoro::Task<ActionState> deleteZone(qint64 id);
    QCoro::Task<ActionState> saveThreshold(Json data);
    QCoro::Task<ActionState> saveThreshold(const WeatherThresholdDraft& threshold);
    QCoro::Task<ActionState> updateThreshold(qint64 id, Json data);
    QCoro::Task<ActionState> updateThreshold(qint64 id, const WeatherThresholdDraft& threshold);
    QCoro::Task<ActionState> deleteThreshold(qint64 id);
    QCoro::Task<ActionState> acknowledgeWarning(qint64 id);
    QCoro::Task<ActionState> resolveWarning(qint64 id);

    // True for a success and for the server's refusal: what the change touched is worth
    // reading again. False for a transport failure (the server's state is as it was).
    static bool serverAnswered(const ActionState& outcome);

private:
    // What a change invalidates after success.
    enum class Touches { Zones, Thresholds, Warnings };

    static QCoro::Task<ActionState> settle(QPointer<WeatherActions> self, QPointer<Store> store,
                                           QCoro::Task<void> work, Touches touches);

    WeatherService m_service;
    QPointer<Store> m_store;
};

extern APP_EXPORT const ObjectDef<WeatherService> weatherServiceProvider;
// A second instance, read only by the local weather.
extern APP_EXPORT const ObjectDef<WeatherService> localWeatherServiceProvider;
// None when the server sends no dashboard.
extern APP_EXPORT const QueryDef<std::optional<WeatherDashboard>> weatherDashboardProvider;
extern APP_EXPORT const QueryDef<QList<WeatherZone>> weatherZonesProvider;
extern APP_EXPORT const QueryDef<QList<WeatherWarning>> weatherWarningsProvider;
extern APP_EXPORT const QueryDef<QList<WeatherWarning>> activeWarningsProvider;
// Keyed by the warning id; none when the server has no such warning.
extern APP_EXPORT const QueryFamilyDef<qint64, std::optional<WeatherWarning>> warningDetailProvider;
extern APP_EXPORT const QueryDef<QList<WeatherThreshold>> weatherThresholdsProvider;
extern APP_EXPORT const ObjectDef<WeatherActions> weatherActionsProvider;

// Start-up registration: the seven weather queries (the detail family whole, and the local
// weather) are user-scoped.
APP_EXPORT void registerWeatherFeature(Store& store);
