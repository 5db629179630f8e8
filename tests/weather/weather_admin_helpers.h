#pragma once
// Shared by the zone and threshold administration page tests: an administrator signed in with
// both pages routed over the fake server.
#include "pages/weather/weather_threshold_page.h"
#include "pages/weather/weather_zone_page.h"
#include "providers/weather_provider.h"
#include "support/page_world.h"
#include "support/test_main.h"
#include "utils/json_read.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/dialogs.h"
#include "widgets/ui/snack_bar.h"

#include <QLabel>
#include <QTest>
#include <nlohmann/json.hpp>

namespace weathertest {

inline QByteArray ok(const QByteArray& data)
{
    return R"({"code":200,"data":)" + data + "}";
}

struct WeatherAdminWorld : testsupport::PageWorld {
    explicit WeatherAdminWorld(const QString& role = QStringLiteral("admin"))
        : PageWorld({.role = role,
                     .features = {registerWeatherFeature},
                     .routes = {testsupport::pageRoute<WeatherZonePage>(QStringLiteral("/weather/zones")),
                                testsupport::pageRoute<WeatherThresholdPage>(QStringLiteral("/weather/thresholds"))}})
    {
    }

    int count(const QByteArray& method, const QString& path) const { return server.count(method, "/api" + path); }
    // The one body sent to `path`, as JSON.
    Json sentBody(const QByteArray& method, const QString& path) const
    {
        const auto sent = server.requests(method, "/api" + path);
        return sent.size() == 1 ? jr::parse(sent[0].body) : Json();
    }
    template<class Dialog = ModalDialog>
    Dialog* dialog() const
    {
        return qobject_cast<Dialog*>(topEntry());
    }
};

// Opens the page of `path` with `answer` served for the list of the same path, once the list
// has come.
template<class Page>
Page* openListPage(WeatherAdminWorld& w, const QString& path, const QByteArray& answer)
{
    w.server.on("GET", "/api" + path, FakeResponse::json(answer));
    auto* page = w.open<Page>(path);
    if (page)
        w.waitUntil([&] { return page->listView()->state() != AsyncView::State::Loading; });
    w.settle();
    return page;
}

// What `root` shows in its visible labels, in order.
inline QStringList shownTexts(QWidget* root)
{
    QStringList out;
    for (QLabel* l : root->findChildren<QLabel*>())
        if (l->isVisibleTo(root))
            out << l->text();
    return out;
}

} // namespace weathertest
