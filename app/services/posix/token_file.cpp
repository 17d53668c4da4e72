// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/token_file.h"

#include "app/base/app_exception.h"
#include "app/base/log.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvel {
namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Closes the descriptor however the function is left.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// Loops because write may take fewer bytes than asked; an interrupted call is retried, and an
// error or a zero-byte write returns false with errno as the call left it.
bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace

TokenFile::TokenFile(QString path)
    : path_(std::move(path))
{
}

QString TokenFile::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Korvel/korvel-print.token");
}

void TokenFile::removeLeftovers() const
{
    const QFileInfo token(path_);
    // mkstemp's names: the token's name, a dot and six characters.
    const QString pattern = token.fileName() + QStringLiteral(".??????");
    // Only leftovers last changed more than a minute ago are removed, so a temporary file that a
    // concurrent write may still be filling is left alone; symbolic links are skipped, never
    // removed.
    const QDateTime settled = QDateTime::currentDateTimeUtc().addSecs(-60);
    const QFileInfoList leftovers =
        QDir(token.absolutePath()).entryInfoList({pattern}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& leftover : leftovers) {
        if (leftover.isSymLink() || leftover.lastModified().toUTC() > settled) {
            continue;
        }
        // A file already gone is not an error; any other failure is only logged, so the token can
        // still be written or read.
        if (::unlink(QFile::encodeName(leftover.absoluteFilePath()).constData()) != 0 && errno != ENOENT) {
            logLine(QStringLiteral("[Settings] Could not remove the leftover token file %1: %2")
                        .arg(leftover.absoluteFilePath(), systemError(errno)));
        }
    }
}

void TokenFile::write(const QString& token) const
{
    removeLeftovers();
    const QString dir = QFileInfo(path_).absolutePath();
    // Only a folder made here is restricted to the user (0700); a folder that already existed
    // keeps its mode.
    if (!QFileInfo::exists(dir)) {
        if (!QDir().mkpath(dir)) {
            throw AppException(QStringLiteral("Could not create the folder %1 for the access token").arg(dir));
        }
        ::chmod(QFile::encodeName(dir).constData(), 0700);
    }
    // mkstemp makes the file 0600 from the start: the token is never readable by others,
    // not even for a moment.
    QByteArray temporary = QFile::encodeName(path_ + QStringLiteral(".XXXXXX"));
    // mkstemp replaces the six X's in place, so temporary then holds the real name used by the
    // rename and unlink below.
    Descriptor file{::mkstemp(temporary.data())};
    if (file.fd < 0) {
        throw AppException(QStringLiteral("Could not write the access token to %1: %2").arg(path_, systemError(errno)));
    }
    const bool written = writeAll(file.fd, token.toUtf8()) && ::fsync(file.fd) == 0;
    // errno is captured before close, which may overwrite it, so a failed write or fsync reports
    // its own cause.
    const int writeError = errno;
    ::close(file.fd);
    // Marking the descriptor closed keeps the Descriptor destructor from closing it a second time.
    file.fd = -1;
    // rename replaces the token in one step, so a reader sees the old file or the new one, never a
    // partial one; on any failure the temporary file is unlinked and the matching errno reported.
    if (!written || ::rename(temporary.constData(), QFile::encodeName(path_).constData()) != 0) {
        const int error = written ? errno : writeError;
        ::unlink(temporary.constData());
        throw AppException(QStringLiteral("Could not write the access token to %1: %2").arg(path_, systemError(error)));
    }
}

std::optional<QString> TokenFile::read() const
{
    removeLeftovers();
    // O_NOFOLLOW makes the open fail when the token's path is a symbolic link, and O_CLOEXEC keeps
    // the descriptor out of child processes.
    Descriptor file{::open(QFile::encodeName(path_).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
    if (file.fd < 0) {
        // A missing file means no token is stored: none, not an error.
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throw AppException(
            QStringLiteral("Could not read the access token from %1: %2").arg(path_, systemError(errno)));
    }
    struct stat info {};
    // Mask 077 covers the group and other permission bits; when any is set the file is put back to
    // 0600 before its contents are read.
    if (::fstat(file.fd, &info) == 0 && (info.st_mode & 077) != 0) {
        logLine(QStringLiteral("[Settings] %1 was readable by others; it is private again").arg(path_));
        ::fchmod(file.fd, 0600);
    }
    QByteArray bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw AppException(
                QStringLiteral("Could not read the access token from %1: %2").arg(path_, systemError(errno)));
        }
        if (n == 0) {
            break;
        }
        bytes.append(buffer, n);
    }
    // The whole file is the token, decoded as UTF-8 without trimming; an empty file gives an empty
    // string rather than none.
    return QString::fromUtf8(bytes);
}

void TokenFile::remove() const
{
    // Removing a token file that does not exist succeeds.
    if (::unlink(QFile::encodeName(path_).constData()) != 0 && errno != ENOENT) {
        throw AppException(
            QStringLiteral("Could not remove the access token file %1: %2").arg(path_, systemError(errno)));
    }
}

} // namespace korvel
