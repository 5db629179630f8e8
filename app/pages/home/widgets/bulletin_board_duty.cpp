/*
 * Turns the hazard list and the person list into per-person counts for a period. A range becomes a
 * start instant at local midnight, each hazard's creation text becomes UTC microseconds, and
 * periodHazards() compares the two. Both rows() and reportedBy() take their hazards from it, so a
 * person's counts and their detail list cover the same period. rows() gathers its counts in a
 * DutyTable that lives for that one call, then sorts them; nothing is kept between calls.
 */
#include "pages/home/widgets/bulletin_board_duty.h"

#include "core/clock.h"
#include "utils/time_fmt.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

// By UTF-16 code units, as the names and times are compared: not by locale, not by code point
// (a character beyond the basic plane sorts before U+E000..U+FFFF).
bool unitsBefore(const QString& a, const QString& b)
{
    // A text that is the beginning of the other goes first: "Li" before "Lin".
    return std::lexicographical_compare(a.utf16(), a.utf16() + a.size(), b.utf16(), b.utf16() + b.size());
}

// The rows by id, in the order they were first made.
class DutyTable {
public:
    // The reference holds only until another row is appended, since growing m_rows may move its
    // contents. For an id already present the given name is ignored, so the first one stays.
    DutyRow& row(qint64 id, const QString& name)
    {
        const auto it = m_index.constFind(id);
        if (it != m_index.constEnd())
            return m_rows[*it];
        m_index.insert(id, m_rows.size());
        m_rows.append(DutyRow{.id = id, .name = name});
        return m_rows.last();
    }
    // A fresh row under `id`, in place of one already there.
    void replace(qint64 id, const QString& name)
    {
        // Assigning over the row keeps its place: a person listed twice stays at the first
        // position, with the later name and zero counts.
        row(id, name) = DutyRow{.id = id, .name = name};
    }
    DutyRow* find(qint64 id)
    {
        const auto it = m_index.constFind(id);
        return it == m_index.constEnd() ? nullptr : &m_rows[*it];
    }
    // m_index still refers to the rows moved out, so the table must not be used after this.
    QList<DutyRow> take() { return std::move(m_rows); }

private:
    QList<DutyRow> m_rows;
    QHash<qint64, qsizetype> m_index;
};

} // namespace

QStringList DutyStats::rangeLabels()
{
    return {rangeLabel(DutyRange::Week), rangeLabel(DutyRange::Month), rangeLabel(DutyRange::All)};
}

QString DutyStats::rangeLabel(DutyRange range)
{
    switch (range) {
    case DutyRange::Week:
        return QStringLiteral("本周");
    case DutyRange::Month:
        return QStringLiteral("本月");
    case DutyRange::All:
        break;
    }
    return QStringLiteral("全部");
}

std::optional<QDateTime> DutyStats::rangeStart(DutyRange range)
{
    if (range == DutyRange::All)
        return std::nullopt;
    QDate day = Clock::now().toLocalTime().date();
    // A Wednesday is 3 and goes back 2 days; a Monday goes back 0.
    if (range == DutyRange::Week)
        day = day.addDays(-(day.dayOfWeek() - 1)); // Monday is 1
    else
        day = QDate(day.year(), day.month(), 1);
    // Converted last, because weeks and months begin by the local calendar: at UTC+8, Monday 00:00
    // is Sunday 16:00 UTC.
    return QDateTime(day, QTime(0, 0), Qt::LocalTime).toUTC();
}

std::optional<qint64> DutyStats::utcMicros(const QString& createdAt)
{
    QString text = createdAt.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (const qsizetype blank = text.indexOf(QLatin1Char(' ')); blank >= 0)
        text[blank] = QLatin1Char('T');
    if (!text.endsWith(QLatin1Char('Z')))
        text += QLatin1Char('Z');
    const std::optional<ParsedTime> parsed = TimeFmt::parse(text);
    if (!parsed)
        return std::nullopt;
    return parsed->epochMicros() - qint64(parsed->offsetSeconds.value_or(0)) * 1000000;
}

