// SPDX-License-Identifier: GPL-3.0-or-later
// The jobs as a page sees them through the local API, with the real service behind it: ids in
// the reply, the job's outcome awaited, retries tied together, jobs kept across a restart and
// ended properly when the service stops.
#include "app/services/service_manager.h"
#include "tests/support/raw_http_client.h"
#include "tests/support/run_task.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace korvel {
namespace {

using namespace std::chrono_literals;
using test::freePort;
using test::request;
using test::run;

// Builds a record from the id alone with no network, numbered "INV-" plus the id. Id 13 therefore
// yields "INV-13", the number the fake printer fails on.
class StubSource : public InvoiceSource {
public:
    QCoro::Task<InvoiceData> fetchInvoice(qint64 id) override { co_return make(id); }
    QCoro::Task<InvoiceData> fetchOrder(qint64 id) override { co_return make(id); }

private:
    static InvoiceData make(qint64 id)
    {
        InvoiceData data;
        data.number = QStringLiteral("INV-") + QString::number(id);
        data.customerName = QStringLiteral("Walk-in");
        data.total = 10;
        return data;
    }
};

// A missing reply gives a null Json. The parse call with nullptr and false is the non-throwing
// form, so a body that is not JSON does not abort the test.
Json bodyOf(const std::optional<test::RawResponse>& reply)
{
    return reply ? Json::parse(reply->body.constBegin(), reply->body.constEnd(), nullptr, false) : Json();
}

// For example, id 7 gives {"type":"invoice","id":7}.
QByteArray printBody(qint64 id)
{
    return R"({"type":"invoice","id":)" + QByteArray::number(id) + "}";
}

class JobApiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings are stored under the temporary directory, so every test starts from an empty
        // store.
        settings = std::make_unique<SettingsService>(
            [path = dir.filePath(QStringLiteral("s.ini"))] { return std::make_unique<IniPreferencesStore>(path); },
            std::make_unique<MemoryTokenVault>());
        run(settings->load());
        // The port is stored in the settings before the manager exists, so the server listens on
        // it and request(port, …) reaches it.
        port = freePort();
        run(settings->setPort(port));
        run(settings->setApiSettings(QStringLiteral("https://billing.example"), QStringLiteral("tok")));
        // A default printer named "Till" with address "Q", which printedOnPrinter records and
        // which the failure message names.
        run(settings->setPrinter(
            {QStringLiteral("Till"), QStringLiteral("Q"), PrinterType::windowsPrinter, PaperWidth::mm80}));
    }

    void TearDown() override
    {
        // Runs only when a manager was built, so a test that fails before startManager tears down
        // cleanly.
        if (manager) {
            run(manager->shutDown());
        }
    }

    // stopGrace and queryPrinterStatus are copied here, so a test must set them before calling.
    // printTime and printedOnPrinter are read at each print. The ASSERT inside returns only from
    // this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void startManager()
    {
        ServiceManager::Dependencies deps;
        // The URL and token are ignored; every client is the stub.
        deps.makeApiClient = [](QString, QString) -> std::unique_ptr<InvoiceSource> {
            return std::make_unique<StubSource>();
        };
        // Record 13 fails at the printer; every print takes printTime.
        deps.printInvoice = [this](PrinterConfig printer, InvoiceData invoice) -> QCoro::Task<PrintResult> {
            // printsStarted is counted before the sleep and printsEnded after it, so a gap between
            // the two means a print is still at the printer.
            ++printsStarted;
            if (printedOnPrinter != nullptr) {
                printedOnPrinter->push_back(printer.address);
            }
            co_await QCoro::sleepFor(printTime);
            ++printsEnded;
            co_return invoice.number == u"INV-13" ? PrintResult::failure(QStringLiteral("Out of paper"))
                                                  : PrintResult::ok();
        };
        // With no network interfaces reported, the manager sees only the loopback setup the tests
        // use.
        deps.listInterfaces = [] { return QList<QList<QHostAddress>>(); };
        // The job log lives in the temporary directory, so a second manager in the same test reads
        // the history of the first.
        deps.jobsFile = dir.filePath(QStringLiteral("jobs.jsonl"));
        deps.stopGrace = stopGrace;
        deps.queryPrinterStatus = queryPrinterStatus;
        manager = std::make_unique<ServiceManager>(*settings, std::move(deps));
        run(manager->initialize());
        ASSERT_TRUE(manager->isRunning());
    }

    // Posts a print; the reply's job_id.
    QString print(qint64 id, const QList<QByteArray>& headers = {})
    {
        // A reply other than 202 is reported, and an empty id comes back instead of an exception.
        const auto reply = request(port, "POST", "/print", printBody(id), headers);
        EXPECT_TRUE(reply && reply->status == 202) << (reply ? reply->body.constData() : "no reply");
        return qs(bodyOf(reply).value("job_id", std::string()));
    }

    Json waitFor(const QString& id, int seconds)
    {
        // Wait is a long poll: the reply comes when the job ends or after the given number of
        // seconds.
        return bodyOf(request(port, "GET", "/jobs/" + id.toUtf8() + "?wait=" + QByteArray::number(seconds)));
    }

    QTemporaryDir dir;
    std::unique_ptr<SettingsService> settings;
    std::unique_ptr<ServiceManager> manager;
    quint16 port = 0;
    // A 1 ms print keeps most tests fast; the timing tests raise it.
    std::chrono::milliseconds printTime{1};
    std::chrono::milliseconds stopGrace{10000};
    PrinterStatusCache::Query queryPrinterStatus;
    int printsStarted = 0;
    int printsEnded = 0;
    // The address of each printer a print went to, when set.
    std::vector<QString>* printedOnPrinter = nullptr;
};

