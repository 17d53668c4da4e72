// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

namespace korvel {

// One running copy per user and settings folder: a second start asks the first to come to the
// front and then ends, instead of failing on the port.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString key, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The key for this user and this settings folder.
    static QString defaultKey();

    // True when another copy answered; it has been asked to show itself.
    bool askRunningToShow();
    // True when another copy answered; it is left as it is.
    bool isAnotherRunning();
    // Becomes the running copy. False when that is impossible (then nothing is single).
    bool listen();

Q_SIGNALS:
    void showRequested();

private:
    bool contactRunning_(const QByteArray& message);

    QString key_;
    std::unique_ptr<QLocalServer> server_;
};

} // namespace korvel
