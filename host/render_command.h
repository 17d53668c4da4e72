#pragma once

#include <QStringList>

namespace korvel {

// `korvel-print render`: lays out a backend's JSON record (or the test page), rasterises and
// crops it exactly as a print would, and writes what the printer would get as PNG, plus the
// PDF and the ESC/POS stream on request. arguments are those after "render". Returns the
// process exit code: 0 done, 1 rendering or writing failed, 2 bad arguments or input.
int runRenderCommand(const QStringList& arguments);

QString renderHelpText();

} // namespace korvel
