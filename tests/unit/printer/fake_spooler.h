// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printer/raw_spooler.h"

#include <string>
#include <vector>

namespace korvel::printer::test {

// Records every call and the bytes written; fails the calls it is told to.
class FakeSpooler final : public RawSpooler {
public:
    // Each scripted failure sets lastError to errorNumber. Nothing resets it, so a later
    // successful call still reports the earlier value.
    bool failOpen = false;
    bool failStartDoc = false;
    bool refuseEndDoc = false; // the spooler will not take the finished document
    int failWriteNumber = -1;  // 0-based write that fails
    int shortWriteNumber = -1; // 0-based write that reports one byte less
    unsigned long errorNumber = 0;

    std::vector<std::string> calls;
    // One entry per write, including a failing or short one.
    std::vector<std::vector<std::uint8_t>> writes;
    std::string openedName;
    std::string docName;

    bool open(const std::string& printerName) override
    {
        calls.push_back("open");
        openedName = printerName;
        if (failOpen) {
            lastError_ = errorNumber;
        }
        return !failOpen;
    }
    bool startDoc(const std::string& name) override
    {
        calls.push_back("startDoc");
        docName = name;
        if (failStartDoc) {
            lastError_ = errorNumber;
        }
        return !failStartDoc;
    }
    bool write(const std::uint8_t* data, std::size_t size, std::size_t& written) override
    {
        // Counting writes before recording this one gives the 0-based number that failWriteNumber
        // and shortWriteNumber are compared against.
        const int number = static_cast<int>(writes.size());
        calls.push_back("write");
        writes.emplace_back(data, data + size);
        // The full size is reported first. Then a failing write reports 0 and returns false, and a
        // short one of 10 bytes reports 9 but still returns true.
        written = size;
        if (number == failWriteNumber) {
            lastError_ = errorNumber;
            written = 0;
            return false;
        }
        if (number == shortWriteNumber) {
            written = size - 1;
        }
        return true;
    }
    bool endDoc() override
    {
        calls.push_back("endDoc");
        if (refuseEndDoc) {
            lastError_ = errorNumber;
        }
        return !refuseEndDoc;
    }
    // close always goes into calls and cannot fail.
    void close() override { calls.push_back("close"); }
    unsigned long lastError() const override { return lastError_; }

private:
    unsigned long lastError_ = 0;
};

} // namespace korvel::printer::test
