#pragma once
// A native camera the test plays: per method a scripted reply (a value, null, an error, or
// held until the test releases it), every call recorded with its arguments, events pushed by
// the test, and a still picture per texture id for the preview.
#include "platform/camera_channel.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <coroutine>

class FakeCameraChannel : public CameraChannel {
    Q_OBJECT
public:
    struct Call {
        QString method;
        ChannelValue arguments;
    };

    // Every call in the order it came.
    QList<Call> calls;
    // What the preview shows for a texture id.
    QHash<qint64, QImage> textures;

    // The method answers `value` from now on (unscripted methods answer null).
    void answer(const QString& method, ChannelValue value);
    // The method fails with AppError(message) from now on.
    void fail(const QString& method, const QString& message);
    // Calls of the method wait until release(); they then answer as scripted at that moment.
    void hold(const QString& method);
    void release(const QString& method);
    // Calls of the method still waiting.
    int waiting(const QString& method) const { return m_waiting.value(method); }

    // The calls of one method, in order.
    QList<ChannelValue> argumentsOf(const QString& method) const;
    int count(const QString& method) const { return int(argumentsOf(method).size()); }

    // The native side sends an event (a map, or anything else).
    void send(const ChannelValue& event) { Q_EMIT eventReceived(event); }
    // A new picture for a texture.
    void showFrame(qint64 textureId, const QImage& frame);

    QCoro::Task<ChannelValue> invokeMethod(QString method, ChannelValue arguments) override;
    QImage textureFrame(qint64 textureId) const override { return textures.value(textureId); }

private:
    // A held call waits here; release() wakes each waiting call once, on the next event-loop turn.
    struct ReleaseWait {
        FakeCameraChannel* channel;
        QString method;
        bool await_ready() const noexcept { return !channel->m_held.contains(method); }
        void await_suspend(std::coroutine_handle<> waiting) { channel->m_parked[method].append(waiting); }
        void await_resume() const noexcept {}
    };
    struct Script {
        ChannelValue value;
        std::optional<QString> error;
    };
    QHash<QString, Script> m_scripts;
    QHash<QString, int> m_waiting;
    QSet<QString> m_held;
    QHash<QString, QList<std::coroutine_handle<>>> m_parked;
};

Q_DECLARE_METATYPE(ChannelValue)

namespace QTest {
// Readable values in QCOMPARE failures.
char* toString(const ChannelValue& value);
} // namespace QTest
