// SPDX-License-Identifier: GPL-3.0-or-later
// Printers as shops have them, through the real korvel-print --background, a private cupsd and
// the npm npos reader: the raster as wide as the head, at its resolution; the end of the job as
// the profile says (cut, feed, drawer after an invoice only); a printer chosen by role; a long
// receipt on a slow head printed whole.
#include "e2e_support.h"
#include "tests/fixtures/background_process/background_process.h"

#include "app/models/printer_config.h"
#include "tests/fixtures/fake_backend/fake_billing_backend.h"
#include "tests/fixtures/fake_backend/standard_fixture.h"
#include "tests/support/missing_tool.h"
#include "tests/support/raw_http_client.h"

#include <gtest/gtest.h>

#include <cups/ipp.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace korvel::test {
namespace {

const char* const kToken = "e2e-vendor-token";

using Bytes = std::vector<std::uint8_t>;

// The size check comes first so that bytes.end() - tail.size() never points before the start; an
// empty tail always matches.
bool endsWith(const Bytes& bytes, const Bytes& tail)
{
    return bytes.size() >= tail.size() && std::equal(tail.begin(), tail.end(), bytes.end() - tail.size());
}

bool contains(const Bytes& bytes, const Bytes& part)
{
    // std::search returns the start for an empty `part`, so an empty part always counts as
    // contained.
    return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

// The columns of a decoded raster that carry ink, as [first, last]; {-1, -1} for none.
std::pair<int, int> inkColumns(const Json& raster)
{
    // Takes the leftmost and rightmost '#' over all rows; for the row "..##.#.." first is 2 and
    // last is 5.
    int first = -1;
    int last = -1;
    for (const Json& row : raster["rows"]) {
        const std::string text = row.get<std::string>();
        const auto from = text.find('#');
        if (from != std::string::npos) {
            first = first < 0 ? static_cast<int>(from) : std::min(first, static_cast<int>(from));
            last = std::max(last, static_cast<int>(text.rfind('#')));
        }
    }
    return {first, last};
}

// `bg` is a unique_ptr so that a test can swap in a fresh process between cases.
class PrinterProfileTest : public testing::Test {
protected:
    void SetUp() override
    {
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
        const std::string decoder = installEscPosDecoder();
        ASSERT_TRUE(decoder.empty()) << decoder;
        loadStandardFixture(backend);
        backend.setRequiredToken(QString::fromLatin1(kToken));
        ASSERT_TRUE(backend.listen());
    }

    // Name and address are both the queue name. No profile is set, so head() gives the default for
    // the paper width.
    static PrinterConfig printerOn(const char* queue, PaperWidth paper)
    {
        PrinterConfig printer;
        printer.name = QString::fromLatin1(queue);
        printer.address = QString::fromLatin1(queue);
        printer.type = PrinterType::windowsPrinter;
        printer.paperWidth = paper;
        return printer;
    }

    void startService(const PrinterConfig& printer, const QList<PrinterConfig>& roles = {})
    {
        bg->setLoggedIn(backend.baseUrl(), QString::fromLatin1(kToken), port);
        bg->setSetting(QStringLiteral("printer_config"), printer.toJsonString());
        // Role printers are written only when given, so the other tests run with the single
        // printer_config.
        if (!roles.isEmpty()) {
            bg->setSetting(QStringLiteral("printers"), PrinterConfig::listToJsonString(roles));
        }
        bg->start();
        // Index 0: the process is new, so "running" must be its first event.
        ASSERT_EQ(bg->waitForEvent("serverStatus", [](const Json& d) { return d.value("running", false); }), 0)
            << qPrintable(bg->diagnostics());
    }

    // Posts a print and waits for its job to end, for as long as `patience`; the job's last event.
    Json print(const QByteArray& body, std::chrono::seconds patience = std::chrono::seconds(30))
    {
        const size_t from = bg->events().size();
        const auto reply = request(port, "POST", "/print", body, {"Content-Type: application/json"});
        EXPECT_TRUE(reply && reply->status == 202);
        const auto until = std::chrono::steady_clock::now() + patience;
        int last = -1;
        // waitForEvent can return -1 on its own time-out, so the loop keeps waiting until
        // `patience` runs out.
        while (last < 0 && std::chrono::steady_clock::now() < until) {
            last = bg->waitForEvent(
                "jobStatus", [](const Json& d) { return d["status"] == "done" || d["status"] == "failed"; }, from);
        }
        if (last < 0) {
            ADD_FAILURE() << "no end of the job\n" << qPrintable(bg->diagnostics());
            // An empty object lets callers' value("status", "") read "" and fail their own check.
            return Json::object();
        }
        return bg->events().at(static_cast<size_t>(last))["data"];
    }

    E2eSpooler* spooler = nullptr;
    FakeBillingBackend backend;
    // Created here for single-start tests; the raster test replaces it for each case.
    std::unique_ptr<BackgroundProcess> bg = std::make_unique<BackgroundProcess>();
    quint16 port = freePort();
};

// Default heads: 384 dots for 58 mm, 576 for 80 mm, and every dot of ink on them; a 180 dpi head
// of 512 dots gets a 512-dot raster of the same length on paper.
TEST_F(PrinterProfileTest, TheRasterIsAsWideAsTheHeadAtItsResolution)
{
    // `dots` of 0 keeps the paper's default head; otherwise dots and dpi override it.
    struct Case {
        const char* name;
        PaperWidth paper;
        int dots;
        int dpi;
    };
    // Holds the paper length of the first 80 mm raster, which every later 80 mm case must match
    // within 1 mm.
    std::optional<double> lengthMm;
    for (const Case& c :
         {Case{"58 mm default", PaperWidth::mm58, 0, 0}, Case{"80 mm default", PaperWidth::mm80, 0, 0},
          Case{"80 mm at 203 dpi", PaperWidth::mm80, 576, 203}, Case{"80 mm at 180 dpi", PaperWidth::mm80, 512, 180}}) {
        SCOPED_TRACE(c.name);
        PrinterConfig printer = printerOn("capture", c.paper);
        if (c.dots > 0) {
            PrinterProfile head = PrinterProfile::defaultFor(c.paper);
            head.dotsPerLine = c.dots;
            head.dpi = c.dpi;
            printer.profile = head;
        }
        // A new process and port for each case, so the wait for event 0 and the port are not those
        // of the previous run.
        bg = std::make_unique<BackgroundProcess>();
        port = freePort();
        ASSERT_NO_FATAL_FAILURE(startService(printer));
        std::filesystem::remove(spooler->captureDevice);
        const Json job = print(R"({"type":"invoice","id":1001})");
        ASSERT_EQ(job.value("status", ""), "done") << job.dump();
        ASSERT_EQ(spooler->cups->waitForJobs("capture"), IPP_JSTATE_COMPLETED);
        const Json decoded = decodeEscPos(spooler->captureDevice);
        EXPECT_TRUE(decoded["error"].is_null()) << decoded["error"];
        ASSERT_EQ(decoded["rasters"].size(), 1u);
        const Json& raster = decoded["rasters"][0];
        // The expected width comes from head(), default or overridden, so every case checks its
        // own head.
        const int width = printer.head().dotsPerLine;
        EXPECT_EQ(raster["width"], width);
        const auto [first, last] = inkColumns(raster);
        // Ink must stay off the first and last columns, leaving a margin on both sides.
        EXPECT_GT(first, 0);
        EXPECT_LT(last, width - 1) << "ink on the head's last column or past it";
        if (c.paper == PaperWidth::mm80) {
            // Length in mm is rows × 25.4 / dpi; 1015 rows at 203 dpi is 127 mm, which at 180 dpi
            // needs about 900 rows.
            const double mm = raster["height"].get<int>() * 25.4 / printer.head().dpi;
            if (lengthMm) {
                EXPECT_NEAR(mm, *lengthMm, 1.0) << "the same receipt, as long on paper";
            }
            lengthMm = mm;
        }
    }
}

// The end of the job follows the profile, and the drawer opens after an invoice, not an order.
TEST_F(PrinterProfileTest, CutFeedAndDrawerFollowTheProfile)
{
    PrinterConfig printer = printerOn("capture", PaperWidth::mm80);
    PrinterProfile head = printer.head();
    head.drawer = DrawerKick{2, 100, 200};
    head.cut = CutMode::partial;
    head.feedLines = 3;
    printer.profile = head;
    ASSERT_NO_FATAL_FAILURE(startService(printer));
    const Bytes kick{0x1B, 0x70, 0x00, 50, 100};
    // The tail expected from feedLines 3 and a partial cut; the decoder check below reads this
    // same tail as ESC d then GS V.
    const Bytes partialEnd{0x1B, 0x64, 3, 0x1D, 0x56, 0x42, 0x00};

    std::filesystem::remove(spooler->captureDevice);
    ASSERT_EQ(print(R"({"type":"invoice","id":1001})").value("status", ""), "done");
    ASSERT_EQ(spooler->cups->waitForJobs("capture"), IPP_JSTATE_COMPLETED);
    const Bytes invoice = ReadFileBytes(spooler->captureDevice);
    // An invoice must end with the feed and cut tail followed by the drawer kick.
    Bytes invoiceEnd = partialEnd;
    invoiceEnd.insert(invoiceEnd.end(), kick.begin(), kick.end());
    EXPECT_TRUE(endsWith(invoice, invoiceEnd)) << "feed 3, partial cut, then the drawer";
    const Json decoded = decodeEscPos(spooler->captureDevice);
    EXPECT_TRUE(decoded["error"].is_null()) << decoded["error"];
    const Json& commands = decoded["commands"];
    // Guards the three indexes counted back from the end.
    ASSERT_GE(commands.size(), 4u);
    EXPECT_EQ(commands[commands.size() - 3], "ESC d");
    EXPECT_EQ(commands[commands.size() - 2], "GS V");
    EXPECT_EQ(commands[commands.size() - 1], "ESC p");

    std::filesystem::remove(spooler->captureDevice);
    ASSERT_EQ(print(R"({"type":"order","id":57})").value("status", ""), "done");
    ASSERT_EQ(spooler->cups->waitForJobs("capture"), IPP_JSTATE_COMPLETED);
    const Bytes order = ReadFileBytes(spooler->captureDevice);
    // The order gets the same feed and cut, but no drawer kick anywhere in the stream.
    EXPECT_TRUE(endsWith(order, partialEnd));
    EXPECT_FALSE(contains(order, kick)) << "an order opened the drawer";
}

TEST_F(PrinterProfileTest, NoCutterMeansNoCutCommand)
{
    PrinterConfig printer = printerOn("capture", PaperWidth::mm58);
    PrinterProfile head = printer.head();
    head.cut = CutMode::none;
    printer.profile = head;
    ASSERT_NO_FATAL_FAILURE(startService(printer));
    std::filesystem::remove(spooler->captureDevice);
    ASSERT_EQ(print(R"({"type":"invoice","id":1001})").value("status", ""), "done");
    ASSERT_EQ(spooler->cups->waitForJobs("capture"), IPP_JSTATE_COMPLETED);
    const Json decoded = decodeEscPos(spooler->captureDevice);
    EXPECT_TRUE(decoded["error"].is_null()) << decoded["error"];
    for (const Json& command : decoded["commands"]) {
        EXPECT_NE(command, "GS V");
    }
    // With no cutter, no GS V appears and the 384-dot raster of the default 58 mm head is the last
    // command.
    EXPECT_EQ(decoded["commands"].back().get<std::string>().rfind("GS v0 384x", 0), 0u) << decoded["commands"].back();
}

// "printer": "kitchen" prints on the kitchen's queue; a role nobody set up fails the job.
TEST_F(PrinterProfileTest, ARequestForARolePrintsOnThatRolesPrinter)
{
    // Adds a second capture queue and returns the path of its output file.
    const std::filesystem::path kitchenDevice = spooler->cups->addCaptureQueue("kitchen");
    PrinterConfig kitchen = printerOn("kitchen", PaperWidth::mm58);
    kitchen.role = QStringLiteral("kitchen");
    // The default printer is the 80 mm capture queue; the kitchen printer is reachable only
    // through its role.
    ASSERT_NO_FATAL_FAILURE(startService(printerOn("capture", PaperWidth::mm80), {kitchen}));
    std::filesystem::remove(spooler->captureDevice);
    std::filesystem::remove(kitchenDevice);

    ASSERT_EQ(print(R"({"type":"order","id":57,"printer":"kitchen"})").value("status", ""), "done");
    ASSERT_EQ(spooler->cups->waitForJobs("kitchen"), IPP_JSTATE_COMPLETED);
    const Json decoded = decodeEscPos(kitchenDevice);
    ASSERT_EQ(decoded["rasters"].size(), 1u);
    // 384 dots shows that the kitchen's 58 mm setup was used, not the 576-dot default.
    EXPECT_EQ(decoded["rasters"][0]["width"], 384);
    EXPECT_FALSE(std::filesystem::exists(spooler->captureDevice)) << "the default printer printed it";

    const Json unknown = print(R"({"type":"order","id":57,"printer":"bar"})");
    EXPECT_EQ(unknown.value("status", ""), "failed");
    // A role with no printer fails the job with this exact text.
    EXPECT_EQ(unknown.value("error", ""), "Exception: No printer for role bar");
}

// 250 lines to a head taking 20 kB a second: longer than the 30 s a job may stand still, and
// printed whole, ending done.
TEST_F(PrinterProfileTest, ALongReceiptOnASlowHeadPrintsWhole)
{
    const std::filesystem::path slowDevice = spooler->cups->dir() / "out" / "slow.bin";
    // The device URI joins the rate from the comment above with the output path.
    spooler->cups->addConditionQueue("slow", "slow:20000" + slowDevice.string());
    std::string items;
    // Builds 250 items, with a comma before every item but the first; the subtotal of 750 is 250 ×
    // 3.
    for (int i = 0; i < 250; ++i) {
        items += (i ? "," : "") + std::string(R"({"name":"Item )") + std::to_string(i) +
                 R"(","qty":2,"price":1.5,"total":3})";
    }
    backend.setReply("GET", "/api/invoices/250",
                     FakeReply::json(200, QByteArray::fromStdString(
                                              R"({"id":250,"invoice_number":"INV-250","customer_name":"Long",)"
                                              R"("vendor_name":"Korvel Test Shop","items":[)" +
                                              items + R"(],"subtotal":750,"total":750,"payment_method":"Cash"})")));
    ASSERT_NO_FATAL_FAILURE(startService(printerOn("slow", PaperWidth::mm58)));
    const auto started = std::chrono::steady_clock::now();
    // Allows 150 s instead of the default 30, since the throttled head takes longer than that.
    const Json job = print(R"({"type":"invoice","id":250})", std::chrono::seconds(150));
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(job.value("status", ""), "done") << job.dump() << "\n" << qPrintable(bg->diagnostics());
    // More than 20 s proves that the head was really throttled.
    EXPECT_GT(took, std::chrono::seconds(20)) << "the head was not slow";
    const Bytes printed = ReadFileBytes(slowDevice);
    // The cut tail at the end shows that the whole stream arrived, not just a part of it.
    EXPECT_TRUE(endsWith(printed, Bytes{0x1D, 0x56, 0x41, 0x00})) << "cut short: " << printed.size() << " bytes";
    const Json decoded = decodeEscPos(slowDevice);
    EXPECT_TRUE(decoded["error"].is_null()) << decoded["error"];
}

} // namespace
} // namespace korvel::test
