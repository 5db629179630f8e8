/*
 * Reads ledger, KPI, trend and budget records from JSON text and compares what their members and
 * display methods give. Most cases are table rows: reads_data names a record, its JSON, one figure
 * and the expected text, and reads passes these to ledgerProbe, which parses, builds the record
 * and turns that figure into text. A read that throws FormatError becomes the text 失败, so
 * successes and failures share one expected column. The remaining tests check the KPI label table,
 * the exact JSON that thresholds and budget configs write, and that each key of a full record
 * lands in its own member.
 */
#include "support/test_main.h"

#include "core/app_error.h"
#include "models/budget.h"
#include "models/ledger.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

namespace {

// Gives flags a text form, so they fit the same QString column as the other figures.
QString ledgerFlag(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// An empty optional becomes "null", which keeps it apart from a real 0 that prints as "0".
// QString::number uses six significant digits here, so small table values such as 0.08 come out
// unchanged.
QString ledgerOptional(const std::optional<double>& v)
{
    return v ? QString::number(*v) : QStringLiteral("null");
}

// Asks the three predicates independently instead of stopping at the first hit. If two were true
// at once, the text would be "draft,submitted" and the row would fail; "none" means that no
// predicate matched.
QString ledgerStates(const MonthlyLedger& l)
{
    QStringList s;
    if (l.isDraft())
        s << "draft";
    if (l.isSubmitted())
        s << "submitted";
    if (l.isApproved())
        s << "approved";
    return s.isEmpty() ? QStringLiteral("none") : s.join(',');
}

// One figure of a record read from `json`, as text; "失败" when the read fails.
QString ledgerProbe(const QString& record, const QByteArray& json, const QString& what)
{
    // The parse stands outside the try block, so an exception for malformed JSON in a table row is
    // not turned into 失败. A typing slip in a row therefore cannot pass as an expected read
    // failure.
    const Json j = jr::parse(json);
    // Just FormatError is turned into text below; an exception of another type leaves the function
    // and fails the test.
    try {
        // Each branch builds the whole record before it looks at `what`, so a bad key fails the
        // probe even when another figure was asked for. It also means that a misspelled `what`
        // goes unnoticed in a row whose read throws.
        if (record == "MonthlyLedger") {
            const MonthlyLedger l = MonthlyLedger::fromJson(j);
            if (what == "profitDisplay")
                return l.profitDisplay();
            if (what == "states")
                return ledgerStates(l);
            if (what == "vehicleDisplay")
                return l.vehicleDisplay();
            if (what == "workDays")
                return QString::number(l.workDays);
            // Both ids share one text, so a single row can check the two required keys: id 7.9
            // with vehicle 2.5 gives "7/2".
            if (what == "ids")
                return QStringLiteral("%1/%2").arg(l.id).arg(l.vehicleId);
            if (what == "submittedBy")
                return l.submittedBy ? QString::number(*l.submittedBy) : QStringLiteral("null");
        } else if (record == "LedgerSummary") {
            const LedgerSummary s = LedgerSummary::fromJson(j);
            if (what == "hasKpi")
                return ledgerFlag(s.hasKpi);
            if (what == "profitDisplay")
                return s.profitDisplay();
            if (what == "approvedLedgers")
                return QString::number(s.approvedLedgers);
        } else if (record == "KpiScore") {
            const KpiScore k = KpiScore::fromJson(j);
            if (what == "rankDisplay")
                return k.rankDisplay();
            if (what == "vehicleDisplay")
                return k.vehicleDisplay();
            // Penalty count first, then reward count: one penalty and no rewards give "1/0".
            if (what == "lines")
                return QStringLiteral("%1/%2").arg(k.penalties.size()).arg(k.rewards.size());
        } else if (record == "KpiThreshold") {
            const KpiThreshold t = KpiThreshold::fromJson(j);
            // The bar keeps an empty description visible: an unknown key "fuel" gives "fuel|".
            if (what == "label")
                return t.kpiLabel() + '|' + t.kpiDesc();
        } else if (record == "VehicleTrend") {
            const VehicleTrend t = VehicleTrend::fromJson(j);
            if (what == "vehicleDisplay")
                return t.vehicleDisplay();
            if (what == "vehicleId")
                return QString::number(t.vehicleId);
            if (what == "alert")
                return ledgerFlag(t.alerts.hasRisingAlert);
            if (what == "months")
                return QString::number(t.data.size());
        } else if (record == "TrendMonthData") {
            const TrendMonthData m = TrendMonthData::fromJson(j);
            if (what == "monthLabel")
                return m.monthLabel();
            if (what == "fuelCostChange")
                return ledgerOptional(m.fuelCostChange);
            if (what == "status")
                return m.status;
        } else if (record == "MonthlyBudget") {
            const MonthlyBudget b = MonthlyBudget::fromJson(j);
            if (what == "varianceDisplay")
                return b.varianceDisplay();
            if (what == "id")
                return QString::number(b.id);
            if (what == "vehicleDisplay")
                return b.vehicleDisplay();
            // The base year is optional in this record, while BudgetBaseline below holds it as a
            // plain string that needs no fallback.
            if (what == "baseYear")
                return b.baseYear.value_or(QStringLiteral("null"));
        } else if (record == "MonthlyBudgetSummary") {
            const MonthlyBudgetSummary s = MonthlyBudgetSummary::fromJson(j);
            // Joins list size, total and signed variance, so that one row shows the totals being
            // read even when the list is empty, as in "0 items, 1200, -¥30.00".
            if (what == "items")
                return QStringLiteral("%1 items, %2, %3").arg(s.items.size()).arg(s.totalBudget).arg(s.varianceDisplay());
        } else if (record == "BudgetBaseline") {
            const BudgetBaseline b = BudgetBaseline::fromJson(j);
            if (what == "baseYear")
                return b.baseYear;
        } else if (record == "BudgetVehicleConfig") {
            const BudgetVehicleConfig c = BudgetVehicleConfig::fromJson(j);
            if (what == "rate")
                return QString::number(c.annualIncreaseRate);
        } else if (record == "YearlyBudgetSummary") {
            const YearlyBudgetSummary y = YearlyBudgetSummary::fromJson(j);
            if (what == "vehicleCount")
                return QString::number(y.vehicleCount);
        }
    } catch (const FormatError&) {
        // Reached from a throw in fromJson or in a display method, since both run inside the try
        // block.
        return QStringLiteral("失败");
    }
    // Reached when the record name is unknown, or when it is known but has no such figure. qFatal
    // ends the program, so a mistyped row stops the run instead of comparing against some default
    // text.
    qFatal("unknown probe %s.%s", qPrintable(record), qPrintable(what));
}

// Returns the JSON as text because key order and the form of numbers matter here. Comparing Json
// values would not do: nlohmann treats 90 and 90.0 as equal.
QString ledgerDump(const Json& j)
{
    return QString::fromUtf8(jr::dump(j));
}

} // namespace

// Qt Test runs the private slots as test functions and feeds a slot from the one with the same
// name plus _data. Renaming one of a pair without the other leaves the test without its rows.
class LedgerRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reads_data();
    void reads();
    void kpiTexts_data();
    void kpiTexts();
    void thresholdWritesEightKeysAsReals();
    void budgetConfigWritesTwoKeys();
    void fullRecordReadsEveryKey();
};

