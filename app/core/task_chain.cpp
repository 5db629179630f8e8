/*
 * Runs pieces in order by ticket: each takes a number and waits until that many have ended.
 */
#include "core/task_chain.h"

#include "core/spawn.h"

#include <QCoro/QCoroSignal>

QCoro::Task<void> TaskChain::append(std::shared_ptr<TaskChain> chain, std::function<QCoro::Task<void>()> make)
{
    const quint64 turn = chain->m_appended++;
    // ended() wakes every waiter, so each checks its turn again.
    while (chain->m_ended < turn)
        co_await qCoro(chain.get(), &TaskChain::ended);
    try {
        co_await make();
    } catch (...) {
        reportUncaught(std::current_exception());
    }
    ++chain->m_ended;
    Q_EMIT chain->ended();
}

QCoro::Task<void> TaskChain::nothing()
{
    co_return;
}

#include "moc_task_chain.cpp"
