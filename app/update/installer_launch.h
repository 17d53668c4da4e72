// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/update/installer_script.h"

namespace korvel {

// The installer of this platform for an archive: PowerShell on Windows, sh elsewhere.
InstallerLaunch platformInstaller(const QString& tempDir, const QString& archivePath, const QString& installDir,
                                  const QString& executablePath, qint64 processId);

// The member of the version reply that describes this platform's archive: "windows" on
// Windows, "linux" elsewhere. A build never installs another platform's archive.
QString platformArchiveMember();

// Starts the launch's program as a process that outlives this one and shows no console
// window; false with a reason when it cannot be started.
bool startInstallerDetached(const InstallerLaunch& launch, QString* error);

} // namespace korvel
