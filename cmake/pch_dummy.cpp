// Only here so the shared precompiled header has a target to be built with.
