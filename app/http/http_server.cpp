// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/http/http_server.h"

#include <QTcpSocket>

namespace korvel::http {

// The hooks are frozen into one shared const object handed to every connection, so a running
// handler's frame keeps them alive after the server is gone.
Server::Server(Hooks hooks, Limits limits, QObject* parent)
    : QObject(parent)
    , hooks_(std::make_shared<const Hooks>(std::move(hooks)))
    , limits_(limits)
{
}

Server::~Server() = default;

bool Server::listen(const QHostAddress& address, quint16 port)
{
    // The new listener replaces listener_ only once it is bound. On failure any previous listener
    // stays, and only errorString_ changes.
    auto listener = std::make_unique<QTcpServer>();
    if (!listener->listen(address, port)) {
        errorString_ = listener->errorString();
        return false;
    }
    connect(listener.get(), &QTcpServer::newConnection, this, &Server::onNewConnection_);
    listener_ = std::move(listener);
    errorString_.clear();
    return true;
}

bool Server::isListening() const
{
    return listener_ && listener_->isListening();
}

quint16 Server::serverPort() const
{
    return listener_ ? listener_->serverPort() : 0;
}

QString Server::errorString() const
{
    return errorString_;
}

void Server::close()
{
    if (listener_) {
        listener_->close();
        listener_.reset();
    }
    // Connections are direct children of the server. abort marks each one closing at once and
    // deletes it later, so openConnections counts none of them even before they are gone.
    for (auto* connection : findChildren<Connection*>(Qt::FindDirectChildrenOnly)) {
        connection->abort();
    }
}

int Server::openConnections() const
{
    int open = 0;
    for (const auto* connection : findChildren<Connection*>(Qt::FindDirectChildrenOnly)) {
        open += connection->isClosing() ? 0 : 1;
    }
    return open;
}

// Below the cap there is room. At the cap, the idle, non-closing connection with the earliest
// lastActivity is aborted, which marks it closing and lowers the count by one. Returns false when
// every connection is busy or closing.
bool Server::makeRoom_()
{
    if (openConnections() < limits_.maxConnections) {
        return true;
    }
    Connection* oldest = nullptr;
    for (auto* connection : findChildren<Connection*>(Qt::FindDirectChildrenOnly)) {
        if (connection->isClosing() || connection->isBusy()) {
            continue;
        }
        if (!oldest || connection->lastActivity() < oldest->lastActivity()) {
            oldest = connection;
        }
    }
    if (!oldest) {
        return false;
    }
    oldest->abort();
    return true;
}

void Server::onNewConnection_()
{
    // Drains every pending socket in one signal. A socket that finds no room is aborted and
    // deleted rather than left waiting in the queue.
    while (listener_ && listener_->hasPendingConnections()) {
        QTcpSocket* socket = listener_->nextPendingConnection();
        if (!makeRoom_()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        new Connection(socket, hooks_, limits_, this);
    }
}

} // namespace korvel::http
