/*
 * Empty bodies, so callers can ask for feedback without platform checks.
 */
#include "features/camera/services/haptics.h"

void Haptics::select() {}

void Haptics::lightImpact() {}
