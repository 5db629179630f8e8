/*
 * Sends each ledger operation through the shared HTTP client and turns the answer into model
 * objects. The JSON operations follow one path: build the query or body, await the response, let
 * requireLedgerSuccess() throw on a refusal, and only then read data or msg, so an error answer is
 * not parsed as records. The two exports take plain text instead and judge it by its content in
 * requireCsvText(). Parameters are taken by value, so they live in the coroutine's frame and stay
 * valid while the request is pending. The client is held as a bare pointer and must outlive the
 * calls.
 */
#include "services/ledger_service.h"

#include "core/app_error.h"
#include "services/http_client.h"
#include "utils/json_read.h"
#include "utils/json_list.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

void requireLedgerSuccess(const ApiResponse& res, const QString& fallback)
{
    if (!res.isSuccess())
        throw AppError(res.msgOr(fallback));
}

QString ledgerListError()
{
    return QStringLiteral("数据格式错误: 列表数据应为数组");
}

// "data" as a list of records: null is the empty list; one bad record fails it all.
template<class T>
QList<T> ledgerRecords(const Json& data)
{
    return jr::recordList<T>(data, ledgerListError());
}

// Returns a reference into res, not a copy, so res must stay alive while the result is read; the
// callers hold it in a local.
const Json& ledgerObjectData(const ApiResponse& res)
{
    if (!res.data().is_object())
        throw FormatError(QStringLiteral("数据格式错误: 应为对象"));
    return res.data();
}

// An absent value gives an empty query, but a present empty text is still sent:
// ledgerQuery("month", "2024-05") yields one pair, ledgerQuery("month", std::nullopt) none.
QueryParams ledgerQuery(const char* key, const std::optional<QString>& value)
{
    QueryParams q;
    if (value)
        q.append({QString::fromLatin1(key), *value});
    return q;
}

// A refusal or an error page can come with a success status; saving it as the CSV file
// would report an export that never happened.
QString requireCsvText(QString body)
{
    // Finds the first character that matters, past white space and a byte order mark (U+FEFF), so
    // an error page behind a mark or blank lines is still recognised. The body itself is not
    // trimmed.
    const auto first = std::find_if_not(body.cbegin(), body.cend(), [](QChar c) {
        return c.isSpace() || c == QChar(0xFEFF);
    });
    const QString notCsv = QStringLiteral("服务器未返回CSV数据");
    // An empty or blank answer is not an error and is returned as it came.
    if (first == body.cend())
        return body;
    if (*first == u'<')
        throw AppError(notCsv);
    // A brace alone proves nothing, since a CSV cell may begin with one; only text that parses to
    // an object is refused. For {"msg":"no rights"} the error text is "no rights"; with msg
    // missing, empty or not a string it is the general one.
    if (*first == u'{') {
        const Json json = jr::tryParse(body.toUtf8());
        if (json.is_object()) {
            const Json* msg = jr::member(json, "msg");
            const QString text = msg && msg->is_string() ? jr::qstr(msg->get<std::string>()) : QString();
            throw AppError(text.isEmpty() ? notCsv : text);
        }
    }
    return body;
}

// Starting from an array rather than a default Json, which is null, makes an empty list go out as
// [].
Json ledgerRows(const auto& records)
{
    Json rows = Json::array();
    for (const auto& r : records)
        rows.push_back(r.toJson());
    return rows;
}

} // namespace


QCoro::Task<LedgerSummary> LedgerService::getSummary(std::optional<QString> month)
{
    const QueryParams query = ledgerQuery("month", month);
    const ApiResponse res = co_await m_client->get(QStringLiteral("/ledger/summary"), query);
    requireLedgerSuccess(res, QStringLiteral("获取汇总失败"));
    // The summary is one object, so a null or a list in data throws FormatError here, whereas the
    // list operations read null as empty.
    co_return LedgerSummary::fromJson(ledgerObjectData(res));
}

QCoro::Task<QList<MonthlyLedger>> LedgerService::getMonthlyLedgers(QString yearMonth)
{
    const QueryParams query = ledgerQuery("year_month", yearMonth);
    const ApiResponse res = co_await m_client->get(QStringLiteral("/ledger/monthly"), query);
    requireLedgerSuccess(res, QStringLiteral("获取月度清单失败"));
    co_return ledgerRecords<MonthlyLedger>(res.data());
}

