#pragma once
// Submissions that failed for lack of network (fault and hazard reports, the three daily
// vehicle checks, attendance, parts requisitions), kept per user on disk and sent
// again later with the key of their first attempt, one at a time, oldest first.
//
// Nothing is lost when the network drops: enqueue() answers true only once the queue is on
// disk (atomic replace, synced), and a queued post is discarded only when the server refused
// it for good, its photo is gone or it waited seven days — each time the user is told
// through submissionDiscarded().
#include "app_export.h"
#include "services/http_hooks.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class HttpClient;

// One queued post.
class APP_EXPORT OfflineRequest {
public:
    OfflineRequest(QString id, QString path, const Json& data, QString key, qint64 userId, QString createdAt);

    // None when the value is not an entry (the entry is skipped).
    static std::optional<OfflineRequest> fromJson(const Json& value);
    Json toJson() const;

    const QString& id() const { return m_id; }
    const QString& path() const { return m_path; }
    const Json& data() const { return *m_data; } // the body as it was when the post failed
    const QString& key() const { return m_key; }
    qint64 userId() const { return m_userId; }
    const QString& createdAt() const { return m_createdAt; } // local, ISO 8601 without zone

private:
    QString m_id;
    QString m_path;
    std::shared_ptr<const Json> m_data;
    QString m_key;
    qint64 m_userId = 0;
    QString m_createdAt;
};

// The outcome of sending one entry again.
struct OfflineSendResult {
    enum Kind {
        Success, // the server took it
        Retry,   // keep it queued and end this pass
        Drop,    // discard it, telling the user why
    };
    Kind kind = Retry;
    QString message; // Drop: the reason shown to the user

    static OfflineSendResult success() { return {Success, {}}; }
    static OfflineSendResult retry() { return {Retry, {}}; }
    static OfflineSendResult drop(QString why) { return {Drop, std::move(why)}; }
};

class APP_EXPORT OfflineQueue : public QObject, public OfflineSubmissionSink {
    Q_OBJECT
public:
    static constexpr int maxEntries = 50;             // over all users
    static constexpr qint64 maxAgeSeconds = 604800;   // seven days
    // Fifty forms' bodies take a few hundred kilobytes; a file far beyond that is no queue
    // of ours and is set aside unread.
    static constexpr qint64 maxFileBytes = 16 * 1024 * 1024;
    // The queue's file in the program's data folder. It is written on its own, not with
    // the other preferences, so that each write can be synced and checked.
    static QString fileIn(const QString& dataDir); // <dataDir>/offline_queue_v1.json

    // `http` serves sendQueued(); tests of the queue alone may pass none.
    explicit OfflineQueue(QString filePath, HttpClient* http = nullptr, QObject* parent = nullptr);
    ~OfflineQueue() override;

    // Reads the stored queue, once per run. Entries older than seven days are dropped (and
    // reported to their user). Nothing unexpected is lost: a file that does not decode, is
    // not a list or is far too large is set aside beside it (<file>.damaged-<stamp>), and
    // unreadable entries are copied to <file>.unreadable-<stamp> before the queue is written
    // without them; the next signed-in user hears of each copy (unreadableKept). A file that
    // exists but cannot be opened is left untouched and read again at the next use; until
    // then nothing is queued or written.
    void load();
    bool isLoaded() const { return m_loaded; }

    // True when the request is in the queue afterwards and the queue is on disk. Throws
    // AppError when the stored queue cannot be read (queueing would overwrite it).
    QCoro::Task<bool> enqueue(Json data, QString key, QString path, qint64 userId) override;

    using Sender = std::function<QCoro::Task<OfflineSendResult>(OfflineRequest)>;
    // Sends the current user's entries, oldest first, through sendQueued() (or `send`).
    // A flush requested while one runs returns at once. A send that must be retried ends
    // the pass, and so does a change of the signed-in user; a dropped entry is removed and
    // reported.
    QCoro::Task<void> flush();
    QCoro::Task<void> flush(Sender send);
    // Posts one entry again with its own key, never queueing it anew, and judges the answer:
    // 200/202 success; 409, 408, 429, 5xx and a non-envelope answer (-1) retry; any other
    // code drop. A transport failure retries; a local photo that is gone drops.
    QCoro::Task<OfflineSendResult> sendQueued(OfflineRequest entry);

    // Queued posts of the current user (the offline banner shows it).
    int count() const { return m_count; }
    std::optional<qint64> currentUserId() const override { return m_currentUserId; }
    // Set by whoever follows the sign-in state; the count follows the user.
    void setCurrentUserId(std::optional<qint64> userId);
    bool isFlushing() const { return m_flushing; }

    // All entries of all users, oldest first (loads first).
    const QList<OfflineRequest>& entries();
    // Stored names of the "local://" photos any entry still holds, or a copy set aside from
    // the queue names (loads first); none while the stored queue cannot be read, so that no
    // photo it may hold is cleaned up.
    std::optional<QSet<QString>> referencedMediaNames();

Q_SIGNALS:
    void countChanged(int count);
    // A queued submission of the current user was given up; `path` tells which form it came
    // from (offlineSubmissionLabel), `message` why.
    void submissionDiscarded(const QString& path, const QString& message);
    // Stored submissions could not be read and were kept in `copyPath`; `count` of them, 0
    // when the file was too damaged to tell.
    void unreadableKept(int count, const QString& copyPath);

private:
    struct Notice {
        qint64 userId;
        QString path;
        QString message;
    };
    struct KeptCopy {
        int count;
        QString path;
    };
    // Clears m_flushing however a flush ends.
    struct FlushMark;

    bool write();
    void setAside(int count);
    bool keepUnreadable(const Json& entries);
    QString copyPath(const QString& kind) const;
    QStringList keptCopies() const;
    void recount();
    void removeKey(const QString& key);
    void report(const OfflineRequest& entry, const QString& message);
    void deliverNotices();
    QString untoldPath() const;
    void rememberUntold();

    QString m_filePath;
    HttpClient* m_http;
    QList<OfflineRequest> m_entries;
    QList<Notice> m_notices; // waiting for their user to be signed in
    QList<KeptCopy> m_kept;  // waiting for anyone to sign in
    std::optional<qint64> m_currentUserId;
    int m_count = 0;
    bool m_loaded = false;
    bool m_unreadable = false;
    bool m_flushing = false;
};

// The form a queued path comes from, as the user knows it ("故障报修", "早检" ...).
APP_EXPORT QString offlineSubmissionLabel(const QString& path);
// The snack bar text for a discarded submission.
APP_EXPORT QString offlineDiscardText(const QString& path, const QString& message);
// The lasting notice for submissions kept in a copy (count 0: unknown).
APP_EXPORT QString offlineUnreadableText(int count, const QString& copyPath);
