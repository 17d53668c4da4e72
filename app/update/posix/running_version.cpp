// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/update/running_version.h"

#include "korvel/version.h"

namespace korvel {

QString productVersionText()
{
    // This joins the version and build number with '+', the form splitProductVersion expects.
    return QString::fromUtf8(kVersion) + u'+' + QString::number(kBuildNumber);
}

} // namespace korvel
