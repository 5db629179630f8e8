#pragma once
// A 4000 × 3000 photo-like JPEG for the image benchmarks, and their application.
#include "theme/app_theme.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>
#include <memory>

// A photo-like picture (gradients and fine noise), so JPEG work is realistic.
inline QByteArray makeBenchPhoto()
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 4000, 3000);
    g.setColorAt(0, QColor(70, 110, 160));
    g.setColorAt(0.5, QColor(180, 160, 120));
    g.setColorAt(1, QColor(40, 60, 40));
    p.fillRect(image.rect(), g);
    p.end();
    QRandomGenerator rng(42);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = int(rng.bounded(24)) - 12;
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                           std::clamp(qBlue(c) + n, 0, 255));
        }
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(92);
    writer.write(image);
    return out;
}

// The offscreen application with the app's fonts, so text is measured as in the program.
inline std::unique_ptr<QGuiApplication> makeBenchApp(int& argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    auto app = std::make_unique<QGuiApplication>(argc, argv);
    QFont font = QGuiApplication::font();
    font.setFamilies(appFontFamilies());
    QGuiApplication::setFont(font);
    return app;
}
