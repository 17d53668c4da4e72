// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/platform/printer_platform.h"

#include "app/base/app_exception.h"
#include "app/platform/os_printer_host.h"
#include "app/utils/receipt_builder.h"
#include "printer/printer_channel.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "tests/unit/platform/fake_printer_host.h"

#include "printer/job_follower.h"

#include <QCoroTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace korvel {
namespace {

using printer::ChannelReply;
using ReplyCallback = PrinterHost::ReplyCallback;
using test::FakePrinterHost;
using test::LogCapture;

// One line of 2 × 10 = 20, with subtotal and total both 20; the type "invoice" is the one that,
// per the profile test below, carries a drawer kick.
InvoiceData smallInvoice()
{
    InvoiceData invoice;
    invoice.number = QStringLiteral("INV-7");
    invoice.customerName = QStringLiteral("Walk-in");
    invoice.vendorName = QStringLiteral("Store");
    invoice.paymentMethod = QStringLiteral("Cash");
    invoice.items = {InvoiceItem{QStringLiteral("Tea"), 2, 10, 20}};
    invoice.subtotal = 20;
    invoice.total = 20;
    invoice.type = QStringLiteral("invoice");
    return invoice;
}

// Each test gets a fresh fake host and a log capture; the shared_ptr lets the test inspect the
// host after PrinterPlatform takes its copy.
class PrinterPlatformTest : public ::testing::Test {
protected:
    std::shared_ptr<FakePrinterHost> host = std::make_shared<FakePrinterHost>();
    PrinterPlatform printers{host};
    LogCapture log;
};

TEST_F(PrinterPlatformTest, PrintsAnInvoiceThroughRasterPrint)
{
    // The fake's defaults reply success(true) at once, so run completes without any event pumping.
    const PrintResult result =
        korvel::test::run(printers.printInvoice(QStringLiteral("Kitchen TM-T20"), smallInvoice(), 80));
    EXPECT_TRUE(result.success);
    EXPECT_FALSE(result.error.has_value());

    ASSERT_EQ(host->calls, 1);
    EXPECT_EQ(host->method, "rasterPrint");
    const printer::ChannelMap& args = host->argMap();
    // Nine keys: cut, feedLines, rasterCommand, printerName, deadlineMs, widthPx, heightPx, dpi
    // and pixels; no drawer key for the default head.
    ASSERT_EQ(args.size(), 9u);
    // How the job ends: the common 80 mm head's, full cut and no drawer.
    EXPECT_EQ(*args.at("cut").as<std::string>(), "full");
    EXPECT_EQ(*args.at("feedLines").as<std::int32_t>(), 0);
    EXPECT_EQ(*args.at("rasterCommand").as<std::string>(), "gsv0");
    ASSERT_TRUE(args.at("printerName").is<std::string>());
    // The host follows the job only as long as the caller waits for the reply.
    ASSERT_TRUE(args.at("deadlineMs").is<std::int32_t>());
    EXPECT_EQ(*args.at("deadlineMs").as<std::int32_t>(), 30000);
    EXPECT_EQ(*args.at("printerName").as<std::string>(), "Kitchen TM-T20");
    // Sizes go as 32-bit integers, the only integer kind the host accepts for them.
    ASSERT_TRUE(args.at("widthPx").is<std::int32_t>());
    ASSERT_TRUE(args.at("heightPx").is<std::int32_t>());
    ASSERT_TRUE(args.at("dpi").is<std::int32_t>());
    EXPECT_EQ(*args.at("widthPx").as<std::int32_t>(), 576); // the head, not the 80 mm paper
    EXPECT_EQ(*args.at("dpi").as<std::int32_t>(), 203);
    const int rows = *args.at("heightPx").as<std::int32_t>();
    // The rows sent are the cropped content height, far fewer than the 4795 rows the log shows
    // were rasterised.
    EXPECT_GT(rows, 100);
    EXPECT_LT(rows, 700);
    const printer::ChannelBytes& pixels = *args.at("pixels").as<printer::ChannelBytes>();
    // Four bytes per pixel, so the buffer is exactly width × rows × 4 with no row padding.
    ASSERT_EQ(pixels.size(), size_t{576} * rows * 4);
    // Starting at byte 3 and stepping by 4 checks the fourth byte of every pixel: all must be 255.
    for (size_t i = 3; i < pixels.size(); i += 4) {
        ASSERT_EQ(pixels[i], 255) << i;
    }

    // The log order is the contract: raster size first, then the cropped height, then send and
    // result.
    const QStringList expected = {
        QStringLiteral("[PrinterPlatform] printInvoice → Kitchen TM-T20 (80mm)"),
        QStringLiteral("[PrinterPlatform] Rasterizing PDF at 203dpi…"),
        QStringLiteral("[PrinterPlatform] Raster: 576×4795px"),
        QStringLiteral("[PrinterPlatform] Content height: %1 px").arg(rows),
        QStringLiteral("[PrinterPlatform] Sending rasterPrint to \"Kitchen TM-T20\"…"),
        QStringLiteral("[PrinterPlatform] rasterPrint succeeded ✓"),
    };
    EXPECT_EQ(log.lines(), expected);
}

TEST_F(PrinterPlatformTest, PrintsTheTestPage)
{
    // The reply comes from another thread, so the platform must accept a callback off the calling
    // thread.
    host->replies = FakePrinterHost::Replies::fromThread;
    const PrintResult result =
        korvel::test::run(printers.printTest(QString::fromUtf8("Caisse n°2"), QStringLiteral("  "), 58));
    EXPECT_TRUE(result.success);
    EXPECT_EQ(*host->argMap().at("widthPx").as<std::int32_t>(), 384);
    EXPECT_EQ(*host->argMap().at("printerName").as<std::string>(), "Caisse n°2");
    EXPECT_EQ(log.lines().value(0), QString::fromUtf8("[PrinterPlatform] printTest → Caisse n°2 (58mm)"));
}

// A printer's profile: the raster as wide as its head at its resolution, the job's end as it
// says, and the drawer's kick with an invoice only.
TEST_F(PrinterPlatformTest, ThePrintersProfileShapesTheRasterAndTheJobsEnd)
{
    // The second string, "counter-q", is what is sent as printerName, not the display name
    // "Counter".
    PrinterConfig printer{QStringLiteral("Counter"), QStringLiteral("counter-q"), PrinterType::windowsPrinter,
                          PaperWidth::mm80};
    // Every printing field of the head derived from the paper width is overridden, so each
    // expectation below can only come from the profile.
    PrinterProfile head = printer.head();
    head.dotsPerLine = 512;
    head.dpi = 180;
    head.cut = CutMode::none;
    head.feedLines = 5;
    head.rasterCommand = RasterCommand::escstar;
    head.drawer = DrawerKick{5, 100, 300};
    printer.profile = head;

    InvoiceData order = smallInvoice();
    order.type = QStringLiteral("order");
    struct Case {
        const char* name;
        // A lambda per case builds a fresh task on each run rather than reusing one.
        std::function<QCoro::Task<PrintResult>()> print;
        bool drawer;
    };
    const std::vector<Case> cases = {
        {"invoice", [&] { return printers.printInvoice(printer, smallInvoice()); }, true},
        {"order", [&] { return printers.printInvoice(printer, order); }, false},
        {"test page", [&] { return printers.printTest(printer, QStringLiteral("Shop")); }, false},
        {"alignment page", [&] { return printers.printAlignment(printer); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting calls makes the check below count this case's call alone.
        host->calls = 0;
        ASSERT_TRUE(korvel::test::run(c.print()).success);
        ASSERT_EQ(host->calls, 1);
        const printer::ChannelMap& args = host->argMap();
        EXPECT_EQ(*args.at("printerName").as<std::string>(), "counter-q");
        EXPECT_EQ(*args.at("widthPx").as<std::int32_t>(), 512);
        EXPECT_EQ(*args.at("dpi").as<std::int32_t>(), 180);
        EXPECT_EQ(*args.at("cut").as<std::string>(), "none");
        EXPECT_EQ(*args.at("feedLines").as<std::int32_t>(), 5);
        EXPECT_EQ(*args.at("rasterCommand").as<std::string>(), "escstar");
        // Only the "invoice" type sends a drawer map; an order, the test page and the alignment
        // page send no key at all.
        ASSERT_EQ(args.count("drawer"), c.drawer ? 1u : 0u);
        if (c.drawer) {
            const printer::ChannelMap& drawer = *args.at("drawer").as<printer::ChannelMap>();
            EXPECT_EQ(*drawer.at("pin").as<std::int32_t>(), 5);
            EXPECT_EQ(*drawer.at("onMs").as<std::int32_t>(), 100);
            EXPECT_EQ(*drawer.at("offMs").as<std::int32_t>(), 300);
        }
    }
}

TEST_F(PrinterPlatformTest, ChannelRepliesBecomeResults)
{
    struct Case {
        ChannelReply reply;
        bool success;
        const char* error;
        const char* lastLog;
    };
    // Only a literal true succeeds; false, null and an integer all read as "returned false" and
    // log nothing after the send line; an error becomes "code: message"; a missing implementation
    // is reported as an exception.
    const Case cases[] = {
        {ChannelReply::success(true), true, nullptr, "[PrinterPlatform] rasterPrint succeeded ✓"},
        {ChannelReply::success(false), false, "rasterPrint returned false", nullptr},
        {ChannelReply::success(nullptr), false, "rasterPrint returned false", nullptr},
        {ChannelReply::success(std::int32_t{1}), false, "rasterPrint returned false", nullptr},
        {ChannelReply::error("GDI_FAILED", "OpenPrinter failed (err=1801)"), false,
         "GDI_FAILED: OpenPrinter failed (err=1801)",
         "[PrinterPlatform] rasterPrint error: GDI_FAILED — OpenPrinter failed (err=1801)"},
        {ChannelReply::error("PRINT_FAILED", "WritePrinter failed (err=5)"), false,
         "PRINT_FAILED: WritePrinter failed (err=5)",
         "[PrinterPlatform] rasterPrint error: PRINT_FAILED — WritePrinter failed (err=5)"},
        {ChannelReply::notImplemented("No implementation found for method rasterPrint on channel com.velmora/printer"),
         false, "Exception: No implementation found for method rasterPrint on channel com.velmora/printer",
         "[PrinterPlatform] _windowsRasterPrint error: Exception: No implementation found for method rasterPrint "
         "on channel com.velmora/printer"},
    };
    // One page is laid out once and reused, so only the reply differs between cases.
    const receipt::PageLayout page = ReceiptBuilder::layoutTestPage(QString(), 80);
    for (const Case& c : cases) {
        host->reply = c.reply;
        // Clearing the log makes last() this case's final line.
        log.clear();
        const PrintResult result = korvel::test::run(printers.printPage(QStringLiteral("P"), page));
        // The reply's code is streamed so a failure names the case.
        EXPECT_EQ(result.success, c.success) << c.reply.code;
        EXPECT_EQ(result.error, c.error ? std::optional(QString::fromUtf8(c.error)) : std::nullopt);
        if (c.lastLog) {
            EXPECT_EQ(log.lines().last(), QString::fromUtf8(c.lastLog));
        } else {
            EXPECT_EQ(log.lines().last(), QStringLiteral("[PrinterPlatform] Sending rasterPrint to \"P\"…"));
        }
    }
}

TEST_F(PrinterPlatformTest, NoReplyWithinTheDeadlineFailsAndALateReplyIsDropped)
{
    host->replies = FakePrinterHost::Replies::held;
    // A 50 ms deadline with held replies guarantees the wait runs out.
    const PrinterPlatform hurried(host, std::chrono::milliseconds(50));
    const PrintResult result =
        korvel::test::run(hurried.printPage(QStringLiteral("P"), ReceiptBuilder::layoutTestPage(QString(), 58)));
    EXPECT_FALSE(result.success);
    // The wait is the deadline and what the page's rows take at 40 mm/s.
    const QString heightLine = log.lines().filter(QStringLiteral("Content height: ")).value(0);
    // section(' ', -2, -2) takes the second-to-last space-separated field, e.g. "312" from
    // "Content height: 312 px".
    const int rows = heightLine.section(u' ', -2, -2).toInt();
    ASSERT_GT(rows, 100) << heightLine.toStdString();
    // The expected wait is derived from the logged row count, so the test does not fix the page's
    // height.
    const QString waited = QStringLiteral("Exception: rasterPrint got no reply within %1 ms")
                               .arg(printer::PrintCeiling(std::chrono::milliseconds(50), rows, 203).count());
    EXPECT_EQ(result.error, waited);
    EXPECT_EQ(log.lines().last(), QStringLiteral("[PrinterPlatform] _windowsRasterPrint error: ") + waited);

    // A host that has not started the call yet learns that nobody waits for it any more.
    ASSERT_TRUE(host->stillWantedOfLastCall);
    // Once the platform gives up, the host's stillWanted reports false.
    EXPECT_FALSE(host->stillWantedOfLastCall());

    // The host answers after all, from its own thread: nothing is waiting and nothing breaks.
    ASSERT_EQ(host->held.size(), 1u);
    // The callback is moved out and called after the timeout on its own thread, as a late host
    // reply would be.
    std::thread([callback = std::move(host->held.front())] { callback(ChannelReply::success(true)); }).join();
    // Pumping the event loop for 20 ms gives any queued delivery of the late reply its chance to
    // run before the check.
    korvel::test::run([]() -> QCoro::Task<void> { co_await QCoro::sleepFor(std::chrono::milliseconds(20)); }());
    EXPECT_FALSE(log.lines().last().contains(QStringLiteral("succeeded")));
}

// The platform is taken by value so the coroutine keeps its own copy; the result reference must
// outlive the coroutine.
QCoro::Task<void> printInto(PrinterPlatform printers, QString printerName, std::optional<PrintResult>& result)
{
    PrintResult printed = co_await printers.printTest(std::move(printerName), QString(), 58);
    result = std::move(printed);
}

// Pumps Qt events in slices of up to 5 ms until the condition holds or the limit passes, then
// checks once more so a condition met at the deadline still counts.
template <typename Condition>
bool processEventsUntil(Condition condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return condition();
}

TEST_F(PrinterPlatformTest, ABurstOfPrintsGoesToThePrinterOneAtATimeInTheOrderAsked)
{
    host->replies = FakePrinterHost::Replies::held;
    constexpr int count = 5;
    // Sized up front so the references handed to printInto stay valid; the vector is never
    // resized.
    std::vector<std::optional<PrintResult>> results(count);
    std::vector<QCoro::Task<void>> prints;
    for (int i = 0; i < count; ++i) {
        prints.push_back(printInto(printers, QStringLiteral("P%1").arg(i), results[i]));
    }
    ASSERT_TRUE(processEventsUntil([&] { return host->held.size() == 1; }, std::chrono::seconds(10)));
    // Time enough for the other four to be rasterised and sent, were they let through.
    processEventsUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(host->held.size(), 1u);
    // Exactly one rasterisation shows the queued prints wait for their turn before rasterising,
    // not only before sending.
    EXPECT_EQ(log.lines().count(QStringLiteral("[PrinterPlatform] Rasterizing PDF at 203dpi…")), 1);
    ASSERT_TRUE(host->stillWantedOfLastCall);
    // The first call is still awaited, so stillWanted must report true.
    EXPECT_TRUE(host->stillWantedOfLastCall());

    // Each reply frees the turn for the next print, so the test waits for callback number answered
    // to arrive before answering it.
    for (size_t answered = 0; answered < count; ++answered) {
        ASSERT_TRUE(processEventsUntil([&] { return host->held.size() > answered; }, std::chrono::seconds(10)));
        ReplyCallback reply = std::move(host->held[answered]);
        // Capturing reply by reference holds only because the thread is joined before the loop
        // moves on.
        std::thread([&reply] { reply(ChannelReply::success(true)); }).join();
    }
    const auto allEnded = [&] {
        return std::all_of(results.begin(), results.end(), [](const auto& r) { return r.has_value(); });
    };
    ASSERT_TRUE(processEventsUntil(allEnded, std::chrono::seconds(10)));
    for (const auto& result : results) {
        EXPECT_TRUE(result->success);
    }
    // Names in call order prove the prints reached the host in the order they were started.
    EXPECT_EQ(host->printerNames, (std::vector<std::string>{"P0", "P1", "P2", "P3", "P4"}));
}

// The window's test page and the service's receipts go through copies of the program's one
// bridge: they still take turns at its printer, and prints in progress run to their end after
// the last copy is gone.
TEST_F(PrinterPlatformTest, CopiesShareOneTurnAndPrintsOutliveThem)
{
    host->replies = FakePrinterHost::Replies::held;
    std::vector<QCoro::Task<PrintResult>> prints;
    {
        const PrinterPlatform bridge(host);
        // The copy and the original share one turn, so their two prints still go one after the
        // other.
        const PrinterPlatform copy = bridge;
        prints.push_back(bridge.printTest(QStringLiteral("A"), QString(), 58));
        prints.push_back(copy.printTest(QStringLiteral("B"), QString(), 58));
    }
    ASSERT_TRUE(processEventsUntil([&] { return host->held.size() == 1; }, std::chrono::seconds(10)));
    processEventsUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(host->held.size(), 1u);

    for (size_t answered = 0; answered < prints.size(); ++answered) {
        ASSERT_TRUE(processEventsUntil([&] { return host->held.size() > answered; }, std::chrono::seconds(10)));
        std::thread([reply = std::move(host->held[answered])] { reply(ChannelReply::success(true)); }).join();
    }
    // Running the tasks only now shows they finish after every platform object is gone.
    for (QCoro::Task<PrintResult>& print : prints) {
        EXPECT_TRUE(korvel::test::run(std::move(print)).success);
    }
    EXPECT_EQ(host->printerNames, (std::vector<std::string>{"A", "B"}));
}

TEST_F(PrinterPlatformTest, ReplyBeforeTheDeadlineIsTaken)
{
    host->replies = FakePrinterHost::Replies::afterDelay;
    host->delay = std::chrono::milliseconds(30);
    // A 5 s deadline against a 30 ms reply: the reply must be taken, not treated as late.
    const PrinterPlatform patient(host, std::chrono::milliseconds(5000));
    const PrintResult result =
        korvel::test::run(patient.printPage(QStringLiteral("P"), ReceiptBuilder::layoutTestPage(QString(), 58)));
    EXPECT_TRUE(result.success);
}

TEST_F(PrinterPlatformTest, PainterFailureIsAFailedResult)
{
    // Zero width makes painting fail before anything is sent, so the host sees no call.
    receipt::PageLayout empty;
    empty.width = 0;
    const PrintResult result = korvel::test::run(printers.printPage(QStringLiteral("P"), empty));
    EXPECT_FALSE(result.success);
    // The failure comes back as a failed result with the page's size in the message, not as a
    // thrown exception.
    EXPECT_EQ(result.error, QStringLiteral("Exception: The receipt page has no size (0×4795 px)"));
    EXPECT_EQ(host->calls, 0);
    EXPECT_EQ(log.lines(),
              (QStringList{QStringLiteral("[PrinterPlatform] Rasterizing PDF at 203dpi…"),
                           QStringLiteral("[PrinterPlatform] _windowsRasterPrint error: ") + *result.error}));
}

// What a coroutine threw, as text. (QCoro::waitFor never returns when the awaited task throws,
// so the exception is caught inside a coroutine first.)
QCoro::Task<std::optional<QString>> thrownText(QCoro::Task<PrintResult> task)
{
    // A completed task yields nullopt; a thrown exception becomes its text through errorText.
    try {
        PrintResult ignored = co_await task;
        Q_UNUSED(ignored);
    } catch (const std::exception& e) {
        co_return errorText(e);
    }
    co_return std::nullopt;
}

TEST_F(PrinterPlatformTest, DocumentBuildErrorsReachTheCaller)
{
    // An unsupported paper width throws to the caller instead of becoming a failed result, and
    // only the entry log line is written.
    EXPECT_EQ(korvel::test::run(thrownText(printers.printInvoice(QStringLiteral("P"), smallInvoice(), 0))),
              QStringLiteral("Exception: Unsupported paper width: 0 mm"));
    EXPECT_EQ(korvel::test::run(thrownText(printers.printTest(QStringLiteral("P"), QString(), -5))),
              QStringLiteral("Exception: Unsupported paper width: -5 mm"));
    EXPECT_EQ(host->calls, 0);
    EXPECT_EQ(log.lines(), (QStringList{QStringLiteral("[PrinterPlatform] printInvoice → P (0mm)"),
                                        QStringLiteral("[PrinterPlatform] printTest → P (-5mm)")}));
}

TEST_F(PrinterPlatformTest, DevicesFromTheListing)
{
    // An empty name still becomes a device, with the listed name used for both fields.
    host->listing = {true, {"Kitchen", "Counter 2", ""}, {}};
    const QList<PrinterDevice> devices = korvel::test::run(printers.getDevices());
    EXPECT_EQ(devices, (QList<PrinterDevice>{{QStringLiteral("Kitchen"), QStringLiteral("Kitchen")},
                                             {QStringLiteral("Counter 2"), QStringLiteral("Counter 2")},
                                             {QString(), QString()}}));
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("[PrinterPlatform] Found 3 printers")});
}

TEST_F(PrinterPlatformTest, FailingListingGivesNoDevices)
{
    // A listing that reports failure and one that throws both yield no devices and one log line
    // each.
    host->listing = {false, {}, "cupsGetDests2 failed"};
    EXPECT_TRUE(korvel::test::run(printers.getDevices()).isEmpty());
    host->listingThrows = true;
    EXPECT_TRUE(korvel::test::run(printers.getDevices()).isEmpty());
    EXPECT_EQ(log.lines(), (QStringList{QStringLiteral("[PrinterPlatform] listPrinters error: cupsGetDests2 failed"),
                                        QStringLiteral("[PrinterPlatform] listPrinters error: spooler went away")}));
}

// The real in-process channel and its printer thread, with the OS printing faked behind it:
// the arguments pass the host's own validation and the pixels arrive as sent.
class RecordingPrinterSystem final : public printer::PrinterSystem {
public:
    // Written on the channel's printer thread and read by the test, hence the mutex.
    struct Seen {
        std::mutex mutex;
        std::string name;
        int width = 0;
        int height = 0;
        int dpi = 0;
        std::vector<std::uint8_t> firstRow;
    };
    explicit RecordingPrinterSystem(std::shared_ptr<Seen> seen)
        : seen_(std::move(seen))
    {
    }

