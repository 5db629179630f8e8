// One fuzzer executable per target, named by FUZZ_NAME.
#include "fuzz_target.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

fuzz::Entry entry()
{
    for (const fuzz::Target& target : fuzz::kTargets) {
        if (std::string_view(target.name) == FUZZ_NAME)
            return target.run;
    }
    std::fprintf(stderr, "fuzz: no target named %s\n", FUZZ_NAME);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The lookup runs once, on the first input, and later inputs reuse the pointer. An unknown
    // FUZZ_NAME aborts there, before a target has run.
    static const fuzz::Entry run = entry();
    return run(data, size);
}
