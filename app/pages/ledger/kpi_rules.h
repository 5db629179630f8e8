#pragma once
// What the KPI ranking cards and the threshold table show, worked out apart from the widgets:
// the grade, the traffic-light level of each KPI value, the points texts, the threshold
// columns and how a typed threshold reads.
#include "app_export.h"
#include "theme/app_palette.h"
#include "models/ledger.h"

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

namespace kpirules {

// The three-step grade of a total score; its colour is the same in every palette.
struct KpiGrade {
    QString label; // 优 / 良 / 差
    QColor color;
};
// From the unrounded score: 89.96 is 良 although it shows as 90.0.
APP_EXPORT KpiGrade gradeOf(double totalScore);
// "90.0分 良"
APP_EXPORT QString gradeText(double totalScore);

// Rank 3 or better, 0 (no rank) included.
inline bool isPodium(qint64 rank) { return rank <= 3; }

// The same bounds for every KPI of a direction: better high 90 / 70, better low 30 / 60. A
// value that is not a number is danger.
APP_EXPORT ColorRole levelOf(double value, bool higherIsBetter);

struct KpiRow {
    QString label;
    QString value;
    ColorRole level = ColorRole::Danger;
};
// The card's six rows in their order, with the ranking's own labels and formats.
APP_EXPORT QList<KpiRow> kpiRows(const KpiScore& score);

// Points section: shown only for points other than 0.
inline bool showsPoints(double totalPoints) { return totalPoints != 0; }
// "+12 分" or "-5 分".
APP_EXPORT QString pointsText(double totalPoints);
// "达标+10 不达标-3", each part only when above 0.
APP_EXPORT QString pointsDetail(double totalReward, double totalPenalty);

// View mode of the threshold table. A line: "90.0" (at least one decimal) when above 0.
// Reward: "+5"; penalty: "-3". Each "-" for 0 or less.
APP_EXPORT QString limitText(double value);
APP_EXPORT QString rewardText(double points);
APP_EXPORT QString penaltyText(double points);

// Edit mode: a field starts empty for 0, else the number without a trailing ".0" (90, 0.5).
APP_EXPORT QString fieldText(double value);
// A typed field: empty is 0; text that is not a finite number is none.
APP_EXPORT std::optional<double> readField(const QString& text);

} // namespace kpirules
