#include "providers/shell_provider.h"

const ValueDef<int> shellTabProvider{"shellTabProvider", 0};
