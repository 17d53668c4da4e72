// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/screen_context.h"

#include "app/platform/printer_platform.h"

namespace korvel {

PrinterAccess PrinterAccess::platform()
{
    return PrinterAccess{&PrinterPlatform::getDevices, &PrinterPlatform::printTest, &PrinterPlatform::printerProblem};
}

} // namespace korvel
