// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/app_exception.h"
#include "app/models/parse_errors.h"
#include "app/services/auth_api_service.h"
#include "tests/fixtures/fake_backend/fake_billing_backend.h"
#include "tests/fixtures/fake_backend/standard_fixture.h"
#include "tests/integration/backend/thrown_text.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

#include <QTcpServer>

#include <gtest/gtest.h>

namespace korvel {
namespace {

using namespace std::chrono_literals;
using test::FakeReply;
using test::run;
using test::thrownText;

// Each test gets a fresh fake backend loaded with the standard fixture; log captures log lines so
// tests can require that none were written.
class AuthApiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::loadStandardFixture(backend);
        ASSERT_TRUE(backend.listen());
    }

    LoginResult login(const QString& identifier, const QString& password = QStringLiteral("pw"),
                      std::chrono::milliseconds deadline = AuthApiService::defaultLoginDeadline)
    {
        // A new service per call makes each login use its own deadline; run drives the task to
        // completion.
        AuthApiService auth(backend.baseUrl(), deadline);
        return run(auth.login(identifier, password));
    }

    QString loginFailure(const QString& identifier)
    {
        // thrownText gives the thrown error's text, which begins with "Exception: " in every
        // expectation below.
        return thrownText([&] { login(identifier); });
    }

    // Answers every login with this reply.
    void answerLogin(int status, const QByteArray& body)
    {
        // Replaces the fixture's per-identifier replies, so any identifier gets this reply.
        backend.setReply("POST", "/api/v1/vendor/login", FakeReply::json(status, body));
    }

    test::FakeBillingBackend backend;
    test::LogCapture log;
};

TEST_F(AuthApiTest, LoginSendsTrimmedIdentifierUntouchedPasswordAndDeviceType)
{
    // Spaces and the tab around the identifier are trimmed, while the password keeps its spaces
    // and é, which is sent as UTF-8.
    const LoginResult result = login(QStringLiteral("  shop@example.test \t"), QStringLiteral(" pa ss \u00e9 "));

    EXPECT_EQ(result, (LoginResult{QStringLiteral("test-token-123"), QStringLiteral("Korvel Test Shop"),
                                   QStringLiteral("shop@example.test")}));
    ASSERT_EQ(backend.requests().size(), 1);
    const test::RecordedRequest& request = backend.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/api/v1/vendor/login");
    // The exact body fixes the key order: login, password, then device_type 1.
    EXPECT_EQ(request.body, QStringLiteral(R"({"login":"shop@example.test","password":" pa ss )"
                                           "\u00e9"
                                           R"( ","device_type":1})")
                                .toUtf8());
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("Accept"), "application/json");
    // Login sends no Authorization header, because no token exists yet.
    EXPECT_FALSE(request.hasHeader("Authorization"));
    EXPECT_TRUE(log.lines().isEmpty()); // nothing of the password, or anything else, is logged
}

TEST_F(AuthApiTest, AcceptedLoginsReadTokenBusinessNameAndEmail)
{
    // Status 1 and 1.0 both count as success; a null or missing business_name or email becomes an
    // empty string, and the token is kept as given, "Bearer " prefix included.
    const struct {
        const char* body;
        LoginResult expected;
    } cases[] = {
        {R"({"status":1,"data":{"token":"T1","vendor":{"business_name":null,"email":"a@b.c"}}})",
         {QStringLiteral("T1"), QString(), QStringLiteral("a@b.c")}},
        {R"({"status":1.0,"data":{"token":"Bearer T2","vendor":{}}})", {QStringLiteral("Bearer T2"), {}, {}}},
    };
    for (const auto& c : cases) {
        answerLogin(200, c.body);
        EXPECT_EQ(login(QStringLiteral("someone")), c.expected) << c.body;
    }
}

TEST_F(AuthApiTest, RefusalsCarryTheBackendsMessage)
{
    // These identifiers get refusal replies from the standard fixture, each with its own message.
    EXPECT_EQ(loginFailure(QStringLiteral("refused@shop.test")), u"Exception: Invalid credentials");
    EXPECT_EQ(loginFailure(QStringLiteral("plain@shop.test")), u"Exception: Login failed");
    EXPECT_EQ(loginFailure(QStringLiteral("invalid")), u"Exception: The login must be a valid email or mobile number.");

    // The text comes from the first entry of the first errors member, else from message (a number
    // is shown as text), else "Login failed"; text or boolean statuses are refusals, and a 500 is
    // refused even with a success body.
    const struct {
        int status;
        const char* body;
        const char* expected;
    } cases[] = {
        // errors wins over message; its first member in reply order, even when not "login"
        {422, R"({"message":"m","errors":{"password":["p1","p2"],"login":["l1"]}})", "Exception: p1"},
        {200, R"({"status":"1","message":"text status"})", "Exception: text status"},
        {200, R"({"status":true,"message":"boolean status"})", "Exception: boolean status"},
        {200, R"({"status":2})", "Exception: Login failed"},
        {500, R"({"status":1,"data":{"token":"T","vendor":{}}})", "Exception: Login failed"},
        {401, R"({"message":null,"errors":null})", "Exception: Login failed"},
        {200, R"({"status":0,"message":42})", "Exception: 42"},
        // errors that say nothing usable fall through to message
        {422, R"({"message":"fallback","errors":{}})", "Exception: fallback"},
        {422, R"({"message":"fallback","errors":{"login":[]}})", "Exception: fallback"},
        {422, R"({"errors":{"login":"single text"}})", "Exception: single text"},
    };
    for (const auto& c : cases) {
        answerLogin(c.status, c.body);
        EXPECT_EQ(loginFailure(QStringLiteral("someone")), QString::fromUtf8(c.expected)) << c.body;
    }
}

