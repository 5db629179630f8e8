/*
 * Rules of the parts catalogue as plain functions without state: which parts show, how a search
 * matches and highlights, which code comes next, and how form texts become numbers and back. A
 * search text has to pass through partSearchQuery first, because partSuggestions and
 * highlightPartName compare it with lowercased text.
 */
#include "pages/inspection/parts_list_rules.h"

#include "utils/pinyin_util.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

QList<PartItem> visibleParts(const QList<PartItem>& all, bool showDisabled)
{
    if (showDisabled)
        return all;
    QList<PartItem> out;
    out.reserve(all.size());
    for (const PartItem& p : all)
        if (!p.isDisabled())
            out.append(p);
    return out;
}

QString partSearchQuery(const QString& text) { return text.trimmed().toLower(); }

// Keeps the catalogue's order. An empty query suggests nothing, where a plain contains() would
// match every code.
QList<PartItem> partSuggestions(const QList<PartItem>& visible, const QString& query)
{
    QList<PartItem> out;
    if (query.isEmpty())
        return out;
    for (const PartItem& p : visible) {
        if (matchPinyin(p.partName, query) || p.partCode.value_or(QString()).toLower().contains(query))
            out.append(p);
    }
    return out;
}

// For "Filter" and "lt" the pieces are "Fi", "lt" and "er". Without a match the whole name goes
// into before, joined by the initials.
PartNameHighlight highlightPartName(const QString& name, const QString& query)
{
    PartNameHighlight h;
    if (query.isEmpty()) {
        h.before = name;
        return h;
    }
    const qsizetype at = name.toLower().indexOf(query);
    if (at < 0) {
        h.before = name;
        h.initials = toPinyinInitials(name);
        return h;
    }
    h.before = name.left(at);
    h.match = name.mid(at, query.size());
    h.after = name.mid(at + query.size());
    return h;
}

// Reads all digits after the prefix, so "KT-0007" and "KT-12A" lead to "KT-0013". Codes with no
// digits or too many for 64 bits are passed over; with none left the hint is "KT-0001". Past 9999
// the number simply grows longer.
QString nextCodeHint(const QList<PartItem>& all)
{
    qint64 largest = 0;
    for (const PartItem& p : all) {
        const QString code = p.partCode.value_or(QString());
        if (!code.startsWith(QLatin1String("KT-")))
            continue;
        QString digits;
        for (const QChar c : code.mid(3))
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                digits.append(c);
        bool ok = false;
        const qint64 n = digits.toLongLong(&ok);
        if (ok)
            largest = std::max(largest, n);
    }
    // The largest 64-bit number has no successor; keep it rather than wrap to a negative.
    const qint64 next = largest == std::numeric_limits<qint64>::max() ? largest : largest + 1;
    return QStringLiteral("KT-") + QStringLiteral("%1").arg(next, 4, 10, QLatin1Char('0'));
}

// The shortest digits that read back as the same value, with at least one decimal: 12 gives
// "12.0".
QString plainPriceText(double value)
{
    QString s = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!s.contains(QLatin1Char('.')) && std::isfinite(value))
        s += QStringLiteral(".0");
    return s;
}

// Empty means 0; nullopt means unreadable. The sign is not judged here.
std::optional<double> readFormPrice(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0.0;
    // QString's reading takes no grouping commas: "12,500" is a slip, not twelve thousand.
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<qint64> readIntegerField(const QString& text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

// Empty gives 5, "0" and "-3" give 1, "1000000" gives 999999, while "2.5" or a lone sign gives
// nullopt.
std::optional<qint64> readThresholdField(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return 5;
    const bool negative = t.startsWith(QLatin1Char('-'));
    if (negative || t.startsWith(QLatin1Char('+')))
        t.remove(0, 1);
    if (t.isEmpty() || !std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    qint64 v = t.toLongLong(&ok);
    if (!ok) // more digits than 64 bits hold: past either bound anyway
        v = std::numeric_limits<qint64>::max();
    if (negative)
        v = -v;
    return std::clamp<qint64>(v, 1, 999999);
}

QString partsTotalValueText(double value)
{
    // The bound keeps the cast within qint64: 1200 reads "¥1200", 1200.5 reads "¥1200.50".
    const bool whole = std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 1e15;
    return QStringLiteral("¥") + (whole ? QString::number(qint64(value)) : QString::number(value, 'f', 2));
}

QString partUnitText(const std::optional<QString>& unit) { return unit.value_or(QStringLiteral("个")); }
