#pragma once
// The root's overlay pieces joined to the program's own services, so that start-up only has
// to mount them.
#include "app_export.h"

#include <QObject>

class RealtimeBridge;
class Store;
class VardeloApp;

// A realtime bridge on the store's sign-in state (authProvider) and on its context's offline
// queue and local photo store.
APP_EXPORT RealtimeBridge* createRealtimeBridge(Store& store, QObject* parent = nullptr);

// Places such a bridge in `root`. A queued submission the queue gives up on is told to the
// user in a snack bar of root's window; stored submissions that could not be read, in a
// dialog that stays until the user has seen it.
APP_EXPORT RealtimeBridge* mountRealtimeBridge(VardeloApp& root);