TEST_F(AuthApiTest, MalformedRepliesFailWithFormatOrTypeErrors)
{
    // A 502 with an HTML body cannot be parsed, giving FormatError; parsed JSON with missing or
    // wrongly typed parts gives TypeError.
    EXPECT_THROW(login(QStringLiteral("down@shop.test")), FormatError);   // 502 with an HTML body
    EXPECT_THROW(login(QStringLiteral("novendor@shop.test")), TypeError); // status 1, no vendor

    // Each body parses as JSON but has a wrongly typed part: a top-level array, data as text, a
    // numeric token, a numeric business_name, or errors as text.
    const char* typeErrors[] = {
        R"([1,2])",
        R"({"status":1,"data":"x"})",
        R"({"status":1,"data":{"token":5,"vendor":{}}})",
        R"({"status":1,"data":{"token":"T","vendor":{"business_name":7}}})",
        R"({"status":0,"errors":"wrong"})",
    };
    for (const char* body : typeErrors) {
        answerLogin(200, body);
        EXPECT_THROW(login(QStringLiteral("someone")), TypeError) << body;
    }
}

TEST_F(AuthApiTest, LoginFailsWithATimeOutPastItsDeadline)
{
    FakeReply slow = FakeReply::json(200, R"({"status":1})");
    // The 5 s delay far exceeds the 300 ms deadline, and the message gives that deadline in
    // seconds, 0.3.
    slow.delay = 5s;
    backend.setLoginReply(QStringLiteral("slow"), slow);
    const QString text = thrownText([&] { login(QStringLiteral("slow"), QStringLiteral("pw"), 300ms); });
    EXPECT_TRUE(text.startsWith(QStringLiteral("Exception: Timed out after 0.3 s"))) << text.toStdString();
}

TEST_F(AuthApiTest, LogoutSendsTheTokenAndNoBody)
{
    AuthApiService auth(backend.baseUrl());
    run(auth.logout(QStringLiteral("T1")));
    run(auth.logout(QStringLiteral("Bearer T2")));
    ASSERT_EQ(backend.requests().size(), 2);
    EXPECT_EQ(backend.requests()[0].method, "POST");
    EXPECT_EQ(backend.requests()[0].path, "/api/v1/vendor/logout");
    // A plain token gets a "Bearer " prefix, while one that already has it is not prefixed again.
    EXPECT_EQ(backend.requests()[0].header("Authorization"), "Bearer T1");
    EXPECT_EQ(backend.requests()[0].header("Accept"), "application/json");
    EXPECT_TRUE(backend.requests()[0].body.isEmpty());
    EXPECT_EQ(backend.requests()[1].header("Authorization"), "Bearer T2");
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(AuthApiTest, LogoutSwallowsEveryFailure)
{
    // Logout must not throw for any of these: a 500 with HTML, a reply slower than its 300 ms
    // deadline (the third constructor argument), a closed port, an empty URL, or a token
    // containing a newline.
    backend.setReply("POST", "/api/v1/vendor/logout", FakeReply::json(500, "<html>"));
    EXPECT_NO_THROW(run(AuthApiService(backend.baseUrl()).logout(QStringLiteral("T"))));

    FakeReply slow = FakeReply::json(200, "{}");
    slow.delay = 5s;
    backend.setReply("POST", "/api/v1/vendor/logout", slow);
    EXPECT_NO_THROW(run(AuthApiService(backend.baseUrl(), 15s, 300ms).logout(QStringLiteral("T"))));

    QTcpServer closed;
    // Listening and then closing yields a local port where nothing is listening.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString unreachable = QStringLiteral("http://127.0.0.1:") + QString::number(closed.serverPort());
    closed.close();
    EXPECT_NO_THROW(run(AuthApiService(unreachable).logout(QStringLiteral("T"))));
    EXPECT_NO_THROW(run(AuthApiService(QString()).logout(QStringLiteral("T"))));
    EXPECT_NO_THROW(run(AuthApiService(backend.baseUrl()).logout(QStringLiteral("bad\ntoken"))));
}

} // namespace
} // namespace korvel
