// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/screen_context.h"

#include "app/platform/printer_platform.h"

namespace korvel {

PrinterAccess PrinterAccess::of(const PrinterPlatform& bridge)
{
    return PrinterAccess{
        [bridge] { return bridge.getDevices(); },
        [bridge](QString printerName, QString displayName, int paperWidthMm) {
            return bridge.printTest(std::move(printerName), std::move(displayName), paperWidthMm);
        },
        [bridge](QString printerName) { return bridge.printerProblem(std::move(printerName)); },
    };
}

} // namespace korvel
