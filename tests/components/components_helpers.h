#pragma once
// Shared pieces of the component tests: the sample cost-centre table shipped in data/, and
// saving a widget's picture for a look.
#include "settings/cost_centers.h"

#include <QString>

class QMainWindow;
class QSize;
class QWidget;

namespace componentstest {
// data/cost_centers.sample.json of the source tree.
QString sampleTablePath();
QList<CostCenter> sampleTable();
QStringList codesOf(const QList<CostCenter>& entries);
// Saves `widget` as <test output>/<name>.png; returns the file's path.
QString snapshot(QWidget* widget, const QString& name);
// A shown, active window of `size` in the dark gold theme, with an empty central widget.
QMainWindow* openThemedWindow(const QSize& size);
} // namespace componentstest
