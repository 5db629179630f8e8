#include "features/camera/services/haptics.h"

void Haptics::select() {}
