/*
 * Holds one of four kinds of value and converts it to an integer or a string on request; Type maps
 * the kind held to its classic code.
 */
#pragma once

#include <QString>

#include <variant>

namespace framework {

// The framework's dynamically typed value. Type codes are the classic ones: 2 integer,
// 5 double, 8 string, 11 boolean.
class Variant
{
public:
    static constexpr int TypeInteger = 2;
    static constexpr int TypeDouble = 5;
    static constexpr int TypeString = 8;
    static constexpr int TypeBoolean = 11;

    Variant(qint64 value) : m_value(value) {}
    // Without this, an int argument would be ambiguous between the qint64, double and bool
    // constructors.
    Variant(int value) : m_value(qint64(value)) {}
    Variant(double value) : m_value(value) {}
    Variant(bool value) : m_value(value) {}
    Variant(const QString& value) : m_value(value) {}

    int Type() const
    {
        // Listed in the variant's alternative order (qint64, double, bool, QString), so index 2, a
        // bool, gives 11.
        static constexpr int codes[] = {TypeInteger, TypeDouble, TypeBoolean, TypeString};
        return codes[m_value.index()];
    }

    qint64 IntegerValue() const
    {
        if (const auto* i = std::get_if<qint64>(&m_value))
            return *i;
        if (const auto* d = std::get_if<double>(&m_value))
            return qint64(*d);
        if (const auto* b = std::get_if<bool>(&m_value))
            return *b ? 1 : 0;
        // A string that is not a whole number converts to 0, as QString::toLongLong reports
        // failure that way.
        return std::get<QString>(m_value).toLongLong();
    }

    QString StringValue() const
    {
        if (const auto* i = std::get_if<qint64>(&m_value))
            return QString::number(*i);
        if (const auto* d = std::get_if<double>(&m_value))
            return QString::number(*d);
        if (const auto* b = std::get_if<bool>(&m_value))
            return *b ? QStringLiteral("True") : QStringLiteral("False");
        return std::get<QString>(m_value);
    }

private:
    std::variant<qint64, double, bool, QString> m_value;
};

} // namespace framework
