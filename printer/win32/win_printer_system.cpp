// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/printer_system.h"

#include "printer/raster_print_escpos.h"
#include "printer/raster_print_gdi.h"
#include "win_gdi_device.h"
#include "win_raw_spooler.h"
#include "win_spooler_job.h"
#include "win_strings.h"

#include <windows.h>
#include <winspool.h>

#include <vector>

namespace korvel::printer {

namespace {

// The Windows PrinterSystem. Each print call builds a fresh WinGdiDevice or WinRawSpooler for that
// one job, so no spooler handle is kept between calls.
class WinPrinterSystem final : public PrinterSystem {
public:
    PrinterListResult listPrinters() override
    {
        PrinterListResult result;
        // LOCAL lists the printers installed on this machine, and CONNECTIONS adds the network
        // printers this user is connected to.
        const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
        DWORD needed = 0;
        DWORD count = 0;
        // The first call only reports the size; its result says nothing more.
        EnumPrintersW(flags, nullptr, 1, nullptr, 0, &needed, &count);
        // If the first call reported 0 bytes, the buffer is empty and the second call gets a null
        // buffer, so a machine with no printers can still succeed with count 0.
        std::vector<BYTE> buffer(needed, 0);
        if (!EnumPrintersW(flags, nullptr, 1, needed ? buffer.data() : nullptr, needed, &needed, &count)) {
            result.errorText = "EnumPrinters failed (err=" + std::to_string(GetLastError()) + ")";
            return result;
        }
        result.ok = true;
        // The level 1 records sit at the start of the buffer, and their name pointers point
        // further into the same buffer, so buffer must outlive this loop.
        const auto* records = reinterpret_cast<const PRINTER_INFO_1W*>(buffer.data());
        for (DWORD i = 0; i < count; ++i) {
            if (records[i].pName != nullptr) {
                result.names.push_back(WideToUtf8(records[i].pName));
            }
        }
        return result;
    }

    bool printDriverPage(const std::string& printerName, const std::uint8_t* bgra, int widthPx, int heightPx, int dpi,
                         bool& switchToEscPos, std::string& errorText, int& jobId) override
    {
        WinGdiDevice device;
        const bool ok = RasterPrintGdi(device, printerName, bgra, widthPx, heightPx, dpi, switchToEscPos, errorText);
        // The job id is taken only from a successful print; on failure it is 0, whatever the
        // device recorded.
        jobId = ok ? device.jobId() : 0;
        return ok;
    }

    bool printEscPos(const std::string& printerName, const std::uint8_t* bgra, int widthPx, int heightPx,
                     const EscPosOptions& options, std::string& errorText, int& jobId) override
    {
        WinRawSpooler spooler;
        const bool ok = RasterPrintEscPos(spooler, printerName, bgra, widthPx, heightPx, errorText, options);
        // This is the id StartDocPrinterW gave the RAW job, and it is 0 when the print failed.
        jobId = ok ? spooler.jobId() : 0;
        return ok;
    }

    bool printRaw(const std::string& printerName, const std::vector<std::uint8_t>& bytes,
                  std::string& errorText) override
    {
        WinRawSpooler spooler;
        // No job id comes back from a raw send, so such a job cannot be followed with watchJob.
        return SendRawJob(spooler, printerName, bytes, errorText);
    }

    std::unique_ptr<SpoolerJob> watchJob(const std::string& printerName, int jobId) override
    {
        // The job opens its own printer handle. If that open fails, the object is still returned,
        // and look and cancel report the failure.
        return std::make_unique<WinSpoolerJob>(printerName, jobId);
    }

    PrinterState printerState(const std::string& printerName) override
    {
        // Each call opens and closes a printer handle of its own through WinPrinterLook.
        return win::ReadPrinterState(WinPrinterLook(printerName));
    }
};

} // namespace

std::unique_ptr<PrinterSystem> MakeOsPrinterSystem()
{
    return std::make_unique<WinPrinterSystem>();
}

} // namespace korvel::printer
