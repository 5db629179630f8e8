#pragma once
// A plain text label in the app font and a palette role ("text", "text2", "gold" ...), the
// smallest piece most pages build their cards from.
#include "app_export.h"

#include <QFont>
#include <QString>

class QLabel;
class QWidget;

APP_EXPORT QLabel* roleLabel(const QString& text, int px, const char* role, QWidget* parent,
                             int weight = QFont::Normal);
