// The photo history's grid with 2,000 photos loaded: appending a page of 50 (rows inserted,
// the grid laid out again and painted) and scrolling down by one screen (a frame painted).
//   photo_grid_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include "pages/photos/photo_grid.h"
#include "widget_bench.h"

namespace {

QList<PhotoItem> makePhotos(int n, int first)
{
    static const char16_t* labels[] = {u"维修照片", u"整改前", u"整改后", u"点检照片", u"车辆照片", u"点检视频"};
    static const char* types[] = {"repair", "hazard_before", "hazard_after", "inspection", "vehicle", "inspection"};
    QList<PhotoItem> out;
    for (int i = first; i < first + n; ++i) {
        PhotoItem p;
        // Nothing answers there: the cells show the broken-image mark, as a slow network would
        // leave them showing the loading one.
        p.url = QStringLiteral("http://127.0.0.1:9/uploads/p%1.jpg").arg(i);
        p.sourceType = QString::fromLatin1(types[i % 6]);
        p.sourceLabel = QString::fromUtf16(labels[i % 6]);
        p.recordDate = QStringLiteral("2024-03-05T08:30:00");
        p.orderNo = QStringLiteral("WX2024%1").arg(i, 6, 10, QLatin1Char('0'));
        p.vehiclePlate = QStringLiteral("矿A-%1").arg(i % 300);
        out << p;
    }
    return out;
}

struct Grid {
    PhotoImageLoader loader{nullptr};
    PhotoGridView view{&loader};
    Grid()
    {
        view.resize(1280, 640);
        view.show();
        view.photoModel()->setItems(makePhotos(2000, 0));
        QCoreApplication::processEvents();
        widgetbench::grabFrame(view.viewport());
    }
};

void BM_AppendPage(benchmark::State& state)
{
    Grid grid;
    const QList<PhotoItem> page = makePhotos(50, 2000);
    for (auto _ : state) {
        state.PauseTiming();
        grid.view.photoModel()->setItems(makePhotos(2000, 0));
        QCoreApplication::processEvents();
        state.ResumeTiming();
        grid.view.photoModel()->appendItems(page);
        QCoreApplication::processEvents(); // the delayed layout
        widgetbench::grabFrame(grid.view.viewport());
    }
}

void BM_ScrollOneScreen(benchmark::State& state)
{
    Grid grid;
    QScrollBar* bar = grid.view.verticalScrollBar();
    for (auto _ : state) {
        const int next = bar->value() + grid.view.viewport()->height();
        bar->setValue(next > bar->maximum() ? 0 : next);
        widgetbench::grabFrame(grid.view.viewport());
    }
}

} // namespace

BENCHMARK(BM_AppendPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollOneScreen)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    widgetbench::App app(argc, argv);
    return app.run();
}
