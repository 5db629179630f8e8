#pragma once
// A point for the browser's fleet map, and the address that hands the points to that page:
// the client draws no map itself, the page draws what its fragment lists.
#include "app_export.h"

#include <QList>
#include <QString>
#include <QUrl>

struct APP_EXPORT MapMarker {
    double lat = 0;
    double lng = 0;
    QString label;
    QString color; // "#" and six hexadecimal digits

    bool operator==(const MapMarker&) const = default;
};

// The markers in order as a JSON array of {"lat", "lng", "label", "color"}.
APP_EXPORT QByteArray mapMarkersJson(const QList<MapMarker>& markers);
// UTF-8, percent-encoded except letters, digits and - _ . ! ~ * ' ( ), as a browser's
// encodeURIComponent does, so the page decodes it with decodeURIComponent.
APP_EXPORT QByteArray encodeUriComponent(const QString& text);
// `page` + "#markers=" + the encoded JSON. No sign-in token travels with it: the address ends
// up in the browser's history and in a page outside this program.
APP_EXPORT QUrl webMapAddress(const QString& page, const QList<MapMarker>& markers);
