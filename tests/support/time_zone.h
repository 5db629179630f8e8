#pragma once
// Switches the process time zone for one scope; the zone the tests run in comes back at its
// end. Local times made inside the scope are in the new zone.
//
//   testsupport::ZoneScope zone("America/New_York");
#include <QByteArray>
#include <QtGlobal>
#include <ctime>

namespace testsupport {

class ZoneScope {
public:
    explicit ZoneScope(const QByteArray& zone) : m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneScope()
    {
        qputenv("TZ", m_old);
        tzset();
    }
    ZoneScope(const ZoneScope&) = delete;
    ZoneScope& operator=(const ZoneScope&) = delete;

private:
    QByteArray m_old;
};

} // namespace testsupport
