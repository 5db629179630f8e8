/*
 * Turns location text into a path, a decoded query and match segments, and turns a pattern with
 * values back into text. parseLocation cuts the text apart but leaves the path percent-encoded;
 * matchPattern then compares it segment by segment and decodes just the captured values, so an
 * encoded "/" cannot split a segment. Text that fails the strict decoding is kept as written, so a
 * malformed escape does not reject a location.
 */
#include "navigation/location.h"

#include <QStringDecoder>
#include <QUrl>

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Strict percent-decoding to UTF-8; none when a "%" is not followed by two hex digits or the
// bytes are not valid UTF-8. With `plusIsSpace`, "+" stands for a space (query components).
std::optional<QString> percentDecode(const QString& text, bool plusIsSpace)
{
    if (!text.contains(u'%') && !(plusIsSpace && text.contains(u'+')))
        return text;
    const QByteArray in = text.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '%') {
            // "a%4" has size 3 with the "%" at 1, and 1 + 2 >= 3 rejects it; "a%41" has size 4 and
            // passes.
            if (i + 2 >= in.size())
                return std::nullopt;
            const int hi = hexValue(in[i + 1]);
            const int lo = hexValue(in[i + 2]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            // Bytes are gathered first because one character may span several escapes: "%C3%A9"
            // gives 12 * 16 + 3 = 195 and 169, together "é".
            out.append(char(hi * 16 + lo));
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out.append(' ');
        } else {
            out.append(c);
        }
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion to QString does the decoding, so hasError() has to be asked after it.
    QString decoded = decoder.decode(out);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

QString canonicalPath(QString path)
{
    if (path.isEmpty())
        return QStringLiteral("/");
    // The size check keeps the root: "//" ends as "/", "/a//" as "/a".
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

} // namespace

QString safePathDecode(const std::optional<QString>& text)
{
    if (!text)
        return {};
    return percentDecode(*text, false).value_or(*text);
}

ParsedLocation parseLocation(const QString& location)
{
    QString rest = location;
    if (const qsizetype hash = rest.indexOf(u'#'); hash >= 0)
        rest.truncate(hash);
    ParsedLocation parsed;
    const qsizetype mark = rest.indexOf(u'?');
    parsed.path = canonicalPath(mark >= 0 ? rest.left(mark) : rest);
    if (mark < 0)
        return parsed;
    const QString query = rest.mid(mark + 1);
    for (const QString& pair : query.split(u'&', Qt::SkipEmptyParts)) {
        // The first "=" splits, so "a=b=c" gives "a" and "b=c"; a bare "a" gets an empty value.
        const qsizetype eq = pair.indexOf(u'=');
        const QString key = eq >= 0 ? pair.left(eq) : pair;
        const QString value = eq >= 0 ? pair.mid(eq + 1) : QString();
        const QString k = percentDecode(key, true).value_or(key);
        parsed.query.insert(k, percentDecode(value, true).value_or(value)); // the last one wins
    }
    return parsed;
}

QStringList pathSegments(const QString& path)
{
    // "/home" gives "" and "home", the root gives "" and "".
    return canonicalPath(path).split(u'/');
}

bool matchPattern(const QString& pattern, const QStringList& segments, QHash<QString, QString>& params)
{
    const QStringList parts = pattern.split(u'/');
    if (parts.size() != segments.size())
        return false;
    // Collected apart, so a pattern that fails halfway leaves `params` untouched for the next one
    // tried.
    QHash<QString, QString> found;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        if (part.startsWith(u':')) {
            if (segments[i].isEmpty())
                return false;
            found.insert(part.mid(1), safePathDecode(segments[i]));
        } else if (part != segments[i]) {
            return false;
        }
    }
    params = std::move(found);
    return true;
}

namespace {

QString encodeQuery(const QHash<QString, QString>& query)
{
    QStringList keys = query.keys();
    // A hash has no fixed order; sorting makes equal queries give equal text.
    keys.sort();
    QStringList pairs;
    for (const QString& k : keys)
        pairs << QString::fromUtf8(QUrl::toPercentEncoding(k)) + u'='
                     + QString::fromUtf8(QUrl::toPercentEncoding(query.value(k)));
    return pairs.join(u'&');
}

} // namespace

QString fillPattern(const QString& pattern, const QHash<QString, QString>& params,
                    const QHash<QString, QString>& query)
{
    QStringList parts = pattern.split(u'/');
    for (QString& part : parts)
        if (part.startsWith(u':'))
            part = QString::fromUtf8(QUrl::toPercentEncoding(params.value(part.mid(1))));
    QString location = parts.join(u'/');
    if (!query.isEmpty())
        location += u'?' + encodeQuery(query);
    return location;
}
