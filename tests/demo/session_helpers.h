#pragma once
// The whole program against an in-process demo backend, as the end-to-end tests start it.
#include "demo_session.h"

#include <memory>

class QTemporaryDir;
struct FakePlatform;

// The program keeps drafts and its queue under HOME: it is pointed at `home`, fresh for each
// run. Null when the window never showed.
std::unique_ptr<DemoSession> startDemoSession(const QTemporaryDir& home, FakePlatform& platform);
