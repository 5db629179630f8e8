/*
 * Holds the interface's only out-of-line member: its destructor, which implementations'
 * destructors call.
 */
#include "services/push_binding.h"

PushBinding::~PushBinding() = default;