TEST_F(JobApiTest, ThePageAwaitsItsJobsOutcomeByTheIdInTheReply)
{
    ASSERT_NO_FATAL_FAILURE(startManager());
    // This print is posted directly rather than through print() so the full accepted body can be
    // checked.
    const auto reply = request(port, "POST", "/print", printBody(7));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 202);
    const Json accepted = bodyOf(reply);
    EXPECT_EQ(accepted["success"], true);
    EXPECT_EQ(accepted["message"], "Print job queued");
    const QString id = qs(accepted["job_id"].get<std::string>());

    const Json done = waitFor(id, 10);
    EXPECT_EQ(done["id"], ss(id));
    EXPECT_EQ(done["status"], "done");
    EXPECT_EQ(done["recordId"], 7);
    EXPECT_EQ(done["number"], "INV-7");
    EXPECT_EQ(done["customerName"], "Walk-in");
    EXPECT_TRUE(done["updatedAt"].is_string());
    EXPECT_TRUE(done["message"].is_null());
    // The event members first, in their order, then those the API adds.
    std::vector<std::string> members;
    // This relies on the Json type keeping members in insertion order.
    for (const auto& [key, value] : done.items()) {
        members.push_back(key);
    }
    EXPECT_EQ(members, (std::vector<std::string>{"id", "type", "recordId", "status", "customerName", "total", "error",
                                                 "requestedAt", "updatedAt", "number", "message"}));

    const QString failedId = print(13);
    const Json failed = waitFor(failedId, 10);
    EXPECT_EQ(failed["status"], "failed");
    EXPECT_EQ(failed["error"], "Out of paper");
    // Beside the technical text, the words for the person at the till.
    EXPECT_EQ(failed["message"], "The printer “Till” is out of paper — load a new roll, then Reprint");

    // With limit=1 only the newest job comes back, which is the failed one posted last.
    const Json list = bodyOf(request(port, "GET", "/jobs?limit=1"));
    ASSERT_EQ(list["jobs"].size(), 1u);
    EXPECT_EQ(list["jobs"][0]["id"], ss(failedId));
    EXPECT_EQ(bodyOf(request(port, "GET", "/jobs"))["jobs"].size(), 2u);
}

