#pragma once
// For a test that leaves a coroutine suspended for ever on purpose (a task whose client or
// store went away is never resumed, so its frame is never freed): while one of these lives,
// leak checking (scripts/test --sanitize) ignores what this thread allocates. Nothing in other
// builds. Never for a leak that is a fault.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace testsupport {

class AbandonedOnPurpose {
public:
    AbandonedOnPurpose()
    {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_disable();
#endif
    }
    ~AbandonedOnPurpose()
    {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
    }
    AbandonedOnPurpose(const AbandonedOnPurpose&) = delete;
    AbandonedOnPurpose& operator=(const AbandonedOnPurpose&) = delete;
};

} // namespace testsupport
