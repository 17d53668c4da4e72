// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/token_vault.h"

namespace korvel {

QCoro::Task<QString> MemoryTokenVault::protect(QString token)
{
    // There is one slot, and the returned marker is the same for every token, so reveal gives the
    // latest token for any marker.
    token_ = std::move(token);
    co_return kProtectedMarker + QStringLiteral("memory");
}

QCoro::Task<QString> MemoryTokenVault::reveal(QString stored)
{
    // A value without the marker is a clear-text token and comes back unchanged.
    co_return isProtected(stored) ? token_ : stored;
}

QCoro::Task<void> MemoryTokenVault::erase()
{
    token_.clear();
    co_return;
}

QString MemoryTokenVault::placeOf(const QString& stored) const
{
    return isProtected(stored) ? QStringLiteral("in memory only") : clearTextPlace();
}

} // namespace korvel
