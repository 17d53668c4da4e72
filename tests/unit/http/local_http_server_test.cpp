// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/unit/http/server_fixture.h"

namespace korvel::test {
namespace {

// Every test here starts the shared server in SetUp before its own steps.
class LocalHttpServerTest : public ServerFixture {
protected:
    void SetUp() override { startServer(); }
};

// Each case holds the method, path and body to send, along with the exact status and body that
// must come back.
struct RouteCase {
    const char* name;
    QByteArray method;
    QByteArray path;
    QByteArray body;
    int status;
    const char* expectedBody; // exact reply body
};

class RouteTable : public LocalHttpServerTest, public ::testing::WithParamInterface<RouteCase> {};

// Every reply must carry the headers expectCors checks, including errors and plain-text 404s.
TEST_P(RouteTable, RepliesWithStatusBodyAndCorsHeaders)
{
    const RouteCase& c = GetParam();
    const auto response = request(port, c.method, c.path, c.body);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, c.status);
    EXPECT_EQ(response->body, QByteArray(c.expectedBody));
    expectCors(*response);
}

// Health ignores a query string but not a trailing slash. Print needs type and id to be present
// and non-null, whatever their JSON type, and a body that parses but is not an object gets a 500
// with the Exception prefix. Configure refuses an empty token but keeps an all-space one, and it
// refuses control characters in tokens and user info, queries or fragments in URLs. With no job
// store, the job list is empty and any single job is not found. OPTIONS answers any path with an
// empty body.
INSTANTIATE_TEST_SUITE_P(
    Routes, RouteTable,
    ::testing::Values(
        RouteCase{
            "health",
            "GET",
            "/health",
            {},
            200,
            R"({"status":"ok","service":"velmora","version":"1.0.0","platform":"linux","printer_configured":false,"printer":null})"},
        RouteCase{
            "health_query_ignored",
            "GET",
            "/health?x=1",
            {},
            200,
            R"({"status":"ok","service":"velmora","version":"1.0.0","platform":"linux","printer_configured":false,"printer":null})"},
        RouteCase{"open_settings",
                  "GET",
                  "/open-settings",
                  {},
                  200,
                  R"({"success":true,"message":"Opening printer settings"})"},
        RouteCase{"print_number_id", "POST", "/print", R"({"type":"invoice","id":1024})", 202,
                  R"({"success":true,"message":"Print job queued"})"},
        RouteCase{"print_text_id", "POST", "/print", R"({"type":"order","id":"57"})", 202,
                  R"({"success":true,"message":"Print job queued"})"},
        RouteCase{"print_plain_text_body", "POST", "/print", R"({"type":1,"id":false})", 202,
                  R"({"success":true,"message":"Print job queued"})"},
        RouteCase{"print_null_id", "POST", "/print", R"({"type":"invoice","id":null})", 400,
                  R"({"success":false,"error":"Missing required fields: type, id"})"},
        RouteCase{"print_no_type", "POST", "/print", R"({"id":5})", 400,
                  R"({"success":false,"error":"Missing required fields: type, id"})"},
        RouteCase{"print_array", "POST", "/print", R"([1,2])", 500,
                  R"({"success":false,"error":"Exception: Request body must be a JSON object"})"},
        RouteCase{"configure_empty_token", "POST", "/configure", R"({"api_url":"http://b","api_token":""})", 400,
                  R"({"success":false,"error":"Missing api_url or api_token"})"},
        RouteCase{"configure_missing_url", "POST", "/configure", R"({"api_token":"t"})", 400,
                  R"({"success":false,"error":"Missing api_url or api_token"})"},
        RouteCase{"configure_ok", "POST", "/configure", R"({"api_url":"http://b","api_token":"  "})", 200,
                  R"({"success":true,"message":"Settings updated"})"},
        RouteCase{"configure_token_with_line_break", "POST", "/configure",
                  R"({"api_url":"http://b","api_token":"abc\r\nX-Evil: 1"})", 400,
                  R"({"success":false,"error":"Invalid api_token"})"},
        RouteCase{"configure_token_with_nul", "POST", "/configure", R"({"api_url":"http://b","api_token":"a\u0000b"})",
                  400, R"({"success":false,"error":"Invalid api_token"})"},
        RouteCase{"configure_token_with_del", "POST", "/configure", R"({"api_url":"http://b","api_token":"a\u007fb"})",
                  400, R"({"success":false,"error":"Invalid api_token"})"},
        RouteCase{"configure_url_fragment", "POST", "/configure", R"({"api_url":"http://b/#","api_token":"t"})", 400,
                  R"({"success":false,"error":"Invalid api_url: no user name, password, query or fragment"})"},
        RouteCase{"configure_url_query", "POST", "/configure", R"({"api_url":"http://b/api?x=","api_token":"t"})", 400,
                  R"({"success":false,"error":"Invalid api_url: no user name, password, query or fragment"})"},
        RouteCase{"configure_url_user_info", "POST", "/configure", R"({"api_url":"http://me:pw@b","api_token":"t"})",
                  400, R"({"success":false,"error":"Invalid api_url: no user name, password, query or fragment"})"},
        RouteCase{"jobs_without_store", "GET", "/jobs", {}, 200, R"({"jobs":[]})"},
        RouteCase{"job_without_store", "GET", "/jobs/1", {}, 404, R"({"success":false,"error":"Job not found"})"},
        RouteCase{"job_nested_path", "GET", "/jobs/1/x", {}, 404, "Route not found"},
        RouteCase{"options_any_path", "OPTIONS", "/anything/at/all", {}, 200, ""},
        RouteCase{"post_health", "POST", "/health", {}, 404, "Route not found"},
        RouteCase{"get_print", "GET", "/print", {}, 404, "Route not found"},
        RouteCase{"trailing_slash", "GET", "/health/", {}, 404, "Route not found"}),
    [](const auto& info) { return std::string(info.param.name); });

// The status body includes the port the server actually listens on, so the expected text is built
// from the fixture's port. The reply must be labelled application/json.
TEST_F(LocalHttpServerTest, StatusReportsTheListeningPort)
{
    const auto response = request(port, "GET", "/status");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->body,
              QByteArray(R"({"status":"running","port":)") + QByteArray::number(port) + R"(,"platform":"linux"})");
    EXPECT_EQ(response->header("Content-Type"), QByteArray("application/json"));
}

