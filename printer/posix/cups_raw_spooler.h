// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A RAW job through CUPS: the destination is looked up on open, the job is created
// and its one document started on startDoc, each write streams into that document.

#include "printer/raw_spooler.h"

#include <string>

namespace korvel::printer {

class CupsRawSpooler final : public RawSpooler {
public:
    CupsRawSpooler() = default;
    // A queue looked up a moment ago for the same print: open takes it without asking the
    // spooler again when asked for that printer.
    CupsRawSpooler(std::string requestedName, std::string resolvedQueue);
    ~CupsRawSpooler() override;

    bool open(const std::string& printerName) override;
    bool startDoc(const std::string& docName) override;
    bool write(const std::uint8_t* data, std::size_t size, std::size_t& written) override;
    bool endDoc() override;
    void close() override;
    unsigned long lastError() const override { return lastError_; }
    std::string lastErrorText() const override { return lastErrorText_; }
    // The job whose document the last endDoc finished, 0 when none was.
    int handedOverJob() const { return handedOverJob_; }

private:
    void takeCupsError();

    std::string requestedName_;
    std::string resolvedQueue_;
    std::string printerName_;
    int jobId_ = 0;
    int handedOverJob_ = 0;
    bool documentOpen_ = false;
    unsigned long lastError_ = 0;
    std::string lastErrorText_;
};

} // namespace korvel::printer
