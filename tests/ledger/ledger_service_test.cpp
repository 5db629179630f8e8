/*
 * Runs the ledger service against a fake HTTP server and checks both directions: the request each
 * operation sends and what it makes of the answer. Tests name an operation as text; ledgerOutcome
 * builds a fresh service for the server, runs the ledgerOp coroutine and returns either the
 * summed-up result or "失败: " with the error. That lets tables cover requests, good and bad
 * answers, refusals and CSV exports with the same few helpers. Two further tests run the service
 * directly, one against a closed port and one with JSON fixtures.
 */
#include "support/test_main.h"

#include "repair/repair_helpers.h"
#include "services/http_hooks.h"
#include "services/ledger_service.h"
#include "services/offline_queue.h"
#include "support/service_world.h"

#include <QFile>

#include <nlohmann/json.hpp>

using namespace repairtest;

namespace {

// Works for any record type with an id member. An empty list gives an empty text, which is what
// the null-data rows expect.
QString ledgerIds(const auto& list)
{
    QStringList ids;
    for (const auto& r : list)
        ids << QString::number(r.id);
    return ids.join(',');
}

// The first threshold sets its limits, amounts and points; the second leaves amounts and points at
// their defaults, which the request must still send as 0.0. The save row in requests_data spells
// out both, so a change here needs one there.
QList<KpiThreshold> sampleThresholds()
{
    KpiThreshold a;
    a.vehicleType = "__all__";
    a.kpiKey = "utilization_rate";
    a.upperLimit = 90;
    a.lowerLimit = 70;
    a.penaltyAmount = 0;
    a.rewardAmount = 100;
    a.rewardPoints = 2;
    a.penaltyPoints = 1.5;
    // Set on purpose although it is not sent: the expected body has no updated_at key.
    a.updatedAt = "2025-01-05 09:00:00";
    KpiThreshold b;
    b.vehicleType = "挖掘机";
    b.kpiKey = "repair_rate";
    // This upper limit is below the lower one, and the pair is sent just as it stands, without
    // being swapped or refused.
    b.upperLimit = 1;
    b.lowerLimit = 2.5;
    return {a, b};
}

// The explicit rate of 0 in the second config must travel as 0.0 and not be replaced by the
// default 0.05.
QList<BudgetVehicleConfig> sampleConfigs()
{
    BudgetVehicleConfig a;
    a.vehicleType = "挖掘机";
    a.annualIncreaseRate = 0.08;
    a.updatedAt = "2025-01-05";
    BudgetVehicleConfig b;
    b.vehicleType = "装载机";
    b.annualIncreaseRate = 0;
    return {a, b};
}

// Every operation by name, its result summed up as text. The service must outlive the task.
QCoro::Task<QString> ledgerOp(LedgerService& s, QString op)
{
    // The operation name is taken by value, so the coroutine keeps its own copy across
    // suspensions; the service is held by reference. Names with a suffix such as OfMonth or Of7
    // call the same method with the optional argument filled in.
    if (op == "getSummary" || op == "getSummaryOfMonth") {
        // Arguments as named locals: GCC 12 destroys temporaries made inside a co_await twice.
        std::optional<QString> month;
        // Left empty, the month must vanish from the query altogether rather than be sent blank.
        if (op == "getSummaryOfMonth")
            month = QStringLiteral("2025-01");
        const LedgerSummary r = co_await s.getSummary(month);
        // The conditional needs its brackets, because + binds more tightly than ?:.
        co_return r.month + '|' + r.profitDisplay() + '|' + (r.hasKpi ? "kpi" : "no kpi");
    }
    if (op == "getMonthlyLedgers") {
        const QString month = QStringLiteral("2025-03");
        const auto list = co_await s.getMonthlyLedgers(month);
        co_return ledgerIds(list);
    }
    if (op == "generateMonthlyLedger") {
        const QString month = QStringLiteral("2025-03");
        // The answer has two parts, rows and message, and both go into the text. A row reads
        // id/vehicle/month/status with "-" for a missing id, as in "5/-//draft", where the month
        // is empty.
        const GenerateLedgerResult r = co_await s.generateMonthlyLedger(month);
        QStringList rows;
        for (const GeneratedLedger& row : r.data)
            rows << QStringLiteral("%1/%2/%3/%4")
                        .arg(row.id ? QString::number(*row.id) : "-", row.vehicleId ? QString::number(*row.vehicleId) : "-",
                             row.yearMonth, row.status);
        co_return rows.join(',') + '|' + r.msg;
    }
    if (op == "exportMonthlyCsv") {
        // A typed empty optional asks for the export of all months; the variant below names one.
        const std::optional<QString> all;
        QString text = co_await s.exportMonthlyCsv(all);
        co_return text;
    }
    if (op == "exportMonthlyCsvOfMonth") {
        const std::optional<QString> month = QStringLiteral("2025-03");
        QString text = co_await s.exportMonthlyCsv(month);
        co_return text;
    }
    if (op == "getAnnualLedger") {
        const QString year = QStringLiteral("2025");
        const QList<AnnualLedgerRow> rows = co_await s.getAnnualLedger(year);
        QStringList out;
        // "-" marks a row without a month count, so it cannot be confused with a count of 0.
        for (const AnnualLedgerRow& row : rows)
            out << row.plateNumber + ':' + (row.monthCount ? QString::number(*row.monthCount) : "-");
        co_return out.join(',');
    }
    if (op == "exportAnnualCsv") {
        const QString year = QStringLiteral("2025");
        QString text = co_await s.exportAnnualCsv(year);
        co_return text;
    }
    if (op == "getVehicleTrend" || op == "getVehicleTrendOf7") {
        // The service takes the vehicle first and the optional may stay empty; the year is given
        // in both variants.
        std::optional<qint64> vehicle;
        if (op == "getVehicleTrendOf7")
            vehicle = 7;
        const QString year = QStringLiteral("2025");
        const auto list = co_await s.getVehicleTrend(vehicle, year);
        QStringList out;
        // Shows the label and the number of months: a plate without type and two months gives "蒙K1
        // ():2".
        for (const VehicleTrend& t : list)
            out << t.vehicleDisplay() + ':' + QString::number(t.data.size());
        co_return out.join(',');
    }
    if (op == "getKpiScores" || op == "getKpiScoresOfMonth") {
        std::optional<QString> month;
        if (op == "getKpiScoresOfMonth")
            month = QStringLiteral("2025-03");
        const auto list = co_await s.getKpiScores(month);
        co_return ledgerIds(list);
    }
    if (op == "calculateKpi") {
        const QString month = QStringLiteral("2025-03");
        QString msg = co_await s.calculateKpi(month);
        co_return msg;
    }
    if (op == "getThresholds") {
        // Groups are written as name=key+key and joined by semicolons, followed by a bar and the
        // number of items. No groups and one item give "|1".
        const ThresholdsResult r = co_await s.getThresholds();
        QStringList groups;
        // Walks the groups in the order in which the result holds them, so the text also shows
        // whether the server's order was kept.
        for (const auto& [name, rows] : r.grouped) {
            QStringList keys;
            for (const KpiThreshold& t : rows)
                keys << t.kpiKey;
            groups << name + '=' + keys.join('+');
        }
        co_return groups.join(';') + '|' + QString::number(r.items.size());
    }
    if (op == "saveThresholds") {
        const QList<KpiThreshold> rows = sampleThresholds();
        QString msg = co_await s.saveThresholds(rows);
        co_return msg;
    }
    // An empty list is a valid save: the request still goes out, with an empty thresholds array.
    if (op == "saveThresholdsEmpty") {
        const QList<KpiThreshold> none;
        QString msg = co_await s.saveThresholds(none);
        co_return msg;
    }
    if (op == "getMonthlyBudget") {
        const QString month = QStringLiteral("2025-03");
        const MonthlyBudgetSummary r = co_await s.getMonthlyBudget(month);
        // Month, item count and total variance together show that the totals are read even when
        // there are no items.
        co_return r.yearMonth + '|' + QString::number(r.items.size()) + '|' + r.varianceDisplay();
    }
    if (op == "calculateBudget") {
        const QString month = QStringLiteral("2025-03");
        const auto list = co_await s.calculateBudget(month);
        QStringList out;
        // Pairs the vehicle with its signed variance, as in "3:-¥350.00".
        for (const MonthlyBudget& b : list)
            out << QString::number(b.vehicleId) + ':' + b.varianceDisplay();
        co_return out.join(',');
    }
    if (op == "getYearlyBudgetSummary") {
        const QString year = QStringLiteral("2025");
        const auto list = co_await s.getYearlyBudgetSummary(year);
        QStringList out;
        for (const YearlyBudgetSummary& y : list)
            out << y.yearMonth;
        co_return out.join(',');
    }
    if (op == "getBaselines" || op == "getBaselinesOfYear") {
        // As with the month elsewhere, an unset year means no base_year in the query.
        std::optional<QString> year;
        if (op == "getBaselinesOfYear")
            year = QStringLiteral("2024");
        const auto list = co_await s.getBaselines(year);
        co_return ledgerIds(list);
    }
    if (op == "getBudgetConfigs") {
        const auto list = co_await s.getBudgetConfigs();
        QStringList out;
        for (const BudgetVehicleConfig& c : list)
            out << c.vehicleType + '=' + QString::number(c.annualIncreaseRate);
        co_return out.join(',');
    }
    if (op == "saveBudgetConfigs") {
        const QList<BudgetVehicleConfig> rows = sampleConfigs();
        QString msg = co_await s.saveBudgetConfigs(rows);
        co_return msg;
    }
    if (op == "importBaselines") {
        // One whole and one fractional cost: 40000 must reach the server as 40000.0 and 102857.5
        // unchanged. The plates carry a non-ASCII middle dot, which has to survive the encoding.
        const QList<BaselineEntry> records{{QStringLiteral("蒙K·A101"), 40000}, {QStringLiteral("蒙K·A102"), 102857.5}};
        const QString year = QStringLiteral("2024");
        QString msg = co_await s.importBaselines(year, records);
        co_return msg;
    }
    // A misspelled operation ends the program here, so a table row cannot pass without having
    // called the service.
    qFatal("unknown ledger operation %s", qPrintable(op));
}

// The result's text, or "失败: " and the failure's text.
QString ledgerOutcome(FakeServer& server, const QString& op)
{
    // Context and service live until run has returned, which meets the lifetime that ledgerOp
    // needs. The service is declared second and so is destroyed first, before the HTTP client it
    // was given. A new pair per call keeps state from leaking between operations.
    testsupport::ServiceContext env(server.origin());
    LedgerService service(env.http());
    auto out = run(ledgerOp(service, op));
    // Here + binds more tightly than ?:, so the prefix belongs to the failure branch alone. A
    // failure without text still yields the bare prefix.
    return out.value ? *out.value : QStringLiteral("失败: ") + out.error.value_or(QString());
}

// The order matters: refusals_data pairs this list with its fallback texts by index. The two CSV
// exports are left out because they answer with plain text and have their own table.
const QStringList kEnvelopeOps{"getSummary", "getMonthlyLedgers", "generateMonthlyLedger", "getAnnualLedger",
                               "getVehicleTrend", "getKpiScores", "calculateKpi", "getThresholds",
                               "saveThresholds", "getMonthlyBudget", "calculateBudget", "getYearlyBudgetSummary",
                               "getBaselines", "getBudgetConfigs", "saveBudgetConfigs", "importBaselines"};

// A fixture that cannot be opened ends the run at once, so it does not show up later as a puzzling
// parse error.
QByteArray ledgerFixture(const QString& file)
{
    QFile f(testsupport::fixturePath(QStringLiteral("ledger/") + file));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(file));
    return f.readAll();
}

