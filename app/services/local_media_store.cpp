#include "services/local_media_store.h"

#include "core/clock.h"
#include "utils/durable_file.h"
#include "utils/json_read.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>
#include <chrono>
#include <nlohmann/json.hpp>

namespace {

bool isPlainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..");
}

std::optional<QByteArray> readAll(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // QFile::readAll() returns what it got even when reading breaks off; the error state is what
    // tells a partial file from a whole one.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace

LocalMediaStore::LocalMediaStore(QString folder) : m_folder(std::move(folder)) {}

LocalMediaStore::~LocalMediaStore() = default;

QString LocalMediaStore::name(const QString& reference)
{
    QString n = reference.startsWith(QLatin1String("local://")) ? reference.mid(8) : reference;
    n = n.mid(n.lastIndexOf(QLatin1Char('/')) + 1);
    n = n.mid(n.lastIndexOf(QLatin1Char('\\')) + 1);
    for (QChar& c : n) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.'
            || u == '_' || u == '-';
        if (!ok)
            c = QLatin1Char('_');
    }
    return n;
}

QString LocalMediaStore::newStoredName(const QString& filename)
{
    static const QRegularExpression extension(QStringLiteral("^\\.[A-Za-z0-9]+$"));
    QString ext = QStringLiteral(".jpg");
    // Only a last suffix of plain letters and digits is kept: "a.tar.gz" gives .gz, while "photo",
    // "photo." and "x.j-g" get .jpg.
    const qsizetype dot = filename.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0 && extension.match(filename.mid(dot)).hasMatch())
        ext = filename.mid(dot);
    // The system clock: names must stay unique when a test freezes the app clock.
    using namespace std::chrono;
    const qint64 micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    const quint32 random = QRandomGenerator::system()->bounded(2147483648u);
    return QString::number(micros) + QLatin1Char('_') + QString::number(random) + ext;
}

QString LocalMediaStore::pathOf(const QString& storedName) const
{
    return m_folder + QLatin1Char('/') + storedName;
}

QCoro::Task<std::optional<QString>> LocalMediaStore::save(QByteArray bytes, QString filename)
{
    const QString stored = newStoredName(filename);
    // The reference is handed out only after the write has succeeded.
    const bool ok = co_await QtConcurrent::run(writeFileDurably, pathOf(stored), bytes, FileAccess::OwnerOnly);
    if (!ok)
        co_return std::nullopt;
    co_return QStringLiteral("local://") + stored;
}

QCoro::Task<std::optional<QByteArray>> LocalMediaStore::read(QString reference)
{
    if (!isLocal(reference))
        co_return std::nullopt;
    const QString stored = name(reference);
    if (!isPlainName(stored))
        co_return std::nullopt;
    std::optional<QByteArray> bytes = co_await QtConcurrent::run(readAll, pathOf(stored));
    co_return bytes;
}

bool LocalMediaStore::exists(const QString& reference) const
{
    if (!isLocal(reference))
        return false;
    const QString stored = name(reference);
    return isPlainName(stored) && QFileInfo(pathOf(stored)).isFile();
}

void LocalMediaStore::collectReferences(const Json& value, QSet<QString>* names)
{
    if (value.is_string()) {
        const QString text = jr::qstr(value.get_ref<const std::string&>());
        if (isLocal(text))
            names->insert(name(text));
    } else if (value.is_object() || value.is_array()) {
        for (const Json& child : value)
            collectReferences(child, names);
    }
}

void LocalMediaStore::collectReferencesInText(const QByteArray& text, QSet<QString>* names)
{
    static const QByteArray prefix = QByteArrayLiteral("local://");
    for (qsizetype at = text.indexOf(prefix); at >= 0; at = text.indexOf(prefix, at)) {
        at += prefix.size();
        qsizetype end = at;
        // Up to the closing quote; name() keeps only the last segment, as a read would.
        while (end < text.size() && text[end] != '"' && text[end] != '\\' && uchar(text[end]) >= 0x20)
            ++end;
        const QString n = name(QString::fromUtf8(text.mid(at, end - at)));
        if (isPlainName(n))
            names->insert(n);
        // Resuming here makes the loop advance even on an empty name, as end is never before the
        // prefix's end.
        at = end;
    }
}

void LocalMediaStore::addReferenceSource(ReferenceSource source)
{
    m_sources.append(std::move(source));
}

QCoro::Task<void> LocalMediaStore::cleanupOlderThan()
{
    // Done in one go on this thread: a post queued while the files were being judged could
    // otherwise lose a photo it was just given.
    QSet<QString> keep;
    for (const ReferenceSource& source : std::as_const(m_sources)) {
        const std::optional<QSet<QString>> names = source();
        // One source that cannot tell ends the run before anything is deleted, because the removal
        // loop comes after all sources have answered.
        if (!names)
            co_return;
        keep.unite(*names);
    }
    const QDateTime cutoff = Clock::now().addSecs(-retentionSeconds);
    QDirIterator it(m_folder, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (keep.contains(info.fileName()))
            continue;
        const QDateTime modified = info.lastModified();
        // A file of unknown age is kept, and so is one modified exactly at the cutoff.
        if (!modified.isValid() || modified >= cutoff)
            continue;
        if (!QFile::remove(info.filePath()))
            break;
    }
    co_return;
}
