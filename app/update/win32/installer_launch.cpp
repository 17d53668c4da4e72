// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/update/installer_launch.h"

#include "app/update/win32/detached_process.h"

namespace korvel {

// The trailing size argument is unnamed and unused here; the Windows installer is built from the
// paths alone.
InstallerLaunch platformInstaller(const QString& tempDir, const QString& archivePath, const QString& installDir,
                                  const QString& executablePath, qint64)
{
    return windowsInstaller(tempDir, archivePath, installDir, executablePath);
}

QString platformArchiveMember()
{
    return QStringLiteral("windows");
}

// Program and arguments are joined into one Windows command line; when the start fails, error must
// point somewhere, since it receives the reason.
bool startInstallerDetached(const InstallerLaunch& launch, QString* error)
{
    std::wstring reason;
    if (!startHiddenDetached(windowsCommandLine(launch.program, launch.arguments).toStdWString(), reason)) {
        *error = QString::fromStdWString(reason);
        return false;
    }
    return true;
}

} // namespace korvel
