#pragma once
// The weather pages in a window against the fake server, for a user of one role. A test
// serves what the pages read before it opens them; every POST is a success unless the test
// says otherwise.
#include "support/page_world.h"

#include "pages/weather/weather_dashboard_page.h"
#include "pages/weather/weather_parts.h"
#include "pages/weather/weather_warning_detail_page.h"
#include "pages/weather/weather_warning_list_page.h"
#include "pages/weather/weather_zone_detail_page.h"
#include "providers/weather_provider.h"
#include "widgets/ui/async_view.h"

#include <QLabel>
#include <nlohmann/json.hpp>

namespace weathertest {

struct WeatherPages : testsupport::PageWorld {
    explicit WeatherPages(const QString& role)
    {
        server.on("POST", "/api/weather/*", FakeResponse::json(R"({"code":200,"msg":"ok"})"));
        start({.role = role,
               .features = {registerWeatherFeature},
               .routes = {testsupport::pageRoute<WeatherDashboardPage>("/weather"),
                          testsupport::pageRoute<WeatherZoneDetailPage>("/weather/zone/:zoneId/:zoneName"),
                          testsupport::pageRoute<WeatherWarningListPage>("/weather/warnings"),
                          testsupport::pageRoute<WeatherWarningDetailPage>("/weather/warning/:warningId")}});
    }

    void serveDashboard(const QByteArray& data)
    {
        server.on("GET", "/api/weather/dashboard", FakeResponse::json(R"({"code":200,"data":)" + data + "}"));
    }

    // Opens `path` and waits until its body has left the loading state.
    template<class Page>
    Page* openSettled(const QString& path)
    {
        auto* page = open<Page>(path);
        if (page && !waitUntil([page] { return page->bodyView()->state() != AsyncView::State::Loading; }))
            return nullptr;
        settle();
        return page;
    }
};

// The widgets of type T named `name` under `root` that are not hidden (a rebuilt column's old
// widgets are hidden until they are deleted), in order.
template<class T>
QList<T*> shown(const QWidget* root, const QString& name)
{
    QList<T*> out;
    for (T* w : root->findChildren<T*>(name))
        if (w->isVisibleTo(root))
            out << w;
    return out;
}

// The visible texts of the labels named `name` under `root`, in order.
inline QStringList labelTexts(const QWidget* root, const QString& name)
{
    QStringList out;
    for (const QLabel* l : root->findChildren<QLabel*>(name))
        if (l->isVisibleTo(root))
            out << l->text();
    return out;
}

} // namespace weathertest
