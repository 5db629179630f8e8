#pragma once
// A form's draft as its page writes it and reads it back: named texts, numbers, flags and text
// lists. Drafts are the program's own, kept in the preferences by FormDraftStore: a local file,
// not a server answer. A value of another kind than the one asked for reads as absent.
#include "app_export.h"
#include "utils/json.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string_view>

class FormDraftStore;

class APP_EXPORT DraftFields {
public:
    DraftFields();
    ~DraftFields();
    DraftFields(const DraftFields& other);
    DraftFields(DraftFields&& other) noexcept;
    DraftFields& operator=(const DraftFields& other);
    DraftFields& operator=(DraftFields&& other) noexcept;

    // A stored draft; anything but an object reads as an empty one.
    static DraftFields fromJson(const Json& json);
    const Json& json() const { return *m_json; }

    // The stored draft of `formId`; none when there is none (see FormDraftStore::load).
    static std::optional<DraftFields> load(const FormDraftStore& store, const QString& formId);

    void setText(std::string_view key, const QString& text);
    void setOptionalText(std::string_view key, const std::optional<QString>& text); // null for none
    void setTextList(std::string_view key, const QStringList& items);
    void setId(std::string_view key, std::optional<qint64> id);         // null for none
    void setReal(std::string_view key, std::optional<double> value);    // null for none
    void setFlag(std::string_view key, bool value);

    // "" unless the value is a text.
    QString text(std::string_view key) const;
    std::optional<QString> optionalText(std::string_view key) const;
    // The text entries of a list; anything else is the empty list.
    QStringList textList(std::string_view key) const;
    // Any number an id holds, a fraction dropped; none for anything else or one too large.
    std::optional<qint64> numberId(std::string_view key) const;
    // A whole number within range only.
    std::optional<qint64> wholeId(std::string_view key) const;
    // Numbers only.
    std::optional<double> real(std::string_view key) const;
    // Only the boolean true.
    bool flag(std::string_view key) const;

private:
    std::unique_ptr<Json> m_json;
};
