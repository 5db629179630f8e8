/*
 * Turns KPI scores and thresholds into labels, colours and texts through functions that hold no
 * state. Grades and levels are chosen from the raw numbers, and rounding happens only in the text.
 * Values shown on the cards go through kpiFixed(), while kpiShortest() serves the threshold table,
 * where fieldText() and readField() form a round trip.
 */
#include "pages/ledger/kpi_rules.h"

#include <QLocale>
#include <QStringList>

#include <cmath>

namespace kpirules {

namespace {

QString kpiFixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// The shortest text that reads back as the same number.
QString kpiShortest(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

// Both bounds are inclusive, so exactly 70 is 良 and 69.9 is 差. NaN fails both comparisons and
// lands on 差.
KpiGrade gradeOf(double totalScore)
{
    if (totalScore >= 90)
        return {QStringLiteral("优"), QColor(0x5A, 0x9E, 0x5F)};
    if (totalScore >= 70)
        return {QStringLiteral("良"), QColor(0xD4, 0xA0, 0x17)};
    return {QStringLiteral("差"), QColor(0xE0, 0x55, 0x55)};
}

QString gradeText(double totalScore)
{
    return kpiFixed(totalScore, 1) + QStringLiteral("分 ") + gradeOf(totalScore).label;
}

ColorRole levelOf(double value, bool higherIsBetter)
{
    if (std::isnan(value))
        return ColorRole::Danger;
    if (higherIsBetter)
        return value >= 90 ? ColorRole::Success : value >= 70 ? ColorRole::Warning : ColorRole::Danger;
    return value <= 30 ? ColorRole::Success : value <= 60 ? ColorRole::Warning : ColorRole::Danger;
}

// Text and level can differ at a bound: a repair rate of 30.04 reads "30.0%" but is Warning, since
// levelOf() gets the unrounded value.
QList<KpiRow> kpiRows(const KpiScore& s)
{
    const auto row = [](const char* label, const QString& value, double raw, bool higher) {
        return KpiRow{QString::fromUtf8(label), value, levelOf(raw, higher)};
    };
    return {
        row("设备完好率", kpiFixed(s.availabilityRate, 1) + u'%', s.availabilityRate, true),
        row("出勤率", kpiFixed(s.utilizationRate, 1) + u'%', s.utilizationRate, true),
        row("每台班油费", kpiFixed(s.fuelCostPerUnit, 1) + QStringLiteral(" 元/天"), s.fuelCostPerUnit, false),
        row("维修费用比", kpiFixed(s.repairRate, 1) + u'%', s.repairRate, false),
        row("每小时成本", u'¥' + kpiFixed(s.unitCost, 2) + QStringLiteral("/h"), s.unitCost, false),
        row("安全表现", kpiFixed(s.safetyScore, 0) + QStringLiteral(" 分"), s.safetyScore, true),
    };
}

// Only the plus is added here; a minus comes with the number itself.
QString pointsText(double totalPoints)
{
    return (totalPoints > 0 ? QStringLiteral("+") : QString()) + kpiFixed(totalPoints, 0) + QStringLiteral(" 分");
}

QString pointsDetail(double totalReward, double totalPenalty)
{
    QStringList parts;
    if (totalReward > 0)
        parts << QStringLiteral("达标+") + kpiFixed(totalReward, 0);
    if (totalPenalty > 0)
        parts << QStringLiteral("不达标-") + kpiFixed(totalPenalty, 0);
    return parts.join(u' ');
}

QString limitText(double value)
{
    // Written as a negation so that NaN also gives "-".
    if (!(value > 0))
        return QStringLiteral("-");
    QString text = kpiShortest(value);
    // 90 becomes "90.0", 0.5 stays, and an exponent form such as "1e-05" is left alone because a
    // suffix would spoil it.
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

QString rewardText(double points)
{
    return points > 0 ? u'+' + kpiFixed(points, 0) : QStringLiteral("-");
}

QString penaltyText(double points)
{
    return points > 0 ? u'-' + kpiFixed(points, 0) : QStringLiteral("-");
}

QString fieldText(double value)
{
    return value == 0 ? QString() : kpiShortest(value);
}

std::optional<double> readField(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0.0;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace kpirules
