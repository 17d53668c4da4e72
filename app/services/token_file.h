// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

namespace korvel {

// The access token in a file only its owner may read or write (mode 0600): where a Linux
// program keeps a secret when the desktop has no usable keyring.
class TokenFile {
public:
    explicit TokenFile(QString path);

    // $XDG_CONFIG_HOME/Korvel/korvel-print.token, beside the settings file and never in it.
    static QString defaultPath();

    const QString& path() const { return path_; }

    // Replaces the content as a whole: a new 0600 file is written, flushed and renamed over
    // the old one, so a failure leaves the previous token in place. Throws on failure.
    void write(const QString& token) const;
    // None when there is no file. A file others could read is first made private again.
    // Throws when the file exists but cannot be read.
    std::optional<QString> read() const;
    // Ignores a file that is already gone; throws when one is left behind.
    void remove() const;
    // Deletes the half-written files a write cut short by a crash or kill -9 left beside the
    // token (each may hold an earlier token). Files younger than a minute may belong to a
    // write in progress in another process and stay. Called by read() and write().
    void removeLeftovers() const;

private:
    QString path_;
};

} // namespace korvel
