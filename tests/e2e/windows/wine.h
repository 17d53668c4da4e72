// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/fixtures/cups/private_cups.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <string>

namespace korvel::test {

// The wine prefix of the Windows program's tests, made by the shared runner (run_wine.sh). A
// test holds the prefix's lock for its whole run, since programs it starts keep running across
// several calls and parallel tests would share the settings file, the registry and wine's copy
// of the spooler's printers.
class WinePrefix {
public:
    WinePrefix() = default;
    ~WinePrefix();
    WinePrefix(const WinePrefix&) = delete;
    WinePrefix& operator=(const WinePrefix&) = delete;

    // Takes the prefix (waiting for another test to let it go) and makes it if needed.
    // Empty on success, else why not; `missingTool` tells a missing wine from a failure.
    std::string acquire(bool& missingTool);

    // What starts a Windows program in the prefix: the runner, then these leading arguments,
    // then the program and its own arguments; with this environment.
    static QString runner();
    static QStringList leadingArguments();
    QProcessEnvironment environment() const;
    // Runs a Windows program (with its arguments) under wine; exit code and all it wrote.
    ProcessResult run(const QStringList& arguments, int timeoutSeconds = 120) const;
    // Ends every program still running in the prefix.
    void endAll() const;

    // The Windows user's folders inside the prefix.
    QString userFolder() const;
    QString settingsFile() const;
    // A Unix path as the Windows program sees it (drive Z: is the Unix root).
    static QString windowsPath(const QString& unixPath);

private:
    int lock_ = -1;
};

} // namespace korvel::test
