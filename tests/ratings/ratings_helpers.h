#pragma once
// Shared by the ratings tests: a signed-in world on the fake server with both features
// registered, a router showing the pages handed in, and the snack bars it showed.
#include "program/routes.h"
#include "providers/auth_provider.h"
#include "providers/rating_provider.h"
#include "providers/repair_provider.h"
#include "repair/detail_helpers.h"
#include "repair/repair_helpers.h"
#include "support/page_world.h"
#include "support/test_main.h"
#include "support/wait.h"
#include "widgets/rating_sheet.h"
#include "widgets/ui/overlay_host.h"
#include "widgets/ui/snack_bar.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace ratingstest {

using detailtest::envelope;

// The owed ratings as the server lists them.
inline QByteArray todoAnswer(const QList<std::pair<QString, qint64>>& tasks)
{
    Json list = Json::array();
    for (const auto& [type, id] : tasks) {
        Json t = Json::object();
        t["biz_type"] = jr::utf8(type);
        t["biz_id"] = id;
        t["order_no"] = "WX-" + std::to_string(id);
        list.push_back(t);
    }
    return envelope(list);
}

struct World : testsupport::PageWorld {
    explicit World(QList<RouteDef> routes = {}, const QString& role = QStringLiteral("driver"))
    {
        server.on("GET", QStringLiteral("/api/ratings/todo"), FakeResponse::json(todoAnswer({})));
        start({.role = role,
               .features = {registerRepairFeature, registerRatingsFeature},
               .routes = std::move(routes),
               .size = {560, 900}});
    }

    // Snack bars are queued; tests read every text that was asked for, shown or waiting.
    bool waitForSnack(const QString& text)
    {
        return waitUntil([&] {
            SnackBarQueue* bars = OverlayHost::of(window.get())->snackBars();
            if (bars->currentText() == text)
                return true;
            if (snacks.contains(text))
                return true;
            // A queued bar shows only after the one before it: move the queue along.
            if (bars->current())
                bars->hideCurrent();
            return false;
        });
    }

    // The open rating sheet, if any.
    RatingSheet* sheet() const
    {
        for (RatingSheet* s : window->findChildren<RatingSheet*>())
            if (!s->isClosed())
                return s;
        return nullptr;
    }

    int posts(const QString& path) const { return server.count("POST", path); }
};

} // namespace ratingstest
