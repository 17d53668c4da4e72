// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/http/caller.h"
#include "app/http/http_message.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace korvel::http {

struct Limits {
    std::uint64_t maxBodyBytes = 1024 * 1024;
    std::uint32_t maxHeaderBytes = 16 * 1024;
    std::chrono::milliseconds idleTimeout{30'000};
    // Open connections per listener; past it the connection idle longest makes room.
    int maxConnections = 64;
    // Replies written but not yet taken by the client; past it the connection reads no more
    // requests until the client catches up.
    qint64 maxPendingOutputBytes = 64 * 1024;
};

// What the owner of a listener decides; the transport only parses, limits and writes.
struct Hooks {
    std::function<QCoro::Task<Response>(Request)> handle;
    // Builds every error reply: the transport's own (malformed or oversized requests) and
    // a handler that threw. The status says which; the message says why.
    std::function<Response(int status, const QString& message)> errorReply;
    // Applied to every reply written, error replies included.
    std::function<void(Response&)> filter;
};

// One client connection: parses requests with Boost.Beast, enforces the limits, answers
// pipelined requests one at a time in order, and closes when the client asks, on protocol
// errors, or when idle. Deletes itself when the socket closes.
class Connection : public QObject {
    Q_OBJECT
public:
    Connection(QTcpSocket* socket, std::shared_ptr<const Hooks> hooks, Limits limits, QObject* parent = nullptr);
    ~Connection() override;

    // Drops the connection at once; a reply in progress is abandoned.
    void abort();

    // A handler is working on a request of this connection.
    bool isBusy() const { return busy_; }
    bool isClosing() const { return closing_; }
    // When bytes last came in or a reply last went out.
    std::chrono::steady_clock::time_point lastActivity() const { return lastActivity_; }

private:
    struct Parser;

    void onReadyRead_();
    void onBytesWritten_();
    bool outputFull_() const;
    void processInput_();
    void sendContinueIfExpected_();
    void rejectAndClose_(int status, const QString& message);
    QCoro::Task<void> serve_(Request request, bool keepAlive, bool head);
    void write_(Response response, bool keepAlive, bool head);
    void restartIdleTimer_();
    void close_();

    QPointer<QTcpSocket> socket_;
    // Handed to every request of this connection; told when the connection closes.
    std::shared_ptr<Caller> caller_ = std::make_shared<Caller>();
    std::shared_ptr<const Hooks> hooks_;
    Limits limits_;
    std::unique_ptr<Parser> parser_;
    QByteArray input_;
    QTimer idleTimer_;
    std::chrono::steady_clock::time_point lastActivity_;
    bool busy_ = false;
    bool closing_ = false;
    bool continueSent_ = false;
};

} // namespace korvel::http
