#include "services/offline_queue.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "services/http_client.h"
#include "services/local_media_store.h"
#include "utils/durable_file.h"
#include "utils/json_read.h"
#include "utils/local_stamp.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <limits>
#include <nlohmann/json.hpp>

namespace {

const QString kExpiredText = QStringLiteral("已超过7天"); // after "离线保存的…未能补传："
// Written once per entry: counts the entries of a file too damaged to decode.
const QByteArray kEntryMark = QByteArrayLiteral("\"createdAt\":");

// Codes after which the same request may still succeed later: conflicts, server trouble,
// rate limits and answers that are not the server's envelope (a captive portal's page).
bool isTransient(int code)
{
    return code == 409 || code == 408 || code == 429 || code == -1 || (code >= 500 && code <= 599);
}

} // namespace

// ---- OfflineRequest ----

OfflineRequest::OfflineRequest(QString id, QString path, const Json& data, QString key, qint64 userId,
                               QString createdAt)
    : m_id(std::move(id)), m_path(std::move(path)), m_data(std::make_shared<const Json>(data)), m_key(std::move(key)),
      m_userId(userId), m_createdAt(std::move(createdAt))
{
}

std::optional<OfflineRequest> OfflineRequest::fromJson(const Json& value)
{
    if (!value.is_object())
        return std::nullopt;
    const Json* path = jr::member(value, "path");
    const Json* data = jr::member(value, "data");
    const Json* key = jr::member(value, "key");
    const Json* createdAt = jr::member(value, "createdAt");
    const Json* id = jr::member(value, "id");
    // A user id beyond qint64 (18446744073709551615) would come back as another user's.
    const std::optional<qint64> user = jr::intOrNone(value, "userId");
    if (!path || !path->is_string() || !data || !data->is_object() || !key || !key->is_string() || !user
        || !createdAt || !createdAt->is_string())
        return std::nullopt;
    // An id of another type marks a damaged entry: skipped like any other unreadable one.
    if (id && !id->is_null() && !id->is_string())
        return std::nullopt;
    const QString keyText = jr::qstr(key->get<std::string>());
    const QString idText = id && id->is_string() ? jr::qstr(id->get<std::string>()) : keyText;
    return OfflineRequest(idText, jr::qstr(path->get<std::string>()), *data, keyText, *user,
                          jr::qstr(createdAt->get<std::string>()));
}

Json OfflineRequest::toJson() const
{
    Json j = Json::object();
    j["id"] = jr::utf8(m_id);
    j["path"] = jr::utf8(m_path);
    j["data"] = *m_data;
    j["key"] = jr::utf8(m_key);
    j["userId"] = m_userId;
    j["createdAt"] = jr::utf8(m_createdAt);
    return j;
}

// ---- OfflineQueue ----

QString OfflineQueue::fileIn(const QString& dataDir)
{
    return dataDir + QStringLiteral("/offline_queue_v1.json");
}

OfflineQueue::OfflineQueue(QString filePath, HttpClient* http, QObject* parent)
    : QObject(parent), m_filePath(std::move(filePath)), m_http(http)
{
}

OfflineQueue::~OfflineQueue() = default;

QString OfflineQueue::untoldPath() const
{
    return m_filePath + QStringLiteral(".untold");
}

// The copies nobody has heard of yet, kept on disk: a program closed before anyone signed in
// still tells the next user.
void OfflineQueue::rememberUntold()
{
    if (m_kept.isEmpty()) {
        QFile::remove(untoldPath());
        return;
    }
    Json list = Json::array();
    for (const KeptCopy& kept : std::as_const(m_kept))
        list.push_back(Json{{"count", kept.count}, {"path", jr::utf8(kept.path)}});
    if (!writeFileDurably(untoldPath(), jr::dump(list), FileAccess::OwnerOnly))
        qWarning().noquote() << QStringLiteral("[OfflineQueue] 另存提示未能记下");
}

