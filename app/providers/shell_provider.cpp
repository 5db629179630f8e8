#include "providers/shell_provider.h"
// Makes the definitions' store nodes here (state/definitions.h).
#include "state/store.h"

const ValueDef<int> shellTabProvider{"shellTabProvider", 0};
