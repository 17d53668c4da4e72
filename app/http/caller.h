// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHostAddress>
#include <QObject>

namespace korvel::http {

// The client connection a request came on, as its handler sees it: whether the client is
// still there to receive the reply. A handler that waits a long time (on a person, say) can
// give up when the client leaves instead of acting for nobody.
class Caller : public QObject {
    Q_OBJECT
public:
    bool isConnected() const { return connected_; }
    // Whether the client runs on this computer (it connected from a loopback address).
    bool isLocal() const { return local_; }
    void setPeer(const QHostAddress& address) { local_ = address.isLoopback(); }

    // Called by the connection when it closes: the client went away, or the server dropped
    // the connection or was stopped. gone() is emitted the first time only.
    void markGone();

Q_SIGNALS:
    void gone();

private:
    bool connected_ = true;
    bool local_ = true;
};

} // namespace korvel::http
