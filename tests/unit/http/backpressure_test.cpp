// SPDX-License-Identifier: GPL-3.0-or-later
// A client that pipelines requests and never reads the replies: the server must stop reading
// from it rather than keep every reply in its own memory.
#include "tests/unit/http/server_fixture.h"

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace korvel::test {
namespace {

// A connected, non-blocking loopback socket that takes almost nothing in, so replies back up
// into the server as they would behind a client that stopped reading.
int connectNotReading(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

class Backpressure : public ServerFixture {};

TEST_F(Backpressure, AClientThatDoesNotReadItsRepliesIsNoLongerRead)
{
    startServer();
    const int fd = connectNotReading(port);
    ASSERT_GE(fd, 0);

    QByteArray burst;
    const QByteArray one = "GET /health HTTP/1.1\r\nHost: x\r\n\r\n";
    while (burst.size() < 1024 * 1024) {
        burst += one;
    }
    // Far more than the kernel's buffers hold in both directions: unless the server stops
    // reading, every byte of it goes through.
    constexpr qint64 kBudget = 128LL * 1024 * 1024;
    qint64 sent = 0;
    qint64 offset = 0;
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    QElapsedTimer total;
    total.start();
    while (sent < kBudget && sinceProgress.elapsed() < 1500 && total.elapsed() < 60000) {
        const ssize_t n =
            ::send(fd, burst.constData() + offset, static_cast<size_t>(burst.size() - offset), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            offset = (offset + n) % burst.size();
            sinceProgress.restart();
        } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            break;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    ::close(fd);
    EXPECT_LT(sent, kBudget) << "the server read every request of a client that took no reply";
    EXPECT_GT(sent, 0);

    // Other clients are served all along.
    const auto health = request(port, "GET", "/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
}

} // namespace
} // namespace korvel::test
