// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/update/installer_script.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

// The comparison is byte for byte, CRLF line endings included, so any edit to the script text must
// be mirrored here.
TEST(WindowsInstaller, ScriptTextIsExact)
{
    // The script waits 3 seconds, then checks once a second, for at most 30 checks, for a process
    // named after the exe without its extension, then extracts over the install dir, starts the
    // exe, and deletes the zip, the script and the script's folder.
    const QByteArray expected =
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
        "Remove-Item -LiteralPath $PSScriptRoot -Force -ErrorAction SilentlyContinue\r\n";
    EXPECT_EQ(windowsInstallerScript(), expected);
}

TEST(WindowsInstaller, ScriptAndArgumentsInOrder)
{
    // The paths are given with forward slashes; the expected values show them turned into
    // backslashes.
    const InstallerLaunch launch =
        windowsInstaller(QStringLiteral("C:/Users/Shop/AppData/Local/Temp"),
                         QStringLiteral("C:/Users/Shop/AppData/Local/Temp/korvel_print_update.zip"),
                         QStringLiteral("C:/Program Files/Korvel Print"),
                         QStringLiteral("C:/Program Files/Korvel Print/korvel-print.exe"));
    // The script gets a fixed name inside the temp folder.
    EXPECT_EQ(launch.scriptPath, QStringLiteral("C:\\Users\\Shop\\AppData\\Local\\Temp\\korvel_print_updater.ps1"));
    EXPECT_EQ(launch.scriptText, windowsInstallerScript());
    // powershell is launched by name, not by full path.
    EXPECT_EQ(launch.program, QStringLiteral("powershell"));
    const QStringList expected = {QStringLiteral("-WindowStyle"),
                                  QStringLiteral("Hidden"),
                                  QStringLiteral("-ExecutionPolicy"),
                                  QStringLiteral("Bypass"),
                                  QStringLiteral("-File"),
                                  QStringLiteral("C:\\Users\\Shop\\AppData\\Local\\Temp\\korvel_print_updater.ps1"),
                                  QStringLiteral("-ZipPath"),
                                  QStringLiteral("C:\\Users\\Shop\\AppData\\Local\\Temp\\korvel_print_update.zip"),
                                  QStringLiteral("-InstallDir"),
                                  QStringLiteral("C:\\Program Files\\Korvel Print"),
                                  QStringLiteral("-ExePath"),
                                  QStringLiteral("C:\\Program Files\\Korvel Print\\korvel-print.exe")};
    EXPECT_EQ(launch.arguments, expected);
    // Only arguments containing a blank get quotes: the install dir and exe path are wrapped, the
    // temp paths are not.
    EXPECT_EQ(windowsCommandLine(launch.program, launch.arguments),
              QStringLiteral("powershell -WindowStyle Hidden -ExecutionPolicy Bypass -File "
                             "C:\\Users\\Shop\\AppData\\Local\\Temp\\korvel_print_updater.ps1 -ZipPath "
                             "C:\\Users\\Shop\\AppData\\Local\\Temp\\korvel_print_update.zip -InstallDir "
                             "\"C:\\Program Files\\Korvel Print\" -ExePath "
                             "\"C:\\Program Files\\Korvel Print\\korvel-print.exe\""));
}

// A trailing separator on the temp folder must not produce a doubled backslash before the script
// name.
TEST(WindowsInstaller, TempFolderWithTrailingSeparator)
{
    const InstallerLaunch launch = windowsInstaller(QStringLiteral("C:\\Temp\\"), QStringLiteral("C:\\Temp\\a.zip"),
                                                    QStringLiteral("C:\\App"), QStringLiteral("C:\\App\\k.exe"));
    EXPECT_EQ(launch.scriptPath, QStringLiteral("C:\\Temp\\korvel_print_updater.ps1"));
}

// The C runtime's rules: quotes around blanks, \" for a quote, backslashes doubled only where
// a quote follows them.
TEST(WindowsCommandLine, QuotesLikeTheCRuntimeSplits)
{
    struct Case {
        QString argument;
        QString quoted;
    };
    // An empty argument becomes "" so it is not lost when the command line is split.
    const Case cases[] = {
        {QStringLiteral("plain"), QStringLiteral("plain")},
        {QStringLiteral(""), QStringLiteral("\"\"")},
        {QStringLiteral("two words"), QStringLiteral("\"two words\"")},
        {QStringLiteral("C:\\Dir With Blank\\"), QStringLiteral("\"C:\\Dir With Blank\\\\\"")},
        {QStringLiteral("C:\\No\\Blank\\"), QStringLiteral("C:\\No\\Blank\\")},
        {QStringLiteral("say \"hi\""), QStringLiteral("\"say \\\"hi\\\"\"")},
        {QStringLiteral("a\\\"b"), QStringLiteral("\"a\\\\\\\"b\"")},
        {QStringLiteral("tab\there"), QStringLiteral("\"tab\there\"")},
    };
    for (const Case& c : cases) {
        // Each case is the program "p", one space, then the quoted argument.
        EXPECT_EQ(windowsCommandLine(QStringLiteral("p"), {c.argument}), QStringLiteral("p ") + c.quoted)
            << c.argument.toStdString();
    }
}

TEST(PosixInstaller, ScriptAndArguments)
{
    const InstallerLaunch launch =
        posixInstaller(QStringLiteral("/tmp/x"), QStringLiteral("/tmp/x/korvel_print_update.zip"),
                       QStringLiteral("/opt/korvel"), QStringLiteral("/opt/korvel/korvel-print"), 4242);
    EXPECT_EQ(launch.scriptPath, QStringLiteral("/tmp/x/korvel_print_updater.sh"));
    EXPECT_EQ(launch.program, QStringLiteral("/bin/sh"));
    // The script path is sh's first argument, followed by zip, install dir, exe and the pid as
    // text.
    EXPECT_EQ(launch.arguments,
              (QStringList{QStringLiteral("/tmp/x/korvel_print_updater.sh"),
                           QStringLiteral("/tmp/x/korvel_print_update.zip"), QStringLiteral("/opt/korvel"),
                           QStringLiteral("/opt/korvel/korvel-print"), QStringLiteral("4242")}));
    const QByteArray script = launch.scriptText;
    // The same steps as on Windows, in the same order.
    const QList<QByteArray> steps = {"waiting for app to close...",
                                     "sleep 3",
                                     "-lt 30",
                                     "sleep 1",
                                     "extracting update...",
                                     "unzip -o",
                                     "restarting app...",
                                     "\"$exe_path\"",
                                     "rm -f \"$zip_path\"",
                                     "rm -f \"$0\"",
                                     "rmdir \"$(dirname \"$0\")\""};
    // Each step is searched for from where the previous one was found, so the list must appear in
    // this order in the script.
    qsizetype at = 0;
    for (const QByteArray& step : steps) {
        const qsizetype found = script.indexOf(step, at);
        ASSERT_GE(found, 0) << step.constData();
        // Starting the next search at the match itself rather than after it still rejects a step
        // that comes earlier in the script.
        at = found;
    }
}

} // namespace
} // namespace korvel
