// SPDX-License-Identifier: GPL-3.0-or-later
// What Chromium itself reports when a shop's web page calls the service: the preflight, the
// replies and their cross-origin headers, and Local Network Access for a public page.
#include "tests/e2e/print/e2e_support.h"
#include "tests/fixtures/background_process/background_process.h"

#include "app/models/printer_config.h"
#include "tests/fixtures/fake_backend/fake_billing_backend.h"
#include "tests/fixtures/fake_backend/standard_fixture.h"
#include "tests/support/missing_tool.h"
#include "tests/support/raw_http_client.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace korvel::test {
namespace {

namespace fs = std::filesystem;

// The fake backend demands this token, and the service is logged in with it, so the job's backend
// fetches are accepted.
const char* const kToken = "browser-vendor-token";

// Returns an empty string on success and the reason otherwise, as installNodeFixture does.
std::string installPlaywright()
{
    // playwright-core never downloads a browser by itself; the test uses the system's Chromium.
    return installNodeFixture(KORVEL_BROWSER_FIXTURE_DIR, KORVEL_BROWSER_WORK_DIR,
                              {"package.json", "package-lock.json", "browser_check.js"}, "playwright-core");
}

// Each test gets a fake billing backend and the service running as a background process logged in
// to it, and drives Chromium through browser_check.js against the service's port.
class BrowserTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A missing node, npm or Chromium skips the test rather than failing it.
        for (const char* program : {"node", "npm"}) {
            if (!ProgramExists(program)) {
                KORVEL_SKIP_WITHOUT_TOOL() << program << " is not installed; the browser is driven from Node.js";
            }
        }
        if (!fs::exists("/usr/bin/chromium")) {
            KORVEL_SKIP_WITHOUT_TOOL() << "Debian's chromium is not installed";
        }
        const std::string installed = installPlaywright();
        // Once the tools are present, a failed install is a real failure.
        ASSERT_TRUE(installed.empty()) << installed;

        loadStandardFixture(backend);
        backend.setRequiredToken(QString::fromLatin1(kToken));
        // The backend has to be listening before baseUrl is handed to the service.
        ASSERT_TRUE(backend.listen());
        bg.setLoggedIn(backend.baseUrl(), QString::fromLatin1(kToken), port);
        // A printer that is chosen but reached by no spooler here: the job fails at the print,
        // which the browser never sees.
        bg.setPrinter(QStringLiteral("till"));
        bg.start();
        // SetUp blocks until the service reports its server running, so no browser run races the
        // server's start.
        ASSERT_EQ(bg.waitForEvent("serverStatus", [](const Json& d) { return d.value("running", false); }), 0)
            << qPrintable(bg.diagnostics());
    }

    // Runs the browser while this process keeps the fake backend answering.
    Json runBrowser(const QStringList& extra = {})
    {
        QProcess node;
        node.setProgram(QStringLiteral("node"));
        // browser_check.js gets the service port first, then any extra flags the test passes.
        node.setArguments(
            QStringList{QString::fromStdString((fs::path(KORVEL_BROWSER_WORK_DIR) / "browser_check.js").string()),
                        QString::number(port)} +
            extra);
        node.start();
        EXPECT_TRUE(node.waitForStarted(30000));
        QByteArray output;
        // Output is collected as it arrives, so the pipe does not fill up during a run that may
        // last up to 180 s.
        QObject::connect(&node, &QProcess::readyReadStandardOutput, [&] { output += node.readAllStandardOutput(); });
        (void)QTest::qWaitFor([&] { return node.state() == QProcess::NotRunning; }, 180000);
        output += node.readAllStandardOutput();
        const QByteArray errors = node.readAllStandardError();
        EXPECT_EQ(node.exitCode(), 0) << output.constData() << errors.constData();
        // Parsing does not throw. Bad output gives a non-object, and the caller gets an empty
        // object, so later lookups fail as assertions rather than crashing the test.
        Json result = Json::parse(output.toStdString(), nullptr, false);
        EXPECT_TRUE(result.is_object()) << output.constData() << errors.constData();
        return result.is_object() ? result : Json::object();
    }

    // Every reply, refusals and preflights included, must carry these headers, or the browser
    // would hide the status and body from the page.
    static void expectCorsHeaders(const Json& headers)
    {
        EXPECT_EQ(headers.value("access-control-allow-origin", ""), "*") << headers.dump();
        EXPECT_EQ(headers.value("access-control-allow-methods", ""), "GET, POST, OPTIONS") << headers.dump();
        EXPECT_EQ(headers.value("access-control-allow-headers", ""), "Content-Type, Authorization, Idempotency-Key")
            << headers.dump();
    }

    FakeBillingBackend backend;
    BackgroundProcess bg;
    // The port is picked when the fixture is constructed, before SetUp passes it to the service.
    quint16 port = freePort();
};

