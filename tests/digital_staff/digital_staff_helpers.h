#pragma once
// Shared by the report pages' tests: reports as the server sends them, and a signed-in world
// whose router opens the report centre and the report detail. The list and each report answer
// as served until a test serves them otherwise; every action is taken.
#include "pages/digital_staff/report_center_page.h"
#include "pages/digital_staff/report_detail_page.h"
#include "providers/digital_staff_provider.h"
#include "support/page_world.h"
#include "support/test_main.h"
#include "utils/json_read.h"
#include "widgets/ui/async_view.h"

#include <QPushButton>
#include <QTest>
#include <nlohmann/json.hpp>

namespace reporttest {

inline QByteArray reportOk(const Json& data)
{
    return jr::dump(Json{{"code", 200}, {"msg", "success"}, {"data", data}});
}

// Report `id` in `status`, titled "报告<id>", with the given keys beside.
inline Json report(qint64 id, const char* status, Json more = Json::object())
{
    Json r = Json{{"id", id}, {"report_type", "daily"}, {"title", "报告" + std::to_string(id)},
                  {"period", "2026-03-19"}, {"status", status}, {"created_at", "2026-03-20 06:30:00"},
                  {"data_json", "{}"}};
    for (auto& [key, value] : more.items())
        r[key] = value;
    return r;
}

struct ReportWorld : testsupport::PageWorld {
    explicit ReportWorld(const Json& list, const QString& role = "leader")
    {
        serveList(list);
        for (const Json& r : list)
            serveReport(r);
        server.on("POST", "/api/digital-staff/reports/*", FakeResponse::json(R"({"code":200,"msg":"success"})"));
        start({.role = role,
               .features = {registerDigitalStaffFeature},
               .routes = {testsupport::pageRoute<ReportCenterPage>("/digital-staff/reports"),
                          testsupport::pageRoute<ReportDetailPage>("/digital-staff/reports/:id")},
               .size = QSize(900, 760)});
    }

    void serveList(const Json& list)
    {
        server.on("GET", "/api/digital-staff/reports", FakeResponse::json(reportOk(list)));
    }
    void serveReport(const Json& r)
    {
        server.on("GET", QStringLiteral("/api/digital-staff/reports/%1").arg(r.value("id", qint64(0))),
                  FakeResponse::json(reportOk(r)));
    }

    int listReads() const { return server.count("GET", "/api/digital-staff/reports"); }
    int reportReads(qint64 id) const
    {
        return server.count("GET", QStringLiteral("/api/digital-staff/reports/%1").arg(id));
    }
    int posts(qint64 id, const char* action) const
    {
        return server.count("POST", QStringLiteral("/api/digital-staff/reports/%1/%2").arg(id).arg(action));
    }

    // The page once its query has answered.
    template<class Page>
    Page* openLoaded(const QString& path)
    {
        auto* page = open<Page>(path);
        if (!page || !waitUntil([page] { return page->body()->state() != AsyncView::State::Loading; }) || !settle())
            return nullptr;
        return page;
    }
    ReportCenterPage* openCentre() { return openLoaded<ReportCenterPage>("/digital-staff/reports"); }
    ReportDetailPage* openReport(qint64 id)
    {
        return openLoaded<ReportDetailPage>(QStringLiteral("/digital-staff/reports/%1").arg(id));
    }
};

} // namespace reporttest
