/*
 * Builds a program context on a temporary folder and fake platform, and finishes its requests
 * before the members go.
 */
#include "support/service_world.h"

#include "services/app_context.h"
#include "state/store.h"
#include "support/wait.h"

namespace testsupport {

ServiceContext::ServiceContext(const QString& origin)
{
    AppContext::Options o = platform.contextOptions(origin, dir.path());
    o.retryDelayUnitMs = 5;
    ctx = std::make_unique<AppContext>(o);
}

ServiceContext::~ServiceContext()
{
    // The body runs while ctx still lives; the context, platform and folder are destroyed after
    // it, in that order.
    finishRequests(*ctx);
}

HttpClient& ServiceContext::http()
{
    return ctx->http();
}

bool ServiceWorld::settle(int timeoutMs, std::source_location where)
{
    return testsupport::settle(server, *env.ctx, timeoutMs, where);
}

StoreWorld::StoreWorld() : store(*new Store(env.ctx.get())), m_store(&store) {}

StoreWorld::~StoreWorld() = default;

} // namespace testsupport