// A new record or figure needs a matching branch in ledgerProbe before a row can use it. Row names
// are what a failure report shows, so they state the case rather than the record.
void LedgerRecordsTest::reads_data()
{
    // The column order and types must match the values streamed in the row helper below; Qt Test
    // checks the types at run time, not at compile time.
    QTest::addColumn<QString>("record");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("expected");
    // Keeps the JSON as raw UTF-8 bytes, the form jr::parse is given, and decodes just the
    // expected text. Plates and emoji therefore pass through the same decoding as real input.
    auto row = [](const char* name, const char* record, const char* json, const char* what, const char* expected) {
        QTest::newRow(name) << QString(record) << QByteArray(json) << QString(what) << QString::fromUtf8(expected);
    };
    // Signed money text.
    row("profit 0", "MonthlyLedger", R"({"id":1,"vehicle_id":2,"profit":0})", "profitDisplay", "+¥0.00");
    // Two decimals are filled up: 1234.5 becomes 1234.50.
    row("profit 1234.5", "MonthlyLedger", R"({"id":1,"vehicle_id":2,"profit":1234.5})", "profitDisplay", "+¥1234.50");
    // The sign comes before the currency mark, and the amount after it carries no second minus.
    row("profit -80", "MonthlyLedger", R"({"id":1,"vehicle_id":2,"profit":-80})", "profitDisplay", "-¥80.00");
    // Large amounts stay in plain notation without grouping, and the third decimal is rounded off:
    // .891 becomes .89.
    row("profit no separators", "MonthlyLedger", R"({"id":1,"vehicle_id":2,"profit":-1234567.891})", "profitDisplay",
        "-¥1234567.89");
    // The summary takes its profit from a camelCase key, unlike the monthly ledger. An amount
    // below one still keeps its sign and leading zero.
    row("summary total profit", "LedgerSummary", R"({"totalProfit":-0.5})", "profitDisplay", "-¥0.50");
    // Zero counts as positive for the variance as it does for the profit, so it gets a plus sign.
    row("variance 0", "MonthlyBudget", R"({"vehicle_id":2,"variance":0})", "varianceDisplay", "+¥0.00");
    row("variance -350", "MonthlyBudget", R"({"vehicle_id":2,"variance":-350})", "varianceDisplay", "-¥350.00");
    // Status.
    row("no status is a draft", "MonthlyLedger", R"({"id":1,"vehicle_id":2})", "states", "draft");
    // An explicit null takes the same default as an absent key.
    row("null status is a draft", "MonthlyLedger", R"({"id":1,"vehicle_id":2,"status":null})", "states", "draft");
    // Matching is case-sensitive, and a status that is present but unknown does not fall back to
    // draft: all three predicates answer false.
    row("Approved is no state", "MonthlyLedger", R"({"id":1,"vehicle_id":2,"status":"Approved"})", "states", "none");
    row("approved", "MonthlyLedger", R"({"id":1,"vehicle_id":2,"status":"approved"})", "states", "approved");
    // An empty object is a valid trend month, and its status gets the same default as a ledger's.
    row("trend month without status", "TrendMonthData", R"({})", "status", "draft");
    // The two flags never fail.
    row("hasKpi number 1", "LedgerSummary", R"({"hasKpi":1})", "hasKpi", "true");
    // hasKpi takes either a real true or the number 1. The rows after it show that the text "1"
    // and the number 2 read as false rather than failing the record.
    row("hasKpi true", "LedgerSummary", R"({"hasKpi":true})", "hasKpi", "true");
    row("hasKpi text 1", "LedgerSummary", R"({"hasKpi":"1"})", "hasKpi", "false");
    row("hasKpi 0", "LedgerSummary", R"({"hasKpi":0})", "hasKpi", "false");
    row("hasKpi 2", "LedgerSummary", R"({"hasKpi":2})", "hasKpi", "false");
    row("hasKpi absent", "LedgerSummary", R"({})", "hasKpi", "false");
    // This flag is stricter than hasKpi: the number 1 is not accepted, and just a JSON true sets
    // it. Sharing one reader between the two flags would break one of these rows.
    row("rising alert number 1", "VehicleTrend", R"({"alerts":{"has_rising_alert":1}})", "alert", "false");
    row("rising alert text", "VehicleTrend", R"({"alerts":{"has_rising_alert":"true"}})", "alert", "false");
    row("rising alert true", "VehicleTrend", R"({"alerts":{"has_rising_alert":true}})", "alert", "true");
    // A null alerts object leaves the flag at false.
    row("alerts null", "VehicleTrend", R"({"alerts":null})", "alert", "false");
    // The leniency belongs to the flag, not to the object around it: a list in place of alerts
    // fails the whole trend.
    row("alerts a list", "VehicleTrend", R"({"alerts":[]})", "alert", "失败");
    // Rank.
    row("rank 1", "KpiScore", R"({"id":1,"vehicle_id":2,"rank":1})", "rankDisplay", "🥇");
    // Medals cover ranks 1 to 3; the rows below show 4, 0 and -1 falling through to the plain
    // number.
    row("rank 2", "KpiScore", R"({"id":1,"vehicle_id":2,"rank":2})", "rankDisplay", "🥈");
    row("rank 3", "KpiScore", R"({"id":1,"vehicle_id":2,"rank":3})", "rankDisplay", "🥉");
    row("rank 4", "KpiScore", R"({"id":1,"vehicle_id":2,"rank":4})", "rankDisplay", "4");
    row("rank 0", "KpiScore", R"({"id":1,"vehicle_id":2,"rank":0})", "rankDisplay", "0");
    row("rank -1", "KpiScore", R"({"id":1,"vehicle_id":2,"rank":-1})", "rankDisplay", "-1");
    // The fraction is cut before the medal is chosen, so 1.7 gives the medal of rank 1 rather than
    // the text "1.7".
    row("rank 1.7 is rank 1", "KpiScore", R"({"id":1,"vehicle_id":2,"rank":1.7})", "rankDisplay", "🥇");
    // Month label.
    row("2024-3", "TrendMonthData", R"({"year_month":"2024-3"})", "monthLabel", "3月");
    // The month goes through a number, which drops the leading zero: "03" and "3" give the same
    // label.
    row("2024-03", "TrendMonthData", R"({"year_month":"2024-03"})", "monthLabel", "3月");
    row("2024-12", "TrendMonthData", R"({"year_month":"2024-12"})", "monthLabel", "12月");
    // Text that is not a four-digit year and a numeric month comes back unchanged. The following
    // rows cover a missing month, a third part, a short year and letters in place of the month.
    row("2024", "TrendMonthData", R"({"year_month":"2024"})", "monthLabel", "2024");
    row("2024-03-01", "TrendMonthData", R"({"year_month":"2024-03-01"})", "monthLabel", "2024-03-01");
    row("24-03", "TrendMonthData", R"({"year_month":"24-03"})", "monthLabel", "24-03");
    row("2024-ab", "TrendMonthData", R"({"year_month":"2024-ab"})", "monthLabel", "2024-ab");
    // Vehicle labels.
    row("plate and type", "MonthlyLedger", R"({"id":1,"vehicle_id":2,"plate_number":"蒙K1","vehicle_type":"挖掘机"})",
        "vehicleDisplay", "蒙K1 (挖掘机)");
    // Without a type the label is the bare plate, with no empty brackets.
    row("plate without type", "KpiScore", R"({"id":1,"vehicle_id":2,"plate_number":"蒙K1"})", "vehicleDisplay", "蒙K1");
    // The plate decides: without it the label is the placeholder, even when the type is known.
    row("type without plate", "KpiScore", R"({"id":1,"vehicle_id":2,"vehicle_type":"挖掘机"})", "vehicleDisplay",
        "未知车辆");
    row("budget without plate", "MonthlyBudget", R"({"vehicle_id":2,"vehicle_type":"挖掘机"})", "vehicleDisplay",
        "未知车辆");
    // The trend label differs from the others: a missing type still leaves the brackets in place,
    // giving "蒙K1 ()". Merging the label methods would change this text.
    row("trend without type", "VehicleTrend", R"({"plate_number":"蒙K1"})", "vehicleDisplay", "蒙K1 ()");
    row("trend with type", "VehicleTrend", R"({"plate_number":"蒙K1","vehicle_type":"装载机"})", "vehicleDisplay",
        "蒙K1 (装载机)");
    // KPI keys outside the table.
    row("unknown kpi key", "KpiThreshold", R"({"kpi_key":"fuel"})", "label", "fuel|");
    // Required keys.
    row("ledger without id", "MonthlyLedger", R"({"vehicle_id":2})", "ids", "失败");
    // For a required key, null counts as absent.
    row("ledger with null id", "MonthlyLedger", R"({"id":null,"vehicle_id":2})", "ids", "失败");
    row("ledger without vehicle", "MonthlyLedger", R"({"id":1})", "ids", "失败");
    row("score without vehicle", "KpiScore", R"({"id":1})", "rankDisplay", "失败");
    row("score without id", "KpiScore", R"({"vehicle_id":2})", "rankDisplay", "失败");
    row("baseline without id", "BudgetBaseline", R"({"vehicle_id":2,"base_year":"2024"})", "baseYear", "失败");
    row("baseline without vehicle", "BudgetBaseline", R"({"id":1,"base_year":"2024"})", "baseYear", "失败");
    // A trend does not require its vehicle id and reads 0 without it, whereas ledgers, scores and
    // baselines fail.
    row("trend without vehicle is 0", "VehicleTrend", R"({"plate_number":"蒙K1"})", "vehicleId", "0");
    // For a monthly budget the record id is the optional one; the vehicle id is still required, as
    // the next row shows.
    row("budget without id is 0", "MonthlyBudget", R"({"vehicle_id":2})", "id", "0");
    // The first item is complete and the second has an id but no vehicle. The bad item is not
    // skipped: it fails the summary, so a caller cannot get a list that is silently too short.
    row("budget without vehicle fails the month", "MonthlyBudgetSummary",
        R"({"items":[{"vehicle_id":2},{"id":5,"variance":1}]})", "items", "失败");
    // An absent list is empty, yet the totals beside it are still read.
    row("budget month without items", "MonthlyBudgetSummary", R"({"total_budget":1200,"total_variance":-30})", "items",
        "0 items, 1200, -¥30.00");
    row("budget month items null", "MonthlyBudgetSummary", R"({"items":null})", "items", "0 items, 0, +¥0.00");
    // Integers: any number, cut toward zero; never a text.
    row("5.9 is 5", "MonthlyLedger", R"({"id":1.2,"vehicle_id":2,"work_days":5.9})", "workDays", "5");
    // Cutting goes toward zero, so -5.9 gives -5; rounding down would give -6.
    row("-5.9 is -5", "MonthlyLedger", R"({"id":1,"vehicle_id":2,"work_days":-5.9})", "workDays", "-5");
    // Ids follow the same rule as counts: 7.9 becomes 7 and 2.5 becomes 2.
    row("id 7.9 is 7", "MonthlyLedger", R"({"id":7.9,"vehicle_id":2.5})", "ids", "7/2");
    // A text holding digits is not converted, even though "12" would parse.
    row("text 12 fails", "MonthlyLedger", R"({"id":1,"vehicle_id":2,"work_days":"12"})", "workDays", "失败");
    row("text id fails", "MonthlyLedger", R"({"id":"1","vehicle_id":2})", "ids", "失败");
    row("count 3.99", "YearlyBudgetSummary", R"({"vehicle_count":3.99})", "vehicleCount", "3");
    // A nullable id is cut like the others when present; the next row shows null staying empty
    // rather than becoming 0.
    row("nullable id read", "MonthlyLedger", R"({"id":1,"vehicle_id":2,"submitted_by":5.5})", "submittedBy", "5");
    row("nullable id null", "MonthlyLedger", R"({"id":1,"vehicle_id":2,"submitted_by":null})", "submittedBy", "null");
    row("approved count text fails", "LedgerSummary", R"({"approvedLedgers":"3"})", "approvedLedgers", "失败");
    // Wrong types anywhere fail the record.
    row("real as text fails", "MonthlyLedger", R"({"id":1,"vehicle_id":2,"profit":"12.5"})", "profitDisplay", "失败");
    // The reverse direction is closed too: a number is not turned into text for a string key.
    row("plate as number fails", "KpiScore", R"({"id":1,"vehicle_id":2,"plate_number":101})", "vehicleDisplay", "失败");
    // The value under an unknown key is not checked either, so a list of mixed types does no harm.
    row("unknown keys ignored", "MonthlyLedger", R"({"id":1,"vehicle_id":2,"extra":[1,"x"]})", "ids", "1/2");
    // Being optional excuses a missing or null base year, not one of the wrong type: the number
    // 2024 fails while the text "2024" is read.
    row("base year number fails", "MonthlyBudget", R"({"vehicle_id":2,"base_year":2024})", "baseYear", "失败");
    row("base year text", "MonthlyBudget", R"({"vehicle_id":2,"base_year":"2024"})", "baseYear", "2024");
    row("baseline base year number fails", "BudgetBaseline", R"({"id":1,"vehicle_id":2,"base_year":2024})", "baseYear",
        "失败");
    // Nested lists: null is empty, one bad element fails it all.
    row("penalty lines", "KpiScore", R"({"id":1,"vehicle_id":2,"penalties":[{"kpi":"repair_rate","amount":3}],"rewards":null})",
        "lines", "1/0");
    // The first line is fine without an amount; the bare 3 after it fails the whole score.
    row("penalty line not an object", "KpiScore", R"({"id":1,"vehicle_id":2,"penalties":[{"kpi":"x"},3]})", "lines",
        "失败");
    // The bad line sits under rewards, so this row shows that the reward list is checked as
    // strictly as the penalties.
    row("penalty line with a text amount", "KpiScore", R"({"id":1,"vehicle_id":2,"rewards":[{"amount":"3"}]})", "lines",
        "失败");
    // An empty object is not taken for an empty list; null is the accepted way to say there are
    // none.
    row("penalties an object", "KpiScore", R"({"id":1,"vehicle_id":2,"penalties":{}})", "lines", "失败");
    row("trend months", "VehicleTrend", R"({"data":[{"year_month":"2024-01"},{"year_month":"2024-02"}]})", "months",
        "2");
    // The failure starts two levels down, in a month's fuel cost, and still reaches the trend as a
    // whole.
    row("one bad trend month", "VehicleTrend", R"({"data":[{"year_month":"2024-01"},{"fuel_cost":"3"}]})", "months",
        "失败");
    // Changes: null is not 0.
    row("change absent is null", "TrendMonthData", R"({"year_month":"2024-01"})", "fuelCostChange", "null");
    row("change null is null", "TrendMonthData", R"({"fuel_cost_change":null})", "fuelCostChange", "null");
    // A present 0 must survive as 0; testing the value instead of its presence would turn it into
    // "null" here.
    row("change 0 stays 0", "TrendMonthData", R"({"fuel_cost_change":0})", "fuelCostChange", "0");
    row("change as text fails", "TrendMonthData", R"({"fuel_cost_change":"0"})", "fuelCostChange", "失败");
    // Increase rate.
    row("rate absent", "BudgetVehicleConfig", R"({"vehicle_type":"挖掘机"})", "rate", "0.05");
    // Null takes the default of 0.05 just as a missing key does, while the next row keeps an
    // explicit 0 as a valid rate.
    row("rate null", "BudgetVehicleConfig", R"({"vehicle_type":"挖掘机","annual_increase_rate":null})", "rate", "0.05");
    row("rate 0 stays 0", "BudgetVehicleConfig", R"({"vehicle_type":"挖掘机","annual_increase_rate":0})", "rate", "0");
    row("rate 0.08", "BudgetVehicleConfig", R"({"annual_increase_rate":0.08})", "rate", "0.08");
    // The default does not cover a wrong type: the text "0.08" fails instead of falling back to
    // 0.05.
    row("rate as text fails", "BudgetVehicleConfig", R"({"annual_increase_rate":"0.08"})", "rate", "失败");
    // Not an object at all.
    row("ledger is a list", "MonthlyLedger", R"([{"id":1,"vehicle_id":2}])", "ids", "失败");
}