TEST_F(JobApiTest, AWaitEndsWhenTheJobEndsOrWhenTheTimeIsUp)
{
    // A 600 ms print leaves room to observe the job unfinished before it ends.
    printTime = 600ms;
    ASSERT_NO_FATAL_FAILURE(startManager());
    const QString id = print(3);
    QElapsedTimer clock;
    clock.start();
    const Json early = waitFor(id, 0);
    EXPECT_NE(early["status"], "done");
    // A fractional wait is accepted: 0.2 seconds must hold the reply for at least about 150 ms.
    const Json still = bodyOf(request(port, "GET", "/jobs/" + id.toUtf8() + "?wait=0.2"));
    EXPECT_NE(still["status"], "done");
    EXPECT_GE(clock.elapsed(), 150);
    // The long wait returns as soon as the job ends, well under its 30 seconds.
    const Json done = waitFor(id, 30);
    EXPECT_EQ(done["status"], "done");
    EXPECT_LT(clock.elapsed(), 5000);
}

// name becomes the test's suffix through the lambda in the instantiation.
struct BadQuery {
    const char* name;
    QByteArray path;
    int status;
    const char* error;
};

class JobApiBadQuery : public JobApiTest, public ::testing::WithParamInterface<BadQuery> {};

TEST_P(JobApiBadQuery, IsRefusedWithAClearError)
{
    ASSERT_NO_FATAL_FAILURE(startManager());
    const QString id = print(1);
    QByteArray path = GetParam().path;
    // The placeholder is replaced by a real job's id, so the wait cases fail because of wait and
    // not because the job is missing.
    path.replace("{id}", id.toUtf8());
    const auto reply = request(port, "GET", path);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, GetParam().status);
    EXPECT_EQ(bodyOf(reply)["error"], GetParam().error);
}

// Wait must be from 0 to 60 seconds inclusive, so 61 and -1 are both refused. limit must be a
// whole number from 1 to 200.
INSTANTIATE_TEST_SUITE_P(
    Queries, JobApiBadQuery,
    ::testing::Values(BadQuery{"unknown_id", "/jobs/12345", 404, "Job not found"},
                      BadQuery{"empty_id", "/jobs/", 404, "Job not found"},
                      BadQuery{"wait_too_long", "/jobs/{id}?wait=61", 400, "Invalid wait: seconds from 0 to 60"},
                      BadQuery{"wait_negative", "/jobs/{id}?wait=-1", 400, "Invalid wait: seconds from 0 to 60"},
                      BadQuery{"wait_text", "/jobs/{id}?wait=soon", 400, "Invalid wait: seconds from 0 to 60"},
                      BadQuery{"limit_zero", "/jobs?limit=0", 400, "Invalid limit: a whole number from 1 to 200"},
                      BadQuery{"limit_text", "/jobs?limit=all", 400, "Invalid limit: a whole number from 1 to 200"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JobApiTest, ARetryWithTheSameKeyPrintsNothingAndAnotherRecordIsAConflict)
{
    ASSERT_NO_FATAL_FAILURE(startManager());
    const QString first = print(21, {"Idempotency-Key: till-1/receipt-21"});
    ASSERT_EQ(waitFor(first, 10)["status"], "done");

    // The retry sends the id as the text "21" rather than the number 21 and still counts as the
    // same record. It returns 200 with the first job's id and status, and nothing new is printed.
    const auto retry =
        request(port, "POST", "/print", R"({"type":"invoice","id":"21"})", {"Idempotency-Key: till-1/receipt-21"});
    ASSERT_TRUE(retry);
    EXPECT_EQ(retry->status, 200);
    EXPECT_EQ(bodyOf(retry)["job_id"], ss(first));
    EXPECT_EQ(bodyOf(retry)["status"], "done");

    // Reusing a key for a different record (22 instead of 21) is refused with 409.
    const auto other = request(port, "POST", "/print", printBody(22), {"Idempotency-Key: till-1/receipt-21"});
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 409);
    EXPECT_EQ(bodyOf(other)["success"], false);
    EXPECT_EQ(printsStarted, 1);

    // An empty key, one with a space, a non-ASCII key or a 256-byte key is refused with 400. The
    // 255-byte key after the loop is accepted, which pins the length limit at 255.
    const struct {
        const char* name;
        QByteArray header;
    } bad[] = {{"empty", "Idempotency-Key: "},
               {"space inside", "Idempotency-Key: a b"},
               {"not ascii", "Idempotency-Key: caf\xc3\xa9"},
               {"too long", "Idempotency-Key: " + QByteArray(256, 'k')}};
    for (const auto& b : bad) {
        SCOPED_TRACE(b.name);
        const auto reply = request(port, "POST", "/print", printBody(23), {b.header});
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 400);
    }
    EXPECT_EQ(request(port, "POST", "/print", printBody(23), {"Idempotency-Key: " + QByteArray(255, 'k')})->status,
              202);
}

