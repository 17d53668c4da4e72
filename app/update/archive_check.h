// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <stdexcept>

namespace korvel {

// The downloaded update cannot be trusted and is not installed. Its text is shown as it is
// ("Update failed: checksum mismatch"): it is a verdict, not an error of the application.
class UpdateRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// True when an entry name stays inside the folder it is unpacked into: relative, no drive
// or UNC prefix, no ".." component with either separator.
bool isSafeEntryName(const QString& name);

// Throws UpdateRefused unless the file is a ZIP archive whose every entry can be read back
// with a matching CRC, has a safe name and is not a symbolic link (which could point a later
// entry outside the installation folder).
void checkUpdateArchive(const QString& path);

} // namespace korvel
