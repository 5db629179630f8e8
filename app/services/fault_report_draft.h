#pragma once
// The fault report form's unsent draft, as this program keeps it in the local form-draft store
// (FormDraftStore) and reads it with DraftFields. A local file of our own, not a server answer:
// whatever does not read as expected is left out, and the form starts empty rather than failing.
#include "app_export.h"

#include <QString>
#include <QStringList>
#include <optional>

class FormDraftStore;

struct APP_EXPORT FaultReportDraft {
    std::optional<qint64> vehicleId;
    std::optional<qint64> shopId;
    QString description;
    QStringList photos; // references as picked: kept local ones and server paths

    // Nothing worth restoring: no text, no photo, no vehicle and no shop.
    bool isEmpty() const { return description.isEmpty() && photos.isEmpty() && !vehicleId && !shopId; }
    bool operator==(const FaultReportDraft&) const = default;
};

// Keeps the draft under `formId`; false when it could not be written.
APP_EXPORT bool saveFaultReportDraft(FormDraftStore& drafts, const QString& formId, const FaultReportDraft& draft);
// The draft kept under `formId`; none when there is none or it is not an object. An id that is
// not an integer, a description that is not a text and photo entries that are not texts are
// left out.
APP_EXPORT std::optional<FaultReportDraft> loadFaultReportDraft(const FormDraftStore& drafts, const QString& formId);
