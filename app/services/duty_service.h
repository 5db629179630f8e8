#pragma once
// REST client of "/duty". Stateless: a copy over the shared HttpClient is as good as the
// original.
//
// Reads give none for any answer but code 200/202 with an object as its data, so the pages
// show their empty texts; a failed request or a malformed record fails. Writes fail with the
// server's msg (or "操作失败") when an envelope carries a code other than 200/202; an answer
// without an envelope counts as done. Client failures pass through.
#include "app_export.h"
#include "models/duty.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class HttpClient;

class APP_EXPORT DutyService {
public:
    explicit DutyService(HttpClient& client) : m_client(&client) {}

    QCoro::Task<std::optional<DutyBoard>> getBoard(QString date);
    QCoro::Task<std::optional<DutyReportsResult>> getReports(QString date);
    QCoro::Task<std::optional<DutyReportsResult>> getUserReports(qint64 userId);
    QCoro::Task<std::optional<DutyToday>> getToday();

    // POST "/duty/report" with the report page's body.
    QCoro::Task<void> submitReport(Json body);
    QCoro::Task<void> switchOn(QString date);
    QCoro::Task<void> switchOff(QString date);
    // A body with "id" changes that run; one without creates a run.
    QCoro::Task<void> saveVehicleOp(Json body);
    QCoro::Task<void> deleteVehicleOp(qint64 id);
    // Names `userId` the duty person of `date`.
    QCoro::Task<void> saveOverride(QString date, qint64 userId);

private:
    QCoro::Task<void> post(QString path, Json body);

    HttpClient* m_client;
};
