/*
 * Keeps one month of costs, hours and revenue per vehicle in memory and derives trends, KPI
 * scores, rankings and budgets from it. makeLedgerDemo loads ledger.json, works out the figures
 * the file asks for, registers the HTTP routes and returns the feature; the routes, the dashboard
 * source and the feature share one Data object. Ledgers come first: scores and budgets are
 * snapshots computed from the ledgers of a month and stay as they are until that month is
 * calculated again. Ledger names are looked up at reading time, so a vehicle missing from the
 * core's list can still have a ledger.
 */
#include "demo_ledger.h"

#include "demo_core.h"

#include <QDate>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

using namespace demo;

// Months are kept as yyyy-MM text, both inside the rows and as map keys, so comparing the text
// also orders them by time. The maps hold ledgers and baselines by id; finding those of a vehicle
// or month means a scan.
struct DemoLedger::Data {
    // Not owned. It has to be set before the first vehicle lookup or budget calculation, as both
    // go through it without a null check.
    DemoCore* core = nullptr;
    DJson vehicleFigures = DJson::array(); // purchase year, asset value, repair days
    // A std::map leaves its elements in place when others are inserted, so the pointers that
    // ledgersOf hands out outlive the adding of ledgers, though not the erasing of the one they
    // point to.
    std::map<qint64, DJson> ledgers;       // id -> one vehicle's month
    // A month that has not been scored has no entry at all. The summary's hasKpi and the choice of
    // the latest month depend on this, so lookups must use find or count rather than create an
    // empty entry.
    std::map<QString, DJson> kpi;          // month -> scores, best first
    DJson trend = DJson::array();          // per vehicle: twelve values per figure
    DJson thresholds = DJson::array();
    DJson configs = DJson::array();
    std::map<qint64, DJson> baselines; // id -> baseline
    // A month can be present with an empty list: it was calculated, but no vehicle had a usable
    // baseline.
    std::map<QString, DJson> budgets;  // month -> items
    // Kept above the ids in the ledgers map, so that a generated ledger cannot overwrite a loaded
    // one; nextBaselineId does the same for baselines.
    qint64 nextLedgerId = 1;
    qint64 nextBaselineId = 1;

    // Null for an id the core does not list, which is normal for leased vehicles, so callers must
    // check. The pointer leads into the core's own list and holds only as long as that list is
    // left unchanged.
    const DJson* vehicle(qint64 id) const
    {
        for (const DJson& v : core->vehicles())
            if (integer(v, "id") == id)
                return &v;
        return nullptr;
    }
    // The ledger's own facts about a vehicle, kept apart from the core's vehicle list: a vehicle
    // can appear in one and not in the other. Null if it has none.
    const DJson* figures(qint64 vehicleId) const
    {
        for (const DJson& f : vehicleFigures)
            if (integer(f, "vehicle_id") == vehicleId)
                return &f;
        return nullptr;
    }
    // The month must match the stored text exactly; an unknown or empty month gives an empty list.
    // The pointers lead into the ledgers map, not to copies.
    QList<const DJson*> ledgersOf(const QString& month) const
    {
        QList<const DJson*> out;
        for (const auto& [id, l] : ledgers)
            if (text(l, "year_month") == month)
                out << &l;
        // The map runs in id order, which depends on when a ledger was made. Sorting by vehicle
        // gives the pages and the scoring an order that does not change with it.
        std::sort(out.begin(), out.end(),
                  [](const DJson* a, const DJson* b) { return integer(*a, "vehicle_id") < integer(*b, "vehicle_id"); });
        return out;
    }
};

