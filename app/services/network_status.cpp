/*
 * Keeps the online flag and emits onlineChanged on transitions only; the flag is set first, so
 * listeners already read the new state.
 */
#include "services/network_status.h"

NetworkStatus::NetworkStatus(QObject* parent) : QObject(parent) {}

NetworkStatus::~NetworkStatus() = default;

void NetworkStatus::markFailure()
{
    if (!m_online)
        return;
    m_online = false;
    Q_EMIT onlineChanged(false);
}

void NetworkStatus::markSuccess()
{
    if (m_online)
        return;
    m_online = true;
    Q_EMIT onlineChanged(true);
}

#include "moc_network_status.cpp"
