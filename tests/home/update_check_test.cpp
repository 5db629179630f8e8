// The home page asks once per run whether a newer version exists: not again on re-renders,
// refreshes or a new sign-in. The flag lives in the context's update service.
#include "home/home_helpers.h"
#include "support/test_main.h"

using namespace hometest;

class HomeUpdateCheckTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onceAcrossRendersAndSignIns();
};

void HomeUpdateCheckTest::onceAcrossRendersAndSignIns()
{
    World w;
    const QString path = QStringLiteral("/api/app-version");
    w.server.on("GET", path, FakeResponse::json(R"({"code":200,"data":null})"));
    QVERIFY(w.signInAs(QStringLiteral("driver")));
    QVERIFY(w.waitUntil([&] { return w.server.count("GET", path) == 1; }));

    w.home()->doRefresh();
    w.server.on("GET", QStringLiteral("/api/notifications"), FakeResponse::json(unreadAnswer(5)));
    QCoro::waitFor(w.store->read(unreadCountProvider).poll());
    w.signOut();
    QVERIFY(w.waitUntil([&] { return w.router()->location() == u"/login"; }));
    QVERIFY(w.signInAs(QStringLiteral("repair_shop")));
    w.home()->repaint();
    // Anything asked after the sign-in would arrive before this answer.
    QCoro::waitFor(w.store->read(unreadCountProvider).poll());
    QCOMPARE(w.server.count("GET", path), 1);
}

VARDELO_TEST_MAIN(HomeUpdateCheckTest)
#include "update_check_test.moc"
