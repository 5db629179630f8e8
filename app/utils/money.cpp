#include "utils/money.h"

#include <cmath>
#include <charconv>

namespace {

const QString kYuan = QStringLiteral("¥");
// Not-a-number and infinities come only from broken arithmetic; show a placeholder rather
// than "nan" or "inf" in an amount.
const QString kNotAnAmount = QStringLiteral("--");

// "1234567" -> "1,234,567"
QString grouped(const QString& digits)
{
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits[i];
    }
    return out;
}

// Rounds the double's exact binary value, as C's "%.2f" does (2.675 is 2.67499... and comes
// out as 2.67), but without printf's dependence on the process locale.
QString fixed(double magnitude, int decimals)
{
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::fixed, decimals);
    return QString::fromLatin1(buf, r.ptr - buf);
}

} // namespace

QString Money::plain(std::optional<double> value)
{
    const double v = value.value_or(0.0);
    if (!std::isfinite(v))
        return kNotAnAmount;
    const QString text = fixed(v == 0.0 ? 0.0 : std::fabs(v), 2);
    return v < 0 ? QStringLiteral("-") + text : text;
}

QString Money::fmt(std::optional<double> value)
{
    const QString text = plain(value);
    if (text == kNotAnAmount)
        return text;
    const bool negative = text.startsWith(QLatin1Char('-'));
    const QString unsignedText = negative ? text.mid(1) : text;
    const qsizetype point = unsignedText.indexOf(QLatin1Char('.'));
    return (negative ? QStringLiteral("-") : QString()) + grouped(unsignedText.left(point)) + unsignedText.mid(point);
}

QString Money::yuan(std::optional<double> value)
{
    return kYuan + fmt(value);
}

QString Money::yuanShort(std::optional<double> value)
{
    const double v = value.value_or(0.0);
    if (!std::isfinite(v))
        return kYuan + kNotAnAmount;
    const double whole = std::round(v); // halves away from zero
    const QString digits = grouped(fixed(std::fabs(whole), 0));
    return whole < 0 ? QStringLiteral("-") + kYuan + digits : kYuan + digits;
}

QString Money::signedYuan(double value)
{
    if (!std::isfinite(value))
        return kYuan + kNotAnAmount;
    return (value >= 0 ? QStringLiteral("+") : QStringLiteral("-")) + kYuan + fixed(std::fabs(value), 2);
}
