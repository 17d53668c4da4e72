// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/update/installer_script.h"

#include <QDir>

namespace korvel {
namespace {

// On a non-Windows host toNativeSeparators leaves slashes in place, so the replace gives
// backslashes regardless, e.g. "C:/Temp/x" becomes "C:\Temp\x".
QString windowsPath(const QString& path)
{
    return QDir::toNativeSeparators(path).replace(u'/', u'\\');
}

// Adds a separator only when the folder lacks one: "C:\Temp" gives "C:\Temp\name", and "C:\Temp\"
// just gets the name appended.
QString inFolder(const QString& folder, const QString& name, QChar separator)
{
    QString path = folder;
    if (!path.endsWith(u'/') && !path.endsWith(u'\\')) {
        path += separator;
    }
    return path + name;
}

QString quoteArgument(const QString& argument)
{
    const bool needsQuotes =
        argument.isEmpty() || argument.contains(u' ') || argument.contains(u'\t') || argument.contains(u'"');
    if (!needsQuotes) {
        return argument;
    }
    QString quoted = QStringLiteral("\"");
    qsizetype backslashes = 0;
    for (const QChar c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        if (c == u'"') {
            // Backslashes before a quote are doubled and one more escapes the quote, e.g. a\"b
            // becomes a\\\"b.
            quoted += QString(backslashes * 2 + 1, u'\\');
        } else {
            quoted += QString(backslashes, u'\\');
        }
        backslashes = 0;
        quoted += c;
    }
    // Backslashes before the closing quote would escape it.
    quoted += QString(backslashes * 2, u'\\');
    quoted += u'"';
    return quoted;
}

} // namespace

// The PowerShell script waits 3 s, then polls once a second, up to 30 times, for a process with
// the executable's base name. It then extracts over the installation with -Force, restarts the
// program and deletes the archive, the script and its folder. Lines end in CRLF.
QByteArray windowsInstallerScript()
{
    return QByteArrayLiteral(
        "param(\r\n"
        "    [string]$ZipPath,\r\n"
        "    [string]$InstallDir,\r\n"
        "    [string]$ExePath\r\n"
        ")\r\n"
        "\r\n"
        "$processName = [System.IO.Path]::GetFileNameWithoutExtension($ExePath)\r\n"
        "Write-Host \"Korvel Print Updater: waiting for app to close...\"\r\n"
        "Start-Sleep -Seconds 3\r\n"
        "$checks = 0\r\n"
        "while ((Get-Process -Name $processName -ErrorAction SilentlyContinue) -and ($checks -lt 30)) {\r\n"
        "    Start-Sleep -Seconds 1\r\n"
        "    $checks++\r\n"
        "}\r\n"
        "\r\n"
        "Write-Host \"Korvel Print Updater: extracting update...\"\r\n"
        "Expand-Archive -LiteralPath $ZipPath -DestinationPath $InstallDir -Force\r\n"
        "\r\n"
        "Write-Host \"Korvel Print Updater: restarting app...\"\r\n"
        "Start-Process -FilePath $ExePath\r\n"
        "\r\n"
        "Remove-Item -LiteralPath $ZipPath -Force -ErrorAction SilentlyContinue\r\n"
        "Remove-Item -LiteralPath $PSCommandPath -Force -ErrorAction SilentlyContinue\r\n"
        "Remove-Item -LiteralPath $PSScriptRoot -Force -ErrorAction SilentlyContinue\r\n");
}

// No process id is passed on Windows: the script waits by process name, so any process with that
// name also delays the update.
InstallerLaunch windowsInstaller(const QString& tempDir, const QString& archivePath, const QString& installDir,
                                 const QString& executablePath)
{
    InstallerLaunch launch;
    launch.scriptPath = inFolder(windowsPath(tempDir), QStringLiteral("korvel_print_updater.ps1"), u'\\');
    launch.scriptText = windowsInstallerScript();
    launch.program = QStringLiteral("powershell");
    // The arguments after -File are bound by name to the script's param block. -ExecutionPolicy
    // Bypass applies only to this PowerShell process.
    launch.arguments = {QStringLiteral("-WindowStyle"), QStringLiteral("Hidden"),   QStringLiteral("-ExecutionPolicy"),
                        QStringLiteral("Bypass"),       QStringLiteral("-File"),    launch.scriptPath,
                        QStringLiteral("-ZipPath"),     windowsPath(archivePath),   QStringLiteral("-InstallDir"),
                        windowsPath(installDir),        QStringLiteral("-ExePath"), windowsPath(executablePath)};
    return launch;
}

// The sh script waits on the process id with kill -0, for at most about 33 s. It unzips with -o to
// overwrite, starts the program in the background with its streams closed, and then removes the
// archive and itself. rmdir removes the folder only when it is empty.
QByteArray posixInstallerScript()
{
    return QByteArrayLiteral(
        "#!/bin/sh\n"
        "# Arguments: archive, installation folder, executable, process id of the running application.\n"
        "zip_path=\"$1\"\n"
        "install_dir=\"$2\"\n"
        "exe_path=\"$3\"\n"
        "app_pid=\"$4\"\n"
        "\n"
        "echo \"Korvel Print Updater: waiting for app to close...\"\n"
        "sleep 3\n"
        "checks=0\n"
        "while kill -0 \"$app_pid\" 2>/dev/null && [ \"$checks\" -lt 30 ]; do\n"
        "    sleep 1\n"
        "    checks=$((checks + 1))\n"
        "done\n"
        "\n"
        "echo \"Korvel Print Updater: extracting update...\"\n"
        "unzip -o -qq \"$zip_path\" -d \"$install_dir\"\n"
        "\n"
        "echo \"Korvel Print Updater: restarting app...\"\n"
        "\"$exe_path\" </dev/null >/dev/null 2>&1 &\n"
        "\n"
        "rm -f \"$zip_path\"\n"
        "rm -f \"$0\"\n"
        "rmdir \"$(dirname \"$0\")\" 2>/dev/null || true\n");
}

InstallerLaunch posixInstaller(const QString& tempDir, const QString& archivePath, const QString& installDir,
                               const QString& executablePath, qint64 processId)
{
    InstallerLaunch launch;
    launch.scriptPath = inFolder(tempDir, QStringLiteral("korvel_print_updater.sh"), u'/');
    launch.scriptText = posixInstallerScript();
    launch.program = QStringLiteral("/bin/sh");
    // The order matches $1 to $4 in the script. The arguments are passed as separate list items,
    // so no quoting is needed.
    launch.arguments = {launch.scriptPath, archivePath, installDir, executablePath, QString::number(processId)};
    return launch;
}

QString windowsCommandLine(const QString& program, const QStringList& arguments)
{
    QString line = quoteArgument(program);
    for (const QString& argument : arguments) {
        line += u' ' + quoteArgument(argument);
    }
    return line;
}

} // namespace korvel
