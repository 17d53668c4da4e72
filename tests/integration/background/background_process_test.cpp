// SPDX-License-Identifier: GPL-3.0-or-later
// The real executable in --background mode, driven over standard input and read back from
// standard output, as a service manager or a controlling program would.
#include "tests/fixtures/background_process/background_process.h"

#include "tests/fixtures/cups/private_cups.h"
#include "tests/fixtures/fake_backend/fake_billing_backend.h"
#include "tests/fixtures/fake_backend/standard_fixture.h"
#include "tests/support/raw_http_client.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cups/ipp.h>
#include <signal.h>

#include <memory>

namespace korvel::test {
namespace {

const char* const kToken = "vendor-token-1";

std::string dataText(const BackgroundProcess& bg, int index)
{
    // The serialized data member, so comparisons are exact text, including key order.
    return bg.events().at(index)["data"].dump();
}

bool runningOn(const Json& data, quint16 port)
{
    // Checks both that the service is running and the exact port it reports.
    return data.value("running", false) && data.value("port", 0) == port;
}

class BackgroundProcessTest : public testing::Test {
protected:
    // Logged in against `apiUrl`, listening on `port` once the first event has come.
    void startLoggedIn(const QString& apiUrl = QStringLiteral("http://127.0.0.1:9"))
    {
        bg.setLoggedIn(apiUrl, QString::fromLatin1(kToken), port);
        bg.start();
        // Index 0 means the first event the child sent.
        ASSERT_EQ(bg.waitForEvent("serverStatus"), 0) << qPrintable(bg.diagnostics());
        // Exact text: "running" comes before "port".
        ASSERT_EQ(dataText(bg, 0), Json({{"running", true}, {"port", port}}).dump());
    }

    // Handled in order after whatever was sent before, and always answered by an event.
    int restartAndWait()
    {
        // Counting from here means the restart's own status is found, not the initial one.
        const size_t before = bg.events().size();
        bg.sendCommand("restart");
        return bg.waitForEvent("serverStatus", {}, before);
    }

