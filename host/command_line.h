#pragma once
// The program's command line as the app receives it: split with the Windows shell's rules and
// converted to UTF-8. Plain C++ (no Qt, no Windows headers), so the rules are tested on every
// platform and the Windows-only code can share them.
#include <string>
#include <string_view>
#include <vector>

namespace hostcmd {

// The longest argument handed on, in UTF-16 code units; the rest is dropped.
inline constexpr std::size_t kMaxArgumentUnits = 32767;

// Splits a full command line (program name first) the way the Windows shell does and returns
// every argument after the program name.
std::vector<std::u16string> splitCommandLine(std::u16string_view commandLine);

// UTF-16 up to its NUL (at most kMaxArgumentUnits units) as UTF-8. Null, an unpaired surrogate
// (also one left by the cut) or nothing to convert gives "": a damaged argument must not reach
// the app as some other text.
std::string wideToUtf8(const char16_t* text);

// The arguments after the program name, each converted with wideToUtf8. Null gives none.
std::vector<std::string> commandLineArgumentsUtf8(const char16_t* commandLine);

} // namespace hostcmd