// Runs once per row. QFETCH finds a column by the variable's name, so these names must match those
// given to addColumn.
void LedgerRecordsTest::reads()
{
    QFETCH(QString, record);
    QFETCH(QByteArray, json);
    QFETCH(QString, what);
    QFETCH(QString, expected);
    QCOMPARE(ledgerProbe(record, json, what), expected);
}

// Holds the expected label and description for six known keys, then two keys outside the table.
void LedgerRecordsTest::kpiTexts_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("desc");
    // Written with escapes where a look-alike would pass unnoticed: ÷ U+00F7, × U+00D7,
    // （） U+FF08/U+FF09 and the minus sign U+2212.
    QTest::newRow("fuel_cost_per_unit") << "fuel_cost_per_unit" << QString::fromUtf8("燃油成本")
                                        << QString::fromUtf8("月燃油费\u00f7出勤天数\uff08元/天\uff09，越低越好");
    QTest::newRow("repair_rate") << "repair_rate" << QString::fromUtf8("维修费率")
                                 << QString::fromUtf8("月维修费\u00f7车辆资产净值\uff08%\uff09，越低越好");
    QTest::newRow("utilization_rate") << "utilization_rate" << QString::fromUtf8("利用率")
                                      << QString::fromUtf8("出勤天数\u00f726天制度台班\uff08%\uff09，越高越好");
    QTest::newRow("unit_cost") << "unit_cost" << QString::fromUtf8("单位成本")
                               << QString::fromUtf8("月总成本\u00f7月总工时\uff08元/h\uff09，越低越好");
    QTest::newRow("availability_rate") << "availability_rate" << QString::fromUtf8("完好率")
                                       << QString::fromUtf8("(26天\u2212维修天数)\u00f726天\uff08%\uff09，越高越好");
    QTest::newRow("safety_score") << "safety_score" << QString::fromUtf8("安全得分")
                                  << QString::fromUtf8("100\u2212事故次数\u00d710，越高越好");
    // An empty key yields an empty label, since an unknown key is its own label.
    QTest::newRow("empty key") << "" << "" << "";
    // Keys match by exact case, so this one is unknown: it comes back as its own label, with no
    // description.
    QTest::newRow("case matters") << "Repair_Rate" << "Repair_Rate" << "";
}

