#pragma once
// The data of a read that the server granted.
#include "app_export.h"
#include "services/http_client.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QString>

// GET of `path`: the answer's data (null when it has none) for code 200 or 202; any other code
// throws AppError with the server's msg, or `failure` when it sent none, so a refusal never
// reads as "nothing there". Transport failures pass through.
APP_EXPORT QCoro::Task<Json> grantedData(HttpClient& client, QString path, QueryParams query, QString failure);

// A change the server answered: a refusal inside an envelope throws AppError with its msg (or
// "操作失败"); an answer without an envelope (code -1) came with a 2xx status and counts as done.
APP_EXPORT void requireChangeDone(const ApiResponse& res);

// GET of `path` for the lenient reads: the answer's data for code 200 or 202, a JSON null for
// any other code or no data. Transport failures pass through.
APP_EXPORT QCoro::Task<Json> successDataOrNull(HttpClient& client, QString path, QueryParams query);
