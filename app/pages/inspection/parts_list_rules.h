#pragma once
// The store catalogue's rules that the parts list page and its dialogs share: which parts a
// user sees, the search suggestions and their highlight, the next automatic code, and how the
// dialogs read and show their number fields.
#include "app_export.h"
#include "models/part.h"

#include <QList>
#include <QString>
#include <optional>

// Managers with "show disabled" on see every part; everyone else the parts not disabled.
// Server order either way.
APP_EXPORT QList<PartItem> visibleParts(const QList<PartItem>& all, bool showDisabled);

// The search text as matched: trimmed and lower-cased.
APP_EXPORT QString partSearchQuery(const QString& text);
// Parts of `visible` whose name matches `query` (text or pinyin initials) or whose code holds
// it; list order. Nothing for an empty query.
APP_EXPORT QList<PartItem> partSuggestions(const QList<PartItem>& visible, const QString& query);

// How a suggestion shows its name: the first occurrence of the query in the lower-cased name
// split out to be highlighted; when the name matched some other way, the initials to follow it.
struct PartNameHighlight {
    QString before;
    QString match; // empty: nothing to highlight
    QString after;
    QString initials; // set only when the query is not in the name
};
APP_EXPORT PartNameHighlight highlightPartName(const QString& name, const QString& query);

// "KT-" and one more than the largest number of the catalogue's "KT-" codes, four digits at least.
APP_EXPORT QString nextCodeHint(const QList<PartItem>& all);

// A price as the dialogs' fields show it: its shortest decimal form with at least one
// decimal (12 -> "12.0").
APP_EXPORT QString plainPriceText(double value);
// The form's price field: empty is 0; a text that is no finite decimal number is none.
APP_EXPORT std::optional<double> readFormPrice(const QString& text);
// The threshold field: empty is 5; digits are bounded to 1..999999; anything else is none.
APP_EXPORT std::optional<qint64> readThresholdField(const QString& text);
// An integer field read leniently: none when it does not read.
APP_EXPORT std::optional<qint64> readIntegerField(const QString& text);

// "¥" and the value, without decimals when it is whole, else with two.
APP_EXPORT QString partsTotalValueText(double value);
// The unit shown for a part: "个" when it has none.
APP_EXPORT QString partUnitText(const std::optional<QString>& unit);
