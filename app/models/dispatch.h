#pragma once
// Matters reported to the production dispatch section: the record both the report page and the
// workspace read, its progress lines, and the category and status tables (labels, colours,
// icons). A record keeps only what the pages show; the server's reporter id, anonymity flag,
// assigner and update time are checked for their type but not kept.
#include "app_export.h"
#include "theme/color_constants.h"
#include "utils/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct APP_EXPORT DispatchProgress {
    qint64 id = 0;
    QString content;
    QString name; // the writer
    QString createdAt;

    static DispatchProgress fromJson(const Json& json);
    bool operator==(const DispatchProgress&) const = default;
};

struct APP_EXPORT DispatchReport {
    qint64 id = 0;
    QString category = QStringLiteral("coordination");
    QString title;
    QString description;
    QStringList photos; // server paths as sent
    QString reporterName;
    QString location;
    QString urgency = QStringLiteral("normal");
    QString status = QStringLiteral("pending");
    std::optional<qint64> assigneeId;
    std::optional<QString> assigneeName; // none: nobody follows the matter up
    QString createdAt;
    QList<DispatchProgress> progress;
    qint64 progressCount = 0;

    // Texts take the text form of any value, numbers must be numbers (a fraction is cut), null
    // is absent. A wrongly typed number or "progress" fails the record (FormatError).
    static DispatchReport fromJson(const Json& json);
    // "photos": an array, or a text holding a JSON array; anything else (one bare path too) is
    // no photo.
    static QStringList parsePhotos(const Json& value);

    bool isDone() const { return status == u"done"; }
    // Marked for attention on the workspace: urgent and not done yet.
    bool isUrgent() const { return urgency == u"urgent" && !isDone(); }

    // A code outside the tables is shown as itself.
    static QString categoryLabel(const QString& code);
    static QString statusLabel(const QString& code);

    bool operator==(const DispatchReport&) const = default;
};

struct DispatchCategory {
    QString code;
    QString label;
    PaletteColor color;
    QString icon; // the report form's tile
};

struct DispatchStatus {
    QString code;
    QString label;
    PaletteColor color;
    QString icon; // the workspace column's head
};

// In the order of the report form's tiles and the workspace's chips.
APP_EXPORT const QList<DispatchCategory>& dispatchCategories();
// In the order of the workspace's columns.
APP_EXPORT const QList<DispatchStatus>& dispatchStatuses();
// Gold for a code outside the table.
APP_EXPORT PaletteColor dispatchCategoryColor(const QString& code);
// text2 for a code outside the table.
APP_EXPORT PaletteColor dispatchStatusColor(const QString& code);
// The two categories whose reporter may stay anonymous.
APP_EXPORT bool dispatchCanBeAnonymous(const QString& category);
