#!/usr/bin/env bash
# The layer check: quiet on the program's own tree; on a small tree with one include that runs
# up a layer and two folders that include each other, it fails and names both.
set -uo pipefail
source "$(dirname "$0")/../support/check_script.sh"
check="$root/scripts/check-layers"
check_tree check-layers "the program's tree passes"

out=$(python3 "$check" "$root/tests/fixtures/layers"); rc=$?
expect "the fixture fails" '[ $rc -eq 1 ]'
expect "the upward include is named with its line and both layers" \
  'grep -qxF "app/core/clock.h:3: includes app/widgets/card.h: layer '"'"'core'"'"' reaches up to '"'"'widgets'"'"'" <<<"$out"'
expect "the circle of two folders is named" \
  'grep -qF "folders app/pages/home/ and app/pages/profile/ include each other: app/pages/home/home.cpp:2 and app/pages/profile/profile.cpp:2" <<<"$out"'
expect "nothing else is reported" '[ "$(grep -c "" <<<"$out")" -eq 3 ]'
[ $failed -eq 0 ] || echo "$out"
exit $failed
