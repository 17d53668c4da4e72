// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A RAW print job as the ESC/POS path needs it: the Windows spooler (OpenPrinterW,
// StartDocPrinterW, WritePrinter, ...) and CUPS (cupsCreateJob, cupsStartDocument,
// ...) both fit behind it, and tests inject failures through it.

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvel::printer {

class RawSpooler {
public:
    virtual ~RawSpooler() = default;

    // Opens the named printer for RAW data.
    virtual bool open(const std::string& printerName) = 0;
    // Starts a RAW job with the given document name; false when no job was made.
    virtual bool startDoc(const std::string& docName) = 0;
    // One write; written receives what the spooler reports as taken.
    virtual bool write(const std::uint8_t* data, std::size_t size, std::size_t& written) = 0;
    // Ends the job. False when the spooler refused the finished document; the job is then
    // taken back, so nothing is left held in the queue.
    virtual bool endDoc() = 0;
    virtual void close() = 0;

    // The platform's error number for the last failing call, read right after it.
    virtual unsigned long lastError() const = 0;
    // Words for that error where the platform has them (CUPS); empty on Windows,
    // whose messages carry only the number.
    virtual std::string lastErrorText() const { return {}; }
};

// "(err=N)" plus, where the platform names its errors, ": text".
std::string ErrSuffix(unsigned long number, const std::string& text);

} // namespace korvel::printer
