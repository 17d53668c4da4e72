// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace korvel {

// Everything needed to hand a downloaded archive to the installer script: the script's file
// and text, and the program started with its arguments.
struct InstallerLaunch {
    QString scriptPath;
    QByteArray scriptText; // UTF-8
    QString program;
    QStringList arguments;
};

// The PowerShell installer: waits for the application to end (3 s, then up to 30 checks a
// second apart), expands the archive over the installation folder, starts the executable and
// removes the archive, itself and the update's own folder they are in. Paths use the native
// separators of Windows.
QByteArray windowsInstallerScript();
InstallerLaunch windowsInstaller(const QString& tempDir, const QString& archivePath, const QString& installDir,
                                 const QString& executablePath);

// The same flow as a POSIX sh script with unzip; it waits for the application's process id
// rather than a process name, so another copy of the program does not hold it up.
QByteArray posixInstallerScript();
InstallerLaunch posixInstaller(const QString& tempDir, const QString& archivePath, const QString& installDir,
                               const QString& executablePath, qint64 processId);

// The command line CreateProcessW gets for a program and its arguments, quoted the way the
// Microsoft C runtime splits it again (backslashes doubled only before a quote).
QString windowsCommandLine(const QString& program, const QStringList& arguments);

} // namespace korvel
