// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/utils/number_format.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace korvel {
namespace {

QString fixed(double magnitude, int decimals)
{
    // A double's fixed form can run to 309 integer digits.
    std::array<char, 400> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude, std::chars_format::fixed, decimals);
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

QString signedText(double value, const QString& magnitude)
{
    return value < 0 ? QLatin1Char('-') + magnitude : magnitude;
}

} // namespace

QString formatAmount(double value)
{
    if (std::isnan(value)) {
        return QStringLiteral("NaN");
    }
    if (std::isinf(value)) {
        return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    }
    const double magnitude = std::fabs(value);
    // Only multiples of 1/8 can sit exactly halfway between two cents; those are rounded in
    // integers, everything else has a single nearest value that to_chars finds exactly.
    const double eighths = magnitude * 8;
    if (eighths < 0x1p56 && eighths == std::floor(eighths)) {
        const auto e = static_cast<std::uint64_t>(eighths);
        const std::uint64_t cents = (e * 25 + 1) / 2;
        const QString digits = QString::number(cents / 100) + QLatin1Char('.') +
                               QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
        return signedText(value, digits);
    }
    return signedText(value, fixed(magnitude, 2));
}

QString formatQuantity(double value)
{
    if (std::isfinite(value) && value == std::floor(value)) {
        return signedText(value, fixed(std::fabs(value), 0));
    }
    return formatAmount(value);
}

} // namespace korvel
