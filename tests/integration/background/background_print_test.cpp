// SPDX-License-Identifier: GPL-3.0-or-later
// A whole job in the --background process: the fake billing backend in this process, a
// private CUPS spooler with a raw capture queue, and the job's every step as an event.
#include "tests/fixtures/background_process/background_process.h"

#include "tests/fixtures/cups/private_cups.h"
#include "tests/fixtures/fake_backend/fake_billing_backend.h"
#include "tests/fixtures/fake_backend/standard_fixture.h"
#include "tests/support/missing_tool.h"
#include "tests/support/raw_http_client.h"

#include <gtest/gtest.h>

#include <cups/ipp.h>

#include <filesystem>
#include <memory>
#include <stdexcept>

namespace korvel::test {
namespace {

// The token the fake backend demands; the token test searches every event and the diagnostics for
// this exact text, so it has to be distinctive enough never to occur there by chance.
const char* const kToken = "vendor-token-1";

// One spooler for the whole test program, made on first use.
struct Spooler {
    // Null when the spooler could not be made. SetUp then fails with the reason held in `failure`.
    std::unique_ptr<PrivateCups> cups;
    // The file the capture queue writes raw job bytes into. A non-empty file after a job shows
    // that the job's bytes reached the spooler.
    std::filesystem::path captureDevice;
    // Empty while the spooler is usable. Otherwise it holds the text from unavailableReason, or
    // from the exception that construction threw.
    std::string failure;
};

// A function-local static built by an immediately invoked lambda, so construction runs once, on
// the first test that calls it. A failure is stored rather than thrown, so every later test
// reports the same reason instead of trying again.
Spooler& sharedSpooler()
{
    static Spooler spooler = [] {
        Spooler s;
        // Checked before any construction, so a host without the tools leaves `cups` null with a
        // reason and nothing is attempted.
        s.failure = PrivateCups::unavailableReason();
        if (s.failure.empty()) {
            try {
                s.cups = std::make_unique<PrivateCups>();
                s.captureDevice = s.cups->addCaptureQueue("capture");
                // This queue reports the "media-empty" condition; PaperlessPrinterTest prints to
                // it by name.
                s.cups->addConditionQueue("no-paper", "media-empty");
            } catch (const std::exception& e) {
                // A spooler whose queues were not all made is dropped, so SetUp's null check stops
                // the test.
                s.cups.reset();
                s.failure = e.what();
            }
        }
        return s;
    }();
    return spooler;
}

class BackgroundPrintTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A missing tool makes the test a skip. A spooler that failed to construct becomes an
        // assertion failure on the next check instead.
        if (!PrivateCups::unavailableReason().empty()) {
            KORVEL_SKIP_WITHOUT_TOOL() << PrivateCups::unavailableReason();
        }
        spooler = &sharedSpooler();
        ASSERT_NE(spooler->cups, nullptr) << spooler->failure;

        // The standard fixture data is loaded, and then every request that lacks kToken is
        // refused.
        loadStandardFixture(backend);
        backend.setRequiredToken(QString::fromLatin1(kToken));
        // The backend listens before the child starts, so the base URL passed to the child already
        // answers.
        ASSERT_TRUE(backend.listen());

        // The child inherits CUPS_SERVER, so its printer channel talks to the private spooler.
        bg.setLoggedIn(backend.baseUrl(), QString::fromLatin1(kToken), port);
        // The settings file must be written before start. printerQueue is read here, so a subclass
        // sets it in its constructor, which runs before SetUp.
        bg.setPrinter(printerQueue);
        bg.start();
        // Index 0 means the running status was the child's very first event.
        ASSERT_EQ(bg.waitForEvent("serverStatus", [](const Json& d) { return d.value("running", false); }), 0)
            << qPrintable(bg.diagnostics());
    }

