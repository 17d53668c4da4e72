#pragma once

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
};

// One client connection: parses requests with Boost.Beast, enforces the limits, answers
// pipelined requests one at a time in order, and closes when the client asks, on protocol
// errors, or when idle. Deletes itself when the socket closes.
class Connection : public QObject {
    Q_OBJECT
public:
    using RequestHandler = std::function<QCoro::Task<Response>(Request)>;
    // Applied to every reply written, the connection's own error replies included.
    using ResponseFilter = std::function<void(Response&)>;

    Connection(QTcpSocket* socket, RequestHandler handler, ResponseFilter filter, Limits limits,
               QObject* parent = nullptr);
    ~Connection() override;

    // Drops the connection at once; a reply in progress is abandoned.
    void abort();

private:
    struct Parser;

    void onReadyRead_();
    void processInput_();
    void rejectAndClose_(int status, const QString& message);
    QCoro::Task<void> serve_(Request request, bool keepAlive, bool head);
    void write_(Response response, bool keepAlive, bool head);
    void restartIdleTimer_();

    QPointer<QTcpSocket> socket_;
    RequestHandler handler_;
    ResponseFilter filter_;
    Limits limits_;
    std::unique_ptr<Parser> parser_;
    QByteArray input_;
    QTimer idleTimer_;
    bool busy_ = false;
    bool closing_ = false;
    bool continueSent_ = false;
};

} // namespace korvel::http
