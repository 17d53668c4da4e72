// SPDX-License-Identifier: GPL-3.0-or-later
// How the server copes with what real clients do on the wire: keep-alive, pipelining, HTTP/1.0,
// 100-continue, oversized and malformed requests, idle and vanishing clients.
#include "tests/unit/http/server_fixture.h"

namespace korvel::test {
namespace {

class ConnectionTest : public ServerFixture {};

// This is a complete print request whose Content-Length of 23 is exactly its JSON body's size, so
// it can be joined with other requests in a single write.
const QByteArray kPrint = "POST /print HTTP/1.1\r\nHost: x\r\nContent-Length: 23\r\n\r\n{\"type\":\"order\",\"id\":1}";

TEST_F(ConnectionTest, PipelinedRequestsAreAnsweredInOrderOnOneConnection)
{
    startServer();
    RawHttpClient client(port);
    // Three requests go out in one write to different routes. The replies must come back in send
    // order as 200, 202 and 404, and the connection must stay open afterwards.
    client.send("GET /status HTTP/1.1\r\nHost: x\r\n\r\n" + kPrint + "GET /nope HTTP/1.1\r\nHost: x\r\n\r\n");
    const auto first = client.readResponse();
    const auto second = client.readResponse();
    const auto third = client.readResponse();
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->status, 200);
    EXPECT_EQ(second->status, 202);
    EXPECT_EQ(third->status, 404);
    EXPECT_TRUE(client.isConnected());
}

TEST_F(ConnectionTest, ConnectionCloseAndHttp10CloseAfterTheReply)
{
    startServer();
    // Both an explicit Connection: close and a bare HTTP/1.0 request must get their reply first,
    // and then see the server close the connection.
    for (const QByteArray& req : {QByteArray("GET /health HTTP/1.1\r\nConnection: close\r\n\r\n"),
                                  QByteArray("GET /health HTTP/1.0\r\n\r\n")}) {
        RawHttpClient client(port);
        client.send(req);
        const auto response = client.readResponse();
        ASSERT_TRUE(response) << req.constData();
        EXPECT_EQ(response->status, 200);
        EXPECT_TRUE(client.waitForClose()) << req.constData();
    }
}

TEST_F(ConnectionTest, ExpectContinueGetsAnInterimReplyBeforeTheBody)
{
    startServer();
    RawHttpClient client(port);
    // Only the headers are sent at first. The server must answer with the interim 100 before the
    // 23-byte body is sent, and then with the final 202.
    client.send("POST /print HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 23\r\n\r\n");
    const auto interim = client.readResponse();
    ASSERT_TRUE(interim);
    EXPECT_EQ(interim->status, 100);
    client.send("{\"type\":\"order\",\"id\":1}");
    const auto final = client.readResponse();
    ASSERT_TRUE(final);
    EXPECT_EQ(final->status, 202);
}

TEST_F(ConnectionTest, OversizedRequestsAreRefusedAtTheHeadersAndTheConnectionCloses)
{
    struct Case {
        QByteArray request;
        int status;
        QByteArray body;
    };
    // The 413 case declares a 2,000,000-byte body and the 431 case sends a 20,000-byte cookie.
    // Both must be refused from the headers alone, with a JSON error and CORS headers, and the
    // connection must then close. Nothing may be printed.
    const Case cases[] = {
        {"POST /print HTTP/1.1\r\nHost: x\r\nContent-Length: 2000000\r\n\r\n{", 413,
         R"({"success":false,"error":"Request body too large"})"},
        {"GET /health HTTP/1.1\r\nHost: x\r\nCookie: " + QByteArray(20000, 'a') + "\r\n\r\n", 431,
         R"({"success":false,"error":"Request headers too large"})"},
    };
    startServer();
    for (const Case& c : cases) {
        RawHttpClient client(port);
        client.send(c.request);
        const auto response = client.readResponse();
        ASSERT_TRUE(response) << c.status;
        EXPECT_EQ(response->status, c.status);
        EXPECT_EQ(response->body, c.body);
        expectCors(*response);
        EXPECT_TRUE(client.waitForClose()) << c.status;
    }
    EXPECT_TRUE(printed.empty());
}

TEST_F(ConnectionTest, ChunkedBodyOverTheLimitIsRefused)
{
    // With maxBodyBytes set to 1000, two chunks of hex size 258 (600 bytes each) are sent. The
    // first fits, but the second brings the total to 1200, which must be refused with 413.
    startServer({.maxBodyBytes = 1000});
    RawHttpClient client(port);
    client.send("POST /print HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n");
    const QByteArray chunk = QByteArray(600, ' ');
    client.send("258\r\n" + chunk + "\r\n258\r\n" + chunk + "\r\n");
    const auto response = client.readResponse();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 413);
}

