// SPDX-License-Identifier: GPL-3.0-or-later
#include "cups_driver_page.h"

#include "cups_queue.h"
#include "printer/gdi_page_plan.h"
#include "printer/raster_print_escpos.h"
#include "printer/raw_spooler.h"

#include <cups/raster.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace korvel::printer {

namespace {

struct DestDeleter {
    void operator()(cups_dest_t* d) const { cupsFreeDests(1, d); }
};
struct InfoDeleter {
    void operator()(cups_dinfo_t* i) const { cupsFreeDestInfo(i); }
};

std::string failure(const char* step, const CupsError& e)
{
    return std::string(step) + " failed " + ErrSuffix(e.number, e.text);
}

// The longest page the queue's custom size range allows, in hundredths of a mm;
// 0 when it has no custom range.
int longestCustomLength(cups_dest_t* dest, cups_dinfo_t* info)
{
    ipp_attribute_t* sizes = cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, "media-size");
    int longest = 0;
    const int count = sizes ? ippGetCount(sizes) : 0;
    for (int i = 0; i < count; ++i) {
        ipp_t* size = ippGetCollection(sizes, i);
        ipp_attribute_t* y = size ? ippFindAttribute(size, "y-dimension", IPP_TAG_RANGE) : nullptr;
        if (y != nullptr) {
            int upper = 0;
            ippGetRange(y, 0, &upper);
            longest = std::max(longest, upper);
        }
    }
    return longest;
}

// A queue in front of an IPP printer (driverless, IPP over USB) hands a raw document to a printer
// that takes only its page formats: the printer refuses it ("Unable to add document to print
// job"), CUPS still calls the job completed, and the job the printer made for it stays held in
// front of every later receipt. Such a queue never gets the ESC/POS job.
bool takesNoRaw(cups_dest_t* dest)
{
    const char* uri = cupsGetOption("device-uri", dest->num_options, dest->options);
    if (uri == nullptr) {
        return false;
    }
    const std::string device = uri;
    for (const char* scheme : {"ipp://", "ipps://", "ippusb://", "implicitclass://"}) {
        if (device.rfind(scheme, 0) == 0) {
            return true;
        }
    }
    return device.rfind("dnssd://", 0) == 0 && device.find("._ipp") != std::string::npos;
}

bool supports(cups_dest_t* dest, cups_dinfo_t* info, const char* option, const char* value)
{
    return cupsCheckDestSupported(CUPS_HTTP_DEFAULT, dest, info, option, value) != 0;
}

ssize_t writeToRequest(void*, unsigned char* buffer, size_t length)
{
    return cupsWriteRequestData(CUPS_HTTP_DEFAULT, reinterpret_cast<const char*>(buffer), length) ==
                   HTTP_STATUS_CONTINUE
               ? static_cast<ssize_t>(length)
               : -1;
}