// Lets the tables wrap long JSON over several lines: parsing and dumping remove the layout but
// keep 90.0 as a real. An empty text skips the parser and stands for a request without a body.
QString compactLedgerJson(const char* text)
{
    return *text ? QString::fromUtf8(jr::dump(jr::parse(QByteArray(text)))) : QString();
}

} // namespace

// The slots ending in _data fill the tables for their namesakes; the last two tests have no table.
class LedgerServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void requests_data();
    void requests();
    void answers_data();
    void answers();
    void refusals_data();
    void refusals();
    void exports_data();
    void exports();
    void writesFailAtOnceWithoutNetwork();
    void fixturesRead();
};

// One row per operation name, with the request that the server must see. The row name is the
// operation itself, so each can appear once.
void LedgerServiceTest::requests_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query"); // as sent, decoded
    QTest::addColumn<QString>("body");  // the raw body, compact; empty: none
    // The body defaults to empty, so rows for reads can leave it out; the test then requires that
    // nothing was sent.
    auto row = [](const char* op, const char* method, const char* path, const char* query, const char* body = "") {
        QTest::newRow(op) << QString(op) << QByteArray(method) << QString(path) << QString::fromUtf8(query)
                          << compactLedgerJson(body);
    };
    row("getSummary", "GET", "/ledger/summary", "");
    // The summary names its parameter month, while the monthly list, export and KPI scores use
    // year_month.
    row("getSummaryOfMonth", "GET", "/ledger/summary", "month=2025-01");
    row("getMonthlyLedgers", "GET", "/ledger/monthly", "year_month=2025-03");
    row("generateMonthlyLedger", "POST", "/ledger/monthly/generate", "", R"({"year_month":"2025-03"})");
    row("exportMonthlyCsv", "GET", "/ledger/monthly/export", "");
    row("exportMonthlyCsvOfMonth", "GET", "/ledger/monthly/export", "year_month=2025-03");
    row("getAnnualLedger", "GET", "/ledger/annual", "year=2025");
    row("exportAnnualCsv", "GET", "/ledger/annual/export", "year=2025");
    row("getVehicleTrend", "GET", "/ledger/trend", "year=2025");
    // The year comes before the vehicle in the query, although the method takes the vehicle first.
    // The comparison is on the whole text, so this order counts.
    row("getVehicleTrendOf7", "GET", "/ledger/trend", "year=2025&vehicle_id=7");
    row("getKpiScores", "GET", "/ledger/kpi", "");
    row("getKpiScoresOfMonth", "GET", "/ledger/kpi", "year_month=2025-03");
    row("calculateKpi", "POST", "/ledger/kpi/calculate", "", R"({"year_month":"2025-03"})");
    row("getThresholds", "GET", "/ledger/thresholds", "");
    // Both sample thresholds appear with all eight keys, whole numbers as reals and unset amounts
    // as 0.0. The order of keys is part of the check.
    row("saveThresholds", "PUT", "/ledger/thresholds/save", "",
        R"({"thresholds":[{"vehicle_type":"__all__","kpi_key":"utilization_rate","upper_limit":90.0,
            "lower_limit":70.0,"penalty_amount":0.0,"reward_amount":100.0,"reward_points":2.0,"penalty_points":1.5},
            {"vehicle_type":"挖掘机","kpi_key":"repair_rate","upper_limit":1.0,"lower_limit":2.5,
            "penalty_amount":0.0,"reward_amount":0.0,"reward_points":0.0,"penalty_points":0.0}]})");
    row("saveThresholdsEmpty", "PUT", "/ledger/thresholds/save", "", R"({"thresholds":[]})");
    // Budget operations carry the month or year in the path, so the query stays empty.
    row("getMonthlyBudget", "GET", "/ledger/budget/list/2025-03", "");
    // A POST without a body, unlike the other two calculations, which send the month as JSON.
    row("calculateBudget", "POST", "/ledger/budget/calculate/2025-03", "");
    row("getYearlyBudgetSummary", "GET", "/ledger/budget/summary/2025", "");
    row("getBaselines", "GET", "/ledger/budget/baselines", "");
    row("getBaselinesOfYear", "GET", "/ledger/budget/baselines", "base_year=2024");
    row("getBudgetConfigs", "GET", "/ledger/budget/config", "");
    row("saveBudgetConfigs", "PUT", "/ledger/budget/config", "",
        R"({"configs":[{"vehicle_type":"挖掘机","annual_increase_rate":0.08},
                       {"vehicle_type":"装载机","annual_increase_rate":0.0}]})");
    // The year is sent as text and stands once beside the records, not in each of them.
    row("importBaselines", "POST", "/ledger/budget/import", "",
        R"({"base_year":"2024","records":[{"plate_number":"蒙K·A101","total_annual_cost":40000.0},
            {"plate_number":"蒙K·A102","total_annual_cost":102857.5}]})");
}

