// The notification list as the client reads it from the server: the strict record reader
// behind GET "/notifications", the type looks and the relative time.
#include "core/app_error.h"
#include "core/clock.h"
#include "notifications/notifications_helpers.h"
#include "services/notification_api.h"
#include "support/test_main.h"
#include "support/wait.h"

#include <QTimeZone>

using namespace notiftest;

// Tests the client's reading of notifications in two ways. The first two tests send a raw answer
// through the fake server and NotificationApi, and look at the records or the error that come out.
// The other two fill a NotificationItem by hand and check what it derives from its type and its
// time, with no request involved.
class NotificationRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this after each test and each data row, so the clock fixed by
    // relativeTimeReadsUtc() doesn't leak into the next one, even if a check fails halfway.
    void cleanup() { Clock::reset(); }
    void readsTheList_data();
    void readsTheList();
    void refusalsAndWrongTypesFail_data();
    void refusalsAndWrongTypesFail();
    void typeLooks_data();
    void typeLooks();
    void relativeTimeReadsUtc_data();
    void relativeTimeReadsUtc();
};

// `firstShape` packs the first record into one string: "4/9/read" is id 4, order 9, read, and "-"
// stands for no order id. It stays empty where the list has no record.
void NotificationRecordsTest::readsTheList_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("count");
    QTest::addColumn<qint64>("unread");
    QTest::addColumn<QString>("firstShape"); // id/order/read of the first record

    // The count is taken from the answer and not from the list: no records, yet 3 unread.
    QTest::newRow("empty list, count 3") << QByteArray(R"({"code":200,"data":{"list":[],"unread":3}})") << 0 << qint64(3) << "";
    QTest::newRow("no unread key") << QByteArray(R"({"code":200,"data":{"list":[]}})") << 0 << qint64(0) << "";
    QTest::newRow("null data") << QByteArray(R"({"code":200,"data":null})") << 0 << qint64(0) << "";
    QTest::newRow("no data") << QByteArray(R"({"code":200})") << 0 << qint64(0) << "";
    // A code of 202 is accepted like 200, and null for either key reads like a missing key: no
    // records and a count of 0.
    QTest::newRow("null list") << QByteArray(R"({"code":202,"data":{"list":null,"unread":null}})") << 0 << qint64(0) << "";
    QTest::newRow("read 1") << QByteArray(R"({"code":200,"data":{"list":[{"id":4,"is_read":1,"order_id":9}]}})") << 1 << qint64(0) << "4/9/read";
    QTest::newRow("read 0") << QByteArray(R"({"code":200,"data":{"list":[{"id":4,"is_read":0}]}})") << 1 << qint64(0) << "4/-/unread";
    // Only the number 1 means read; 2 counts as unread just like 0 or a missing key.
    QTest::newRow("read 2 is unread") << QByteArray(R"({"code":200,"data":{"list":[{"id":4,"is_read":2}]}})") << 1 << qint64(0) << "4/-/unread";
    QTest::newRow("read absent") << QByteArray(R"({"code":200,"data":{"list":[{"id":4,"user_id":7}]}})") << 1 << qint64(0) << "4/-/unread";
    // A missing id becomes 0, while a fractional order id is cut, not rounded: 12.8 gives 12.
    QTest::newRow("id absent, truncated order id") << QByteArray(R"({"code":200,"data":{"list":[{"order_id":12.8,"type":"x"}]}})") << 1 << qint64(0) << "0/12/unread";
}

void NotificationRecordsTest::readsTheList()
{
    QFETCH(QByteArray, body);
    QFETCH(int, count);
    QFETCH(qint64, unread);
    QFETCH(QString, firstShape);
    World w;
    w.server.on("GET", QStringLiteral("/api/notifications"), FakeResponse::json(body));
    NotificationApi api(w.app->http());
    auto out = testsupport::outcomeOf(api.getNotifications());
    // Prints the error's own text on failure, and has to come first because the value is
    // dereferenced right after it.
    QVERIFY2(!out.error, qPrintable(errorText(out.error)));
    QCOMPARE(out.value->list.size(), count);
    QCOMPARE(out.value->unread, unread);
    // first() must not be called on an empty list, so the shape is built only when a record is
    // expected.
    if (count > 0) {
        const NotificationItem& n = out.value->list.first();
        const QString shape = QStringLiteral("%1/%2/%3")
                                  .arg(n.id)
                                  .arg(n.orderId ? QString::number(*n.orderId) : QStringLiteral("-"))
                                  .arg(n.isRead ? "read" : "unread");
        QCOMPARE(shape, firstShape);
    }
    // No query is sent.
    QCOMPARE(w.server.requests("GET", QStringLiteral("/api/notifications")).first().query.isEmpty(), true);
}