void OfflineQueue::load()
{
    if (m_loaded)
        return;
    // Copies set aside in an earlier run whose notice nobody has seen yet.
    QFile untold(untoldPath());
    if (untold.size() <= 64 * 1024 && untold.open(QIODevice::ReadOnly)) {
        const Json stored = jr::tryParse(untold.readAll());
        untold.close();
        if (stored.is_array())
            for (const Json& item : stored) {
                const std::optional<qint64> count = jr::intOrNone(item, "count");
                const QString path = jr::textOr(item, "path");
                if (count && *count >= 0 && *count <= std::numeric_limits<int>::max() && !path.isEmpty()
                    && QFile::exists(path))
                    m_kept.append({int(*count), path});
            }
    }
    QFile file(m_filePath);
    if (file.exists()) {
        if (file.size() > maxFileBytes) {
            // Read whole it would take the memory of the program: no queue of ours is this big.
            setAside(0);
            m_loaded = true;
            rememberUntold();
            recount();
            deliverNotices();
            return;
        }
        QByteArray bytes;
        if (file.open(QIODevice::ReadOnly))
            bytes = file.read(maxFileBytes + 1);
        if (!file.isOpen() || file.error() != QFileDevice::NoError) {
            // Locked or not permitted: what it holds is unknown, so it must not be replaced.
            if (!m_unreadable)
                qWarning().noquote()
                    << QStringLiteral("[OfflineQueue] 离线队列文件无法打开（%1），稍后重试").arg(file.errorString());
            m_unreadable = true;
            return;
        }
        m_unreadable = false;
        file.close();
        const Json stored = jr::tryParse(bytes);
        if (stored.is_discarded() || !stored.is_array()) {
            if (!bytes.trimmed().isEmpty())
                setAside(int(bytes.count(kEntryMark)));
        } else {
            const QDateTime cutoff = Clock::now().addSecs(-maxAgeSeconds);
            Json unreadable = Json::array();
            for (const Json& element : stored) {
                std::optional<OfflineRequest> entry = OfflineRequest::fromJson(element);
                if (!entry) {
                    unreadable.push_back(element);
                    continue;
                }
                const std::optional<QDateTime> created = parseLocalStamp(entry->createdAt());
                if (created && *created < cutoff) {
                    report(*entry, kExpiredText);
                    continue;
                }
                m_entries.append(std::move(*entry));
            }
            // Copied out before the queue is written without them; were the copy to fail, the
            // whole file goes aside instead (what was read stays queued and is written anew).
            if (!unreadable.empty() && (!keepUnreadable(unreadable) || !write()))
                setAside(int(unreadable.size()));
        }
    }
    m_loaded = true;
    rememberUntold();
    recount();
    deliverNotices();
}

QString OfflineQueue::copyPath(const QString& kind) const
{
    const QString base = m_filePath + QLatin1Char('.') + kind + QLatin1Char('-')
                         + Clock::now().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    QString path = base;
    for (int n = 2; QFile::exists(path); ++n)
        path = base + QLatin1Char('-') + QString::number(n);
    return path;
}

void OfflineQueue::setAside(int count)
{
    const QString copy = copyPath(QStringLiteral("damaged"));
    if (!QFile::rename(m_filePath, copy)) {
        qWarning().noquote() << QStringLiteral("[OfflineQueue] 离线队列无法解析，另存失败");
        return;
    }
    // An older version wrote the queue readable by all; the copy is the user's alone.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    qWarning().noquote() << QStringLiteral("[OfflineQueue] 离线队列无法解析，已另存为 %1").arg(copy);
    m_kept.append({count, copy});
}

bool OfflineQueue::keepUnreadable(const Json& entries)
{
    const QString copy = copyPath(QStringLiteral("unreadable"));
    if (!writeFileDurably(copy, jr::dump(entries), FileAccess::OwnerOnly)) {
        qWarning().noquote() << QStringLiteral("[OfflineQueue] 无法读取的离线提交另存失败");
        return false;
    }
    qWarning().noquote()
        << QStringLiteral("[OfflineQueue] %1 条离线提交无法读取，已另存为 %2").arg(entries.size()).arg(copy);
    m_kept.append({int(entries.size()), copy});
    return true;
}

QStringList OfflineQueue::keptCopies() const
{
    const QFileInfo queue(m_filePath);
    const QString name = queue.fileName();
    QStringList paths;
    const QStringList names = queue.dir().entryList(
        {name + QStringLiteral(".damaged-*"), name + QStringLiteral(".unreadable-*")}, QDir::Files);
    for (const QString& n : names)
        paths.append(queue.dir().filePath(n));
    return paths;
}

