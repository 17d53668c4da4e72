// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/raster_print_gdi.h"
#include "test_images.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace korvel::printer {
namespace {

using Calls = std::vector<std::string>;

// Records the call sequence; each step can be told to fail.
class FakeGdiDevice final : public GdiDevice {
public:
    // Knobs a test sets before printing. At their defaults every step succeeds and the page fits,
    // since a VERTRES of 100000 exceeds every destH these tests reach.
    bool failOpen = false;
    // This is the size devModeSize reports. The code under test passes it to readDevMode, hence
    // "readDevMode(220)" in kPrinted, and 0 makes the run stop with the size-query error.
    int modeSize = 220;
    int readResult = 1;
    bool failCreate = false;
    int logX = 203, logY = 203, vertRes = 100000;
    int startDocResult = 1, startPageResult = 1, stretchResult = 1;
    // What lastError reports after a failing step. The failure cases set 1801 and expect it back
    // as "(err=1801)" in the message.
    unsigned long error = 0;

    // Filled in by the calls: the call log in order, plus the arguments the calls received, for
    // the tests to inspect afterwards.
    Calls calls;
    std::string name;
    // Empty until setUserPaper runs, so a test can tell whether the paper size was set at all.
    std::optional<PaperSize> paper;
    int destW = 0, destH = 0, srcW = 0, srcH = 0;
    std::vector<std::uint8_t> bits;
    std::string docName;

