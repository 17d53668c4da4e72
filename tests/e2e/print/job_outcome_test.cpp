// SPDX-License-Identifier: GPL-3.0-or-later
// What a page learns of its prints, through the real --background process, a private cupsd
// and the fake backend: the outcome by job id, the printer's state, one receipt per retry,
// jobs that outlive a restart or a kill, one connection to the backend, and a stop that
// leaves no job without its end.
#include "e2e_support.h"
#include "tests/fixtures/background_process/background_process.h"

#include "app/services/job_store.h"
#include "tests/fixtures/fake_backend/fake_billing_backend.h"
#include "tests/fixtures/fake_backend/standard_fixture.h"
#include "tests/support/missing_tool.h"
#include "tests/support/raw_http_client.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <cups/ipp.h>

#include <map>
#include <set>
#include <signal.h>

namespace korvel::test {
namespace {

const char* const kToken = "job-outcome-token";

// Parses with exceptions switched off, so a body that is not JSON yields a discarded value instead
// of throwing, and a missing reply yields null; callers check is_object() or the fields they need
// rather than trusting the parse.
Json bodyOf(const std::optional<RawResponse>& reply)
{
    return reply ? Json::parse(reply->body.constBegin(), reply->body.constEnd(), nullptr, false) : Json();
}

// Every test here needs the private cupsd, so SetUp skips the test when it cannot run and fails it
// when the shared spooler did not start.
class JobOutcomeTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!PrivateCups::unavailableReason().empty()) {
            KORVEL_SKIP_WITHOUT_TOOL() << PrivateCups::unavailableReason();
        }
        spooler = &sharedE2eSpooler();
        ASSERT_NE(spooler->cups, nullptr) << spooler->failure;
        loadStandardFixture(backend);
        backend.setRequiredToken(QString::fromLatin1(kToken));
        // Keep-alive lets the fake backend hold one connection across requests, which
        // TheBackendSeesOneConnectionAcrossFivePrints counts on.
        backend.setKeepAlive(true);
        ASSERT_TRUE(backend.listen());
    }

    void startService(const QString& queue)
    {
        bg.setLoggedIn(backend.baseUrl(), QString::fromLatin1(kToken), port);
        bg.setPrinter(queue);
        restart();
    }

    // Used for the first start and again after a stop or kill, so it only looks at events that
    // arrive after this start.
    void restart()
    {
        // Without this offset, the "running" serverStatus event of an earlier start would satisfy
        // the wait at once.
        const size_t from = bg.events().size();
        bg.start();
        ASSERT_GE(bg.waitForEvent(
                      "serverStatus", [](const Json& d) { return d.value("running", false); }, from),
                  0)
            << qPrintable(bg.diagnostics());
    }

    // Returns the job_id from the 202 body, or an empty string when there is no reply or no
    // job_id. It uses EXPECT, not ASSERT, so that it can still return a value.
    QString print(int id, const QList<QByteArray>& headers = {})
    {
        const auto reply =
            request(port, "POST", "/print", R"({"type":"invoice","id":)" + QByteArray::number(id) + '}', headers);
        EXPECT_TRUE(reply && reply->status == 202) << (reply ? reply->body.constData() : "no reply");
        return qs(bodyOf(reply).value("job_id", std::string()));
    }

    // Waits in turns shorter than the test client's own reply time-out.
    Json awaitJob(const QString& id)
    {
        Json job;
        // Ten turns of wait=4 bound the whole wait. The loop stops early on a reply that is not an
        // object or on a final status; otherwise it returns the last job it saw, which may still
        // be running.
        for (int turn = 0; turn < 10; ++turn) {
            job = bodyOf(request(port, "GET", "/jobs/" + id.toUtf8() + "?wait=4"));
            if (!job.is_object() || job.value("status", "") == "done" || job.value("status", "") == "failed") {
                break;
            }
        }
        return job;
    }

    // The JSON-lines job file the service keeps in its settings folder, read directly after a
    // kill.
    QString jobsFile() const { return bg.settingsFolder() + QStringLiteral("/korvel-print-jobs.jsonl"); }

    // Points at the process-wide spooler once SetUp has run; null before that.
    E2eSpooler* spooler = nullptr;
    FakeBillingBackend backend;
    BackgroundProcess bg;
    quint16 port = freePort();
};