    BackgroundProcess bg;
    quint16 port = freePort();
};

TEST_F(BackgroundProcessTest, NotLoggedInSendsOneEventOpensNoPortAndIgnoresPrintJobs)
{
    // A port is stored, but no login, so the service must not open it.
    bg.setSetting(QStringLiteral("server_port"), port);
    bg.start();
    ASSERT_EQ(bg.waitForEvent("serverStatus"), 0) << qPrintable(bg.diagnostics());
    EXPECT_EQ(dataText(bg, 0),
              R"({"running":false,"error":"Not logged in. Open the app and login to start the service."})");
    EXPECT_FALSE(isListening(port));

    // No orchestrator exists yet, so a job with data does nothing either.
    bg.sendCommand("printJob", {{"type", "invoice"}, {"id", 1001}});
    // Index 1 means the printJob produced no event before the restart's status.
    ASSERT_EQ(restartAndWait(), 1);
    EXPECT_EQ(dataText(bg, 1), dataText(bg, 0));

    bg.sendCommand("stop");
    ASSERT_TRUE(bg.waitForExit());
    EXPECT_EQ(bg.process().exitCode(), 0);
    // Only the two status events exist, even after the stop.
    EXPECT_EQ(bg.events().size(), 2u);
}

TEST_F(BackgroundProcessTest, UpdateSettingsMovesTheServerToTheStoredPort)
{
    ASSERT_NO_FATAL_FAILURE(startLoggedIn());
    const quint16 newPort = freePort();
    bg.setSetting(QStringLiteral("server_port"), newPort);
    // The command's data is ignored; the new port comes from the settings file written just above.
    bg.sendCommand("updateSettings", {{"ignored", true}});

    // Index 1 means the move produced exactly one new status.
    const int index = bg.waitForEvent("serverStatus", {}, 1);
    ASSERT_EQ(index, 1) << qPrintable(bg.diagnostics());
    EXPECT_EQ(dataText(bg, index), Json({{"running", true}, {"port", newPort}}).dump());
    EXPECT_FALSE(isListening(port));
    const auto status = request(newPort, "GET", "/status");
    ASSERT_TRUE(status);
    // /status answers on the new port with the port it is actually bound to.
    EXPECT_EQ(status->body.toStdString(),
              Json({{"status", "running"}, {"port", newPort}, {"platform", "linux"}}).dump());
}

TEST_F(BackgroundProcessTest, PortZeroReportsThePortTheSystemPicked)
{
    // Port 0 lets the system choose a port. The event must report the real port, and /status there
    // must agree.
    bg.setLoggedIn(QStringLiteral("http://127.0.0.1:9"), QString::fromLatin1(kToken), 0);
    bg.start();
    ASSERT_EQ(bg.waitForEvent("serverStatus"), 0) << qPrintable(bg.diagnostics());
    const Json& data = bg.events().at(0)["data"];
    ASSERT_TRUE(data.value("running", false)) << data.dump();
    const int bound = data.value("port", 0);
    ASSERT_GT(bound, 0) << data.dump();
    const auto status = request(static_cast<quint16>(bound), "GET", "/status");
    ASSERT_TRUE(status);
    EXPECT_EQ(Json::parse(status->body.toStdString())["port"], bound);
}

TEST_F(BackgroundProcessTest, SighupRestartsWithTheStoredSettings)
{
    ASSERT_NO_FATAL_FAILURE(startLoggedIn());
    const quint16 newPort = freePort();
    bg.setSetting(QStringLiteral("server_port"), newPort);
    bg.signal(SIGHUP);
    // SIGHUP rereads the settings. The wait is for a status running on the new port, at any index
    // after the first.
    ASSERT_GT(bg.waitForEvent(
                  "serverStatus", [&](const Json& d) { return runningOn(d, newPort); }, 1),
              0)
        << qPrintable(bg.diagnostics());
    EXPECT_FALSE(isListening(port));
    const auto health = request(newPort, "GET", "/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
}

TEST_F(BackgroundProcessTest, PrintJobWithoutDataAndBadLinesChangeNothing)
{
    ASSERT_NO_FATAL_FAILURE(startLoggedIn());
    // Print commands with no data or with null data are dropped silently; they add nothing to the
    // diagnostic count below.
    const QByteArray lines[] = {
        R"({"command":"printJob"})", // no data: nothing to print
        R"({"command":"printJob","data":null})",
    };
    // Each of these gets one diagnostic line and nothing else.
    const QByteArray badLines[] = {
        "print invoice 1001",
        R"({"command":"printJob")",
        R"({"command":"launch","data":{}})",
        R"(["printJob"])",
        R"({"data":{"type":"invoice","id":1}})",
        R"({"command":7})",
    };
    for (const QByteArray& line : lines) {
        bg.sendLine(line);
    }
    for (const QByteArray& line : badLines) {
        bg.sendLine(line);
    }
    // An empty line is not counted as ignored either, since the count must equal badLines exactly.
    bg.sendLine("");
    // Had any line started a job, its "queued" event would come before the restart's.
    ASSERT_EQ(restartAndWait(), 1);
    EXPECT_TRUE(runningOn(bg.events().at(1)["data"], port));
    EXPECT_EQ(bg.diagnosticCount(QStringLiteral("[Background] Ignored")), static_cast<int>(std::size(badLines)))
        << qPrintable(bg.diagnostics());
    EXPECT_TRUE(isListening(port));
}

TEST_F(BackgroundProcessTest, PrintRequestWithoutPrinterGivesExactlyOneFailedJobEvent)
{
    ASSERT_NO_FATAL_FAILURE(startLoggedIn());
    struct Case {
        const char* body;
        Json type; // as the event carries it: the request's own value
    };
    // The type in the event is the request's own value, even a number such as 7.
    const Case cases[] = {
        {R"({"type":"invoice","id":1001})", "invoice"},
        {R"({"type":"order","id":"57"})", "order"},
        {R"({"type":7,"id":2})", 7},
    };
    // A local time with milliseconds and no zone, such as 2024-01-02T03:04:05.678.
    const QRegularExpression localTime(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}$)"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const size_t before = bg.events().size();
        const auto reply = request(port, "POST", "/print", c.body);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 202);
        const int index = bg.waitForEvent("jobStatus", {}, before);
        ASSERT_GE(index, 0);
        const Json& data = bg.events().at(index)["data"];
        std::vector<std::string> keys;
        for (const auto& member : data.items()) {
            keys.push_back(member.key());
        }
        // The exact key order of a failed event made without a printer.
        EXPECT_EQ(keys, (std::vector<std::string>{"status", "error", "type", "recordId", "id", "requestedAt"}));
        EXPECT_EQ(data["status"], "failed");
        EXPECT_EQ(data["error"], "No printer configured");
        EXPECT_EQ(data["type"], c.type);
        // recordId is 0 even when the request gave an id.
        EXPECT_EQ(data["recordId"], 0);
        // The job id is 13 digits.
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^\\d{13}$")).match(qs(data["id"].get<std::string>())).hasMatch());
        EXPECT_TRUE(localTime.match(qs(data["requestedAt"].get<std::string>())).hasMatch());
    }
    bg.sendCommand("stop");
    ASSERT_TRUE(bg.waitForExit());
    // Each request yielded exactly one jobStatus, none more after the stop.
    EXPECT_EQ(bg.eventsNamed("jobStatus").size(), std::size(cases));
}

