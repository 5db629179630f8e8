#pragma once
// Locations as the router reads and writes them: "/repair/detail/42?tab=progress". Plain text
// work, no widgets, so it can be checked on its own.
#include "app_export.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// Percent-decoding of a path parameter: none gives ""; text that is not valid percent-encoded
// UTF-8 is returned unchanged.
APP_EXPORT QString safePathDecode(const std::optional<QString>& text);

// The location split into its path (trailing "/" dropped) and decoded query.
struct APP_EXPORT ParsedLocation {
    QString path;
    QHash<QString, QString> query;
};
APP_EXPORT ParsedLocation parseLocation(const QString& location);

// A path's segments as patterns are matched against them ("" for the root's first one).
APP_EXPORT QStringList pathSegments(const QString& path);
// Matches a pattern ("/repair/detail/:orderId") against segments; on a match the
// percent-decoded parameters replace `params`. A parameter never matches an empty segment.
APP_EXPORT bool matchPattern(const QString& pattern, const QStringList& segments,
                             QHash<QString, QString>& params);
// The pattern with its parameters filled in percent-encoded (a value stays one segment) and the
// query appended, keys sorted.
APP_EXPORT QString fillPattern(const QString& pattern, const QHash<QString, QString>& params,
                               const QHash<QString, QString>& query);
