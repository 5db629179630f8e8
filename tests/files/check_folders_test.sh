#!/usr/bin/env bash
# The folder check: quiet on the program's own tree; on a small tree that makes folders and
# temporary files its own ways, it fails and names each place by file and line.
set -uo pipefail
source "$(dirname "$0")/../support/check_script.sh"
check_tree check-folders "the program's tree passes"

check_fixture check-folders folders
expect "QDir's mkpath is named" 'grep -q "^app/pages/x/cache.cpp:4: makes a folder" <<<"$out"'
expect "a temporary file left to the shared folder is named" \
  'grep -q "^app/pages/x/cache.cpp:6: puts a temporary file in the shared temporary folder" <<<"$out"'
expect "and one made with a parent only" \
  'grep -q "^app/pages/x/cache.cpp:7: puts a temporary file in the shared temporary folder" <<<"$out"'
expect "a temporary folder of its own is named" 'grep -q "^app/pages/x/cache.cpp:8: makes a temporary folder" <<<"$out"'
expect "the system's mkdir is named" 'grep -q "^app/pages/x/cache.cpp:9: makes a folder" <<<"$out"'
expect "the shared temporary folder named directly is found" \
  'grep -q "^app/services/spool.cpp:3: names the shared temporary folder" <<<"$out"'
expect "std::filesystem is named" 'grep -q "^app/services/spool.cpp:6: makes a folder" <<<"$out"'
expect "nothing else is reported (comments, texts, the helper and a file in its folder pass)" \
  '[ "$(grep -c "" <<<"$out")" -eq 7 ]'
[ $failed -eq 0 ] || echo "$out"
exit $failed
