// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/update/installer_launch.h"

#include <QFileInfo>
#include <QProcess>

namespace korvel {

InstallerLaunch platformInstaller(const QString& tempDir, const QString& archivePath, const QString& installDir,
                                  const QString& executablePath, qint64 processId)
{
    return posixInstaller(tempDir, archivePath, installDir, executablePath, processId);
}

QString platformArchiveMember()
{
    return QStringLiteral("linux");
}

bool startInstallerDetached(const InstallerLaunch& launch, QString* error)
{
    // A detached process runs in its own session, so it is not taken down with this one.
    QProcess process;
    process.setProgram(launch.program);
    process.setArguments(launch.arguments);
    process.setWorkingDirectory(QFileInfo(launch.scriptPath).absolutePath());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!process.startDetached()) {
        *error = process.errorString();
        return false;
    }
    return true;
}

} // namespace korvel