TEST_F(JobApiTest, JobsAndKeysOutliveARestart)
{
    ASSERT_NO_FATAL_FAILURE(startManager());
    const QString id = print(5, {"Idempotency-Key: k5"});
    ASSERT_EQ(waitFor(id, 10)["status"], "done");
    // The first manager is shut down and destroyed before the second is built on the same settings
    // and job file.
    run(manager->shutDown());
    manager.reset();

    ASSERT_NO_FATAL_FAILURE(startManager());
    EXPECT_EQ(waitFor(id, 0)["status"], "done");
    // The key outlives the restart too: the retry returns 200 and printsStarted stays 1.
    const auto retry = request(port, "POST", "/print", printBody(5), {"Idempotency-Key: k5"});
    ASSERT_TRUE(retry);
    EXPECT_EQ(retry->status, 200);
    EXPECT_EQ(printsStarted, 1);
}

TEST_F(JobApiTest, TheWindowsHistoryOutlivesARestartAndAReprintGoesWhereTheJobWent)
{
    // The kitchen role printer has address "K", so printedOn can tell its prints from the till's
    // "Q".
    PrinterConfig kitchen{QStringLiteral("Kitchen_Printer"), QStringLiteral("K"), PrinterType::windowsPrinter,
                          PaperWidth::mm58};
    kitchen.role = QStringLiteral("kitchen");
    run(settings->setRolePrinter(kitchen));
    std::vector<QString> printedOn;
    printedOnPrinter = &printedOn;
    ASSERT_NO_FATAL_FAILURE(startManager());
    const auto reply = request(port, "POST", "/print", R"({"type":"order","id":"21","printer":"kitchen"})");
    const QString kitchenId = qs(bodyOf(reply).value("job_id", std::string()));
    ASSERT_EQ(waitFor(kitchenId, 10)["status"], "done");
    const QString failedId = print(13);
    ASSERT_EQ(waitFor(failedId, 10)["status"], "failed");
    run(manager->shutDown());
    manager.reset();

    ASSERT_NO_FATAL_FAILURE(startManager());
    // History is newest first: the failed till job, then the kitchen order.
    const std::vector<PrintJobPtr> history = manager->recentJobs();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0]->id, failedId);
    EXPECT_EQ(history[0]->receiptNumber(), QStringLiteral("INV-13"));
    EXPECT_EQ(history[0]->printerName, QStringLiteral("Till"));
    EXPECT_EQ(history[1]->receiptNumber(), QStringLiteral("INV-21"));
    EXPECT_EQ(history[1]->printerName, QStringLiteral("Kitchen_Printer"));

    // The reprint is a new job with a new id, but it keeps the type, the record and the role
    // printer "K", making the sequence K, Q, K.
    run(manager->reprint(history[1]));
    const PrintJobPtr again = manager->recentJobs().front();
    EXPECT_NE(again->id, kitchenId);
    EXPECT_EQ(again->type, QStringLiteral("order"));
    EXPECT_EQ(again->recordId, 21);
    EXPECT_EQ(again->status, PrintJobStatus::done);
    EXPECT_EQ(printedOn, (std::vector<QString>{QStringLiteral("K"), QStringLiteral("Q"), QStringLiteral("K")}));

    // Its printer gone, a reprint fails saying so rather than printing elsewhere.
    run(settings->removeRolePrinter(QStringLiteral("kitchen")));
    // With the role removed, the reprint fails with the error text below and printedOn stays at 3.
    run(manager->reprint(again));
    const PrintJobPtr refused = manager->recentJobs().front();
    EXPECT_EQ(refused->status, PrintJobStatus::failed);
    EXPECT_EQ(refused->error, QStringLiteral("Exception: No printer for role kitchen"));
    EXPECT_EQ(printedOn.size(), 3u);
}