// Looks at the request alone; whether the answer could be used is left to the other tests.
void LedgerServiceTest::requests()
{
    QFETCH(QString, op);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QString, query);
    QFETCH(QString, body);
    FakeServer server;
    // Exports expect CSV and the rest an envelope, so the path decides the answer. Null data makes
    // some reads fail, which does not matter here because the outcome is thrown away after the
    // request was recorded.
    server.setFallback([](const FakeRequest& req) {
        return req.path.endsWith("/export") ? FakeResponse::text("车牌号,月份\n")
                                            : FakeResponse::json(R"({"code":200,"data":null})");
    });
    (void)ledgerOutcome(server, op);
    const QList<FakeRequest> sent = server.requests();
    // Exactly one request: a repeat or an extra call fails here. QCOMPARE leaves the function on a
    // mismatch, so sent[0] below is not reached with an empty list.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].method, method);
    // The tables leave out the /api prefix, which is added here.
    QCOMPARE(sent[0].path, "/api" + path);
    QCOMPARE(sent[0].query.toString(QUrl::FullyDecoded), query);
    // An empty query must also leave no bare question mark in the target, a difference the decoded
    // query does not show.
    if (query.isEmpty())
        QVERIFY2(!sent[0].target.contains('?'), sent[0].target.constData());
    // The raw body: key order and reals (90.0) as the server receives them.
    QCOMPARE(QString::fromUtf8(sent[0].body), body);
    // POST requests must carry a key by which the server can recognise a repeat; for PUT nothing
    // is checked here.
    if (method == "POST")
        QVERIFY(!sent[0].header("Idempotency-Key").isEmpty());
}

