// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/command_line.h"

#include "korvel/version.h"

namespace korvel {

QString versionText()
{
    // Puts the version and the build number after the program name, joined by "+".
    return QStringLiteral("Korvel Print %1+%2").arg(QLatin1String(kVersion)).arg(kBuildNumber);
}

QString helpText()
{
    return QStringLiteral("Usage: korvel-print [option]\n"
                          "       korvel-print render FILE.json [--type invoice|order] [--paper 58|80]\n"
                          "                    [--png OUT.png] [--pdf OUT.pdf] [--escpos OUT.bin]\n"
                          "       korvel-print render --test-page [--name NAME] [--paper 58|80] [...]\n"
                          "\n"
                          "Prints receipts for a web billing application: it listens for POST /print on the\n"
                          "configured port (8765 by default), fetches the record from the billing backend and\n"
                          "prints it on the chosen printer.\n"
                          "\n"
                          "render lays out a backend record (any of the backend's JSON shapes) the way a print\n"
                          "job would and writes the cropped receipt as PNG, and on request as PDF and ESC/POS.\n"
                          "\n"
                          "Options:\n"
                          "  --hidden       start in the system tray without showing the window (as the start\n"
                          "                 at login does); end at once if Korvel Print is already running\n"
                          "  --background   run the print service without a window (commands on standard input,\n"
                          "                 events on standard output, one JSON object per line)\n"
                          "  --version      print the version and exit\n"
                          "  --help         print this help and exit\n");
}

CommandLine parseCommandLine(const QStringList& arguments)
{
    CommandLine result;
    // The first entry is the program; any other argument the platform passes is ignored, as the
    // application itself reads none.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        // Help and version return at once, so they win wherever they appear. Flags read before
        // them stay set: "--hidden --version" gives Version with hidden true.
        if (arg == u"--help" || arg == u"-h") {
            result.mode = CommandLine::Mode::Help;
            return result;
        }
        if (arg == u"--version" || arg == u"-v") {
            result.mode = CommandLine::Mode::Version;
            return result;
        }
        // Background and hidden do not stop the scan, so they combine in any order and repeating
        // one changes nothing. Any other argument, "render" included, leaves the result untouched.
        if (arg == u"--background") {
            result.mode = CommandLine::Mode::Background;
        }
        if (arg == u"--hidden") {
            result.hidden = true;
        }
    }
    // With no recognised argument the result is the default: Run, not hidden, and no error text.
    return result;
}

} // namespace korvel
