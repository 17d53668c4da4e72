// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows build of printer, driven from the command line so the Linux tests
// can run it under wine against a private CUPS spooler and check what arrives.
//   list                          the spooler's printers, one "printer: " line each
//   rasterprint <queue> <w> <h>   the channel's rasterPrint with the test pattern
//   gdi <queue> <w> <h> <dpi>     the driver page alone
//   escpos <queue> <w> <h>        the ESC/POS job alone
//   strings                       UTF-8 <-> UTF-16 conversions
// Built with mingw-w64 only; not part of the Linux build.

#include "printer/printer_channel.h"
#include "printer/printer_list.h"
#include "printer/raster_print_escpos.h"
#include "printer/raster_print_gdi.h"
#include "printer/win32/win_gdi_device.h"
#include "printer/win32/win_raw_spooler.h"
#include "printer/win32/win_strings.h"
#include "tests/unit/printer/test_images.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace korvel::printer;

namespace {

// atoi gives 0 for text that is not a number, so a bad size reaches the printing code as 0 instead
// of stopping the probe.
int number(const std::string& s)
{
    return std::atoi(s.c_str());
}

// Prints each queue ListPrinters finds, then the size of the list returned by the listPrinters
// channel call. The test can then check that both paths agree. A failed listing exits 1 before the
// channel is asked.
int list()
{
    const PrinterListResult listed = ListPrinters();
    if (!listed.ok) {
        std::printf("error: %s\n", listed.errorText.c_str());
        return 1;
    }
    for (const std::string& name : listed.names) {
        std::printf("printer: %s\n", name.c_str());
    }
    const ChannelReply reply = HandlePrinterCall("listPrinters", ChannelValue());
    const ChannelList* names = reply.value.as<ChannelList>();
    // A reply whose value is not a ChannelList counts as 0.
    std::printf("channel: %zu\n", names ? names->size() : std::size_t{0});
    return 0;
}

// Builds the same map a channel caller sends, with dpi fixed at 203. The pixels come from the
// shared test pattern, so the Linux test can rebuild the expected ESC/POS stream from the same
// width and height.
int rasterPrint(const std::string& queue, int width, int height)
{
    const ChannelReply reply =
        HandlePrinterCall("rasterPrint", ChannelMap{{"printerName", queue},
                                                    {"pixels", test::patternImage(width, height)},
                                                    {"widthPx", std::int32_t{width}},
                                                    {"heightPx", std::int32_t{height}},
                                                    {"dpi", std::int32_t{203}}});
    // A success whose value is anything but true prints "other". A failure prints code and
    // message, e.g. "GDI_FAILED: OpenPrinter failed (err=1801)". The exit code stays 0 because the
    // test judges the printed line.
    if (reply.isSuccess()) {
        const bool* b = reply.value.as<bool>();
        std::printf("reply: %s\n", b && *b ? "true" : "other");
    } else {
        std::printf("reply: %s: %s\n", reply.code.c_str(), reply.message.c_str());
    }
    return 0;
}

// Runs only the GDI path on a real device and prints its three results. switch=1 is the request to
// fall back to ESC/POS, with the reason in error.
int gdi(const std::string& queue, int width, int height, int dpi)
{
    const auto pixels = test::patternImage(width, height);
    WinGdiDevice device;
    bool switchToEscPos = false;
    std::string error;
    const bool ok = RasterPrintGdi(device, queue, pixels.data(), width, height, dpi, switchToEscPos, error);
    std::printf("gdi: ok=%d switch=%d error=%s\n", ok, switchToEscPos, error.c_str());
    return 0;
}

// Runs only the ESC/POS path through the raw spooler; like gdi, the outcome is in the printed
// line, not the exit code.
int escPos(const std::string& queue, int width, int height)
{
    const auto pixels = test::patternImage(width, height);
    WinRawSpooler spooler;
    std::string error;
    const bool ok = RasterPrintEscPos(spooler, queue, pixels.data(), width, height, error);
    std::printf("escpos: ok=%d error=%s\n", ok, error.c_str());
    return 0;
}

int strings()
{
    int failures = 0;
    const auto check = [&](bool ok, const char* what) {
        if (!ok) {
            std::printf("strings: failed %s\n", what);
            ++failures;
        }
    };
    // The escaped bytes are a two-, a three- and a four-byte UTF-8 sequence. The last one needs a
    // surrogate pair in UTF-16.
    const std::string text = "Kasse \xC3\x84 \xE2\x9C\x93 \xF0\x9F\x96\xA8"; // Kasse Ä ✓ 🖨
    const std::wstring wide = Utf8ToWide(text);
    check(wide == L"Kasse \u00C4 \u2713 \U0001F5A8", "to UTF-16");
    check(WideToUtf8(wide.c_str()) == text, "round trip");
    check(Utf8ToWide("").empty(), "empty input");
    check(WideToUtf8(nullptr).empty(), "null input");
    // The literal is split because "\xFFb" would read the b as another hex digit. 0xFF is not
    // valid UTF-8 and must become U+FFFD.
    check(Utf8ToWide("a\xFF"
                     "b") == L"a\uFFFDb",
          "malformed input is replaced");
    if (failures == 0) {
        std::printf("strings: ok\n");
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

// Arguments arrive as UTF-16 and are converted to UTF-8 before matching. Each command needs its
// exact argument count; anything else prints the usage and exits 2.
int wmain(int argc, wchar_t** argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.push_back(WideToUtf8(argv[i]));
    }
    if (args.size() == 1 && args[0] == "list") {
        return list();
    }
    if (args.size() == 1 && args[0] == "strings") {
        return strings();
    }
    if (args.size() == 4 && args[0] == "rasterprint") {
        return rasterPrint(args[1], number(args[2]), number(args[3]));
    }
    if (args.size() == 5 && args[0] == "gdi") {
        return gdi(args[1], number(args[2]), number(args[3]), number(args[4]));
    }
    if (args.size() == 4 && args[0] == "escpos") {
        return escPos(args[1], number(args[2]), number(args[3]));
    }
    std::printf("usage: list | strings | rasterprint q w h | gdi q w h dpi | escpos q w h\n");
    return 2;
}
