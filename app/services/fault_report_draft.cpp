#include "services/fault_report_draft.h"

#include "services/form_draft_store.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

namespace {

Json faultDraftId(const std::optional<qint64>& id)
{
    return id ? Json(*id) : Json(nullptr);
}

} // namespace

bool saveFaultReportDraft(FormDraftStore& drafts, const QString& formId, const FaultReportDraft& draft)
{
    Json fields = Json::object();
    fields["vehicleId"] = faultDraftId(draft.vehicleId);
    fields["shopId"] = faultDraftId(draft.shopId);
    fields["description"] = jr::utf8(draft.description);
    Json photos = Json::array();
    for (const QString& p : draft.photos)
        photos.push_back(jr::utf8(p));
    fields["photos"] = photos;
    return drafts.save(formId, fields);
}

std::optional<FaultReportDraft> loadFaultReportDraft(const FormDraftStore& drafts, const QString& formId)
{
    const std::optional<Json> kept = drafts.load(formId);
    if (!kept)
        return std::nullopt;
    FaultReportDraft draft;
    const Json* text = jr::member(*kept, "description");
    draft.description = text && text->is_string() ? jr::qstr(text->get<std::string>()) : QString();
    if (const Json* list = jr::member(*kept, "photos"); list && list->is_array())
        for (const Json& p : *list)
            if (p.is_string())
                draft.photos << jr::qstr(p.get<std::string>());
    draft.vehicleId = jr::intOrNone(*kept, "vehicleId");
    draft.shopId = jr::intOrNone(*kept, "shopId");
    return draft;
}
