#pragma once
// Something that keeps what is started from it (an overlay entry): told when detached work
// spawned with it, or with anything inside it, starts and when that work has ended (spawn.h).
#include "app_export.h"

class APP_EXPORT WorkHolder {
public:
    virtual ~WorkHolder();
    // True when the holder keeps the work until releaseWork().
    virtual bool holdWork() = 0;
    virtual void releaseWork() = 0;
};
