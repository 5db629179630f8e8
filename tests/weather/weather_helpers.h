#pragma once
// Shared by the weather tests.
#include "theme/app_palette.h"
#include "state/action_state.h"
#include "support/wait.h"

#include <QtGlobal>

namespace weathertest {

// The first light palette of the picker: the card's light background is tested against it.
inline const AppPalette& lightPalette()
{
    for (const AppPalette& p : AppPalette::all())
        if (p.isLight())
            return p;
    qFatal("no light palette");
}

// The outcome an action's call returns (its calls never raise).
inline ActionState settled(QCoro::Task<ActionState> call)
{
    return testsupport::outcomeOf(std::move(call)).value.value_or(ActionState::busy());
}

} // namespace weathertest