TEST_F(JobApiTest, AStopLetsTheReceiptAtThePrinterFinishAndEndsEveryOtherJob)
{
    // Each print takes 300 ms and the jobs run one at a time, so when the stop begins only the
    // first print has started.
    printTime = 300ms;
    ASSERT_NO_FATAL_FAILURE(startManager());
    std::vector<QString> ids;
    for (int i = 0; i < 5; ++i) {
        // Record ids run 101, 103, … 109.
        ids.push_back(print(100 + 2 * i + 1));
    }
    ASSERT_TRUE(QTest::qWaitFor([this] { return printsStarted == 1; }, 5000));
    // The 10 s default grace lets the print at the printer finish, while the four queued jobs are
    // ended as interrupted without starting.
    run(manager->shutDown());

    EXPECT_EQ(printsStarted, 1);
    EXPECT_EQ(printsEnded, 1);
    int done = 0;
    for (const QString& id : ids) {
        const PrintJobPtr job = manager->jobs().find(id);
        ASSERT_TRUE(job);
        ASSERT_TRUE(job->isFinished()) << qPrintable(id);
        if (job->status == PrintJobStatus::done) {
            ++done;
        } else {
            EXPECT_EQ(job->error, JobStore::interruptedMessage());
        }
    }
    EXPECT_EQ(done, 1);
    // Nothing is taken after the stop.
    EXPECT_FALSE(request(port, "GET", "/health"));
    // The stopped runs do not come back to print when their waits end.
    QTest::qWait(400);
    EXPECT_EQ(printsStarted, 1);
}

TEST_F(JobApiTest, AReceiptThatOutlastsTheGraceIsReportedInterrupted)
{
    printTime = 3s;
    // A 100 ms grace against a 3 s print forces the stop to give up on the print at the printer.
    stopGrace = 100ms;
    ASSERT_NO_FATAL_FAILURE(startManager());
    const QString id = print(9);
    ASSERT_TRUE(QTest::qWaitFor([this] { return printsStarted == 1; }, 5000));
    run(manager->shutDown());
    const PrintJobPtr job = manager->jobs().find(id);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->status, PrintJobStatus::failed);
    EXPECT_EQ(job->error, JobStore::interruptedMessage());
    // The interrupted job is still reported as the last job.
    EXPECT_EQ(manager->lastJob(), job);
    // The printer's late answer changes nothing.
    ASSERT_TRUE(QTest::qWaitFor([this] { return printsEnded == 1; }, 10000));
    EXPECT_EQ(job->error, JobStore::interruptedMessage());
}

TEST_F(JobApiTest, HealthNeverWaitsLongOnTheSpoolerAndKeepsItsAnswerASecond)
{
    std::atomic<int> asked{0};
    // Each status query blocks its thread for 600 ms, longer than the 500 ms a health reply may
    // take.
    queryPrinterStatus = [&asked](QString address) {
        ++asked;
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        return PrinterCondition{address == u"Q" ? QStringLiteral("stopped") : QStringLiteral("ready"),
                                {QStringLiteral("media-empty-error"), QStringLiteral("paused")}};
    };
    ASSERT_NO_FATAL_FAILURE(startManager());
    QElapsedTimer clock;
    clock.start();
    const Json first = bodyOf(request(port, "GET", "/health"));
    EXPECT_LT(clock.elapsed(), 500);
    // The first health reply does not wait for the query, so the printer state is "unknown" with
    // no reasons.
    EXPECT_EQ(first["printer"], Json::parse(R"({"name":"Till","state":"unknown","reasons":[]})"));
    // The poll repeats until the query's answer shows up; each reply is still checked to arrive
    // within 500 ms.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QElapsedTimer one;
            one.start();
            const Json h = bodyOf(request(port, "GET", "/health"));
            EXPECT_LT(one.elapsed(), 500);
            return h["printer"]["state"] == "stopped";
        },
        5000));
    const Json known = bodyOf(request(port, "GET", "/health"));
    EXPECT_EQ(known["printer"],
              Json::parse(R"({"name":"Till","state":"stopped","reasons":["media-empty-error","paused"]})"));
    // Despite the repeated health requests, the spooler was asked only once in this test.
    EXPECT_EQ(asked, 1);
}

