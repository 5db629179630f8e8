#pragma once
// The fuzz targets' entry functions. Each takes one input and returns normally when every
// property held; a broken property stops the process (fuzz::fail), which the fuzzer records
// like a crash. The same functions replay the committed corpora in the normal test suite.
#include <cstddef>
#include <cstdint>

namespace fuzz {

using Entry = int (*)(const std::uint8_t* data, std::size_t size);

int apiEnvelope(const std::uint8_t* data, std::size_t size);
int models(const std::uint8_t* data, std::size_t size);
// How many record readers the models target picks from (by the first input byte).
std::size_t modelReaderCount();
int jsonRead(const std::uint8_t* data, std::size_t size);
int routerLocation(const std::uint8_t* data, std::size_t size);
int realtimeFrame(const std::uint8_t* data, std::size_t size);
int timeFmt(const std::uint8_t* data, std::size_t size);
int csv(const std::uint8_t* data, std::size_t size);
int fileName(const std::uint8_t* data, std::size_t size);

struct Target {
    const char* name; // folder under fuzz/corpus and fuzz/regressions
    Entry run;
};

inline constexpr Target kTargets[] = {
    {"api_envelope", apiEnvelope},       {"models", models},
    {"json_read", jsonRead},             {"router_location", routerLocation},
    {"realtime_frame", realtimeFrame},   {"time_fmt", timeFmt},
    {"csv", csv},                        {"file_name", fileName},
};

// Prints what broke (and the input being replayed, when one is named) and aborts.
[[noreturn]] void fail(const char* what);
void setInputName(const char* name);
inline void check(bool ok, const char* what)
{
    if (!ok)
        fail(what);
}

} // namespace fuzz
