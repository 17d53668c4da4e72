// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/cipher_token_vault.h"

#include "app/base/app_exception.h"
#include "app/base/log.h"

namespace korvel {

CipherTokenVault::CipherTokenVault(std::unique_ptr<UserCipher> cipher)
    : cipher_(std::move(cipher))
{
}

// The token is decrypted again right after encryption and compared, so a cipher that cannot read
// its own output fails now rather than at the next start. For example, "abc" is stored as kMarker
// followed by the base64 of the sealed bytes.
QCoro::Task<QString> CipherTokenVault::protect(QString token)
{
    const QByteArray plain = token.toUtf8();
    QByteArray sealed;
    QString error;
    if (!cipher_->encrypt(plain, sealed, error)) {
        throw AppException(QStringLiteral("The access token could not be protected: ") + error);
    }
    QByteArray back;
    if (!cipher_->decrypt(sealed, back, error) || back != plain) {
        throw AppException(QStringLiteral("The protected access token did not read back: ") +
                           (error.isEmpty() ? QStringLiteral("another value came out") : error));
    }
    co_return kMarker + QString::fromLatin1(sealed.toBase64());
}

// A value isProtected rejects is clear text and is returned unchanged; a protected value without
// this vault's marker reads as no token.
QCoro::Task<QString> CipherTokenVault::reveal(QString stored)
{
    if (!isProtected(stored)) {
        co_return stored;
    }
    if (!stored.startsWith(kMarker)) {
        co_return QString();
    }
    // Strict decoding: a bad base64 character fails the result instead of being skipped.
    const auto sealed =
        QByteArray::fromBase64Encoding(stored.mid(kMarker.size()).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    QByteArray plain;
    QString error;
    if (!sealed || !cipher_->decrypt(*sealed, plain, error)) {
        // Another user's or another machine's value: logged out rather than a broken start.
        logLine(QStringLiteral("[Settings] The stored access token cannot be decrypted: ") +
                (sealed ? error : QStringLiteral("not base64")));
        co_return QString();
    }
    co_return QString::fromUtf8(plain);
}

// Completes at once; the caller clears the stored value itself.
QCoro::Task<void> CipherTokenVault::erase()
{
    // Nothing is kept outside the settings file.
    co_return;
}

// Answers from the stored value's form alone, without trying to decrypt it.
QString CipherTokenVault::placeOf(const QString& stored) const
{
    return isProtected(stored) ? QStringLiteral("in the settings file, encrypted for your Windows account")
                               : clearTextPlace();
}

} // namespace korvel
