#pragma once
// State of an actions object (a feature's mutations): done, busy, or failed with the error.
//
//   class RepairActions : public Actions {
//   public:
//       QCoro::Task<> verifyOrder(int id, QString content)
//       {
//           co_await track(m_service.acceptOrder(id, content)); // busy -> done, or failed + rethrow
//       }
//   };
#include "app_export.h"
#include "state/query_state.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <exception>
#include <type_traits>

class APP_EXPORT ActionState {
public:
    enum class Kind { Done, Busy, Failed };

    static ActionState done() { return ActionState(Kind::Done, nullptr); }
    static ActionState busy() { return ActionState(Kind::Busy, nullptr); }
    static ActionState failed(std::exception_ptr error) { return ActionState(Kind::Failed, std::move(error)); }

    Kind kind() const { return m_kind; }
    bool isDone() const { return m_kind == Kind::Done; }
    bool isBusy() const { return m_kind == Kind::Busy; }
    bool isFailed() const { return m_kind == Kind::Failed; }
    const std::exception_ptr& error() const { return m_error; }
    QString errorMessage() const { return errorText(m_error); }
    template<class E> const E* errorAs() const { return exceptionAs<E>(m_error); }

private:
    ActionState(Kind kind, std::exception_ptr error) : m_kind(kind), m_error(std::move(error)) {}
    Kind m_kind;
    std::exception_ptr m_error;
};

// Base of every feature's actions object; the store owns it (ObjectDef) and forwards changed().
class APP_EXPORT Actions : public QObject {
    Q_OBJECT
public:
    ~Actions() override;
    const ActionState& state() const { return m_state; }

Q_SIGNALS:
    void changed();

protected:
    explicit Actions(ActionState initial = ActionState::done(), QObject* parent = nullptr);
    void setState(ActionState state);

    // Busy while `work` runs, then done; on failure the state keeps the error and the same
    // exception reaches the caller, which shows it.
    template<class T>
    QCoro::Task<T> track(QCoro::Task<T> work) { return trackOn<T>(QPointer<Actions>(this), std::move(work)); }

private:
    template<class T>
    static QCoro::Task<T> trackOn(QPointer<Actions> self, QCoro::Task<T> work);

    ActionState m_state;
};

template<class T>
QCoro::Task<T> Actions::trackOn(QPointer<Actions> self, QCoro::Task<T> work)
{
    if (self)
        self->setState(ActionState::busy());
    try {
        if constexpr (std::is_void_v<T>) {
            co_await work;
            if (self)
                self->setState(ActionState::done());
        } else {
            T value = co_await work;
            if (self)
                self->setState(ActionState::done());
            co_return value;
        }
    } catch (...) {
        if (self)
            self->setState(ActionState::failed(std::current_exception()));
        throw;
    }
}
