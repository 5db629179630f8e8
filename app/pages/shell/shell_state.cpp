/*
 * Defines a named int value for the store, starting at 0.
 */
#include "pages/shell/shell_state.h"

const ValueDef<int> shellTabProvider{"shellTabProvider", 0};