TEST_F(BrowserTest, PageOfAnotherOriginCallsHealthPrintAndIsRefusedABackendChange)
{
    // Events from before this run are skipped, so the job wait below cannot match anything from
    // setup.
    const size_t from = bg.events().size();
    const Json r = runBrowser();
    ASSERT_TRUE(r.contains("fetches")) << r.dump();
    const Json& fetches = r["fetches"];

    const Json& health = fetches["GET /health"];
    EXPECT_EQ(health.value("status", 0), 200) << health.dump();
    const Json healthBody = Json::parse(health.value("body", "{}"));
    EXPECT_EQ(healthBody.value("status", ""), "ok") << healthBody.dump();
    // The printer named "till" in SetUp makes health report a configured printer, even though no
    // spooler knows it.
    EXPECT_EQ(healthBody.value("printer_configured", false), true) << healthBody.dump();
    EXPECT_TRUE(healthBody.value("printer", Json()).is_object()) << healthBody.dump();
    EXPECT_EQ(healthBody.value("platform", ""), "linux") << healthBody.dump();
    expectCorsHeaders(health["headers"]);

    const Json& print = fetches["POST /print"];
    EXPECT_EQ(print.value("status", 0), 202) << print.dump();
    const Json printBody = Json::parse(print.value("body", "{}"));
    EXPECT_EQ(printBody.value("message", ""), "Print job queued") << printBody.dump();
    EXPECT_TRUE(printBody.value("job_id", Json()).is_string()) << printBody.dump();
    expectCorsHeaders(print["headers"]);

    const Json& configure = fetches["POST /configure"];
    // The refusal carries the CORS headers, so the page can read the 403 and its body instead of a
    // network error.
    EXPECT_EQ(configure.value("status", 0), 403) << configure.dump();
    EXPECT_EQ(Json::parse(configure.value("body", "{}")),
              Json::parse(R"({"success":false,"error":"Backend change refused"})"));
    expectCorsHeaders(configure["headers"]);

    // A JSON body makes the browser ask first, for each POST, and the answer lets it go on.
    ASSERT_EQ(r["preflights"].size(), 2u) << r["preflights"].dump();
    for (const Json& preflight : r["preflights"]) {
        EXPECT_EQ(preflight["method"], "OPTIONS");
        EXPECT_EQ(preflight["requestHeaders"].value("Access-Control-Request-Method", ""), "POST");
        EXPECT_EQ(preflight["requestHeaders"].value("Origin", ""), r["pageOrigin"]);
        EXPECT_EQ(preflight.value("status", 0), 200) << preflight.dump();
        expectCorsHeaders(preflight["responseHeaders"]);
    }

    // The queued print became a job, and the refused change left the backend as it was.
    ASSERT_GE(bg.waitForEvent(
                  "jobStatus", [](const Json& d) { return d["status"] == "failed" || d["status"] == "done"; }, from),
              0)
        << qPrintable(bg.diagnostics());
    bool fetched = false;
    for (const RecordedRequest& recorded : backend.requests()) {
        // A fetch of the fixture's invoice shows the job still used the configured backend, not
        // whatever /configure asked for.
        fetched = fetched || recorded.path == "/api/invoices/1001";
    }
    EXPECT_TRUE(fetched) << "the job did not fetch from the configured backend";
    // The service's diagnostics must also record that it refused the backend change.
    EXPECT_NE(bg.diagnostics().indexOf(QStringLiteral("Backend change refused")), -1);
}

TEST_F(BrowserTest, PublicPageIsBlockedUntilLocalNetworkAccessIsGranted)
{
    // Without the Local Network Access grant, Chromium stops a public page's requests to this
    // local address, so each fetch has an error and no status.
    const Json blocked = runBrowser({QStringLiteral("--public-page")});
    ASSERT_TRUE(blocked.contains("fetches")) << blocked.dump();
    for (const auto& [name, fetch] : blocked["fetches"].items()) {
        EXPECT_FALSE(fetch.contains("status")) << name << ": " << fetch.dump();
        EXPECT_NE(fetch.value("error", "").find("Failed to fetch"), std::string::npos) << name << ": " << fetch.dump();
    }

    // The same public page with the permission granted reaches the service.
    const Json granted = runBrowser({QStringLiteral("--public-page"), QStringLiteral("--grant")});
    ASSERT_TRUE(granted.contains("fetches")) << granted.dump();
    EXPECT_EQ(granted["fetches"]["GET /health"].value("status", 0), 200) << granted.dump();
    EXPECT_EQ(granted["fetches"]["POST /print"].value("status", 0), 202) << granted.dump();
}

} // namespace
} // namespace korvel::test