// Each row feeds one whole answer to an operation and gives the expected text. A bare 失败 as the
// result means that any failure text will do.
void LedgerServiceTest::answers_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("result");
    auto row = [](const char* name, const char* op, const char* answer, const char* result) {
        QTest::newRow(name) << QString(op) << QByteArray(answer) << QString::fromUtf8(result);
    };
    // 202 is success for every operation; a write without msg has its own text.
    row("202 summary", "getSummary", R"({"code":202,"data":{"month":"2025-03","totalProfit":-80,"hasKpi":1}})",
        "2025-03|-¥80.00|kpi");
    row("202 monthly", "getMonthlyLedgers", R"({"code":202,"data":[{"id":5,"vehicle_id":1},{"id":6,"vehicle_id":2}]})",
        "5,6");
    // The row has no vehicle and no month, giving "5/-//draft", and the missing msg is replaced by
    // the operation's own text.
    row("202 generate", "generateMonthlyLedger", R"({"code":202,"data":[{"id":5,"status":"draft"}]})",
        "5/-//draft|生成成功");
    row("202 annual", "getAnnualLedger", R"({"code":202,"data":[{"plate_number":"蒙K1","month_count":3}]})",
        "蒙K1:3");
    // Two empty month objects are valid and are counted; the label keeps its empty brackets
    // because the type is missing.
    row("202 trend", "getVehicleTrend", R"({"code":202,"data":[{"plate_number":"蒙K1","data":[{},{}]}]})", "蒙K1 ():2");
    row("202 kpi", "getKpiScores", R"({"code":202,"data":[{"id":9,"vehicle_id":1}]})", "9");
    row("202 calculate kpi", "calculateKpi", R"({"code":202})", "计算完成");
    row("202 thresholds", "getThresholds", R"({"code":202,"data":{"items":[{"kpi_key":"unit_cost"}]}})", "|1");
    row("202 save thresholds", "saveThresholds", R"({"code":202,"data":null})", "保存成功");
    // A total of 0 still gets its plus sign, and the absent items count as 0.
    row("202 budget month", "getMonthlyBudget", R"({"code":202,"data":{"year_month":"2025-03","total_variance":0}})",
        "2025-03|0|+¥0.00");
    row("202 calculate budget", "calculateBudget", R"({"code":202,"data":[{"vehicle_id":3,"variance":-350}]})",
        "3:-¥350.00");
    row("202 yearly", "getYearlyBudgetSummary", R"({"code":202,"data":[{"year_month":"2025-01"},{"year_month":"2025-02"}]})",
        "2025-01,2025-02");
    row("202 baselines", "getBaselines", R"({"code":202,"data":[{"id":4,"vehicle_id":1,"base_year":"2024"}]})", "4");
    // A config without a rate shows the default 0.05.
    row("202 configs", "getBudgetConfigs", R"({"code":202,"data":[{"vehicle_type":"挖掘机"}]})", "挖掘机=0.05");
    row("202 save configs", "saveBudgetConfigs", R"({"code":202})", "保存成功");
    row("202 import", "importBaselines", R"({"code":202})", "导入完成");
    // The server's message where it gives one.
    row("generate msg", "generateMonthlyLedger", R"({"code":200,"msg":"已生成3条","data":null})", "|已生成3条");
    row("calculate kpi msg", "calculateKpi", R"({"code":200,"msg":"已计算3辆车"})", "已计算3辆车");
    row("save thresholds msg", "saveThresholds", R"({"code":200,"msg":"已保存2条"})", "已保存2条");
    row("import msg", "importBaselines", R"({"code":200,"msg":"导入2条，跳过0条"})", "导入2条，跳过0条");
    // An empty message counts as no message, so the user sees the operation's own text instead of
    // a blank.
    row("empty msg is none", "saveBudgetConfigs", R"({"code":200,"msg":""})", "保存成功");
    // Null data: every list is empty; the three object reads fail.
    row("null monthly", "getMonthlyLedgers", R"({"code":200,"data":null})", "");
    row("null annual", "getAnnualLedger", R"({"code":200,"data":null})", "");
    row("null trend", "getVehicleTrend", R"({"code":200,"data":null})", "");
    row("null kpi", "getKpiScores", R"({"code":200,"data":null})", "");
    row("null calculate budget", "calculateBudget", R"({"code":200,"data":null})", "");
    // The data key is missing altogether here, which has the same effect as null.
    row("null yearly", "getYearlyBudgetSummary", R"({"code":200})", "");
    row("null baselines", "getBaselines", R"({"code":200,"data":null})", "");
    row("null configs", "getBudgetConfigs", R"({"code":200,"data":null})", "");
    row("null summary", "getSummary", R"({"code":200,"data":null})", "失败: 数据格式错误: 应为对象");
    // For an operation that returns an object, null is an error with a fixed text, because there
    // is nothing to fill the record from.
    row("null budget month", "getMonthlyBudget", R"({"code":200,"data":null})", "失败: 数据格式错误: 应为对象");
    row("null thresholds", "getThresholds", R"({"code":200,"data":null})", "失败: 数据格式错误: 应为对象");
    // Wrong shapes and bad records fail the whole answer.
    row("summary a list", "getSummary", R"({"code":200,"data":[]})", "失败: 数据格式错误: 应为对象");
    // The list must be data itself; one wrapped in an object is refused, not searched for.
    row("monthly an object", "getMonthlyLedgers", R"({"code":200,"data":{"list":[]}})",
        "失败: 数据格式错误: 列表数据应为数组");
    // The second ledger lacks its id, and the good first one is not returned either.
    row("one bad ledger", "getMonthlyLedgers", R"({"code":200,"data":[{"id":1,"vehicle_id":2},{"vehicle_id":3}]})",
        "失败");
    row("annual row not an object", "getAnnualLedger", R"({"code":200,"data":[{"plate_number":"蒙K1"},2]})", "失败");
    // The rows of a generation are checked just as strictly, although the operation is a write.
    row("generated row not an object", "generateMonthlyLedger", R"({"code":200,"data":["x"]})", "失败");
    // The failure starts in a nested budget item and still reaches the caller as a failed read.
    row("budget item without vehicle", "getMonthlyBudget", R"({"code":200,"data":{"items":[{"id":1}]}})", "失败");
    // Thresholds: groups in the server's order, not sorted.
    row("groups keep order", "getThresholds",
        R"({"code":200,"data":{"grouped":{"装载机":[{"kpi_key":"unit_cost"}],"__all__":[{"kpi_key":"repair_rate"},
            {"kpi_key":"safety_score"}],"挖掘机":[]},"items":[{},{},{}]}})",
        "装载机=unit_cost;__all__=repair_rate+safety_score;挖掘机=|3");
    // Items are not grouped on the client: without grouped there are no groups, while both items
    // are counted.
    row("no grouped", "getThresholds", R"({"code":200,"data":{"items":[{"kpi_key":"unit_cost"},{}]}})", "|2");
    row("grouped null, items null", "getThresholds", R"({"code":200,"data":{"grouped":null,"items":null}})", "|0");
    // An object in place of a group's rows fails the answer, as does a list in place of grouped in
    // the next row; null for grouped is accepted.
    row("group not a list", "getThresholds", R"({"code":200,"data":{"grouped":{"__all__":{}}}})", "失败");
    row("grouped a list", "getThresholds", R"({"code":200,"data":{"grouped":[]}})", "失败");
    // The limit is the text "90", which is not converted, so one bad row inside a group fails the
    // thresholds as a whole.
    row("bad row in a group", "getThresholds", R"({"code":200,"data":{"grouped":{"__all__":[{"upper_limit":"90"}]}}})",
        "失败");
}