// Two kinds of failure: a refusal, which carries the server's message or a fixed fallback, and an
// accepted code whose data has a wrong type, which must end as a format error.
void NotificationRecordsTest::refusalsAndWrongTypesFail_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message"); // empty: any format error

    QTest::newRow("refused with msg") << QByteArray(R"({"code":500,"msg":"服务繁忙"})") << "服务繁忙";
    QTest::newRow("refused without msg") << QByteArray(R"({"code":403})") << "获取通知失败";
    // The strict side of `is_read`: the number 1 is fine, but the flag true fails the whole
    // answer.
    QTest::newRow("read as flag") << QByteArray(R"({"code":200,"data":{"list":[{"id":1,"is_read":true}],"unread":1}})") << "";
    QTest::newRow("user id as text") << QByteArray(R"({"code":200,"data":{"list":[{"id":1,"user_id":"7"}]}})") << "";
    QTest::newRow("title as number") << QByteArray(R"({"code":200,"data":{"list":[{"id":1,"title":5}]}})") << "";
    QTest::newRow("id as text") << QByteArray(R"({"code":200,"data":{"list":[{"id":"1"}]}})") << "";
    QTest::newRow("unread not integer") << QByteArray(R"({"code":200,"data":{"list":[],"unread":2.5}})") << "";
    QTest::newRow("unread as text") << QByteArray(R"({"code":200,"data":{"list":[],"unread":"2"}})") << "";
    QTest::newRow("list not array") << QByteArray(R"({"code":200,"data":{"list":{}}})") << "";
    // One bad element is enough. The valid record before it is not returned on its own.
    QTest::newRow("element not object") << QByteArray(R"({"code":200,"data":{"list":[{"id":1},3]}})") << "";
    QTest::newRow("data a list") << QByteArray(R"({"code":200,"data":[]})") << "";
}

void NotificationRecordsTest::refusalsAndWrongTypesFail()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    World w;
    w.server.on("GET", QStringLiteral("/api/notifications"), FakeResponse::json(body));
    NotificationApi api(w.app->http());
    auto out = testsupport::outcomeOf(api.getNotifications());
    QVERIFY(out.error);
    if (message.isEmpty()) {
        // The error is held as an exception pointer, so its type can only be told by throwing it
        // again and seeing which handler catches it.
        try {
            std::rethrow_exception(out.error);
        } catch (const FormatError&) {
        } catch (...) {
            QFAIL("not a format error");
        }
    } else {
        QCOMPARE(errorText(out.error), message);
    }
}

// The last three rows share the fallback look: a type that isn't known, an empty one, and a known
// one in capitals, since the match is exact.
void NotificationRecordsTest::typeLooks_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<int>("color");

    QTest::newRow("new order") << "new_order" << "notification_add" << int(ColorRole::Gold);
    QTest::newRow("quote rejected") << "quote_rejected" << "highlight_off" << int(ColorRole::Danger);
    QTest::newRow("progress") << "progress_update" << "timeline" << int(ColorRole::LightBlue);
    QTest::newRow("hazard completed") << "hazard_completed" << "task_alt" << int(ColorRole::Warning);
    QTest::newRow("machinery revoked") << "machinery_revoked" << "undo" << int(ColorRole::Purple);
    QTest::newRow("assessment issued") << "assessment_issued" << "assignment_late" << int(ColorRole::Text2);
    QTest::newRow("assessment pending") << "assessment_pending" << "pending_actions" << int(ColorRole::Warning);
    QTest::newRow("unknown") << "parts_requisition" << "mail_outline" << int(ColorRole::Text2);
    QTest::newRow("empty") << "" << "mail_outline" << int(ColorRole::Text2);
    QTest::newRow("case matters") << "NEW_ORDER" << "mail_outline" << int(ColorRole::Text2);
}

void NotificationRecordsTest::typeLooks()
{
    QFETCH(QString, type);
    QFETCH(QString, icon);
    QFETCH(int, color);
    NotificationItem n;
    n.type = type;
    QCOMPARE(n.typeIcon(), icon);
    // Compared as plain integers, which is also how the data column stores the colour role.
    QCOMPARE(int(n.typeColor()), color);
}

// The rows with a time count back from 02:05 UTC. "02:00:00" without a zone is 5 minutes ago; read
// as Beijing time it would be more than 8 hours ago, so a zone mistake shows. Exactly seven days
// back gives the date instead of a distance. A missing and an empty time both give no text.
void NotificationRecordsTest::relativeTimeReadsUtc_data()
{
    QTest::addColumn<std::optional<QString>>("createdAt");
    QTest::addColumn<QString>("expected");

    // Now: 2026-12-14 10:05 in Beijing, 02:05 UTC.
    QTest::newRow("no zone counts as UTC") << std::optional<QString>("2026-12-14 02:00:00") << "5分钟前";
    QTest::newRow("Z") << std::optional<QString>("2026-12-14T01:05:00Z") << "1小时前";
    QTest::newRow("a week ago") << std::optional<QString>("2026-12-07 02:05:00") << "2026-12-07";
    QTest::newRow("absent") << std::optional<QString>() << "";
    QTest::newRow("empty") << std::optional<QString>("") << "";
}

void NotificationRecordsTest::relativeTimeReadsUtc()
{
    QFETCH(std::optional<QString>, createdAt);
    QFETCH(QString, expected);
    // Fixes the clock in Beijing time, not UTC, so the comparison with the stored UTC times has to
    // convert: 10:05 there is 02:05 UTC.
    Clock::setNow(QDateTime(QDate(2026, 12, 14), QTime(10, 5), QTimeZone("Asia/Shanghai")));
    NotificationItem n;
    n.createdAt = createdAt;
    QCOMPARE(n.relativeTime(), expected);
}

VARDELO_TEST_MAIN(NotificationRecordsTest)
#include "notification_records_test.moc"
