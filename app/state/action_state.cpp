/*
 * Stores an actions object's state and emits changed() after every setState(), without comparing
 * old and new.
 */
#include "state/action_state.h"

Actions::Actions(ActionState initial, QObject* parent) : QObject(parent), m_state(std::move(initial)) {}

Actions::~Actions() = default;

void Actions::setState(ActionState state)
{
    m_state = std::move(state);
    Q_EMIT changed();
}

#include "moc_action_state.cpp"
