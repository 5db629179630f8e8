#pragma once
// The sign-in state as the root, the router and the pages that sign out see it.
#include "app_export.h"
#include "navigation/router.h"
#include "state/definitions.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>

// What the root needs of the sign-in state: read it, hear of its changes, end it.
struct APP_EXPORT SignInAccess {
    std::function<SignInSnapshot()> read;
    // Calls `onChange` after every change while `context` lives.
    std::function<void(QObject* context, std::function<void()> onChange)> watch;
    std::function<QCoro::Task<>()> signOut;
    // Signs out and leaves "登录已过期，请重新登录" for the sign-in page.
    std::function<QCoro::Task<>()> expireSession;
};

// The sign-in state as the root and the router see it; tests may set their own.
APP_EXPORT extern const ValueDef<SignInAccess> signInAccessProvider;
