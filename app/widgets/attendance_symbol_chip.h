#pragma once
// A day's attendance symbol as a chip: the symbol in bold in its colour on a 10 % fill of that
// colour; no symbol reads "-". Shared by the attendance page, the report and the staff check-in,
// whose history shows the empty symbol as an empty chip (`emptyAsTag`).
#include "app_export.h"
#include "widgets/ui/pill.h"

#include <optional>

class APP_EXPORT AttendanceSymbolChip : public Pill {
    Q_OBJECT
public:
    explicit AttendanceSymbolChip(const std::optional<QString>& symbol, QWidget* parent = nullptr,
                                  bool emptyAsTag = false);
};