TEST_F(BackgroundProcessTest, EveryWayToStopEndsTheProcessWithCodeZero)
{
    const std::pair<const char*, std::function<void(BackgroundProcess&)>> ways[] = {
        {"stop command", [](BackgroundProcess& p) { p.sendCommand("stop"); }},
        {"end of input", [](BackgroundProcess& p) { p.closeInput(); }},
        {"SIGTERM", [](BackgroundProcess& p) { p.signal(SIGTERM); }},
        {"SIGINT", [](BackgroundProcess& p) { p.signal(SIGINT); }},
    };
    // Each way gets its own process and port. The process's destructor runs its fault checks at
    // the end of every pass.
    for (const auto& [name, stop] : ways) {
        SCOPED_TRACE(name);
        BackgroundProcess process;
        const quint16 processPort = freePort();
        process.setLoggedIn(QStringLiteral("http://127.0.0.1:9"), QString::fromLatin1(kToken), processPort);
        process.start();
        ASSERT_EQ(process.waitForEvent("serverStatus", [&](const Json& d) { return runningOn(d, processPort); }), 0)
            << qPrintable(process.diagnostics());
        stop(process);
        ASSERT_TRUE(process.waitForExit());
        EXPECT_EQ(process.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.process().exitCode(), 0) << qPrintable(process.diagnostics());
        // Exactly one "Stopped" diagnostic, whichever way the service was stopped.
        EXPECT_EQ(process.diagnosticCount(QStringLiteral("[BackgroundService] Stopped")), 1);
        EXPECT_FALSE(isListening(processPort));
    }
}

TEST_F(BackgroundProcessTest, WithoutCommandInputItRunsUntilSignalled)
{
    // As under a service manager: standard input is /dev/null.
    bg.process().setStandardInputFile(QProcess::nullDevice());
    ASSERT_NO_FATAL_FAILURE(startLoggedIn());
    bg.signal(SIGHUP);
    // Index 1 means SIGHUP caused a restart while input was closed.
    ASSERT_EQ(bg.waitForEvent("serverStatus", {}, 1), 1) << qPrintable(bg.diagnostics());
    const auto health = request(port, "GET", "/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    bg.signal(SIGTERM);
    ASSERT_TRUE(bg.waitForExit());
    EXPECT_EQ(bg.process().exitCode(), 0);
}

} // namespace
} // namespace korvel::test
