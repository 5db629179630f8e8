// The parts catalogue with 2,000 parts: one search keystroke (suggestions worked out and
// their list filled) and one frame of the list while the low-stock warnings pulse.
//   parts_list_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include "models/part.h"
#include "pages/inspection/parts_list_page.h"
#include "pages/inspection/parts_list_rules.h"
#include "widget_bench.h"

namespace {

QList<PartItem> parts;

QList<PartItem> makeParts(int n)
{
    static const char16_t* names[] = {u"机油滤芯", u"空气滤芯", u"柴油滤芯", u"液压油", u"齿轮油", u"刹车片",
                                      u"斗齿", u"履带板螺栓", u"发电机皮带", u"水泵总成", u"密封圈套件", u"油管接头"};
    QList<PartItem> out;
    for (int i = 0; i < n; ++i) {
        PartItem p;
        p.id = i + 1;
        p.partName = QString::fromUtf16(names[i % 12]) + QString::number(i);
        p.partCode = QStringLiteral("KT-%1").arg(i + 1, 4, 10, QLatin1Char('0'));
        p.quantity = i % 9;       // about half at or under the threshold
        p.threshold = 4;
        p.unitPrice = 12.5 * (i % 40);
        if (i % 5 == 0)
            p.remark = QStringLiteral("原厂配件，适配装载机");
        if (i % 50 == 0)
            p.status = QStringLiteral("disabled");
        out << p;
    }
    return out;
}

// Typing "jy" then "jylx" then a code, one keystroke per iteration, as the page does it.
void BM_SearchKeystroke2000(benchmark::State& state)
{
    PartsModel model;
    model.forSuggestions = true;
    const QStringList typed{"j", "jy", "jyl", "jylx", "kt-1", "kt-12", "滤", "滤芯"};
    int i = 0;
    for (auto _ : state) {
        const QString query = partSearchQuery(typed[i++ % typed.size()]);
        model.setQuery(query);
        model.setParts(partSuggestions(visibleParts(parts, false), query));
        benchmark::DoNotOptimize(model.rowCount());
    }
}

// One pulse step: the visible warning icons are marked dirty and the list is painted.
void BM_PulseFrame2000(benchmark::State& state)
{
    PartRowsView view;
    view.setParts(visibleParts(parts, false), PartRowsView::Role::Manager);
    view.resize(480, 800);
    view.show();
    view.grab();
    QCoreApplication::processEvents();
    qreal opacity = 0.4;
    for (auto _ : state) {
        opacity = opacity >= 1.0 ? 0.4 : opacity + 0.05;
        view.setPulse(opacity);
        // The window paints the dirty icons into its backing store, as on screen.
        QCoreApplication::processEvents();
    }
}

// The same list painted whole, for comparison (a scroll or a reload).
void BM_FullListPaint2000(benchmark::State& state)
{
    PartRowsView view;
    view.setParts(visibleParts(parts, false), PartRowsView::Role::Manager);
    view.resize(480, 800);
    view.show();
    for (auto _ : state)
        widgetbench::grabFrame(view.viewport());
}

} // namespace

BENCHMARK(BM_SearchKeystroke2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PulseFrame2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullListPaint2000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    widgetbench::App app(argc, argv);
    parts = makeParts(2000);
    return app.run();
}
