#pragma once
// The hazard report form's unsent draft, as this program keeps it in the local form-draft store
// (FormDraftStore) and reads it with DraftFields: a local file of our own, not a server answer.
// A field of another type than the form writes is empty (none for the severity and the person),
// and a photo that is no text is left out.
#include "app_export.h"

#include <QString>
#include <QStringList>
#include <optional>

class DraftFields;

struct APP_EXPORT HazardReportDraft {
    QString description;
    QString location;
    std::optional<QString> severity;
    std::optional<qint64> responsibleId;
    QString deadline;
    QStringList photos;

    // "description", "location", "severity", "responsibleId" (null without a person),
    // "deadline" and "photos", in that order.
    DraftFields fields() const;
    static HazardReportDraft fromFields(const DraftFields& fields);

    bool operator==(const HazardReportDraft&) const = default;
};
