#pragma once
// What the camera bridge shares across the program (one per AppContext, so tests do not share
// it): the event bus that re-publishes the channel's events to every live controller, and the
// shrinks under way by path.
#include "app_export.h"
#include "platform/camera_channel.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <memory>

class AppContext;

// The answer of one shrink, awaited by every caller that asked for the same path meanwhile.
class APP_EXPORT PendingShrink : public QObject {
    Q_OBJECT
public:
    bool done = false;
    bool result = false;
    void finish(bool answer);

Q_SIGNALS:
    void finished();
};

class APP_EXPORT NativeCameraBridge : public QObject {
    Q_OBJECT
public:
    NativeCameraBridge();
    ~NativeCameraBridge() override;

    // The bridge's state in `app`, made on first use.
    static NativeCameraBridge& of(AppContext& app);

    // The first call subscribes to the channel's events for good; later calls do nothing.
    void ensureEventBus(CameraChannel* channel);
    bool hasEventBus() const { return m_subscribed; }

    QHash<QString, std::shared_ptr<PendingShrink>>& runningShrinks() { return m_running; }

Q_SIGNALS:
    // Every event of the channel, unchanged, one event-loop turn after it came.
    void published(const ChannelValue& event);

private:
    bool m_subscribed = false;
    QHash<QString, std::shared_ptr<PendingShrink>> m_running;
};
