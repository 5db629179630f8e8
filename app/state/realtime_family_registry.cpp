/*
 * Defines the registry's definition, whose creator builds an empty registry when a store first
 * reads it.
 */
#include "state/realtime_family_registry.h"

RealtimeFamilyRegistry::RealtimeFamilyRegistry() = default;
RealtimeFamilyRegistry::~RealtimeFamilyRegistry() = default;

const ObjectDef<RealtimeFamilyRegistry> realtimeFamilyRegistryProvider{
    "realtimeFamilyRegistryProvider", [](Deps&) { return std::make_unique<RealtimeFamilyRegistry>(); }};
