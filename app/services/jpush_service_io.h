#pragma once
// The push bridge's working part: the method channel to the native push client and the state
// of the handshake. On the Windows desktop nothing answers the channel, so every call fails
// and is logged; the program works on without push.
#include "app_export.h"
#include "core/app_error.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

// Notification type and order id of a tapped push notification.
using NotificationTapHandler = std::function<void(const QString& type, const std::optional<QString>& orderId)>;

// A named method channel to a native side: outgoing calls with a method name and arguments
// (maps of text keys, lists of texts), and incoming calls handed to one handler.
class APP_EXPORT PushChannel {
public:
    using CallHandler = std::function<QVariant(const QString& method, const QVariant& arguments)>;
    static constexpr const char* name = "com.keltor.vardelo/jpush";

    virtual ~PushChannel();
    // The native side's answer; throws AppError with its failure text.
    virtual QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments = {}) = 0;
    // The handler may throw to fail the incoming call.
    virtual void setMethodCallHandler(CallHandler handler) = 0;
};

// What every call on a platform without a native push client fails with.
class APP_EXPORT PushUnavailableError : public AppError {
public:
    PushUnavailableError();
    ~PushUnavailableError() override;
};

// The channel of a platform without a native push client: every call fails at once.
class APP_EXPORT UnattachedPushChannel : public PushChannel {
public:
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments = {}) override;
    void setMethodCallHandler(CallHandler handler) override { m_handler = std::move(handler); }

private:
    CallHandler m_handler;
};

class APP_EXPORT JPushServiceImpl : public QObject {
    Q_OBJECT
public:
    explicit JPushServiceImpl(std::unique_ptr<PushChannel> channel, QObject* parent = nullptr);
    ~JPushServiceImpl() override;

    // None of these fail: each failure is written to the debug console.
    QCoro::Task<void> init();
    QCoro::Task<void> setAlias(QString alias);
    QCoro::Task<void> addTags(QStringList tags);
    QCoro::Task<void> deleteAlias();
    QCoro::Task<void> cleanTags();
    QCoro::Task<void> stop();
    QCoro::Task<void> resume();

    void setOnNotificationTap(NotificationTapHandler handler) { m_onTap = std::move(handler); }
    bool isInitialized() const { return m_initialized; }
    std::optional<QString> registrationId() const { return m_registrationId; }

    // An incoming call from the native side. "onOpenNotification" with a map holding "type"
    // and "order_id" (each text or null) reaches the tap handler; anything else of that call
    // throws AppError (the call fails). Other methods are ignored.
    QVariant handleMethodCall(const QString& method, const QVariant& arguments);

private:
    // A call whose failure is only logged; true when it answered.
    QCoro::Task<bool> tryCall(QString method, QVariant arguments, QString failurePrefix,
                              QVariant* answer = nullptr);

    std::unique_ptr<PushChannel> m_channel;
    bool m_initialized = false;
    bool m_absenceReported = false; // said once: each sign-in would repeat it otherwise
    std::optional<QString> m_registrationId;
    NotificationTapHandler m_onTap;
};

// The implementation for this platform: the unattached channel.
APP_EXPORT std::unique_ptr<JPushServiceImpl> createJPushService();
