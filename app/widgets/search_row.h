#pragma once
// The search row under a page's head: a field with a magnifier in front and, at its end, a
// clear action ("清除") that starts hidden. The page says when the clear action shows and what
// searching and clearing do.
#include "app_export.h"

#include <QString>

class QAction;
class QLineEdit;
class QVBoxLayout;
class QWidget;

struct SearchRow {
    QWidget* row;
    QLineEdit* field;
    QAction* clear;
};

// Adds the row to `column` of `page`. `topMargin`: the space above the field (16 at its sides,
// 4 below it). `trailing` (a search button), when given, stands beside the field.
APP_EXPORT SearchRow addSearchRow(QWidget* page, QVBoxLayout* column, int topMargin, const QString& objectName,
                                  const QString& placeholder, const QString& accessibleName,
                                  QWidget* trailing = nullptr);
