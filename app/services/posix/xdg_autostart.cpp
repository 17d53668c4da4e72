// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/posix/xdg_autostart.h"

#include "app/base/app_exception.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace korvel {
namespace {

// A key of the entry's main group, "" when absent.
QString entryValue(const QByteArray& text, const QByteArray& key)
{
    // Only keys inside [Desktop Entry] count; any other group header, such as a desktop action's,
    // stops the search until [Desktop Entry] appears again.
    bool inMainGroup = false;
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        // eq > 0 skips lines without a key; key and value are trimmed, so "Hidden = true" yields
        // "true", and the first matching line wins.
        if (inMainGroup && eq > 0 && line.left(eq).trimmed() == key) {
            return QString::fromUtf8(line.mid(eq + 1).trimmed());
        }
    }
    return {};
}

} // namespace

XdgAutostart::XdgAutostart(QString autostartDir, QString executable)
    : dir_(std::move(autostartDir))
    , executable_(std::move(executable))
{
}

QString XdgAutostart::defaultAutostartDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

QString XdgAutostart::entryPath() const
{
    return QDir(dir_).filePath(QStringLiteral("korvel-print.desktop"));
}

QString XdgAutostart::quoteExecArgument(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`=%");
    // An empty argument is never plain, so it comes out as a pair of quotes.
    bool plain = !argument.isEmpty();
    for (const QChar c : argument) {
        plain = plain && !reserved.contains(c);
    }
    if (plain) {
        return argument;
    }
    // Inside quotes ", `, $ and \ take a backslash; the key's string escaping then doubles
    // every backslash, and a literal % is written %%.
    QString quoted;
    // Example: /opt/a$b/korvel becomes "/opt/a\\$b/korvel" inside quotes, and a single backslash
    // becomes four.
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$') {
            quoted += QStringLiteral("\\\\");
        } else if (c == u'\\') {
            quoted += QStringLiteral("\\\\\\");
        } else if (c == u'%') {
            quoted += u'%';
        } else if (c == u'\n') {
            quoted += QStringLiteral("\\n");
            continue;
        }
        quoted += c;
    }
    return u'"' + quoted + u'"';
}

QByteArray XdgAutostart::entryText() const
{
    // The hidden argument is appended unquoted; it holds no reserved character.
    const QString exec = quoteExecArgument(executable_) + u' ' + kHiddenArgument;
    return QByteArrayLiteral("[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Korvel Print\n"
                             "Comment=Receipt print service, started in the tray at login\n"
                             "Exec=") +
           exec.toUtf8() +
           QByteArrayLiteral("\n"
                             "Icon=korvel-print\n"
                             "Terminal=false\n"
                             "X-GNOME-Autostart-enabled=true\n");
}

bool XdgAutostart::isEnabled() const
{
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray text = file.readAll();
    // A file with neither key counts as on; a file that cannot be opened counts as off, just as a
    // missing one does.
    return entryValue(text, "Hidden") != u"true" && entryValue(text, "X-GNOME-Autostart-enabled") != u"false";
}

void XdgAutostart::setEnabled(bool enabled)
{
    const QString path = entryPath();
    if (!enabled) {
        // Turning off deletes the entry instead of writing Hidden=true; an entry that is already
        // missing needs nothing done.
        if (QFile::exists(path) && !QFile::remove(path)) {
            throw AppException(QStringLiteral("Could not remove ") + path);
        }
        return;
    }
    if (!QDir().mkpath(dir_)) {
        throw AppException(QStringLiteral("Could not create ") + dir_);
    }
    // QSaveFile writes to a temporary file and replaces the entry only at commit, so a failed
    // write leaves any previous entry untouched; the rewrite also drops a Hidden=true or disabled
    // flag the desktop had set.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(entryText()) < 0 || !file.commit()) {
        throw AppException(QStringLiteral("Could not write ") + path + QStringLiteral(": ") + file.errorString());
    }
}

} // namespace korvel
