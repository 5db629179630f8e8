/*
 * Reports a broken property on stderr, then aborts; the input name is kept as a bare pointer, so
 * its string must outlive its use.
 */
#include "fuzz_target.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

namespace {
const char* inputName = nullptr;
} // namespace

void setInputName(const char* name) { inputName = name; }

void fail(const char* what)
{
    if (inputName)
        std::fprintf(stderr, "fuzz: property broken on %s: %s\n", inputName, what);
    else
        std::fprintf(stderr, "fuzz: property broken: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

} // namespace fuzz
