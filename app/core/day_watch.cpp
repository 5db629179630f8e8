#include "core/day_watch.h"

#include "core/clock.h"

#include <QTimer>
#include <algorithm>

DayWatch::DayWatch(QObject* parent) : QObject(parent), m_day(Clock::now().date()), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { check(); });
    arm();
}

QString DayWatch::today() const
{
    return m_day.toString(QStringLiteral("yyyy-MM-dd"));
}

void DayWatch::arm()
{
    const QDateTime now = Clock::now();
    const QDateTime next(now.date().addDays(1), QTime(0, 0));
    // A second past midnight, so a timer that fires a little early still sees the new day.
    m_timer->start(int(std::clamp<qint64>(now.msecsTo(next) + 1000, 1000, 25LL * 3600 * 1000)));
}

void DayWatch::check()
{
    const QDate day = Clock::now().date();
    if (day != m_day) {
        m_day = day;
        Q_EMIT dayChanged();
    }
    arm();
}

#include "moc_day_watch.cpp"
