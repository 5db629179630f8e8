// Watermarking one 4000×3000 camera JPEG (decode, scale to 960, band and text, JPEG 88),
// against ImageMagick's convert doing the same resize + band + encode from its own process.
// Both run in the same process run, so the ratio holds for this machine's load.
#include "photo_bench.h"
#include "theme/app_theme.h"
#include "utils/photo_watermark.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// Borrowed from main, whose local directory outlives the benchmark runs; runConvert writes its
// output there.
QTemporaryDir* workDir = nullptr;
QByteArray photoBytes;
QString photoPath;
QString convertPath;
// Milliseconds per photo, one entry per iteration, gathered across repetitions: 5 × 5 = 25 for
// each benchmark.
std::vector<double> ownMs, magickMs, magickHintMs;

// Takes a copy, so sorting leaves the caller's samples in order. No samples give 0, and an even
// count gives the upper middle value: 1, 2, 3, 4 gives 3.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_PhotoWatermarkBurn(benchmark::State& state)
{
    const QString text = QStringLiteral("30.59°N 114.31°E\n2024-05-01 08:30:05\n海拔25m");
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const QByteArray out = QCoro::waitFor(PhotoWatermark::burn(photoBytes, text));
        ownMs.push_back(t.nsecsElapsed() / 1e6);
        // Getting the input bytes back counts as a failure; the comparison comes after the time is
        // taken.
        if (out == photoBytes)
            state.SkipWithError("photo was not watermarked");
    }
}

// Shared by both convert benchmarks, which differ in the size hint and in where their times go.
void runConvert(benchmark::State& state, bool sizeHint, std::vector<double>& times)
{
    if (convertPath.isEmpty()) {
        // Nothing is added to the times in this case, so main prints 0 for the median and the
        // ratio.
        state.SkipWithError("ImageMagick convert not found");
        return;
    }
    // 960×720, font 20: band of three lines = 3 × 26 + 2 × 11 = 100 rows.
    QStringList args;
    // The hint must come before the input file to affect its reading. It lets the JPEG decoder
    // work at a reduced scale, here still twice the 960×720 result.
    if (sizeHint)
        args << QStringLiteral("-define") << QStringLiteral("jpeg:size=1920x1440");
    // The order matters: the rectangle is given in resized coordinates, so the resize comes first.
    // The band starts at row 720 - 100 = 620.
    args << photoPath << QStringLiteral("-auto-orient") << QStringLiteral("-resize") << QStringLiteral("960x960")
         << QStringLiteral("-fill") << QStringLiteral("rgba(0,0,0,0.6)") << QStringLiteral("-draw")
         << QStringLiteral("rectangle 0,620 960,720") << QStringLiteral("-quality") << QStringLiteral("88")
         << workDir->filePath(QStringLiteral("magick.jpg"));
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // A new process per photo, so starting it, reading the file and writing the result are all
        // in the time.
        QProcess process;
        process.start(convertPath, args);
        if (!process.waitForFinished(60000) || process.exitCode() != 0)
            state.SkipWithError("convert failed");
        times.push_back(t.nsecsElapsed() / 1e6);
    }
}

void BM_ImageMagickConvert(benchmark::State& state) { runConvert(state, false, magickMs); }
void BM_ImageMagickConvertSizeHint(benchmark::State& state) { runConvert(state, true, magickHintMs); }

} // namespace

// Real time is used because convert works in another process, whose CPU time is not this one's.
BENCHMARK(BM_PhotoWatermarkBurn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(5);
BENCHMARK(BM_ImageMagickConvert)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(5);
BENCHMARK(BM_ImageMagickConvertSizeHint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(5);

int main(int argc, char** argv)
{
    const auto app = makeBenchApp(argc, argv);

    QTemporaryDir dir;
    workDir = &dir;
    photoBytes = makeBenchPhoto();
    photoPath = dir.filePath(QStringLiteral("photo.jpg"));
    QFile f(photoPath);
    if (!f.open(QIODevice::WriteOnly) || f.write(photoBytes) != photoBytes.size())
        return 1;
    // Closing writes out any buffered bytes, so convert finds the whole photo on disk.
    f.close();
    // The real ImageMagick binary, not a wrapper script that may stand in front of it.
    for (const char* candidate : {"/usr/bin/convert", "/usr/bin/convert-im6.q16"}) {
        if (QFile::exists(QString::fromLatin1(candidate))) {
            convertPath = QString::fromLatin1(candidate);
            break;
        }
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double own = median(ownMs), magick = median(magickMs), hint = median(magickHintMs);
    // Ratios are convert's time over our own, so 150 ms against 50 ms prints 3.00 and above 1
    // means convert was slower.
    std::printf("\nmedian per photo: PhotoWatermark %.1f ms, convert %.1f ms (ratio %.2f), "
                "convert with jpeg:size hint %.1f ms (ratio %.2f)\n",
                own, magick, own > 0 ? magick / own : 0.0, hint, own > 0 ? hint / own : 0.0);
    return 0;
}
