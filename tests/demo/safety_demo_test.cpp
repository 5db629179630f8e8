// The demo backend's person list read through the program's own service: the people the user
// administration lists, accounts first, then the crews' drivers, none with a password.
#include "support/test_main.h"

#include "demo/backend_helpers.h"

#include "services/admin_service.h"
#include "services/safety_service.h"

#include <nlohmann/json.hpp>

class SafetyDemoTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void personListIsTheUserAdministrationsPeople();
};

void SafetyDemoTest::personListIsTheUserAdministrationsPeople()
{
    DemoBackendEnv env;
    QVERIFY(!env.signIn("safety_officer").isEmpty());
    QString error;
    SafetyService safety(env.http(), env.ctx->downloads());
    const auto people = demoRead(safety.getAllUsers(), &error);
    QVERIFY2(people, qPrintable(error));
    QList<qint64> ids;
    for (const Json& p : *people) {
        QVERIFY(p["id"].is_number_integer() && p["name"].is_string() && p["role"].is_string());
        QVERIFY(!p.contains("password"));
        ids << p["id"].get<qint64>();
    }
    // Every demo account is there, under its role, before the drivers without an account.
    const QList<DemoBackend::Account> accounts = env.backend->accounts();
    QVERIFY(people->size() > accounts.size());
    for (int i = 0; i < accounts.size(); ++i) {
        const Json& p = (*people)[i];
        QCOMPARE(p["id"].get<qint64>(), accounts[i].userId);
        QCOMPARE(QString::fromStdString(p["role"].get<std::string>()), accounts[i].role);
        QCOMPARE(QString::fromStdString(p["name"].get<std::string>()), accounts[i].name);
    }

    // The same people as the user administration lists, in the same order.
    QVERIFY(!env.signIn("admin").isEmpty());
    AdminService admin(env.http());
    const auto users = demoRead(admin.getUsers(std::nullopt, std::nullopt), &error);
    QVERIFY2(users, qPrintable(error));
    QList<qint64> adminIds;
    for (const AdminUser& u : *users)
        adminIds << u.id;
    QCOMPARE(ids, adminIds);
}

VARDELO_TEST_MAIN(SafetyDemoTest)
#include "safety_demo_test.moc"
