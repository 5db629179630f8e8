#pragma once
// REST client of "/weather". Holds the shared HttpClient and nothing else.
//
// The reads are lenient: an answer without success (a code other than 200 and 202) or without
// data gives an empty list or none. Data of the wrong kind (an object where a list belongs, an
// element that is no object) or a record that does not read fails the read.
// A change that the server refuses inside its envelope raises the answer's msg, or "操作失败";
// a 2xx answer without an envelope counts as done. None of these paths is one the offline queue
// takes, so a change that fails in transport is raised, never queued.
#include "app_export.h"
#include "models/weather.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <optional>

class HttpClient;

class APP_EXPORT WeatherService {
public:
    explicit WeatherService(HttpClient& client) : m_client(&client) {}

    QCoro::Task<std::optional<WeatherDashboard>> getDashboard();
    QCoro::Task<QList<WeatherZone>> getZones();
    QCoro::Task<QList<WeatherWarning>> getWarnings();
    QCoro::Task<QList<WeatherWarning>> getActiveWarnings();
    QCoro::Task<std::optional<WeatherWarning>> getWarningDetail(qint64 id);
    QCoro::Task<QList<WeatherThreshold>> getThresholds();
    // The answer's data object as it came (read by the local-weather query), or none.
    QCoro::Task<std::optional<Json>> getLocalWeather(double lat, double lon);

    QCoro::Task<void> createZone(Json data);
    QCoro::Task<void> updateZone(qint64 id, Json data);
    QCoro::Task<void> deleteZone(qint64 id);
    QCoro::Task<void> saveThreshold(Json data);
    QCoro::Task<void> updateThreshold(qint64 id, Json data);
    QCoro::Task<void> deleteThreshold(qint64 id);
    QCoro::Task<void> acknowledgeWarning(qint64 id);
    QCoro::Task<void> resolveWarning(qint64 id);

private:
    HttpClient* m_client;
};
