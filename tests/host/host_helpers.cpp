// Compiled into every host test. Keeps the tests away from the user's real keyring: unless a
// keyring is explicitly offered (VARDELO_TEST_KEYRING=1), the session bus that Secret Service
// and KWallet live on points nowhere. Runs before main(), so before anything opens the bus.
#include <QByteArray>
#include <QtGlobal>

namespace {
struct KeyringIsolation {
    KeyringIsolation()
    {
        if (qEnvironmentVariableIntValue("VARDELO_TEST_KEYRING") != 1)
            qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vardelo-tests-no-session-bus");
    }
} keyringIsolation;
} // namespace
