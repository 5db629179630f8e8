/*
 * Converts a hazard report's draft to DraftFields and back, leaving the storing to the caller;
 * both directions must use the same keys.
 */
#include "services/hazard_report_draft.h"

#include "services/draft_fields.h"

DraftFields HazardReportDraft::fields() const
{
    DraftFields draft;
    draft.setText("description", description);
    draft.setText("location", location);
    // A severity not chosen is passed as empty text, because the field itself is optional;
    // fromFields reads it with optionalText for the same reason.
    draft.setText("severity", severity.value_or(QString()));
    draft.setId("responsibleId", responsibleId);
    draft.setText("deadline", deadline);
    draft.setTextList("photos", photos);
    return draft;
}

HazardReportDraft HazardReportDraft::fromFields(const DraftFields& fields)
{
    HazardReportDraft draft;
    draft.description = fields.text("description");
    draft.location = fields.text("location");
    draft.severity = fields.optionalText("severity");
    draft.responsibleId = fields.wholeId("responsibleId");
    draft.deadline = fields.text("deadline");
    draft.photos = fields.textList("photos");
    return draft;
}