TEST_F(ConnectionTest, ChunkedBodyArrivingInPiecesIsParsedOnlyOnNewBytes)
{
    // The last chunk's line arrives split: the parser must wait for the rest instead of being
    // fed the same leftover again (which tripped an assertion inside the parser).
    startServer();
    RawHttpClient client(port);
    // Hex 17 is 23, the length of the JSON body. The stream stops right after the last chunk's "0"
    // line, followed by a partial trailer "t".
    client.send("POST /print HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                "17\r\n{\"type\":\"order\",\"id\":1}\r\n0\r\nt");
    QTest::qWait(50);
    client.send("\r\n\r\n");
    const auto response = client.readResponse();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 400); // "t" is not a valid trailer line
    // A failed chunked request must leave the server serving, so a fresh health check still gets
    // 200.
    EXPECT_EQ(request(port, "GET", "/health")->status, 200);

    // The splits fall inside the body and between the carriage return and line feed of the final
    // chunk line. Each piece therefore leaves an incomplete line waiting for more bytes.
    RawHttpClient pieces(port);
    pieces.send("POST /print HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n17\r\n{\"type\"");
    QTest::qWait(20);
    pieces.send(":\"order\",\"id\":1}\r\n0\r");
    QTest::qWait(20);
    pieces.send("\n\r\n");
    const auto accepted = pieces.readResponse();
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->status, 202);
}

TEST_F(ConnectionTest, GarbageGets400AndTheConnectionCloses)
{
    startServer();
    // An unknown request line, an unsupported HTTP version and a non-numeric Content-Length must
    // each get 400, CORS headers and a closed connection.
    for (const QByteArray& garbage : {QByteArray("HELLO THERE\r\n\r\n"), QByteArray("GET / HTTP/9\r\n\r\n"),
                                      QByteArray("POST /print HTTP/1.1\r\nContent-Length: x\r\n\r\n")}) {
        RawHttpClient client(port);
        client.send(garbage);
        const auto response = client.readResponse();
        ASSERT_TRUE(response) << garbage.constData();
        EXPECT_EQ(response->status, 400);
        expectCors(*response);
        EXPECT_TRUE(client.waitForClose());
    }
    EXPECT_EQ(request(port, "GET", "/health")->status, 200);
}

TEST_F(ConnectionTest, IdleConnectionsAreClosed)
{
    // With a 150 ms idle timeout, two clients must be closed well within 3 s: one that never sends
    // anything, and one that stops in the middle of its request line.
    startServer({.idleTimeout = std::chrono::milliseconds(150)});
    RawHttpClient silent(port);
    EXPECT_TRUE(silent.waitForClose(3000));
    RawHttpClient partial(port);
    partial.send("GET /hea");
    EXPECT_TRUE(partial.waitForClose(3000));
}

TEST_F(ConnectionTest, ClientLeavingBeforeItsReplyDoesNotHurtTheServer)
{
    startServer();
    // Holding the configure callback for 200 ms gives the client time to leave after the server
    // has taken the request but before the reply is written.
    configureDelay = std::chrono::milliseconds(200);
    {
        RawHttpClient client(port);
        client.send("POST /configure HTTP/1.1\r\nContent-Length: 31\r\n\r\n{\"api_url\":\"u\",\"api_token\":\"t\"}");
        // Waiting until configured holds one entry ensures the callback has started before the
        // client disconnects.
        ASSERT_TRUE(QTest::qWaitFor([this] { return configured.size() == 1; }, 2000));
        client.disconnect();
    }
    QTest::qWait(400); // the callback completes with nobody to answer
    const auto response = request(port, "GET", "/health");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
}

TEST_F(ConnectionTest, StopWhileAReplyIsPendingAbandonsIt)
{
    startServer();
    configureDelay = std::chrono::milliseconds(200);
    RawHttpClient client(port);
    client.send("POST /configure HTTP/1.1\r\nContent-Length: 31\r\n\r\n{\"api_url\":\"u\",\"api_token\":\"t\"}");
    ASSERT_TRUE(QTest::qWaitFor([this] { return configured.size() == 1; }, 2000));
    // stop runs while the 200 ms configure callback is still pending, and then the server object
    // itself is destroyed.
    run(server->stop());
    server.reset();
    EXPECT_TRUE(client.waitForClose());
    // The wait runs past the callback's delay, and client.pending() must still be empty
    // afterwards. This shows the abandoned reply is never written to the closed client.
    QTest::qWait(400);
    EXPECT_TRUE(client.pending().isEmpty());
}

} // namespace
} // namespace korvel::test