// Sets the key directly, without JSON, and asks for the label both through the record and through
// the static labelOfKpi. The two must agree, or the same key would be named differently depending
// on the caller.
void LedgerRecordsTest::kpiTexts()
{
    QFETCH(QString, key);
    QFETCH(QString, label);
    QFETCH(QString, desc);
    KpiThreshold t;
    t.kpiKey = key;
    QCOMPARE(t.kpiLabel(), label);
    QCOMPARE(t.kpiDesc(), desc);
    QCOMPARE(KpiThreshold::labelOfKpi(key), label);
}

// The input has ten keys in the reverse of the written order, and the output must have eight in a
// fixed order. The id and updated_at are read but not sent back.
void LedgerRecordsTest::thresholdWritesEightKeysAsReals()
{
    const KpiThreshold t = KpiThreshold::fromJson(jr::parse(
        R"({"updated_at":"2025-01-05 09:00:00","penalty_points":2,"reward_points":1,"reward_amount":0,
            "penalty_amount":50.5,"lower_limit":70,"upper_limit":90,"kpi_key":"utilization_rate",
            "vehicle_type":"__all__","id":9})"));
    // Whole-number inputs such as 90 must be written as 90.0, which is why the comparison is made
    // on text.
    QCOMPARE(ledgerDump(t.toJson()),
             QString(R"({"vehicle_type":"__all__","kpi_key":"utilization_rate","upper_limit":90.0,"lower_limit":70.0,)"
                     R"("penalty_amount":50.5,"reward_amount":0.0,"reward_points":1.0,"penalty_points":2.0})"));
    // An edited copy writes the new line and reads back the same but for the time.
    KpiThreshold edited = t;
    // Changes one member of the copy, so the round trip below carries a value that differs from
    // the first read.
    edited.upperLimit = 95;
    // Reading succeeds although toJson leaves out the id, so a threshold does not need one.
    KpiThreshold back = KpiThreshold::fromJson(edited.toJson());
    QCOMPARE(back.upperLimit, 95.0);
    // The time is not written, so it is lost in the round trip. It is put back to let the equality
    // check below judge the remaining members.
    back.updatedAt = t.updatedAt;
    QVERIFY(back == edited);
}

