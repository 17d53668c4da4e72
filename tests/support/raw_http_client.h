// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTcpSocket>

#include <memory>
#include <optional>

namespace korvel::test {

// A parsed HTTP/1.1 reply as the client received it.
struct RawResponse {
    int status = 0;
    QList<std::pair<QByteArray, QByteArray>> headers; // in the order received
    QByteArray body;

    std::optional<QByteArray> header(QByteArrayView name) const;
};

// A deliberately dumb HTTP client over a real socket, for testing the server's handling of
// exactly the bytes a client sends. It waits by spinning the event loop, so a server in the
// same thread keeps working.
class RawHttpClient {
public:
    explicit RawHttpClient(quint16 port);
    ~RawHttpClient();

    bool isConnected() const;
    void send(const QByteArray& bytes);
    // Reads one reply (headers, then Content-Length bytes; HEAD replies have no body).
    std::optional<RawResponse> readResponse(bool headRequest = false, int timeoutMs = 5000);
    // Waits until the server has closed the connection.
    bool waitForClose(int timeoutMs = 5000);
    // Everything received and not yet consumed.
    QByteArray pending() const { return buffer_; }
    bool waitForBytes(qsizetype count, int timeoutMs = 5000);
    void disconnect();

private:
    std::unique_ptr<QTcpSocket> socket_;
    QByteArray buffer_;
};

// One request on a fresh connection that asks the server to close afterwards.
std::optional<RawResponse> request(quint16 port, const QByteArray& method, const QByteArray& path,
                                   const QByteArray& body = {}, const QList<QByteArray>& extraHeaders = {});

// A port nobody listens on right now.
quint16 freePort();

} // namespace korvel::test
