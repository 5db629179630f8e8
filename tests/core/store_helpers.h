#pragma once
// Test doubles for store tests: a fetch whose answer the test gives when it chooses.
#include "core/app_error.h"
#include "state/store.h"
#include "support/wait.h"

#include <QCoro/QCoroTask>
#include <QtTest>
#include <coroutine>
#include <deque>
#include <memory>
#include <optional>

namespace storetest {

// A result the test resolves or rejects later.
template<class T>
class Deferred {
public:
    void resolve(T value)
    {
        m_value = std::move(value);
        finish();
    }
    void reject(std::exception_ptr error)
    {
        m_error = std::move(error);
        finish();
    }
    bool isWaitedOn() const { return static_cast<bool>(m_waiter); }

    auto operator co_await()
    {
        struct Awaiter {
            Deferred* d;
            bool await_ready() const { return d->m_done; }
            void await_suspend(std::coroutine_handle<> h) { d->m_waiter = h; }
            T await_resume()
            {
                if (d->m_error)
                    std::rethrow_exception(d->m_error);
                return *d->m_value;
            }
        };
        return Awaiter{this};
    }

private:
    void finish()
    {
        m_done = true;
        if (m_waiter)
            std::exchange(m_waiter, {}).resume();
    }
    std::optional<T> m_value;
    std::exception_ptr m_error;
    std::coroutine_handle<> m_waiter;
    bool m_done = false;
};

// Stands in for a server: counts calls per key and either answers at once or parks each call
// until the test answers it.
struct Backend {
    bool deferred = false;
    int answer = 1;
    std::map<int, int> calls;                     // key -> number of fetches
    std::deque<std::shared_ptr<Deferred<int>>> parked;

    int total() const
    {
        int n = 0;
        for (const auto& [k, c] : calls)
            n += c;
        return n;
    }
    std::shared_ptr<Deferred<int>> next()
    {
        if (parked.empty())
            return nullptr;
        auto d = parked.front();
        parked.pop_front();
        return d;
    }
};

inline QCoro::Task<int> fetchFrom(Backend* backend, int key)
{
    ++backend->calls[key];
    if (!backend->deferred)
        co_return backend->answer * 100 + key;
    auto d = std::make_shared<Deferred<int>>();
    backend->parked.push_back(d);
    int v = co_await *d;
    co_return v;
}

using testsupport::outcomeOf;

// Runs the event loop until nothing is pending (queued store notifications included).
inline void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace storetest
