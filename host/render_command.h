// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

#include <cstdio>

namespace korvel {

// `korvel-print render`: lays out a backend's JSON record (or the test page), rasterises and
// crops it exactly as a print would, and writes what the printer would get as PNG, plus the
// PDF and the ESC/POS stream on request. arguments are those after "render". Returns the
// process exit code: 0 done, 1 rendering or writing failed, 2 bad arguments or input. What was
// written goes to out, one line per file; a failure is one line on err.
int runRenderCommand(const QStringList& arguments, std::FILE* out = stdout, std::FILE* err = stderr);

QString renderHelpText();

} // namespace korvel