TEST_F(JobOutcomeTest, APageAwaitsItsReceiptAndARetryPrintsItOnce)
{
    ASSERT_NO_FATAL_FAILURE(startService(QStringLiteral("capture")));
    // The Idempotency-Key makes a repeat with the same key return the first job instead of
    // starting a new one.
    const QString id = print(1001, {"Idempotency-Key: order-1001-try"});
    const Json job = awaitJob(id);
    EXPECT_EQ(job["status"], "done") << job.dump() << qPrintable(bg.diagnostics());
    EXPECT_EQ(job["number"], "INV-1001");
    // waitForJobs returns the final IPP state of the queue's jobs, so COMPLETED means the spooler
    // really finished this receipt.
    EXPECT_EQ(spooler->cups->waitForJobs("capture"), IPP_JSTATE_COMPLETED);

    const auto retry =
        request(port, "POST", "/print", R"({"type":"invoice","id":1001})", {"Idempotency-Key: order-1001-try"});
    ASSERT_TRUE(retry);
    // A repeat with a known key is answered with 200 plus the existing job_id and status, not with
    // 202.
    EXPECT_EQ(retry->status, 200);
    EXPECT_EQ(bodyOf(retry)["job_id"], ss(id));
    EXPECT_EQ(bodyOf(retry)["status"], "done");
    // Gives a duplicate job time to show up as a fetch or a queued event before counting; without
    // the pause, a late duplicate would go unseen.
    QTest::qWait(300);
    int fetches = 0;
    for (const RecordedRequest& r : backend.requests()) {
        fetches += r.path == "/api/invoices/1001" ? 1 : 0;
    }
    EXPECT_EQ(fetches, 1);
    int queued = 0;
    for (const Json& event : bg.eventsNamed("jobStatus")) {
        queued += event["status"] == "queued" ? 1 : 0;
    }
    // One queued event across both posts proves that the retry created no job.
    EXPECT_EQ(queued, 1);
}

TEST_F(JobOutcomeTest, APageOfAnUnapprovedSitePrintsNothing)
{
    ASSERT_NO_FATAL_FAILURE(startService(QStringLiteral("capture")));
    const size_t from = bg.events().size();
    // A foreign Origin must be refused with 403 before any job exists.
    const auto refused = request(port, "POST", "/print", R"({"type":"invoice","id":1001})",
                                 {"Origin: https://stranger.example", "Content-Type: application/json"});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403);
    EXPECT_EQ(bodyOf(refused)["error"], "Origin not allowed");
    QTest::qWait(300);
    // The refusal must leave no trace: no event since `from`, no backend request and an empty job
    // list.
    EXPECT_EQ(bg.events().size(), from) << "a refused page started a job";
    EXPECT_TRUE(backend.requests().isEmpty());
    EXPECT_TRUE(bodyOf(request(port, "GET", "/jobs"))["jobs"].empty());
}

TEST_F(JobOutcomeTest, AStoppedQueueFailsTheJobAndHealthSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(startService(QStringLiteral("disabled")));
    const Json job = awaitJob(print(1001));
    ASSERT_TRUE(job.is_object()) << qPrintable(bg.diagnostics());
    EXPECT_EQ(job["status"], "failed") << job.dump();
    EXPECT_TRUE(job["error"].is_string() && !job["error"].get<std::string>().empty()) << job.dump();

    const Json health = bodyOf(request(port, "GET", "/health"));
    ASSERT_TRUE(health.is_object()) << qPrintable(bg.diagnostics());
    // Health names the configured queue, reports it stopped and lists "paused" among its reasons.
    const Json& printer = health["printer"];
    EXPECT_EQ(printer["name"], "disabled") << health.dump();
    EXPECT_EQ(printer["state"], "stopped") << health.dump();
    EXPECT_NE(std::find(printer["reasons"].begin(), printer["reasons"].end(), "paused"), printer["reasons"].end())
        << health.dump();
}