namespace {

using LedgerData = DemoLedger::Data;

// A missing key, a null and a number written as text all read as 0, so sums over incomplete rows
// go on without an exception. Callers that must tell missing from zero have to look at the key
// themselves.
double ledgerDemoReal(const DJson& j, const char* key)
{
    const auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<double>() : 0.0;
}

// Scales, rounds half away from zero and scales back: 2.346 with two decimals becomes 234.6, then
// 235, then 2.35. Amounts use two decimals, the percentages and scores of the KPI one.
double ledgerDemoRound(double v, int decimals = 2)
{
    const double f = std::pow(10.0, decimals);
    return std::round(v * f) / f;
}

// Checks a month by parsing its first day. 2025-04 comes back unchanged, while 2025-13 and 2025-4
// give an empty string, which callers treat as a bad request or bad data.
QString ledgerDemoMonth(const QString& text)
{
    const QDate d = QDate::fromString(text + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM")) : QString();
}

// The ledger's derived figures, as the server fills them in.
void ledgerDemoComplete(DJson& l)
{
    // The six input figures must be in place before this runs, as total, profit and fuel use are
    // overwritten from them. Fuel 7600, repair 400, parts 150, revenue 20000 and 100 hours give a
    // total of 8150, a profit of 11850 and 7600 / 7.6 / 100 = 10 litres an hour.
    const double total = ledgerDemoReal(l, "fuel_cost") + ledgerDemoReal(l, "repair_cost")
                         + ledgerDemoReal(l, "parts_cost");
    // Zero hours would divide by zero below; such a month gets a fuel use of 0.
    const double hours = ledgerDemoReal(l, "total_hours");
    l["total_cost"] = ledgerDemoRound(total);
    l["profit"] = ledgerDemoRound(ledgerDemoReal(l, "revenue") - total);
    // Litres at an invented 7.6 yuan a litre.
    l["hourly_fuel_consumption"] = hours > 0 ? ledgerDemoRound(ledgerDemoReal(l, "fuel_cost") / 7.6 / hours) : 0.0;
    // Unlike the derived figures above, these two are filled in only where absent, so values given
    // in the data file are kept.
    if (!l.contains("mileage"))
        l["mileage"] = 0;
    if (!l.contains("km_fuel_consumption"))
        l["km_fuel_consumption"] = 0;
}

// Works on a copy, so the names never enter the stored ledger. A vehicle the core does not know
// gets null names rather than being left out.
DJson ledgerDemoShown(const LedgerData& s, const DJson& l)
{
    DJson out = l;
    const DJson* v = s.vehicle(integer(l, "vehicle_id"));
    out["plate_number"] = v ? DJson(utf8(text(*v, "plate_number"))) : DJson(nullptr);
    out["vehicle_type"] = v ? DJson(utf8(text(*v, "vehicle_type"))) : DJson(nullptr);
    return out;
}

// The figures that get a change and a percentage in the trend. The last two exist only after
// ledgerDemoComplete has run on the month.
const char* const kLedgerDemoFigures[] = {"fuel_cost", "repair_cost", "parts_cost", "total_cost", "profit"};

// Twelve months of `year` for one vehicle, with the changes against the month before and the
// runs of rising repair cost.
DJson ledgerDemoTrend(const LedgerData& s, const DJson& series, const QString& year)
{
    // The year only labels the months: the twelve values of the series are the same whichever year
    // is asked for.
    const qint64 vehicleId = integer(series, "vehicle_id");
    const DJson* v = s.vehicle(vehicleId);
    DJson months = DJson::array();
    qint64 run = 0, longest = 0;
    double repairTotal = 0, fuelPerHour = 0;
    for (int i = 0; i < 12; ++i) {
        DJson m = DJson::object();
        // The month is padded to two digits, so index 2 of 2025 becomes 2025-03, the same form the
        // ledgers use.
        m["year_month"] = utf8(QStringLiteral("%1-%2").arg(year).arg(i + 1, 2, 10, QLatin1Char('0')));
        // The at calls throw on a missing key or index; makeLedgerDemo has already checked that
        // these series hold twelve values.
        for (const char* key : {"fuel_cost", "repair_cost", "parts_cost", "work_days", "total_hours", "revenue"})
            m[key] = series.at(key).at(i);
        if (series.contains("km_fuel_consumption"))
            m["km_fuel_consumption"] = series.at("km_fuel_consumption").at(i);
        // Has to come before the changes are worked out, since they compare total_cost and profit
        // too.
        ledgerDemoComplete(m);
        m["status"] = "approved";
        // The first month has nothing before it in the series, so its changes are null, not 0,
        // which would read as unchanged.
        if (i == 0) {
            for (const char* key : kLedgerDemoFigures) {
                m[std::string(key) + "_change"] = nullptr;
                m[std::string(key) + "_change_pct"] = nullptr;
            }
        } else {
            // Refers to the last element of months, so it must not be used after the push_back at
            // the end of the turn, which may move the array.
            const DJson& prev = months.back();
            for (const char* key : kLedgerDemoFigures) {
                const double before = ledgerDemoReal(prev, key);
                const double change = ledgerDemoRound(ledgerDemoReal(m, key) - before);
                m[std::string(key) + "_change"] = change;
                // Dividing by the absolute value keeps the sign of the change when the earlier
                // figure is negative: a profit going from -200 to 100 changes by 300, which is
                // +150 percent. From 0 there is no percentage, so it is null.
                m[std::string(key) + "_change_pct"] =
                    before != 0 ? DJson(ledgerDemoRound(change / std::fabs(before) * 100)) : DJson(nullptr);
            }
            // Counts rises, not months: repair costs of 100, 200, 300 and 400 give runs of 0, 1, 2
            // and 3. An equal or lower cost sets the run back to 0.
            run = ledgerDemoReal(m, "repair_cost") > ledgerDemoReal(prev, "repair_cost") ? run + 1 : 0;
        }
        m["repair_rising_consecutive"] = run;
        longest = std::max(longest, run);
        repairTotal += ledgerDemoReal(m, "repair_cost");
        fuelPerHour += ledgerDemoReal(m, "hourly_fuel_consumption");
        months.push_back(std::move(m));
    }
    DJson out = DJson::object();
    out["vehicle_id"] = vehicleId;
    // A leased vehicle is in the ledger only: its series names it.
    const DJson& named = v ? *v : series;
    out["plate_number"] = utf8(text(named, "plate_number"));
    out["vehicle_type"] = utf8(text(named, "vehicle_type"));
    out["model"] = utf8(text(named, "model"));
    // The alert needs three rises in a row, that is four months of growing cost. It looks at the
    // longest run of the year, so it stays on even if costs fell afterwards. The averages divide
    // by twelve, counting months without any cost.
    out["alerts"] = DJson{{"has_rising_alert", longest >= 3},
                          {"max_repair_rising_consecutive", longest},
                          {"avg_hourly_fuel_consumption", ledgerDemoRound(fuelPerHour / 12)},
                          {"avg_monthly_repair_cost", ledgerDemoRound(repairTotal / 12)},
                          {"total_repair_cost", ledgerDemoRound(repairTotal)}};
    out["data"] = std::move(months);
    return out;
}

// Decides which way the limits of a threshold are read. A KPI not named here counts as a cost,
// where less is better, so a new score of the other kind must be added.
bool ledgerDemoHigherIsBetter(const QString& kpi)
{
    return kpi == u"utilization_rate" || kpi == u"availability_rate" || kpi == u"safety_score";
}

// A threshold for the vehicle's own type wins wherever it stands in the list; the one for __all__
// is only remembered until the search ends. Null means the KPI has no line, and it then brings
// neither points nor penalties.
const DJson* ledgerDemoThreshold(const LedgerData& s, const QString& vehicleType, const QString& kpi)
{
    const DJson* global = nullptr;
    for (const DJson& t : s.thresholds) {
        if (text(t, "kpi_key") != kpi)
            continue;
        if (text(t, "vehicle_type") == vehicleType)
            return &t;
        if (text(t, "vehicle_type") == u"__all__")
            global = &t;
    }
    return global;
}

// The points of one score against the thresholds: a reward line per KPI at its excellent line,
// a penalty line per KPI past its pass line.
void ledgerDemoAwardPoints(const LedgerData& s, DJson& k, const QString& vehicleType)
{
    DJson penalties = DJson::array(), rewards = DJson::array();
    double penalty = 0, reward = 0;
    // These keys must already be in the score, because a missing one is read as 0 and judged like
    // a real value.
    for (const char* kpi : {"fuel_cost_per_unit", "repair_rate", "utilization_rate", "unit_cost", "availability_rate",
                            "safety_score"}) {
        const DJson* t = ledgerDemoThreshold(s, vehicleType, QLatin1String(kpi));
        if (!t)
            continue;
        const double value = ledgerDemoReal(k, kpi);
        // The upper limit is the excellent line and the lower limit the pass line, whatever their
        // size. For a cost KPI the upper limit is therefore the smaller number: with 2 and 5 for
        // repair_rate, 1.5 earns the reward, 3 changes nothing and 6 brings the penalty.
        const double upper = ledgerDemoReal(*t, "upper_limit");
        const double lower = ledgerDemoReal(*t, "lower_limit");
        const bool higher = ledgerDemoHigherIsBetter(QLatin1String(kpi));
        // Reaching the excellent line exactly is enough for the reward, and a value exactly on the
        // pass line is not penalised. The else makes sure that one KPI cannot give both.
        if (higher ? value >= upper : value <= upper) {
            const double points = ledgerDemoReal(*t, "reward_points");
            reward += points;
            rewards.push_back(DJson{{"kpi", kpi}, {"value", value}, {"threshold", upper}, {"amount", points},
                                    {"reason", "达到优秀线"}});
        } else if (higher ? value < lower : value > lower) {
            const double points = ledgerDemoReal(*t, "penalty_points");
            penalty += points;
            penalties.push_back(DJson{{"kpi", kpi}, {"value", value}, {"threshold", lower}, {"amount", points},
                                      {"reason", "未达合格线"}});
        }
    }
    k["total_penalty"] = penalty;
    k["total_reward"] = reward;
    k["total_points"] = reward - penalty;
    k["penalties"] = std::move(penalties);
    k["rewards"] = std::move(rewards);
}

// Best first, ranked from 1.
void ledgerDemoRank(DJson& scores)
{
    // The sort is stable, so equal scores keep the order they came in, which is by vehicle after a
    // calculation. Ties still get ranks of their own: 90, 85.5 and 85.5 become 1, 2 and 3.
    std::stable_sort(scores.begin(), scores.end(), [](const DJson& a, const DJson& b) {
        return ledgerDemoReal(a, "total_score") > ledgerDemoReal(b, "total_score");
    });
    qint64 rank = 0;
    for (DJson& k : scores)
        k["rank"] = ++rank;
}

// Scores every ledger of the month against the thresholds and ranks them; false without ledgers.
bool ledgerDemoCalculateKpi(LedgerData& s, const QString& month)
{
    // On false nothing has been written, so scores the month may already have are kept.
    const QList<const DJson*> ledgers = s.ledgersOf(month);
    if (ledgers.isEmpty())
        return false;
    DJson scores = DJson::array();
    for (const DJson* l : ledgers) {
        const qint64 vehicleId = integer(*l, "vehicle_id");
        const DJson* f = s.figures(vehicleId);
        const DJson* v = s.vehicle(vehicleId);
        const double days = ledgerDemoReal(*l, "work_days");
        const double hours = ledgerDemoReal(*l, "total_hours");
        // Without figures the asset value and repair days are 0, which makes the repair rate 0 and
        // the availability 100.
        const double asset = f ? ledgerDemoReal(*f, "asset_value") : 0.0;
        const double repairDays = f ? ledgerDemoReal(*f, "repair_days") : 0.0;
        DJson k = DJson::object();
        // Derived from the ledger's id, so calculating a month again gives its scores the same
        // ids.
        k["id"] = qint64(integer(*l, "id") * 10);
        k["vehicle_id"] = vehicleId;
        k["year_month"] = utf8(month);
        // The divisions by days, asset value and hours are guarded and give 0 when there is
        // nothing to divide by.
        k["fuel_cost_per_unit"] = days > 0 ? ledgerDemoRound(ledgerDemoReal(*l, "fuel_cost") / days) : 0.0;
        k["repair_rate"] = asset > 0 ? ledgerDemoRound(ledgerDemoReal(*l, "repair_cost") / asset * 100) : 0.0;
        // A month counts as 26 working days here and in the availability. Work on more days is not
        // capped: 27 days give 103.8.
        k["utilization_rate"] = ledgerDemoRound(days / 26 * 100, 1);
        k["unit_cost"] = hours > 0 ? ledgerDemoRound(ledgerDemoReal(*l, "total_cost") / hours) : 0.0;
        k["availability_rate"] = ledgerDemoRound((26 - repairDays) / 26 * 100, 1);
        k["safety_score"] = 100.0;
        // Weights of 0.3, 0.3, 0.2 and 0.2. With 22 work days, 2 repair days and a repair rate of
        // 1.5 this is 84.6 * 0.3 + 92.3 * 0.3 + 20 + 70 * 0.2 = 87.07, stored as 87.1. The max
        // keeps the repair part from going negative once the rate passes 5.
        const double score = ledgerDemoReal(k, "utilization_rate") * 0.3 + ledgerDemoReal(k, "availability_rate") * 0.3
                             + 100 * 0.2 + std::max(0.0, 100 - ledgerDemoReal(k, "repair_rate") * 20) * 0.2;
        k["total_score"] = ledgerDemoRound(score, 1);
        // A placeholder that holds the key until ledgerDemoRank knows the order.
        k["rank"] = 0;
        k["plate_number"] = utf8(v ? text(*v, "plate_number") : QString());
        k["vehicle_type"] = utf8(v ? text(*v, "vehicle_type") : QString());
        k["model"] = utf8(v ? text(*v, "model") : QString());
        for (const char* key : {"fuel_cost", "repair_cost", "parts_cost", "total_cost", "work_days", "total_hours"})
            k[key] = l->at(key);
        // Must follow the KPI values above. The points do not enter total_score, so they have no
        // effect on the rank. Without a known vehicle the type is empty.
        ledgerDemoAwardPoints(s, k, v ? text(*v, "vehicle_type") : QString());
        scores.push_back(std::move(k));
    }
    ledgerDemoRank(scores);
    s.kpi[month] = std::move(scores);
    return true;
}

// The yearly growth as a fraction, 0.05 meaning 5 percent. A vehicle type without a configuration
// grows by that default.
double ledgerDemoRate(const LedgerData& s, const QString& vehicleType)
{
    for (const DJson& c : s.configs)
        if (text(c, "vehicle_type") == vehicleType)
            return ledgerDemoReal(c, "annual_increase_rate");
    return 0.05;
}

// The budget of every vehicle with a baseline from before the month's year: the baseline's
// monthly share grown by the type's rate for each year since, against the month's repair and
// parts cost.
void ledgerDemoCalculateBudget(LedgerData& s, const QString& month)
{
    const int year = month.left(4).toInt();
    DJson items = DJson::array();
    for (const DJson& v : s.core->vehicles()) {
        const qint64 vehicleId = integer(v, "id");
        const DJson* base = nullptr;
        // Picks the latest baseline year that is still before the month's year. With baselines of
        // 2022 and 2024, a month in 2024 uses 2022 and a month in 2025 uses 2024. The years are
        // compared as text, which is right as long as they have four digits.
        for (const auto& [id, b] : s.baselines)
            if (integer(b, "vehicle_id") == vehicleId && text(b, "base_year").toInt() < year
                && (!base || text(b, "base_year") > text(*base, "base_year")))
                base = &b;
        if (!base)
            continue;
        const DJson* f = s.figures(vehicleId);
        const QString type = text(v, "vehicle_type");
        const double rate = ledgerDemoRate(s, type);
        const double monthly = ledgerDemoReal(*base, "total_annual_cost") / 12;
        // An annual cost of 12000 is 1000 a month; at a rate of 0.05 and two years later the
        // budget is 1000 * 1.05 * 1.05 = 1102.5. The unrounded monthly share is used, so rounding
        // happens once.
        const double budget = ledgerDemoRound(monthly * std::pow(1 + rate, year - text(*base, "base_year").toInt()));
        // Stays 0 when the vehicle has no ledger in the month, and the variance is then the whole
        // budget with a minus sign. A positive variance means more was spent than planned.
        double actual = 0;
        for (const DJson* l : s.ledgersOf(month))
            if (integer(*l, "vehicle_id") == vehicleId)
                actual = ledgerDemoReal(*l, "repair_cost") + ledgerDemoReal(*l, "parts_cost");
        // A missing or unreadable purchase year turns into 0, which the item shows as a null year
        // and a null age.
        const qint64 purchase = f ? text(*f, "purchase_year").toLongLong() : 0;
        // The ids number the items of this calculation from 1, so they are unique within the month
        // but repeat across months.
        items.push_back(DJson{{"id", qint64(items.size() + 1)},
                              {"vehicle_id", vehicleId},
                              {"year_month", utf8(month)},
                              {"budget_amount", budget},
                              {"actual_amount", ledgerDemoRound(actual)},
                              {"variance", ledgerDemoRound(actual - budget)},
                              {"plate_number", utf8(text(v, "plate_number"))},
                              {"vehicle_type", utf8(type)},
                              {"base_year", utf8(text(*base, "base_year"))},
                              {"total_annual_cost", ledgerDemoReal(*base, "total_annual_cost")},
                              {"base_monthly", ledgerDemoRound(monthly)},
                              {"purchase_year", purchase ? DJson(purchase) : DJson(nullptr)},
                              {"vehicle_age", purchase ? DJson(year - purchase) : DJson(nullptr)},
                              {"annual_increase_rate", rate},
                              {"status", "calculated"}});
    }
    // Replaces the month's earlier budget entirely, even with an empty list, so vehicles that no
    // longer qualify do not linger.
    s.budgets[month] = std::move(items);
}

// Looks up without creating an entry. A month that was never calculated gives totals of 0 and no
// items, not an error.
DJson ledgerDemoBudgetMonth(const LedgerData& s, const QString& month)
{
    const auto it = s.budgets.find(month);
    const DJson items = it != s.budgets.end() ? it->second : DJson::array();
    double budget = 0, actual = 0;
    for (const DJson& i : items) {
        budget += ledgerDemoReal(i, "budget_amount");
        actual += ledgerDemoReal(i, "actual_amount");
    }
    return DJson{{"year_month", utf8(month)},
                 {"total_budget", ledgerDemoRound(budget)},
                 {"total_actual", ledgerDemoRound(actual)},
                 {"total_variance", ledgerDemoRound(actual - budget)},
                 {"items", items}};
}

// A field with a comma, quote or line break is put in quotes and its own quotes are doubled, so
// a"b becomes "a""b". Other text passes unchanged.
QString ledgerDemoCsvField(const QString& v)
{
    if (!v.contains(QLatin1Char(',')) && !v.contains(QLatin1Char('"')) && !v.contains(QLatin1Char('\n')))
        return v;
    QString quoted = v;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString ledgerDemoCsvNumber(const DJson& j, const char* key)
{
    return QString::number(ledgerDemoReal(j, key), 'f', 2);
}

// The final newline ends the last row as well. With no rows found the answer is still a valid file
// holding just its heading.
FakeResponse ledgerDemoCsv(const QStringList& lines)
{
    return FakeResponse::text(lines.join(QLatin1Char('\n')).toUtf8() + '\n', 200, "text/csv; charset=utf-8");
}

// One row per vehicle with ledgers in the year: counts, sums and average fuel use.
DJson ledgerDemoAnnual(const LedgerData& s, const QString& year)
{
    DJson out = DJson::array();
    for (const DJson& v : s.core->vehicles()) {
        const qint64 vehicleId = integer(v, "id");
        DJson row = DJson{{"vehicle_id", vehicleId},
                          {"plate_number", utf8(text(v, "plate_number"))},
                          {"vehicle_type", utf8(text(v, "vehicle_type"))}};
        qint64 months = 0, approved = 0, days = 0;
        double sums[9] = {};
        // The order matters: the first eight are sums and the ninth is a rate that gets averaged.
        // A new sum has to go before the last entry, with the array sizes and both loop limits
        // changed to match.
        const char* keys[9] = {"mileage", "total_hours", "fuel_cost", "repair_cost", "parts_cost",
                               "total_cost", "revenue", "profit", "hourly_fuel_consumption"};
        for (const auto& [id, l] : s.ledgers) {
            // The dash belongs to the prefix, so that only the full year matches. An empty year
            // leaves just the dash, which no stored month starts with, and the result is empty.
            if (integer(l, "vehicle_id") != vehicleId || !text(l, "year_month").startsWith(year + QLatin1Char('-')))
                continue;
            ++months;
            approved += text(l, "status") == u"approved";
            days += integer(l, "work_days");
            for (int i = 0; i < 9; ++i)
                sums[i] += ledgerDemoReal(l, keys[i]);
        }
        // Skipping vehicles without ledgers also keeps the average below from dividing by zero.
        if (months == 0)
            continue;
        row["month_count"] = months;
        row["approved_count"] = approved;
        row["work_days"] = days;
        for (int i = 0; i < 8; ++i)
            row[keys[i]] = ledgerDemoRound(sums[i]);
        // A plain mean over the months, not weighted by hours: 10 in a short month and 12 in a
        // long one give 11.
        row["hourly_fuel_consumption"] = ledgerDemoRound(sums[8] / double(months));
        row["km_fuel_consumption"] = 0.0;
        out.push_back(std::move(row));
    }
    return out;
}

// Invented figures of a generated month, steady per vehicle and month.
DJson ledgerDemoGenerated(qint64 id, qint64 vehicleId, const QString& month, const QString& stamp)
{
    // The same vehicle and month lead to the same seed, so a fresh start generates the same
    // numbers. Vehicle 3 in 2025-04 has seed 21 + 12 = 33: fuel 8000 + 1300 * 5 = 14500, repair
    // 400 * 3 = 1200, parts 150, 19 days, 149.5 hours and revenue 28600.
    const int seed = int(vehicleId * 7 + month.right(2).toInt() * 3);
    DJson l = DJson::object();
    l["id"] = id;
    l["vehicle_id"] = vehicleId;
    l["year_month"] = utf8(month);
    l["fuel_cost"] = 8000.0 + 1300.0 * (seed % 7);
    l["repair_cost"] = 400.0 * (seed % 5);
    l["parts_cost"] = 150.0 * (seed % 4);
    l["work_days"] = 18 + seed % 8;
    l["total_hours"] = 140.0 + 9.5 * (seed % 8);
    l["revenue"] = 16000.0 + 2100.0 * (seed % 9);
    // Placed after the inputs it reads; the seed of 33 above gives a total of 15850 and a profit
    // of 12750.
    ledgerDemoComplete(l);
    l["status"] = "draft";
    l["submitted_by"] = nullptr;
    l["approved_by"] = nullptr;
    l["created_at"] = utf8(stamp);
    l["updated_at"] = utf8(stamp);
    return l;
}

} // namespace

DemoLedger::DemoLedger(DemoCore& core, std::shared_ptr<LedgerData> data) : m_core(core), m_data(std::move(data)) {}

DemoLedger::~DemoLedger() = default;

// 0 is the current month. Where the day does not exist in the target month Qt takes its last day,
// so one month back from 31 March is still February.
QString DemoLedger::monthBack(int back)
{
    return QDate::currentDate().addMonths(-back).toString(QStringLiteral("yyyy-MM"));
}

// The ids come in the order of their vehicles, not in rising order. They are copied out under the
// core's lock, so no pointer into the ledgers leaves it.
QList<qint64> DemoLedger::ledgerIds(const QString& yearMonth) const
{
    return m_core.locked([&] {
        QList<qint64> ids;
        for (const DJson* l : m_data->ledgersOf(yearMonth))
            ids << integer(*l, "id");
        return ids;
    });
}

// 0 for a month without scores. The find leaves the map as it is, so asking does not make a month
// look calculated.
int DemoLedger::kpiScoreCount(const QString& yearMonth) const
{
    return m_core.locked([&] {
        const auto it = m_data->kpi.find(yearMonth);
        return it == m_data->kpi.end() ? 0 : int(it->second.size());
    });
}

// 0 stands both for a month never calculated and for one calculated without a usable baseline.
int DemoLedger::budgetItemCount(const QString& yearMonth) const
{
    return m_core.locked([&] {
        const auto it = m_data->budgets.find(yearMonth);
        return it == m_data->budgets.end() ? 0 : int(it->second.size());
    });
}

// The order of loading matters: ledgers, figures and thresholds must be there before the KPI
// months are scored, the trend before given scores take names from it, and baselines and budget
// settings before the budget months. Malformed data throws, so the demo does not start half
// filled.
std::shared_ptr<DemoFeature> makeLedgerDemo(DemoCore& core)
{
    auto data = std::make_shared<LedgerData>();
    LedgerData& s = *data;
    s.core = &core;
    const DJson file = core.loadData(QStringLiteral("ledger.json"));
    if (!file.is_object())
        throw std::runtime_error("demo data: ledger.json must hold an object");
    s.vehicleFigures = file.value("vehicles", DJson::array());
    const QString created = core.stamp();
    for (const DJson& e : file.value("ledgers", DJson::array())) {
        DJson l = e;
        const QString month = ledgerDemoMonth(text(l, "year_month"));
        // Without a valid month the ledger could be found by no monthly query, so the load stops
        // here.
        if (month.isEmpty())
            throw std::runtime_error("demo data: a ledger without its year_month");
        ledgerDemoComplete(l);
        // Anything but a draft counts as submitted, so an approved ledger gets both a submitter
        // and an approver, a submitted one just the submitter and a draft neither.
        const bool submitted = text(l, "status") != u"draft";
        const bool approved = text(l, "status") == u"approved";
        l["submitted_by"] = submitted ? DJson(5) : DJson(nullptr);
        l["approved_by"] = approved ? DJson(6) : DJson(nullptr);
        // Made at the month's end; the current month's drafts on its first day.
        const bool current = month == core.today().toString(QStringLiteral("yyyy-MM"));
        l["created_at"] = utf8(month + (current ? QStringLiteral("-01 08:00:00") : QStringLiteral("-28 18:00:00")));
        l["updated_at"] = utf8(created);
        const qint64 id = integer(l, "id");
        // Leaves the counter one above the highest id in the file: ids 3 and 8 give 9. The ids
        // need not be in order, but a repeated one replaces the earlier ledger.
        s.nextLedgerId = std::max(s.nextLedgerId, id + 1);
        s.ledgers[id] = std::move(l);
    }
    s.trend = file.value("trend", DJson::array());
    // ledgerDemoTrend reads twelve values per figure by index, so a short series is caught at the
    // start and not in the middle of a request.
    for (const DJson& t : s.trend)
        for (const char* key : {"fuel_cost", "repair_cost", "parts_cost", "work_days", "total_hours", "revenue"})
            if (!t.value(key, DJson()).is_array() || t.at(key).size() != 12)
                throw std::runtime_error("demo data: each trend series needs twelve values");
    // This series may be missing, and the trend then shows 0; if given, it must be complete like
    // the others.
    for (const DJson& t : s.trend)
        if (t.contains("km_fuel_consumption") && (!t.at("km_fuel_consumption").is_array() || t.at("km_fuel_consumption").size() != 12))
            throw std::runtime_error("demo data: each trend series needs twelve values");
    s.thresholds = file.value("thresholds", DJson::array());
    for (DJson& t : s.thresholds)
        t["updated_at"] = utf8(created);
    s.configs = file.value("budget_configs", DJson::array());
    for (DJson& c : s.configs)
        c["updated_at"] = utf8(created);
    for (const DJson& e : file.value("baselines", DJson::array())) {
        DJson b = e;
        const qint64 id = integer(b, "id");
        s.nextBaselineId = std::max(s.nextBaselineId, id + 1);
        s.baselines[id] = std::move(b);
    }
    // A month without ledgers is passed over silently, as the result is not looked at, and stays
    // uncalculated.
    for (const DJson& m : stringArray(file, "kpi_months"))
        ledgerDemoCalculateKpi(s, QString::fromStdString(m.get<std::string>()));
    // Scores given as they stand (a month whose ledgers are not generated yet), named like the
    // trend names a leased vehicle, with points and ranks worked out as a calculation would.
    std::map<QString, DJson> given;
    for (const DJson& e : file.value("kpi_scores", DJson::array())) {
        DJson k = e;
        const QString month = text(k, "year_month");
        const qint64 vehicleId = integer(k, "vehicle_id");
        // The core's vehicle is preferred; the first trend series with the same id is taken only
        // if the core has none.
        const DJson* named = s.vehicle(vehicleId);
        for (const DJson& t : s.trend)
            if (!named && integer(t, "vehicle_id") == vehicleId)
                named = &t;
        if (!named)
            throw std::runtime_error("demo data: a KPI score names an unknown vehicle");
        // Numbers the given scores of each month from 901. The first access creates a null entry,
        // whose size is 0, and the check below turns it into an array.
        k["id"] = qint64(900 + given[month].size() + 1);
        for (const char* key : {"plate_number", "vehicle_type", "model"})
            k[key] = utf8(text(*named, key));
        ledgerDemoAwardPoints(s, k, text(*named, "vehicle_type"));
        if (!given[month].is_array())
            given[month] = DJson::array();
        given[month].push_back(std::move(k));
    }
    // Ranking waits until the month's scores are complete. If the same month was also calculated
    // above, the given scores replace those.
    for (auto& [month, scores] : given) {
        ledgerDemoRank(scores);
        s.kpi[month] = std::move(scores);
    }
    for (const DJson& m : stringArray(file, "budget_months"))
        ledgerDemoCalculateBudget(s, QString::fromStdString(m.get<std::string>()));

    using Handler = std::function<FakeResponse(LedgerData&, const DJson& user, const FakeRequest&)>;
    // The inner function holds its own share of the state, so the data lives as long as the
    // registered routes do. The core is used only while registering.
    auto route = [&core, data](const QByteArray& method, const QString& path, Handler h) {
        core.route(method, path, [data, h](const DJson& user, const FakeRequest& req) { return h(*data, user, req); });
    };
    // Who may send each write: the ledger's pages offer generating, calculating and the
    // settings to those who manage the ledger; the other roles that open them only read.
    const char* managers = "admin ops dept_leader leader";
    const char* refused = "无权限操作单车核算";
    // Each POST and PUT route below has its row here under the same path. A new write needs a row
    // too, or this list says nothing about who may send it.
    core.admitWrites({
        {"POST", "/ledger/monthly/generate", managers, refused},
        {"POST", "/ledger/kpi/calculate", managers, refused},
        {"PUT", "/ledger/thresholds/save", managers, refused},
        {"POST", "/ledger/budget/calculate/*", managers, refused},
        {"PUT", "/ledger/budget/config", managers, refused},
        {"POST", "/ledger/budget/import", managers, refused},
    });

    // ---- ledgers ----
    route("GET", QStringLiteral("/ledger/summary"), [](LedgerData& s, const DJson&, const FakeRequest& req) {
        // The month is not checked: text that matches no ledger gives zeros. The sums are rounded
        // once at the end, and hasKpi is sent as 1 or 0, not as a boolean.
        const QString asked = req.queryValue(QStringLiteral("month"));
        const QString month = asked.isEmpty() ? s.core->today().toString(QStringLiteral("yyyy-MM")) : asked;
        double fuel = 0, parts = 0, repair = 0, total = 0, revenue = 0, profit = 0;
        qint64 approved = 0;
        for (const DJson* l : s.ledgersOf(month)) {
            fuel += ledgerDemoReal(*l, "fuel_cost");
            parts += ledgerDemoReal(*l, "parts_cost");
            repair += ledgerDemoReal(*l, "repair_cost");
            total += ledgerDemoReal(*l, "total_cost");
            revenue += ledgerDemoReal(*l, "revenue");
            profit += ledgerDemoReal(*l, "profit");
            approved += text(*l, "status") == u"approved";
        }
        return envelope(DJson{{"month", utf8(month)},
                              {"fuelCost", ledgerDemoRound(fuel)},
                              {"partsCost", ledgerDemoRound(parts)},
                              {"repairCost", ledgerDemoRound(repair)},
                              {"totalCost", ledgerDemoRound(total)},
                              {"totalRevenue", ledgerDemoRound(revenue)},
                              {"totalProfit", ledgerDemoRound(profit)},
                              {"approvedLedgers", approved},
                              {"hasKpi", s.kpi.count(month) ? 1 : 0}});
    });
    route("GET", QStringLiteral("/ledger/monthly"), [](LedgerData& s, const DJson&, const FakeRequest& req) {
        DJson out = DJson::array();
        // Without a year_month this searches for the empty month and answers with an empty list,
        // not with the ledgers of every month.
        for (const DJson* l : s.ledgersOf(req.queryValue(QStringLiteral("year_month"))))
            out.push_back(ledgerDemoShown(s, *l));
        return envelope(out);
    });
    route("POST", QStringLiteral("/ledger/monthly/generate"), [](LedgerData& s, const DJson&, const FakeRequest& req) {
        const QString month = ledgerDemoMonth(text(bodyOf(req), "year_month"));
        if (month.isEmpty())
            return envelope(nullptr, 400, QStringLiteral("月份格式错误"));
        DJson made = DJson::array();
        // The vehicles the ledger accounts for: those it keeps figures of.
        for (const DJson& f : s.vehicleFigures) {
            const qint64 vehicleId = integer(f, "vehicle_id");
            // Read again on each turn so that it includes the ledgers just made; a vehicle listed
            // twice in the figures still gets one ledger.
            const QList<const DJson*> existing = s.ledgersOf(month);
            const bool has = std::any_of(existing.begin(), existing.end(),
                                         [vehicleId](const DJson* l) { return integer(*l, "vehicle_id") == vehicleId; });
            // Existing ledgers are left untouched, whatever their status, which makes repeating
            // the request harmless: the second one returns an empty list and a different message.
            if (has)
                continue;
            const qint64 id = s.nextLedgerId++;
            s.ledgers[id] = ledgerDemoGenerated(id, vehicleId, month, s.core->stamp());
            // A copy with names for the answer. A vehicle known only to the ledger shows null
            // names here.
            made.push_back(ledgerDemoShown(s, s.ledgers[id]));
        }
        const QString msg = made.empty() ? QStringLiteral("本月台账已全部生成")
                                         : QStringLiteral("已生成%1条台账").arg(made.size());
        return envelope(made, 200, msg);
    });
    route("GET", QStringLiteral("/ledger/monthly/export"), [](LedgerData& s, const DJson&, const FakeRequest& req) {
        const QString month = req.queryValue(QStringLiteral("year_month"));
        QStringList lines{QStringLiteral("车牌号,车型,月份,出勤天数,工时,燃油费,维修费,配件费,总成本,收入,利润,状态")};
        // Goes through the map in id order, unlike the monthly list, and without a month it
        // exports the ledgers of all months.
        for (const auto& [id, l] : s.ledgers) {
            if (!month.isEmpty() && text(l, "year_month") != month)
                continue;
            const DJson shown = ledgerDemoShown(s, l);
            lines << QStringList{ledgerDemoCsvField(text(shown, "plate_number")),
                                 ledgerDemoCsvField(text(shown, "vehicle_type")), text(l, "year_month"),
                                 QString::number(integer(l, "work_days")), ledgerDemoCsvNumber(l, "total_hours"),
                                 ledgerDemoCsvNumber(l, "fuel_cost"), ledgerDemoCsvNumber(l, "repair_cost"),
                                 ledgerDemoCsvNumber(l, "parts_cost"), ledgerDemoCsvNumber(l, "total_cost"),
                                 ledgerDemoCsvNumber(l, "revenue"), ledgerDemoCsvNumber(l, "profit"),
                                 text(l, "status")}
                         .join(QLatin1Char(','));
        }
        return ledgerDemoCsv(lines);
    });
    route("GET", QStringLiteral("/ledger/annual"), [](LedgerData& s, const DJson&, const FakeRequest& req) {
        return envelope(ledgerDemoAnnual(s, req.queryValue(QStringLiteral("year"))));
    });
    route("GET", QStringLiteral("/ledger/annual/export"), [](LedgerData& s, const DJson&, const FakeRequest& req) {
        // The columns must stay in step with the fields joined below, as only their position links
        // them.
        QStringList lines{QStringLiteral("车牌号,车型,月份数,已审批,出勤天数,工时,燃油费,维修费,配件费,总成本,收入,利润")};
        // The loop keeps the returned array alive until it ends, so the rows can be used by
        // reference.
        for (const DJson& r : ledgerDemoAnnual(s, req.queryValue(QStringLiteral("year"))))
            lines << QStringList{ledgerDemoCsvField(text(r, "plate_number")), ledgerDemoCsvField(text(r, "vehicle_type")),
                                 QString::number(integer(r, "month_count")),
                                 QString::number(integer(r, "approved_count")), QString::number(integer(r, "work_days")),
                                 ledgerDemoCsvNumber(r, "total_hours"), ledgerDemoCsvNumber(r, "fuel_cost"),
                                 ledgerDemoCsvNumber(r, "repair_cost"), ledgerDemoCsvNumber(r, "parts_cost"),
                                 ledgerDemoCsvNumber(r, "total_cost"), ledgerDemoCsvNumber(r, "revenue"),
                                 ledgerDemoCsvNumber(r, "profit")}
                         .join(QLatin1Char(','));
        return ledgerDemoCsv(lines);
    });
    route("GET", QStringLiteral("/ledger/trend"), [](LedgerData& s, const DJson&, const FakeRequest& req) {
        const QString year = req.queryValue(QStringLiteral("year"));
        const QString vehicle = req.queryValue(QStringLiteral("vehicle_id"));
        DJson out = DJson::array();
        // Without a vehicle_id every series is returned. The year is passed on as given, and
        // today's year stands in for an empty one.
        for (const DJson& series : s.trend)
            if (vehicle.isEmpty() || integer(series, "vehicle_id") == vehicle.toLongLong())
                out.push_back(ledgerDemoTrend(s, series, year.isEmpty() ? QString::number(s.core->today().year())
                                                                        : year));
        return envelope(out);
    });

    // ---- KPI ----
    route("GET", QStringLiteral("/ledger/kpi"), [](LedgerData& s, const DJson&, const FakeRequest& req) {
        QString month = req.queryValue(QStringLiteral("year_month"));
        // The keys are yyyy-MM text in ascending order, so the last one is the latest month. With
        // no scores at all the month stays empty and the answer is an empty list.
        if (month.isEmpty() && !s.kpi.empty())
            month = s.kpi.rbegin()->first; // the latest calculated month
        const auto it = s.kpi.find(month);
        return envelope(it != s.kpi.end() ? it->second : DJson::array());
    });
    route("POST", QStringLiteral("/ledger/kpi/calculate"), [](LedgerData& s, const DJson&, const FakeRequest& req) {
        const QString month = ledgerDemoMonth(text(bodyOf(req), "year_month"));
        // The calculation runs only for a valid month, as the first test ends the condition. A
        // badly written month and a month without ledgers get the same answer.
        if (month.isEmpty() || !ledgerDemoCalculateKpi(s, month))
            return envelope(nullptr, 400, QStringLiteral("该月没有台账，请先生成月度台账"));
        return envelope(nullptr, 200, QStringLiteral("已计算%1辆车的KPI").arg(s.kpi[month].size()));
    });
    route("GET", QStringLiteral("/ledger/thresholds"), [](LedgerData& s, const DJson&, const FakeRequest&) {
        // The same thresholds go out twice, grouped by vehicle type and as a flat list. Within a
        // group they keep the order of the list.
        DJson grouped = DJson::object();
        for (const DJson& t : s.thresholds) {
            const std::string group = utf8(text(t, "vehicle_type"));
            if (!grouped.contains(group))
                grouped[group] = DJson::array();
            grouped[group].push_back(t);
        }
        return envelope(DJson{{"grouped", grouped}, {"items", s.thresholds}});
    });
    route("PUT", QStringLiteral("/ledger/thresholds/save"), [](LedgerData& s, const DJson&, const FakeRequest& req) {
        const DJson rows = bodyOf(req).value("thresholds", DJson());
        if (!rows.is_array())
            return envelope(nullptr, 400, QStringLiteral("参数错误"));
        // The rows are checked in a pass of their own before anything is stored, so one bad row
        // means that none of the request is saved.
        for (const DJson& row : rows) {
            if (!row.is_object() || text(row, "kpi_key").isEmpty())
                return envelope(nullptr, 400, QStringLiteral("参数错误"));
        }
        for (const DJson& row : rows) {
            // The row is stored whole and replaces the old threshold without merging: a field left
            // out of the request is gone afterwards. Scores already calculated keep their points
            // until the month is calculated again.
            DJson saved = row;
            if (text(saved, "vehicle_type").isEmpty())
                saved["vehicle_type"] = "__all__";
            saved["updated_at"] = utf8(s.core->stamp());
            // Vehicle type and KPI together identify a threshold, so the empty type must have
            // become __all__ before this search. Of two rows for the same pair in one request the
            // later one remains.
            auto it = std::find_if(s.thresholds.begin(), s.thresholds.end(), [&](const DJson& t) {
                return text(t, "vehicle_type") == text(saved, "vehicle_type") && text(t, "kpi_key") == text(saved, "kpi_key");
            });
            if (it != s.thresholds.end())
                *it = saved;
            else
                s.thresholds.push_back(saved);
        }
        return envelope(nullptr, 200, QStringLiteral("已保存%1条阈值").arg(rows.size()));
    });

    // ---- budgets ----
    route("GET", QStringLiteral("/ledger/budget/list/*"), [](LedgerData& s, const DJson&, const FakeRequest& req) {
        // The month is the last part of the path, as in /ledger/budget/list/2025-04.
        const QString month = ledgerDemoMonth(req.path.section(QLatin1Char('/'), -1));
        if (month.isEmpty())
            return envelope(nullptr, 400, QStringLiteral("月份格式错误"));
        return envelope(ledgerDemoBudgetMonth(s, month));
    });
    route("POST", QStringLiteral("/ledger/budget/calculate/*"), [](LedgerData& s, const DJson&, const FakeRequest& req) {
        const QString month = ledgerDemoMonth(req.path.section(QLatin1Char('/'), -1));
        if (month.isEmpty())
            return envelope(nullptr, 400, QStringLiteral("月份格式错误"));
        ledgerDemoCalculateBudget(s, month);
        // An empty result counts as success with a hint to import baselines first. The entry
        // surely exists here, because the calculation has just stored it.
        if (s.budgets[month].empty())
            return envelope(DJson::array(), 200, QStringLiteral("没有可用的基准数据，请先导入"));
        return envelope(s.budgets[month], 200, QStringLiteral("已计算%1辆车的预算").arg(s.budgets[month].size()));
    });
    route("GET", QStringLiteral("/ledger/budget/summary/*"), [](LedgerData& s, const DJson&, const FakeRequest& req) {
        const QString year = req.path.section(QLatin1Char('/'), -1);
        DJson out = DJson::array();
        for (const auto& [month, items] : s.budgets) {
            // The year is matched with its dash, as in the annual figures. A month calculated
            // without items is still listed, with totals of 0 and a vehicle count of 0.
            if (!month.startsWith(year + QLatin1Char('-')))
                continue;
            const DJson m = ledgerDemoBudgetMonth(s, month);
            out.push_back(DJson{{"year_month", utf8(month)},
                                {"total_budget", m.at("total_budget")},
                                {"total_actual", m.at("total_actual")},
                                {"total_variance", m.at("total_variance")},
                                {"vehicle_count", items.size()}});
        }
        return envelope(out);
    });
    route("GET", QStringLiteral("/ledger/budget/baselines"), [](LedgerData& s, const DJson&, const FakeRequest& req) {
        const QString year = req.queryValue(QStringLiteral("base_year"));
        DJson out = DJson::array();
        for (const auto& [id, b] : s.baselines) {
            // Without a base_year the baselines of all years are shown.
            if (!year.isEmpty() && text(b, "base_year") != year)
                continue;
            DJson shown = b;
            const qint64 vehicleId = integer(b, "vehicle_id");
            const DJson* v = s.vehicle(vehicleId);
            const DJson* f = s.figures(vehicleId);
            shown["plate_number"] = v ? DJson(utf8(text(*v, "plate_number"))) : DJson(nullptr);
            shown["vehicle_type"] = v ? DJson(utf8(text(*v, "vehicle_type"))) : DJson(nullptr);
            // Only the year is known, so the date is made up from it: 2019 becomes 2019-03-01.
            // Vehicles without figures get null for the date and the asset value.
            shown["purchase_date"] =
                f ? DJson(utf8(text(*f, "purchase_year") + QStringLiteral("-03-01"))) : DJson(nullptr);
            shown["asset_value"] = f ? DJson(ledgerDemoReal(*f, "asset_value")) : DJson(nullptr);
            out.push_back(std::move(shown));
        }
        return envelope(out);
    });
    route("GET", QStringLiteral("/ledger/budget/config"), [](LedgerData& s, const DJson&, const FakeRequest&) {
        return envelope(s.configs);
    });
    route("PUT", QStringLiteral("/ledger/budget/config"), [](LedgerData& s, const DJson&, const FakeRequest& req) {
        const DJson rows = bodyOf(req).value("configs", DJson());
        if (!rows.is_array())
            return envelope(nullptr, 400, QStringLiteral("参数错误"));
        for (const DJson& row : rows) {
            // The end iterator stands for a missing rate and also for a row that is no object. The
            // tests below run in this order so that the fields are read only from an object and
            // the rate only once it is known to exist and be a number.
            const auto rate = row.is_object() ? row.find("annual_increase_rate") : row.end();
            // The rate is a fraction, and both ends are allowed: 0.08 is 8 percent and 1 is 100
            // percent. As with the thresholds, this pass finishes before the first row is stored.
            if (!row.is_object() || text(row, "vehicle_type").isEmpty() || rate == row.end() || !rate->is_number()
                || rate->get<double>() < 0 || rate->get<double>() > 1)
                return envelope(nullptr, 400, QStringLiteral("增长率须在0到100%之间"));
        }
        for (const DJson& row : rows) {
            // Takes over just the two known fields, so extra ones in the request are dropped,
            // unlike in the thresholds.
            DJson saved{{"vehicle_type", row.at("vehicle_type")},
                        {"annual_increase_rate", row.at("annual_increase_rate")},
                        {"updated_at", utf8(s.core->stamp())}};
            // There is one rate per vehicle type. A new rate reaches a budget only when its month
            // is calculated again.
            auto it = std::find_if(s.configs.begin(), s.configs.end(), [&](const DJson& c) {
                return text(c, "vehicle_type") == text(saved, "vehicle_type");
            });
            if (it != s.configs.end())
                *it = saved;
            else
                s.configs.push_back(saved);
        }
        return envelope(nullptr, 200, QStringLiteral("已保存%1个车型").arg(rows.size()));
    });
    route("POST", QStringLiteral("/ledger/budget/import"), [](LedgerData& s, const DJson&, const FakeRequest& req) {
        const DJson body = bodyOf(req);
        const QString baseYear = text(body, "base_year");
        const DJson records = body.value("records", DJson());
        // Four characters and at least 2000, so 1999 and text that is no number are refused.
        // ledgerDemoCalculateBudget relies on the four digits when it compares years as text.
        if (baseYear.size() != 4 || baseYear.toInt() < 2000 || !records.is_array())
            return envelope(nullptr, 400, QStringLiteral("参数错误"));
        int imported = 0, skipped = 0;
        for (const DJson& r : records) {
            // A record that is no object gets an empty plate, which matches no vehicle, so it is
            // counted as skipped below.
            const QString plate = r.is_object() ? text(r, "plate_number") : QString();
            const auto cost = r.is_object() ? r.find("total_annual_cost") : r.end();
            const DJson* v = nullptr;
            for (const DJson& c : s.core->vehicles())
                if (!plate.isEmpty() && text(c, "plate_number") == plate)
                    v = &c;
            // A bad record is passed over and the rest is still imported, unlike the settings
            // above, where one bad row rejects the request.
            if (!v || cost == r.end() || !cost->is_number()) {
                ++skipped;
                continue;
            }
            const qint64 vehicleId = integer(*v, "id");
            auto existing = std::find_if(s.baselines.begin(), s.baselines.end(), [&](const auto& e) {
                return integer(e.second, "vehicle_id") == vehicleId && text(e.second, "base_year") == baseYear;
            });
            // A baseline of the same vehicle and year keeps its id and is overwritten, so
            // importing a list twice leaves no duplicates. The counter moves on only when a new id
            // is really taken.
            const qint64 id = existing != s.baselines.end() ? existing->first : s.nextBaselineId++;
            s.baselines[id] = DJson{{"id", id},
                                    {"vehicle_id", vehicleId},
                                    {"base_year", utf8(baseYear)},
                                    {"total_annual_cost", cost->get<double>()}};
            ++imported;
        }
        // The two counts add up to the number of records sent; a replaced baseline counts as
        // imported.
        return envelope(nullptr, 200, QStringLiteral("导入%1条，跳过%2条").arg(imported).arg(skipped));
    });

    // "本月费用" opens the ledger on the current month: its repair cost.
    core.addDashboardSource([data](DJson& figures) {
        // Summed anew on each call, so ledgers generated since then are included, drafts as well
        // as approved ones.
        double repair = 0;
        for (const DJson* l : data->ledgersOf(data->core->today().toString(QStringLiteral("yyyy-MM"))))
            repair += ledgerDemoReal(*l, "repair_cost");
        figures["monthlyCost"] = ledgerDemoRound(repair);
    });

    // The feature gets the same data the routes hold, so what it reports reflects the requests
    // handled so far.
    return std::make_shared<DemoLedger>(core, data);
}
