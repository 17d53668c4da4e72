// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/billing_api_service.h"
#include "app/services/print_orchestrator.h"
#include "tests/fixtures/fake_backend/fake_billing_backend.h"
#include "tests/fixtures/fake_backend/standard_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

// The token the backend accepts; with any other token the fetch gets a 401.
constexpr auto kToken = "vendor-token-0f3a9c";

// A print request driven through the orchestrator and the real client against the fake
// backend; only the printer is a stand-in.
class PrintPipelineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::loadStandardFixture(backend);
        backend.setRequiredToken(QString::fromUtf8(kToken));
        ASSERT_TRUE(backend.listen());
    }

    // Wires the orchestrator with a service factory bound to the given token, a fixed printer
    // lookup, a status recorder and a printer callback. It then runs the parsed request to its
    // job.
    PrintJobPtr print(const char* request, QString token)
    {
        PrintOrchestrator orchestrator(
            [this, token] { return std::make_unique<BillingApiService>(backend.baseUrl(), token); },
            [](const QString&) {
                return PrinterConfig{QStringLiteral("Counter"), QStringLiteral("counter-queue"),
                                     PrinterType::windowsPrinter, PaperWidth::mm58};
            },
            [this](const PrintJobPtr& job) { statuses.push_back(job->status); },
            [this](PrinterConfig printer, InvoiceData invoice) -> QCoro::Task<PrintResult> {
                const QString address = printer.address;
                const int width = paperWidthMm(printer.paperWidth);
                printed.append(address + u' ' + invoice.number + u' ' + QString::number(width));
                co_return PrintResult::ok();
            });
        return test::run(orchestrator.process(Json::parse(request)));
    }

    test::FakeBillingBackend backend;
    test::LogCapture log;
    std::vector<PrintJobStatus> statuses;
    QStringList printed;
};

TEST_F(PrintPipelineTest, AnOrderIsFetchedWithTheTokenAndPrinted)
{
    const PrintJobPtr job = print(R"({"type":"order","id":"57"})", QString::fromUtf8(kToken));

    ASSERT_EQ(backend.requests().size(), 1);
    EXPECT_EQ(backend.requests().front().path, "/api/orders/57");
    EXPECT_EQ(backend.requests().front().header("Authorization"), QByteArray("Bearer ") + kToken);
    // Eight lines in all: two from the orchestrator, the client's request, status and body, then
    // three more from the orchestrator.
    ASSERT_EQ(log.lines().size(), 8);
    EXPECT_EQ(log.lines()[0], u"[Orchestrator] Job type=order id=57 started");
    EXPECT_EQ(log.lines()[1], QStringLiteral("[Orchestrator] Fetching order #57\u2026"));
    EXPECT_EQ(log.lines()[2],
              QStringLiteral("[BillingAPI] GET ") + backend.baseUrl() + QStringLiteral("/api/orders/57"));
    EXPECT_EQ(log.lines()[3], u"[BillingAPI] Response: 200");
    EXPECT_TRUE(log.lines()[4].startsWith(QStringLiteral("[BillingAPI] Body (first 500): {")));
    // The total is printed with one decimal, so 250 shows as "250.0".
    EXPECT_EQ(log.lines()[5], QStringLiteral("[Orchestrator] Fetched: ORD-57 \u2014 Ravi Kumar \u2014 total 250.0"));
    EXPECT_EQ(log.lines()[6], QStringLiteral("[Orchestrator] Printing to \"Counter\" (58mm)\u2026"));
    EXPECT_EQ(log.lines()[7], QStringLiteral("[Orchestrator] Print SUCCESS \u2713"));
    EXPECT_FALSE(log.joined().contains(QString::fromUtf8(kToken)));
    EXPECT_EQ(printed, QStringList{QStringLiteral("counter-queue ORD-57 58")});
    EXPECT_EQ(job->status, PrintJobStatus::done);
    EXPECT_EQ(statuses.size(), 4u);
}

TEST_F(PrintPipelineTest, ARefusedTokenFailsTheJobWithTheBackendsAnswer)
{
    // The id is a JSON number here, while the order test passes the string "57"; both are
    // accepted.
    const PrintJobPtr job = print(R"({"type":"invoice","id":1001})", QStringLiteral("stale-token"));

    EXPECT_EQ(job->status, PrintJobStatus::failed);
    // The job error is the client's failure text unchanged, and this short body appears whole.
    EXPECT_EQ(job->error, QStringLiteral("Exception: Billing API 401 for invoices/1001\nURL: ") + backend.baseUrl() +
                              QStringLiteral("/api/invoices/1001\nBody: {\"message\":\"Unauthenticated.\"}"));
    // The status goes from fetching straight to failed, so the printer is never called.
    EXPECT_EQ(statuses, (std::vector{PrintJobStatus::queued, PrintJobStatus::fetching, PrintJobStatus::failed}));
    EXPECT_TRUE(printed.isEmpty());
    EXPECT_FALSE(log.joined().contains(QStringLiteral("stale-token")));
}

} // namespace
} // namespace korvel
