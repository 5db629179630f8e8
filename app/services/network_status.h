#pragma once
// Whether the server is reachable, as the HTTP client last saw it. Listeners (the offline
// banner, the realtime bridge) connect to onlineChanged, which fires only on a real change.
#include "app_export.h"

#include <QObject>

class APP_EXPORT NetworkStatus : public QObject {
    Q_OBJECT
public:
    explicit NetworkStatus(QObject* parent = nullptr);
    ~NetworkStatus() override;

    bool isOnline() const { return m_online; }
    // Only the HTTP client's hooks write these.
    void markFailure();
    void markSuccess();

Q_SIGNALS:
    void onlineChanged(bool online);

private:
    bool m_online = true;
};
