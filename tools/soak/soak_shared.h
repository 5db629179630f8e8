#pragma once
// What the soak driver and its client process both know: the accounts, the forms that are
// submitted and the bytes of each submission's photo.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>

namespace soak {

struct Account {
    qint64 id;
    const char* phone;
};

inline constexpr std::array<Account, 3> kAccounts{{{101, "13900000101"}, {102, "13900000102"}, {103, "13900000103"}}};

inline QString tokenOf(qint64 userId)
{
    return QStringLiteral("soak-token-%1").arg(userId);
}

// Three of the seven forms that are kept offline.
inline const QStringList& submissionPaths()
{
    static const QStringList paths{QStringLiteral("/repair/report"), QStringLiteral("/hazards/report"),
                                   QStringLiteral("/inspection/morning-check")};
    return paths;
}

// The photo of a submission: its first line names the submission and its user, so the server
// can tell whose photo arrived and whether it arrived whole.
inline QByteArray photoBytes(const QString& marker, qint64 userId)
{
    QByteArray bytes = "SOAKPHOTO " + marker.toUtf8() + ' ' + QByteArray::number(userId) + '\n';
    const QByteArray seed = marker.toUtf8();
    quint32 x = 2166136261u;
    for (char c : seed)
        x = (x ^ quint8(c)) * 16777619u;
    bytes.reserve(6000);
    while (bytes.size() < 6000) {
        x = x * 1664525u + 1013904223u;
        bytes += char('a' + (x >> 24) % 26);
    }
    return bytes;
}

// Marker and user of a photo's bytes; an empty marker when they are not a soak photo.
inline QPair<QString, qint64> photoOwner(const QByteArray& bytes)
{
    if (!bytes.startsWith("SOAKPHOTO "))
        return {};
    const QList<QByteArray> head = bytes.left(bytes.indexOf('\n')).split(' ');
    if (head.size() != 3)
        return {};
    return {QString::fromUtf8(head[1]), head[2].toLongLong()};
}

} // namespace soak
