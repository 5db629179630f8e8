// Locations of the router: any text parses without failing into a clean path and a decoded
// query, and parameter and query values written the router's way read back unchanged.
//
// Input: the location to parse, then (separated by zero bytes) a path parameter value, a
// query key and a query value for the round trip.
#include "navigation/location.h"
#include "fuzz_target.h"

#include <QByteArray>
#include <QList>

namespace fuzz {

int routerLocation(const std::uint8_t* data, std::size_t size)
{
    const QList<QByteArray> pieces = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\0');
    auto piece = [&](qsizetype i) { return i < pieces.size() ? QString::fromUtf8(pieces[i]) : QString(); };
    const QString location = piece(0);

    const ParsedLocation parsed = parseLocation(location);
    check(!parsed.path.contains(u'?') && !parsed.path.contains(u'#'), "the path has no query or fragment");
    check(!parsed.path.isEmpty(), "the path is never empty");
    check(parsed.path == QStringLiteral("/") || !parsed.path.endsWith(u'/'), "no trailing slash");
    QHash<QString, QString> params;
    if (matchPattern(QStringLiteral("/camera/:mode/photo/:name"), pathSegments(parsed.path), params))
        check(params.size() == 2, "a match gives every parameter");
    check(safePathDecode(std::nullopt).isEmpty(), "no text decodes to an empty one");
    if (!location.contains(u'%'))
        check(safePathDecode(location) == location, "text without a percent sign stays as it is");

    // Round trip through a named location.
    const QString value = piece(1), key = piece(2), queryValue = piece(3);
    const QString pattern = QStringLiteral("/repair/detail/:orderId");
    QHash<QString, QString> query;
    if (!key.isEmpty())
        query.insert(key, queryValue);
    const ParsedLocation built = parseLocation(fillPattern(pattern, {{QStringLiteral("orderId"), value}}, query));
    params.clear();
    const bool matched = matchPattern(pattern, pathSegments(built.path), params);
    if (value.isEmpty()) {
        check(!matched, "an empty parameter matches no route");
    } else {
        check(matched, "a filled-in parameter stays one path segment");
        check(params.value(QStringLiteral("orderId")) == value, "the parameter reads back unchanged");
    }
    check(built.query == query, "the query reads back unchanged");
    return 0;
}

} // namespace fuzz