// The same rule in a smaller record: updated_at is read but not written, and the rate 1 goes out
// as 1.0.
void LedgerRecordsTest::budgetConfigWritesTwoKeys()
{
    const BudgetVehicleConfig c = BudgetVehicleConfig::fromJson(
        jr::parse(R"({"updated_at":"2025-01-05","annual_increase_rate":1,"vehicle_type":"挖掘机"})"));
    QCOMPARE(ledgerDump(c.toJson()), QString::fromUtf8(R"({"vehicle_type":"挖掘机","annual_increase_rate":1.0})"));
    // A default-constructed config already carries the rate 0.05, the same default that reading
    // applies to an absent key.
    QCOMPARE(ledgerDump(BudgetVehicleConfig().toJson()), QString(R"({"vehicle_type":"","annual_increase_rate":0.05})"));
}

// Numbers within a record are distinct, so two swapped keys give two wrong values instead of
// cancelling out.
void LedgerRecordsTest::fullRecordReadsEveryKey()
{
    // Every key lands in its own member (a copied line reading the wrong key shows here).
    const MonthlyLedger l = MonthlyLedger::fromJson(jr::parse(
        R"({"id":1,"vehicle_id":2,"year_month":"2025-03","fuel_cost":3,"repair_cost":4,"parts_cost":5,"work_days":6,
            "total_hours":7,"mileage":8,"hourly_fuel_consumption":9,"km_fuel_consumption":10,"total_cost":11,
            "revenue":12,"profit":13,"status":"submitted","submitted_by":14,"approved_by":15,"plate_number":"P",
            "vehicle_type":"T","created_at":"c","updated_at":"u"})"));
    // Integers are cast because braces do not allow narrowing to double. The outer parentheses
    // keep the commas inside the braces from splitting the macro's arguments. Dereferencing the
    // optional ids relies on both keys being present in the JSON above.
    QCOMPARE((QList<double>{l.fuelCost, l.repairCost, l.partsCost, double(l.workDays), l.totalHours, l.mileage,
                            l.hourlyFuelConsumption, l.kmFuelConsumption, l.totalCost, l.revenue, l.profit,
                            double(*l.submittedBy), double(*l.approvedBy)}),
             (QList<double>{3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    QCOMPARE((QStringList{l.yearMonth, l.status, *l.plateNumber, *l.vehicleType, l.createdAt, l.updatedAt}),
             (QStringList{"2025-03", "submitted", "P", "T", "c", "u"}));

    const KpiScore k = KpiScore::fromJson(jr::parse(
        R"({"id":1,"vehicle_id":2,"year_month":"m","fuel_cost_per_unit":3,"repair_rate":4,"utilization_rate":5,
            "unit_cost":6,"availability_rate":7,"safety_score":8,"total_score":9,"rank":10,"plate_number":"P",
            "vehicle_type":"T","model":"M","fuel_cost":11,"repair_cost":12,"parts_cost":13,"total_cost":14,
            "work_days":15,"total_hours":16,"total_penalty":17,"total_reward":18,"total_points":19,
            "penalties":[{"kpi":"repair_rate","value":20,"threshold":21,"amount":22,"reason":"R"}]})"));
    // The values run on from 3 to 22 through the nested penalty line, so a mix-up between a
    // score's own amounts and those of its line shows as well. Indexing penalties[0] needs the one
    // line given above.
    QCOMPARE((QList<double>{k.fuelCostPerUnit, k.repairRate, k.utilizationRate, k.unitCost, k.availabilityRate,
                            k.safetyScore, k.totalScore, double(k.rank), k.fuelCost, k.repairCost, k.partsCost,
                            k.totalCost, double(k.workDays), k.totalHours, k.totalPenalty, k.totalReward,
                            k.totalPoints, k.penalties[0].value, k.penalties[0].threshold, k.penalties[0].amount}),
             (QList<double>{3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}));
    QCOMPARE((QStringList{k.yearMonth, *k.model, k.penalties[0].kpi, k.penalties[0].reason}),
             (QStringList{"m", "M", "repair_rate", "R"}));

    // Each change has an amount and a percentage with neighbouring names; consecutive numbers such
    // as 11 and 12 tell them apart.
    const TrendMonthData m = TrendMonthData::fromJson(jr::parse(
        R"({"fuel_cost":1,"repair_cost":2,"parts_cost":3,"total_cost":4,"hourly_fuel_consumption":5,
            "km_fuel_consumption":6,"work_days":7,"total_hours":8,"revenue":9,"profit":10,"fuel_cost_change":11,
            "fuel_cost_change_pct":12,"repair_cost_change":13,"repair_cost_change_pct":14,"parts_cost_change":15,
            "parts_cost_change_pct":16,"total_cost_change":17,"total_cost_change_pct":18,"profit_change":19,
            "profit_change_pct":20,"repair_rising_consecutive":21})"));
    // The eight change figures are optional and are dereferenced unchecked, so a key dropped from
    // the JSON above must be dropped here too.
    QCOMPARE((QList<double>{m.fuelCost, m.repairCost, m.partsCost, m.totalCost, m.hourlyFuelConsumption,
                            m.kmFuelConsumption, double(m.workDays), m.totalHours, m.revenue, m.profit,
                            *m.fuelCostChange, *m.fuelCostChangePct, *m.repairCostChange, *m.repairCostChangePct,
                            *m.partsCostChange, *m.partsCostChangePct, *m.totalCostChange, *m.totalCostChangePct,
                            *m.profitChange, *m.profitChangePct, double(m.repairRisingConsecutive)}),
             (QList<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}));

    const VehicleTrend t = VehicleTrend::fromJson(jr::parse(
        R"({"vehicle_id":3,"plate_number":"P","vehicle_type":"T","model":"M","alerts":{"has_rising_alert":true,
            "max_repair_rising_consecutive":4,"avg_hourly_fuel_consumption":5,"avg_monthly_repair_cost":6,
            "total_repair_cost":7}})"));
    // The first number comes from the trend itself and the rest from the nested alerts object.
    QCOMPARE((QList<double>{double(t.vehicleId), double(t.alerts.maxRepairRisingConsecutive),
                            t.alerts.avgHourlyFuelConsumption, t.alerts.avgMonthlyRepairCost, t.alerts.totalRepairCost}),
             (QList<double>{3, 4, 5, 6, 7}));
    QCOMPARE(t.model, QString("M"));

    // The extra fuel_cost of 99 is a decoy: the summary must take fuelCost, so the first value has
    // to stay 1.
    const LedgerSummary s = LedgerSummary::fromJson(jr::parse(
        R"({"month":"2025-03","fuelCost":1,"partsCost":2,"repairCost":3,"totalCost":4,"totalRevenue":5,
            "totalProfit":6,"approvedLedgers":7,"fuel_cost":99})"));
    QCOMPARE((QList<double>{s.fuelCost, s.partsCost, s.repairCost, s.totalCost, s.totalRevenue, s.totalProfit,
                            double(s.approvedLedgers)}),
             (QList<double>{1, 2, 3, 4, 5, 6, 7}));

    // The purchase year is written as 2019.0 to show that a real without a fraction fills an
    // integer member.
    const MonthlyBudget b = MonthlyBudget::fromJson(jr::parse(
        R"({"id":1,"vehicle_id":2,"year_month":"m","budget_amount":3,"actual_amount":4,"variance":5,
            "plate_number":"P","vehicle_type":"T","base_year":"2024","total_annual_cost":6,"base_monthly":7,
            "purchase_year":2019.0,"vehicle_age":8,"annual_increase_rate":0.09,"status":"S"})"));
    QCOMPARE((QList<double>{b.budgetAmount, b.actualAmount, b.variance, *b.totalAnnualCost, *b.baseMonthly,
                            double(*b.purchaseYear), double(*b.vehicleAge), *b.annualIncreaseRate}),
             (QList<double>{3, 4, 5, 6, 7, 2019, 8, 0.09}));
    QCOMPARE(*b.status, QString("S"));
    // With just the required vehicle id, these optional members stay empty instead of becoming 0
    // or "". In particular, the 0.05 default of a vehicle config does not apply to the rate of a
    // monthly budget.
    const MonthlyBudget bare = MonthlyBudget::fromJson(jr::parse(R"({"vehicle_id":2})"));
    QVERIFY(!bare.annualIncreaseRate && !bare.vehicleAge && !bare.baseYear && !bare.status);

    const BudgetBaseline base = BudgetBaseline::fromJson(jr::parse(
        R"({"id":1,"vehicle_id":2,"base_year":"2024","total_annual_cost":3,"plate_number":"P","vehicle_type":"T",
            "purchase_date":"2019-05-01","asset_value":4})"));
    // The asset value is optional and the annual cost is not, hence the single dereference.
    QCOMPARE((QList<double>{base.totalAnnualCost, *base.assetValue}), (QList<double>{3, 4}));
    QCOMPARE(*base.purchaseDate, QString("2019-05-01"));

    const YearlyBudgetSummary y = YearlyBudgetSummary::fromJson(
        jr::parse(R"({"year_month":"2025-01","total_budget":1,"total_actual":2,"total_variance":3,"vehicle_count":4})"));
    // The vehicle count is an integer between reals, cast for the same braces rule as above.
    QCOMPARE((QList<double>{y.totalBudget, y.totalActual, y.totalVariance, double(y.vehicleCount)}),
             (QList<double>{1, 2, 3, 4}));
}

// The .moc include after it is needed because the Q_OBJECT class is defined in a .cpp file;
// without it the class's meta-object code is not compiled in and linking fails.
VARDELO_TEST_MAIN(LedgerRecordsTest)
#include "ledger_records_test.moc"
