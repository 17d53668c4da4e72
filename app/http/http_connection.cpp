// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/http/http_connection.h"

#include "app/base/app_exception.h"

#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http.hpp>

#include <iterator>

namespace korvel::http {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;

struct Connection::Parser {
    explicit Parser(const Limits& limits)
    {
        parser.body_limit(limits.maxBodyBytes);
        parser.header_limit(limits.maxHeaderBytes);
        parser.eager(true);
    }
    bhttp::request_parser<bhttp::string_body> parser;
};

namespace {

// The socket stops reading from the network when this much is waiting; a client that sends
// faster than we answer is held back by TCP instead of filling our memory.
constexpr qint64 kSocketReadBuffer = 64 * 1024;

QByteArray toBytes(beast::string_view s)
{
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

Request toRequest(bhttp::request<bhttp::string_body>&& message)
{
    Request request;
    request.method = QString::fromLatin1(toBytes(message.method_string()));
    const QByteArray target = toBytes(message.target());
    const qsizetype query = target.indexOf('?');
    request.path = QString::fromUtf8(query < 0 ? target : target.left(query));
    if (query >= 0) {
        request.query = QString::fromUtf8(target.mid(query + 1));
    }
    request.headers.reserve(static_cast<size_t>(std::distance(message.begin(), message.end())));
    for (const auto& field : message) {
        request.headers.emplace_back(toBytes(field.name_string()), toBytes(field.value()));
    }
    std::string& body = message.body();
    request.body = QByteArray(body.data(), static_cast<qsizetype>(body.size()));
    return request;
}

// Written by hand rather than through Beast's header container and a string stream: the
// reply is a handful of fixed headers, and building it went through more allocations than
// the rest of the exchange.
QByteArray serialize(const Response& response, bool keepAlive, bool head)
{
    const beast::string_view reason =
        bhttp::obsolete_reason(bhttp::int_to_status(static_cast<unsigned>(response.status)));
    qsizetype size = 64 + static_cast<qsizetype>(reason.size()) + (head ? 0 : response.body.size());
    for (const auto& [name, value] : response.headers) {
        size += name.size() + value.size() + 4;
    }
    QByteArray bytes;
    bytes.reserve(size);
    bytes.append("HTTP/1.1 ").append(QByteArray::number(response.status)).append(' ');
    bytes.append(reason.data(), static_cast<qsizetype>(reason.size())).append("\r\n");
    for (const auto& [name, value] : response.headers) {
        bytes.append(name).append(": ").append(value).append("\r\n");
    }
    // A HEAD reply carries the headers the GET reply would have, its length included, and no body.
    bytes.append("Content-Length: ").append(QByteArray::number(response.body.size())).append("\r\n");
    if (!keepAlive) {
        bytes.append("Connection: close\r\n");
    }
    bytes.append("\r\n");
    if (!head) {
        bytes.append(response.body);
    }
    return bytes;
}

} // namespace

Connection::Connection(QTcpSocket* socket, std::shared_ptr<const Hooks> hooks, Limits limits, QObject* parent)
    : QObject(parent)
    , socket_(socket)
    , hooks_(std::move(hooks))
    , limits_(limits)
    , parser_(std::make_unique<Parser>(limits_))
{
    socket->setParent(this);
    socket->setReadBufferSize(kSocketReadBuffer);
    caller_->setPeer(socket->peerAddress());
    idleTimer_.setSingleShot(true);
    connect(&idleTimer_, &QTimer::timeout, this, [this] {
        if (!busy_) {
            abort();
        }
    });
    connect(socket, &QTcpSocket::readyRead, this, &Connection::onReadyRead_);
    connect(socket, &QTcpSocket::bytesWritten, this, &Connection::onBytesWritten_);
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        close_();
        deleteLater();
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error != QAbstractSocket::RemoteHostClosedError || !busy_) {
            deleteLater();
        }
    });
    restartIdleTimer_();
    // Bytes may have arrived before we connected to readyRead.
    QMetaObject::invokeMethod(this, &Connection::onReadyRead_, Qt::QueuedConnection);
}

Connection::~Connection()
{
    close_();
}

void Connection::close_()
{
    // Closing first: a handler told here may finish at once, and its reply must find the
    // connection closed rather than write to a socket that is going.
    closing_ = true;
    caller_->markGone();
}

void Connection::abort()
{
    close_();
    if (socket_) {
        socket_->abort();
    }
    deleteLater();
}

