// SPDX-License-Identifier: GPL-3.0-or-later
// The faults a shop meets, each through the real --background process: the backend down or
// slower than the deadline, a disabled print queue, the port taken, a settings file that
// cannot be read. Each must end as a failure text, lose no request, and leave the service
// answering.
#include "e2e_support.h"
#include "tests/fixtures/background_process/background_process.h"

#include "app/models/printer_config.h"
#include "tests/fixtures/fake_backend/fake_billing_backend.h"
#include "tests/fixtures/fake_backend/standard_fixture.h"
#include "tests/support/missing_tool.h"
#include "tests/support/raw_http_client.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

namespace korvel::test {
namespace {

const char* const kToken = "fault-vendor-token";

class FaultTest : public testing::Test {
protected:
    void SetUp() override
    {
        loadStandardFixture(backend);
        backend.setRequiredToken(QString::fromLatin1(kToken));
        ASSERT_TRUE(backend.listen());
    }

    void configure(const QString& apiUrl, const QString& queue)
    {
        PrinterConfig printer;
        printer.name = queue;
        printer.address = queue;
        printer.type = PrinterType::windowsPrinter;
        printer.paperWidth = PaperWidth::mm80;
        bg.setLoggedIn(apiUrl, QString::fromLatin1(kToken), port);
        bg.setSetting(QStringLiteral("printer_config"), printer.toJsonString());
    }

    void startRunning()
    {
        bg.start();
        ASSERT_GE(bg.waitForEvent("serverStatus", [](const Json& d) { return d.value("running", false); }), 0)
            << qPrintable(bg.diagnostics());
    }

    // Posts one print and returns the job's final event; every request must end in one.
    Json printAndWait(int id)
    {
        const size_t from = bg.events().size();
        const auto reply = request(port, "POST", "/print", R"({"type":"invoice","id":)" + QByteArray::number(id) + '}');
        EXPECT_TRUE(reply && reply->status == 202);
        const int last = bg.waitForEvent(
            "jobStatus", [](const Json& d) { return d["status"] == "done" || d["status"] == "failed"; }, from);
        EXPECT_GE(last, 0) << qPrintable(bg.diagnostics());
        return last < 0 ? Json() : bg.events().at(static_cast<size_t>(last))["data"];
    }

    void expectAnswering()
    {
        const auto health = request(port, "GET", "/health");
        ASSERT_TRUE(health) << "the service stopped answering\n" << qPrintable(bg.diagnostics());
        EXPECT_EQ(health->status, 200);
        EXPECT_EQ(Json::parse(health->body.toStdString())["status"], "ok");
    }

    static std::string errorOf(const Json& job)
    {
        return job["error"].is_string() ? job["error"].get<std::string>() : "";
    }

