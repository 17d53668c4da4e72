// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/escpos_stream.h"
#include "tests/integration/cups/shared_cups.h"
#include "tests/support/missing_tool.h"
#include "tests/unit/printer/test_images.h"

#include <cups/cups.h>

#include <gtest/gtest.h>

namespace korvel::printer {
namespace {

using korvel::test::ProcessResult;
using korvel::test::ReadFileBytes;

// The Windows build under wine, pointed at the same private spooler.
class WineTest : public korvel::test::CupsTest {
protected:
    void SetUp() override
    {
        if (std::string(KORVEL_WINE_PROBE).empty()) {
            KORVEL_SKIP_WITHOUT_TOOL() << "mingw-w64 (x86_64-w64-mingw32-g++-posix) is not installed; "
                                          "scripts/install-deps installs it";
        }
        if (!korvel::test::ProgramExists("wine")) {
            KORVEL_SKIP_WITHOUT_TOOL() << "wine is not installed; scripts/install-deps installs it";
        }
        CupsTest::SetUp();
    }

    ProcessResult probe(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv{KORVEL_WINE_RUNNER, KORVEL_WINE_PREFIX, KORVEL_WINE_PROBE};
        argv.insert(argv.end(), args.begin(), args.end());
        ProcessResult r = korvel::test::RunProcess(argv, 240);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return r;
    }

    // The probe's line starting with prefix, without the prefix.
    static std::string line(const ProcessResult& r, const std::string& prefix)
    {
        const std::size_t at = r.output.find(prefix);
        if (at == std::string::npos) {
            return "(no \"" + prefix + "\" in: " + r.output + ")";
        }
        const std::size_t end = r.output.find_first_of("\r\n", at);
        return r.output.substr(at + prefix.size(), end == std::string::npos ? end : end - at - prefix.size());
    }
};

TEST_F(WineTest, EnumPrintersListsTheSpoolersQueues)
{
    const ProcessResult r = probe({"list"});
    for (const char* queue : {"capture", "disabled", "rejecting"}) {
        EXPECT_NE(r.output.find(std::string("printer: ") + queue + "\r\n"), std::string::npos) << r.output;
    }
    std::size_t listed = 0;
    for (std::size_t at = 0; (at = r.output.find("printer: ", at)) != std::string::npos; ++at) {
        ++listed;
    }
    EXPECT_EQ(line(r, "channel: "), std::to_string(listed)) << r.output;
}

TEST_F(WineTest, RasterPrintArrivesByteIdenticalToTheLinuxStream)
{
    // The capture queue's driver page is an inch long: the GDI path asks for the
    // fallback and the RAW job carries the ESC/POS stream.
    const ProcessResult r = probe({"rasterprint", "capture", "576", "1000"});
    ASSERT_EQ(line(r, "reply: "), "true");
    ASSERT_EQ(cups->waitForJobs("capture"), IPP_JSTATE_COMPLETED);
    const auto pixels = test::patternImage(576, 1000);
    const auto expected = BuildEscPosStream(pixels.data(), 576, 1000);
    const auto captured = ReadFileBytes(cups->dir() / "out" / "capture.bin");
    ASSERT_EQ(captured.size(), expected.size());
    EXPECT_TRUE(captured == expected) << "the Windows build's stream differs from the Linux one";
}

TEST_F(WineTest, TheGdiPageRunsBothBranchesOfThePageTest)
{
    // wine's driver reports 20 dpi and a 20-row page for a queue with the capture
    // PPD. A queue of its own: the PostScript page it prints is none of the others'.
    cups->addCaptureQueue("gdi-page");
    ProcessResult r = probe({"gdi", "gdi-page", "576", "1000", "203"});
    EXPECT_EQ(line(r, "gdi: "), "ok=0 switch=1 error=GDI VERTRES(20) < destH(99): switching to ESC/POS raster");
    r = probe({"gdi", "gdi-page", "64", "100", "203"});
    EXPECT_EQ(line(r, "gdi: "), "ok=1 switch=0 error=");
}

TEST_F(WineTest, FailuresCarryTheWindowsErrorNumber)
{
    ProcessResult r = probe({"rasterprint", "no-such-queue", "8", "8"});
    EXPECT_EQ(line(r, "reply: "), "GDI_FAILED: OpenPrinter failed (err=1801)");
    r = probe({"escpos", "no-such-queue", "8", "8"});
    EXPECT_EQ(line(r, "escpos: "), "ok=0 error=EscPos: OpenPrinter failed (err=1801)");
}

TEST_F(WineTest, Utf8AndUtf16ConvertBothWays)
{
    EXPECT_EQ(line(probe({"strings"}), "strings: "), "ok");
}

} // namespace
} // namespace korvel::printer