TEST_F(LocalHttpServerTest, HealthFollowsThePrinterWithoutRestart)
{
    // The fixture flag is set after the server has started, and health must reflect it on the next
    // request with no restart.
    printerConfigured = true;
    const auto response = request(port, "GET", "/health");
    ASSERT_TRUE(response);
    EXPECT_EQ(bodyJson(*response)["printer_configured"], true);
}

TEST_F(LocalHttpServerTest, NotJsonGives500WithTheReadersMessage)
{
    // A body that is not JSON at all gets 500 with the reader's own "parse error" text, not a 400.
    const auto response = request(port, "POST", "/print", "not json");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 500);
    const Json body = bodyJson(*response);
    EXPECT_EQ(body["success"], false);
    EXPECT_THAT(body["error"].get<std::string>(), ::testing::HasSubstr("parse error"));
    expectCors(*response);
}

TEST_F(LocalHttpServerTest, PrintHandsOverTheWholeObjectAfterReplying)
{
    // The extra member copies must reach the print callback unchanged. The 202 is checked before
    // the job shows up, and printed is then polled.
    const auto response = request(port, "POST", "/print", R"({"type":"invoice","id":7,"copies":2})");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 202);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !printed.empty(); }, 2000));
    EXPECT_EQ(printed.front().dump(), R"({"type":"invoice","id":7,"copies":2})");
}

TEST_F(LocalHttpServerTest, OpenSettingsRunsTheCallback)
{
    // The callback count is polled because the callback may run after the reply has been sent.
    ASSERT_TRUE(request(port, "GET", "/open-settings"));
    EXPECT_TRUE(QTest::qWaitFor([this] { return openSettingsCalls == 1; }, 2000));
}

