/*
 * Builds the shared core, then calls one factory per entry of the feature list, which is included
 * twice: first to declare the factories, then to call them. The features are kept for lookup by
 * type, and the account accessors copy user records out under the core's lock.
 */
#include "demo_backend.h"

#include "demo_core.h"

#define DEMO_FEATURE(Name) std::shared_ptr<DemoFeature> make##Name##Demo(DemoCore& core);
#include "demo_features.inc"
#undef DEMO_FEATURE

DemoBackend::DemoBackend(FakeServer& server, const QString& dataDir, const std::optional<QDateTime>& fixedNow)
    : m_core(DemoCore::create(server, dataDir, fixedNow))
{
    try {
#define DEMO_FEATURE(Name) m_features.push_back(make##Name##Demo(*m_core));
#include "demo_features.inc"
#undef DEMO_FEATURE
    } catch (...) {
        // The destructor does not run for a constructor that throws, so routes already set are
        // withdrawn here.
        m_core->detach();
        throw;
    }
}

DemoBackend::~DemoBackend()
{
    // The server may outlive this object: its routes must not reach the data any more.
    m_core->detach();
}

QList<DemoBackend::Account> DemoBackend::accounts() const
{
    return m_core->locked([this] {
        QList<Account> out;
        for (const DJson& u : m_core->users())
            out.append(Account{demo::text(u, "role"), demo::text(u, "phone"), demo::text(u, "password"),
                               demo::text(u, "name"), demo::integer(u, "id")});
        return out;
    });
}

std::optional<DemoBackend::Account> DemoBackend::account(const QString& role) const
{
    for (const Account& a : accounts())
        if (a.role == role)
            return a;
    return std::nullopt;
}