    // The statuses of the job whose events follow `from`, up to its final one.
    std::vector<Json> jobEvents(size_t from)
    {
        // The wait stops at the first final status after `from`. If none arrives before the
        // deadline, `last` is -1, the loop never runs and the result is empty, which is why
        // callers assert it is non-empty.
        const int last = bg.waitForEvent(
            "jobStatus", [](const Json& d) { return d["status"] == "done" || d["status"] == "failed"; }, from);
        EXPECT_GE(last, 0) << qPrintable(bg.diagnostics());
        std::vector<Json> result;
        // Inclusive of `last`. Events of other names in the range, such as serverStatus, are
        // filtered out by name.
        for (int i = static_cast<int>(from); i <= last; ++i) {
            if (bg.events().at(i)["event"] == "jobStatus") {
                result.push_back(bg.events().at(i)["data"]);
            }
        }
        return result;
    }

    // The status strings in order, so a whole sequence can be compared in one check.
    static std::vector<std::string> statuses(const std::vector<Json>& events)
    {
        std::vector<std::string> result;
        for (const Json& e : events) {
            result.push_back(e["status"]);
        }
        return result;
    }

    // The queue that SetUp configures. It defaults to the capture queue, and the paperless
    // subclass replaces it.
    QString printerQueue = QStringLiteral("capture");
    Spooler* spooler = nullptr;
    FakeBillingBackend backend;
    BackgroundProcess bg;
    // Picked when the fixture is constructed, before SetUp hands it to the child.
    quint16 port = freePort();
};

TEST_F(BackgroundPrintTest, PrintJobCommandReportsEveryStatusAndPrints)
{
    // A leftover capture file from an earlier test would otherwise satisfy the size check at the
    // end.
    std::filesystem::remove(spooler->captureDevice);
    // Only events after this index belong to the job started below.
    const size_t from = bg.events().size();
    bg.sendCommand("printJob", {{"type", "order"}, {"id", "57"}});

    const std::vector<Json> events = jobEvents(from);
    EXPECT_EQ(statuses(events), (std::vector<std::string>{"queued", "fetching", "printing", "done"}));
    ASSERT_FALSE(events.empty());
    const Json& done = events.back();
    EXPECT_EQ(done["type"], "order");
    // The id was sent as the string "57"; the final event carries it as the number 57.
    EXPECT_EQ(done["recordId"], 57);
    EXPECT_EQ(done["customerName"], "Ravi Kumar");
    EXPECT_EQ(done["total"], 250.0);
    EXPECT_TRUE(done["error"].is_null()) << done.dump() << "\n" << qPrintable(bg.diagnostics());
    // Every status of one job carries the same job id.
    for (const Json& e : events) {
        EXPECT_EQ(e["id"], done["id"]);
    }

    // The spooler's final state for the queue's job.
    EXPECT_EQ(spooler->cups->waitForJobs("capture"), IPP_JSTATE_COMPLETED);
    EXPECT_GT(ReadFileBytes(spooler->captureDevice).size(), 0u);
}

TEST_F(BackgroundPrintTest, HttpPrintOfAMissingRecordFailsAtTheFetch)
{
    const size_t from = bg.events().size();
    // The HTTP side accepts with 202 before the job runs, so the failure shows only in the events
    // that follow.
    const auto reply = request(port, "POST", "/print", R"({"type":"invoice","id":404})");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 202);

    const std::vector<Json> events = jobEvents(from);
    // There is no "printing" status, because the job ends at the fetch.
    EXPECT_EQ(statuses(events), (std::vector<std::string>{"queued", "fetching", "failed"}));
    ASSERT_FALSE(events.empty());
    const Json& failed = events.back();
    EXPECT_EQ(failed["recordId"], 404);
    EXPECT_TRUE(failed["customerName"].is_null());
    ASSERT_TRUE(failed["error"].is_string());
    // The error names the backend's 404 status.
    EXPECT_NE(failed["error"].get<std::string>().find("404"), std::string::npos) << failed["error"];
    // The token went to the backend only, never to the events or the diagnostics.
    EXPECT_EQ(bg.diagnostics().indexOf(QString::fromLatin1(kToken)), -1);
    for (const Json& event : bg.events()) {
        EXPECT_EQ(event.dump().find(kToken), std::string::npos);
    }
}

