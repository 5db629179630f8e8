/*
 * Implements the tagged value that travels over the camera channel, the ordered map built from
 * such values, and the desktop channel that refuses every call. The kind decides which storage of
 * a value counts: the integer, the double or the shared block behind m_data. Accessors test the
 * kind before they read, and text, describe() and comparison are built on those accessors, going
 * down through nested lists and maps by recursion.
 */
#include "platform/camera_channel.h"

#include "core/app_error.h"

#include <cmath>

namespace {

// The cast is unchecked: T must be exactly the type the constructor stored, so callers test m_kind
// first. The shared_ptr remembers the deleter of the real type, so a block held as void is still
// destroyed properly.
template<class T>
const T& shared(const std::shared_ptr<const void>& data)
{
    return *static_cast<const T*>(data.get());
}

} // namespace

ChannelValue::ChannelValue(QString text)
    : m_kind(Kind::Text), m_data(std::make_shared<const QString>(std::move(text)))
{}

// A null char pointer gives an empty text, not a value of kind Null.
ChannelValue::ChannelValue(const char* utf8) : ChannelValue(QString::fromUtf8(utf8)) {}

ChannelValue::ChannelValue(QByteArray bytes)
    : m_kind(Kind::Bytes), m_data(std::make_shared<const QByteArray>(std::move(bytes)))
{}

ChannelValue::ChannelValue(ChannelList list)
    : m_kind(Kind::List), m_data(std::make_shared<const ChannelList>(std::move(list)))
{}

ChannelValue::ChannelValue(ChannelMap map)
    : m_kind(Kind::Map), m_data(std::make_shared<const ChannelMap>(std::move(map)))
{}

double ChannelValue::toDouble() const
{
    if (m_kind == Kind::Double)
        return m_double;
    // Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
    if (m_kind == Kind::Int)
        return double(m_int);
    return 0;
}

QString ChannelValue::toText() const
{
    return m_kind == Kind::Text ? shared<QString>(m_data) : QString();
}

QByteArray ChannelValue::toBytes() const
{
    return m_kind == Kind::Bytes ? shared<QByteArray>(m_data) : QByteArray();
}

const ChannelList& ChannelValue::toList() const
{
    // The result is a reference, so the empty list must outlive the call. A reference to a real
    // list lasts only while some copy of the value holds the data.
    static const ChannelList empty;
    return m_kind == Kind::List ? shared<ChannelList>(m_data) : empty;
}

const ChannelMap& ChannelValue::toMap() const
{
    static const ChannelMap empty;
    return m_kind == Kind::Map ? shared<ChannelMap>(m_data) : empty;
}

QString ChannelValue::describe() const
{
    switch (m_kind) {
    case Kind::Null:
        return QStringLiteral("null");
    case Kind::Bool:
        return toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::Int:
        return QString::number(m_int);
    // Seventeen digits tell any two doubles apart, so 0.1 reads as 0.10000000000000001. Infinity,
    // NaN and exponent forms such as 1e+20 get no ".0".
    case Kind::Double: {
        // A double keeps its point, so 1.0 does not read as the integer 1.
        QString text = QString::number(m_double, 'g', 17);
        if (std::isfinite(m_double) && !text.contains(u'.') && !text.contains(u'e'))
            text += QStringLiteral(".0");
        return text;
    }
    case Kind::Text:
        return u'"' + toText() + u'"';
    case Kind::Bytes:
        return QStringLiteral("bytes(%1)").arg(toBytes().size());
    case Kind::List: {
        QStringList parts;
        for (const ChannelValue& v : toList())
            parts << v.describe();
        return u'[' + parts.join(QStringLiteral(", ")) + u']';
    }
    case Kind::Map: {
        QStringList parts;
        for (const auto& [key, v] : toMap().entries())
            parts << u'"' + key + QStringLiteral("\": ") + v.describe();
        return u'{' + parts.join(QStringLiteral(", ")) + u'}';
    }
    }
    return {};
}

bool operator==(const ChannelValue& a, const ChannelValue& b)
{
    // Different kinds are never equal, so the integer 1 differs from the double 1.0 and from true.
    if (a.m_kind != b.m_kind)
        return false;
    switch (a.m_kind) {
    case ChannelValue::Kind::Null:
        return true;
    case ChannelValue::Kind::Bool:
    case ChannelValue::Kind::Int:
        return a.m_int == b.m_int;
    case ChannelValue::Kind::Double:
        // Plain floating-point comparison: a NaN is not equal even to itself.
        return a.m_double == b.m_double;
    case ChannelValue::Kind::Text:
        return a.toText() == b.toText();
    case ChannelValue::Kind::Bytes:
        return a.toBytes() == b.toBytes();
    case ChannelValue::Kind::List:
        return a.toList() == b.toList();
    case ChannelValue::Kind::Map:
        // Entries are compared in order, so two maps with the same pairs put in differently are
        // unequal.
        return a.toMap() == b.toMap();
    }
    return false;
}

ChannelMap::ChannelMap(std::initializer_list<Entry> entries)
{
    // Going through insert() keeps keys unique: a=1, b=2, a=3 ends as a=3, b=2.
    for (const Entry& e : entries)
        insert(e.first, e.second);
}

void ChannelMap::insert(const QString& key, ChannelValue value)
{
    for (Entry& e : m_entries) {
        if (e.first == key) {
            e.second = std::move(value);
            return;
        }
    }
    // Reached only when no entry has the key. A replaced value keeps its old position above.
    m_entries.append(Entry(key, std::move(value)));
}

const ChannelValue* ChannelMap::find(const QString& key) const
{
    for (const Entry& e : m_entries) {
        // The pointer leads into m_entries, so a later insert() may leave it dangling.
        if (e.first == key)
            return &e.second;
    }
    return nullptr;
}

QStringList ChannelMap::keys() const
{
    QStringList out;
    for (const Entry& e : m_entries)
        out << e.first;
    return out;
}

CameraChannel::~CameraChannel() = default;

DesktopCameraChannel::~DesktopCameraChannel() = default;

QString DesktopCameraChannel::noCameraText()
{
    return QStringLiteral("当前环境没有相机");
}

QCoro::Task<ChannelValue> DesktopCameraChannel::invokeMethod(QString, ChannelValue)
{
    throw AppError(noCameraText());
    // Not reached, but co_return makes this function a coroutine: the exception is kept in the
    // task and appears when the caller awaits it.
    co_return ChannelValue();
}

#include "moc_camera_channel.cpp"