QCoro::Task<GenerateLedgerResult> LedgerService::generateMonthlyLedger(QString yearMonth)
{
    Json body = Json::object();
    body["year_month"] = jr::utf8(yearMonth);
    const ApiResponse res = co_await m_client->post(QStringLiteral("/ledger/monthly/generate"), std::move(body));
    requireLedgerSuccess(res, QStringLiteral("生成失败"));
    GenerateLedgerResult result;
    // Text and records come from the same answer; a record that fails to read loses the text as
    // well.
    result.data = ledgerRecords<GeneratedLedger>(res.data());
    result.msg = res.msgOr(QStringLiteral("生成成功"));
    co_return result;
}

QCoro::Task<QString> LedgerService::exportMonthlyCsv(std::optional<QString> yearMonth)
{
    const QueryParams query = ledgerQuery("year_month", yearMonth);
    // getText() brings the bare body without an ApiResponse, so there is no code to test here and
    // the content check takes the place of requireLedgerSuccess().
    QString text = co_await m_client->getText(QStringLiteral("/ledger/monthly/export"), query);
    co_return requireCsvText(std::move(text));
}

QCoro::Task<QList<AnnualLedgerRow>> LedgerService::getAnnualLedger(QString year)
{
    const QueryParams query = ledgerQuery("year", year);
    const ApiResponse res = co_await m_client->get(QStringLiteral("/ledger/annual"), query);
    requireLedgerSuccess(res, QStringLiteral("获取年度汇总失败"));
    co_return ledgerRecords<AnnualLedgerRow>(res.data());
}

QCoro::Task<QString> LedgerService::exportAnnualCsv(QString year)
{
    const QueryParams query = ledgerQuery("year", year);
    QString text = co_await m_client->getText(QStringLiteral("/ledger/annual/export"), query);
    co_return requireCsvText(std::move(text));
}

QCoro::Task<QList<VehicleTrend>> LedgerService::getVehicleTrend(std::optional<qint64> vehicleId, QString year)
{
    QueryParams query = ledgerQuery("year", year);
    if (vehicleId)
        query.append({QStringLiteral("vehicle_id"), QString::number(*vehicleId)});
    const ApiResponse res = co_await m_client->get(QStringLiteral("/ledger/trend"), query);
    requireLedgerSuccess(res, QStringLiteral("获取趋势数据失败"));
    co_return ledgerRecords<VehicleTrend>(res.data());
}

QCoro::Task<QList<KpiScore>> LedgerService::getKpiScores(std::optional<QString> yearMonth)
{
    const QueryParams query = ledgerQuery("year_month", yearMonth);
    const ApiResponse res = co_await m_client->get(QStringLiteral("/ledger/kpi"), query);
    requireLedgerSuccess(res, QStringLiteral("获取KPI失败"));
    co_return ledgerRecords<KpiScore>(res.data());
}

QCoro::Task<QString> LedgerService::calculateKpi(QString yearMonth)
{
    Json body = Json::object();
    body["year_month"] = jr::utf8(yearMonth);
    const ApiResponse res = co_await m_client->post(QStringLiteral("/ledger/kpi/calculate"), std::move(body));
    requireLedgerSuccess(res, QStringLiteral("计算失败"));
    co_return res.msgOr(QStringLiteral("计算完成"));
}

QCoro::Task<ThresholdsResult> LedgerService::getThresholds()
{
    const ApiResponse res = co_await m_client->get(QStringLiteral("/ledger/thresholds"));
    requireLedgerSuccess(res, QStringLiteral("获取阈值失败"));
    const Json& data = ledgerObjectData(res);
    ThresholdsResult result;
    if (const Json* items = jr::readArray(data, "items"))
        for (const Json& e : *items)
            result.items << KpiThreshold::fromJson(e);
    const Json* grouped = jr::member(data, "grouped");
    // A missing or null "grouped" means no groups; any other value that is not an object fails the
    // call.
    if (grouped && !grouped->is_null()) {
        if (!grouped->is_object())
            throw FormatError(QStringLiteral("数据格式错误: 阈值分组应为对象"));
        // Each key becomes one group in the object's iteration order, and a key with an empty
        // array still yields a group with no rows: {"A":[x,y],"B":[]} gives A with two rows and B
        // with none.
        for (auto it = grouped->begin(); it != grouped->end(); ++it) {
            QList<KpiThreshold> rows;
            if (!it.value().is_array())
                throw FormatError(QStringLiteral("数据格式错误: 阈值分组应为数组"));
            for (const Json& e : it.value())
                rows << KpiThreshold::fromJson(e);
            result.grouped.append({jr::qstr(it.key()), rows});
        }
    }
    co_return result;
}

