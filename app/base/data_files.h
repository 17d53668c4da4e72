// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace korvel {

// The path of one of the program's data files, such as "assets/tray_icon.ico": in the
// installed data folder (<prefix>/share/korvel-print on Linux, reached from the executable's
// folder so any prefix works), else beside the executable (Windows, a build tree). When it is
// in neither, the installed place, so a message can say where it was looked for.
QString dataFilePath(const QString& relativePath);

// The same for an executable in executableDir, with the data folder at dataDirFromBin
// relative to it ("" when the data files lie beside the executable).
QString dataFilePath(const QString& executableDir, const QString& dataDirFromBin, const QString& relativePath);

} // namespace korvel
