// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/log.h"
#include "app/base/memory.h"
#include "host/background_main.h"
#include "host/command_line.h"
#include "host/desktop_main.h"
#include "host/gui_platform.h"
#include "host/headless_main.h"
#include "host/process_setup.h"
#include "host/render_command.h"

#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    korvel::shareOneHeap();
    korvel::keepMemoryPrivate();
    // Before anything is written, so every mode's output reaches the console it was started from.
    korvel::win32::attachConsole();
    // The arguments are decoded from the local 8-bit encoding for parsing; argv itself is passed
    // on unchanged to the mode that creates the Qt application.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }

    // The render subcommand is taken before the general parser and gets only the arguments after
    // "render".
    if (arguments.size() > 1 && arguments.at(1) == QLatin1String("render")) {
        return korvel::runRenderCommand(arguments.mid(2));
    }

    // The mode decides which kind of Qt application the process needs, so it is read first.
    const korvel::CommandLine commandLine = korvel::parseCommandLine(arguments);
    switch (commandLine.mode) {
    case korvel::CommandLine::Mode::Help:
        std::fputs(korvel::helpText().toUtf8().constData(), stdout);
        return 0;
    case korvel::CommandLine::Mode::Version:
        std::puts(korvel::versionText().toUtf8().constData());
        return 0;
    case korvel::CommandLine::Mode::Error:
        std::fprintf(stderr, "%s\n", commandLine.errorText.toUtf8().constData());
        // Exit code 2 for a bad command line, with the parser's text on standard error.
        return 2;
    case korvel::CommandLine::Mode::Background:
        // Background mode skips the display check below, since it shows no window.
        return korvel::runBackground(argc, argv);
    case korvel::CommandLine::Mode::Run:
        break;
    }
    // Without a display the desktop would abort, so a normal run falls back to the windowless
    // service; the hidden flag then plays no part.
    if (!korvel::displayReachable()) {
        korvel::logLine(QStringLiteral("[Window] No display: running the print service without a window"));
        return korvel::runHeadless(argc, argv);
    }
    return korvel::runDesktop(argc, argv, commandLine.hidden);
}
