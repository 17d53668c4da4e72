// SPDX-License-Identifier: GPL-3.0-or-later
// Windows: the token is encrypted with DPAPI for the current user and kept, base64-encoded,
// in the settings file itself.
#include "app/services/token_vault.h"

#include <QByteArray>

// dpapi.h builds on what windows.h declares, so it comes second (and not sorted before it).
#include <windows.h>

#include <dpapi.h>

namespace korvel {
namespace {

const QString kMarker = TokenVault::kProtectedMarker + QStringLiteral("dpapi:");

QByteArray transform(const QByteArray& input, bool encrypt)
{
    DATA_BLOB in{static_cast<DWORD>(input.size()), reinterpret_cast<BYTE*>(const_cast<char*>(input.data()))};
    DATA_BLOB out{};
    const BOOL ok =
        encrypt ? CryptProtectData(&in, L"Korvel Print", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)
                : CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
    if (!ok) {
        return {};
    }
    QByteArray result(reinterpret_cast<const char*>(out.pbData), static_cast<qsizetype>(out.cbData));
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return result;
}

class DpapiTokenVault : public TokenVault {
public:
    QCoro::Task<QString> protect(QString token) override
    {
        const QByteArray blob = transform(token.toUtf8(), true);
        co_return kMarker + QString::fromLatin1(blob.toBase64());
    }

    QCoro::Task<QString> reveal(QString stored) override
    {
        if (!isProtected(stored)) {
            co_return stored;
        }
        if (!stored.startsWith(kMarker)) {
            co_return QString();
        }
        const QByteArray blob = QByteArray::fromBase64(stored.mid(kMarker.size()).toLatin1());
        co_return QString::fromUtf8(transform(blob, false));
    }

    QCoro::Task<void> erase() override { co_return; }
};

} // namespace

std::unique_ptr<TokenVault> createPlatformTokenVault()
{
    return std::make_unique<DpapiTokenVault>();
}

} // namespace korvel
