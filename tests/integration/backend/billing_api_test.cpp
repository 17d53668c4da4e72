// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/app_exception.h"
#include "app/models/parse_errors.h"
#include "app/services/billing_api_service.h"
#include "app/services/http_client_util.h"
#include "tests/fixtures/fake_backend/fake_billing_backend.h"
#include "tests/fixtures/fake_backend/standard_fixture.h"
#include "tests/integration/backend/thrown_text.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

namespace korvel {
namespace {

using namespace std::chrono_literals;
using test::FakeReply;
using test::run;
using test::thrownText;

constexpr auto kToken = "s3cr3t-TOKEN-value";

// Token for every fetch in this file unless a test passes its own; the logging tests search the
// captured log for it to show it is never written there.
class BillingApiTest : public ::testing::Test {
protected:
    // Loads the standard records and then listens; an ASSERT_TRUE failure in SetUp stops the test
    // before its body runs, which matters because every test needs a bound port.
    void SetUp() override
    {
        test::loadStandardFixture(backend);
        ASSERT_TRUE(backend.listen());
    }

    // Builds a new service on each call and drives its coroutine to the result with run();
    // ConsecutiveFetchesShareOneConnection shows that connections are still reused across these
    // separate instances.
    InvoiceData fetchInvoice(qint64 id, QString token = QString::fromUtf8(kToken),
                             std::chrono::milliseconds deadline = BillingApiService::defaultDeadline)
    {
        BillingApiService api(backend.baseUrl(), token, deadline);
        return run(api.fetchInvoice(id));
    }

    // Gives the error text of whatever the fetch throws, and an empty string when the fetch
    // succeeds. The token is fixed, so only the id and the deadline vary.
    QString failureOf(qint64 id, std::chrono::milliseconds deadline = BillingApiService::defaultDeadline)
    {
        return thrownText([&] { fetchInvoice(id, QString::fromUtf8(kToken), deadline); });
    }

    // The absolute URL that the service writes into its log lines and failure texts for a path on
    // the fake backend.
    QString url(const QString& path) const { return backend.baseUrl() + path; }

