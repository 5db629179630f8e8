// Marking read, marking all read and deleting: the requests, which answers count as refusals,
// and how the actions object reports them (its state, and the message it hands the caller).
#include "notifications/notifications_helpers.h"
#include "support/test_main.h"

#include <QCoro/QCoroTask>

using namespace notiftest;

namespace {

// Lets one table of rows drive all three methods.
enum class Call { MarkRead, MarkAllRead, Delete };

// Hands back the method's own task without awaiting it, so the caller's waitFor sees the outcome
// directly. The id 42 has to match the paths in the table.
QCoro::Task<std::optional<QString>> runCall(NotificationActions& actions, Call call)
{
    switch (call) {
    case Call::MarkRead:
        return actions.markRead(42);
    case Call::MarkAllRead:
        return actions.markAllRead();
    case Call::Delete:
        // Delete leaves the switch for the return below, which gives the function a return on each
        // path without a default label.
        break;
    }
    return actions.deleteNotification(42);
}

} // namespace

// QTest keeps column values as QVariant, so the enum must be a known metatype. The macro has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Call)

class NotificationChangesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void outcomes_data();
    void outcomes();
    void onlyMarkAllReadShowsBusy();
};

void NotificationChangesTest::outcomes_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("failure"); // "" success, "*" any failure

    const QString read = QStringLiteral("/api/notifications/42/read");
    const QString all = QStringLiteral("/api/notifications/read-all");
    const QString one = QStringLiteral("/api/notifications/42");
    const QByteArray put = "PUT";
    const QByteArray del = "DELETE";

    QTest::newRow("read: 200") << Call::MarkRead << put << read << 200 << QByteArray(R"({"code":200})") << "";
    // Code 202 counts as success too, and a msg beside it does not turn it into a failure.
    QTest::newRow("read: 202") << Call::MarkRead << put << read << 200 << QByteArray(R"({"code":202,"msg":"x"})") << "";
    QTest::newRow("read: empty 2xx") << Call::MarkRead << put << read << 204 << QByteArray() << "";
    // A 2xx answer that is not the JSON envelope is taken as success when marking read.
    QTest::newRow("read: no envelope") << Call::MarkRead << put << read << 200 << QByteArray("ok") << "";
    // The HTTP status is 200 here; the code inside the body makes it a refusal, and its msg
    // reaches the caller unchanged.
    QTest::newRow("read: refused with msg") << Call::MarkRead << put << read << 200 << QByteArray(R"({"code":500,"msg":"通知不存在"})") << "通知不存在";
    QTest::newRow("read: refused, no msg") << Call::MarkRead << put << read << 200 << QByteArray(R"({"code":403})") << "操作失败";
    // The wording for a failed HTTP status is left open; the row only requires some message.
    QTest::newRow("read: HTTP 500") << Call::MarkRead << put << read << 500 << QByteArray() << "*";
    QTest::newRow("all: 200") << Call::MarkAllRead << put << all << 200 << QByteArray(R"({"code":200,"data":null})") << "";
    QTest::newRow("all: refused with msg") << Call::MarkAllRead << put << all << 200 << QByteArray(R"({"code":500,"msg":"服务繁忙"})") << "服务繁忙";
    // An empty msg is treated like a missing one and gets the fallback text.
    QTest::newRow("all: refused, empty msg") << Call::MarkAllRead << put << all << 200 << QByteArray(R"({"code":400,"msg":""})") << "操作失败";
    QTest::newRow("delete: 200") << Call::Delete << del << one << 200 << QByteArray(R"({"code":200})") << "";
    // Deleting has its own fallback text, different from that of the two PUTs.
    QTest::newRow("delete: 404, no msg") << Call::Delete << del << one << 200 << QByteArray(R"({"code":404})") << "删除失败";
    QTest::newRow("delete: 404 with msg") << Call::Delete << del << one << 200 << QByteArray(R"({"code":404,"msg":"已被删除"})") << "已被删除";
    // Unlike the two PUTs, deleting needs the server's yes.
    QTest::newRow("delete: no envelope") << Call::Delete << del << one << 200 << QByteArray("ok") << "删除失败";
}

void NotificationChangesTest::outcomes()
{
    QFETCH(Call, call);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, failure);

    World w;
    w.server.on(method, path, status == 204 ? FakeResponse::empty(204) : FakeResponse::json(body, status));
    NotificationActions& actions = w.store->read(notificationActionsProvider);
    // The state is Done before anything is called, so Done after a success proves little alone;
    // the request check below shows that the call went out.
    QVERIFY(actions.state().isDone());

    const std::optional<QString> outcome = QCoro::waitFor(runCall(actions, call));

    const QList<FakeRequest> sent = w.server.requests(method, path);
    // One request even when the answer is a failure, so nothing is retried. The id travels in the
    // path and the body stays empty.
    QCOMPARE(sent.size(), 1);
    QVERIFY(sent.first().body.isEmpty());
    if (failure.isEmpty()) {
        // No value means success; if a message comes back anyway, it is printed with the failure.
        QVERIFY2(!outcome, qPrintable(outcome.value_or(QString())));
        QVERIFY(actions.state().isDone());
    } else {
        QVERIFY(outcome.has_value());
        QVERIFY(actions.state().isFailed());
        // The returned text and the one kept in the state must agree, whichever the caller shows.
        QCOMPARE(actions.state().errorMessage(), *outcome);
        if (failure != u"*")
            QCOMPARE(*outcome, failure);
    }
    // The caller adjusts the list and the count; the call itself touches neither.
    QCOMPARE(w.polls(), 0);
}

void NotificationChangesTest::onlyMarkAllReadShowsBusy()
{
    World w;
    w.server.on("PUT", QStringLiteral("/api/notifications/42/read"), FakeResponse::json(R"({"code":200})"));
    // Holds back the answer to read-all until the test opens the gate.
    const auto allHeld = FakeGate::create();
    w.server.on("PUT", QStringLiteral("/api/notifications/read-all"), FakeResponse::json(R"({"code":200})").heldBy(allHeld));
    NotificationActions& actions = w.store->read(notificationActionsProvider);
    QList<ActionState::Kind> seen;
    connect(&actions, &Actions::changed, this, [&] { seen << actions.state().kind(); });

    QVERIFY(!QCoro::waitFor(actions.markRead(42)));
    // Marking one as read succeeds without a single change signal, so a listener sees no flicker
    // of Busy.
    QVERIFY(seen.isEmpty());
    // Busy while the answer is held.
    auto all = actions.markAllRead();
    // Waits until the server has the request before the answer is released, so the call is truly
    // in flight.
    QVERIFY(w.server.waitFor([&] { return w.server.count("PUT", QStringLiteral("/api/notifications/read-all")) == 1; }));
    allHeld->open();
    // The task is moved because it cannot be copied; no value again means success.
    QVERIFY(!QCoro::waitFor(std::move(all)));
    // Exactly one Busy and then one Done, both from markAllRead, since the list was still empty
    // before it.
    QCOMPARE(seen, (QList<ActionState::Kind>{ActionState::Kind::Busy, ActionState::Kind::Done}));
}

VARDELO_TEST_MAIN(NotificationChangesTest)
#include "notification_changes_test.moc"
