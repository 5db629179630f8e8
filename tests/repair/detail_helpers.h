#pragma once
// Shared by the order detail tests: the twelve fixture orders (signatures filled in as real
// PNGs), and a signed-in world with a router showing "/repair/detail/:orderId".
#include "program/routes.h"
#include "pages/repair/order_detail_page.h"
#include "providers/auth_provider.h"
#include "providers/repair_provider.h"
#include "state/store.h"
#include "support/page_world.h"
#include "support/test_main.h"
#include "support/wait.h"
#include "utils/json.h"
#include "utils/json_read.h"
#include "widgets/ui/async_view.h"

#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <memory>
#include <nlohmann/json.hpp>

namespace detailtest {

// A signature: a colour-filled PNG of a given size, base64.
inline QString signaturePng(const QColor& color, QSize size = {180, 80})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(QRect(QPoint(10, 10), size - QSize(20, 20)), color);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

inline const QColor kDispatcherInk{0x20, 0x40, 0xC0};
inline const QColor kLeaderInk{0xC0, 0x20, 0x20};
inline const QColor kDeptInk{0x20, 0x90, 0x30};

// Status -> {"order", "progress"} as the server sends an order's detail.
inline const Json& fixtureOrders()
{
    static const Json orders = [] {
        QFile file(testsupport::fixturePath(QStringLiteral("repair/detail_orders.json")));
        file.open(QIODevice::ReadOnly);
        QString text = QString::fromUtf8(file.readAll());
        text.replace(QStringLiteral("@SIG_DISPATCHER@"), signaturePng(kDispatcherInk));
        text.replace(QStringLiteral("@SIG_LEADER@"), signaturePng(kLeaderInk));
        text.replace(QStringLiteral("@SIG_DEPT@"), signaturePng(kDeptInk));
        text.replace(QStringLiteral("@SIG_REVIEW@"), signaturePng(Qt::black));
        return jr::parse(text.toUtf8());
    }();
    return orders;
}

inline Json fixtureDetail(const QString& status) { return fixtureOrders().at(jr::utf8(status)); }

inline qint64 fixtureId(const QString& status) { return fixtureDetail(status)["order"]["id"].get<qint64>(); }

inline QByteArray envelope(const Json& data)
{
    Json body = Json::object();
    body["code"] = 200;
    body["data"] = data;
    return jr::dump(body);
}

// The visible texts of the labels under `root` with this object name, in child order.
inline QStringList textsOf(QWidget* root, const QString& name)
{
    QStringList out;
    for (QLabel* l : root->findChildren<QLabel*>(name))
        if (l->isVisibleTo(root))
            out << l->text();
    return out;
}

inline QString textOf(QWidget* root, const QString& name)
{
    const QStringList all = textsOf(root, name);
    return all.isEmpty() ? QString() : all.first();
}

// Every fixture order is served at its id; a user of `role` is signed in (none: signed out).
struct PageWorld : testsupport::PageWorld {
    explicit PageWorld(const QString& role, std::optional<QString> savedSignature = std::nullopt)
    {
        Json signature = Json::object();
        signature["signature"] = savedSignature ? Json(jr::utf8(*savedSignature)) : Json(nullptr);
        server.on("GET", QStringLiteral("/api/repair/dispatcher-signature"), FakeResponse::json(envelope(signature)));
        for (const auto& [status, detail] : fixtureOrders().items())
            serve(detail["order"]["id"].get<qint64>(), detail);
        auto blank = [](const PageContext&) { return new QWidget; };
        start({.role = role,
               .features = {registerRepairFeature},
               .routes = {testsupport::pageRoute<OrderDetailPage>(QStringLiteral("/repair/detail/:orderId")),
                          RouteDef::page(QStringLiteral("/repair/trial-accept/:id"), blank),
                          RouteDef::page(QStringLiteral("/repair/submit-quote/:id"), blank),
                          RouteDef::page(QStringLiteral("/repair/update-progress/:id"), blank)},
               .size = {560, 1000}});
    }

    void serve(qint64 id, const Json& detail, int status = 200)
    {
        server.on("GET", QStringLiteral("/api/repair/detail/%1").arg(id), FakeResponse::json(envelope(detail), status));
    }

    int detailRequests(qint64 id) const
    {
        return server.count("GET", QStringLiteral("/api/repair/detail/%1").arg(id));
    }

    // Opens the page and waits until the order (or the error) is shown and nothing is fetching.
    OrderDetailPage* open(qint64 id)
    {
        router->push(QStringLiteral("/repair/detail/%1").arg(id));
        auto* page = qobject_cast<OrderDetailPage*>(router->currentPage());
        if (!page)
            return nullptr;
        if (!settle(page))
            return nullptr;
        return page;
    }

    bool settle(OrderDetailPage* page)
    {
        const qint64 id = page->orderId();
        return waitUntil([&] {
            return page->view()->state() != AsyncView::State::Loading
                   && !store->read(orderDetailProvider(id)).isFetching();
        }) && testsupport::PageWorld::settle();
    }

    // The object names of the body's cards, top to bottom.
    static QStringList cards(OrderDetailPage* page)
    {
        QStringList names;
        QLayout* body = page->findChild<QScrollArea*>(QStringLiteral("detailScroll"))->widget()->layout();
        for (int i = 0; i < body->count(); ++i)
            if (QWidget* w = body->itemAt(i)->widget())
                names << w->objectName();
        return names;
    }

    static QWidget* card(OrderDetailPage* page, const QString& name)
    {
        QLayout* body = page->findChild<QScrollArea*>(QStringLiteral("detailScroll"))->widget()->layout();
        for (int i = 0; i < body->count(); ++i)
            if (QWidget* w = body->itemAt(i)->widget(); w && w->objectName() == name)
                return w;
        return nullptr;
    }
};

} // namespace detailtest
