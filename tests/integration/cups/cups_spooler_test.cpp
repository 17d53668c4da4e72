// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/escpos_stream.h"
#include "printer/printer_channel.h"
#include "printer/printer_list.h"
#include "shared_cups.h"
#include "tests/support/missing_tool.h"
#include "tests/unit/printer/test_images.h"

#include <cups/raster.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

namespace korvel::printer {
namespace {

namespace fs = std::filesystem;
using korvel::test::CupsTest;

ChannelValue rasterArgs(const std::string& printer, const std::vector<std::uint8_t>& pixels, int width, int height)
{
    return ChannelMap{{"printerName", printer},
                      {"pixels", pixels},
                      {"widthPx", std::int32_t{width}},
                      {"heightPx", std::int32_t{height}},
                      {"dpi", std::int32_t{203}}};
}

std::string describe(const ChannelReply& reply)
{
    if (reply.isSuccess()) {
        const bool* b = reply.value.as<bool>();
        return b && *b ? "true" : "success but not true";
    }
    return reply.isError() ? reply.code + ": " + reply.message : "not implemented";
}

// The document of the newest job ippeveprinter kept ("<job id>-<name>.<ext>"); the
// empty ".prn" files its print command leaves behind do not count.
fs::path newestDocument(const fs::path& spool)
{
    fs::path newest;
    long newestJob = -1;
    for (const auto& entry : fs::directory_iterator(spool)) {
        const long job = std::strtol(entry.path().filename().c_str(), nullptr, 10);
        if (entry.is_regular_file() && entry.file_size() > 0 && job > newestJob) {
            newest = entry.path();
            newestJob = job;
        }
    }
    return newest;
}

TEST_F(CupsTest, ListingShowsTheQueuesOnBothPaths)
{
    const PrinterListResult listed = ListPrinters();
    ASSERT_TRUE(listed.ok) << listed.errorText;
    for (const char* queue : {"capture", "disabled", "rejecting"}) {
        EXPECT_NE(std::find(listed.names.begin(), listed.names.end(), queue), listed.names.end()) << queue;
    }
    const ChannelReply reply = HandlePrinterCall("listPrinters", ChannelValue());
    ASSERT_TRUE(reply.isSuccess());
    ChannelList expected(listed.names.begin(), listed.names.end());
    EXPECT_EQ(reply.value, ChannelValue(expected));
}

TEST_F(CupsTest, ARasterOnARawQueueArrivesAsExactlyTheEscPosStream)
{
    const int width = 576;
    const int height = 1000;
    const auto pixels = test::patternImage(width, height);
    const auto expected = BuildEscPosStream(pixels.data(), width, height);

    // Through the channel as the application calls it: on the printer thread.
    std::promise<ChannelReply> replied;
    PrinterChannel channel;
    channel.invoke("rasterPrint", rasterArgs("capture", pixels, width, height),
                   [&](ChannelReply reply) { replied.set_value(std::move(reply)); });
    auto future = replied.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const ChannelReply reply = future.get();
    ASSERT_EQ(describe(reply), "true");

    EXPECT_EQ(cups->waitForJobs("capture"), IPP_JSTATE_COMPLETED);
    const auto captured = korvel::test::ReadFileBytes(cups->dir() / "out" / "capture.bin");
    ASSERT_EQ(captured.size(), expected.size());
    EXPECT_TRUE(captured == expected) << "captured bytes differ from the expected stream";
}

TEST_F(CupsTest, UnknownDisabledAndRejectingQueuesFailWithTheirMessages)
{
    struct Case {
        std::string queue;
        std::string start; // the reply's code and message start
        std::string names; // and name the CUPS error
    };
    const std::vector<Case> cases = {
        {"no-such-queue", "GDI_FAILED: OpenPrinter failed (err=1030)", "does not exist"},
        {"disabled", "GDI_FAILED: OpenPrinter failed (err=1286)", "is disabled"},
        {"rejecting", "PRINT_FAILED: EscPos: StartDocPrinter failed (err=1286)", "not accepting"},
    };
    const auto pixels = test::patternImage(16, 16);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queue);
        const std::string text = describe(HandlePrinterCall("rasterPrint", rasterArgs(c.queue, pixels, 16, 16)));
        EXPECT_EQ(text.rfind(c.start, 0), 0u) << text;
        EXPECT_NE(text.find(c.names), std::string::npos) << text;
    }

    // The ESC/POS path alone reports the same causes with its own prefix.
    std::string error;
    int job = 0;
    EXPECT_FALSE(MakeOsPrinterSystem()->printEscPos("no-such-queue", pixels.data(), 16, 16, {}, error, job));
    EXPECT_EQ(error.rfind("EscPos: OpenPrinter failed (err=1030)", 0), 0u) << error;
    EXPECT_FALSE(MakeOsPrinterSystem()->printEscPos("disabled", pixels.data(), 16, 16, {}, error, job));
    EXPECT_EQ(error.rfind("EscPos: OpenPrinter failed (err=1286)", 0), 0u) << error;
}

TEST_F(CupsTest, QueuesThatTakeNoPwgRasterAskForTheEscPosPath)
{
    // A raw queue claims every document format but passes bytes through unchanged.
    cups->lpadmin({"-p", "raw-queue", "-E", "-v", "file:///dev/null", "-m", "raw"});
    const auto pixels = test::patternImage(8, 8);
    for (const char* queue : {"capture", "raw-queue"}) {
        bool switchToEscPos = false;
        std::string error;
        int job = 0;
        EXPECT_FALSE(
            MakeOsPrinterSystem()->printDriverPage(queue, pixels.data(), 8, 8, 203, switchToEscPos, error, job));
        EXPECT_TRUE(switchToEscPos) << queue;
        EXPECT_EQ(error, "CUPS queue takes no image/pwg-raster: switching to ESC/POS raster") << queue;
    }
}

