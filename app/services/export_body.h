#pragma once
// What a spreadsheet export posts: a flat JSON object of its filters, in the order they are
// put, so a page can build the body it sends without handling JSON itself. Only the values
// given are put; ids go as integers, everything else as text.
#include "app_export.h"
#include "utils/json.h"

#include <QString>
#include <memory>
#include <optional>
#include <string_view>

class APP_EXPORT ExportBody {
public:
    ExportBody();
    ~ExportBody();
    ExportBody(const ExportBody& other);
    ExportBody& operator=(const ExportBody& other);

    ExportBody& text(std::string_view key, const std::optional<QString>& value);
    ExportBody& id(std::string_view key, const std::optional<qint64>& value);

    const Json& json() const { return *m_json; }

private:
    std::unique_ptr<Json> m_json;
};
