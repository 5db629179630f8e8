/*
 * Offers the sign-in state as a set of functions bound to one store, so their callers need no
 * notifier of their own. Reading and watching go straight to authProvider, while the two ways of
 * ending a session are coroutines that await the notifier.
 */
#include "navigation/sign_in_access.h"

#include "providers/auth_provider.h"
#include "state/store.h"

#include <QPointer>

namespace {

// The notifier may be replaced while it works: hold it by a guard.
QCoro::Task<> signOutIn(Store* store)
{
    QPointer<AuthNotifier> auth = &store->read(authProvider);
    co_await auth->logout();
}

QCoro::Task<> expireIn(Store* store)
{
    QPointer<AuthNotifier> auth = &store->read(authProvider);
    co_await auth->expireSession();
}

SignInAccess authAccess(Store* store)
{
    SignInAccess access;
    // Looks the provider up at each call, so the snapshot is always of the current state.
    access.read = [store] {
        const AuthState& s = store->read(authProvider).state();
        return SignInSnapshot{s.isLoggedIn, s.user};
    };
    access.watch = [store](QObject* context, std::function<void()> onChange) {
        store->watch(authProvider, context, std::move(onChange));
    };
    access.signOut = [store] { return signOutIn(store); };
    access.expireSession = [store] { return expireIn(store); };
    return access;
}

} // namespace

const ValueDef<SignInAccess> signInAccessProvider{"signInAccessProvider",
                                                  [](Deps& deps) { return authAccess(&deps.store()); }};

