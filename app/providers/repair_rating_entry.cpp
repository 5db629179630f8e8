#include "providers/repair_rating_entry.h"
// Makes the definitions' store nodes here (state/definitions.h).
#include "state/store.h"

const ValueDef<std::optional<RepairRatingEntry>> repairRatingEntryProvider{
    "repairRatingEntryProvider", std::optional<RepairRatingEntry>()};