QCoro::Task<bool> OfflineQueue::enqueue(Json data, QString key, QString path, qint64 userId)
{
    if (!isOfflineQueuedPath(path) || !data.is_object())
        co_return false;
    load();
    if (!m_loaded)
        throw AppError(QStringLiteral("离线队列文件无法读取，本次提交未能离线保存，请联网后重试"));
    if (m_entries.size() >= maxEntries)
        co_return false;
    for (const OfflineRequest& entry : std::as_const(m_entries))
        if (entry.key() == key)
            co_return true;
    m_entries.append(OfflineRequest(key, path, data, key, userId, localStamp(Clock::now())));
    // "Saved" is promised to the user only once it would survive a crash.
    if (!write()) {
        m_entries.removeLast();
        co_return false;
    }
    recount();
    co_return true;
}

QCoro::Task<void> OfflineQueue::flush()
{
    return flush([this](OfflineRequest entry) { return sendQueued(std::move(entry)); });
}

// A member type, not a local one: the coroutine frame holds it, and a local type there draws
// GCC's -Wsubobject-linkage in a batch.
struct OfflineQueue::FlushMark {
    explicit FlushMark(QPointer<OfflineQueue> q) : queue(std::move(q)) {}
    ~FlushMark()
    {
        if (queue)
            queue->m_flushing = false;
    }
    QPointer<OfflineQueue> queue;
};

QCoro::Task<void> OfflineQueue::flush(Sender send)
{
    if (m_flushing)
        co_return;
    m_flushing = true;
    QPointer<OfflineQueue> self(this);
    // Cleared however the pass ends, also when a send throws (the error goes on to the caller).
    const FlushMark running(self);

    load();
    if (!m_loaded || !m_currentUserId)
        co_return;
    const qint64 user = *m_currentUserId;
    const quint64 signIn = m_http ? m_http->tokenChanges() : 0;
    QList<OfflineRequest> pass;
    for (const OfflineRequest& entry : std::as_const(m_entries))
        if (entry.userId() == user)
            pass.append(entry);

    for (const OfflineRequest& entry : std::as_const(pass)) {
        // A sign-out or another user's sign-in during the pass ends it: the client would
        // otherwise send this user's entries without their sign-in or under someone else's.
        if (m_currentUserId != user || (m_http && m_http->tokenChanges() != signIn))
            break;
        const OfflineSendResult result = co_await send(entry);
        if (!self)
            co_return;
        if (result.kind == OfflineSendResult::Retry)
            break;
        if (result.kind == OfflineSendResult::Drop) {
            // The user hears of a refusal before the entry goes. One who signed out meanwhile
            // could only be told after the next start: the entry stays for their next pass.
            if (m_currentUserId != user)
                break;
            report(entry, result.message);
        }
        removeKey(entry.key());
        if (!write())
            qWarning().noquote() << QStringLiteral("[OfflineQueue] 离线队列写入失败");
        recount();
    }
}

QCoro::Task<OfflineSendResult> OfflineQueue::sendQueued(OfflineRequest entry)
{
    if (!m_http)
        co_return OfflineSendResult::retry();
    PostOptions options;
    options.idempotencyKey = entry.key();
    options.queueOnFailure = false;
    std::optional<ApiResponse> answer;
    OfflineSendResult failed = OfflineSendResult::retry();
    try {
        answer = co_await m_http->post(entry.path(), entry.data(), options);
    } catch (const LocalMediaLostError& e) {
        // No resend can bring the photo back; keeping it would hold back this user's queue.
        failed = OfflineSendResult::drop(e.message());
    } catch (const std::exception&) {
    }
    if (!answer)
        co_return failed;
    const int code = answer->code();
    if (answer->isSuccess())
        co_return OfflineSendResult::success();
    if (isTransient(code))
        co_return OfflineSendResult::retry();
    co_return OfflineSendResult::drop(answer->msgOr(QStringLiteral("提交被服务器拒绝(%1)").arg(code)));
}

void OfflineQueue::setCurrentUserId(std::optional<qint64> userId)
{
    m_currentUserId = userId;
    if (!m_loaded) {
        load(); // counts and tells the new user
        return;
    }
    recount();
    deliverNotices();
}

const QList<OfflineRequest>& OfflineQueue::entries()
{
    load();
    return m_entries;
}

