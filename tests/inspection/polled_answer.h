#pragma once
// A polled path's answer that a test switches while the page runs, with every request's arrival
// and answer delay kept, so a test can tell whether a page ever had two requests out at once.
#include "support/fake_server/fake_server.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>

class PolledAnswer {
public:
    explicit PolledAnswer(FakeResponse first) : m_response(std::move(first)) { m_clock.start(); }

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
            m_requests.append({m_clock.elapsed(), m_response.delayMs});
            return m_response;
        };
    }
    int count() const
    {
        QMutexLocker lock(&m_mutex);
        return int(m_requests.size());
    }
    // No request arrived before the answer to the one before it was due.
    bool oneAtATime() const
    {
        QMutexLocker lock(&m_mutex);
        for (qsizetype i = 1; i < m_requests.size(); ++i)
            if (m_requests[i].arrivedMs < m_requests[i - 1].arrivedMs + m_requests[i - 1].delayMs)
                return false;
        return true;
    }

private:
    struct Request {
        qint64 arrivedMs;
        int delayMs;
    };
    mutable QMutex m_mutex;
    QElapsedTimer m_clock;
    FakeResponse m_response;
    QList<Request> m_requests;
};
