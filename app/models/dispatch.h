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

// One category's count of the month in the statistics.
struct APP_EXPORT DispatchMonthCount {
    std::optional<QString> category; // the code's text form; none when absent or null
    QString count;                   // the text form as sent; empty when absent

    bool operator==(const DispatchMonthCount&) const = default;
};

// The section's statistics. Figures keep the text form of whatever the server sent (a number or
// a text), "0" when absent or null. An answer that is not an object fails; null is all zero.
struct APP_EXPORT DispatchStats {
    QString todayTotal = QStringLiteral("0");
    QString processing = QStringLiteral("0");
    QString todayDone = QStringLiteral("0");
    // Empty when absent or not a list; an entry that is not an object names nothing.
    QList<DispatchMonthCount> monthByCategory;

    static DispatchStats fromJson(const Json& json);
    bool operator==(const DispatchStats&) const = default;
};

// Someone a matter can be assigned to. Read leniently: an id that is not an integer reads 0, a
// name that is not a text reads empty.
struct APP_EXPORT DispatchAssignee {
    qint64 id = 0;
    QString name;

    static DispatchAssignee fromJson(const Json& json);
    // Null is empty; a list element that is not an object, or anything but a list, fails.
    static QList<DispatchAssignee> listFromJson(const Json& data);
    bool operator==(const DispatchAssignee&) const = default;
};

// A matter as the report form sends it, every text as typed.
struct APP_EXPORT DispatchReportDraft {
    QString category;
    QString title;
    QString description;
    QStringList photos;
    QString location;
    bool isAnonymous = false;

    Json toJson() const;
};
