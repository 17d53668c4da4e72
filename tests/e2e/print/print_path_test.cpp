// SPDX-License-Identifier: GPL-3.0-or-later
// POST /print from the outside to bytes in a spooler queue, read back by an ESC/POS reader
// that owes nothing to our encoder, and compared with what `korvel-print render` makes of the
// same record.
#include "e2e_support.h"
#include "tests/fixtures/background_process/background_process.h"

#include "app/models/printer_config.h"
#include "tests/fixtures/fake_backend/fake_billing_backend.h"
#include "tests/fixtures/fake_backend/standard_fixture.h"
#include "tests/support/missing_tool.h"
#include "tests/support/raw_http_client.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cups/ipp.h>

namespace korvel::test {
namespace {

const char* const kToken = "e2e-vendor-token";

// One record to print: `name` names the test, `type` and `id` go into the POST body, `paper` sets
// the width, and `recordPath` fetches the same record for the render command.
struct PrintCase {
    const char* name;
    const char* type;
    int id;
    PaperWidth paper;
    const char* recordPath;
};

// gtest uses this overload to print the parameter in failure messages, so the case name appears
// instead of a dump of the struct's bytes.
void PrintTo(const PrintCase& c, std::ostream* os)
{
    *os << c.name;
}

class PrintPathTest : public testing::TestWithParam<PrintCase> {
protected:
    void SetUp() override
    {
        // The ESC/POS reader is an npm package, so without node or npm the test is skipped, not
        // failed.
        for (const char* program : {"node", "npm"}) {
            if (!ProgramExists(program)) {
                KORVEL_SKIP_WITHOUT_TOOL() << program << " is not installed; the ESC/POS reader needs Node.js";
            }
        }
        if (!PrivateCups::unavailableReason().empty()) {
            KORVEL_SKIP_WITHOUT_TOOL() << PrivateCups::unavailableReason();
        }
        spooler = &sharedE2eSpooler();
        ASSERT_NE(spooler->cups, nullptr) << spooler->failure;
        // Empty on success; otherwise the reason the decoder could not be installed.
        const std::string decoder = installEscPosDecoder();
        ASSERT_TRUE(decoder.empty()) << decoder;

        loadStandardFixture(backend);
        backend.setRequiredToken(QString::fromLatin1(kToken));
        ASSERT_TRUE(backend.listen());
    }

    void startService(PaperWidth paper)
    {
        PrinterConfig printer;
        printer.name = QStringLiteral("Till (capture)");
        printer.address = QStringLiteral("capture");
        printer.type = PrinterType::windowsPrinter;
        printer.paperWidth = paper;
        bg.setLoggedIn(backend.baseUrl(), QString::fromLatin1(kToken), port);
        bg.setSetting(QStringLiteral("printer_config"), printer.toJsonString());
        bg.start();
        // Index 0: the process is new to this test, so the "running" event must be its very first
        // event.
        ASSERT_EQ(bg.waitForEvent("serverStatus", [](const Json& d) { return d.value("running", false); }), 0)
            << qPrintable(bg.diagnostics());
    }

    E2eSpooler* spooler = nullptr;
    FakeBillingBackend backend;
    BackgroundProcess bg;
    quint16 port = freePort();
    // Holds the render command's input and outputs; it is removed together with the fixture.
    QTemporaryDir work;
};

TEST_P(PrintPathTest, PostedRecordArrivesAsTheRenderedReceiptInEscPos)
{
    const PrintCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startService(c.paper));
    // Deletes the capture file so that the bytes read below come from this job alone.
    std::filesystem::remove(spooler->captureDevice);

    const size_t from = bg.events().size();
    const QByteArray body = QByteArray(R"({"type":")") + c.type + R"(","id":)" + QByteArray::number(c.id) + '}';
    const auto reply = request(port, "POST", "/print", body, {"Content-Type: application/json"});
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->status, 202) << reply->body.constData();
    const Json accepted = Json::parse(reply->body.toStdString());
    EXPECT_EQ(accepted.value("message", ""), "Print job queued") << accepted.dump();
    EXPECT_TRUE(accepted["job_id"].is_string()) << accepted.dump();

