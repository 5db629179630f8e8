#pragma once
// Picture files the fake server hands out as uploads.
#include <QByteArray>
#include <QColor>
#include <QSize>

namespace testsupport {
// A PNG of `size` filled with `color`.
QByteArray pngOf(QColor color, QSize size = QSize(8, 8));
} // namespace testsupport
