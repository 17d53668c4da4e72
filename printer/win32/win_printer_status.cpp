// SPDX-License-Identifier: GPL-3.0-or-later
#include "printer/printer_status.h"

#include "win_strings.h"

#include <windows.h>
#include <winspool.h>

#include <vector>

namespace korvel::printer {

PrinterStatus QueryPrinterStatus(const std::string& printerName)
{
    // The default holds Unknown with no reasons. It is returned when the printer cannot be opened
    // or read.
    PrinterStatus status;
    std::wstring name = Utf8ToWide(printerName);
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr)) {
        return status;
    }
    DWORD needed = 0;
    // This first call, with no buffer, only reports the size needed, so its failure is expected
    // and ignored.
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    // needed == 0 would leave an empty buffer, so the second call is made only for a real size.
    const bool ok = needed > 0 && GetPrinterW(printer, 2, buffer.data(), needed, &needed);
    // The handle is closed before the data is read. The data is in buffer and does not need the
    // handle.
    ClosePrinter(printer);
    if (!ok) {
        return status;
    }
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    const DWORD bits = info->Status;
    // The spooler's status bits, named as IPP names the same conditions.
    const struct {
        DWORD bit;
        const char* reason;
    } reasons[] = {
        {PRINTER_STATUS_PAUSED, "paused"},
        {PRINTER_STATUS_OFFLINE, "offline-report"},
        {PRINTER_STATUS_NOT_AVAILABLE, "offline-report"},
        {PRINTER_STATUS_PAPER_OUT, "media-empty-error"},
        {PRINTER_STATUS_PAPER_JAM, "media-jam-error"},
        {PRINTER_STATUS_PAPER_PROBLEM, "media-needed-error"},
        {PRINTER_STATUS_DOOR_OPEN, "door-open-error"},
        {PRINTER_STATUS_TONER_LOW, "toner-low-warning"},
        {PRINTER_STATUS_NO_TONER, "toner-empty-error"},
        {PRINTER_STATUS_OUTPUT_BIN_FULL, "output-area-full-error"},
        {PRINTER_STATUS_USER_INTERVENTION, "other-error"},
        {PRINTER_STATUS_ERROR, "other-error"},
    };
    for (const auto& r : reasons) {
        // Only neighbouring table entries share a keyword (OFFLINE with NOT_AVAILABLE,
        // USER_INTERVENTION with ERROR), so checking back() is enough. With both offline bits set,
        // "offline-report" appears once.
        if ((bits & r.bit) != 0 && (status.reasons.empty() || status.reasons.back() != r.reason)) {
            status.reasons.emplace_back(r.reason);
        }
    }
    const bool workOffline = (info->Attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) != 0;
    // The work-offline attribute adds "offline-report" only when no status bit already added it.
    if (workOffline && (bits & (PRINTER_STATUS_OFFLINE | PRINTER_STATUS_NOT_AVAILABLE)) == 0) {
        status.reasons.emplace_back("offline-report");
    }
    const DWORD blocking = PRINTER_STATUS_PAPER_OUT | PRINTER_STATUS_PAPER_JAM | PRINTER_STATUS_PAPER_PROBLEM |
                           PRINTER_STATUS_DOOR_OPEN | PRINTER_STATUS_NO_TONER | PRINTER_STATUS_OUTPUT_BIN_FULL |
                           PRINTER_STATUS_USER_INTERVENTION | PRINTER_STATUS_ERROR;
    // Stopped outranks Offline, and Offline outranks Printing. So PAPER_OUT together with PRINTING
    // gives Stopped. TONER_LOW is not blocking and leaves the printer Ready or Printing.
    if ((bits & (PRINTER_STATUS_PAUSED | PRINTER_STATUS_PENDING_DELETION)) != 0 || (bits & blocking) != 0) {
        status.activity = PrinterActivity::Stopped;
    } else if (workOffline || (bits & (PRINTER_STATUS_OFFLINE | PRINTER_STATUS_NOT_AVAILABLE)) != 0) {
        status.activity = PrinterActivity::Offline;
    } else if ((bits & (PRINTER_STATUS_PRINTING | PRINTER_STATUS_PROCESSING | PRINTER_STATUS_BUSY)) != 0) {
        status.activity = PrinterActivity::Printing;
    } else {
        status.activity = PrinterActivity::Ready;
    }
    return status;
}

} // namespace korvel::printer
