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

    // Stores the token and returns the value to keep in the settings file, only once the
    // stored copy has been read back. Never returns the token itself. Throws when the token
    // could not be stored; whatever was stored before is then still in place.
    virtual QCoro::Task<QString> protect(QString token) = 0;
    // The token a stored value stands for; "" when it can no longer be recovered.
    virtual QCoro::Task<QString> reveal(QString stored) = 0;
    virtual QCoro::Task<void> erase() = 0;
    // Where the token behind a stored value is kept, in words for the settings screen
    // ("in the desktop keyring (Secret Service)").
    virtual QString placeOf(const QString& stored) const = 0;

    static bool isProtected(const QString& stored) { return stored.startsWith(kProtectedMarker); }
    static QString clearTextPlace() { return QStringLiteral("in the settings file, as clear text"); }
};

// The vault of this platform: DPAPI on Windows; on Linux the Secret Service, or a file only the
// user can read where there is no usable Secret Service.
std::unique_ptr<TokenVault> createPlatformTokenVault();

// Keeps the token in memory only. Used by tests.
class MemoryTokenVault : public TokenVault {
public:
    QCoro::Task<QString> protect(QString token) override;
    QCoro::Task<QString> reveal(QString stored) override;
    QCoro::Task<void> erase() override;
    QString placeOf(const QString& stored) const override;

private:
    QString token_;
};

} // namespace korvel
