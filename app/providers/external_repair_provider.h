#pragma once
// Queries of the external-repair feature that other features read.
#include "app_export.h"
#include "state/definitions.h"
#include "utils/json.h"

#include <QList>

// The repair shops (objects with "id" and "name"), fetched once per run and shared by every
// user: nothing invalidates it but a page's retry after a failure.
extern APP_EXPORT const QueryDef<QList<Json>> externalShopsProvider;
