// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace korvel::test {

struct ZipEntry {
    QString name;
    QByteArray data;
    // Unix permissions; 0 leaves the entry without Unix attributes. A symlink has 0120777.
    unsigned mode = 0100644;
};

// The bytes of a ZIP archive holding the entries, names stored exactly as given.
QByteArray makeZip(const QList<ZipEntry>& entries);

} // namespace korvel::test
