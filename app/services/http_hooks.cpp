/*
 * Picks the submissions that may wait offline, recognises references to kept photos, makes
 * submission keys and tracks the current form attempt. A scope swaps its attempt into a per-thread
 * variable and puts the previous one back at its end. Posts started in between find it through
 * current().
 */
#include "services/http_hooks.h"

#include <chrono>
#include <QRandomGenerator>
#include <QStringList>

LocalMediaSource::~LocalMediaSource() = default;
OfflineSubmissionSink::~OfflineSubmissionSink() = default;

LocalMediaLostError::LocalMediaLostError() : AppError(QStringLiteral("本地照片已丢失，请重新选择")) {}
LocalMediaLostError::~LocalMediaLostError() = default;

const QStringList& offlineQueuedPaths()
{
    static const QStringList paths{
        QStringLiteral("/repair/report"),
        QStringLiteral("/hazards/report"),
        QStringLiteral("/inspection/morning-check"),
        QStringLiteral("/inspection/mid-check"),
        QStringLiteral("/inspection/evening-check"),
        QStringLiteral("/inspection/attendance/submit"),
        QStringLiteral("/inspection/parts/requisition"),
    };
    return paths;
}

bool isOfflineQueuedPath(const QString& path)
{
    // Whole-string, case-sensitive match: "/repair/report/" or a path with a query string does not
    // count.
    return offlineQueuedPaths().contains(path);
}

bool isLocalReference(const QString& text)
{
    return text.startsWith(QLatin1String("local://"));
}

QString newIdempotencyKey()
{
    // The system clock, not the app clock: keys must stay unique when a test freezes time.
    using namespace std::chrono;
    const qint64 micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    // Separates keys made within the same microsecond.
    const quint32 random = QRandomGenerator::system()->bounded(2147483647u);
    return QString::number(micros) + QLatin1Char('-') + QString::number(random);
}

namespace {
thread_local std::shared_ptr<SubmitAttempt> currentAttempt;
} // namespace

SubmitAttemptScope::SubmitAttemptScope(std::shared_ptr<SubmitAttempt> attempt) : m_outer(std::move(currentAttempt))
{
    currentAttempt = std::move(attempt);
}

SubmitAttemptScope::~SubmitAttemptScope()
{
    // Null again after the outermost scope. Nested scopes must end in reverse order, or a finished
    // attempt becomes current again.
    currentAttempt = std::move(m_outer);
}

std::shared_ptr<SubmitAttempt> SubmitAttemptScope::current()
{
    // The copy shares ownership, so a coroutine can keep the attempt after the scope ends.
    return currentAttempt;
}
