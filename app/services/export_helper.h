#pragma once
// Client-built CSV exports: cell escaping and saving the finished text.
#include "app_export.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>
#include <optional>

class FileSaverIO;

// One CSV cell's text: a leading =, +, -, @, tab or carriage return gets a "'" in front so spreadsheet programs
// do not run it as a formula; quotes are doubled. Callers add the surrounding quotes.
APP_EXPORT QString csvSafe(const QVariant& value);

// Saves the text as UTF-8 without a byte-order mark into the Downloads folder; never shares.
// The saved path, or nullopt when writing failed.
APP_EXPORT QCoro::Task<std::optional<QString>> downloadTextFile(FileSaverIO* saver, QString content,
                                                               QString fileName);
