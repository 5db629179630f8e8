#pragma once
// The world a test below the pages runs in (a service, a provider, a lone widget): the fake
// server, the fake platform and a program context over them in its own folder, nobody signed
// in. A service's test starts from it:
//
//   testsupport::ServiceFixture<AdminService> f;
//   f.server.on("GET", "/api/admin/users", FakeResponse::json(R"({"code":200,"data":[]})"));
//   auto out = testsupport::outcomeOf(f.service.getUsers());
//
// and a test that reads through providers from StoreWorld, registering its features on
// `store`. Before it looks at what a step without an awaited result caused (a watch, a
// realtime event), a test settles: QVERIFY(f.settle()). At the end the world lets the requests under way finish before it takes the context
// down, as leak checking requires. A test that needs a signed-in user or a window takes
// AppWorld or PageWorld (support/page_world.h) instead.
#include "support/fake_platform.h"
#include "support/fake_server/fake_server.h"

#include <QTemporaryDir>
#include <memory>
#include <source_location>

class AppContext;
class HttpClient;
class Store;

namespace testsupport {

// A program context over the fake platform that talks to `origin` (the fake server, or a
// closed port for a server that is not there).
struct ServiceContext {
    QTemporaryDir dir;
    FakePlatform platform;
    std::unique_ptr<AppContext> ctx;

    explicit ServiceContext(const QString& origin);
    ~ServiceContext();
    ServiceContext(const ServiceContext&) = delete;
    ServiceContext& operator=(const ServiceContext&) = delete;

    HttpClient& http();
};

// The fake server and a context over it.
struct ServiceWorld {
    FakeServer server;
    ServiceContext env{server.origin()};

    HttpClient& http() { return env.http(); }
    // Until every request has its answer, taken, and what it caused has run (held answers
    // apart); see testsupport::settle.
    bool settle(int timeoutMs = 10000, std::source_location where = std::source_location::current());
};

// The same with the service under test built over the context's client.
template<class Service>
struct ServiceFixture : ServiceWorld {
    Service service{http()};
};

// The same with a store over the context; the test registers the features it reads.
struct StoreWorld : ServiceWorld {
    StoreWorld();
    ~StoreWorld();

    Store& store;

private:
    std::unique_ptr<Store> m_store; // owns `store`; goes before the context it reads through
};

} // namespace testsupport
