#include "utils/map_marker.h"

#include "utils/json.h"

#include <nlohmann/json.hpp>

QByteArray mapMarkersJson(const QList<MapMarker>& markers)
{
    Json list = Json::array();
    for (const MapMarker& m : markers)
        list.push_back(Json{{"lat", m.lat}, {"lng", m.lng}, {"label", m.label.toStdString()}, {"color", m.color.toStdString()}});
    // Labels are sent as written; a lone surrogate becomes U+FFFD instead of failing the dump.
    return QByteArray::fromStdString(list.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QByteArray encodeUriComponent(const QString& text)
{
    return QUrl::toPercentEncoding(text, "!~*'()");
}

QUrl webMapAddress(const QString& page, const QList<MapMarker>& markers)
{
    const QByteArray encoded = encodeUriComponent(QString::fromUtf8(mapMarkersJson(markers)));
    // Built from encoded bytes so Qt keeps the fragment exactly as encoded here.
    return QUrl::fromEncoded(QUrl(page).toEncoded(QUrl::RemoveFragment) + "#markers=" + encoded);
}
