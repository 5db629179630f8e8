#!/usr/bin/env bash
# The hidden-state check: quiet on the program's own tree; on a small tree it names every
# mutable variable that outlives a call (a function's static, a class's static member, a
# namespace-scope, thread-local or Q_GLOBAL_STATIC variable), however it is written or set up,
# in app/ and native_camera/, and nothing constant and no function declaration.
set -uo pipefail
source "$(dirname "$0")/../support/check_script.sh"
check_tree check-statics "the program's tree passes"

check_fixture check-statics statics
named() { grep -q "^app/features/camera/$1: '$2' is process-wide state" <<<"$out"; }
expect "namespace-scope state is named" 'named capture.cpp:4 logoMutex && named capture.cpp:5 heldLogo && named capture.cpp:8 lastFix'
expect "a thread-local variable is named" 'named capture.cpp:9 depth'
expect "a function's static is named, also on one line with its function" 'named capture.cpp:14 t && named capture.cpp:22 n'
expect "a class's static data members are named" 'named capture.h:7 s_opened && named capture.h:13 s_cache'
expect "constants, functions, comments and strings are not" \
  '! grep -q "kLogo\|kHoldMs\|defaults\|kMost\|kLimit\|inAComment\|inAString\|tuning\|startText\|'"'"'next'"'"'" <<<"$out"'
expect "a namespace variable whose value is a call, or set up in parentheses, is named" 'named capture.cpp:24 logoPath && named capture.cpp:25 held'
expect "an object made by Q_GLOBAL_STATIC is named" 'named capture.cpp:26 s_logos'
expect "every name of a declaration is named" 'named capture.cpp:27 a && named capture.cpp:27 b'
expect "a variable behind an attribute or inline is named" 'named capture.cpp:28 s_seen && named capture.cpp:47 s && named capture.h:17 s_x'
expect "a variable indented in a named namespace is named" 'named capture.cpp:39 retries && named capture.cpp:41 separator'
expect "a function's static set up in parentheses, in a lambda or in a constructor is named" \
  'named capture.cpp:46 p && named capture.cpp:50 calls && named capture.cpp:56 shared && named capture.cpp:59 picked'
expect "function declarations, constants and locals that look like variables are not" \
  '! grep -q "'"'"'\(f\|title\|name\|k\|kSuffix\|kSizes\|label\|local\|pick\|kPick\|m_size\|m_text\)'"'"'" <<<"$out"'
expect "the camera bridge is checked too" 'grep -q "^native_camera/native_tools.cpp:3: '"'"'g_ready'"'"' is process-wide state" <<<"$out"'
expect "a listed object is let be" '! grep -q color_constants <<<"$out"'
expect "nothing else is reported" '[ "$(grep -c "" <<<"$out")" -eq 23 ]'
[ $failed -eq 0 ] || echo "$out"
exit $failed
