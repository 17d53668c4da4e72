// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "fake_spooler_job.h"
#include "printer/printer_system.h"

#include <functional>
#include <string>
#include <vector>

namespace korvel::printer::test {

// Scripted outcomes for both print paths; records what reached them.
class FakePrinterSystem final : public PrinterSystem {
public:
    // Every listPrinters call returns this unchanged.
    PrinterListResult list{true, {}, {}};
    bool driverOk = true;
    bool driverSwitch = false;
    std::string driverError;
    bool escPosOk = true;
    std::string escPosError;
    std::function<void()> onPrint; // runs inside printDriverPage
    int jobId = 0;                 // what a successful print reports as its job
    // watchJob wraps this shared job, so a test can still read its counts after the follower has
    // dropped the wrapper.
    std::shared_ptr<FakeSpoolerJob> job = std::make_shared<FakeSpoolerJob>();
    PrinterState state;
    int watchedJob = 0;

    // The order of calls across list, driver, escpos, raw and watch. printerState is not recorded
    // here.
    std::vector<std::string> calls;
    std::string printerName;
    // Only the caller's pointer is kept, not the bytes it points to.
    const std::uint8_t* pixels = nullptr;
    int width = 0, height = 0, dpi = 0;
    // The errorText printEscPos was handed on entry, kept before a failure overwrites it.
    std::string errorSeenByEscPos;
    EscPosOptions escPosOptions;
    std::vector<std::vector<std::uint8_t>> rawJobs;
    bool rawOk = true;

    PrinterListResult listPrinters() override
    {
        calls.push_back("list");
        return list;
    }
    bool printDriverPage(const std::string& name, const std::uint8_t* bgra, int w, int h, int d, bool& switchToEscPos,
                         std::string& errorText, int& spooledJob) override
    {
        // The job id is reported only on success, and 0 on failure. It is set before onPrint runs.
        spooledJob = driverOk ? jobId : 0;
        calls.push_back("driver");
        printerName = name, pixels = bgra, width = w, height = h, dpi = d;
        // The hook runs after the arguments are recorded but before switchToEscPos and errorText
        // are set.
        if (onPrint) {
            onPrint();
        }
        switchToEscPos = driverSwitch;
        errorText = driverError;
        return driverOk;
    }
    bool printEscPos(const std::string& name, const std::uint8_t* bgra, int w, int h, const EscPosOptions& options,
                     std::string& errorText, int& spooledJob) override
    {
        escPosOptions = options;
        spooledJob = escPosOk ? jobId : 0;
        calls.push_back("escpos");
        printerName = name, pixels = bgra, width = w, height = h;
        // On success errorText is left exactly as it came in.
        errorSeenByEscPos = errorText;
        if (!escPosOk) {
            errorText = escPosError;
        }
        return escPosOk;
    }
    bool printRaw(const std::string&, const std::vector<std::uint8_t>& bytes, std::string& errorText) override
    {
        calls.push_back("raw");
        // Each job's bytes are copied, including jobs that fail.
        rawJobs.push_back(bytes);
        if (!rawOk) {
            errorText = "refused";
        }
        return rawOk;
    }
    // Each call hands out a new wrapper around the same shared job.
    std::unique_ptr<SpoolerJob> watchJob(const std::string&, int id) override
    {
        calls.push_back("watch");
        watchedJob = id;
        return std::make_unique<SharedSpoolerJob>(job);
    }
    PrinterState printerState(const std::string&) override { return state; }
};

} // namespace korvel::printer::test