void convertRow(const std::uint8_t* bgra, int widthPx, bool oneBit, std::vector<std::uint8_t>& row)
{
    std::fill(row.begin(), row.end(), 0);
    for (int x = 0; x < widthPx; ++x) {
        const std::uint8_t* p = bgra + static_cast<std::size_t>(x) * 4;
        const unsigned grey = (unsigned{p[0]} + unsigned{p[1]} + unsigned{p[2]}) / 3;
        if (!oneBit) {
            row[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(grey);
        } else if (grey < 180) {
            // black_1: a set bit is a printed dot, the same threshold as ESC/POS.
            row[static_cast<std::size_t>(x) / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
        }
    }
}

} // namespace

bool CupsPrintDriverPage(const std::string& printerName, const std::uint8_t* bgra, int widthPx, int heightPx, int dpi,
                         bool& switchToEscPos, std::string& errorText, int& jobId, std::string& resolvedQueue)
{
    switchToEscPos = false;
    resolvedQueue.clear();
    jobId = 0;
    CupsError error;
    const std::unique_ptr<cups_dest_t, DestDeleter> dest(OpenCupsQueue(printerName, error));
    if (!dest) {
        errorText = failure("OpenPrinter", error);
        return false;
    }
    // A raw queue claims every format, yet hands the bytes to the printer unchanged; known from
    // the queue's own attributes, it costs no further request.
    const char* model = cupsGetOption("printer-make-and-model", dest->num_options, dest->options);
    const bool raw = model != nullptr && std::strcmp(model, "Local Raw Printer") == 0;
    std::unique_ptr<cups_dinfo_t, InfoDeleter> info;
    if (!raw) {
        info.reset(cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest.get()));
        if (!info) {
            errorText = failure("cupsCopyDestInfo", LastCupsError());
            return false;
        }
    }
    if (raw || !supports(dest.get(), info.get(), "document-format", "image/pwg-raster")) {
        switchToEscPos = true;
        resolvedQueue = dest->name;
        errorText = "CUPS queue takes no image/pwg-raster: switching to ESC/POS raster";
        return false;
    }
    const int widthHundredths = MulDiv(widthPx, 2540, dpi);
    const int lengthHundredths = MulDiv(heightPx, 2540, dpi);
    const int longest = longestCustomLength(dest.get(), info.get());
    if (longest < lengthHundredths) {
        const std::string tooLong = "CUPS media length(" + std::to_string(longest) + ") < image length(" +
                                    std::to_string(lengthHundredths) + ")";
        if (takesNoRaw(dest.get())) {
            errorText = "The receipt is " + std::to_string(lengthHundredths / 100) +
                        " mm long and the printer's longest page " + std::to_string(longest / 100) +
                        " mm; it takes no ESC/POS to print it otherwise (" + tooLong + ")";
            return false;
        }
        switchToEscPos = true;
        resolvedQueue = dest->name;
        errorText = tooLong + ": switching to ESC/POS raster";
        return false;
    }

    const bool oneBit = !supports(dest.get(), info.get(), "pwg-raster-document-type", "sgray_8") &&
                        supports(dest.get(), info.get(), "pwg-raster-document-type", "black_1");
    char sizeName[64] = {};
    pwgFormatSizeName(sizeName, sizeof sizeName, "custom", nullptr, widthHundredths, lengthHundredths, nullptr);
    pwg_media_t media{};
    media.pwg = sizeName;
    media.width = widthHundredths;
    media.length = lengthHundredths;
    cups_page_header2_t header;
    if (!cupsRasterInitPWGHeader(&header, &media, oneBit ? "black_1" : "sgray_8", dpi, dpi, "one-sided", nullptr)) {
        errorText = std::string("cupsRasterInitPWGHeader failed: ") + cupsRasterErrorString();
        return false;
    }
    // The page is exactly the image: rounding through hundredths of a millimetre
    // must not add or lose a row or column.
    header.cupsWidth = static_cast<unsigned>(widthPx);
    header.cupsHeight = static_cast<unsigned>(heightPx);
    header.cupsBytesPerLine = oneBit ? (header.cupsWidth + 7) / 8 : header.cupsWidth;

    const char* queue = dest->name;
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, queue, kDocumentName, 0, nullptr);
    if (job == 0) {
        errorText = failure("cupsCreateJob", LastCupsError());
        return false;
    }
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue, job, kDocumentName, "image/pwg-raster", 1) !=
        HTTP_STATUS_CONTINUE) {
        errorText = failure("cupsStartDocument", LastCupsError());
        cupsCancelJob2(CUPS_HTTP_DEFAULT, queue, job, 0);
        return false;
    }
    cups_raster_t* raster = cupsRasterOpenIO(writeToRequest, nullptr, CUPS_RASTER_WRITE_PWG);
    bool written = raster != nullptr && cupsRasterWriteHeader2(raster, &header) != 0;
    std::vector<std::uint8_t> row(header.cupsBytesPerLine);
    const std::size_t rowBytes = static_cast<std::size_t>(widthPx) * 4;
    for (int y = 0; written && y < heightPx; ++y) {
        convertRow(bgra + static_cast<std::size_t>(y) * rowBytes, widthPx, oneBit, row);
        written = cupsRasterWritePixels(raster, row.data(), header.cupsBytesPerLine) == header.cupsBytesPerLine;
    }
    if (raster != nullptr) {
        cupsRasterClose(raster);
    }
    const CupsError writeError = LastCupsError();
    const ipp_status_t finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, queue);
    if (!written) {
        errorText = failure("Writing the PWG raster", writeError);
        cupsCancelJob2(CUPS_HTTP_DEFAULT, queue, job, 0);
        return false;
    }
    if (finished > IPP_STATUS_OK_EVENTS_COMPLETE) {
        errorText = failure("cupsFinishDocument", LastCupsError());
        return false;
    }
    jobId = job;
    return true;
}

} // namespace korvel::printer
