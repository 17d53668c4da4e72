// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace korvel {

// An ISO 8601 date or date-time as "dd/MM/yyyy HH:mm": a value with Z or an offset shows its
// UTC fields, one without a zone shows the fields as written. Text that is not such a date
// shows as itself, cut to its first 16 UTF-16 units.
QString formatReceiptDate(const QString& text);

} // namespace korvel
