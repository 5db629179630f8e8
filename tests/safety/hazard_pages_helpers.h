#pragma once
// The hazard pages over the fake server: the report form, the detail and the list at their
// routes, the safety fixtures served, a user of a chosen role and id signed in.
#include "pages/hazard/hazard_detail_page.h"
#include "pages/hazard/hazard_list_page.h"
#include "pages/hazard/hazard_report_page.h"
#include "safety/safety_helpers.h"

#include <QAbstractButton>

namespace hazardtest {

struct HazardPages : testsupport::PageWorld {
    // Serves the fixtures first; a test may override routes before the pages read them.
    bool begin(const QString& role, qint64 userId = 7)
    {
        safetytest::serveSafetyReads(server);
        testsupport::TestUser user;
        user.id = userId;
        return start({.role = role,
                      .features = {registerSafetyFeature, registerHazardFeature},
                      .routes = {testsupport::pageRoute<HazardListPage>(QStringLiteral("/hazard/list")),
                                 testsupport::pageRoute<HazardReportPage>(QStringLiteral("/hazard/report")),
                                 testsupport::pageRoute<HazardDetailPage>(QStringLiteral("/hazard/detail/:hazardId"))},
                      .size = {900, 900},
                      .user = user,
                      .requestTimeoutMs = 3000});
    }

    template<class T = QWidget>
    T* child(QWidget* page, const QString& name) const
    {
        return page ? page->findChild<T*>(name) : nullptr;
    }

    // Shown to the user: the widget and every parent up to the page visible.
    static bool seen(QWidget* w) { return w && w->isVisibleTo(w->window()) && w->isVisible(); }

    QList<FakeRequest> posts(const QString& path) const { return server.requests("POST", "/api" + path); }
};

inline QByteArray hazardAnswer(const QByteArray& record)
{
    return safetytest::okEnvelope(record);
}

} // namespace hazardtest
