// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace korvel {

// Fixed point with exactly two decimals, no thousands separator, "-" for negative values;
// "NaN" for not-a-number and "Infinity"/"-Infinity" for the infinities. An exact tie (x.125)
// rounds away from zero, as a shop rounds.
QString formatAmount(double value);

// A whole quantity prints without decimals (2.0 prints 2), any other as an amount (1.50).
QString formatQuantity(double value);

} // namespace korvel
