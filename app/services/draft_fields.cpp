/*
 * Keeps a form's values in one owned JSON object behind typed setters and getters. Setters
 * overwrite whatever the key held; getters check the stored kind and fall back to none, an empty
 * value or false instead of throwing. A stored draft comes in through load and fromJson, and
 * json() gives the object out again.
 */
#include "services/draft_fields.h"

#include "services/form_draft_store.h"
#include "utils/json_read.h"

#include <nlohmann/json.hpp>

DraftFields::DraftFields() : m_json(std::make_unique<Json>(Json::object())) {}
DraftFields::~DraftFields() = default;
DraftFields::DraftFields(const DraftFields& other) : m_json(std::make_unique<Json>(*other.m_json)) {}
// Moves the JSON value into a new allocation instead of taking the pointer. The moved-from draft
// thus still owns a Json and can be assigned or filled again; the other methods dereference m_json
// without a check.
DraftFields::DraftFields(DraftFields&& other) noexcept : m_json(std::make_unique<Json>(std::move(*other.m_json))) {}

DraftFields& DraftFields::operator=(const DraftFields& other)
{
    *m_json = *other.m_json;
    return *this;
}

DraftFields& DraftFields::operator=(DraftFields&& other) noexcept
{
    *m_json = std::move(*other.m_json);
    return *this;
}

DraftFields DraftFields::fromJson(const Json& json)
{
    DraftFields d;
    // The setters index by key, which nlohmann::json refuses with an exception on an array or a
    // plain value, so such input leaves the empty object in place.
    if (json.is_object())
        *d.m_json = json;
    return d;
}

std::optional<DraftFields> DraftFields::load(const FormDraftStore& store, const QString& formId)
{
    const std::optional<Json> stored = store.load(formId);
    if (!stored)
        return std::nullopt;
    return fromJson(*stored);
}

void DraftFields::setText(std::string_view key, const QString& text)
{
    (*m_json)[std::string(key)] = jr::utf8(text);
}

// None is written as an explicit null, so an earlier text under the key does not survive.
void DraftFields::setOptionalText(std::string_view key, const std::optional<QString>& text)
{
    (*m_json)[std::string(key)] = text ? Json(jr::utf8(*text)) : Json(nullptr);
}

void DraftFields::setTextList(std::string_view key, const QStringList& items)
{
    Json list = Json::array();
    for (const QString& item : items)
        list.push_back(jr::utf8(item));
    (*m_json)[std::string(key)] = std::move(list);
}

void DraftFields::setId(std::string_view key, std::optional<qint64> id)
{
    (*m_json)[std::string(key)] = id ? Json(*id) : Json(nullptr);
}

void DraftFields::setReal(std::string_view key, std::optional<double> value)
{
    (*m_json)[std::string(key)] = value ? Json(*value) : Json(nullptr);
}

void DraftFields::setFlag(std::string_view key, bool value)
{
    (*m_json)[std::string(key)] = value;
}

QString DraftFields::text(std::string_view key) const
{
    return optionalText(key).value_or(QString());
}

std::optional<QString> DraftFields::optionalText(std::string_view key) const
{
    const Json* value = jr::member(*m_json, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return jr::qstr(value->get<std::string>());
}

QStringList DraftFields::textList(std::string_view key) const
{
    QStringList out;
    // Entries of another kind are skipped, so positions can shift: ["a", 3, "b"] reads as "a",
    // "b".
    if (const Json* list = jr::member(*m_json, key); list && list->is_array())
        for (const Json& item : *list)
            if (item.is_string())
                out << jr::qstr(item.get<std::string>());
    return out;
}

// A stored 12.5 reads as 12 here but as none through wholeId.
std::optional<qint64> DraftFields::numberId(std::string_view key) const
{
    return jr::intTruncatingOrNone(*m_json, key);
}

std::optional<qint64> DraftFields::wholeId(std::string_view key) const
{
    return jr::intOrNone(*m_json, key);
}

std::optional<double> DraftFields::real(std::string_view key) const
{
    return jr::numberOrNone(*m_json, key);
}

bool DraftFields::flag(std::string_view key) const
{
    return jr::isTrue(*m_json, key);
}
