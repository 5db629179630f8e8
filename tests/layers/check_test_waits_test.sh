#!/usr/bin/env bash
# The check for tests that wait by the clock: quiet on the program's own tests; on a fixture it
# names each delayed answer, sleep and fixed wait by file and line, and leaves alone zero-time
# turns, outcome waits, gates, text in strings and comments, and lines marked as the subject.
set -uo pipefail
source "$(dirname "$0")/../support/check_script.sh"
check="$root/scripts/check-test-waits"
check_tree check-test-waits "the program's tests pass"

out=$(python3 "$check" "$root/tests/fixtures/test_waits"); rc=$?
f="tests/area/waits_test.cpp"
expect "the fixture fails" '[ $rc -eq 1 ]'
expect "a delayed answer is named with its line" 'grep -q "^$f:5: an answer delayed by a time: " <<<"$out"'
expect "a response's delay set by hand is named" 'grep -q "^$f:6: an answer delayed by a time: " <<<"$out"'
expect "a fixed qWait is named" 'grep -q "^$f:7: a fixed wait: " <<<"$out"'
expect "a thread sleep is named" 'grep -q "^$f:8: a sleep: " <<<"$out"'
expect "a standard sleep is named" 'grep -q "^$f:9: a sleep: " <<<"$out"'
expect "a wait for nothing is named" 'grep -q "^$f:10: a wait for nothing: a fixed wait: " <<<"$out"'
expect "a wait that must run out is named" 'grep -q "^$f:11: a wait that must run out: a fixed wait: " <<<"$out"'
expect "nothing else is reported" '[ "$(grep -c "^$f:" <<<"$out")" -eq 7 ]'
[ $failed -eq 0 ] || echo "$out"
exit $failed
