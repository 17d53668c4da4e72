// SPDX-License-Identifier: GPL-3.0-or-later
#include "win_raw_spooler.h"

#include "win_strings.h"

#include <winspool.h>

namespace korvel::printer {

WinRawSpooler::~WinRawSpooler()
{
    // close ends a started document before releasing the handle, so a job abandoned after writes
    // is either ended or deleted from the queue.
    close();
}

bool WinRawSpooler::open(const std::string& printerName)
{
    std::wstring name = Utf8ToWide(printerName);
    // PRINTER_DEFAULTSW takes a non-const wide pointer, so the datatype lives in a writable array
    // rather than a string literal.
    wchar_t rawType[] = L"RAW";
    PRINTER_DEFAULTSW defaults{};
    defaults.pDatatype = rawType;
    defaults.pDevMode = nullptr;
    defaults.DesiredAccess = PRINTER_ACCESS_USE;
    if (!OpenPrinterW(name.data(), &printer_, &defaults)) {
        lastError_ = GetLastError();
        printer_ = nullptr;
        return false;
    }
    return true;
}

bool WinRawSpooler::startDoc(const std::string& docName)
{
    std::wstring name = Utf8ToWide(docName);
    wchar_t rawType[] = L"RAW";
    DOC_INFO_1W info{};
    info.pDocName = name.data();
    info.pOutputFile = nullptr;
    info.pDatatype = rawType;
    // This needs a handle from a successful open. A jobId_ of 0 means StartDocPrinterW failed, and
    // lastError_ keeps the reason.
    jobId_ = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&info));
    if (jobId_ == 0) {
        lastError_ = GetLastError();
        return false;
    }
    docStarted_ = true;
    return true;
}

bool WinRawSpooler::write(const std::uint8_t* data, std::size_t size, std::size_t& written)
{
    DWORD done = 0;
    // The size is narrowed to DWORD. Even when the call succeeds, written may be less than size,
    // so callers must check it.
    const BOOL ok = WritePrinter(printer_, const_cast<std::uint8_t*>(data), static_cast<DWORD>(size), &done);
    if (!ok) {
        lastError_ = GetLastError();
    }
    written = done;
    return ok != FALSE;
}

bool WinRawSpooler::endDoc()
{
    bool ended = true;
    if (docStarted_) {
        // The flag is cleared before ending, so a failed end is not tried again by close or the
        // destructor.
        docStarted_ = false;
        if (!EndDocPrinter(printer_)) {
            lastError_ = GetLastError();
            // A job the spooler would not end has nothing coming; it must not stay queued.
            SetJob(printer_, jobId_, 0, nullptr, JOB_CONTROL_DELETE);
            ended = false;
        }
    }
    return ended;
}

void WinRawSpooler::close()
{
    // The document has to be ended while the handle is still open, because ClosePrinter releases
    // that handle.
    endDoc();
    if (printer_ != nullptr) {
        ClosePrinter(printer_);
        printer_ = nullptr;
    }
}

} // namespace korvel::printer
