// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/escpos_stream.h"
#include "printer/printer_channel.h"
#include "shared_cups.h"
#include "tests/support/missing_tool.h"
#include "tests/unit/printer/test_images.h"

#include <nlohmann/json.hpp>

#include <cups/cups.h>

#include <filesystem>
#include <fstream>

namespace korvel::printer {
namespace {

namespace fs = std::filesystem;
using korvel::test::ProcessResult;
using korvel::test::RunProcess;

// npos, installed once per build tree from the fixture's lock file.
std::string installDecoder()
{
    // Both paths are fixed when the build is configured, so every run reuses the same work
    // directory.
    const fs::path source = KORVEL_NPOS_FIXTURE_DIR;
    const fs::path work = KORVEL_NPOS_WORK_DIR;
    fs::create_directories(work);
    // The fixture files are copied on every run, even when npos is already installed, so edits to
    // decode.js reach the work directory.
    for (const char* file : {"package.json", "package-lock.json", "decode.js"}) {
        fs::copy_file(source / file, work / file, fs::copy_options::overwrite_existing);
    }
    // Once npos is present in node_modules, the slow npm ci is skipped.
    if (fs::exists(work / "node_modules" / "npos" / "package.json")) {
        return {};
    }
    // No install scripts: npos's optional USB support would build native code.
    const ProcessResult r = RunProcess(
        {"npm", "ci", "--prefix", work.string(), "--ignore-scripts", "--no-audit", "--no-fund", "--omit=optional"},
        300);
    // An empty string means success, and callers assert exactly that. On failure npm's output is
    // carried into the assertion message.
    return r.exitCode == 0 ? std::string() : "npm ci failed: " + r.output;
}

class NposDecoderTest : public korvel::test::CupsTest {
protected:
    void SetUp() override
    {
        // Node and npm are checked before CupsTest::SetUp, so a machine without them skips before
        // the shared spooler is touched.
        for (const char* program : {"node", "npm"}) {
            if (!korvel::test::ProgramExists(program)) {
                KORVEL_SKIP_WITHOUT_TOOL() << program << " is not installed; the ESC/POS decoder check needs Node.js";
            }
        }
        CupsTest::SetUp();
    }
};

TEST_F(NposDecoderTest, AnIndependentReaderSeesTheCommandsAndTheThresholdedImage)
{
    const std::string failed = installDecoder();
    ASSERT_TRUE(failed.empty()) << failed;

    // 100 pixels wide: the reader pads rows to 104; 300 rows: bands of 256 and 44.
    const int width = 100;
    const int height = 300;
    const auto pixels = test::patternImage(width, height);
    const ChannelReply reply = HandlePrinterCall("rasterPrint", ChannelMap{{"printerName", "capture"},
                                                                           {"pixels", pixels},
                                                                           {"widthPx", std::int32_t{width}},
                                                                           {"heightPx", std::int32_t{height}},
                                                                           {"dpi", std::int32_t{203}}});
    ASSERT_TRUE(reply.isSuccess()) << reply.code << ": " << reply.message;
    ASSERT_EQ(cups->waitForJobs("capture"), IPP_JSTATE_COMPLETED);
    const fs::path captured = cups->dir() / "out" / "capture.bin";
    // The capture must first equal the builder's stream byte for byte, so what the decoder reads
    // is exactly what BuildEscPosStream makes.
    ASSERT_TRUE(korvel::test::ReadFileBytes(captured) == BuildEscPosStream(pixels.data(), width, height));

    const ProcessResult decoded =
        RunProcess({"node", (fs::path(KORVEL_NPOS_WORK_DIR) / "decode.js").string(), captured.string()});
    ASSERT_EQ(decoded.exitCode, 0) << decoded.output;
    // parse throws on output that is not JSON, which fails the test with gtest's uncaught
    // exception report.
    const nlohmann::json ast = nlohmann::json::parse(decoded.output);
    EXPECT_TRUE(ast["error"].is_null()) << ast["error"];
    EXPECT_EQ(ast["commands"], nlohmann::json({"ESC @", "GS v0 104x256", "GS v0 104x44", "GS V"}));
    EXPECT_TRUE(ast["others"].empty()) << ast["others"];
    // The two GS v0 bands come back as one image 104 wide and 300 rows high.
    ASSERT_EQ(ast["rasters"].size(), 1u);
    const nlohmann::json& raster = ast["rasters"][0];
    ASSERT_EQ(raster["width"], 104);
    ASSERT_EQ(raster["height"], height);
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
        const std::string row = raster["rows"][static_cast<std::size_t>(y)];
        // Columns 100 to 103 are padding and must read as light; inside the image a pixel is dark
        // when its RGB mean is below 180.
        for (int x = 0; x < 104; ++x) {
            bool dark = false;
            if (x < width) {
                const std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
                dark = (unsigned{p[0]} + p[1] + p[2]) / 3 < 180;
            }
            // '#' marks a dark dot. Each dot whose darkness differs from the expected threshold
            // adds one to wrong.
            wrong += (row[static_cast<std::size_t>(x)] == '#') != dark;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// A head without GS v 0, no cutter, fed for the tear bar, with a drawer: the reader sees the
// bit-image bands, the feed and the kick, and no cut.
TEST_F(NposDecoderTest, TheProfilesEndAndBitImageBandsAreWhatTheReaderSees)
{
    const std::string failed = installDecoder();
    ASSERT_TRUE(failed.empty()) << failed;
    const int width = 64;
    const int height = 30; // bands of 24 and 6 rows
    const auto pixels = test::patternImage(width, height);
    // Options are passed as channel values; the EscPosOptions below must mirror them exactly for
    // the byte comparison to hold.
    ChannelMap args{
        {"printerName", "capture"},
        {"pixels", pixels},
        {"widthPx", std::int32_t{width}},
        {"heightPx", std::int32_t{height}},
        {"dpi", std::int32_t{203}},
        {"cut", std::string("none")},
        {"feedLines", std::int32_t{4}},
        {"rasterCommand", std::string("escstar")},
        {"drawer", ChannelMap{{"pin", std::int32_t{2}}, {"onMs", std::int32_t{100}}, {"offMs", std::int32_t{200}}}}};
    const ChannelReply reply = HandlePrinterCall("rasterPrint", args);
    ASSERT_TRUE(reply.isSuccess()) << reply.code << ": " << reply.message;
    ASSERT_EQ(cups->waitForJobs("capture"), IPP_JSTATE_COMPLETED);
    const fs::path captured = cups->dir() / "out" / "capture.bin";
    EscPosOptions options;
    options.raster = EscPosRaster::escstar;
    options.cut = EscPosCut::none;
    options.feedLines = 4;
    options.drawer = EscPosPulse{2, 100, 200};
    ASSERT_TRUE(korvel::test::ReadFileBytes(captured) == BuildEscPosStream(pixels.data(), width, height, options));

    const ProcessResult decoded =
        RunProcess({"node", (fs::path(KORVEL_NPOS_WORK_DIR) / "decode.js").string(), captured.string()});
    ASSERT_EQ(decoded.exitCode, 0) << decoded.output;
    const nlohmann::json ast = nlohmann::json::parse(decoded.output);
    EXPECT_TRUE(ast["error"].is_null()) << ast["error"];
    // npos reads the line feed that prints each band as text, which it marks "STX".
    EXPECT_EQ(ast["commands"],
              nlohmann::json({"ESC @", "ESC 3", "ESC *", "STX ", "ESC *", "STX ", "ESC 2", "ESC d", "ESC p"}))
        << ast["commands"];
}

} // namespace
} // namespace korvel::printer
