#!/usr/bin/env bash
# The check for tests that wait by the clock: quiet on the program's own tests; on a fixture it
# names each delayed answer, sleep, fixed wait and (where a server answers) loop of event-loop
# turns by file and line, and leaves alone zero-time turns, outcome waits, gates, text in strings
# and comments, lines marked as the subject, and turns where nothing answers from elsewhere.
set -uo pipefail
source "$(dirname "$0")/../support/check_script.sh"
check_tree check-test-waits "the program's tests pass"

check_fixture check-test-waits test_waits
f="tests/area/waits_test.cpp"
expect "a delayed answer is named with its line" 'grep -q "^$f:5: an answer delayed by a time: " <<<"$out"'
expect "a response's delay set by hand is named" 'grep -q "^$f:6: an answer delayed by a time: " <<<"$out"'
expect "a fixed qWait is named" 'grep -q "^$f:7: a fixed wait: " <<<"$out"'
expect "a thread sleep is named" 'grep -q "^$f:8: a sleep: " <<<"$out"'
expect "a standard sleep is named" 'grep -q "^$f:9: a sleep: " <<<"$out"'
expect "a wait for nothing is named" 'grep -q "^$f:10: a wait for nothing: a fixed wait: " <<<"$out"'
expect "a wait that must run out is named" 'grep -q "^$f:11: a wait that must run out: a fixed wait: " <<<"$out"'
expect "a loop of turns is named where a server answers" 'grep -q "^$f:25: a wait by a count of event-loop turns: " <<<"$out"'
expect "a braced loop of turns is named" 'grep -q "^$f:27: a wait by a count of event-loop turns: " <<<"$out"'
expect "nothing else is reported" '[ "$(grep -c "^$f:" <<<"$out")" -eq 9 ]'
expect "turns are left alone where no server answers" '! grep -q "posted_test.cpp" <<<"$out"'
[ $failed -eq 0 ] || echo "$out"
exit $failed