    const int last = bg.waitForEvent(
        "jobStatus", [](const Json& d) { return d["status"] == "done" || d["status"] == "failed"; }, from);
    ASSERT_GE(last, 0) << qPrintable(bg.diagnostics());
    const Json& job = bg.events().at(static_cast<size_t>(last))["data"];
    ASSERT_EQ(job["status"], "done") << job.dump() << "\n" << qPrintable(bg.diagnostics());
    EXPECT_EQ(job["recordId"], c.id);
    // Waits for the queue's job to complete before reading the device file, so the read does not
    // race the spooler.
    ASSERT_EQ(spooler->cups->waitForJobs("capture"), IPP_JSTATE_COMPLETED);
    const std::vector<std::uint8_t> captured = ReadFileBytes(spooler->captureDevice);
    ASSERT_FALSE(captured.empty());

    // The same record through the render command, as a shop would check a layout by hand.
    const QString record = work.filePath(QStringLiteral("record.json"));
    const QString png = work.filePath(QStringLiteral("record.png"));
    const QString escpos = work.filePath(QStringLiteral("record.bin"));
    {
        QFile file(record);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Writes the record exactly as the backend serves it, so render works from the same JSON
        // the service fetched.
        file.write(fetchRecord(backend.port(), kToken, c.recordPath));
    }
    const ProcessResult rendered = runKorvelPrint(
        {QStringLiteral("render"), record, QStringLiteral("--type"), QString::fromLatin1(c.type),
         QStringLiteral("--paper"), c.paper == PaperWidth::mm58 ? QStringLiteral("58") : QStringLiteral("80"),
         QStringLiteral("--png"), png, QStringLiteral("--escpos"), escpos});
    ASSERT_EQ(rendered.exitCode, 0) << rendered.output;
    // The spooled stream must match render's ESC/POS output byte for byte.
    EXPECT_TRUE(ReadFileBytes(escpos.toStdString()) == captured) << "the spooler got other bytes than render makes";

    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    // Raster rows are whole bytes, so the width rounds up to a multiple of 8: 570 becomes (577 /
    // 8) × 8 = 576, and 576 stays 576.
    const int padded = (image.width() + 7) / 8 * 8;

    const Json decoded = decodeEscPos(spooler->captureDevice);
    EXPECT_TRUE(decoded["error"].is_null()) << decoded["error"];
    // Expected: ESC @, then one GS v0 for each band of at most 256 rows, then GS V. A 600-row
    // image gives bands of 256, 256 and 88.
    Json expected = Json::array({"ESC @"});
    for (int start = 0; start < image.height(); start += 256) {
        expected.push_back("GS v0 " + std::to_string(padded) + "x" +
                           std::to_string(std::min(256, image.height() - start)));
    }
    expected.push_back("GS V");
    EXPECT_EQ(decoded["commands"], expected);
    EXPECT_TRUE(decoded["others"].empty()) << decoded["others"];
    // Several GS v0 bands must still read back as a single raster of the image's full height.
    ASSERT_EQ(decoded["rasters"].size(), 1u);
    const Json& raster = decoded["rasters"][0];
    ASSERT_EQ(raster["width"], padded);
    ASSERT_EQ(raster["height"], image.height());

    // Compares row by row against the threshold view of render's PNG, counting mismatches and
    // keeping the first, so that a failure points at a row.
    const std::vector<std::string> want = thresholdRows(image, padded);
    int wrongRows = 0;
    int firstWrong = -1;
    for (size_t y = 0; y < want.size(); ++y) {
        if (raster["rows"][y].get<std::string>() != want[y]) {
            ++wrongRows;
            firstWrong = firstWrong < 0 ? static_cast<int>(y) : firstWrong;
        }
    }
    EXPECT_EQ(wrongRows, 0) << "first differing row " << firstWrong;
    // A receipt, not a blank strip.
    int printed = 0;
    for (const std::string& row : want) {
        printed += static_cast<int>(std::count(row.begin(), row.end(), '#'));
    }
    // More than 1000 printed dots in total shows that the image holds a receipt.
    EXPECT_GT(printed, 1000);
}

// Three records: flat and nested UTF-8 invoices on 80 mm, and an order on 58 mm. The lambda turns
// each case's name into the test's suffix.
INSTANTIATE_TEST_SUITE_P(
    Records, PrintPathTest,
    testing::Values(PrintCase{"FlatInvoiceOn80mm", "invoice", 1001, PaperWidth::mm80, "/api/invoices/1001"},
                    PrintCase{"NestedUtf8InvoiceOn80mm", "invoice", 1002, PaperWidth::mm80, "/api/invoices/1002"},
                    PrintCase{"OrderOn58mm", "order", 57, PaperWidth::mm58, "/api/orders/57"}),
    [](const testing::TestParamInfo<PrintCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace korvel::test
