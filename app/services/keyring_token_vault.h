// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/services/keyring.h"
#include "app/services/token_file.h"
#include "app/services/token_vault.h"

#include <memory>

namespace korvel {

// The token in the desktop keyring when there is one that works; otherwise (none, locked,
// its prompt dismissed, a write that failed or did not read back) in a file only the user can
// read. Either way the settings file only holds a marker that says which.
class KeyringTokenVault : public TokenVault {
public:
    static inline const QString kKeyringMarker = kProtectedMarker + QStringLiteral("secret-service");
    static inline const QString kFileMarker = kProtectedMarker + QStringLiteral("file");

    KeyringTokenVault(std::unique_ptr<Keyring> keyring, TokenFile file);

    QCoro::Task<QString> protect(QString token) override;
    QCoro::Task<QString> reveal(QString stored) override;
    QCoro::Task<void> erase() override;
    QString placeOf(const QString& stored) const override;

private:
    QCoro::Task<bool> protectInKeyring_(QString token);

    std::unique_ptr<Keyring> keyring_;
    TokenFile file_;
    // The keyring's token as last seen, for when the keyring stops answering during a run.
    QString memory_;
    bool noted_ = false;
};

} // namespace korvel