class DriverlessTest : public CupsTest {
protected:
    void SetUp() override
    {
        CupsTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        try {
            cups->addDriverlessQueue("roll");
        } catch (const std::exception& e) {
            if (!korvel::test::ProgramExists("ippeveprinter")) {
                KORVEL_SKIP_WITHOUT_TOOL() << e.what();
            }
            FAIL() << e.what();
        }
    }
};

TEST_F(DriverlessTest, ThePwgPageArrivesWithTheImagesSizeResolutionAndPixels)
{
    const int width = 464;
    const int height = 1000; // 125 mm: within the 300 mm the roll allows
    const auto pixels = test::patternImage(width, height);
    // The driver page itself, so a silent fallback to ESC/POS cannot pass for it.
    bool switchToEscPos = true;
    std::string error;
    int job = 0;
    ASSERT_TRUE(
        MakeOsPrinterSystem()->printDriverPage("roll", pixels.data(), width, height, 203, switchToEscPos, error, job))
        << error;
    EXPECT_GT(job, 0);
    EXPECT_FALSE(switchToEscPos);
    ASSERT_EQ(cups->waitForJobs("roll"), IPP_JSTATE_COMPLETED);

    const fs::path document = newestDocument(cups->driverlessSpool());
    ASSERT_FALSE(document.empty());
    const int fd = open(document.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_READ);
    ASSERT_NE(raster, nullptr);
    cups_page_header2_t header;
    ASSERT_TRUE(cupsRasterReadHeader2(raster, &header)) << document;
    EXPECT_EQ(header.cupsWidth, static_cast<unsigned>(width));
    EXPECT_EQ(header.cupsHeight, static_cast<unsigned>(height));
    EXPECT_EQ(header.HWResolution[0], 203u);
    EXPECT_EQ(header.HWResolution[1], 203u);
    EXPECT_EQ(header.cupsBitsPerPixel, 8u);
    EXPECT_EQ(header.cupsColorSpace, CUPS_CSPACE_SW);
    std::vector<std::uint8_t> row(header.cupsBytesPerLine);
    int mismatches = 0;
    for (int y = 0; y < height; ++y) {
        ASSERT_EQ(cupsRasterReadPixels(raster, row.data(), header.cupsBytesPerLine), header.cupsBytesPerLine);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
            const unsigned grey = (unsigned{p[0]} + p[1] + p[2]) / 3;
            mismatches += row[static_cast<std::size_t>(x)] != grey;
        }
    }
    EXPECT_EQ(mismatches, 0);
    cups_page_header2_t next;
    EXPECT_FALSE(cupsRasterReadHeader2(raster, &next)) << "exactly one page";
    cupsRasterClose(raster);
    close(fd);
}

// 3000 rows (375 mm) on a roll of at most 300 mm: too long for the page, and the printer takes
// no raw ESC/POS either (it would refuse the document, CUPS would call the job completed, and the
// printer's own job for it would stay held). The print fails saying why, no job is made, and
// the next receipt prints at once.
TEST_F(DriverlessTest, AReceiptTooLongForThePageOnAPrinterWithoutRawFailsAndLeavesNoJob)
{
    const int width = 464;
    const int height = 3000;
    const auto pixels = test::patternImage(width, height);
    const std::string reply = describe(HandlePrinterCall("rasterPrint", rasterArgs("roll", pixels, width, height)));

    EXPECT_EQ(reply, "GDI_FAILED: The receipt is 375 mm long and the printer's longest page 300 mm; it takes no "
                     "ESC/POS to print it otherwise (CUPS media length(30000) < image length(37537))");
    EXPECT_NE(cups->waitForJobs("roll", 15), IPP_JSTATE_PENDING);
    // The next receipt, short enough for the page, prints at once.
    const auto small = test::patternImage(width, 400);
    EXPECT_EQ(describe(HandlePrinterCall("rasterPrint", rasterArgs("roll", small, width, 400))), "true");
    EXPECT_EQ(cups->waitForJobs("roll", 15), IPP_JSTATE_COMPLETED);
}

TEST_F(DriverlessTest, APrinterThatStopsAnsweringMidJobFailsAtTheDeadlineAndPrintsNothingLater)
{
    const fs::path spool = cups->driverlessSpool();
    const fs::path before = newestDocument(spool);
    const auto pixels = test::patternImage(464, 400);
    ChannelValue args = rasterArgs("roll", pixels, 464, 400);
    std::get<ChannelMap>(args.value).emplace("deadlineMs", std::int32_t{3000});

    cups->freezeDriverlessPrinter(true);
    const std::string reply = describe(HandlePrinterCall("rasterPrint", args));
    cups->freezeDriverlessPrinter(false);

    // How it ended depends on how far CUPS got: still waiting after 3 seconds without a change,
    // or printing (the backend sending) until the ceiling of 3 s and 400 rows at 40 mm/s.
    EXPECT_TRUE(reply.rfind("GDI_FAILED: Job made no progress for 3 seconds (", 0) == 0 ||
                reply.rfind("GDI_FAILED: Job not finished within 4251 ms (", 0) == 0)
        << reply;
    EXPECT_TRUE(reply.ends_with("); the job was cancelled")) << reply;
    EXPECT_EQ(cups->waitForJobs("roll", 15), IPP_JSTATE_CANCELED);
    // The printer answers again: the cancelled receipt must not come out after all.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(newestDocument(spool), before);
}

} // namespace
} // namespace korvel::printer
