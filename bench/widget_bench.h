#pragma once
// What the widget benches share: the application they run in (offscreen unless
// QT_QPA_PLATFORM says otherwise, with the app's fonts and theme) and the frames they time.
#include "theme/app_theme.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QWidget>
#include <benchmark/benchmark.h>

namespace widgetbench {

// `target` painted whole into an image, which the optimiser may not drop.
inline void grabFrame(QWidget* target)
{
    QImage frame = target->grab().toImage();
    benchmark::DoNotOptimize(frame.bits());
}

// One pass from top to bottom: `bar` at 0 %, 10 %, ... 100 % of its range, `target` painted at
// each of the eleven positions.
inline void scrollTopToBottom(QScrollBar* bar, QWidget* target)
{
    for (int step = 0; step <= 10; ++step) {
        bar->setValue(bar->maximum() * step / 10);
        grabFrame(target);
    }
}

// Stands for the bench's whole run: make it first in main, then the data, then run().
class App {
public:
    App(int& argc, char** argv) : m_argc(argc), m_argv(argv), m_app(offscreenUnlessTold(argc), argv)
    {
        QFont font = QGuiApplication::font();
        font.setFamilies(appFontFamilies());
        QGuiApplication::setFont(font);
        applyAppTheme();
    }

    // Runs the benchmarks the command line names (all by default).
    int run()
    {
        benchmark::Initialize(&m_argc, m_argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    }

private:
    static int& offscreenUnlessTold(int& argc)
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return argc;
    }

    int& m_argc;
    char** m_argv;
    QApplication m_app;
};

} // namespace widgetbench
