// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/services/token_vault.h"

#include <QByteArray>

#include <memory>

namespace korvel {

// Encryption tied to the user's account (DPAPI on Windows). Each call returns false and
// fills `error` when it fails.
class UserCipher {
public:
    virtual ~UserCipher() = default;
    virtual bool encrypt(const QByteArray& plain, QByteArray& sealed, QString& error) = 0;
    virtual bool decrypt(const QByteArray& sealed, QByteArray& plain, QString& error) = 0;
};

// Keeps the token in the settings file itself, encrypted for the user: the stored value is the
// marker followed by the encrypted token in base64.
class CipherTokenVault : public TokenVault {
public:
    static inline const QString kMarker = kProtectedMarker + QStringLiteral("dpapi:");

    explicit CipherTokenVault(std::unique_ptr<UserCipher> cipher);

    // Throws when the token cannot be encrypted or does not decrypt back to itself.
    QCoro::Task<QString> protect(QString token) override;
    QCoro::Task<QString> reveal(QString stored) override;
    QCoro::Task<void> erase() override;
    QString placeOf(const QString& stored) const override;

private:
    std::unique_ptr<UserCipher> cipher_;
};

} // namespace korvel
