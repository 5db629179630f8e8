// Burning the camera watermark card into one 4000 × 3000 JPEG at the longest side 2560:
// decode with orientation, shrink, card with five lines and the logo, JPEG 90.
#include "photo_bench.h"
#include "features/camera/services/brand_logos.h"
#include "features/camera/services/watermark_service.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace {
QByteArray photoBytes;

void BM_CameraWatermarkBurn(benchmark::State& state)
{
    WatermarkData data;
    data.captureTime = QDateTime(QDate(2024, 5, 1), QTime(8, 30, 5));
    data.title = QStringLiteral("设备巡检");
    data.note = QStringLiteral("3号皮带机检修");
    data.placeName = QStringLiteral("西藏自治区拉萨市甲玛矿区");
    data.altitude = 4520;
    data.weather = QStringLiteral("多云");
    data.temperature = -3;
    const QImage logo = BrandLogos().white();
    for (auto _ : state) {
        const QByteArray out = QCoro::waitFor(WatermarkService::burn(photoBytes, data, 2560, false, logo));
        if (out == photoBytes)
            state.SkipWithError("photo was not burnt");
    }
}
} // namespace

BENCHMARK(BM_CameraWatermarkBurn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3);

int main(int argc, char** argv)
{
    const auto app = makeBenchApp(argc, argv);
    photoBytes = makeBenchPhoto();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
