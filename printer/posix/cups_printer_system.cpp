// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/printer_system.h"

#include "cups_driver_page.h"
#include "cups_job.h"
#include "cups_queue.h"
#include "cups_raw_spooler.h"
#include "printer/raster_print_escpos.h"

namespace korvel::printer {

namespace {

class CupsPrinterSystem final : public PrinterSystem {
public:
    PrinterListResult listPrinters() override
    {
        PrinterListResult result;
        cups_dest_t* dests = nullptr;
        const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
        const ipp_status_t status = cupsLastError();
        // No queues at all is an answer, not a failure; a spooler that cannot be
        // reached is a failure.
        if (count == 0 && status > IPP_STATUS_OK_EVENTS_COMPLETE && status != IPP_STATUS_ERROR_NOT_FOUND) {
            result.errorText = LastCupsError().text;
            return result;
        }
        result.ok = true;
        for (int i = 0; i < count; ++i) {
            std::string name = dests[i].name;
            if (dests[i].instance != nullptr) {
                name += "/";
                name += dests[i].instance;
            }
            result.names.push_back(std::move(name));
            const char* info = cupsGetOption("printer-info", dests[i].num_options, dests[i].options);
            result.descriptions.emplace_back(info != nullptr ? info : "");
        }
        cupsFreeDests(count, dests);
        return result;
    }

    bool printDriverPage(const std::string& printerName, const std::uint8_t* bgra, int widthPx, int heightPx, int dpi,
                         bool& switchToEscPos, std::string& errorText, int& jobId) override
    {
        resolved_ = {};
        const bool printed = CupsPrintDriverPage(printerName, bgra, widthPx, heightPx, dpi, switchToEscPos, errorText,
                                                 jobId, resolved_.queue);
        resolved_.requested = printerName;
        return printed;
    }

    bool printEscPos(const std::string& printerName, const std::uint8_t* bgra, int widthPx, int heightPx,
                     const EscPosOptions& options, std::string& errorText, int& jobId) override
    {
        // The ESC/POS job follows the driver page's refusal at once: the queue that step looked
        // up serves, instead of the same requests to the spooler again.
        CupsRawSpooler spooler(resolved_.requested, resolved_.queue);
        resolved_ = {};
        const bool ok = RasterPrintEscPos(spooler, printerName, bgra, widthPx, heightPx, errorText, options);
        jobId = ok ? spooler.handedOverJob() : 0;
        return ok;
    }

    bool printRaw(const std::string& printerName, const std::vector<std::uint8_t>& bytes,
                  std::string& errorText) override
    {
        CupsRawSpooler spooler;
        return SendRawJob(spooler, printerName, bytes, errorText);
    }

    std::unique_ptr<SpoolerJob> watchJob(const std::string& printerName, int jobId) override
    {
        return std::make_unique<CupsSpoolerJob>(printerName, jobId);
    }

    PrinterState printerState(const std::string& printerName) override { return CupsPrinterState(printerName); }

private:
    struct Resolved {
        std::string requested;
        std::string queue;
    };
    // What the last driver-page attempt looked up; calls come one at a time on the printer thread.
    Resolved resolved_;
};

} // namespace

std::unique_ptr<PrinterSystem> MakeOsPrinterSystem()
{
    return std::make_unique<CupsPrinterSystem>();
}

} // namespace korvel::printer
