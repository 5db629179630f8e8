/*
 * Joins a lasting flag to a signal, so a wait begun late still ends.
 */
#include "host/plugins/completion.h"

#include <QCoro/QCoroSignal>

void Completion::finish()
{
    if (m_finished)
        return;
    // Set before the signal, so a receiver calling finish() again returns at once.
    m_finished = true;
    Q_EMIT finished();
}

QCoro::Task<> Completion::wait()
{
    if (m_finished)
        co_return;
    co_await qCoro(this, &Completion::finished);
}

#include "moc_completion.cpp"
