// SPDX-License-Identifier: GPL-3.0-or-later
#include "fake_printer_system.h"
#include "printer/printer_channel.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace korvel::printer {
namespace {

using test::FakePrinterSystem;

// The smallest valid rasterPrint argument map. Pixels take four bytes each, so the default 4 × 3
// image needs 48 bytes. The non-ASCII printer name checks that the name reaches the OS layer
// unchanged.
ChannelMap validArgs(int width = 4, int height = 3)
{
    return ChannelMap{
        {"printerName", std::string("Receipt ✓")},
        {"pixels", ChannelBytes(static_cast<std::size_t>(width) * height * 4, 0)},
        {"widthPx", std::int32_t{width}},
        {"heightPx", std::int32_t{height}},
        {"dpi", std::int32_t{203}},
    };
}

// The map is taken by value, so with and without return changed copies, and cases can be built by
// nesting calls on a fresh validArgs().
ChannelMap with(ChannelMap args, const std::string& key, ChannelValue value)
{
    args[key] = std::move(value);
    return args;
}

ChannelMap without(ChannelMap args, const std::string& key)
{
    args.erase(key);
    return args;
}

// Checks run in a fixed order. A value that is not a map gives INVALID_ARGS. Any of the five keys
// missing gives MISSING_ARGS, even when another key also has a wrong type. A present null, a type
// other than int32 for the sizes and dpi, a zero or negative number, a name that is not a string,
// or pixels that are not bytes gives INVALID_TYPES. Last comes the byte-count check,
// INVALID_PIXELS.
TEST(HandlePrinterCall, ValidatesInOrderWithExactCodesAndMessages)
{
    const std::string invalidArgs = "INVALID_ARGS:Expected map";
    const std::string missing = "MISSING_ARGS:printerName, pixels, widthPx, heightPx, dpi required";
    const std::string types = "INVALID_TYPES:Type mismatch or zero values";
    const std::string pixels = "INVALID_PIXELS:pixels buffer too small";
    struct Case {
        const char* name;
        ChannelValue args;
        std::string expected;
    };
    // With both sizes at 2147483647 the needed byte count is about 1.8e19, beyond what a signed
    // 64-bit integer holds, and the call must still end with INVALID_PIXELS.
    const std::vector<Case> cases = {
        {"no arguments", ChannelValue(), invalidArgs},
        {"a list", ChannelList{ChannelValue(std::int32_t{1})}, invalidArgs},
        {"a string", ChannelValue("x"), invalidArgs},
        {"no dpi", without(validArgs(), "dpi"), missing},
        {"no dpi and width a string", with(without(validArgs(), "dpi"), "widthPx", "576"), missing},
        {"no printerName", without(validArgs(), "printerName"), missing},
        {"null is present", with(validArgs(), "dpi", ChannelValue()), types},
        {"width int64", with(validArgs(), "widthPx", std::int64_t{4}), types},
        {"width double", with(validArgs(), "widthPx", 4.0), types},
        {"width string", with(validArgs(), "widthPx", "4"), types},
        {"dpi 0", with(validArgs(), "dpi", std::int32_t{0}), types},
        {"height -1", with(validArgs(), "heightPx", std::int32_t{-1}), types},
        {"name not a string", with(validArgs(), "printerName", ChannelBytes{65}), types},
        {"pixels a list", with(validArgs(), "pixels", ChannelList{std::int32_t{0}}), types},
        {"pixels a string", with(validArgs(), "pixels", std::string(48, '\0')), types},
        {"one byte short", with(validArgs(), "pixels", ChannelBytes(47)), pixels},
        {"empty pixels", with(validArgs(), "pixels", ChannelBytes()), pixels},
        // 65536 * 65536 * 4 overflows 32 bits to 0: only 64-bit arithmetic catches it.
        {"product beyond 32 bits",
         with(with(validArgs(), "widthPx", std::int32_t{65536}), "heightPx", std::int32_t{65536}), pixels},
        {"largest sizes",
         with(with(validArgs(), "widthPx", std::int32_t{2147483647}), "heightPx", std::int32_t{2147483647}), pixels},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fake per case, so an empty calls list proves that a refused call never reached the
        // OS layer.
        FakePrinterSystem system;
        const ChannelReply reply = HandlePrinterCall("rasterPrint", c.args, system);
        ASSERT_TRUE(reply.isError());
        EXPECT_EQ(reply.code + ":" + reply.message, c.expected);
        // Validation errors carry a code and a message but never details.
        EXPECT_FALSE(reply.details.has_value());
        EXPECT_TRUE(system.calls.empty());
    }
}

TEST(HandlePrinterCall, PixelsOfExactSizeOrLongerAreReadInPlace)
{
    // A buffer of exactly 48 bytes or longer is accepted; only a shorter one is refused.
    for (std::size_t extra : {0u, 1u, 100u}) {
        FakePrinterSystem system;
        ChannelValue args = with(validArgs(), "pixels", ChannelBytes(48 + extra, 7));
        // A key the handler does not know, of a type none of the checks expect, does not fail
        // validation.
        args.as<ChannelMap>()->emplace("ignored", 1.5);
        const ChannelReply reply = HandlePrinterCall("rasterPrint", args, system);
        ASSERT_TRUE(reply.isSuccess());
        EXPECT_EQ(reply.value, ChannelValue(true));
        EXPECT_EQ(system.calls, std::vector<std::string>{"driver"});
        EXPECT_EQ(system.printerName, "Receipt ✓");
        // The fake receives a pointer equal to the argument buffer's own data, so the pixels are
        // read where they lie.
        EXPECT_EQ(system.pixels, args.as<ChannelMap>()->at("pixels").as<ChannelBytes>()->data());
        EXPECT_EQ(system.width, 4);
        EXPECT_EQ(system.height, 3);
        EXPECT_EQ(system.dpi, 203);
    }
}

// The driver path always runs first. ESC/POS runs only when the driver's failure asks for the
// switch. A plain driver failure becomes GDI_FAILED with the driver's message, and a failed
// fallback becomes PRINT_FAILED with the ESC/POS message.
TEST(HandlePrinterCall, FallsBackToEscPosOnlyWhenTheDriverPageIsTooShort)
{
    struct Case {
        const char* name;
        bool driverOk, driverSwitch, escPosOk;
        std::vector<std::string> calls;
        std::string reply; // "true" or code:message
    };
    const std::string tooShort = "GDI VERTRES(10) < destH(3): switching to ESC/POS raster";
    const std::vector<Case> cases = {
        {"driver prints", true, false, true, {"driver"}, "true"},
        {"driver fails", false, false, true, {"driver"}, "GDI_FAILED:OpenPrinter failed (err=1801)"},
        {"fallback prints", false, true, true, {"driver", "escpos"}, "true"},
        {"fallback fails", false, true, false, {"driver", "escpos"}, "PRINT_FAILED:EscPos: OpenPrinter failed (err=5)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePrinterSystem system;
        system.driverOk = c.driverOk;
        system.driverSwitch = c.driverSwitch;
        // Whether the fallback is taken comes from driverSwitch; the error text differs only so
        // that the test at 384 can see which message was passed on.
        system.driverError = c.driverSwitch ? tooShort : "OpenPrinter failed (err=1801)";
        system.escPosOk = c.escPosOk;
        system.escPosError = "EscPos: OpenPrinter failed (err=5)";
        const ChannelReply reply = HandlePrinterCall("rasterPrint", validArgs(), system);
        EXPECT_EQ(system.calls, c.calls);
        if (c.reply == "true") {
            ASSERT_TRUE(reply.isSuccess());
            EXPECT_EQ(reply.value, ChannelValue(true));
        } else {
            ASSERT_TRUE(reply.isError());
            EXPECT_EQ(reply.code + ":" + reply.message, c.reply);
        }
        if (c.driverSwitch) {
            // The ESC/POS path is handed the driver's switch message in its error string, which it
            // then overwrites.
            EXPECT_EQ(system.errorSeenByEscPos, tooShort);
        }
    }
}

// A print that submitted a job succeeds only if following that job ends completed. Each path keeps
// its own code, GDI_FAILED or PRINT_FAILED, with the follower's text after it; the ESC/POS text
// also starts with "EscPos: ".
TEST(HandlePrinterCall, APrintIsDoneOnlyWhenTheSpoolerFinishedItsJob)
{
    struct Case {
        const char* name;
        bool escPos; // the driver page asks for the ESC/POS path
        JobSnapshot look;
        std::string reply;
    };
    const std::vector<Case> cases = {
        {"driver page completed", false, test::seen(JobStage::Completed), "true"},
        {"driver page aborted", false, test::seen(JobStage::Aborted, "Unable to open print file"),
         "GDI_FAILED:Job aborted by the spooler: Unable to open print file"},
        {"raw job completed", true, test::seen(JobStage::Completed), "true"},
        {"raw job behind an offline printer", true, test::seen(JobStage::Waiting, "", PrinterProblem::Offline),
         "PRINT_FAILED:EscPos: Printer is offline; the job was cancelled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePrinterSystem system;
        system.driverOk = !c.escPos;
        system.driverSwitch = c.escPos;
        // The job id the fake reports for the print must be the one passed to the watch call.
        system.jobId = 42;
        system.job->looks = {c.look};
        const ChannelReply reply = HandlePrinterCall("rasterPrint", validArgs(), system);
        // Watching the job is the last OS call on both paths.
        EXPECT_EQ(system.calls.back(), "watch");
        EXPECT_EQ(system.watchedJob, 42);
        EXPECT_EQ(reply.isSuccess() ? std::string("true") : reply.code + ":" + reply.message, c.reply);
    }

    // A job still waiting when the caller's time is up is taken back before the reply; the time
    // is the caller's deadline and what 3 rows take at 40 mm/s (9 ms).
    FakePrinterSystem held;
    held.jobId = 7;
    held.job->looks = {test::seen(JobStage::Held)};
    const ChannelReply reply =
        HandlePrinterCall("rasterPrint", with(validArgs(), "deadlineMs", std::int32_t{300}), held);
    ASSERT_TRUE(reply.isError());
    // The ceiling is 300 ms plus the 3 rows: 3 / 203 inch is about 0.375 mm, which takes about 9
    // ms at 40 mm/s, so 309 ms in all. That is not a whole second, so it is written in
    // milliseconds.
    EXPECT_EQ(reply.code + ":" + reply.message,
              "GDI_FAILED:Job not finished within 309 ms (held in the queue); the job was cancelled");
    EXPECT_EQ(held.job->cancelled, 1);
}

// The optional members cut, feedLines, rasterCommand and drawer shape how the print ends. The
// drawer is a map of pin, onMs and offMs.
TEST(HandlePrinterCall, HowTheJobEndsFollowsTheCallersProfile)
{
    ChannelMap drawer{{"pin", std::int32_t{5}}, {"onMs", std::int32_t{100}}, {"offMs", std::int32_t{200}}};
    ChannelMap args = validArgs();
    args["cut"] = std::string("partial");
    args["feedLines"] = std::int32_t{3};
    args["rasterCommand"] = std::string("escstar");
    args["drawer"] = drawer;

    // Through ESC/POS: all of it in the stream's options.
    FakePrinterSystem raw;
    raw.driverOk = false;
    raw.driverSwitch = true;
    // On the ESC/POS path the options travel inside the stream, and no separate raw job is sent.
    ASSERT_TRUE(HandlePrinterCall("rasterPrint", args, raw).isSuccess());
    EXPECT_EQ(raw.escPosOptions.cut, EscPosCut::partial);
    EXPECT_EQ(raw.escPosOptions.feedLines, 3);
    EXPECT_EQ(raw.escPosOptions.raster, EscPosRaster::escstar);
    ASSERT_TRUE(raw.escPosOptions.drawer.has_value());
    EXPECT_EQ(raw.escPosOptions.drawer->pin, 5);
    EXPECT_TRUE(raw.rawJobs.empty());

    // Through the driver: the kick follows as a RAW job of its own once the page printed, and a
    // refused kick leaves the printed receipt printed.
    for (const bool kickTaken : {true, false}) {
        FakePrinterSystem driver;
        driver.jobId = 9;
        driver.job->looks = {test::seen(JobStage::Completed)};
        driver.rawOk = kickTaken;
        // A refused kick still gives success, because the page had already printed.
        EXPECT_TRUE(HandlePrinterCall("rasterPrint", args, driver).isSuccess());
        // The kick is sent only after the page's job was watched to completion.
        EXPECT_EQ(driver.calls, (std::vector<std::string>{"driver", "watch", "raw"}));
        ASSERT_EQ(driver.rawJobs.size(), 1u);
        // The kick bytes are exactly what EscPosDrawerKick builds from the same pin and pulse
        // times.
        EXPECT_EQ(driver.rawJobs[0], EscPosDrawerKick(EscPosPulse{5, 100, 200}));
    }

    // A page that did not print opens no drawer.
    FakePrinterSystem failed;
    failed.jobId = 9;
    failed.job->looks = {test::seen(JobStage::Aborted)};
    EXPECT_TRUE(HandlePrinterCall("rasterPrint", args, failed).isError());
    EXPECT_TRUE(failed.rawJobs.empty());

    // Without the members: GS v 0, full cut, no feed, no drawer.
    FakePrinterSystem plain;
    plain.driverOk = false;
    plain.driverSwitch = true;
    // With none of the members the defaults are GS v 0 raster, a full cut, no feed and no drawer.
    ASSERT_TRUE(HandlePrinterCall("rasterPrint", validArgs(), plain).isSuccess());
    EXPECT_EQ(plain.escPosOptions.cut, EscPosCut::full);
    EXPECT_EQ(plain.escPosOptions.raster, EscPosRaster::gsv0);
    EXPECT_EQ(plain.escPosOptions.feedLines, 0);
    EXPECT_FALSE(plain.escPosOptions.drawer.has_value());
}

// Each bad value is refused with one fixed message before the OS layer is called. These include a
// cut that is an unknown word or not a string, and feedLines outside 0 to 255. rasterCommand is
// matched case-sensitively. A drawer that is not a map is refused, as are a drawer map with pin 3,
// one with onMs 600, and one holding only a pin; pin 5 with 100/200 ms passed in the test above.
TEST(HandlePrinterCall, AProfileItCannotReadIsRefusedBeforeAnythingPrints)
{
    const std::vector<std::pair<std::string, ChannelValue>> bad = {
        {"cut", std::string("half")},
        {"cut", std::int32_t{1}},
        {"feedLines", std::int32_t{-1}},
        {"feedLines", std::int32_t{256}},
        {"rasterCommand", std::string("GSV0")},
        {"drawer", std::string("pin 2")},
        {"drawer", ChannelMap{{"pin", std::int32_t{3}}, {"onMs", std::int32_t{1}}, {"offMs", std::int32_t{1}}}},
        {"drawer", ChannelMap{{"pin", std::int32_t{2}}, {"onMs", std::int32_t{600}}, {"offMs", std::int32_t{1}}}},
        {"drawer", ChannelMap{{"pin", std::int32_t{2}}}},
    };
    for (const auto& [key, value] : bad) {
        SCOPED_TRACE(key);
        FakePrinterSystem system;
        const ChannelReply reply = HandlePrinterCall("rasterPrint", with(validArgs(), key, value), system);
        ASSERT_TRUE(reply.isError());
        EXPECT_EQ(reply.code + ":" + reply.message,
                  "INVALID_TYPES:cut, feedLines, rasterCommand or drawer not understood");
        EXPECT_TRUE(system.calls.empty());
    }
}

// Names come back in the order the system gave them, keeping duplicates and empty names, and the
// arguments are ignored. On failure the code and message are fixed, and the system's own error
// text is not passed on.
TEST(HandlePrinterCall, ListPrintersRepliesNamesInOrderOrEnumFailed)
{
    FakePrinterSystem system;
    system.list = {true, {"B", "A", "B", ""}, {}};
    ChannelReply reply = HandlePrinterCall("listPrinters", ChannelValue("ignored"), system);
    ASSERT_TRUE(reply.isSuccess());
    EXPECT_EQ(reply.value, ChannelValue(ChannelList{"B", "A", "B", ""}));

    system.list = {true, {}, {}};
    reply = HandlePrinterCall("listPrinters", ChannelValue(), system);
    ASSERT_TRUE(reply.isSuccess());
    EXPECT_EQ(reply.value, ChannelValue(ChannelList{}));

    system.list = {false, {}, "cups down"};
    reply = HandlePrinterCall("listPrinters", ChannelValue(), system);
    ASSERT_TRUE(reply.isError());
    EXPECT_EQ(reply.code, "ENUM_FAILED");
    EXPECT_EQ(reply.message, "EnumPrinters failed");
}

// Method names must match exactly: case, trailing space and length all count. An empty name or
// another name is not implemented either.
TEST(HandlePrinterCall, OtherMethodNamesAreNotImplemented)
{
    for (const char* method :
         {"rasterprint", "RasterPrint", "listprinters", "listPrinters ", "", "print", "rasterPrint\0x"}) {
        FakePrinterSystem system;
        const ChannelReply reply = HandlePrinterCall(
            method == std::string("rasterPrint\0x") ? std::string("rasterPrint\0x", 13) : std::string(method),
            validArgs(), system);
        EXPECT_TRUE(reply.isNotImplemented()) << method;
        EXPECT_TRUE(system.calls.empty());
    }
}

} // namespace
} // namespace korvel::printer
