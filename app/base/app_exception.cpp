// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/app_exception.h"

namespace korvel {

// what_ is built once here, so what() returns a pointer that lasts as long as the exception.
AppException::AppException(QString message)
    : message_(std::move(message))
    , what_(QString(QStringLiteral("Exception: ") + message_).toStdString())
{
}

QString errorText(const std::exception& e)
{
    // An AppException gives its "Exception: " form.
    if (const auto* app = dynamic_cast<const AppException*>(&e)) {
        return app->text();
    }
    return QString::fromUtf8(e.what());
}

} // namespace korvel
