#pragma once
// What a page sees of a query: nothing yet (first load), a value, or an error; and whether a
// new fetch is under way while the previous value or error is still shown.
#include "core/app_error.h"

#include <QString>
#include <exception>
#include <optional>

namespace storedetail {
template<class T> class QueryNode;
}

// The exception held by `error` as an `E` (e.g. a TransportError, to read its kind and
// status), or null. The object lives as long as `error` does.
template<class E>
const E* exceptionAs(const std::exception_ptr& error)
{
    if (!error)
        return nullptr;
    try {
        std::rethrow_exception(error);
    } catch (const E& e) {
        return &e;
    } catch (...) {
        return nullptr;
    }
}

template<class T>
class QueryState {
public:
    // A state set by hand, for a notifier that keeps a query's state of its own.
    static QueryState ofValue(T value)
    {
        QueryState s;
        s.m_value = std::move(value);
        return s;
    }
    static QueryState ofError(std::exception_ptr error)
    {
        QueryState s;
        s.m_message = errorText(error);
        s.m_error = std::move(error);
        return s;
    }

    // Nothing to show yet: the first fetch (or the one after the value was dropped).
    bool isLoading() const { return !m_value && !m_error; }
    bool hasValue() const { return m_value.has_value(); }
    bool hasError() const { return static_cast<bool>(m_error); }
    // Fetching again while the previous value (or error) is still shown.
    bool isReloading() const { return m_fetching && !isLoading(); }
    // A fetch is running (first load or reload).
    bool isFetching() const { return m_fetching; }

    // Throws std::bad_optional_access without a value.
    const T& value() const { return m_value.value(); }
    const T* valueOrNull() const { return m_value ? &*m_value : nullptr; }
    // The newest value a fetch gave, kept through later failures (which drop value()), so a
    // figure can go on showing what it last knew; null before the first value.
    const T* lastValue() const { return m_value ? &*m_value : m_last ? &*m_last : nullptr; }

    // The failure exactly as thrown by the fetch, and its user-facing text.
    const std::exception_ptr& error() const { return m_error; }
    const QString& errorMessage() const { return m_message; }
    template<class E> const E* errorAs() const { return exceptionAs<E>(m_error); }

private:
    friend class storedetail::QueryNode<T>;
    std::optional<T> m_value;
    std::optional<T> m_last; // the value a failure dropped
    std::exception_ptr m_error;
    QString m_message;
    bool m_fetching = false;
};
