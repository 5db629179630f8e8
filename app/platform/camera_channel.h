#pragma once
// The channel to the native camera plug-in: method calls ("native_camera") and the events it
// sends ("native_camera/events"), both carrying the values of the standard method codec. The
// native side lives outside this program; on the desktop nothing answers, so every call fails
// (DesktopCameraChannel).
#include "app_export.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <concepts>
#include <initializer_list>
#include <memory>
#include <utility>

class ChannelValue;
class ChannelMap;
using ChannelList = QList<ChannelValue>;

// One value of the codec: null, a boolean, a 64-bit integer, a double, a text, bytes, a list
// or a text-keyed map. Nothing converts between kinds: a reader checks kind() first, so the
// text "1" or a boolean never passes for a number.
class APP_EXPORT ChannelValue {
public:
    enum class Kind { Null, Bool, Int, Double, Text, Bytes, List, Map };

    ChannelValue() = default;
    ChannelValue(std::nullptr_t) {}
    ChannelValue(bool b) : m_kind(Kind::Bool), m_int(b ? 1 : 0) {}
    template<std::integral T>
        requires(!std::same_as<T, bool>)
    ChannelValue(T i) : m_kind(Kind::Int), m_int(qint64(i))
    {}
    ChannelValue(double d) : m_kind(Kind::Double), m_double(d) {}
    ChannelValue(QString text);
    ChannelValue(const char* utf8);
    ChannelValue(QByteArray bytes);
    ChannelValue(ChannelList list);
    ChannelValue(ChannelMap map);
    // No other pointer is a value (it would silently become a boolean).
    template<class T>
    ChannelValue(T*) = delete;

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::Null; }
    bool isNumber() const { return m_kind == Kind::Int || m_kind == Kind::Double; }
    bool isMap() const { return m_kind == Kind::Map; }

    // Each answers the value of its own kind, and an empty one for any other kind.
    bool toBool() const { return m_kind == Kind::Bool && m_int != 0; }
    qint64 toInt() const { return m_kind == Kind::Int ? m_int : 0; }
    // Integers too: a number is a number.
    double toDouble() const;
    QString toText() const;
    QByteArray toBytes() const;
    const ChannelList& toList() const;
    const ChannelMap& toMap() const;

    // Readable form for logs and test failures: null, true, 7, 1.5, "text", bytes(3), [..], {..}.
    QString describe() const;

    friend APP_EXPORT bool operator==(const ChannelValue& a, const ChannelValue& b);

private:
    Kind m_kind = Kind::Null;
    qint64 m_int = 0;
    double m_double = 0;
    // Text, bytes, list and map share their data between copies; a value never changes.
    std::shared_ptr<const void> m_data;
};

// A map in the order its keys were put in (the order the codec writes them).
class APP_EXPORT ChannelMap {
public:
    using Entry = std::pair<QString, ChannelValue>;

    ChannelMap() = default;
    ChannelMap(std::initializer_list<Entry> entries);

    // Replaces the value of a key already there, else appends.
    void insert(const QString& key, ChannelValue value);
    // nullptr when the key is absent.
    const ChannelValue* find(const QString& key) const;
    bool contains(const QString& key) const { return find(key) != nullptr; }
    QStringList keys() const;
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const QList<Entry>& entries() const { return m_entries; }

    friend bool operator==(const ChannelMap& a, const ChannelMap& b) { return a.m_entries == b.m_entries; }

private:
    QList<Entry> m_entries;
};

class APP_EXPORT CameraChannel : public QObject {
    Q_OBJECT
public:
    // The names a native side registers its two channels under.
    static constexpr const char* kMethodChannel = "native_camera";
    static constexpr const char* kEventChannel = "native_camera/events";

    using QObject::QObject;
    ~CameraChannel() override;

    // Calls `method` with `arguments` (null when the method takes none) and answers the
    // native side's reply. A native failure, or no native side at all, throws AppError.
    virtual QCoro::Task<ChannelValue> invokeMethod(QString method, ChannelValue arguments) = 0;
    // The current picture of an engine texture the native side fills (the live preview); a
    // null image when there is none.
    virtual QImage textureFrame(qint64 textureId) const = 0;

Q_SIGNALS:
    // Each event as the native side sent it, decoded or not.
    void eventReceived(const ChannelValue& event);
    // The texture's picture changed.
    void frameAvailable(qint64 textureId);
};

// The desktop has no native camera: every call fails with "当前环境没有相机", no event ever
// comes and no texture has a picture.
class APP_EXPORT DesktopCameraChannel : public CameraChannel {
    Q_OBJECT
public:
    using CameraChannel::CameraChannel;
    ~DesktopCameraChannel() override;
    static QString noCameraText();
    QCoro::Task<ChannelValue> invokeMethod(QString method, ChannelValue arguments) override;
    QImage textureFrame(qint64) const override { return {}; }
};