namespace korvel::test {
namespace {

TEST_F(BrowserTest, ThePageOfAnotherSiteIsRefusedAndNothingPrints)
{
    // Served as localhost, the page is not of the backend's site (127.0.0.1), and the headless
    // service has nobody to ask.
    const size_t from = bg.events().size();
    const Json r = runBrowser({QStringLiteral("--page-host=localhost")});
    ASSERT_TRUE(r.contains("fetches")) << r.dump();
    // Health answers any origin; only print and configure are refused.
    EXPECT_EQ(r["fetches"]["GET /health"].value("status", 0), 200) << r.dump();
    for (const char* name : {"POST /print", "POST /configure"}) {
        const Json& fetch = r["fetches"][name];
        EXPECT_EQ(fetch.value("status", 0), 403) << name << ": " << fetch.dump();
        EXPECT_EQ(Json::parse(fetch.value("body", "{}")),
                  Json::parse(R"({"success":false,"error":"Origin not allowed"})"));
        expectCorsHeaders(fetch["headers"]);
    }
    // The short wait gives a wrongly started job time to emit an event before the count is
    // compared.
    QTest::qWait(300);
    EXPECT_EQ(bg.events().size(), from) << "a refused page started a job";
}

TEST_F(BrowserTest, AnHttpsPageOnTheInternetPrintsOnceApprovedAndGranted)
{
    // As a shop's billing application on the internet: HTTPS, a public address, its origin
    // approved for the service, and the browser's permission asked for.
    const quint16 pagePort = freePort();
    // The approved origin must match the page exactly in scheme, host and port.
    const QString origin = QStringLiteral("https://127.0.0.1:%1").arg(pagePort);
    bg.setSetting(QStringLiteral("allowed_origins"), origin);
    const size_t from = bg.events().size();
    // The service applies the new allowed origin and reports its server running again; only events
    // after from count.
    bg.sendCommand("updateSettings");
    ASSERT_GE(bg.waitForEvent(
                  "serverStatus", [](const Json& d) { return d.value("running", false); }, from),
              0);
    const QStringList https = {QStringLiteral("--https=") + QStringLiteral(KORVEL_TLS_FIXTURE_DIR),
                               QStringLiteral("--page-port=%1").arg(pagePort), QStringLiteral("--public-page")};

    const Json blocked = runBrowser(https);
    ASSERT_TRUE(blocked.contains("fetches")) << blocked.dump();
    EXPECT_EQ(blocked["pageOrigin"], ss(origin));
    // Even with its origin approved, the public page cannot print until the browser's permission
    // is granted.
    EXPECT_FALSE(blocked["fetches"]["POST /print"].contains("status")) << blocked.dump();

    const Json granted = runBrowser(https + QStringList{QStringLiteral("--grant")});
    ASSERT_TRUE(granted.contains("fetches")) << granted.dump();
    EXPECT_EQ(granted["fetches"]["GET /health"].value("status", 0), 200) << granted.dump();
    EXPECT_EQ(granted["fetches"]["POST /print"].value("status", 0), 202) << granted.dump();
    // Every preflight of the granted run must succeed and carry the CORS headers.
    for (const Json& preflight : granted["preflights"]) {
        EXPECT_EQ(preflight.value("status", 0), 200) << preflight.dump();
        expectCorsHeaders(preflight["responseHeaders"]);
        // Where this Chromium still asks the older way, the approved page is told yes.
        if (preflight["requestHeaders"].contains("Access-Control-Request-Private-Network")) {
            EXPECT_EQ(preflight["responseHeaders"].value("access-control-allow-private-network", ""), "true");
        }
    }
}

TEST_F(BrowserTest, TheClientPrintsOnceAndAwaitsTheOutcome)
{
    // The client module runs its whole flow in the page, and its results come back under "client".
    const Json r = runBrowser({QStringLiteral("--client=") + QStringLiteral(KORVEL_CLIENT_MODULE)});
    ASSERT_TRUE(r.contains("client")) << r.dump();
    const Json& client = r["client"];
    EXPECT_FALSE(client.contains("error")) << client.dump();
    // The client sees the service's address as the loopback address space.
    EXPECT_EQ(client["targetAddressSpace"], "loopback");
    EXPECT_TRUE(client["health"].is_object()) << client.dump();
    const Json& job = client["job"];
    // The job the client awaited must be the one the service accepted.
    EXPECT_EQ(job["id"], client["accepted"]["jobId"]) << client.dump();
    // No spooler knows the printer here: the job ends failed, and the page learns why.
    EXPECT_EQ(job["status"], "failed") << client.dump();
    EXPECT_TRUE(job["error"].is_string()) << client.dump();
    // Retrying with the same request gives back the same job and its outcome, not a new job.
    EXPECT_EQ(client["retry"]["jobId"], client["accepted"]["jobId"]) << client.dump();
    EXPECT_EQ(client["retry"]["status"], "failed") << client.dump();
    // The conflicting request is answered 409, which the client treats as a client error.
    EXPECT_EQ(client["conflict"]["status"], 409) << client.dump();
    EXPECT_EQ(client["conflict"]["isClientError"], true) << client.dump();
    ASSERT_FALSE(client["jobs"].empty()) << client.dump();
    EXPECT_EQ(client["jobs"][0], client["accepted"]["jobId"]);
    // Exactly one invoice fetch shows the retry did not run the job a second time.
    int fetches = 0;
    for (const RecordedRequest& recorded : backend.requests()) {
        fetches += recorded.path == "/api/invoices/1001" ? 1 : 0;
    }
    EXPECT_EQ(fetches, 1);
}

} // namespace
} // namespace korvel::test
