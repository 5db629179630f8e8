#pragma once
// One export macro: the library is built with hidden visibility; what the host and the tests
// use is exported.
#if defined(_WIN32)
#  if defined(VARDELO_BUILDING_APP)
#    define APP_EXPORT __declspec(dllexport)
#  else
#    define APP_EXPORT __declspec(dllimport)
#  endif
#else
#  define APP_EXPORT __attribute__((visibility("default")))
#endif
