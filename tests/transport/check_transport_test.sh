#!/usr/bin/env bash
# The transport check: quiet on the program's own tree; on a small tree with a page and a
# service that build their own connections, it fails and names each place by file and line.
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
check="$root/scripts/check-transport"
failed=0
expect() { # description, condition
  if eval "$2"; then echo "PASS   : $1"; else echo "FAIL!  : $1"; failed=1; fi
}

out=$(python3 "$check" "$root"); rc=$?
expect "the program's tree passes" '[ $rc -eq 0 ]'
[ $rc -eq 0 ] || echo "$out"

out=$(python3 "$check" "$root/tests/fixtures/transport"); rc=$?
expect "the fixture fails" '[ $rc -eq 1 ]'
expect "the page's own network manager is named by its include's line" \
  'grep -q "^app/pages/gallery/gallery.cpp:2: QNetworkAccessManager outside the transport" <<<"$out"'
expect "and by its use" \
  'grep -q "^app/pages/gallery/gallery.cpp:3: QNetworkAccessManager outside the transport" <<<"$out"'
expect "a websocket outside the realtime service is named" \
  'grep -q "^app/services/feed.cpp:1: QWebSocket outside the transport" <<<"$out"'
expect "nothing else is reported (comments and the transport's own file pass)" '[ "$(grep -c "" <<<"$out")" -eq 3 ]'
[ $failed -eq 0 ] || echo "$out"
exit $failed