void LedgerServiceTest::answers()
{
    QFETCH(QString, op);
    QFETCH(QByteArray, answer);
    QFETCH(QString, result);
    FakeServer server;
    // The answer is captured by value, so the server's handler holds its own copy.
    server.setFallback([answer](const FakeRequest&) { return FakeResponse::json(answer); });
    const QString got = ledgerOutcome(server, op);
    // The bare marker is matched as a prefix, which leaves the wording of the error open. Rows
    // that spell out the full text are compared exactly.
    if (result == u"失败")
        QVERIFY2(got.startsWith(result), qPrintable(got));
    else
        QCOMPARE(got, result);
}

// The texts are listed in the order of kEnvelopeOps and must stay as long as it: a new operation
// there needs its text at the same position here. Some texts appear twice, since different
// operations share them.
void LedgerServiceTest::refusals_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("fallback");
    const QStringList fallbacks{"获取汇总失败", "获取月度清单失败", "生成失败",       "获取年度汇总失败",
                                "获取趋势数据失败", "获取KPI失败",   "计算失败",       "获取阈值失败",
                                "保存失败",       "获取预算列表失败", "计算失败",       "获取年度汇总失败",
                                "获取基准数据失败", "获取预算配置失败", "保存失败",       "导入失败"};
    for (qsizetype i = 0; i < kEnvelopeOps.size(); ++i)
        QTest::newRow(qPrintable(kEnvelopeOps[i])) << kEnvelopeOps[i] << fallbacks[i];
}

