// The demo backend's notifications through the program's own client: marking read, marking all
// read and deleting change the signed-in user's list and its unread count, and only that
// user's; an unknown or another user's id is refused with a message.
#include "demo/backend_helpers.h"
#include "services/notification_api.h"

class NotificationsDemoTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void changesFollowTheCount();
};

void NotificationsDemoTest::changesFollowTheCount()
{
    DemoBackendEnv env;
    QVERIFY(!env.signIn(QStringLiteral("driver")).isEmpty());
    NotificationApi api(env.http());
    auto list = testsupport::outcomeOf(api.getNotifications());
    QVERIFY(list.value);
    const NotificationListResult before = *list.value;
    QVERIFY(before.list.size() >= 2);
    QVERIFY(before.unread >= 2);
    auto firstUnread = std::find_if(before.list.cbegin(), before.list.cend(),
                                    [](const NotificationItem& n) { return !n.isRead; });
    QVERIFY(firstUnread != before.list.cend());

    QVERIFY(!testsupport::outcomeOf(api.markRead(firstUnread->id)).error);
    NotificationListResult now = *testsupport::outcomeOf(api.getNotifications()).value;
    QCOMPARE(now.unread, before.unread - 1);

    QVERIFY(!testsupport::outcomeOf(api.deleteNotification(before.list.first().id)).error);
    now = *testsupport::outcomeOf(api.getNotifications()).value;
    QCOMPARE(now.list.size(), before.list.size() - 1);

    // Refused with a message: an unknown id and the one just deleted.
    for (const qint64 id : {qint64(99999), before.list.first().id}) {
        const auto read = testsupport::outcomeOf(api.markRead(id));
        QVERIFY(read.error);
        QCOMPARE(errorText(read.error), QStringLiteral("通知不存在"));
        QVERIFY(testsupport::outcomeOf(api.deleteNotification(id)).error);
    }

    QVERIFY(!testsupport::outcomeOf(api.markAllRead()).error);
    now = *testsupport::outcomeOf(api.getNotifications()).value;
    QCOMPARE(now.unread, 0);

    // Another user's list is untouched, and the driver's are not theirs to change.
    QVERIFY(!env.signIn(QStringLiteral("repair_shop")).isEmpty());
    const NotificationListResult shop = *testsupport::outcomeOf(api.getNotifications()).value;
    QVERIFY(!shop.list.isEmpty());
    QVERIFY(shop.unread > 0);
    QVERIFY(testsupport::outcomeOf(api.deleteNotification(now.list.first().id)).error);
}

VARDELO_TEST_MAIN(NotificationsDemoTest)
#include "notifications_demo_test.moc"
