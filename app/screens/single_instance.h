// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

namespace korvel {

class InstanceLock;

// One running copy per user and settings folder: a second start asks the first to come to the
// front and then ends, instead of failing on the port. Which copy runs is decided by a lock the
// system drops with its process; the request to show goes over a local socket.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString key, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The key for this user and this settings folder.
    static QString defaultKey();

    // False when this is the first copy (it then holds the lock). True when another copy
    // runs; it has been asked to show itself.
    bool askRunningToShow();
    // Likewise, but another copy is left as it is.
    bool isAnotherRunning();
    // Becomes the running copy. False when that is impossible (then nothing is single).
    bool listen();

Q_SIGNALS:
    void showRequested();

private:
    bool holdsLock_();
    bool contactRunning_(const QByteArray& message);

    QString key_;
    bool lockTried_ = false;
    std::unique_ptr<InstanceLock> lock_;
    std::unique_ptr<QLocalServer> server_;
};

} // namespace korvel
