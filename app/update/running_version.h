// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace korvel {

// The running build as the version check reports it: the version text sent to the backend and
// the build number the offered version code is compared with.
struct RunningVersion {
    QString version;
    int buildNumber = 1;
};

// Splits a product version of the form version "+" build number ("1.0.0+7"). A missing or
// non-decimal build number counts as 1.
RunningVersion splitProductVersion(const QString& productVersion);

// The product version of this build: on Windows from the executable's version resource (the
// compiled-in one when the resource cannot be read), elsewhere the compiled-in one.
QString productVersionText();

RunningVersion runningVersion();

} // namespace korvel
