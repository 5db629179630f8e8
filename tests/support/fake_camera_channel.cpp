/*
 * Plays the native camera from a table of per-method scripts. An invocation is recorded first,
 * parks as a coroutine while its method is held, and only then looks up its script to return a
 * value or throw. Queued wake-ups mean that release() returns before the calls it lets go have
 * resumed.
 */
#include "support/fake_camera_channel.h"

#include "core/app_error.h"

#include <QTest>

void FakeCameraChannel::answer(const QString& method, ChannelValue value)
{
    // Replaces the method's earlier script, so the latest of answer() and fail() wins.
    m_scripts.insert(method, Script{std::move(value), std::nullopt});
}

void FakeCameraChannel::fail(const QString& method, const QString& message)
{
    m_scripts.insert(method, Script{ChannelValue(), message});
}

void FakeCameraChannel::hold(const QString& method)
{
    m_held.insert(method);
}

void FakeCameraChannel::release(const QString& method)
{
    m_held.remove(method);
    // Each waiting call resumes exactly once, even when several methods are let go in one turn.
    for (std::coroutine_handle<> waiting : m_parked.take(method))
        QMetaObject::invokeMethod(this, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
}

QList<ChannelValue> FakeCameraChannel::argumentsOf(const QString& method) const
{
    QList<ChannelValue> out;
    for (const Call& call : calls) {
        if (call.method == method)
            out << call.arguments;
    }
    return out;
}

void FakeCameraChannel::showFrame(qint64 textureId, const QImage& frame)
{
    textures.insert(textureId, frame);
    Q_EMIT frameAvailable(textureId);
}

QCoro::Task<ChannelValue> FakeCameraChannel::invokeMethod(QString method, ChannelValue arguments)
{
    calls << Call{method, arguments};
    if (m_held.contains(method)) {
        ++m_waiting[method];
        // A loop, because the wake-up is queued: if the method is held again before it arrives,
        // the call parks anew instead of answering.
        while (m_held.contains(method))
            co_await ReleaseWait{this, method};
        --m_waiting[method];
    }
    const Script script = m_scripts.value(method);
    if (script.error)
        throw AppError(*script.error);
    co_return script.value;
}

char* QTest::toString(const ChannelValue& value)
{
    return qstrdup(value.describe().toUtf8().constData());
}

#include "moc_fake_camera_channel.cpp"