    // A fresh backend per test, so request lists and connection counts start at zero.
    test::FakeBillingBackend backend;
    test::LogCapture log;
};

TEST_F(BillingApiTest, FetchOrderAsksForTheOrderWithBearerAndAccept)
{
    // Built with two arguments, so the constructor's default deadline applies.
    BillingApiService api(backend.baseUrl(), QString::fromUtf8(kToken));
    const InvoiceData order = run(api.fetchOrder(57));

    // Exactly one request: the fetch makes no retry and no extra round trip before the GET.
    ASSERT_EQ(backend.requests().size(), 1);
    const test::RecordedRequest& request = backend.requests().front();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, "/api/orders/57");
    EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer ") + kToken);
    EXPECT_EQ(request.header("Accept"), "application/json");
    EXPECT_TRUE(request.body.isEmpty());
    EXPECT_EQ(order.type, u"order");
    EXPECT_EQ(order.number, u"ORD-57");
    EXPECT_EQ(order.customerName, u"Ravi Kumar");
    EXPECT_EQ(order.vendorName, u"Korvel Test Shop");
    EXPECT_EQ(order.items.size(), 2);
    EXPECT_EQ(order.total, 250.0);
}

TEST_F(BillingApiTest, FetchInvoiceAsksForTheInvoice)
{
    const InvoiceData invoice = fetchInvoice(1001);
    ASSERT_EQ(backend.requests().size(), 1);
    EXPECT_EQ(backend.requests().front().path, "/api/invoices/1001");
    EXPECT_EQ(invoice.type, u"invoice");
    EXPECT_EQ(invoice.number, u"INV-1001");
    EXPECT_EQ(invoice.total, 70.88);
}

// The reply exists only at the prefixed path, so "T-5" comes back only if the /tenant/7 part of
// the base URL reaches the wire unchanged.
TEST_F(BillingApiTest, BaseUrlIsUsedExactlyAsStored)
{
    backend.setReply("GET", "/tenant/7/api/invoices/5", FakeReply::json(200, R"({"invoice_number":"T-5"})"));
    BillingApiService api(backend.baseUrl() + QStringLiteral("/tenant/7"), QString::fromUtf8(kToken));
    EXPECT_EQ(run(api.fetchInvoice(5)).number, u"T-5");
    EXPECT_EQ(backend.requests().front().path, "/tenant/7/api/invoices/5");
}

// The prefix is skipped only when the stored token already starts with "Bearer " in exactly that
// case; "bearer abc" gets a second prefix.
TEST_F(BillingApiTest, TokenIsPrefixedOnceOnTheWire)
{
    const struct {
        QString stored;
        QByteArray sent;
    } cases[] = {
        {QStringLiteral("abc"), "Bearer abc"},
        {QStringLiteral("Bearer abc"), "Bearer abc"},
        {QStringLiteral("bearer abc"), "Bearer bearer abc"},
    };
    for (const auto& c : cases) {
        // Clears the recorded requests so that each case checks only its own request.
        backend.clearRequests();
        fetchInvoice(1001, c.stored);
        ASSERT_EQ(backend.requests().size(), 1);
        EXPECT_EQ(backend.requests().front().header("Authorization"), c.sent) << c.stored.toStdString();
    }
}

TEST_F(BillingApiTest, LogsTheRequestTheStatusAndTheBodyButNeverTheToken)
{
    fetchInvoice(1001);
    // Three lines in this order: the request, the status, the body.
    ASSERT_EQ(log.lines().size(), 3);
    EXPECT_EQ(log.lines()[0], QStringLiteral("[BillingAPI] GET ") + url(QStringLiteral("/api/invoices/1001")));
    EXPECT_EQ(log.lines()[1], u"[BillingAPI] Response: 200");
    // The body's line breaks are escaped: the log stays one line per entry.
    EXPECT_TRUE(log.lines()[2].startsWith(QStringLiteral("[BillingAPI] Body (first 500): {\\n        \"id\": 1001")))
        << log.lines()[2].toStdString();
    EXPECT_FALSE(log.joined().contains(QString::fromUtf8(kToken)));
    // Even the header name is absent, so headers are never dumped to the log.
    EXPECT_FALSE(log.joined().contains(QStringLiteral("Authorization"), Qt::CaseInsensitive));
}

// Any status other than 200 fails, even 201. The text reads "Exception: Billing API <status> for
// invoices/<id>", then the URL, then at most 300 characters of the body.
TEST_F(BillingApiTest, ANonOkStatusFailsWithStatusResourceUrlAndTheStartOfTheBody)
{
    const QString body401 = QString::fromLatin1(test::paddedJson("Unauthenticated.", 1000));
    const QString body404 = QString::fromLatin1(test::paddedJson("Invoice not found.", 1000));
    const struct {
        qint64 id;
        int status;
        QString body;
    } cases[] = {
        {401, 401, body401},
        {404, 404, body404},
        {201, 201, QStringLiteral(R"({"invoice_number":"INV-201","customer_name":"Created","total":5})")},
        {777, 404, QStringLiteral(R"({"message":"Not found"})")},
    };
    // In the 777 case, the id comes from the request and the status from the reply, so the text
    // reads "Billing API 404 for invoices/777".
    for (const auto& c : cases) {
        const QString path = QStringLiteral("/api/invoices/") + QString::number(c.id);
        // left(300) returns a shorter body whole, so the small bodies appear in full, while the
        // padded ones are cut.
        EXPECT_EQ(failureOf(c.id), QStringLiteral("Exception: Billing API ") + QString::number(c.status) +
                                       QStringLiteral(" for invoices/") + QString::number(c.id) +
                                       QStringLiteral("\nURL: ") + url(path) + QStringLiteral("\nBody: ") +
                                       c.body.left(300))
            << c.id;
    }
}

TEST_F(BillingApiTest, ALongErrorBodyIsLoggedUpTo500CharactersAndReportedUpTo300)
{
    const QString text = failureOf(401);
    ASSERT_EQ(log.lines().size(), 3);
    EXPECT_EQ(log.lines()[1], u"[BillingAPI] Response: 401");
    const QString prefix = QStringLiteral("[BillingAPI] Body (first 500): ");
    // The log line holds the prefix plus exactly 500 characters of the longer body.
    EXPECT_EQ(log.lines()[2].size(), prefix.size() + 500);
    // 7 is the length of "\nBody: ", so the text ends exactly 300 characters after that marker;
    // with the marker at index 80, the size is 387.
    EXPECT_EQ(text.size(), text.indexOf(QStringLiteral("\nBody: ")) + 7 + 300);
}

TEST_F(BillingApiTest, BodiesAreDecodedByTheirCharset)
{
    EXPECT_EQ(fetchInvoice(1002).customerName, QStringLiteral("J\u00fcrgen M\u00fcller"));
    EXPECT_EQ(fetchInvoice(1002).vendorName, QStringLiteral("Caf\u00e9 \u00dcnal"));
    EXPECT_EQ(fetchInvoice(1004).customerName, QStringLiteral("Jos\u00e9 Pe\u00f1a")); // ISO-8859-1, text/html

    // The same UTF-8 body labelled text/html is read as ISO-8859-1, byte by byte.
    FakeReply utf8AsHtml = FakeReply::json(200, QStringLiteral("{\"customer_name\":\"J\u00fcrgen\"}").toUtf8());
    utf8AsHtml.contentType = "text/html";
    backend.setReply("GET", "/api/invoices/3001", utf8AsHtml);
    // Each of the two UTF-8 bytes of ü becomes its own ISO-8859-1 character, which gives Ã
    // followed by ¼.
    EXPECT_EQ(fetchInvoice(3001).customerName, QStringLiteral("J\u00c3\u00bcrgen"));

    FakeReply latin1Named = FakeReply::json(200, QStringLiteral("{\"customer_name\":\"Jos\u00e9\"}").toLatin1());
    latin1Named.contentType = "application/json; charset=iso-8859-1";
    backend.setReply("GET", "/api/invoices/3002", latin1Named);
    // An explicit charset parameter overrides the UTF-8 that a JSON type would otherwise get.
    EXPECT_EQ(fetchInvoice(3002).customerName, QStringLiteral("Jos\u00e9"));
}

TEST_F(BillingApiTest, BytesInvalidInTheirCharsetFailTheFetchAfterTheStatusIsLogged)
{
    EXPECT_THROW(fetchInvoice(1005), FormatError); // ISO-8859-1 bytes labelled application/json
    // Only the request and status lines appear: decoding fails before the body line would be
    // written.
    ASSERT_EQ(log.lines().size(), 2);
    EXPECT_EQ(log.lines()[1], u"[BillingAPI] Response: 200");

    FakeReply ascii = FakeReply::json(200, QStringLiteral("{\"customer_name\":\"Jos\u00e9\"}").toUtf8());
    ascii.contentType = "application/json; charset=us-ascii";
    backend.setReply("GET", "/api/invoices/3003", ascii);
    // The UTF-8 bytes of é are outside ASCII, so the strict US-ASCII reading fails.
    EXPECT_THROW(fetchInvoice(3003), FormatError);
}

TEST_F(BillingApiTest, AnOkBodyThatIsNotARecordFails)
{
    // A wrong shape gives a TypeError, while text that is not JSON gives a FormatError.
    EXPECT_THROW(fetchInvoice(9003), TypeError);   // a JSON array
    EXPECT_THROW(fetchInvoice(9004), FormatError); // not JSON
    BillingApiService api(backend.baseUrl(), QString::fromUtf8(kToken));
    EXPECT_THROW(run(api.fetchOrder(58)), TypeError); // vendor is a string
}

TEST_F(BillingApiTest, ARecordNestedTooDeepFailsWithAFormatError)
{
    // 100,000 levels inside a record that is otherwise fine: refused before any value is built.
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    backend.setReply("GET", "/api/invoices/9100",
                     FakeReply::json(200, R"({"invoice_number":"INV-9100","items":)" + deep + "}"));
    EXPECT_THROW(fetchInvoice(9100), FormatError);
    // The message names the limit of 64 levels.
    EXPECT_TRUE(thrownText([&] { fetchInvoice(9100); }).contains(u"nested deeper than 64 levels"));
    // A refused reply leaves the service able to fetch again.
    EXPECT_EQ(fetchInvoice(1001).number, u"INV-1001"); // and the next fetch works
}

TEST_F(BillingApiTest, AReplyLargerThanAnyRecordIsRefused)
{
    // A 9 MB body is over the 8 MB limit, which the failure text names.
    backend.setReply("GET", "/api/invoices/9101", FakeReply::json(200, test::paddedJson("big", 9 * 1024 * 1024)));
    const QString text = failureOf(9101);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Exception: Reply larger than 8 MB: GET "))) << text.toStdString();
    // Just under the limit is still a record.
    backend.setReply(
        "GET", "/api/invoices/9102",
        FakeReply::json(200, R"({"invoice_number":"INV-9102","notes":")" + QByteArray(7 * 1024 * 1024, 'x') + R"("})"));
    // Seven megabytes of notes plus the surrounding JSON stays under the limit.
    EXPECT_EQ(fetchInvoice(9102).number, u"INV-9102");
}

TEST_F(BillingApiTest, ABackendSlowerThanTheDeadlineFailsWithATimeOut)
{
    FakeReply slow = FakeReply::json(200, R"({"invoice_number":"late"})");
    // The 5 s delay is far beyond the 300 ms deadline that is passed below.
    slow.delay = 5s;
    backend.setReply("GET", "/api/invoices/3004", slow);
    QElapsedTimer elapsed;
    elapsed.start();
    const QString text = failureOf(3004, 300ms);
    // Never before the limit: a coarse timer would end a 15 s limit at about 14.3 s.
    EXPECT_GE(elapsed.elapsed(), 300);
    // The deadline is reported in seconds with one decimal, so 300 ms reads as "0.3 s".
    EXPECT_TRUE(text.startsWith(QStringLiteral("Exception: Timed out after 0.3 s: GET "))) << text.toStdString();
    // Only the request line is logged.
    ASSERT_EQ(log.lines().size(), 1); // no status and no body were seen
}

TEST_F(BillingApiTest, ATricklingBackendCannotStretchTheDeadline)
{
    // Headers at once, then a byte every 20 ms of a 1000-byte body: each byte would reset an
    // idle time-out, but the whole exchange would take 20 s.
    FakeReply trickle = FakeReply::json(200, test::paddedJson("slow", 1000));
    trickle.trickle = 20ms;
    backend.setReply("GET", "/api/invoices/3005", trickle);
    // The deadline covers the whole exchange: 1000 bytes at 20 ms each would take 20 s, but the
    // fetch fails at 0.5 s.
    const QString text = failureOf(3005, 500ms);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Exception: Timed out after 0.5 s"))) << text.toStdString();
}

TEST_F(BillingApiTest, RedirectsAreFollowedOnlyWithinTheBackendsOrigin)
{
    // A relative redirect resolves against the same origin, so it is followed, and both requests
    // reach this backend.
    backend.setReply("GET", "/api/invoices/3006", FakeReply::redirect(302, "/api/invoices/1001"));
    EXPECT_EQ(fetchInvoice(3006).number, u"INV-1001");
    ASSERT_EQ(backend.requests().size(), 2);
    EXPECT_EQ(backend.requests()[1].path, "/api/invoices/1001");

    // Another host (the same server under another name): the token must not follow.
    test::FakeBillingBackend elsewhere;
    test::loadStandardFixture(elsewhere);
    ASSERT_TRUE(elsewhere.listen());
    const QByteArray target = "http://localhost:" + QByteArray::number(elsewhere.port()) + "/api/invoices/1001";
    backend.setReply("GET", "/api/invoices/3007", FakeReply::redirect(307, target));
    // Only asks that the fetch fails; the wording of the failure is not pinned.
    EXPECT_FALSE(failureOf(3007).isEmpty());
    // The second server receives nothing, so the Authorization header never left the first origin.
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}

TEST_F(BillingApiTest, TransportFailuresAreRaisedWithoutStatusLines)
{
    // Binds a local port and closes it again, so connecting to that port is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    BillingApiService refused(QStringLiteral("http://127.0.0.1:") + QString::number(port), QString::fromUtf8(kToken));
    const QString text = thrownText([&] { run(refused.fetchInvoice(1)); });
    EXPECT_TRUE(text.startsWith(QStringLiteral("Exception: Connection refused"))) << text.toStdString();
    // Only the request line is logged, with no status or body line.
    ASSERT_EQ(log.lines().size(), 1);

    // An empty string, an unparsable URL and a non-HTTP scheme all fail with "Invalid backend
    // URL".
    for (const QString& base : {QString(), QStringLiteral("not a url"), QStringLiteral("ftp://127.0.0.1")}) {
        BillingApiService broken(base, QString::fromUtf8(kToken));
        const QString brokenText = thrownText([&] { run(broken.fetchInvoice(5)); });
        EXPECT_TRUE(brokenText.startsWith(QStringLiteral("Exception: Invalid backend URL")))
            << brokenText.toStdString();
    }
}

} // namespace
} // namespace korvel

