// The secure-storage plug-in on the system keychain. It touches a real keyring only when one
// is offered with VARDELO_TEST_KEYRING=1 (host_helpers.cpp cuts the session bus otherwise).
#include "host/plugins/keychain_secure_storage.h"
#include "support/test_main.h"

#include <QDirIterator>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

const QString kService = QStringLiteral("vardelo-tests");
const QString kSecret = QStringLiteral("eyJ-test-token-5f1c2b");

// An unset variable or text that is no number reads as 0, so "yes" or "true" does not offer the
// keyring. The two tests below ask this in opposite senses: in a given run one of them does its
// work and the other skips.
bool keyringOffered()
{
    return qEnvironmentVariableIntValue("VARDELO_TEST_KEYRING") == 1;
}

// Files under the folders a plain-text fallback would use that hold the secret.
QStringList filesHoldingTheSecret()
{
    // The search compares raw bytes with the secret's UTF-8 form, so it finds the secret inside
    // larger files too. A file that cannot be opened is passed over, and one reachable from two of
    // the locations may be listed twice. Both callers expect an empty list.
    QStringList found;
    for (auto location : {QStandardPaths::GenericConfigLocation, QStandardPaths::AppConfigLocation,
                          QStandardPaths::AppDataLocation, QStandardPaths::AppLocalDataLocation}) {
        QDirIterator it(QStandardPaths::writableLocation(location), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains(kSecret.toUtf8()))
                found << f.fileName();
        }
    }
    return found;
}

QStringList g_lines;
QtMessageHandler g_previous = nullptr;

// Takes the storage's own lines out of the log and hands everything else to the handler that was
// there before, so unrelated messages still reach the test output.
void collect(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(u"[SecureStorage]"))
        g_lines.append(message);
    else if (g_previous)
        g_previous(type, context, message);
}

} // namespace

class SecureStorageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void withoutKeychainNothingIsStored()
    {
        if (keyringOffered())
            QSKIP("a real keyring is offered");
        KeychainSecureStorage storage(kService);
        // Emptied before the handler goes in, so the comparison below counts just the lines of
        // these three calls.
        g_lines.clear();
        g_previous = qInstallMessageHandler(collect);
        QVERIFY(!QCoro::waitFor(storage.write("jwt_token", kSecret)));
        QCOMPARE(QCoro::waitFor(storage.read("jwt_token")), std::nullopt);
        QVERIFY(!QCoro::waitFor(storage.remove("jwt_token")));
        qInstallMessageHandler(g_previous);
        // One plain line for the whole run, not one per call.
        QCOMPARE(g_lines, QStringList{u"[SecureStorage] 此系统没有可用的钥匙环，登录凭据不会保存"_s});
        QVERIFY(!storage.available());
        QCOMPARE(filesHoldingTheSecret(), QStringList{});
    }

    void roundTripOnARealKeyring()
    {
        if (!keyringOffered())
            QSKIP("no keyring offered (VARDELO_TEST_KEYRING=1 uses the session's keyring)");
        KeychainSecureStorage storage(kService);
        QVERIFY(QCoro::waitFor(storage.write("jwt_token", kSecret)));
        QCOMPARE(QCoro::waitFor(storage.read("jwt_token")), std::optional<QString>(kSecret));
        // A second write under the same key must replace the value, not fail or keep the old one.
        // The new value is not ASCII, so the text encoding is checked on the way as well.
        QVERIFY(QCoro::waitFor(storage.write("jwt_token", u"第二个"_s)));
        QCOMPARE(QCoro::waitFor(storage.read("jwt_token")), std::optional<QString>(u"第二个"_s));
        QVERIFY(QCoro::waitFor(storage.remove("jwt_token")));
        QCOMPARE(QCoro::waitFor(storage.read("jwt_token")), std::nullopt);
        QVERIFY(QCoro::waitFor(storage.remove("jwt_token"))); // removing nothing is fine
        QVERIFY(storage.available());
        QCOMPARE(filesHoldingTheSecret(), QStringList{});
    }
};

VARDELO_TEST_MAIN(SecureStorageTest)
#include "secure_storage_test.moc"
