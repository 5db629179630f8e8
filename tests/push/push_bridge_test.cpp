/*
 * Checks the push service from both ends: the calls it makes to the native side and the events the
 * native side sends back. A scripted channel stands in for the platform, records each call and can
 * refuse chosen ones, while a Capture collects the log lines, so most tests compare an exact call
 * list and an exact log. The platform's own implementation and the notification stub are tested
 * through their log output. Log capture goes through file-wide pointers, so a test creates its
 * Capture first and keeps a single one alive.
 */
#include "support/test_main.h"

#include "core/app_error.h"
#include "services/jpush_service.h"
#include "services/notification_service.h"

#include <QSet>

namespace {

// Lines the push pieces print, collected while a Capture lives.
QStringList* g_lines = nullptr;
QtMessageHandler g_previous = nullptr;

// Qt takes a plain function pointer as message handler, so the target list has to be reached
// through g_lines. Matching lines are swallowed; others go on to the handler that was there
// before, which keeps the test framework's own output and checks working.
void collect(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (g_lines && (message.startsWith(u"[JPush]") || message.startsWith(u"[NotificationService]")))
        g_lines->append(message);
    else if (g_previous)
        g_previous(type, context, message);
}

// Must not be nested: a second one would save collect itself as the previous handler, and its end
// would clear g_lines for the first. Declared ahead of the service in each test, it is destroyed
// last and also catches lines printed during teardown.
struct Capture {
    QStringList lines;
    Capture()
    {
        g_lines = &lines;
        g_previous = qInstallMessageHandler(collect);
    }
    ~Capture()
    {
        // The handler is put back before the list is let go, in reverse order of the constructor.
        qInstallMessageHandler(g_previous);
        g_lines = nullptr;
    }
    int count(const QString& prefix) const
    {
        int n = 0;
        for (const QString& l : lines)
            n += l.startsWith(prefix);
        return n;
    }
};

// A native side that answers every call except the ones told to fail.
class ScriptedChannel : public PushChannel {
public:
    QSet<QString> failing;
    QVariant registrationId = QStringLiteral("1a0018970a2c5f1e");
    QList<QPair<QString, QVariant>> calls;
    CallHandler handler;

    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments) override
    {
        // Recorded before the refusal, so a failed call still appears in methods().
        calls.append({method, arguments});
        // Since this is a coroutine, the exception is stored in the task and surfaces where the
        // caller awaits it.
        if (failing.contains(method))
            throw AppError(QStringLiteral("PlatformException(%1 refused)").arg(method));
        co_return method == u"getRegistrationID" ? registrationId : QVariant();
    }
    // Keeping the handler lets a test play the native side and deliver events by calling it
    // directly.
    void setMethodCallHandler(CallHandler h) override { handler = std::move(h); }
    QStringList methods() const
    {
        QStringList out;
        for (const auto& c : calls)
            out << c.first;
        return out;
    }
};

} // namespace

// Named, not anonymous: a test's lambda captures it, and GCC warns (-Wsubobject-linkage) about
// a closure of the test class holding a type of the anonymous namespace in a batch.
namespace pushtest {
// The optional keeps a tap without an order id distinct from one whose id is an empty text.
struct Tap {
    QString type;
    std::optional<QString> orderId;
};
} // namespace pushtest

using pushtest::Tap;

class PushBridgeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void desktopSaysOnceThatPushIsAbsent()
    {
        const QStringList absent{QStringLiteral("[JPush] init failed: 此平台没有推送通道，推送功能不可用")};
        Capture log;
        JpushService push; // this platform's implementation
        push.init();
        // init() here returns before its work is known to be finished, so the line is waited for.
        QTRY_COMPARE(log.lines, absent);
        QVERIFY(!push.impl().isInitialized());

        // What a sign-in of a user with a phone number and a role does, then sign-out:
        // each step fails cleanly and nothing more is printed.
        push.resume();
        push.setAlias(QStringLiteral("13800000000"));
        push.addTags({QStringLiteral("role_admin")});
        push.cleanTags();
        push.deleteAlias();
        push.stop();
        // A few event loop rounds give late lines from the calls above a chance to appear before
        // the log is compared again.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(log.lines, absent);
        QVERIFY(!push.impl().isInitialized());
    }

    void notificationStubPrintsOneLine()
    {
        Capture log;
        NotificationService service;
        service.init();
        QTRY_COMPARE(log.lines.size(), 1);
        QVERIFY(log.lines.first().startsWith(QStringLiteral("[NotificationService] Stub")));
    }

    void handshakeWithANativeSide()
    {
        Capture log;
        // The service owns the channel through the unique_ptr below. This raw pointer is for
        // looking inside and is valid only while push lives.
        auto* channel = new ScriptedChannel;
        // A refused permission must not stop the handshake: it is logged, the registration id is
        // still fetched and the service ends up initialised.
        channel->failing = {QStringLiteral("requestNotificationPermission")};
        JPushServiceImpl push{std::unique_ptr<PushChannel>(channel)};
        QCoro::waitFor(push.init());
        QVERIFY(push.isInitialized());
        QCOMPARE(push.registrationId(), std::optional<QString>(QStringLiteral("1a0018970a2c5f1e")));
        QCOMPARE(channel->methods(), (QStringList{"setup", "requestNotificationPermission", "getRegistrationID"}));
        QCOMPARE(log.lines, (QStringList{
                                "[JPush] notification permission request failed: PlatformException(requestNotificationPermission refused)",
                                "[JPush] registrationId: 1a0018970a2c5f1e", "[JPush] initialized"}));

        // Initialised: no second handshake; calls carry their arguments.
        log.lines.clear();
        channel->calls.clear();
        QCoro::waitFor(push.init());
        QCoro::waitFor(push.setAlias(QStringLiteral("13800000000")));
        QCoro::waitFor(push.addTags({QStringLiteral("role_admin"), QStringLiteral("role_driver")}));
        // An empty tag list sends no call and prints no line. The eight awaited steps from init()
        // to deleteAlias() therefore leave six calls, as the repeated init() is silent too.
        QCoro::waitFor(push.addTags({}));
        QCoro::waitFor(push.stop());
        QCoro::waitFor(push.resume());
        QCoro::waitFor(push.cleanTags());
        QCoro::waitFor(push.deleteAlias());
        QCOMPARE(channel->methods(),
                 (QStringList{"setAlias", "addTags", "stopPush", "resumePush", "cleanTags", "deleteAlias"}));
        QCOMPARE(channel->calls[0].second.toMap().value("alias").toString(), QStringLiteral("13800000000"));
        QCOMPARE(channel->calls[1].second.toMap().value("tags").toStringList(),
                 (QStringList{"role_admin", "role_driver"}));
        QCOMPARE(log.lines, (QStringList{"[JPush] setAlias: 13800000000", "[JPush] addTags: [role_admin, role_driver]",
                                         "[JPush] stopped", "[JPush] resumed", "[JPush] tags cleaned",
                                         "[JPush] alias deleted"}));
    }

    void failedSetupLeavesItUninitialised()
    {
        Capture log;
        auto* channel = new ScriptedChannel;
        channel->failing = {QStringLiteral("setup"), QStringLiteral("setAlias")};
        JPushServiceImpl push{std::unique_ptr<PushChannel>(channel)};
        // Each of the first two steps retries the handshake because the one before failed. addTags
        // stops after "setup", while setAlias goes on to send its own call in spite of the failed
        // setup, giving setup, setup, setAlias.
        QCoro::waitFor(push.addTags({}));
        QCoro::waitFor(push.setAlias(QStringLiteral("138")));
        QCoro::waitFor(push.stop());
        // The empty tag list sends nothing after its handshake attempt; stop sends nothing.
        QCOMPARE(channel->methods(), (QStringList{"setup", "setup", "setAlias"}));
        QCOMPARE(log.lines, (QStringList{"[JPush] init failed: PlatformException(setup refused)",
                                         "[JPush] init failed: PlatformException(setup refused)",
                                         "[JPush] setAlias failed: PlatformException(setAlias refused)"}));
        QVERIFY(!push.isInitialized());
    }

    // There are three outcomes: the callback runs, the event is dropped quietly, or the handler
    // throws. Missing and null members are accepted, giving an empty type and no id.
    void notificationTap_data()
    {
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("called");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("orderId"); // "null": none
        QTest::newRow("type and id") << QVariant(QVariantMap{{"type", "new_order"}, {"order_id", "1024"}}) << false
                                     << true << "new_order" << "1024";
        QTest::newRow("empty map") << QVariant(QVariantMap{}) << false << true << "" << "null";
        QTest::newRow("null values") << QVariant(QVariantMap{{"type", QVariant::fromValue(nullptr)},
                                                             {"order_id", QVariant::fromValue(nullptr)}})
                                     << false << true << "" << "null";
        // A null argument is dropped without an error, unlike an empty map, which still counts as
        // a tap.
        QTest::newRow("null argument") << QVariant() << false << false << "" << "null";
        QTest::newRow("not a map") << QVariant(QStringLiteral("new_order")) << true << false << "" << "null";
        QTest::newRow("list") << QVariant(QVariantList{"new_order"}) << true << false << "" << "null";
        // Values are not converted: the number 1024 is an error where the text "1024" is accepted.
        QTest::newRow("order id as a number") << QVariant(QVariantMap{{"type", "new_order"}, {"order_id", 1024}})
                                              << true << false << "" << "null";
        QTest::newRow("type as a number") << QVariant(QVariantMap{{"type", 3}}) << true << false << "" << "null";
    }
    void notificationTap()
    {
        QFETCH(QVariant, arguments);
        QFETCH(bool, fails);
        QFETCH(bool, called);
        QFETCH(QString, type);
        QFETCH(QString, orderId);
        Capture log;
        auto* channel = new ScriptedChannel;
        channel->failing = {QStringLiteral("setup")};
        JpushService push{std::make_unique<JPushServiceImpl>(std::unique_ptr<PushChannel>(channel))};
        QList<Tap> taps;
        push.setOnNotificationTap([&taps](const QString& t, const std::optional<QString>& id) { taps.append({t, id}); });
        push.init(); // installs the incoming handler even though setup fails
        QVERIFY(channel->handler);

        bool threw = false;
        try {
            // Called directly and not awaited, so an AppError has to come out of this very call to
            // be caught below.
            channel->handler(QStringLiteral("onOpenNotification"), arguments);
        } catch (const AppError&) {
            threw = true;
        }
        QCOMPARE(threw, fails);
        QCOMPARE(taps.size(), called ? 1 : 0);
        if (called) {
            QCOMPARE(taps[0].type, type);
            QCOMPARE(taps[0].orderId.value_or(QStringLiteral("null")), orderId);
            // A missing id is logged as the word null, so the empty map row expects "type=,
            // order_id=null".
            QCOMPARE(log.count(QStringLiteral("[JPush] notification tapped: type=%1, order_id=%2").arg(type, orderId)), 1);
        }
        // Other incoming methods are ignored.
        QVERIFY(!channel->handler(QStringLiteral("onReceiveMessage"), arguments).isValid());
        QCOMPARE(taps.size(), called ? 1 : 0);
    }
};

VARDELO_TEST_MAIN(PushBridgeTest)
#include "push_bridge_test.moc"
