// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/raw_http_client.h"

#include <QTcpServer>
#include <QTest>

namespace korvel::test {

// Scans the headers in the order received and returns the first one whose name matches, ignoring
// case. Returns nullopt when no header matches.
std::optional<QByteArray> RawResponse::header(QByteArrayView name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return std::nullopt;
}

RawHttpClient::RawHttpClient(quint16 port)
    : socket_(std::make_unique<QTcpSocket>())
{
    // Bytes land in buffer_ only while the event loop runs, which each qWaitFor below does.
    QObject::connect(socket_.get(), &QTcpSocket::readyRead, [this] { buffer_ += socket_->readAll(); });
    socket_->connectToHost(QHostAddress::LocalHost, port);
    // Connected, or refused (the socket falls back to unconnected).
    (void)QTest::qWaitFor(
        [this] {
            const auto state = socket_->state();
            return state == QAbstractSocket::ConnectedState || state == QAbstractSocket::UnconnectedState;
        },
        5000);
}

RawHttpClient::~RawHttpClient() = default;

bool RawHttpClient::isConnected() const
{
    return socket_->state() == QAbstractSocket::ConnectedState;
}

void RawHttpClient::send(const QByteArray& bytes)
{
    // flush pushes the bytes to the socket now, without waiting for the event loop.
    socket_->write(bytes);
    socket_->flush();
}

bool RawHttpClient::waitForBytes(qsizetype count, int timeoutMs)
{
    // True once at least count bytes are buffered, including bytes of replies not yet read; false
    // on timeout.
    return QTest::qWaitFor([&] { return buffer_.size() >= count; }, timeoutMs);
}

std::optional<RawResponse> RawHttpClient::readResponse(bool headRequest, int timeoutMs)
{
    // A reply's headers end at the first blank line; nothing is consumed when it does not arrive
    // in time.
    if (!QTest::qWaitFor([this] { return buffer_.contains("\r\n\r\n"); }, timeoutMs)) {
        return std::nullopt;
    }
    const qsizetype headerEnd = buffer_.indexOf("\r\n\r\n");
    // Splitting on '\n' and trimming each line also drops the '\r'.
    const QList<QByteArray> lines = buffer_.left(headerEnd).split('\n');
    RawResponse response;
    // "HTTP/1.1 404 Not Found" splits into parts with "404" at index 1; fewer than two parts give
    // no status.
    const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
    if (statusLine.size() < 2) {
        return std::nullopt;
    }
    response.status = statusLine.at(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        // colon > 0 skips lines with no colon or with an empty name.
        if (colon > 0) {
            response.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
    }
    // A missing Content-Length counts as 0. A HEAD reply may carry the header without a body, so
    // it is ignored there. With headerEnd 100 and length 5, the reply spans 100 + 4 + 5 = 109
    // bytes.
    const qsizetype length = headRequest ? 0 : response.header("Content-Length").value_or("0").toLongLong();
    const qsizetype total = headerEnd + 4 + length;
    if (!QTest::qWaitFor([&] { return buffer_.size() >= total; }, timeoutMs)) {
        return std::nullopt;
    }
    response.body = buffer_.mid(headerEnd + 4, length);
    // Only this reply is removed, so bytes of a following reply stay for the next readResponse or
    // pending().
    buffer_.remove(0, total);
    return response;
}

bool RawHttpClient::waitForClose(int timeoutMs)
{
    return QTest::qWaitFor([this] { return socket_->state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
}

void RawHttpClient::disconnect()
{
    // abort drops the connection at once and discards anything not yet sent.
    socket_->abort();
}

// Sends one request and reads one reply; returns nullopt when the connection is refused.
// Content-Length is added for a non-empty body, and for any POST, so an empty POST sends 0.
std::optional<RawResponse> request(quint16 port, const QByteArray& method, const QByteArray& path,
                                   const QByteArray& body, const QList<QByteArray>& extraHeaders)
{
    RawHttpClient client(port);
    if (!client.isConnected()) {
        return std::nullopt;
    }
    QByteArray bytes = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    for (const QByteArray& header : extraHeaders) {
        bytes += header + "\r\n";
    }
    if (!body.isEmpty() || method == "POST") {
        bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    }
    bytes += "\r\n" + body;
    client.send(bytes);
    return client.readResponse(method == "HEAD");
}

// Port 0 lets the system choose a port. The listener closes on return, so the port stays free only
// until something else takes it.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::AnyIPv4, 0);
    return probe.serverPort();
}

} // namespace korvel::test
