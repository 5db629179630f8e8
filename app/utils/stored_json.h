#pragma once
// Values the program keeps in its own preferences file as JSON texts (as Preferences::getString
// gives them and setString takes them): what such a text holds, and the text to store. This
// reads a local file the program wrote itself, not a server answer; server JSON is read by the
// records in models/.
#include "app_export.h"

#include <QString>
#include <optional>

class APP_EXPORT StoredJson {
public:
    // The stored text; none (nothing stored) reads as not stored, a text that is no JSON as
    // stored but not JSON.
    static StoredJson read(const std::optional<QString>& text);

    bool isStored() const { return m_kind != Kind::Absent; }
    bool isJson() const { return m_kind != Kind::Absent && m_kind != Kind::NotJson; }
    bool isNull() const { return m_kind == Kind::Null; }
    // The value when it is of that JSON type, else none.
    std::optional<bool> flag() const;
    std::optional<QString> text() const;
    std::optional<double> number() const; // any JSON number
    // A number written without sign, fraction or exponent that fits 64 bits.
    std::optional<quint64> unsignedNumber() const;

    static QString ofFlag(bool value);
    static QString ofText(const QString& value);
    static QString ofInteger(qint64 value);
    static QString ofUnsigned(quint64 value);
    static QString ofReal(double value);

private:
    enum class Kind { Absent, NotJson, Null, Flag, Text, Number, Other };

    Kind m_kind = Kind::Absent;
    bool m_flag = false;
    QString m_text;
    double m_number = 0;
    std::optional<quint64> m_unsigned;
};