    FakeBillingBackend backend;
    BackgroundProcess bg;
    quint16 port = freePort();
};

TEST_F(FaultTest, BackendDownFailsTheJobWithTheConnectionError)
{
    configure(QStringLiteral("http://127.0.0.1:%1").arg(freePort()), QStringLiteral("capture"));
    ASSERT_NO_FATAL_FAILURE(startRunning());

    const Json job = printAndWait(1001);
    EXPECT_EQ(job["status"], "failed");
    EXPECT_NE(errorOf(job).find("Connection refused"), std::string::npos) << job.dump();
    EXPECT_NE(errorOf(job).find("/api/invoices/1001"), std::string::npos) << job.dump();
    expectAnswering();
}

TEST_F(FaultTest, BackendSlowerThanTheDeadlineFailsTheJobWhileTheServiceAnswers)
{
    configure(backend.baseUrl(), QStringLiteral("capture"));
    ASSERT_NO_FATAL_FAILURE(startRunning());

    const size_t from = bg.events().size();
    const auto reply = request(port, "POST", "/print", R"({"type":"invoice","id":9001})");
    ASSERT_TRUE(reply && reply->status == 202);
    ASSERT_GE(bg.waitForEvent(
                  "jobStatus", [](const Json& d) { return d["status"] == "fetching"; }, from),
              0);
    // The slow fetch holds nothing else up.
    expectAnswering();
    const int last = bg.waitForEvent(
        "jobStatus", [](const Json& d) { return d["status"] == "done" || d["status"] == "failed"; }, from);
    ASSERT_GE(last, 0) << qPrintable(bg.diagnostics());
    const Json& job = bg.events().at(static_cast<size_t>(last))["data"];
    EXPECT_EQ(job["status"], "failed");
    EXPECT_EQ(errorOf(job).rfind("Exception: Timed out after 15 s: GET " + backend.baseUrl().toStdString(), 0), 0u)
        << job.dump();
    expectAnswering();
}

TEST_F(FaultTest, DisabledQueueFailsTheJobWithTheSpoolersReason)
{
    if (!PrivateCups::unavailableReason().empty()) {
        KORVEL_SKIP_WITHOUT_TOOL() << PrivateCups::unavailableReason();
    }
    E2eSpooler& spooler = sharedE2eSpooler();
    ASSERT_NE(spooler.cups, nullptr) << spooler.failure;
    configure(backend.baseUrl(), QStringLiteral("disabled"));
    ASSERT_NO_FATAL_FAILURE(startRunning());

    const Json job = printAndWait(1001);
    EXPECT_EQ(job["status"], "failed");
    EXPECT_NE(errorOf(job).find("disabled"), std::string::npos) << job.dump();
    // The record was fetched before the print failed; the job keeps what it learnt.
    EXPECT_FALSE(job["customerName"].is_null()) << job.dump();
    expectAnswering();
}

TEST_F(FaultTest, TakenPortIsReportedAndARestartListensOnceItIsFree)
{
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::AnyIPv4, port));
    configure(backend.baseUrl(), QStringLiteral("capture"));
    bg.start();
    const int failed = bg.waitForEvent("serverStatus");
    ASSERT_GE(failed, 0) << qPrintable(bg.diagnostics());
    const Json& status = bg.events().at(static_cast<size_t>(failed))["data"];
    EXPECT_EQ(status["running"], false);
    ASSERT_TRUE(status["error"].is_string()) << status.dump();
    EXPECT_NE(status["error"].get<std::string>().find("in use"), std::string::npos) << status.dump();

    holder.close();
    const size_t from = bg.events().size();
    bg.sendCommand("restart");
    ASSERT_GE(bg.waitForEvent(
                  "serverStatus", [](const Json& d) { return d.value("running", false); }, from),
              0)
        << qPrintable(bg.diagnostics());
    expectAnswering();
}

TEST_F(FaultTest, UnreadableSettingsFileIsReportedAndLeftAsItWas)
{
    configure(backend.baseUrl(), QStringLiteral("capture"));
    ASSERT_NO_FATAL_FAILURE(startRunning());
    const QString path = bg.process().processEnvironment().value(QStringLiteral("XDG_CONFIG_HOME")) +
                         QStringLiteral("/Korvel/korvel-print.ini");
    bg.sendCommand("stop");
    ASSERT_TRUE(bg.waitForExit());

    // A hand-edited file gone wrong: the printer entry cut short (its quote never closes), a
    // broken group line and binary junk. The port stays readable above it, so this run never
    // falls back to the default port of a real installation.
    const QByteArray broken = "[General]\napi_url=" + backend.baseUrl().toUtf8() + "\napi_token=" + kToken +
                              "\nserver_port=" + QByteArray::number(port) +
                              "\nprinter_config=\"{\\\"name\\\":\n[Broken\n\x01\xff\xfe=\n===\n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(broken);
    }

    const size_t from = bg.events().size();
    bg.start();
    ASSERT_GE(bg.waitForEvent(
                  "serverStatus", [](const Json& d) { return d.value("running", false); }, from),
              0)
        << qPrintable(bg.diagnostics());
    // The unreadable printer is no printer: the job ends with the text that sends the user to
    // the printer settings.
    const Json job = printAndWait(1001);
    EXPECT_EQ(job["status"], "failed");
    EXPECT_EQ(errorOf(job), "No printer configured") << job.dump();
    expectAnswering();
    bg.sendCommand("stop");
    EXPECT_TRUE(bg.waitForExit());
    // Nobody rewrote the file the user has to mend.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), broken);
}

} // namespace
} // namespace korvel::test