QList<Hazard> DutyStats::periodHazards(const QList<Hazard>& hazards, DutyRange range)
{
    const std::optional<QDateTime> start = rangeStart(range);
    if (!start)
        return hazards;
    // Brought to microseconds, the unit of utcMicros(); a hazard created exactly at the start is
    // kept.
    const qint64 startMicros = start->toMSecsSinceEpoch() * 1000;
    QList<Hazard> out;
    for (const Hazard& h : hazards) {
        const std::optional<qint64> at = utcMicros(h.createdAt);
        if (at && *at >= startMicros)
            out.append(h);
    }
    return out;
}

QList<DutyRow> DutyStats::rows(const QList<Hazard>& hazards, const QList<PersonChoice>& users, DutyRange range)
{
    DutyTable table;
    // Also selects the mode: if it stays empty (no users, or only drivers and people without a
    // whole id), the loop over the hazards makes the rows itself.
    QSet<qint64> counted;
    for (const PersonChoice& user : users) {
        const std::optional<qint64> id = user.wholeId;
        if (!id || user.role == u"driver")
            continue;
        counted.insert(*id);
        QString name = user.name.trimmed();
        if (name.isEmpty())
            name = QStringLiteral("未命名");
        table.replace(*id, name);
    }

    const QString unknown = QStringLiteral("未知");
    for (const Hazard& h : periodHazards(hazards, range)) {
        const bool verified = h.status == u"verified";
        if (counted.isEmpty()) {
            // Both of the reporter's counts are written before row() runs again for the
            // responsible person, because that call may append and invalidate this reference.
            // Somebody who is both gets one row.
            DutyRow& reporter = table.row(h.reporterId, h.reporterName.value_or(unknown));
            ++reporter.reported;
            if (verified)
                ++reporter.closed;
            if (h.responsibleId)
                ++table.row(*h.responsibleId, h.responsibleName.value_or(unknown)).rectify;
            continue;
        }
        if (counted.contains(h.reporterId)) {
            // Not null: every id in counted was given its row by replace() above.
            DutyRow* reporter = table.find(h.reporterId);
            ++reporter->reported;
            if (verified)
                ++reporter->closed;
        }
        if (h.responsibleId && counted.contains(*h.responsibleId))
            ++table.find(*h.responsibleId)->rectify;
    }

    QList<DutyRow> out = table.take();
    // Counts and names of 3 B, 5 C, 3 A come out as C, A, B; rows equal in both keep their table
    // order.
    std::stable_sort(out.begin(), out.end(), [](const DutyRow& a, const DutyRow& b) {
        if (a.reported != b.reported)
            return a.reported > b.reported;
        return unitsBefore(a.name, b.name);
    });
    return out;
}

QList<DutyRow> DutyStats::filtered(const QList<DutyRow>& rows, std::optional<qint64> person)
{
    if (!person)
        return rows;
    QList<DutyRow> out;
    for (const DutyRow& r : rows)
        if (r.id == *person)
            out.append(r);
    return out;
}

QList<Hazard> DutyStats::reportedBy(const QList<Hazard>& hazards, qint64 personId, DutyRange range)
{
    QList<Hazard> out;
    for (const Hazard& h : periodHazards(hazards, range))
        if (h.reporterId == personId)
            out.append(h);
    // The swapped arguments make the order descending; hazards with the same text keep their list
    // order.
    std::stable_sort(out.begin(), out.end(),
                     [](const Hazard& a, const Hazard& b) { return unitsBefore(b.createdAt, a.createdAt); });
    return out;
}

QString DutyStats::detailHeading(const QString& name, DutyRange range, qsizetype count)
{
    return name + QStringLiteral(" · ") + rangeLabel(range) + QStringLiteral("发布 ") + QString::number(count)
           + QStringLiteral(" 条");
}

QString DutyStats::detailLine(const Hazard& hazard)
{
    // Any status other than verified reads as in progress, the same test that raises closed in
    // rows().
    return hazard.location + QStringLiteral(" · ") + TimeFmt::displayUtcDate(hazard.createdAt) + QStringLiteral(" · ")
           + (hazard.status == u"verified" ? QStringLiteral("已闭环") : QStringLiteral("处理中"));
}
