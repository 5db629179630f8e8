#include "host/plugins/keychain_secure_storage.h"

#include "host/plugins/completion.h"

#include <QDebug>
#include <QPointer>
#include <qt6keychain/keychain.h>

// Named, not anonymous: coroutine frames hold these (GCC's -Wsubobject-linkage in a batch).
namespace keychain_detail {

struct JobResult {
    QKeychain::Error error = QKeychain::OtherError;
    QString errorText;
    QString value;
};

// Runs one keychain job to its end. The job deletes itself once finished.
QCoro::Task<JobResult> runJob(QKeychain::Job* job)
{
    // A plain-text settings file is QtKeychain's fallback; a token must never land there.
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    Completion done;
    JobResult result;
    QObject::connect(job, &QKeychain::Job::finished, &done, [&result, &done](QKeychain::Job* finished) {
        result.error = finished->error();
        result.errorText = finished->errorString();
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished))
            result.value = read->textData();
        done.finish();
    });
    QObject::connect(job, &QObject::destroyed, &done, &Completion::finish);
    job->start();
    co_await done.wait();
    co_return result;
}

} // namespace keychain_detail

using keychain_detail::JobResult;
using keychain_detail::runJob;

namespace {

// Whether an answer says the keychain works. A refusal by the user does not say it is
// missing, and "not found" is a working keychain's answer.
bool keychainWorks(QKeychain::Error error)
{
    return error == QKeychain::NoError || error == QKeychain::EntryNotFound
        || error == QKeychain::AccessDeniedByUser;
}

} // namespace

void KeychainSecureStorage::reportFailure(const QString& action, const QString& key, const QString& errorText)
{
    if (!m_available) {
        // Without a keychain every call fails alike; one line says it for the whole run.
        if (!m_absenceReported)
            qInfo().noquote() << QStringLiteral("[SecureStorage] 此系统没有可用的钥匙环，登录凭据不会保存");
        m_absenceReported = true;
        return;
    }
    qWarning().noquote() << QStringLiteral("[SecureStorage] %1 %2 失败：%3").arg(action, key, errorText);
}

KeychainSecureStorage::KeychainSecureStorage(QString service) : m_service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainSecureStorage::read(QString key)
{
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    const JobResult result = co_await runJob(job);
    m_available = keychainWorks(result.error);
    if (result.error == QKeychain::NoError)
        co_return result.value;
    if (result.error != QKeychain::EntryNotFound)
        reportFailure(QStringLiteral("读取"), key, result.errorText);
    co_return std::nullopt;
}

QCoro::Task<bool> KeychainSecureStorage::write(QString key, QString value)
{
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(value);
    const JobResult result = co_await runJob(job);
    m_available = keychainWorks(result.error);
    if (result.error == QKeychain::NoError)
        co_return true;
    // The value itself is never logged.
    reportFailure(QStringLiteral("保存"), key, result.errorText);
    co_return false;
}

QCoro::Task<bool> KeychainSecureStorage::remove(QString key)
{
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    const JobResult result = co_await runJob(job);
    m_available = keychainWorks(result.error);
    if (result.error == QKeychain::NoError || result.error == QKeychain::EntryNotFound)
        co_return true;
    reportFailure(QStringLiteral("删除"), key, result.errorText);
    co_return false;
}