TEST_F(BackgroundPrintTest, DocumentsNestedTooDeepAreRefusedAndTheServiceGoesOn)
{
    // 100000 openings followed by 100000 closings: one array nested 100000 levels deep.
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    // From a web page (text/plain needs no preflight), inside a member and as the whole body.
    const QByteArray insideType = QByteArray(R"({"type":)") + deep + R"(,"id":1})";
    // Once nested inside a member and once as the whole body.
    for (const QByteArray& body : {insideType, deep}) {
        const auto reply = request(port, "POST", "/print", body, {"Content-Type: text/plain"});
        ASSERT_TRUE(reply) << qPrintable(bg.diagnostics());
        // Each deep body gets a 500. The reply arriving at all shows the server is still
        // answering.
        EXPECT_EQ(reply->status, 500);
    }
    // On standard input: one diagnostic, nothing else.
    bg.sendLine(QByteArray(R"({"command":"printJob","data":)") + deep + "}");
    // From the backend: the job fails with a format error.
    backend.setReply("GET", "/api/invoices/9100",
                     FakeReply::json(200, R"({"invoice_number":"X","items":)" + deep + "}"));
    // The deep stdin line above yields no event, so counting from here still isolates the backend
    // job.
    size_t from = bg.events().size();
    bg.sendCommand("printJob", {{"type", "invoice"}, {"id", 9100}});
    std::vector<Json> events = jobEvents(from);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()["status"], "failed");
    // The error from the deep backend reply names the 64-level limit.
    EXPECT_NE(events.back()["error"].get<std::string>().find("nested deeper than 64 levels"), std::string::npos)
        << events.back().dump();
    EXPECT_EQ(bg.diagnosticCount(QStringLiteral("[Background] Ignored a line that is not JSON")), 1)
        << qPrintable(bg.diagnostics());

    // Still the same process, still printing.
    from = bg.events().size();
    bg.sendCommand("printJob", {{"type", "order"}, {"id", "57"}});
    events = jobEvents(from);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()["status"], "done") << events.back().dump();
    // The same child served every request above and is still running.
    EXPECT_EQ(bg.process().state(), QProcess::Running);
}

class PaperlessPrinterTest : public BackgroundPrintTest {
protected:
    // Runs before the inherited SetUp, so setPrinter already writes the paperless queue.
    PaperlessPrinterTest() { printerQueue = QStringLiteral("no-paper"); }
};

TEST_F(PaperlessPrinterTest, AJobOnAPrinterOutOfPaperFailsWithTheReasonAndIsTakenBack)
{
    const size_t from = bg.events().size();
    bg.sendCommand("printJob", {{"type", "order"}, {"id", "57"}});

    const std::vector<Json> events = jobEvents(from);
    // The job reaches "printing" and fails only there.
    EXPECT_EQ(statuses(events), (std::vector<std::string>{"queued", "fetching", "printing", "failed"}));
    ASSERT_FALSE(events.empty());
    // The spooler's reason reaches the event unchanged, behind the channel's code and prefix.
    EXPECT_EQ(events.back()["error"], "PRINT_FAILED: EscPos: Printer is out of paper; the job was cancelled")
        << qPrintable(bg.diagnostics());
    // The customer name is still reported, since the fetch had succeeded.
    EXPECT_EQ(events.back()["customerName"], "Ravi Kumar");
    // The spooler ends the job as cancelled.
    EXPECT_EQ(spooler->cups->waitForJobs("no-paper", 10), IPP_JSTATE_CANCELED);
}

} // namespace
} // namespace korvel::test
