/*
 * Fires the shared signal at most once per state.
 */
#include "services/cancel_token.h"

CancelSignal::~CancelSignal() = default;

CancelToken::CancelToken() : m_state(std::make_shared<CancelSignal>()) {}

void CancelToken::cancel() const
{
    if (m_state->cancelled)
        return;
    // Set before emitting, so a slot calling cancel() again returns at once.
    m_state->cancelled = true;
    Q_EMIT m_state->fired();
}

#include "moc_cancel_token.cpp"
