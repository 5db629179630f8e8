#!/usr/bin/env bash
# The transport check: quiet on the program's own tree; on a small tree with a page and a
# service that build their own connections, it fails and names each place by file and line.
set -uo pipefail
source "$(dirname "$0")/../support/check_script.sh"
check_tree check-transport "the program's tree passes"

check_fixture check-transport transport
expect "the page's own network manager is named by its include's line" \
  'grep -q "^app/pages/gallery/gallery.cpp:2: QNetworkAccessManager outside the transport" <<<"$out"'
expect "and by its use" \
  'grep -q "^app/pages/gallery/gallery.cpp:3: QNetworkAccessManager outside the transport" <<<"$out"'
expect "a websocket outside the realtime service is named" \
  'grep -q "^app/services/feed.cpp:1: QWebSocket outside the transport" <<<"$out"'
expect "nothing else is reported (comments and the transport's own file pass)" '[ "$(grep -c "" <<<"$out")" -eq 3 ]'
[ $failed -eq 0 ] || echo "$out"
exit $failed
