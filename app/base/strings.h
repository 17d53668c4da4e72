// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <string>

namespace korvel {

using Json = nlohmann::ordered_json;

inline QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}
inline std::string ss(const QString& s)
{
    return s.toStdString();
}

// A JSON value as text, the way the service converts any member "to text": strings unchanged,
// integers as integers ("1001"), other numbers in the shortest form that reads back the same
// ("12.5"), booleans as true/false, null as "null", containers as compact JSON.
QString jsonToText(const Json& value);

// A double in the shortest form that reads back as the same value, with ".0" added to whole
// numbers ("250.0", "12.5"); how totals appear in log lines.
QString shortestDouble(double value);

} // namespace korvel