    printer::PrinterListResult listPrinters() override { return {true, {"Fake"}, {}}; }
    bool printDriverPage(const std::string& printerName, const std::uint8_t* bgra, int widthPx, int heightPx, int dpi,
                         bool&, std::string&, int& jobId) override
    {
        // With job id 0 nothing is followed, so watchJob is expected never to be called.
        jobId = 0; // a spooler that gives no job id: nothing to follow
        const std::lock_guard lock(seen_->mutex);
        seen_->name = printerName;
        seen_->width = widthPx;
        seen_->height = heightPx;
        seen_->dpi = dpi;
        // Copies one BGRA row: widthPx × 4 bytes from the start of the buffer.
        seen_->firstRow.assign(bgra, bgra + static_cast<size_t>(widthPx) * 4);
        return true;
    }
    // The ESC/POS and raw paths fail with "unexpected", so a print can only succeed through
    // printDriverPage.
    bool printEscPos(const std::string&, const std::uint8_t*, int, int, const printer::EscPosOptions&,
                     std::string& errorText, int&) override
    {
        errorText = "unexpected";
        return false;
    }
    bool printRaw(const std::string&, const std::vector<std::uint8_t>&, std::string& errorText) override
    {
        errorText = "unexpected";
        return false;
    }
    std::unique_ptr<printer::SpoolerJob> watchJob(const std::string&, int) override
    {
        ADD_FAILURE() << "no job was handed over";
        return nullptr;
    }
    printer::PrinterState printerState(const std::string&) override { return {}; }

private:
    std::shared_ptr<Seen> seen_;
};

TEST(PrinterPlatformChannel, PrintsThroughTheHostsOwnChannelAndNotOnceItIsGone)
{
    auto seen = std::make_shared<RecordingPrinterSystem::Seen>();
    // The test holds the only other reference to the channel, so it can end it later.
    auto channel = std::make_shared<printer::PrinterChannel>(std::make_unique<RecordingPrinterSystem>(seen));
    const PrinterPlatform printers(std::make_shared<OsPrinterHost>(channel));
    LogCapture log;

    const PrintResult printed = korvel::test::run(printers.printInvoice(QStringLiteral("Fake"), smallInvoice(), 58));
    EXPECT_TRUE(printed.success) << qPrintable(printed.error.value_or(QString()));
    {
        // The lock pairs with the one taken in printDriverPage on the printer thread.
        const std::lock_guard lock(seen->mutex);
        EXPECT_EQ(seen->name, "Fake");
        EXPECT_EQ(seen->width, 384);
        EXPECT_EQ(seen->dpi, 203);
        EXPECT_GT(seen->height, 100);
        // The top margin is blank: the first row is white.
        EXPECT_TRUE(std::all_of(seen->firstRow.begin(), seen->firstRow.end(), [](std::uint8_t b) { return b == 255; }));
    }

    // The bridge outlives the channel its host's owner ended: a late print is answered, not lost.
    channel.reset();
    // 80 mm here; the error text is the one the missing-implementation reply case expects.
    const PrintResult missing = korvel::test::run(printers.printInvoice(QStringLiteral("Fake"), smallInvoice(), 80));
    EXPECT_FALSE(missing.success);
    EXPECT_EQ(
        missing.error.value_or(QString()),
        QStringLiteral("Exception: No implementation found for method rasterPrint on channel com.velmora/printer"));
}

} // namespace
} // namespace korvel
