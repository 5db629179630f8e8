#pragma once
// Secrets in the system's keychain (Windows Credential Manager, Secret Service or KWallet on
// Linux) through QtKeychain. Never a plain file: without a keychain nothing is stored.
#include "platform/secure_storage.h"

#include <QString>

class KeychainSecureStorage : public SecureStorage {
public:
    explicit KeychainSecureStorage(QString service = QStringLiteral("Darvenor"));

    // As last seen: true until a keychain call fails for want of a working keychain, and
    // again after one succeeds.
    bool available() const override { return m_available; }
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;

private:
    void reportFailure(const QString& action, const QString& key, const QString& errorText);

    QString m_service;
    bool m_available = true;
    bool m_absenceReported = false;
};
