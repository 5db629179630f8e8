#pragma once
// REST client of "/dispatch": matters reported to the production dispatch section. Stateless:
// build one over the shared HttpClient wherever it is needed.
//
// Every call throws AppError with the server's msg, or its own fallback text, when the
// answer's code is not 200 or 202; a reply of the wrong shape throws FormatError; transport
// failures pass through from the HttpClient. A report that cannot be sent is not queued.
#include "app_export.h"
#include "models/dispatch.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <optional>

class HttpClient;

class APP_EXPORT DispatchService {
public:
    explicit DispatchService(HttpClient& client) : m_client(&client) {}

    // All matters, or those of one category (the query parameter only when given).
    QCoro::Task<QList<DispatchReport>> listReports(std::optional<QString> category);
    // The signed-in user's own matters.
    QCoro::Task<QList<DispatchReport>> myReports();
    // The section's statistics; null reads as all zero.
    QCoro::Task<DispatchStats> getStats();
    // One matter with its progress lines.
    QCoro::Task<DispatchReport> getDetail(qint64 id);
    // The report form's body, sent as built.
    QCoro::Task<void> create(Json body);
    // The people a matter can be assigned to, in the server's order.
    QCoro::Task<QList<DispatchAssignee>> getAssignees();
    QCoro::Task<void> updateStatus(qint64 id, QString status);
    QCoro::Task<void> assign(qint64 id, qint64 assigneeId);
    QCoro::Task<void> addProgress(qint64 id, QString content);

private:
    HttpClient* m_client;
};
