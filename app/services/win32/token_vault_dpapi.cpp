// SPDX-License-Identifier: GPL-3.0-or-later
// Windows: the token is encrypted with DPAPI for the current user and kept, base64-encoded,
// in the settings file itself.
#include "app/services/cipher_token_vault.h"

// dpapi.h builds on what windows.h declares, so it comes second (and not sorted before it).
#include <windows.h>

#include <dpapi.h>

namespace korvel {
namespace {

class DpapiCipher : public UserCipher {
public:
    bool encrypt(const QByteArray& plain, QByteArray& sealed, QString& error) override
    {
        return transform(plain, true, sealed, error);
    }
    bool decrypt(const QByteArray& sealed, QByteArray& plain, QString& error) override
    {
        return transform(sealed, false, plain, error);
    }

private:
    static bool transform(const QByteArray& input, bool encrypt, QByteArray& output, QString& error)
    {
        DATA_BLOB in{static_cast<DWORD>(input.size()), reinterpret_cast<BYTE*>(const_cast<char*>(input.data()))};
        DATA_BLOB out{};
        const BOOL ok =
            encrypt ? CryptProtectData(&in, L"Korvel Print", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)
                    : CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
        if (!ok) {
            error = QStringLiteral("%1 failed (err=%2)")
                        .arg(encrypt ? QStringLiteral("CryptProtectData") : QStringLiteral("CryptUnprotectData"))
                        .arg(GetLastError());
            return false;
        }
        output = QByteArray(reinterpret_cast<const char*>(out.pbData), static_cast<qsizetype>(out.cbData));
        SecureZeroMemory(out.pbData, out.cbData);
        LocalFree(out.pbData);
        return true;
    }
};

} // namespace

std::unique_ptr<TokenVault> createPlatformTokenVault()
{
    return std::make_unique<CipherTokenVault>(std::make_unique<DpapiCipher>());
}

} // namespace korvel
