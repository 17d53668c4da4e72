// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace korvel::test {

// Set in CI, where scripts/install-deps has installed every tool the suites use: a suite that
// skipped there for want of one would pass without having tested anything.
inline bool allToolsRequired()
{
    return qgetenv("KORVEL_REQUIRE_ALL_TOOLS") == "1";
}

} // namespace korvel::test

// Like GTEST_SKIP(), for a test that cannot run without a tool scripts/install-deps provides
// (a compiler, wine, node, cupsd, Xvfb, chromium); it fails instead when allToolsRequired().
// The reason is streamed in: KORVEL_SKIP_WITHOUT_TOOL() << "wine is not installed";
#define KORVEL_SKIP_WITHOUT_TOOL()                                                                                     \
    return ::testing::internal::AssertHelper(                                                                          \
               ::korvel::test::allToolsRequired() ? ::testing::TestPartResult::kFatalFailure                           \
                                                  : ::testing::TestPartResult::kSkip,                                  \
               __FILE__, __LINE__, "a tool that scripts/install-deps provides is missing") = ::testing::Message()
