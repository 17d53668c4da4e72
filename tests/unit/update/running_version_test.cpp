// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/update/running_version.h"

#include "korvel/version.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

// Each case feeds splitProductVersion a product string, and the text before "+" becomes the
// version. The build number falls back to 1 when the part after "+" is missing, empty or not plain
// decimal digits, so a sign or trailing letters are rejected. Leading zeros are accepted: "0012"
// gives 12.
TEST(RunningVersion, SplitsProductVersionAtPlus)
{
    struct Case {
        const char* productVersion;
        const char* version;
        int buildNumber;
    };
    const Case cases[] = {
        {"1.0.0+1", "1.0.0", 1},   {"1.2.3+42", "1.2.3", 42},   {"1.0.0", "1.0.0", 1}, // no "+" part
        {"1.0.0+", "1.0.0", 1},                                                        // empty build number
        {"1.0.0+abc", "1.0.0", 1},                                                     // not a number
        {"1.0.0+-3", "1.0.0", 1},                                                      // not a plain decimal
        {"1.0.0+7x", "1.0.0", 1},  {"2.0.0+0012", "2.0.0", 12},
    };
    for (const Case& c : cases) {
        const RunningVersion running = splitProductVersion(QString::fromUtf8(c.productVersion));
        // Streaming the input string into each expectation names the failing case in the test
        // output.
        EXPECT_EQ(running.version, QString::fromUtf8(c.version)) << c.productVersion;
        EXPECT_EQ(running.buildNumber, c.buildNumber) << c.productVersion;
    }
}

// runningVersion must report the build's compiled-in kVersion and kBuildNumber constants
// unchanged, with no string splitting of its own visible here.
TEST(RunningVersion, ComesFromTheBuildsVersionSetting)
{
    const RunningVersion running = runningVersion();
    EXPECT_EQ(running.version, QString::fromUtf8(kVersion));
    EXPECT_EQ(running.buildNumber, kBuildNumber);
}

} // namespace
} // namespace korvel
