/*
 * Keeps form drafts as JSON objects in the preferences, under a fixed prefix plus the form
 * identifier. Saving, loading and clearing build the key with keyFor, and referencedMediaNames
 * finds the drafts by the same prefix. Changing the prefix would leave drafts already stored out
 * of reach of both.
 */
#include "services/form_draft_store.h"

#include "core/clock.h"
#include "services/local_media_store.h"
#include "services/preferences.h"
#include "utils/json_read.h"
#include "utils/local_stamp.h"

#include <nlohmann/json.hpp>

namespace {
const QString kPrefix = QStringLiteral("form_draft_");
} // namespace

FormDraftStore::FormDraftStore(Preferences& preferences) : m_preferences(preferences) {}

QString FormDraftStore::keyFor(const QString& formId)
{
    return kPrefix + formId;
}

bool FormDraftStore::save(const QString& formId, const Json& fields)
{
    Json copy = fields.is_object() ? fields : Json::object();
    copy["_savedAt"] = jr::utf8(localStamp(Clock::now()));
    return m_preferences.setJson(keyFor(formId), copy);
}

std::optional<Json> FormDraftStore::load(const QString& formId) const
{
    const std::optional<QString> text = m_preferences.getString(keyFor(formId));
    if (!text || text->isEmpty())
        return std::nullopt;
    Json value = jr::tryParse(text->toUtf8());
    // Text that is not JSON shows up as a discarded value; an array or a bare number parses but is
    // no draft either.
    if (value.is_discarded() || !value.is_object())
        return std::nullopt;
    return value;
}

void FormDraftStore::clear(const QString& formId)
{
    m_preferences.remove(keyFor(formId));
}

QSet<QString> FormDraftStore::referencedMediaNames() const
{
    QSet<QString> names;
    for (const QString& key : m_preferences.keys()) {
        // The prefix picks out drafts without knowing the form identifiers; an entry that yields
        // no JSON adds no names.
        if (!key.startsWith(kPrefix))
            continue;
        if (const std::optional<Json> draft = m_preferences.getJson(key))
            LocalMediaStore::collectReferences(*draft, &names);
    }
    return names;
}
