#pragma once
// What the HTTP client needs from the local photo store and the offline queue. Both are
// optional: without a photo source a "local://" reference counts as lost; without a queue
// nothing is queued and a failed submission reaches its caller.
#include "app_export.h"
#include "core/app_error.h"
#include "utils/json.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

// Photos kept on disk while offline, referenced as "local://<name>".
class APP_EXPORT LocalMediaSource {
public:
    virtual ~LocalMediaSource();
    // The stored bytes, or none when the reference is not local or its file is gone.
    virtual QCoro::Task<std::optional<QByteArray>> read(QString reference) = 0;
    // The stored file name of a reference (used as the upload's file name).
    virtual QString fileName(const QString& reference) const = 0;
};

// A "local://" photo of a submission whose file is gone: no resend can ever succeed.
class APP_EXPORT LocalMediaLostError : public AppError {
public:
    LocalMediaLostError();
    ~LocalMediaLostError() override;
};

// Keeps a submission that failed for lack of network, to be sent again later with its key.
class APP_EXPORT OfflineSubmissionSink {
public:
    virtual ~OfflineSubmissionSink();
    // The signed-in user whose submissions are queued; none when nobody is.
    virtual std::optional<qint64> currentUserId() const = 0;
    // True when the submission is in the queue afterwards.
    virtual QCoro::Task<bool> enqueue(Json data, QString key, QString path, qint64 userId) = 0;
};

// The submissions that may be queued offline; no other path ever is.
APP_EXPORT bool isOfflineQueuedPath(const QString& path);
APP_EXPORT const QStringList& offlineQueuedPaths();
APP_EXPORT bool isLocalReference(const QString& text);
// Microseconds since the epoch, "-", and a secure random integer in [0, 2147483647).
APP_EXPORT QString newIdempotencyKey();

// One submission of a form, as the user makes it: every post started while it is current
// goes out under its key, so a resend after an answer that never came is the same submission
// to the server. The form keeps it until the server has answered one of those posts.
struct SubmitAttempt {
    QString key = newIdempotencyKey();
    bool posted = false;   // a post went out under the key
    bool answered = false; // the server answered it (or the offline queue took it over)
};

// Makes `attempt` current while it lives (on this thread). A post reads it when it starts, so
// it reaches the posts a form's submission starts before its first wait; a write that comes
// after a wait (an upload, a reading) is started with resumeAttempt() and the attempt its
// coroutine took when it began. Never kept across a co_await.
class APP_EXPORT SubmitAttemptScope {
public:
    explicit SubmitAttemptScope(std::shared_ptr<SubmitAttempt> attempt);
    ~SubmitAttemptScope();
    SubmitAttemptScope(const SubmitAttemptScope&) = delete;
    SubmitAttemptScope& operator=(const SubmitAttemptScope&) = delete;
    static std::shared_ptr<SubmitAttempt> current();

private:
    std::shared_ptr<SubmitAttempt> m_outer;
};

// Starts `start` (a write) with `attempt` current again: a coroutine that waited before its
// write takes SubmitAttemptScope::current() before its first wait and passes it on here. Two
// statements, as the coroutine rules want:
//   QCoro::Task<ApiResponse> posting = resumeAttempt(attempt, [&] { return client->post(path, body); });
//   const ApiResponse res = co_await std::move(posting);
template<class Start>
auto resumeAttempt(std::shared_ptr<SubmitAttempt> attempt, Start start) -> decltype(start())
{
    SubmitAttemptScope scope(std::move(attempt));
    return start();
}
