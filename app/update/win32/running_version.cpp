// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/update/running_version.h"

#include "app/update/win32/product_version.h"
#include "korvel/version.h"

#include <QCoreApplication>

namespace korvel {

QString productVersionText()
{
    const std::wstring exe = QCoreApplication::applicationFilePath().toStdWString();
    const std::wstring fromResource = productVersionOf(exe);
    if (!fromResource.empty()) {
        return QString::fromStdWString(fromResource);
    }
    // A build without a version resource still knows what it was built as.
    return QString::fromUtf8(kVersion) + u'+' + QString::number(kBuildNumber);
}

} // namespace korvel
