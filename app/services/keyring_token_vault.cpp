// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/keyring_token_vault.h"

#include "app/base/app_exception.h"
#include "app/base/log.h"

#include <optional>

namespace korvel {

KeyringTokenVault::KeyringTokenVault(std::unique_ptr<Keyring> keyring, TokenFile file)
    : keyring_(std::move(keyring))
    , file_(std::move(file))
{
}

QCoro::Task<bool> KeyringTokenVault::protectInKeyring_(QString token)
{
    const Keyring::Result written = co_await keyring_->write(token);
    QString problem = written.error;
    if (written.status == Keyring::Status::ok) {
        const Keyring::Result back = co_await keyring_->read();
        if (back.status == Keyring::Status::ok && back.secret == token) {
            co_return true;
        }
        problem = back.status == Keyring::Status::ok ? QStringLiteral("it gave back another value") : back.error;
    }
    if (!noted_) {
        noted_ = true;
        logLine(QStringLiteral("[Settings] No usable Secret Service (%1): the access token is kept in %2, "
                               "readable only by this user")
                    .arg(problem.isEmpty() ? QStringLiteral("no answer") : problem, file_.path()));
    }
    co_return false;
}

QCoro::Task<QString> KeyringTokenVault::protect(QString token)
{
    const bool inKeyring = co_await protectInKeyring_(token);
    if (inKeyring) {
        memory_ = token;
        // One place at a time: a copy left from a run without a keyring goes.
        try {
            file_.remove();
        } catch (const AppException& e) {
            logLine(QStringLiteral("[Settings] ") + e.message());
        }
        co_return kKeyringMarker;
    }
    file_.write(token);
    if (file_.read() != token) {
        throw AppException(QStringLiteral("The access token written to %1 did not read back").arg(file_.path()));
    }
    co_return kFileMarker;
}

QCoro::Task<QString> KeyringTokenVault::reveal(QString stored)
{
    if (!isProtected(stored)) {
        co_return stored;
    }
    if (stored == kFileMarker) {
        try {
            co_return file_.read().value_or(QString());
        } catch (const AppException& e) {
            logLine(QStringLiteral("[Settings] ") + e.message());
            co_return QString();
        }
    }
    if (stored != kKeyringMarker) {
        co_return QString();
    }
    // Always ask the keyring: another process of this user (the window and the background
    // service) may have logged in or out since. The copy in memory only stands in when the
    // keyring cannot answer.
    const Keyring::Result found = co_await keyring_->read();
    if (found.status == Keyring::Status::ok) {
        memory_ = found.secret;
    } else if (found.status == Keyring::Status::notFound) {
        memory_.clear();
    } else {
        logLine(QStringLiteral("[Settings] The Secret Service did not give the access token: ") + found.error);
    }
    // A copy: g++ 12 moves a member named in co_return out of the object.
    QString token = memory_;
    co_return token;
}

QCoro::Task<void> KeyringTokenVault::erase()
{
    memory_.clear();
    std::optional<AppException> leftOver;
    try {
        file_.remove();
    } catch (const AppException& e) {
        leftOver = e;
    }
    // An entry that was never written is as good as erased.
    const Keyring::Result removed = co_await keyring_->remove();
    (void)removed;
    if (leftOver) {
        // A token left on disk after a logout must not go unnoticed.
        throw *leftOver;
    }
}

QString KeyringTokenVault::placeOf(const QString& stored) const
{
    if (!isProtected(stored)) {
        return clearTextPlace();
    }
    if (stored == kFileMarker) {
        return QStringLiteral("in %1, readable only by you").arg(file_.path());
    }
    return QStringLiteral("in the desktop keyring (Secret Service)");
}

} // namespace korvel
