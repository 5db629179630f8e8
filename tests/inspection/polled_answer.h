#pragma once
// A polled path's answer that a test switches while the page runs. Each request keeps the gate
// its answer was held by, so a test can tell whether a page ever had two requests out at once.
#include "support/fake_server/fake_server.h"

#include <QMutex>
#include <QMutexLocker>

class PolledAnswer {
public:
    explicit PolledAnswer(FakeResponse first) : m_response(std::move(first)) {}

    void set(FakeResponse response)
    {
        QMutexLocker lock(&m_mutex);
        m_response = std::move(response);
    }
    // For FakeServer::onHandler; called on the server's thread.
    FakeHandler handler()
    {
        return [this](const FakeRequest&) {
            QMutexLocker lock(&m_mutex);
            for (const auto& held : m_gates)
                if (held && !held->isOpen())
                    m_overlapped = true;
            m_gates.append(m_response.gate);
            return m_response;
        };
    }
    int count() const
    {
        QMutexLocker lock(&m_mutex);
        return int(m_gates.size());
    }
    // No request arrived while the answer to one before it was still held.
    bool oneAtATime() const
    {
        QMutexLocker lock(&m_mutex);
        return !m_overlapped;
    }

private:
    mutable QMutex m_mutex;
    FakeResponse m_response;
    QList<std::shared_ptr<FakeGate>> m_gates;
    bool m_overlapped = false;
};
