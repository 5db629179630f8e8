#include "providers/repair_rating_entry.h"

const ValueDef<std::optional<RepairRatingEntry>> repairRatingEntryProvider{
    "repairRatingEntryProvider", std::optional<RepairRatingEntry>()};
