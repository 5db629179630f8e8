#pragma once
// Shared by the order detail tests: the twelve fixture orders (signatures filled in as real
// PNGs), and a signed-in world with a router showing "/repair/detail/:orderId".
#include "config/app_theme.h"
#include "config/routes.h"
#include "core/app_context.h"
#include "pages/repair/order_detail_page.h"
#include "providers/auth_provider.h"
#include "providers/repair_provider.h"
#include "state/store.h"
#include "support/fake_platform.h"
#include "support/fake_server/fake_server.h"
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
#include <QTemporaryDir>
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
struct PageWorld {
    FakeServer server;
    QTemporaryDir dir;
    FakePlatform platform;
    std::unique_ptr<AppContext> app;
    std::unique_ptr<Store> store;
    std::unique_ptr<QWidget> window;
    Router* router = nullptr;

    explicit PageWorld(const QString& role, std::optional<QString> savedSignature = std::nullopt)
    {
        if (!role.isEmpty()) {
            platform.secureStorage.values.insert(QStringLiteral("jwt_token"), QStringLiteral("tok"));
            Json user = Json::object();
            user["id"] = 7;
            user["name"] = "测试用户";
            user["phone"] = "13800000007";
            user["role"] = jr::utf8(role);
            server.on("GET", QStringLiteral("/api/auth/userinfo"), FakeResponse::json(envelope(user)));
        }
        Json signature = Json::object();
        signature["signature"] = savedSignature ? Json(jr::utf8(*savedSignature)) : Json(nullptr);
        server.on("GET", QStringLiteral("/api/repair/dispatcher-signature"), FakeResponse::json(envelope(signature)));
        for (const auto& [status, detail] : fixtureOrders().items())
            serve(detail["order"]["id"].get<qint64>(), detail);

        AppContext::Options o;
        o.apiHost = server.origin();
        o.dataDir = dir.path();
        o.secureStorage = &platform.secureStorage;
        o.timeouts = {10000, 10000, 10000};
        o.retryDelayUnitMs = 1;
        app = std::make_unique<AppContext>(o);
        store = std::make_unique<Store>(app.get());
        registerRepairFeature(*store);
        store->read(authProvider);
        waitUntil([this] { return !store->read(authProvider).state().isLoading; });

        applyAppTheme();
        window = std::make_unique<QWidget>();
        window->resize(560, 1000);
        RouterOptions options;
        options.routes = {
            RouteDef::page(QStringLiteral("/start"), [](const PageContext&) { return new QWidget; }),
            RouteDef::page(QStringLiteral("/repair/detail/:orderId"),
                           [](const PageContext& ctx) -> QWidget* { return new OrderDetailPage(ctx); }),
            RouteDef::page(QStringLiteral("/repair/trial-accept/:id"), [](const PageContext&) { return new QWidget; }),
            RouteDef::page(QStringLiteral("/repair/submit-quote/:id"), [](const PageContext&) { return new QWidget; }),
            RouteDef::page(QStringLiteral("/repair/update-progress/:id"), [](const PageContext&) { return new QWidget; }),
        };
        options.initialLocation = QStringLiteral("/start");
        options.store = store.get();
        options.signIn = [] { return SignInSnapshot{true, std::nullopt}; };
        router = new Router(std::move(options), window.get());
        router->resize(window->size());
        window->show();
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window.get());
        router->takeOverOverlays();
    }

    ~PageWorld()
    {
        testsupport::finishRequests(*app);
        window.reset();
        store.reset();
        app.reset();
    }

    void serve(qint64 id, const Json& detail, int status = 200)
    {
        server.on("GET", QStringLiteral("/api/repair/detail/%1").arg(id), FakeResponse::json(envelope(detail), status));
    }

    int detailRequests(qint64 id) const
    {
        return server.count("GET", QStringLiteral("/api/repair/detail/%1").arg(id));
    }

    bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
    {
        return server.waitFor(condition, timeoutMs);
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
        });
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