    bool openPrinter(const std::string& n) override
    {
        name = n;
        return step("openPrinter", !failOpen);
    }
    // The comma operator logs the call and then yields modeSize. The other one-line overrides use
    // the same form.
    int devModeSize() override { return calls.push_back("devModeSize"), modeSize; }
    int readDevMode(int size) override
    {
        calls.push_back("readDevMode(" + std::to_string(size) + ")");
        return readResult;
    }
    void setUserPaper(const PaperSize& p) override
    {
        calls.push_back("setUserPaper");
        paper = p;
    }
    void closePrinter() override { calls.push_back("closePrinter"); }
    bool createDC() override { return step("createDC", !failCreate); }
    // Each capability read is logged by name, so kPrinted also fixes the order LOGPIXELSX,
    // LOGPIXELSY, VERTRES. Any other Cap returns 0 without being logged.
    int deviceCaps(Cap cap) override
    {
        switch (cap) {
        case Cap::LogPixelsX:
            return calls.push_back("LOGPIXELSX"), logX;
        case Cap::LogPixelsY:
            return calls.push_back("LOGPIXELSY"), logY;
        case Cap::VertRes:
            return calls.push_back("VERTRES"), vertRes;
        }
        return 0;
    }
    // Success means a result above zero, which is what the step's error value follows. The raw
    // result is returned, so both 0 and negative values can be tried.
    int startDoc(const std::string& n) override
    {
        docName = n;
        step("startDoc", startDocResult > 0);
        return startDocResult;
    }
    int startPage() override
    {
        step("startPage", startPageResult > 0);
        return startPageResult;
    }
    // Copies w × h × 4 bytes, one BGRA image, so the rows can be checked after the call returns.
    // Both 0 and -1 count as failure; any other value succeeds.
    int stretchDIBits(int dw, int dh, int w, int h, const std::uint8_t* b) override
    {
        destW = dw, destH = dh, srcW = w, srcH = h;
        bits.assign(b, b + static_cast<std::size_t>(w) * h * 4);
        step("stretchDIBits", stretchResult != 0 && stretchResult != -1);
        return stretchResult;
    }
    int endPage() override { return calls.push_back("endPage"), 1; }
    int endDoc() override { return calls.push_back("endDoc"), 1; }
    void deleteDC() override { calls.push_back("deleteDC"); }
    unsigned long lastError() const override { return lastError_; }

private:
    // Shared by the steps that can fail. It logs the name and sets lastError_ to the configured
    // error on failure, or to an unrelated value on success. So a message shows 1801 only when the
    // error is read after a failing step and before a later step succeeds.
    bool step(const char* call, bool ok)
    {
        calls.push_back(call);
        // Like GetLastError: a success leaves something unrelated behind.
        lastError_ = ok ? 0xDEAD : error;
        return ok;
    }
    unsigned long lastError_ = 0;
};

// Takes the list by value and returns it with one call appended, so a prefix of kPrinted can be
// extended inline, as in Calls(kPrinted.begin(), kPrinted.begin() + 9) + "deleteDC".
Calls operator+(Calls calls, std::string call)
{
    calls.push_back(std::move(call));
    return calls;
}

// The full sequence of a successful print. The printer handle is closed right after createDC,
// before the device is queried, and deleteDC comes last. Prefixes of this list give the expected
// calls when a run stops early.
const Calls kPrinted = {"openPrinter",  "devModeSize",   "readDevMode(220)", "setUserPaper", "createDC",
                        "closePrinter", "LOGPIXELSX",    "LOGPIXELSY",       "VERTRES",      "startDoc",
                        "startPage",    "stretchDIBits", "endPage",          "endDoc",       "deleteDC"};

struct Outcome {
    bool ok;
    bool switchToEscPos;
    std::string error;
};

// switchToEscPos starts true, so an expected false shows that RasterPrintGdi wrote it. error
// starts empty, so an expected empty message shows nothing was written. The defaults are 576 ×
// 1000 pixels at 203 dpi.
Outcome print(FakeGdiDevice& device, int width = 576, int height = 1000, int dpi = 203)
{
    const auto image = test::patternImage(width, height);
    Outcome o{false, true, "stale"};
    o.error.clear();
    o.ok = RasterPrintGdi(device, "Receipt", image.data(), width, height, dpi, o.switchToEscPos, o.error);
    return o;
}

TEST(RasterPrintGdi, PrintsOnePageOfTheImagesSizeWithTheRowsReversed)
{
    FakeGdiDevice device;
    // With 300 dpi device pixels and a 203 dpi image, 576 × 1000 pixels become 576 × 300 / 203 =
    // 851.2 → 851 by 1000 × 300 / 203 = 1477.8 → 1478. The paper is sized from the image's own
    // dpi: 576 / 203 × 254 = 720.7 → 721 and 1000 / 203 × 254 = 1251.2 → 1251 tenths of a
    // millimetre.
    device.logX = device.logY = 300;
    const int width = 576, height = 1000;
    const auto image = test::patternImage(width, height);
    bool switchToEscPos = true;
    std::string error;
    ASSERT_TRUE(RasterPrintGdi(device, "Receipt", image.data(), width, height, 203, switchToEscPos, error));
    EXPECT_FALSE(switchToEscPos);
    EXPECT_EQ(device.calls, kPrinted);
    EXPECT_EQ(device.name, "Receipt");
    // The document name is fixed and does not follow the printer name passed in.
    EXPECT_EQ(device.docName, "BillingReceipt");
    ASSERT_TRUE(device.paper);
    EXPECT_EQ(device.paper->widthTenthsMm, 721);
    EXPECT_EQ(device.paper->lengthTenthsMm, 1251);
    EXPECT_EQ(device.destW, 851);
    EXPECT_EQ(device.destH, 1478);
    EXPECT_EQ(device.srcW, width);
    EXPECT_EQ(device.srcH, height);
    // The sent bits hold the image's rows bottom first: buffer row i is image row height - 1 - i,
    // while the bytes within each row keep their order.
    const std::size_t row = width * 4;
    for (int i = 0; i < height; ++i) {
        ASSERT_EQ(std::memcmp(device.bits.data() + i * row, image.data() + (height - 1 - i) * row, row), 0)
            << "row " << i;
    }
}

// The page prints only when VERTRES is at least the destination height. Equality still prints; one
// pixel less falls back to ESC/POS.
TEST(RasterPrintGdi, PageHeightTestIsStrictlySmaller)
{
    struct Case {
        int logY, vertRes;
        bool prints;
        std::string error;
    };
    // At a LOGPIXELSY of 203 destH is 1000, and at 300 it is 1478 as in the first test. A
    // LOGPIXELSY of 0 is replaced by the image's dpi, which gives 1000 again.
    const std::vector<Case> cases = {
        {203, 1000, true, ""},
        {203, 999, false, "GDI VERTRES(999) < destH(1000): switching to ESC/POS raster"},
        {203, 0, false, "GDI VERTRES(0) < destH(1000): switching to ESC/POS raster"},
        {0, 1000, true, ""}, // LOGPIXELSY 0 counts as dpi
        {300, 1477, false, "GDI VERTRES(1477) < destH(1478): switching to ESC/POS raster"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vertRes);
        FakeGdiDevice device;
        device.logY = c.logY;
        device.vertRes = c.vertRes;
        const Outcome o = print(device);
        EXPECT_EQ(o.ok, c.prints);
        EXPECT_EQ(o.switchToEscPos, !c.prints);
        EXPECT_EQ(o.error, c.error);
        if (!c.prints) {
            // A fallback stops after the VERTRES read and only deletes the DC, so no document is
            // ever started.
            EXPECT_EQ(device.calls, Calls(kPrinted.begin(), kPrinted.begin() + 9) + "deleteDC");
        }
    }
}

TEST(RasterPrintGdi, FailuresGiveTheirMessageAndCleanUpInOrder)
{
    struct Case {
        const char* name;
        void (*arrange)(FakeGdiDevice&);
        std::string error;
        Calls calls;
    };
    // Once opened, the printer is closed on every later failure. After startDoc succeeds a failure
    // still ends the document, and a failed stretchDIBits still runs endPage and endDoc, so the
    // whole kPrinted sequence appears. None of these failures asks for ESC/POS.
    const std::vector<Case> cases = {
        {"open", [](FakeGdiDevice& d) { d.failOpen = true; }, "OpenPrinter failed (err=1801)", {"openPrinter"}},
        {"size",
         [](FakeGdiDevice& d) { d.modeSize = 0; },
         "DocumentProperties size query failed",
         {"openPrinter", "devModeSize", "closePrinter"}},
        {"read",
         [](FakeGdiDevice& d) { d.readResult = -1; },
         "DocumentProperties DM_OUT_BUFFER failed",
         {"openPrinter", "devModeSize", "readDevMode(220)", "closePrinter"}},
        {"createDC",
         [](FakeGdiDevice& d) { d.failCreate = true; },
         "CreateDC failed (err=1801)",
         {"openPrinter", "devModeSize", "readDevMode(220)", "setUserPaper", "createDC", "closePrinter"}},
        {"startDoc", [](FakeGdiDevice& d) { d.startDocResult = 0; }, "StartDoc failed (err=1801)",
         Calls(kPrinted.begin(), kPrinted.begin() + 10) + "deleteDC"},
        {"startPage", [](FakeGdiDevice& d) { d.startPageResult = -1; }, "StartPage failed (err=1801)",
         Calls(kPrinted.begin(), kPrinted.begin() + 11) + "endDoc" + "deleteDC"},
        {"stretch 0", [](FakeGdiDevice& d) { d.stretchResult = 0; }, "StretchDIBits failed (err=1801)", kPrinted},
        {"stretch GDI_ERROR", [](FakeGdiDevice& d) { d.stretchResult = -1; }, "StretchDIBits failed (err=1801)",
         kPrinted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeGdiDevice device;
        device.error = 1801;
        c.arrange(device);
        const Outcome o = print(device);
        EXPECT_FALSE(o.ok);
        EXPECT_FALSE(o.switchToEscPos);
        EXPECT_EQ(o.error, c.error);
        EXPECT_EQ(device.calls, c.calls);
    }
}

// 26189 rows at 203 dpi make 26189 × 254 / 203 = 32768.5 → 32769 tenths of a millimetre, and 8
// dots make 10; the length is past the 32767 limit. The check comes before openPrinter, so nothing
// is logged. 26188 rows give 32767.25 → 32767, exactly the limit, and that page prints.
TEST(RasterPrintGdi, APageTooLongForTheDevModeFieldsGoesToEscPosWithoutTouchingThePrinter)
{
    FakeGdiDevice device;
    const Outcome o = print(device, 8, 26189, 203);
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.switchToEscPos);
    EXPECT_EQ(o.error, "GDI paper 10x32769 (0.1 mm) exceeds the driver's 32767 limit: switching to ESC/POS raster");
    EXPECT_TRUE(device.calls.empty());

    FakeGdiDevice fits;
    EXPECT_TRUE(print(fits, 8, 26188, 203).ok);
    EXPECT_EQ(fits.paper->lengthTenthsMm, 32767);
}

} // namespace
} // namespace korvel::printer
