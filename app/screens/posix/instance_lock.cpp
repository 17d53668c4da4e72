// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/instance_lock.h"

#include "app/base/log.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace korvel {
namespace {

// flock on a file in the user's runtime folder: the kernel drops it with the process.
class FileLock : public InstanceLock {
public:
    // A descriptor of -1 holds no lock. It is handed back when locking failed for any reason other
    // than another instance, so the program still starts.
    explicit FileLock(int fd)
        : fd_(fd)
    {
    }
    ~FileLock() override
    {
        // Closing the descriptor releases the flock held on it.
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

private:
    int fd_;
};

} // namespace

std::unique_ptr<InstanceLock> InstanceLock::acquire(const QString& key)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // The runtime folder can be unknown, in which case the lock file goes in the temporary folder.
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
    }
    const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + key + QStringLiteral(".lock"));
    // O_CLOEXEC keeps child processes from inheriting the descriptor and holding the lock after
    // this process exits; mode 0600 limits the file to its owner.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        logLine(QStringLiteral("[Window] Single-instance lock unavailable: ") +
                QString::fromLocal8Bit(std::strerror(errno)));
        return std::make_unique<FileLock>(-1);
    }
    // LOCK_NB makes the call fail at once rather than wait for the holder to exit.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is saved first, because close may change it.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            // EWOULDBLOCK means another process holds the lock, and null tells the caller another
            // instance is running.
            return nullptr;
        }
        logLine(QStringLiteral("[Window] Single-instance lock unavailable: ") +
                QString::fromLocal8Bit(std::strerror(error)));
        return std::make_unique<FileLock>(-1);
    }
    return std::make_unique<FileLock>(fd);
}

} // namespace korvel
