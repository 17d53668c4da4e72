// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/single_instance.h"

#include "app/base/log.h"
#include "app/screens/instance_lock.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace korvel {

SingleInstance::SingleInstance(QString key, QObject* parent)
    : QObject(parent)
    , key_(std::move(key))
{
}

SingleInstance::~SingleInstance() = default;

// Falls back from USER to USERNAME, so the user name is found on systems that set either one.
// Hashing the user name with the writable config folder gives two users, or two config folders of
// one user, different keys. Only the first 16 hex characters of the SHA-1 are kept.
QString SingleInstance::defaultKey()
{
    const QString user = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QByteArray hash =
        QCryptographicHash::hash((user + QLatin1Char('\n') + config).toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("korvel-print-") + QString::fromLatin1(hash.left(16));
}

bool SingleInstance::askRunningToShow()
{
    // Holding the lock means no other copy runs, so false is returned without contacting anyone.
    if (holdsLock_()) {
        return false;
    }
    // The copy holding the lock may still be starting: give it a moment to listen.
    const QDeadlineTimer deadline(3000);
    // Retries every 100 ms for up to 3 seconds. Even when no answer comes, true is still returned,
    // so this copy still stands down.
    while (!contactRunning_(QByteArrayLiteral("show\n"))) {
        if (deadline.hasExpired()) {
            logLine(QStringLiteral("[Window] Another copy holds the single-instance lock but did not answer"));
            break;
        }
        QThread::msleep(100);
    }
    return true;
}

bool SingleInstance::isAnotherRunning()
{
    return !holdsLock_();
}

// The lock is tried at most once per object, so askRunningToShow and isAnotherRunning give the
// same answer. A successful lock stays held as long as this object lives; a failed one leaves
// lock_ null.
bool SingleInstance::holdsLock_()
{
    if (!lockTried_) {
        lockTried_ = true;
        lock_ = InstanceLock::acquire(key_);
    }
    return lock_ != nullptr;
}

bool SingleInstance::contactRunning_(const QByteArray& message)
{
    QLocalSocket socket;
    socket.connectToServer(key_);
    // Failing to connect within 500 ms counts as nobody listening yet.
    if (!socket.waitForConnected(500)) {
        return false;
    }
    // An empty message only checks that a listener answers.
    if (!message.isEmpty()) {
        socket.write(message);
        socket.waitForBytesWritten(1000);
    }
    socket.disconnectFromServer();
    // The disconnect may complete at once; waiting is needed only when it did not.
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(1000);
    }
    return true;
}

// Meant to be called by the copy holding the lock, since removing a leftover socket below is only
// harmless when no other copy can be listening.
bool SingleInstance::listen()
{
    server_ = std::make_unique<QLocalServer>();
    // UserAccessOption restricts the socket to the current user.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(key_)) {
        // A copy that crashed leaves its socket file behind; this copy holds the lock, so
        // nobody listens on it.
        QLocalServer::removeServer(key_);
        if (!server_->listen(key_)) {
            logLine(QStringLiteral("[Window] Single-instance check unavailable: ") + server_->errorString());
            server_.reset();
            return false;
        }
    }
    // Each accepted socket deletes itself once the peer disconnects. Any chunk read that contains
    // "show" emits showRequested.
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().contains("show")) {
                    Q_EMIT showRequested();
                }
            });
        }
    });
    return true;
}

} // namespace korvel
