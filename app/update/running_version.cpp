// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/update/running_version.h"

namespace korvel {

RunningVersion splitProductVersion(const QString& productVersion)
{
    RunningVersion running;
    const qsizetype plus = productVersion.indexOf(u'+');
    running.version = plus < 0 ? productVersion : productVersion.left(plus);
    if (plus < 0) {
        return running;
    }
    const QString build = productVersion.mid(plus + 1);
    // toInt alone would accept signs and surrounding spaces, so each character must also be a
    // decimal digit. For example, "1.0.0+7" gives build 7, while "1.0.0+-3", "1.0.0+" and a digit
    // string too large for int all keep build 1.
    bool digitsOnly = !build.isEmpty();
    for (const QChar c : build) {
        digitsOnly = digitsOnly && c >= u'0' && c <= u'9';
    }
    bool ok = false;
    const int number = build.toInt(&ok);
    if (digitsOnly && ok) {
        running.buildNumber = number;
    }
    return running;
}

RunningVersion runningVersion()
{
    return splitProductVersion(productVersionText());
}

} // namespace korvel
