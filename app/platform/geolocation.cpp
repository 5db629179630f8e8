/*
 * Defines the position stream's destructor and pulls in its generated moc code.
 */
#include "platform/geolocation.h"

PositionStream::~PositionStream() = default;

#include "moc_geolocation.cpp"