std::optional<QSet<QString>> OfflineQueue::referencedMediaNames()
{
    load();
    if (!m_loaded)
        return std::nullopt;
    QSet<QString> names;
    for (const OfflineRequest& entry : std::as_const(m_entries))
        LocalMediaStore::collectReferences(entry.data(), &names);
    // A copy may be damaged beyond decoding, or too large to load: its photos are found in
    // its text, read a piece at a time whatever its size. A copy that cannot be read keeps
    // every photo: nothing is known to be unused.
    for (const QString& path : keptCopies()) {
        QFile copy(path);
        if (!copy.open(QIODevice::ReadOnly))
            return std::nullopt;
        // Each piece starts with the end of the one before, so a reference cut between two
        // pieces is whole in the second.
        constexpr qint64 kPiece = 1 << 20;
        constexpr qsizetype kOverlap = 4096;
        QByteArray carried;
        while (!copy.atEnd()) {
            const QByteArray read = copy.read(kPiece);
            if (read.isEmpty() || copy.error() != QFileDevice::NoError)
                return std::nullopt;
            const QByteArray piece = carried + read;
            LocalMediaStore::collectReferencesInText(piece, &names);
            carried = piece.right(kOverlap);
        }
    }
    return names;
}

bool OfflineQueue::write()
{
    if (m_entries.isEmpty())
        return !QFile::exists(m_filePath) || QFile::remove(m_filePath);
    Json list = Json::array();
    for (const OfflineRequest& entry : std::as_const(m_entries))
        list.push_back(entry.toJson());
    return writeFileDurably(m_filePath, jr::dump(list), FileAccess::OwnerOnly);
}

void OfflineQueue::recount()
{
    int n = 0;
    if (m_currentUserId)
        for (const OfflineRequest& entry : std::as_const(m_entries))
            if (entry.userId() == *m_currentUserId)
                ++n;
    if (n == m_count)
        return;
    m_count = n;
    Q_EMIT countChanged(n);
}

void OfflineQueue::removeKey(const QString& key)
{
    m_entries.removeIf([&](const OfflineRequest& e) { return e.key() == key; });
}

void OfflineQueue::report(const OfflineRequest& entry, const QString& message)
{
    qInfo().noquote() << QStringLiteral("[OfflineQueue] 已丢弃 %1: %2").arg(entry.path(), message);
    m_notices.append({entry.userId(), entry.path(), message});
    deliverNotices();
}

void OfflineQueue::deliverNotices()
{
    // Each user hears only of their own submissions, when they are signed in.
    if (!m_currentUserId)
        return;
    // Whose a damaged copy held is unknown: the first user to sign in hears of it.
    const QList<KeptCopy> kept = std::exchange(m_kept, {});
    if (!kept.isEmpty())
        QFile::remove(untoldPath());
    for (const KeptCopy& copy : kept)
        Q_EMIT unreadableKept(copy.count, copy.path);
    QList<Notice> mine;
    for (qsizetype i = 0; i < m_notices.size();) {
        if (m_notices[i].userId == *m_currentUserId)
            mine.append(m_notices.takeAt(i));
        else
            ++i;
    }
    for (const Notice& n : std::as_const(mine))
        Q_EMIT submissionDiscarded(n.path, n.message);
}

QString offlineSubmissionLabel(const QString& path)
{
    static const QList<QPair<QString, QString>> labels{
        {QStringLiteral("/repair/report"), QStringLiteral("故障报修")},
        {QStringLiteral("/hazards/report"), QStringLiteral("隐患上报")},
        {QStringLiteral("/inspection/morning-check"), QStringLiteral("早检")},
        {QStringLiteral("/inspection/mid-check"), QStringLiteral("中检")},
        {QStringLiteral("/inspection/evening-check"), QStringLiteral("晚检")},
        {QStringLiteral("/inspection/attendance/submit"), QStringLiteral("考勤")},
        {QStringLiteral("/inspection/parts/requisition"), QStringLiteral("配件领用")},
    };
    for (const auto& [p, label] : labels)
        if (p == path)
            return label;
    return QStringLiteral("提交");
}

QString offlineUnreadableText(int count, const QString& copyPath)
{
    if (count > 0)
        return QStringLiteral("%1 条离线提交无法读取，已另存为 %2").arg(count).arg(QDir::toNativeSeparators(copyPath));
    return QStringLiteral("离线提交无法读取，已另存为 %1").arg(QDir::toNativeSeparators(copyPath));
}

QString offlineDiscardText(const QString& path, const QString& message)
{
    return QStringLiteral("离线保存的%1未能补传：%2").arg(offlineSubmissionLabel(path), message);
}

#include "moc_offline_queue.cpp"
