#pragma once
// What the notice pages share: the cards' head row (number, type badge, status badge, issue
// date), title and row of the two people, and emptying a column before it is rebuilt.
#include "app_export.h"
#include "theme/app_palette.h"
#include "models/safety.h"

#include <QString>
#include <optional>

class QVBoxLayout;
class QWidget;

// A person's name on a card: "-" when the record has none.
APP_EXPORT QString assessmentPersonName(const std::optional<QString>& name);

// Adds the three parts to `body`: the status badge reads `statusLabel` in `statusColor`, the
// title takes at most `titleLines` lines. Children get object names the tests look for
// ("assessmentNo", "assessmentStatus", "assessmentTitle", "assessmentTarget" ...).
APP_EXPORT void addAssessmentCardHead(QVBoxLayout* body, QWidget* card, const Assessment& a,
                                      const QString& statusLabel, PaletteColor statusColor, int titleLines);

// Takes every item out of `column`; the widgets are hidden and deleted later (a button among
// them may be what asked for the rebuild).
APP_EXPORT void clearAssessmentColumn(QVBoxLayout* column);
