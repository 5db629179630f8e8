#pragma once
// Work that must run one piece after another (camera starts, page processing): each appended
// piece starts when every piece appended before it has ended, and a failing piece is printed
// and swallowed so the next still runs.
//
//   auto chain = std::make_shared<TaskChain>();
//   co_await TaskChain::append(chain, [guard] { return guard ? guard->start() : TaskChain::nothing(); });
//
// Held by shared pointer: every waiting piece keeps the chain alive, so an owner that goes
// away leaves the pieces under way to end (each checks its own guard) instead of waiting for
// ever.
#include "app_export.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <functional>
#include <memory>

class APP_EXPORT TaskChain : public QObject {
    Q_OBJECT
public:
    // Ends when the piece `make` starts (after the earlier ones) has ended; never fails.
    static QCoro::Task<void> append(std::shared_ptr<TaskChain> chain, std::function<QCoro::Task<void>()> make);
    // A piece that does nothing (for a guard that finds its owner gone).
    static QCoro::Task<void> nothing();
    // Pieces appended and not ended yet.
    int pending() const { return int(m_appended - m_ended); }

Q_SIGNALS:
    void ended();

private:
    quint64 m_appended = 0;
    quint64 m_ended = 0;
};