namespace korvel {
namespace {

TEST_F(BillingApiTest, ConsecutiveFetchesShareOneConnection)
{
    // Keep-alive stops the server from closing the connection after each reply.
    backend.setKeepAlive(true);
    for (int i = 0; i < 5; ++i) {
        const InvoiceData invoice = fetchInvoice(1001);
        EXPECT_EQ(invoice.number, u"INV-1001");
    }
    ASSERT_EQ(backend.requests().size(), 5);
    // Five fetches from five separate service instances use one TCP connection.
    EXPECT_EQ(backend.connections(), 1);
    for (const test::RecordedRequest& request : backend.requests()) {
        // The same client port for every request confirms the connection was reused.
        EXPECT_EQ(request.clientPort, backend.requests().front().clientPort);
    }
}

// Catches each failure into a vector and counts every ending, whether it succeeded or failed, so
// that many fetches can run at once without a nested run(). The pointed-to variables must outlive
// the task.
QCoro::Task<void> fetchInto(QString baseUrl, std::chrono::milliseconds deadline, std::vector<QString>* failures,
                            int* ended)
{
    BillingApiService api(std::move(baseUrl), QString::fromUtf8(kToken), deadline);
    try {
        const InvoiceData invoice = co_await api.fetchInvoice(1001);
        (void)invoice;
    } catch (const std::exception& e) {
        failures->push_back(QString::fromUtf8(e.what()));
    }
    ++*ended;
}

TEST_F(BillingApiTest, ABurstWaitsItsTurnWithoutUsingUpItsDeadline)
{
    // Four rounds of the connections a host gets, each round taking most of one deadline:
    // counted from the moment they were asked, the later rounds would time out unsent.
    FakeReply slow = FakeReply::json(200, R"({"invoice_number":"INV-1001","total":1})");
    slow.delay = 300ms;
    backend.setReply("GET", "/api/invoices/1001", slow);
    backend.setKeepAlive(true);
    // Four rounds of 300 ms take 1200 ms, which is over the 800 ms deadline. The fetches pass only
    // if each deadline starts when its request is actually sent.
    constexpr int kRequests = 4 * kSharedRequestsAtOnce;
    std::vector<QString> failures;
    int ended = 0;
    std::vector<QCoro::Task<void>> running;
    for (int i = 0; i < kRequests; ++i) {
        // The tasks are held in running until all of them have ended.
        running.push_back(fetchInto(backend.baseUrl(), 800ms, &failures, &ended));
    }
    // qWaitFor keeps the event loop turning for up to 20 s until every fetch has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended == kRequests; }, 20000));
    // gtest evaluates the streamed failures.front() only when the expectation fails, so an empty
    // vector is never read.
    EXPECT_TRUE(failures.empty()) << qPrintable(failures.front());
    EXPECT_EQ(backend.requests().size(), kRequests);
    // Waiting requests reuse the capped set of connections rather than opening more.
    EXPECT_LE(backend.connections(), kSharedRequestsAtOnce);
}

} // namespace
} // namespace korvel
