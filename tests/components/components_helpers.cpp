/*
 * Gives the component tests common material: the sample cost centres as path, entries or bare
 * codes, a widget picture on disk, and a themed window ready for input. The functions keep no
 * state, so sampleTable() reads the file anew at each call.
 */
#include "components/components_helpers.h"

#include "support/test_main.h"

#include "theme/app_theme.h"
#include "theme/color_constants.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QWidget>

namespace componentstest {

QString sampleTablePath()
{
    return QDir(testsupport::fixturesDir()).filePath(QStringLiteral("../../data/cost_centers.sample.json"));
}

QList<CostCenter> sampleTable()
{
    return CostCenters::load(sampleTablePath());
}

QStringList codesOf(const QList<CostCenter>& entries)
{
    QStringList codes;
    for (const CostCenter& e : entries)
        codes << e.code;
    return codes;
}

QString snapshot(QWidget* widget, const QString& name)
{
    const QString path = QDir(testsupport::outputDir()).filePath(name + QStringLiteral(".png"));
    widget->grab().save(path);
    return path;
}

QMainWindow* openThemedWindow(const QSize& size)
{
    AppColors::setActive(AppPalette::darkGold());
    applyAppTheme();
    // The window has no parent: the caller owns it and has to delete it.
    auto* window = new QMainWindow;
    window->resize(size);
    window->setCentralWidget(new QWidget);
    window->show();
    QApplication::setActiveWindow(window);
    return window;
}

} // namespace componentstest
