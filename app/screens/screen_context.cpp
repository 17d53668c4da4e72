// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/screen_context.h"

#include "app/platform/printer_platform.h"

namespace korvel {

// Each function captures its own copy of the bridge, so the PrinterAccess does not depend on the
// argument living on. All four operations are filled here, including the two the struct marks
// optional.
PrinterAccess PrinterAccess::of(const PrinterPlatform& bridge)
{
    return PrinterAccess{
        [bridge] { return bridge.getDevices(); },
        [bridge](PrinterConfig printer, QString displayName) {
            return bridge.printTest(std::move(printer), std::move(displayName));
        },
        [bridge](PrinterConfig printer) { return bridge.printAlignment(std::move(printer)); },
        [bridge](QString printerName) { return bridge.printerProblem(std::move(printerName)); },
    };
}

} // namespace korvel
