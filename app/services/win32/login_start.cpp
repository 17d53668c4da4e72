// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/login_start.h"
#include "app/base/app_exception.h"
#include "app/services/win32/run_key.h"

#include <QCoreApplication>
#include <QDir>

namespace korvel {
namespace {

// Connects LoginStart to the Run key helpers; it holds no state, so each call reads or writes the
// registry afresh.
class RunKeyLoginStart : public LoginStart {
public:
    bool isEnabled() const override { return win32::isRunValueEnabled(win32::kRunValueName); }

    void setEnabled(bool enabled) override
    {
        std::wstring error;
        // The path of the executable that is running now, with backslashes, so turning the setting
        // on again records wherever the program currently lives.
        const std::wstring executable =
            QDir::toNativeSeparators(QCoreApplication::applicationFilePath()).toStdWString();
        const bool done = enabled ? win32::setRunValue(win32::kRunValueName, win32::runCommandLine(executable), error)
                                  : win32::removeRunValue(win32::kRunValueName, error);
        // Each helper fills error only when it returns false; that text, with its registry code,
        // reaches the caller as an AppException.
        if (!done) {
            throw AppException(QString::fromStdWString(error));
        }
    }
};

} // namespace

std::unique_ptr<LoginStart> createPlatformLoginStart()
{
    return std::make_unique<RunKeyLoginStart>();
}

} // namespace korvel
