/*
 * Turns push operations into method-channel calls and keeps a failed call from reaching the
 * caller. Outgoing calls pass through tryCall(), which logs the failure and answers false. init()
 * performs the handshake in order: incoming handler, setup, permission, registration id.
 * setAlias() and addTags() run it on demand, while the other operations do nothing until it has
 * completed. Incoming calls arrive at handleMethodCall(), which checks the payload and passes it
 * to the tap handler.
 */
#include "services/jpush_service_io.h"

#include "core/app_error.h"

#include <QDebug>
#include <QPointer>

PushChannel::~PushChannel() = default;

PushUnavailableError::PushUnavailableError() : AppError(QStringLiteral("此平台没有推送通道，推送功能不可用")) {}
PushUnavailableError::~PushUnavailableError() = default;

// The co_return after the throw makes this a coroutine: the exception is stored in the task and
// comes out at the caller's co_await, where tryCall() catches it, instead of out of the call
// itself.
QCoro::Task<QVariant> UnattachedPushChannel::invokeMethod(QString method, QVariant arguments)
{
    Q_UNUSED(method);
    Q_UNUSED(arguments);
    throw PushUnavailableError();
    co_return QVariant();
}

namespace {
void log(const QString& line)
{
    qDebug().noquote() << line;
}

// Covers both an invalid QVariant, such as map.value() gives for a missing key, and one holding
// nullptr.
bool isNull(const QVariant& v)
{
    return !v.isValid() || v.typeId() == QMetaType::Nullptr;
}

// Text or null; anything else fails the incoming call.
std::optional<QString> optionalText(const QVariantMap& map, const QString& key)
{
    const QVariant v = map.value(key);
    if (isNull(v))
        return std::nullopt;
    if (v.typeId() != QMetaType::QString)
        throw AppError(QStringLiteral("onOpenNotification: \"%1\" is not text").arg(key));
    return v.toString();
}
} // namespace

JPushServiceImpl::JPushServiceImpl(std::unique_ptr<PushChannel> channel, QObject* parent)
    : QObject(parent), m_channel(std::move(channel))
{
}

JPushServiceImpl::~JPushServiceImpl() = default;

QCoro::Task<bool> JPushServiceImpl::tryCall(QString method, QVariant arguments, QString failurePrefix,
                                            QVariant* answer)
{
    std::exception_ptr failure;
    try {
        QVariant result = co_await m_channel->invokeMethod(method, arguments);
        if (answer)
            *answer = result;
    } catch (const PushUnavailableError& e) {
        // The flag is shared by all calls: with the unattached channel the first init() logs the
        // missing channel, and a later setAlias() fails twice, in its repeated init() and in its
        // own call, without another line.
        if (!m_absenceReported)
            log(failurePrefix + e.message());
        m_absenceReported = true;
        co_return false;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Unlike the absent channel, these failures are logged every time.
        log(failurePrefix + errorText(failure));
        co_return false;
    }
    co_return true;
}

QCoro::Task<void> JPushServiceImpl::init()
{
    if (m_initialized)
        co_return;
    // The object may be destroyed while a call is awaited; the guarded pointer turns null then, so
    // it is tested after each co_await before members are touched here.
    QPointer<JPushServiceImpl> self(this);
    // Set before setup, so a tap the native side reports during the handshake already has a
    // receiver.
    m_channel->setMethodCallHandler([self](const QString& method, const QVariant& arguments) {
        return self ? self->handleMethodCall(method, arguments) : QVariant();
    });
    // Of the three calls, only a failed setup leaves m_initialized false, so that a later init()
    // or setAlias() tries again; a failed permission request or id query does not stop the
    // handshake.
    const bool setUp = co_await tryCall(QStringLiteral("setup"), {}, QStringLiteral("[JPush] init failed: "));
    if (!setUp || !self)
        co_return;
    co_await tryCall(QStringLiteral("requestNotificationPermission"), {},
                     QStringLiteral("[JPush] notification permission request failed: "));
    if (!self)
        co_return;
    QVariant id;
    const bool gotId = co_await tryCall(QStringLiteral("getRegistrationID"), {},
                                        QStringLiteral("[JPush] getRegistrationID failed: "), &id);
    if (!self)
        co_return;
    if (gotId) {
        // An answer of null clears the id; a failed call leaves the earlier value.
        m_registrationId = isNull(id) ? std::nullopt : std::optional<QString>(id.toString());
        log(QStringLiteral("[JPush] registrationId: ") + m_registrationId.value_or(QStringLiteral("null")));
    }
    m_initialized = true;
    log(QStringLiteral("[JPush] initialized"));
}

