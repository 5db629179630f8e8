#!/usr/bin/env bash
# The layer check: quiet on the program's own tree; on a small tree with one include that runs
# up a layer, two folders that include each other, screens (pages, widgets, the camera section's
# screens) that read JSON or reach the transport (by an include, quoted or angled, or another
# way), it fails and names each.
set -uo pipefail
source "$(dirname "$0")/../support/check_script.sh"
check_tree check-layers "the program's tree passes"

check_fixture check-layers layers
expect "the upward include is named with its line and both layers" \
  'grep -qxF "app/core/clock.h:3: includes app/widgets/card.h: layer '"'"'core'"'"' reaches up to '"'"'widgets'"'"'" <<<"$out"'
expect "the circle of two folders is named" \
  'grep -qF "folders app/pages/home/ and app/pages/profile/ include each other: app/pages/home/home.cpp:2 and app/pages/profile/profile.cpp:2" <<<"$out"'
expect "a widget's JSON include is named" \
  'grep -qxF "app/widgets/shop_list.cpp:2: includes utils/json_read.h: reads JSON: the answer comes as a record from models/" <<<"$out"'
expect "JSON read another way is named, not in a comment or a string" \
  '[ "$(grep -c "^app/widgets/shop_list.cpp:7: uses QJsonDocument" <<<"$out")" -eq 1 ] && ! grep -q "shop_list.cpp:[3-4]:\|shop_list.cpp:8:" <<<"$out"'
expect "the network reached another way from a widget is named" \
  'grep -q "^app/widgets/shop_list.cpp:9: uses QNetworkAccessManager: reaches the transport" <<<"$out"'
expect "a page's transport include and its context's http() are named" \
  'grep -q "^app/pages/profile/profile.cpp:3: includes services/http_client.h: reaches the transport" <<<"$out" && grep -q "^app/pages/profile/profile.cpp:4: uses ->http(): reaches the transport" <<<"$out"'
expect "the camera section may not read JSON, but may reach its services" \
  'grep -q "^app/features/camera/scan.cpp:1: includes nlohmann/json.hpp" <<<"$out" && grep -q "^app/features/camera/scan.cpp:2: includes utils/json_read.h: reads JSON" <<<"$out" && grep -q "^app/features/camera/scan.cpp:5: uses Json: reads JSON" <<<"$out" && grep -q "^app/features/camera/scan.cpp:6: uses jr: reads JSON" <<<"$out" && ! grep -q "scan.cpp:4:\|camera/services/" <<<"$out"'
expect "JSON read through the Json alias, Qt's parse error or CBOR classes, or an angled include is named" \
  '(for at in "1: includes utils/json.h" "2: includes QJsonDocument" "3: includes QtCore/QCborValue" "7: uses Json" "8: uses QJsonParseError" "9: uses QCborMap"; do grep -q "^app/pages/staff/staff.cpp:$at: reads JSON" <<<"$out" || exit 1; done)'
expect "a stored setting and a record read are not JSON read on a screen" '! grep -q "staff.cpp:\(4\|10\):" <<<"$out"'
expect "the camera section's screens may not reach the transport" \
  '(for at in "1: includes QNetworkReply" "2: includes services/http_client.h" "3: uses .http()" "4: uses HttpConnection"; do grep -qF "app/features/camera/editor/stamp.cpp:$at: reaches the transport" <<<"$out" || exit 1; done)'
expect "the records may read JSON" '! grep -q "^app/models/" <<<"$out"'
expect "nothing else is reported" '[ "$(grep -c "" <<<"$out")" -eq 22 ]'
[ $failed -eq 0 ] || echo "$out"
exit $failed