TEST_F(JobOutcomeTest, TheBackendSeesOneConnectionAcrossFivePrints)
{
    ASSERT_NO_FATAL_FAILURE(startService(QStringLiteral("capture")));
    // Clears earlier requests so the count below covers only these five prints.
    backend.clearRequests();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(awaitJob(print(1001))["status"], "done");
    }
    std::set<quint16> ports;
    for (const RecordedRequest& r : backend.requests()) {
        // Each recorded request carries the client's source port; a single distinct port means all
        // five fetches reused one TCP connection.
        ports.insert(r.clientPort);
    }
    EXPECT_EQ(backend.requests().size(), 5);
    EXPECT_EQ(ports.size(), 1u);
}

TEST_F(JobOutcomeTest, JobsOutliveARestartAndAKillLeavesAReadableFile)
{
    ASSERT_NO_FATAL_FAILURE(startService(QStringLiteral("capture")));
    const QString first = print(1001);
    ASSERT_EQ(awaitJob(first)["status"], "done");
    // A graceful stop and a restart; the first job must still read done afterwards, so it is
    // reloaded from the job file.
    bg.sendCommand("stop");
    ASSERT_TRUE(bg.waitForExit());
    ASSERT_NO_FATAL_FAILURE(restart());
    EXPECT_EQ(awaitJob(first)["status"], "done");

    std::vector<QString> burst;
    for (int i = 0; i < 20; ++i) {
        // 1001 + i % 2 alternates between invoices 1001 and 1002 across twenty jobs.
        burst.push_back(print(1001 + i % 2));
    }
    // SIGKILL stops the process with no chance to finish writing, so the file's last line may be
    // cut off.
    bg.signal(SIGKILL);
    ASSERT_TRUE(bg.waitForExit());
    // Every line but a torn last one is a job.
    QFile file(jobsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // The bound i + 1 < size skips the last piece, which is either empty after a final newline or
    // a torn line.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_FALSE(Json::parse(lines[i].constBegin(), lines[i].constEnd(), nullptr, false).is_discarded())
            << lines[i].constData();
    }

    ASSERT_NO_FATAL_FAILURE(restart());
    const Json list = bodyOf(request(port, "GET", "/jobs"));
    std::set<std::string> listed;
    for (const Json& job : list["jobs"]) {
        listed.insert(job["id"].get<std::string>());
        // After the restart no job may be left in between: a job that the kill cut off must come
        // back failed, carrying JobStore's interrupted message.
        EXPECT_TRUE(job["status"] == "done" || job["status"] == "failed") << job.dump();
        if (job["status"] == "failed") {
            EXPECT_EQ(job["error"], ss(JobStore::interruptedMessage())) << job.dump();
        }
    }
    EXPECT_TRUE(listed.count(ss(first)));
    for (const QString& id : burst) {
        EXPECT_TRUE(listed.count(ss(id))) << qPrintable(id);
    }
}

TEST_F(JobOutcomeTest, AStopMidBurstLeavesNoJobWithoutItsEnd)
{
    ASSERT_NO_FATAL_FAILURE(startService(QStringLiteral("capture")));
    std::vector<QString> burst;
    for (int i = 0; i < 20; ++i) {
        burst.push_back(print(1001 + i % 2));
    }
    // SIGTERM asks for a graceful stop, which must exit with code 0.
    bg.signal(SIGTERM);
    ASSERT_TRUE(bg.waitForExit()) << qPrintable(bg.diagnostics());
    EXPECT_EQ(bg.process().exitCode(), 0);
    // Maps each job id to its final status; a second final event for the same id fails the test.
    std::map<std::string, std::string> ends;
    for (const Json& event : bg.eventsNamed("jobStatus")) {
        if (event["status"] == "done" || event["status"] == "failed") {
            EXPECT_EQ(ends.count(event["id"].get<std::string>()), 0u) << "two ends for " << event.dump();
            ends[event["id"].get<std::string>()] = event["status"].get<std::string>();
        }
    }
    // Every job posted in the burst must have ended, as done or as failed.
    for (const QString& id : burst) {
        EXPECT_TRUE(ends.count(ss(id))) << "no end for job " << qPrintable(id);
    }
}

} // namespace
} // namespace korvel::test
