#pragma once
// Shared by the external order detail tests: small orders built in place, and a signed-in
// world with a router showing "/external-repair/detail/:orderId".
#include "widgets/ui/overlay_host.h"
#include "pages/external_repair/external_order_detail_page.h"
#include "repair/detail_helpers.h"
#include "providers/external_repair_provider.h"
#include "state/store.h"
#include "support/page_world.h"
#include "support/test_main.h"
#include "utils/json.h"
#include "utils/json_read.h"
#include "widgets/ui/async_view.h"
#include "widgets/ui/dialogs.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <nlohmann/json.hpp>

namespace extdetail {

// The repair detail tests' signature PNGs, answer envelope and label readers.
using detailtest::envelope;
using detailtest::signaturePng;
using detailtest::textOf;
using detailtest::textsOf;

// The signed-in test user's id (testsupport::TestUser).
constexpr qint64 kMe = 7;

// An order of `status`, reported by user `userId`, with `patch` merged in.
inline Json orderJson(qint64 id, const QString& status, qint64 userId = 99, const QByteArray& patch = "{}")
{
    Json o = Json::object();
    o["id"] = id;
    o["order_no"] = "WB202405010001";
    o["user_id"] = userId;
    o["vehicle_name"] = "日立210 自编号：W23";
    o["fault_description"] = "液压泵异响";
    o["status"] = jr::utf8(status);
    o["is_urgent"] = 0;
    o.merge_patch(jr::parse(patch));
    return o;
}

// A JSON text in one canonical form (key order kept), empty for no body.
inline QString sentForm(const QByteArray& json)
{
    return json.isEmpty() ? QString() : QString::fromUtf8(jr::dump(jr::parse(json)));
}

struct World : testsupport::PageWorld {
    using testsupport::PageWorld::settle;
    // A user of `role` signed in (none: signed out); "/repair/dispatcher-signature" answers
    // `savedSignature`.
    explicit World(const QString& role, std::optional<QString> savedSignature = std::nullopt)
    {
        Json signature = Json::object();
        signature["signature"] = savedSignature ? Json(jr::utf8(*savedSignature)) : Json(nullptr);
        server.on("GET", QStringLiteral("/api/repair/dispatcher-signature"), FakeResponse::json(envelope(signature)));
        server.on("POST", QStringLiteral("/api/external-repair/*"), FakeResponse::json(R"({"code":200,"msg":"ok"})"));
        start({.role = role,
               .features = {registerExternalRepairFeature},
               .routes = {testsupport::pageRoute<ExternalOrderDetailPage>(
                   QStringLiteral("/external-repair/detail/:orderId"))},
               .size = {560, 1100}});
    }

    // The order (and its history) answered at its id.
    void serve(const Json& order, const Json& progress = Json::array())
    {
        Json data = Json::object();
        data["order"] = order;
        data["progress"] = progress;
        server.on("GET", QStringLiteral("/api/external-repair/detail/%1").arg(order["id"].get<qint64>()),
                  FakeResponse::json(envelope(data)));
    }

    int detailRequests(qint64 id) const
    {
        return server.count("GET", QStringLiteral("/api/external-repair/detail/%1").arg(id));
    }

    // Opens the page and waits until the order (or the error) is shown and nothing is fetching.
    ExternalOrderDetailPage* open(qint64 id)
    {
        router->push(QStringLiteral("/external-repair/detail/%1").arg(id));
        auto* page = qobject_cast<ExternalOrderDetailPage*>(router->currentPage());
        if (!page || !settle(page))
            return nullptr;
        return page;
    }

    ExternalOrderDetailPage* serveAndOpen(const Json& order, const Json& progress = Json::array())
    {
        serve(order, progress);
        return open(order["id"].get<qint64>());
    }

    bool settle(ExternalOrderDetailPage* page)
    {
        const qint64 id = page->orderId();
        return waitUntil([&] {
            return page->view()->state() != AsyncView::State::Loading
                   && !store->read(externalOrderDetailProvider(id)).isFetching();
        }) && PageWorld::settle();
    }

    QList<FakeRequest> posts() const
    {
        QList<FakeRequest> out;
        for (const FakeRequest& r : server.requests())
            if (r.method == "POST")
                out << r;
        return out;
    }
    // Submissions, told apart by their idempotency keys (a resent request counts once).
    int submissions() const
    {
        QSet<QString> keys;
        for (const FakeRequest& r : posts())
            keys.insert(r.header("Idempotency-Key"));
        return int(keys.size());
    }

    OverlayEntry* dialog() const
    {
        const QList<OverlayEntry*> entries = OverlayHost::of(router)->entries();
        return entries.isEmpty() ? nullptr : entries.last();
    }
    bool waitForDialog()
    {
        return waitUntil([this] { return dialog() != nullptr; });
    }

    // The object names of the body's cards, top to bottom.
    static QStringList cards(ExternalOrderDetailPage* page)
    {
        QStringList names;
        QLayout* body = page->findChild<QScrollArea*>(QStringLiteral("detailScroll"))->widget()->layout();
        for (int i = 0; i < body->count(); ++i)
            if (QWidget* w = body->itemAt(i)->widget())
                names << w->objectName();
        return names;
    }
    static QWidget* card(ExternalOrderDetailPage* page, const QString& name)
    {
        QLayout* body = page->findChild<QScrollArea*>(QStringLiteral("detailScroll"))->widget()->layout();
        for (int i = 0; i < body->count(); ++i)
            if (QWidget* w = body->itemAt(i)->widget(); w && w->objectName() == name)
                return w;
        return nullptr;
    }
    static QStringList barLabels(ExternalOrderDetailPage* page)
    {
        QStringList labels;
        QLayout* row = page->actionBar()->layout();
        for (int i = 0; i < row->count(); ++i)
            if (auto* b = qobject_cast<QPushButton*>(row->itemAt(i)->widget()))
                labels << b->text();
        return labels;
    }
    static QPushButton* barButton(ExternalOrderDetailPage* page, const QString& label)
    {
        for (QPushButton* b : page->actionBar()->findChildren<QPushButton*>())
            if (b->isVisibleTo(page) && b->text() == label)
                return b;
        return nullptr;
    }
    static QPushButton* dialogButton(OverlayEntry* dialog, const QString& text)
    {
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
};

} // namespace extdetail
