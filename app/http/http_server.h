// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/http/http_connection.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <memory>

namespace korvel::http {

// A listener and its connections. The number of open connections is capped: a newcomer
// past the cap closes the connection that has been idle longest, so clients that hold
// sockets open without asking anything cannot lock out the ones that do. A connection whose
// request is being handled is never closed for room; when all of them are, the newcomer is.
class Server : public QObject {
    Q_OBJECT
public:
    Server(Hooks hooks, Limits limits, QObject* parent = nullptr);
    ~Server() override;

    // False with errorString() set when the address cannot be bound.
    bool listen(const QHostAddress& address, quint16 port);
    bool isListening() const;
    // The port actually bound: the one asked for, or the system's pick when that was 0.
    quint16 serverPort() const;
    QString errorString() const;
    // Closes the listener and drops open connections; requests in flight are abandoned.
    void close();

    // Connections neither closed nor closing.
    int openConnections() const;

private:
    void onNewConnection_();
    bool makeRoom_();

    std::shared_ptr<const Hooks> hooks_;
    Limits limits_;
    std::unique_ptr<QTcpServer> listener_;
    QString errorString_;
};

} // namespace korvel::http
