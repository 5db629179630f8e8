#pragma once
// Yuan amounts (real numbers, never cents) as every screen shows them. Null counts as zero.
#include "app_export.h"

#include <QString>
#include <optional>

class APP_EXPORT Money {
public:
    // 1,234.50; negatives as -1,234.50.
    static QString fmt(std::optional<double> value);
    // Two decimals without separators: 1234.50, -1234.50.
    static QString plain(std::optional<double> value);
    // ¥1,234.50; the minus stays after the sign: ¥-1,234.50.
    static QString yuan(std::optional<double> value);
    // Whole yuan, halves away from zero: ¥1,235 / -¥1,235.
    static QString yuanShort(std::optional<double> value);
    // Gains and losses: +¥1234.50 / -¥80.00, no separators (0 is +¥0.00).
    static QString signedYuan(double value);
};
