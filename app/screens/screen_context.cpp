#include "app/screens/screen_context.h"

#include "app/base/app_exception.h"
#include "app/base/log.h"
#include "app/platform/printer_platform.h"

namespace korvel {

PrinterAccess PrinterAccess::platform()
{
    return PrinterAccess{&PrinterPlatform::getDevices, &PrinterPlatform::printTest, &PrinterPlatform::printerProblem};
}

namespace {

QCoro::Task<void> guarded(QCoro::Task<void> task, QString what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        logLine(QStringLiteral("[UI] ") + what + QStringLiteral(" failed: ") + errorText(e));
    }
}

} // namespace

void detach(QCoro::Task<void> task, QString what)
{
    guarded(std::move(task), std::move(what));
}

} // namespace korvel
