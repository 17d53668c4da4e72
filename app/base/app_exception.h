// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <exception>
#include <string>

namespace korvel {

// An error the application raises itself. Its text form, shown to users in job errors and
// HTTP replies, is "Exception: " + message.
class AppException : public std::exception {
public:
    explicit AppException(QString message);

    const QString& message() const noexcept { return message_; }
    QString text() const { return QStringLiteral("Exception: ") + message_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    QString message_;
    std::string what_;
};

// The text form of any caught failure: an AppException's "Exception: ..." form, otherwise
// the exception's own description.
QString errorText(const std::exception& e);

} // namespace korvel
