// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/strings.h"

#include <charconv>
#include <cmath>

namespace korvel {

QString shortestDouble(double value)
{
    // NaN and the infinities are spelled out in full, which is not the form to_chars would give.
    if (std::isnan(value)) {
        return QStringLiteral("NaN");
    }
    if (std::isinf(value)) {
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    }
    char buf[64];
    // With no format argument, to_chars writes the shortest text that reads back to the same
    // double.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec; // 64 bytes always hold the shortest form of a double
    QString text = QString::fromLatin1(buf, static_cast<qsizetype>(end - buf));
    // A whole number gets ".0" (250 becomes "250.0"), but exponent forms do not: 1e20 comes out as
    // "1e+20".
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'E')) {
        text += QStringLiteral(".0");
    }
    return text;
}

QString jsonToText(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::string:
        // get_ref reads the stored string directly, with no copy.
        return qs(value.get_ref<const std::string&>());
    case Json::value_t::number_integer:
        return QString::number(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
        return QString::number(value.get<std::uint64_t>());
    case Json::value_t::number_float: {
        const double d = value.get<double>();
        // Whole values below 1e15 print as integers, 12.0 becoming "12"; larger ones and fractions
        // take the shortest form with no ".0" added, so 1e20 gives "1e+20".
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) {
            return QString::number(static_cast<std::int64_t>(d));
        }
        char buf[64];
        const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
        (void)ec;
        return QString::fromLatin1(buf, static_cast<qsizetype>(end - buf));
    }
    case Json::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::null:
        return QStringLiteral("null");
    default:
        // Arrays and objects: dump() with no indent gives compact JSON.
        return qs(value.dump());
    }
}

} // namespace korvel
