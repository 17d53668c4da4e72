// SPDX-License-Identifier: GPL-3.0-or-later
#include "raster_print_escpos.h"

#include "escpos_stream.h"

#include <vector>

namespace korvel::printer {

std::string ErrSuffix(unsigned long number, const std::string& text)
{
    std::string s = "(err=" + std::to_string(number) + ")";
    if (!text.empty()) {
        s += ": " + text;
    }
    return s;
}

namespace {

std::string errOf(const RawSpooler& spooler)
{
    return ErrSuffix(spooler.lastError(), spooler.lastErrorText());
}

bool writeAll(RawSpooler& spooler, const std::uint8_t* data, std::size_t size)
{
    std::size_t written = 0;
    return spooler.write(data, size, written) && written >= size;
}

// Ends the job; a spooler that refuses the finished document ("Unable to add document")
// has no print coming, and its reason is the print's.
bool finish(RawSpooler& spooler, std::string& errorText)
{
    if (!spooler.endDoc()) {
        errorText = "EscPos: EndDocPrinter failed " + errOf(spooler);
        spooler.close();
        return false;
    }
    spooler.close();
    return true;
}

// Opens the printer and starts the RAW document; on failure nothing is left open.
bool startJob(RawSpooler& spooler, const std::string& printerName, std::string& errorText)
{
    if (!spooler.open(printerName)) {
        errorText = "EscPos: OpenPrinter failed " + errOf(spooler);
        return false;
    }
    if (!spooler.startDoc(kDocumentName)) {
        errorText = "EscPos: StartDocPrinter failed " + errOf(spooler);
        spooler.close();
        return false;
    }
    return true;
}

} // namespace

bool SendRawJob(RawSpooler& spooler, const std::string& printerName, const std::vector<std::uint8_t>& bytes,
                std::string& errorText)
{
    if (!startJob(spooler, printerName, errorText)) {
        return false;
    }
    if (!writeAll(spooler, bytes.data(), bytes.size())) {
        errorText = "EscPos: WriteBytes failed " + errOf(spooler);
        spooler.endDoc();
        spooler.close();
        return false;
    }
    return finish(spooler, errorText);
}

bool RasterPrintEscPos(RawSpooler& spooler, const std::string& printerName, const std::uint8_t* bgra, int widthPx,
                       int heightPx, std::string& errorText, const EscPosOptions& options)
{
    // GS v 0 cannot describe a longer row; sending a truncated size would print
    // garbage and report success, so refuse before any job exists.
    if (EscPosBytesPerRow(widthPx) > kEscPosMaxBytesPerRow) {
        errorText = "EscPos: image too wide for GS v 0 (" + std::to_string(widthPx) + " px)";
        return false;
    }
    if (!startJob(spooler, printerName, errorText)) {
        return false;
    }
    const std::vector<std::uint8_t> prologue = EscPosPrologue(options);
    if (!writeAll(spooler, prologue.data(), prologue.size())) {
        errorText = "EscPos: write ESC@ failed";
        spooler.endDoc();
        spooler.close();
        return false;
    }
    const bool star = options.raster == EscPosRaster::escstar;
    const int step = star ? kEscStarBandRows : kEscPosMaxBandRows;
    for (int start = 0; start < heightPx; start += step) {
        const std::vector<std::uint8_t> band =
            star ? BuildEscStarBand(bgra, widthPx, heightPx, start) : BuildEscPosBand(bgra, widthPx, heightPx, start);
        if (!writeAll(spooler, band.data(), band.size())) {
            // Bands already written stay in the job; ending it (not deleting it)
            // still sends them, but no cut follows.
            errorText = "EscPos: WriteBytes raster chunk failed " + errOf(spooler);
            spooler.endDoc();
            spooler.close();
            return false;
        }
    }
    const std::vector<std::uint8_t> epilogue = EscPosEpilogue(options);
    if (!epilogue.empty()) {
        std::size_t ignored = 0;
        spooler.write(epilogue.data(), epilogue.size(), ignored);
    }
    return finish(spooler, errorText);
}

} // namespace korvel::printer
