#pragma once
// Wraps a page body (shown unchanged) and runs the page's refresh on a fixed beat, without any
// indicator. The beat starts when the wrapper is first shown and its first tick comes one
// interval later; it ends with the wrapper (and so with its page), and holds while the window
// is not the active one.
//
//     auto* body = new SilentAutoRefresh(content, 3s, store,
//                                        [](Store& s) { s.invalidate(telemetryProvider); });
#include "app_export.h"

#include <QWidget>
#include <chrono>
#include <functional>

class InterfaceTimer;
class Store;

class APP_EXPORT SilentAutoRefresh : public QWidget {
    Q_OBJECT
public:
    using Refresh = std::function<void(Store&)>;

    // Takes ownership of `child`. The interval is read when the beat starts.
    SilentAutoRefresh(QWidget* child, std::chrono::milliseconds interval, Store& store,
                      Refresh refresh, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }
    std::chrono::milliseconds interval() const { return m_interval; }
    // Changes the interval for a beat not started yet; a running beat keeps its own.
    void setInterval(std::chrono::milliseconds interval) { m_interval = interval; }
    bool isRunning() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* m_child;
    std::chrono::milliseconds m_interval;
    Store& m_store;
    Refresh m_refresh;
    InterfaceTimer* m_timer = nullptr;
};
