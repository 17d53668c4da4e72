// SPDX-License-Identifier: GPL-3.0-or-later
#include "shared_cups.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace korvel::test {

namespace {

// One spooler for the whole process, created on the first SharedCups call.
std::unique_ptr<PrivateCups> cups;
// Once start-up has failed, the reason is kept, so later tests fail with it instead of retrying.
std::string failure;

class CupsEnvironment final : public testing::Environment {
public:
    // Stops the spooler after all tests have run.
    void TearDown() override { cups.reset(); }
};

// Registered during static initialisation, before gtest runs any test.
[[maybe_unused]] testing::Environment* const environment = testing::AddGlobalTestEnvironment(new CupsEnvironment);

} // namespace

PrivateCups* SharedCups(std::string& why, bool& unavailable)
{
    // Recomputed on every call, so tests still skip when the programs are missing.
    unavailable = !PrivateCups::unavailableReason().empty();
    if (!cups && failure.empty()) {
        failure = PrivateCups::unavailableReason();
        if (failure.empty()) {
            try {
                cups = std::make_unique<PrivateCups>();
                cups->addCaptureQueue("capture");
                cups->addCaptureQueue("disabled", false);
                cups->addCaptureQueue("rejecting");
                // Makes "rejecting" refuse new jobs while staying enabled.
                const ProcessResult r = RunProcess({"cupsreject", "rejecting"});
                if (r.exitCode != 0) {
                    throw std::runtime_error("cupsreject failed: " + r.output);
                }
            } catch (const std::exception& e) {
                // A spooler that failed partway is dropped, so null is returned together with the
                // reason.
                cups.reset();
                failure = e.what();
            }
        }
    }
    why = failure;
    return cups.get();
}

} // namespace korvel::test