void Connection::restartIdleTimer_()
{
    lastActivity_ = std::chrono::steady_clock::now();
    idleTimer_.start(limits_.idleTimeout);
}

bool Connection::outputFull_() const
{
    return socket_ && socket_->bytesToWrite() > limits_.maxPendingOutputBytes;
}

void Connection::onBytesWritten_()
{
    // A client that stopped taking its replies was not read from; now it may go on.
    if (!outputFull_()) {
        onReadyRead_();
    }
}

void Connection::onReadyRead_()
{
    // A client that pipelines requests but does not read the replies is left unread: its bytes
    // wait in the socket buffer and TCP holds it back, instead of its replies piling up here.
    if (busy_ || closing_ || !socket_ || outputFull_()) {
        return;
    }
    input_ += socket_->readAll();
    restartIdleTimer_();
    processInput_();
}

void Connection::processInput_()
{
    while (!busy_ && !closing_ && !input_.isEmpty() && !outputFull_()) {
        beast::error_code ec;
        const std::size_t used =
            parser_->parser.put(boost::asio::const_buffer(input_.constData(), static_cast<size_t>(input_.size())), ec);
        input_.remove(0, static_cast<qsizetype>(used));

        const bool needMore = ec == bhttp::error::need_more;
        if (needMore) {
            ec = {};
        }
        if (ec) {
            // The one place a parse failure becomes a status.
            if (ec == bhttp::error::body_limit) {
                rejectAndClose_(413, QStringLiteral("Request body too large"));
            } else if (ec == bhttp::error::header_limit) {
                rejectAndClose_(431, QStringLiteral("Request headers too large"));
            } else {
                rejectAndClose_(400, QStringLiteral("Bad request: ") + QString::fromStdString(ec.message()));
            }
            return;
        }
        auto& parser = parser_->parser;
        if (parser.is_done()) {
            bhttp::request<bhttp::string_body> message = parser.release();
            parser_ = std::make_unique<Parser>(limits_);
            continueSent_ = false;
            const bool keepAlive = message.keep_alive();
            const bool head = message.method() == bhttp::verb::head;
            busy_ = true;
            idleTimer_.stop();
            Request request = toRequest(std::move(message));
            request.caller = caller_;
            serve_(std::move(request), keepAlive, head);
            return;
        }
        // After need_more Beast must see new bytes before it is called again; the same rest
        // once more trips its chunk parser.
        if (used == 0 || needMore) {
            break; // waiting for more bytes
        }
    }
    sendContinueIfExpected_();
}

void Connection::sendContinueIfExpected_()
{
    // Once the header is read, even when no body byte has arrived yet: the client waits for
    // this before it sends the body.
    if (busy_ || closing_ || continueSent_ || !socket_ || !parser_->parser.is_header_done()) {
        return;
    }
    if (beast::iequals(parser_->parser.get()[bhttp::field::expect], "100-continue")) {
        continueSent_ = true;
        socket_->write("HTTP/1.1 100 Continue\r\n\r\n");
    }
}

void Connection::rejectAndClose_(int status, const QString& message)
{
    write_(hooks_->errorReply(status, message), false, false);
}

QCoro::Task<void> Connection::serve_(Request request, bool keepAlive, bool head)
{
    QPointer<Connection> self(this);
    // Held by the frame: the connection and its listener may be gone when the handler ends.
    const std::shared_ptr<const Hooks> hooks = hooks_;
    Response response;
    try {
        Response handled = co_await hooks->handle(std::move(request));
        response = std::move(handled);
    } catch (const std::exception& e) {
        response = hooks->errorReply(500, errorText(e));
    }
    if (!self || closing_) {
        co_return; // the client left, or the server was stopped
    }
    busy_ = false;
    write_(std::move(response), keepAlive, head);
    if (!closing_) {
        restartIdleTimer_();
        onReadyRead_();
    }
}

void Connection::write_(Response response, bool keepAlive, bool head)
{
    if (!socket_) {
        return;
    }
    if (hooks_->filter) {
        hooks_->filter(response);
    }
    socket_->write(serialize(response, keepAlive, head));
    // Hand the bytes to the system now: work scheduled after this reply must not go first.
    socket_->flush();
    if (!keepAlive) {
        closing_ = true;
        idleTimer_.stop();
        socket_->disconnectFromHost();
    }
}

} // namespace korvel::http