TEST_F(LocalHttpServerTest, ConfigurePassesTextAndOriginAndAnswersAfterTheCallback)
{
    // The callback is delayed by 100 ms, and configured already holds one entry when the reply
    // arrives, which shows the reply waits for the callback. The number 42 arrives as the text
    // "42", and the Origin header is passed along.
    configureDelay = std::chrono::milliseconds(100);
    const auto response = request(port, "POST", "/configure", R"({"api_url":"https://b.example/","api_token":42})",
                                  {"Origin: https://shop.example"});
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    ASSERT_EQ(configured.size(), 1u);
    EXPECT_EQ(configured[0].url, u"https://b.example/");
    EXPECT_EQ(configured[0].token, u"42");
    EXPECT_EQ(configured[0].origin, u"https://shop.example");
}

TEST_F(LocalHttpServerTest, ConfigureFailuresMapToTheirReplies)
{
    // A ForbiddenError thrown by the callback becomes 403 with its message as is. Any other
    // AppException becomes 500 with its text behind the "Exception: " prefix.
    configureError = std::make_exception_ptr(ForbiddenError(QStringLiteral("Backend change refused")));
    auto response = request(port, "POST", "/configure", R"({"api_url":"u","api_token":"t"})");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 403);
    EXPECT_EQ(response->body, QByteArray(R"({"success":false,"error":"Backend change refused"})"));
    expectCors(*response);

    configureError = std::make_exception_ptr(AppException(QStringLiteral("disk full")));
    response = request(port, "POST", "/configure", R"({"api_url":"u","api_token":"t"})");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 500);
    EXPECT_EQ(response->body, QByteArray(R"({"success":false,"error":"Exception: disk full"})"));
}

TEST_F(LocalHttpServerTest, HeadAnswersGetRoutesWithHeadersOnly)
{
    // HEAD sends no body, but its Content-Length must equal the size of the GET body for the same
    // route.
    const auto get = request(port, "GET", "/health");
    const auto head = request(port, "HEAD", "/health");
    ASSERT_TRUE(get && head);
    EXPECT_EQ(head->status, 200);
    EXPECT_TRUE(head->body.isEmpty());
    EXPECT_EQ(head->header("Content-Length"), QByteArray::number(get->body.size()));
    expectCors(*head);
}

TEST_F(LocalHttpServerTest, PreflightAllowsPrivateNetworkOnlyWhenAsked)
{
    // Only a preflight that carries Access-Control-Request-Private-Network: true gets
    // Access-Control-Allow-Private-Network: true back. An ordinary preflight gets no such header.
    const auto plain = request(port, "OPTIONS", "/print", {}, {"Access-Control-Request-Method: POST"});
    const auto privateNet = request(port, "OPTIONS", "/print", {}, {"Access-Control-Request-Private-Network: true"});
    ASSERT_TRUE(plain && privateNet);
    EXPECT_FALSE(plain->header("Access-Control-Allow-Private-Network"));
    EXPECT_EQ(privateNet->header("Access-Control-Allow-Private-Network"), QByteArray("true"));
    expectCors(*privateNet);
}

TEST_F(LocalHttpServerTest, SecondServerOnTheSamePortFailsWithTheSocketError)
{
    LocalHttpServer second(port, {});
    try {
        run(second.start());
        FAIL() << "start succeeded on a taken port";
    } catch (const AppException& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Exception: Could not listen on 0.0.0.0:%1: ").arg(port)))
            << e.text().toStdString();
    }
    // After a failed start, the server must report that it is not listening, and stop must still
    // complete.
    EXPECT_FALSE(second.isListening());
    run(second.stop()); // a failed server can be stopped
}

TEST_F(LocalHttpServerTest, StopClosesListenerAndDropsConnections)
{
    // stop must close both the idle open connection and the listener, so a new client can no
    // longer connect.
    RawHttpClient idle(port);
    ASSERT_TRUE(idle.isConnected());
    run(server->stop());
    EXPECT_TRUE(idle.waitForClose());
    RawHttpClient refused(port);
    EXPECT_FALSE(refused.isConnected());
}

} // namespace
} // namespace korvel::test
