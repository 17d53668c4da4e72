// SPDX-License-Identifier: GPL-3.0-or-later
// The listener's cap on open connections: clients that open sockets and ask nothing must not
// lock out the ones that ask, and a request being answered is never dropped to make room.
#include "app/http/http_server.h"
#include "tests/support/raw_http_client.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace korvel::test {
namespace {

using namespace std::chrono_literals;

class HttpServerTest : public ::testing::Test {
protected:
    void start(int maxConnections)
    {
        http::Hooks hooks;
        hooks.handle = [this](http::Request request) -> QCoro::Task<http::Response> {
            if (request.path == u"/wait") {
                // Waits for nothing but its caller to go.
                waiting = request.caller;
                if (request.caller->isConnected()) {
                    co_await qCoro(request.caller.get(), &http::Caller::gone);
                }
                ++waitsEnded;
            }
            if (request.path == u"/slow") {
                ++slowStarted;
                QTimer timer;
                timer.setSingleShot(true);
                timer.start(300ms);
                co_await timer;
            }
            co_return http::Response::text(QStringLiteral("ok"), 200);
        };
        hooks.errorReply = [](int status, const QString& message) { return http::Response::text(message, status); };
        server = std::make_unique<http::Server>(std::move(hooks), http::Limits{.maxConnections = maxConnections});
        port = freePort();
        ASSERT_TRUE(server->listen(QHostAddress::LocalHost, port));
    }

    // A client the server has accepted, counted among its open connections.
    std::unique_ptr<RawHttpClient> connectOne()
    {
        const int before = server->openConnections();
        auto client = std::make_unique<RawHttpClient>(port);
        EXPECT_TRUE(QTest::qWaitFor([&] { return server->openConnections() == before + 1; }, 2000));
        return client;
    }

    std::unique_ptr<http::Server> server;
    quint16 port = 0;
    int slowStarted = 0;
    std::shared_ptr<const http::Caller> waiting;
    int waitsEnded = 0;
};

TEST_F(HttpServerTest, HonestCallersAreServedPastTheCap)
{
    start(3);
    std::vector<std::unique_ptr<RawHttpClient>> silent;
    for (int i = 0; i < 3; ++i) {
        silent.push_back(connectOne());
    }
    silent[1]->send("GET /hea"); // half a request is no request
    for (int i = 0; i < 5; ++i) {
        const auto response = request(port, "GET", "/health");
        ASSERT_TRUE(response) << i;
        EXPECT_EQ(response->status, 200) << i;
    }
    // The first caller took the room of the connection idle longest; the others found room.
    EXPECT_TRUE(silent[0]->waitForClose(2000));
    EXPECT_TRUE(silent[1]->isConnected());
    EXPECT_TRUE(silent[2]->isConnected());
}

TEST_F(HttpServerTest, TheConnectionIdleLongestMakesRoomNotTheOldest)
{
    start(2);
    auto first = connectOne();
    auto second = connectOne();
    first->send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(first->readResponse());

    RawHttpClient newcomer(port);
    EXPECT_TRUE(second->waitForClose(2000));
    newcomer.send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
    const auto answered = newcomer.readResponse();
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->status, 200);
    first->send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
    const auto again = first->readResponse();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200);
}

TEST_F(HttpServerTest, RequestsBeingAnsweredAreNeverDroppedForRoom)
{
    start(2);
    auto first = connectOne();
    auto second = connectOne();
    first->send("GET /slow HTTP/1.1\r\nHost: x\r\n\r\n");
    second->send("GET /slow HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(QTest::qWaitFor([this] { return slowStarted == 2; }, 2000));

    RawHttpClient newcomer(port);
    EXPECT_TRUE(newcomer.waitForClose(2000));
    for (auto* client : {first.get(), second.get()}) {
        const auto response = client->readResponse();
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, 200);
    }
}

TEST_F(HttpServerTest, AHandlerLearnsThatItsCallerIsGone)
{
    // The client hanging up and the server closing both end the wait, while the handler runs.
    for (const bool serverCloses : {false, true}) {
        SCOPED_TRACE(serverCloses ? "server closes" : "client hangs up");
        start(4);
        waiting.reset();
        waitsEnded = 0;
        RawHttpClient client(port);
        client.send("GET /wait HTTP/1.1\r\nHost: x\r\n\r\n");
        ASSERT_TRUE(QTest::qWaitFor([this] { return waiting != nullptr; }, 2000));
        EXPECT_TRUE(waiting->isConnected());
        EXPECT_EQ(waitsEnded, 0);
        if (serverCloses) {
            server->close();
        } else {
            client.disconnect();
        }
        EXPECT_TRUE(QTest::qWaitFor([this] { return waitsEnded == 1; }, 5000));
        EXPECT_FALSE(waiting->isConnected());
    }
}

} // namespace
} // namespace korvel::test