// Sends three refusals in turn to the same server, replacing its handler each time; ledgerOutcome
// starts with a new service for each.
void LedgerServiceTest::refusals()
{
    QFETCH(QString, op);
    QFETCH(QString, fallback);
    FakeServer server;
    // The HTTP status is left at its default, so the refusal lies in the envelope's code, and the
    // server's message is shown.
    server.setFallback([](const FakeRequest&) { return FakeResponse::json(R"({"code":500,"msg":"服务器繁忙"})"); });
    QCOMPARE(ledgerOutcome(server, op), QString("失败: 服务器繁忙"));
    // An HTTP 403 with an empty message falls back to the operation's own text rather than showing
    // nothing.
    server.setFallback([](const FakeRequest&) { return FakeResponse::json(R"({"code":403,"msg":""})", 403); });
    QCOMPARE(ledgerOutcome(server, op), "失败: " + fallback);
    // Here msg is missing, and the empty list in data must not be taken for a successful empty
    // result.
    server.setFallback([](const FakeRequest&) { return FakeResponse::json(R"({"code":400,"data":[]})"); });
    QCOMPARE(ledgerOutcome(server, op), "失败: " + fallback);
}

void LedgerServiceTest::exports_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("result");
    // The sample starts with the UTF-8 byte-order mark EF BB BF. The last hex escape ends at the
    // Chinese character, which is not a hex digit, so the literal reads as intended.
    const QByteArray csv = "\xEF\xBB\xBF车牌号,月份,总成本\n蒙K·A101,2025-03,22710.90\n";
    // Both exports run through the same rows, so they must treat bodies and errors alike.
    for (const char* op : {"exportMonthlyCsv", "exportAnnualCsv"}) {
        auto row = [op](const char* name, const QByteArray& body, int status, const QString& result) {
            QTest::newRow(qPrintable(QString("%1 %2").arg(op, name))) << QString(op) << body << status << result;
        };
        row("csv unchanged", csv, 200, QString::fromUtf8(csv));
        // A header without data rows is a valid export, and its CRLF line end is kept.
        row("header only", "车牌号,月份\r\n", 200, QString::fromUtf8("车牌号,月份\r\n"));
        // A JSON object is an error even with code 200, since a CSV was asked for; its message
        // becomes the failure text.
        row("envelope with msg in a 200", R"({"code":200,"msg":"该月无数据","data":null})", 200,
            QString::fromUtf8("失败: 该月无数据"));
        // Leading spaces do not hide the object. Without a msg, a fixed text takes its place.
        row("object without msg", R"(  {"rows":[]})", 200, QString::fromUtf8("失败: 服务器未返回CSV数据"));
        row("object with an empty msg", R"({"msg":""})", 200, QString::fromUtf8("失败: 服务器未返回CSV数据"));
        // An HTML page sent with status 200 must not be saved as a CSV; blank lines before the
        // doctype do not get in the way of spotting it.
        row("html error page", "\r\n  <!DOCTYPE html><html><body>502 Bad Gateway</body></html>", 200,
            QString::fromUtf8("失败: 服务器未返回CSV数据"));
        // The byte-order mark alone does not make a CSV: the check has to look past it to the tag.
        row("html after a byte-order mark", "\xEF\xBB\xBF<html></html>", 200,
            QString::fromUtf8("失败: 服务器未返回CSV数据"));
        row("refusal envelope", R"({"code":403,"msg":"无权导出"})", 200, QString::fromUtf8("失败: 无权导出"));
        // With an error status the body "gateway down" is not shown; the text names the status
        // instead.
        row("error status", "gateway down", 502, QString::fromUtf8("失败: 服务器响应异常(502)"));
    }
}

