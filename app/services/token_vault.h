// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>

namespace korvel {

// Keeps the vendor's access token out of the settings file. The file holds what protect()
// returns: a value that starts with kProtectedMarker. A value without the marker is a
// clear-text token written by an earlier installation; it is still read.
class TokenVault {
public:
    static inline const QString kProtectedMarker = QStringLiteral("protected:");

    virtual ~TokenVault() = default;

    // Stores the token and returns the value to keep in the settings file. Never returns the
    // token itself.
    virtual QCoro::Task<QString> protect(QString token) = 0;
    // The token a stored value stands for; "" when it can no longer be recovered.
    virtual QCoro::Task<QString> reveal(QString stored) = 0;
    virtual QCoro::Task<void> erase() = 0;

    static bool isProtected(const QString& stored) { return stored.startsWith(kProtectedMarker); }
};

// The vault of this platform: DPAPI on Windows, the Secret Service on Linux.
std::unique_ptr<TokenVault> createPlatformTokenVault();

// Keeps the token in memory only. Used by tests, and by the Linux vault when no Secret
// Service answers.
class MemoryTokenVault : public TokenVault {
public:
    QCoro::Task<QString> protect(QString token) override;
    QCoro::Task<QString> reveal(QString stored) override;
    QCoro::Task<void> erase() override;

private:
    QString token_;
};

} // namespace korvel