QCoro::Task<QString> LedgerService::saveThresholds(QList<KpiThreshold> thresholds)
{
    Json body = Json::object();
    body["thresholds"] = ledgerRows(thresholds);
    const ApiResponse res = co_await m_client->put(QStringLiteral("/ledger/thresholds/save"), std::move(body));
    requireLedgerSuccess(res, QStringLiteral("保存失败"));
    co_return res.msgOr(QStringLiteral("保存成功"));
}

QCoro::Task<MonthlyBudgetSummary> LedgerService::getMonthlyBudget(QString yearMonth)
{
    // The month is part of the path here, not a query parameter, and is inserted as given:
    // "2024-05" gives /ledger/budget/list/2024-05.
    QString path = QStringLiteral("/ledger/budget/list/") + yearMonth;
    const ApiResponse res = co_await m_client->get(std::move(path));
    requireLedgerSuccess(res, QStringLiteral("获取预算列表失败"));
    co_return MonthlyBudgetSummary::fromJson(ledgerObjectData(res));
}

QCoro::Task<QList<MonthlyBudget>> LedgerService::calculateBudget(QString yearMonth)
{
    Json noBody; // a JSON null sends no body
    QString path = QStringLiteral("/ledger/budget/calculate/") + yearMonth;
    const ApiResponse res = co_await m_client->post(std::move(path), std::move(noBody));
    requireLedgerSuccess(res, QStringLiteral("计算失败"));
    // The answer to the calculation is itself the list of budgets, so this returns records, unlike
    // calculateKpi(), which returns only a message.
    co_return ledgerRecords<MonthlyBudget>(res.data());
}

QCoro::Task<QList<YearlyBudgetSummary>> LedgerService::getYearlyBudgetSummary(QString year)
{
    QString path = QStringLiteral("/ledger/budget/summary/") + year;
    const ApiResponse res = co_await m_client->get(std::move(path));
    requireLedgerSuccess(res, QStringLiteral("获取年度汇总失败"));
    co_return ledgerRecords<YearlyBudgetSummary>(res.data());
}

QCoro::Task<QList<BudgetBaseline>> LedgerService::getBaselines(std::optional<QString> baseYear)
{
    const QueryParams query = ledgerQuery("base_year", baseYear);
    const ApiResponse res = co_await m_client->get(QStringLiteral("/ledger/budget/baselines"), query);
    requireLedgerSuccess(res, QStringLiteral("获取基准数据失败"));
    co_return ledgerRecords<BudgetBaseline>(res.data());
}

QCoro::Task<QList<BudgetVehicleConfig>> LedgerService::getBudgetConfigs()
{
    const ApiResponse res = co_await m_client->get(QStringLiteral("/ledger/budget/config"));
    requireLedgerSuccess(res, QStringLiteral("获取预算配置失败"));
    co_return ledgerRecords<BudgetVehicleConfig>(res.data());
}

QCoro::Task<QString> LedgerService::saveBudgetConfigs(QList<BudgetVehicleConfig> configs)
{
    Json body = Json::object();
    body["configs"] = ledgerRows(configs);
    // The same path as in getBudgetConfigs(); only the verb, PUT instead of GET, makes it a write.
    const ApiResponse res = co_await m_client->put(QStringLiteral("/ledger/budget/config"), std::move(body));
    requireLedgerSuccess(res, QStringLiteral("保存失败"));
    co_return res.msgOr(QStringLiteral("保存成功"));
}

QCoro::Task<QString> LedgerService::importBaselines(QString baseYear, QList<BaselineEntry> records)
{
    Json body = Json::object();
    body["base_year"] = jr::utf8(baseYear);
    // As in ledgerRows(), the array exists before the loop, so an empty list is sent as [] rather
    // than null.
    Json rows = Json::array();
    for (const BaselineEntry& r : records)
        rows.push_back(r.toJson());
    body["records"] = std::move(rows);
    const ApiResponse res = co_await m_client->post(QStringLiteral("/ledger/budget/import"), std::move(body));
    requireLedgerSuccess(res, QStringLiteral("导入失败"));
    co_return res.msgOr(QStringLiteral("导入完成"));
}
