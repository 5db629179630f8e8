#pragma once
// Half-filled forms kept in preferences, one draft per form identifier ("repair_fault_<uid>",
// "morning_check_<uid>" ...), so a form left or lost with the program comes back when it is
// opened again. Each form decides what goes into its draft and clears it after submitting.
#include "app_export.h"
#include "utils/json.h"

#include <QSet>
#include <QString>
#include <optional>

class Preferences;

class APP_EXPORT FormDraftStore {
public:
    explicit FormDraftStore(Preferences& preferences);

    // Stores a copy of the fields with "_savedAt" (local time) set; a field of that name is
    // overwritten. Non-object fields store only "_savedAt". False when it could not be written
    // (the preferences tell the user).
    bool save(const QString& formId, const Json& fields);
    // The stored object ("_savedAt" included); none when absent, empty, not JSON or not an
    // object. A broken draft stays stored until the form saves or clears it.
    std::optional<Json> load(const QString& formId) const;
    void clear(const QString& formId);

    // Stored names of every "local://" photo that some draft still holds.
    QSet<QString> referencedMediaNames() const;

    static QString keyFor(const QString& formId);

private:
    Preferences& m_preferences;
};