void LedgerServiceTest::exports()
{
    QFETCH(QString, op);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, result);
    FakeServer server;
    // Each body is labelled text/csv, even the JSON and HTML ones, so the service has to judge by
    // the content and the status, not by the header.
    server.setFallback([body, status](const FakeRequest&) { return FakeResponse::text(body, status, "text/csv"); });
    QCOMPARE(ledgerOutcome(server, op), result);
}

// Ledger writes must report a lost connection straight away and not be stored for sending later.
void LedgerServiceTest::writesFailAtOnceWithoutNetwork()
{
    // First checks the queue's own list of paths: none may start with /ledger.
    for (const QString& path : offlineQueuedPaths())
        QVERIFY2(!path.startsWith("/ledger"), qPrintable(path));
    // A port that nothing listens on stands in for a lost network.
    testsupport::ServiceContext env(QStringLiteral("http://127.0.0.1:%1").arg(FakeServer::closedPort()));
    // A current user is set, so the empty queue found at the end is not explained by nobody being
    // signed in.
    env.ctx->offlineQueue().setCurrentUserId(7);
    LedgerService service(env.http());
    for (const char* op : {"generateMonthlyLedger", "calculateKpi", "saveThresholds", "calculateBudget",
                           "saveBudgetConfigs", "importBaselines"}) {
        auto out = run(ledgerOp(service, op));
        // Needs both: no value and an error that is present. The operation name is the message, as
        // the loop has no row names.
        QVERIFY2(!out.value && out.error, op);
    }
    // After six failed writes the queue must still be empty.
    QCOMPARE(env.ctx->offlineQueue().count(), 0);
}

