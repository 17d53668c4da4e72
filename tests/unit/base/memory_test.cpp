// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/memory.h"

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvel {
namespace {

TEST(Memory, APrivateProcessWritesNoCoreFile)
{
    // In a child: the switch cannot be turned back for the test program itself.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool before = prctl(PR_GET_DUMPABLE) == 1;
        keepMemoryPrivate();
        _exit(before && prctl(PR_GET_DUMPABLE) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
} // namespace korvel
