#!/usr/bin/env bash
# The hidden-state check: quiet on the program's own tree; on a small tree it names every
# mutable variable that outlives a call (a function's static, a class's static member, a
# namespace-scope or thread-local variable), however it is written, and nothing constant.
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
expect "a listed object is let be" '! grep -q color_constants <<<"$out"'
expect "nothing else is reported" '[ "$(grep -c "" <<<"$out")" -eq 8 ]'
[ $failed -eq 0 ] || echo "$out"
exit $failed