TEST_F(JobApiTest, APageOfAnotherSiteMayActOnlyOnceThePersonAllowsIt)
{
    ASSERT_NO_FATAL_FAILURE(startManager());
    std::vector<QString> asked;
    bool answer = false;
    manager->setConsentCallback([&](const ConsentQuestion& question) -> QCoro::Task<bool> {
        EXPECT_TRUE(question.isSiteQuestion());
        asked.push_back(question.origin());
        co_return answer;
    });
    // The host is in upper case here; it is stored and asked about in lower case.
    const QByteArray page = "Origin: https://POS.other.example";

    // Finding the service needs no approval.
    EXPECT_EQ(request(port, "GET", "/health", {}, {page})->status, 200);
    EXPECT_EQ(request(port, "GET", "/status", {}, {page})->status, 200);
    EXPECT_TRUE(asked.empty());

    // POST /print and GET /jobs each ask, making two questions. A "no" answer is 403 with this
    // exact body, creates no job and starts no print.
    const auto refused = request(port, "POST", "/print", printBody(1), {page});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403);
    EXPECT_EQ(refused->body, R"({"success":false,"error":"Origin not allowed"})");
    EXPECT_EQ(request(port, "GET", "/jobs", {}, {page})->status, 403);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], QStringLiteral("https://pos.other.example"));
    EXPECT_TRUE(manager->jobs().jobs().empty());
    EXPECT_EQ(printsStarted, 0);

    // A "yes" is remembered in allowedOrigins, so the following GET /jobs does not ask again.
    answer = true;
    const auto allowed = request(port, "POST", "/print", printBody(1), {page});
    ASSERT_TRUE(allowed);
    EXPECT_EQ(allowed->status, 202);
    EXPECT_EQ(settings->allowedOrigins(), QStringList{QStringLiteral("https://pos.other.example")});
    // Remembered: no second question.
    EXPECT_EQ(request(port, "GET", "/jobs", {}, {page})->status, 200);
    EXPECT_EQ(asked.size(), 3u);

    // The backend's own site never asks; without an Origin (curl on the till) nothing changes.
    EXPECT_EQ(request(port, "POST", "/print", printBody(3), {"Origin: https://app.billing.example"})->status, 202);
    EXPECT_EQ(request(port, "POST", "/print", printBody(3))->status, 202);
    EXPECT_EQ(asked.size(), 3u);
}

TEST_F(JobApiTest, WithNobodyToAskOnlyListedSitesMayActAndArePromisedThePrivateNetwork)
{
    ASSERT_NO_FATAL_FAILURE(startManager());
    // No consent callback is set in this test, so only listed origins are let through. An unlisted
    // one gets 403 on both /print and /open-settings.
    run(settings->setAllowedOrigins({QStringLiteral("http://192.168.1.20:3000")}));
    EXPECT_EQ(request(port, "POST", "/print", printBody(1), {"Origin: http://192.168.1.21:3000"})->status, 403);
    EXPECT_EQ(request(port, "GET", "/open-settings", {}, {"Origin: http://192.168.1.21:3000"})->status, 403);
    EXPECT_EQ(request(port, "POST", "/print", printBody(1), {"Origin: http://192.168.1.20:3000"})->status, 202);

    // A preflight always answers 200 with Allow-Origin "*". Only a listed origin or the API's own
    // site also gets the private- and local-network grants, and the literal origin "null" gets
    // neither.
    const struct {
        QByteArray origin;
        bool granted;
    } preflights[] = {{"http://192.168.1.20:3000", true},
                      {"https://www.billing.example", true},
                      {"http://192.168.1.21:3000", false},
                      {"null", false}};
    for (const auto& p : preflights) {
        SCOPED_TRACE(p.origin.constData());
        const auto reply =
            request(port, "OPTIONS", "/print", {},
                    {"Origin: " + p.origin, "Access-Control-Request-Method: POST",
                     "Access-Control-Request-Private-Network: true", "Access-Control-Request-Local-Network: true"});
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
        EXPECT_EQ(reply->header("Access-Control-Allow-Private-Network").has_value(), p.granted);
        EXPECT_EQ(reply->header("Access-Control-Allow-Local-Network").has_value(), p.granted);
        EXPECT_EQ(reply->header("Access-Control-Allow-Origin"), QByteArray("*"));
    }
}

} // namespace
} // namespace korvel
