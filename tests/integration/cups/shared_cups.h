// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/fixtures/cups/private_cups.h"
#include "tests/support/missing_tool.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel::test {

// One private spooler per test process, with a raw capture queue "capture", a
// disabled one "disabled" and a rejecting one "rejecting". Null (with why) when it
// could not start; unavailable says the machine lacks the programs altogether.
PrivateCups* SharedCups(std::string& why, bool& unavailable);

// Test fixture: skips where the spooler is not installed, fails where it is but
// does not start.
class CupsTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        bool unavailable = false;
        cups = SharedCups(why, unavailable);
        if (unavailable) {
            KORVEL_SKIP_WITHOUT_TOOL() << why;
        }
        ASSERT_NE(cups, nullptr) << why;
    }

    PrivateCups* cups = nullptr;
};

} // namespace korvel::test