QCoro::Task<void> JPushServiceImpl::setAlias(QString alias)
{
    QPointer<JPushServiceImpl> self(this);
    if (!m_initialized)
        co_await init();
    if (!self)
        co_return;
    QVariantMap arguments;
    arguments.insert(QStringLiteral("alias"), alias);
    const bool ok = co_await tryCall(QStringLiteral("setAlias"), arguments, QStringLiteral("[JPush] setAlias failed: "));
    if (ok)
        log(QStringLiteral("[JPush] setAlias: ") + alias);
}

QCoro::Task<void> JPushServiceImpl::addTags(QStringList tags)
{
    QPointer<JPushServiceImpl> self(this);
    if (!m_initialized)
        co_await init();
    // The handshake runs even for an empty list; only the addTags call is dropped.
    if (!self || tags.isEmpty())
        co_return;
    QVariantMap arguments;
    arguments.insert(QStringLiteral("tags"), tags);
    const bool ok = co_await tryCall(QStringLiteral("addTags"), arguments, QStringLiteral("[JPush] addTags failed: "));
    if (ok)
        log(QStringLiteral("[JPush] addTags: [") + tags.join(QStringLiteral(", ")) + QLatin1Char(']'));
}

// Each answer goes into a named value first: GCC 12 never frees the frame of a coroutine that
// has a co_await inside an if condition (each sign-out lost four frames).
QCoro::Task<void> JPushServiceImpl::deleteAlias()
{
    if (!m_initialized)
        co_return;
    const bool ok = co_await tryCall(QStringLiteral("deleteAlias"), {}, QStringLiteral("[JPush] deleteAlias failed: "));
    if (ok)
        log(QStringLiteral("[JPush] alias deleted"));
}

QCoro::Task<void> JPushServiceImpl::cleanTags()
{
    if (!m_initialized)
        co_return;
    const bool ok = co_await tryCall(QStringLiteral("cleanTags"), {}, QStringLiteral("[JPush] cleanTags failed: "));
    if (ok)
        log(QStringLiteral("[JPush] tags cleaned"));
}

QCoro::Task<void> JPushServiceImpl::stop()
{
    if (!m_initialized)
        co_return;
    const bool ok = co_await tryCall(QStringLiteral("stopPush"), {}, QStringLiteral("[JPush] stop failed: "));
    if (ok)
        log(QStringLiteral("[JPush] stopped"));
}

QCoro::Task<void> JPushServiceImpl::resume()
{
    if (!m_initialized)
        co_return;
    const bool ok = co_await tryCall(QStringLiteral("resumePush"), {}, QStringLiteral("[JPush] resume failed: "));
    if (ok)
        log(QStringLiteral("[JPush] resumed"));
}

QVariant JPushServiceImpl::handleMethodCall(const QString& method, const QVariant& arguments)
{
    // Null is tested before the map check, so a tap without any payload is dropped rather than
    // failed.
    if (method != u"onOpenNotification" || isNull(arguments))
        return {};
    if (arguments.typeId() != QMetaType::QVariantMap && arguments.typeId() != QMetaType::QVariantHash)
        throw AppError(QStringLiteral("onOpenNotification: the argument is not a map"));
    const QVariantMap map = arguments.toMap();
    // A missing or null type becomes empty text, while a missing order id stays none, so the
    // handler can tell it from an empty one.
    const QString type = optionalText(map, QStringLiteral("type")).value_or(QString());
    const std::optional<QString> orderId = optionalText(map, QStringLiteral("order_id"));
    log(QStringLiteral("[JPush] notification tapped: type=%1, order_id=%2")
            .arg(type, orderId.value_or(QStringLiteral("null"))));
    if (m_onTap)
        m_onTap(type, orderId);
    return {};
}

std::unique_ptr<JPushServiceImpl> createJPushService()
{
    return std::make_unique<JPushServiceImpl>(std::make_unique<UnattachedPushChannel>());
}

#include "moc_jpush_service_io.cpp"
