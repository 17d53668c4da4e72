// SPDX-License-Identifier: GPL-3.0-or-later
#include "fake_spooler.h"
#include "printer/escpos_stream.h"
#include "printer/raster_print_escpos.h"
#include "test_images.h"

#include <gtest/gtest.h>

namespace korvel::printer {
namespace {

using test::FakeSpooler;
using Calls = std::vector<std::string>;

// Concatenates every write so that the whole job can be compared with the stream that
// BuildEscPosStream makes.
std::vector<std::uint8_t> joined(const std::vector<std::vector<std::uint8_t>>& writes)
{
    std::vector<std::uint8_t> all;
    for (const auto& w : writes) {
        all.insert(all.end(), w.begin(), w.end());
    }
    return all;
}

// A 576 px width is 72 bytes per row. The 600 rows go out in bands of up to 256 rows: 256, 256 and
// 88. That gives five writes: a 2-byte initialise, three bands each with an 8-byte header, and a
// 4-byte cut.
TEST(RasterPrintEscPos, SendsTheStreamOneWritePerPieceInOneRawJob)
{
    const auto image = test::patternImage(576, 600);
    FakeSpooler spooler;
    std::string error = "left from the GDI path";
    ASSERT_TRUE(RasterPrintEscPos(spooler, "Receipt Printer", image.data(), 576, 600, error));
    EXPECT_EQ(spooler.calls,
              (Calls{"open", "startDoc", "write", "write", "write", "write", "write", "endDoc", "close"}));
    EXPECT_EQ(spooler.openedName, "Receipt Printer");
    EXPECT_EQ(spooler.docName, "BillingReceipt");
    ASSERT_EQ(spooler.writes.size(), 5u);
    EXPECT_EQ(spooler.writes[0].size(), 2u);
    EXPECT_EQ(spooler.writes[1].size(), 8u + 256 * 72);
    EXPECT_EQ(spooler.writes[3].size(), 8u + 88 * 72);
    EXPECT_EQ(spooler.writes[4].size(), 4u);
    EXPECT_EQ(joined(spooler.writes), BuildEscPosStream(image.data(), 576, 600));
}

// Each failure sets its own message and closes only what was opened. A failed open makes no
// further calls, a failed startDoc is followed by close alone, and a failed or short write is
// followed by endDoc and close. Write numbers count from zero, so 0 is the initialise and 2 the
// second band. A short band write reports err=0 rather than the spooler's 1801.
TEST(RasterPrintEscPos, FailuresGiveTheirMessageAndCleanUpInOrder)
{
    struct Case {
        const char* name;
        void (*arrange)(FakeSpooler&);
        std::string message;
        Calls calls;
    };
    const std::vector<Case> cases = {
        {"open", [](FakeSpooler& s) { s.failOpen = true; }, "EscPos: OpenPrinter failed (err=1801)", {"open"}},
        {"startDoc",
         [](FakeSpooler& s) { s.failStartDoc = true; },
         "EscPos: StartDocPrinter failed (err=1801)",
         {"open", "startDoc", "close"}},
        {"initialise fails",
         [](FakeSpooler& s) { s.failWriteNumber = 0; },
         "EscPos: write ESC@ failed",
         {"open", "startDoc", "write", "endDoc", "close"}},
        {"initialise short",
         [](FakeSpooler& s) { s.shortWriteNumber = 0; },
         "EscPos: write ESC@ failed",
         {"open", "startDoc", "write", "endDoc", "close"}},
        {"second band fails",
         [](FakeSpooler& s) { s.failWriteNumber = 2; },
         "EscPos: WriteBytes raster chunk failed (err=1801)",
         {"open", "startDoc", "write", "write", "write", "endDoc", "close"}},
        {"first band short",
         [](FakeSpooler& s) { s.shortWriteNumber = 1; },
         "EscPos: WriteBytes raster chunk failed (err=0)",
         {"open", "startDoc", "write", "write", "endDoc", "close"}},
        // "Unable to add document": the spooler took every byte and then refused the job.
        {"the finished job is refused",
         [](FakeSpooler& s) { s.refuseEndDoc = true; },
         "EscPos: EndDocPrinter failed (err=1801)",
         {"open", "startDoc", "write", "write", "write", "write", "endDoc", "close"}},
    };
    // 64 px is 8 bytes per row, and 300 rows make bands of 256 and 44: four writes with the cut.
    const auto image = test::patternImage(64, 300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSpooler spooler;
        spooler.errorNumber = 1801;
        c.arrange(spooler);
        // The error string comes in holding the driver's switch message, and every failure must
        // overwrite it.
        std::string error = "GDI VERTRES(10) < destH(300): switching to ESC/POS raster";
        EXPECT_FALSE(RasterPrintEscPos(spooler, "p", image.data(), 64, 300, error));
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(spooler.calls, c.calls);
    }
}

// When the second band fails, the first band is already in the job unchanged, no cut is sent, and
// the printer is still closed last.
TEST(RasterPrintEscPos, SecondBandFailingLeavesTheFirstInTheJobAndSendsNoCut)
{
    const auto image = test::patternImage(64, 300);
    FakeSpooler spooler;
    spooler.failWriteNumber = 2;
    std::string error;
    ASSERT_FALSE(RasterPrintEscPos(spooler, "p", image.data(), 64, 300, error));
    const auto stream = BuildEscPosStream(image.data(), 64, 300);
    const auto firstBand = BuildEscPosBand(image.data(), 64, 300, 0);
    EXPECT_EQ(spooler.writes[1], firstBand);
    for (const auto& w : spooler.writes) {
        EXPECT_NE(w, std::vector<std::uint8_t>(kEscPosCut.begin(), kEscPosCut.end()));
    }
    EXPECT_EQ(spooler.calls.back(), "close");
}

// An 8 × 8 image makes three writes: initialise, one band and the cut. A failed or short cut still
// gives success, and the job is still closed.
TEST(RasterPrintEscPos, TheCutsOutcomeIsNotTested)
{
    const auto image = test::patternImage(8, 8);
    for (bool shortCut : {false, true}) {
        FakeSpooler spooler;
        if (shortCut) {
            spooler.shortWriteNumber = 2;
        } else {
            spooler.failWriteNumber = 2;
        }
        std::string error;
        EXPECT_TRUE(RasterPrintEscPos(spooler, "p", image.data(), 8, 8, error));
        EXPECT_EQ(spooler.calls.back(), "close");
    }
}

TEST(RasterPrintEscPos, RowsLongerThanGsV0CanCarryAreRefusedBeforeAnyJob)
{
    // 65535 bytes per row is the most GS v 0 can describe.
    const int widest = 65535 * 8;
    // GS v 0 counts row width in bytes with a 16-bit number, so 65535 bytes, or 524280 px, is the
    // widest image. One pixel more is refused before the printer is opened.
    const auto image = test::solidImage(widest + 1, 1, 255, 255, 255);
    FakeSpooler spooler;
    std::string error;
    EXPECT_FALSE(RasterPrintEscPos(spooler, "p", image.data(), widest + 1, 1, error));
    EXPECT_TRUE(spooler.calls.empty());
    EXPECT_EQ(error, "EscPos: image too wide for GS v 0 (524281 px)");

    EXPECT_TRUE(RasterPrintEscPos(spooler, "p", image.data(), widest, 1, error));
    ASSERT_EQ(spooler.writes.size(), 3u);
    // Bytes 4 and 5 of the band are the low and high bytes of the width in bytes, both 0xFF for
    // 65535.
    EXPECT_EQ(spooler.writes[1][4], 0xFF);
    EXPECT_EQ(spooler.writes[1][5], 0xFF);
}

// SendRawJob sends the given bytes as one write in a job of their own. A job refused at endDoc
// fails with the spooler's error number in the message.
TEST(RasterPrintEscPos, AJobOfItsOwnCarriesTheDrawersKick)
{
    const std::vector<std::uint8_t> kick = EscPosDrawerKick(EscPosPulse{2, 120, 240});
    FakeSpooler spooler;
    std::string error;
    ASSERT_TRUE(SendRawJob(spooler, "Till", kick, error));
    EXPECT_EQ(spooler.calls, (Calls{"open", "startDoc", "write", "endDoc", "close"}));
    EXPECT_EQ(joined(spooler.writes), kick);

    FakeSpooler refusing;
    refusing.refuseEndDoc = true;
    refusing.errorNumber = 1280;
    EXPECT_FALSE(SendRawJob(refusing, "Till", kick, error));
    EXPECT_EQ(error, "EscPos: EndDocPrinter failed (err=1280)");
}

} // namespace
} // namespace korvel::printer
