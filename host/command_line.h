// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace korvel {

// What the user asked for on the command line.
struct CommandLine {
    enum class Mode { Run, Background, Help, Version, Error };
    Mode mode = Mode::Run;
    // Run with the window kept in the tray, as a start at login asks.
    bool hidden = false;
    QString errorText;
};

CommandLine parseCommandLine(const QStringList& arguments);
QString helpText();
QString versionText();

} // namespace korvel
