// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/registrable_domain.h"

#include <QHostAddress>
#include <QUrl>

#include <libpsl.h>

namespace korvel {

QString registrableDomain(const QString& host)
{
    // The system's newest list (Debian's publicsuffix package), else the one built into libpsl.
    static const psl_ctx_t* const list = psl_latest(nullptr);
    const QString lower = QUrl::fromAce(QUrl::toAce(host)).toLower();
    if (lower.isEmpty() || list == nullptr || !QHostAddress(lower).isNull()) {
        return lower;
    }
    const QByteArray utf8 = lower.toUtf8();
    const char* domain = psl_registrable_domain(list, utf8.constData());
    return domain != nullptr ? QString::fromUtf8(domain) : lower;
}

} // namespace korvel
