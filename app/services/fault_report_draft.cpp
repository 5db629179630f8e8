/*
 * Carries a fault report's unsent fields into the draft store and back. Both functions spell out
 * the same key strings, so a key renamed in one must be renamed in the other, or that field is
 * lost on restore.
 */
#include "services/fault_report_draft.h"

#include "services/draft_fields.h"
#include "services/form_draft_store.h"

bool saveFaultReportDraft(FormDraftStore& drafts, const QString& formId, const FaultReportDraft& draft)
{
    DraftFields fields;
    fields.setId("vehicleId", draft.vehicleId);
    fields.setId("shopId", draft.shopId);
    fields.setText("description", draft.description);
    fields.setTextList("photos", draft.photos);
    return drafts.save(formId, fields.json());
}

std::optional<FaultReportDraft> loadFaultReportDraft(const FormDraftStore& drafts, const QString& formId)
{
    const std::optional<DraftFields> kept = DraftFields::load(drafts, formId);
    // None means that no draft could be loaded at all.
    if (!kept)
        return std::nullopt;
    FaultReportDraft draft;
    draft.description = kept->text("description");
    draft.photos = kept->textList("photos");
    draft.vehicleId = kept->wholeId("vehicleId");
    draft.shopId = kept->wholeId("shopId");
    return draft;
}