// Reads whole fixtures through the service, so records, lists and display texts are checked
// together on fuller data than the table rows hold.
void LedgerServiceTest::fixturesRead()
{
    // The small data sets the ledger pages are tested with.
    testsupport::ServiceFixture<LedgerService> f;
    // Registers a GET answer per path and adds the /api prefix; the fixture is captured by
    // reference, so these calls must stay within this test.
    auto serve = [&f](const char* path, const char* file) {
        f.server.on("GET", QString("/api") + path,
                    FakeResponse::json(ledgerFixture(file)));
    };
    serve("/ledger/monthly", "monthly.json");
    serve("/ledger/trend", "trend.json");
    serve("/ledger/kpi", "kpi.json");
    serve("/ledger/thresholds", "thresholds.json");
    serve("/ledger/budget/list/2025-03", "budget_month.json");

    // The argument is a temporary, which lives until run returns because both stand in one full
    // expression. Storing the task first and running it later would not give that guarantee.
    auto ledgers = run(f.service.getMonthlyLedgers("2025-03"));
    // Has to come before the dereferences below: on an error it leaves the test and prints the
    // error's text.
    QVERIFY2(ledgers.value, qPrintable(ledgers.error.value_or("")));
    QStringList seen;
    for (const MonthlyLedger& l : *ledgers.value)
        seen << l.vehicleDisplay() + ' ' + l.status + ' ' + l.profitDisplay();
    QCOMPARE(seen, (QStringList{"蒙K·A101 (矿用卡车) approved +¥15289.10", "蒙K·A102 (挖掘机) submitted -¥5520.00",
                                "蒙K·A103 (随车吊) draft +¥0.00"}));
    // The third ledger is the one with distance figures; at(2) relies on the three entries
    // compared just above.
    QVERIFY(ledgers.value->at(2).kmFuelConsumption > 0 && ledgers.value->at(2).mileage > 0);

    auto trends = run(f.service.getVehicleTrend(std::nullopt, "2024"));
    // The size is looked at after the value is known to be there, since && stops at the first
    // false.
    QVERIFY2(trends.value && trends.value->size() == 1, qPrintable(trends.error.value_or("")));
    const VehicleTrend& t = trends.value->first();
    QCOMPARE(t.data.size(), 12);
    // The first month has no repair cost change and the second has one; an absent change must stay
    // empty instead of reading as 0.
    QVERIFY(!t.data.first().repairCostChange && t.data.at(1).repairCostChange);
    QVERIFY(t.alerts.hasRisingAlert);
    QCOMPARE(t.alerts.maxRepairRisingConsecutive, 4);
    QCOMPARE(t.data.first().monthLabel(), QString("1月"));

    auto scores = run(f.service.getKpiScores(std::nullopt));
    QVERIFY2(scores.value, qPrintable(scores.error.value_or("")));
    QStringList ranks;
    // Appends the number of penalty and reward lines to the medal: "🥉2" is rank 3 with two lines.
    for (const KpiScore& k : *scores.value)
        ranks << k.rankDisplay() + QString::number(k.penalties.size() + k.rewards.size());
    QCOMPARE(ranks, (QStringList{"🥇1", "🥈0", "🥉2"}));

    auto thresholds = run(f.service.getThresholds());
    QVERIFY2(thresholds.value, qPrintable(thresholds.error.value_or("")));
    QCOMPARE(thresholds.value->grouped.size(), 1);
    QCOMPARE(thresholds.value->grouped.first().first, QString("__all__"));
    QCOMPARE(thresholds.value->items.size(), 6);
    // With a single group, its rows must equal the flat list, order included, so the two parts of
    // the answer are read alike.
    QCOMPARE(thresholds.value->grouped.first().second, thresholds.value->items);

    auto budget = run(f.service.getMonthlyBudget("2025-03"));
    QVERIFY2(budget.value, qPrintable(budget.error.value_or("")));
    QStringList variances;
    for (const MonthlyBudget& b : budget.value->items)
        variances << b.varianceDisplay();
    // The three variances add up to the total checked next: -300 + 3800 + 0 = 3500. The total is
    // read from the same answer.
    QCOMPARE(variances, (QStringList{"-¥300.00", "+¥3800.00", "+¥0.00"}));
    QCOMPARE(budget.value->varianceDisplay(), QString("+¥3500.00"));
}

// The .moc include has to follow the class, as its generated code refers to the full definition
// above.
VARDELO_TEST_MAIN(LedgerServiceTest)
#include "ledger_service_test.moc"
