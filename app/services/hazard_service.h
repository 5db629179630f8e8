#pragma once
// REST client of the hazard reports under "/hazards". Holds the shared HttpClient and nothing
// else: build one wherever it is needed.
//
// The reads fail on any code but 200 and 202 with the server's msg or their own text, so a
// refusal never reads as "nothing there"; a success without data is the empty list, none or
// the empty object. The writes count 200 and 202 as success and fail otherwise with the
// server's msg or their own text. Transport failures pass through from the HttpClient, except
// that the client keeps a report it could not deliver in its offline queue.
#include "app_export.h"
#include "models/hazard.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class HttpClient;

class APP_EXPORT HazardService {
public:
    explicit HazardService(HttpClient& client) : m_client(&client) {}

    // "status" when a status is given (an empty one too), then "my"="1" when `my` is set.
    QCoro::Task<QList<Hazard>> getHazardList(std::optional<QString> status, bool my);
    QCoro::Task<QList<Hazard>> getHazardList(std::optional<QString> status)
    {
        return getHazardList(std::move(status), false);
    }
    // None when the server has no record.
    QCoro::Task<std::optional<Hazard>> getHazardDetail(qint64 id);
    // The server's alert summary as it is sent; empty without data.
    QCoro::Task<HazardAlerts> getAlerts();
    // The hazards to export as a table: "date_from" and "date_to" each sent when given. A
    // refusal fails with the server's msg or "导出失败".
    QCoro::Task<HazardExportTable> exportHazards(std::optional<QString> dateFrom, std::optional<QString> dateTo);

    // "location", "description", "severity", "responsible_id" (null without a person),
    // "deadline" ("" without a date) and "photos_before" ([] for none), in that order.
    QCoro::Task<HazardReportResult> reportHazard(QString location, QString description, QString severity,
                                                 std::optional<qint64> responsibleId, QString deadline,
                                                 QStringList photos);
    QCoro::Task<void> assignHazard(qint64 id, qint64 responsibleId, QString deadline);
    QCoro::Task<void> rectifyHazard(qint64 id, QStringList photos, QString rectifyDesc);
    QCoro::Task<void> verifyHazard(qint64 id);
    QCoro::Task<void> rejectRectify(qint64 id, QString rejectReason);

private:
    HttpClient* m_client;
};
