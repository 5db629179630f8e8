// The bulletin board's "履职" tab over 5,000 hazards and 500 persons: the rows worked out for a
// range (what every range or person choice and every list reload costs), and the rows put in
// their list and painted once.
//   bulletin_duty_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include "core/clock.h"
#include "widget_bench.h"
#include "pages/home/widgets/bulletin_board.h"

#include <nlohmann/json.hpp>

namespace {

QList<Hazard> hazards;
QList<PersonChoice> users;

// Reporters and responsible persons among the persons (every tenth a driver), times spread
// over the last 200 days, a tenth of them without a readable time.
void makeData(int hazardCount, int userCount)
{
    static const char* roles[] = {"dispatcher", "safety_officer", "leader", "repair_shop", "ops",
                                  "dept_leader", "admin", "applicant", "external_repair", "driver"};
    for (int i = 0; i < userCount; ++i)
        users << PersonChoice::fromJson(
            Json{{"id", i + 1}, {"name", "人员" + std::to_string(i % 97) + "号"}, {"role", roles[i % 10]}});
    const QDateTime now = Clock::now().toUTC();
    static const char* statuses[] = {"reported", "assigned", "rectifying", "completed", "verified"};
    for (int i = 0; i < hazardCount; ++i) {
        Hazard h;
        h.id = i + 1;
        h.reporterId = (i * 7) % (userCount + 20) + 1; // some ids nobody has
        h.reporterName = QStringLiteral("人员%1号").arg(i % 97);
        if (i % 3 != 0)
            h.responsibleId = (i * 13) % userCount + 1;
        h.status = QString::fromLatin1(statuses[i % 5]);
        h.createdAt = i % 10 == 9 ? QStringLiteral("未知时间")
                                  : now.addSecs(-qint64(i) * 3457).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        hazards << h;
    }
}

void BM_DutyRows(benchmark::State& state)
{
    const auto range = DutyRange(state.range(0));
    for (auto _ : state) {
        const QList<DutyRow> rows = DutyStats::rows(hazards, users, range);
        benchmark::DoNotOptimize(rows.size());
    }
}

// Without the person list: the hazards name the persons.
void BM_DutyRowsFallback(benchmark::State& state)
{
    for (auto _ : state) {
        const QList<DutyRow> rows = DutyStats::rows(hazards, {}, DutyRange::All);
        benchmark::DoNotOptimize(rows.size());
    }
}

void BM_DutyListFillAndPaint(benchmark::State& state)
{
    const QList<DutyRow> rows = DutyStats::rows(hazards, users, DutyRange::All);
    DutyRowView view;
    view.resize(480, 800);
    view.show();
    for (auto _ : state) {
        view.setRows(rows);
        view.doItemsLayout(); // as the next turn of the event loop would
        widgetbench::grabFrame(view.viewport());
    }
}

} // namespace

BENCHMARK(BM_DutyRows)->Arg(int(DutyRange::Week))->Arg(int(DutyRange::All))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DutyRowsFallback)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DutyListFillAndPaint)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    widgetbench::App app(argc, argv);
    makeData(5000, 500);
    return app.run();
}
