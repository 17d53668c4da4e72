// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/log.h"
#include "app/services/token_vault.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

using test::run;

TEST(RealSecretService, TheTokenOutlivesTheProcessOutsideTheSettingsFile)
{
    const auto vault = createPlatformTokenVault();
    const QString stored = run(vault->protect(QStringLiteral("keyring-secret-42")));
    EXPECT_TRUE(TokenVault::isProtected(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("keyring-secret-42")));

    // A new vault has nothing in memory: the token can only come from the keyring.
    const auto later = createPlatformTokenVault();
    EXPECT_EQ(run(later->reveal(stored)), QStringLiteral("keyring-secret-42"));

    run(later->erase());
    const auto afterLogout = createPlatformTokenVault();
    EXPECT_EQ(run(afterLogout->reveal(stored)), QString());
}

TEST(RealSecretService, ALogoutByAnotherProcessIsSeen)
{
    const auto window = createPlatformTokenVault();
    const auto background = createPlatformTokenVault();
    const QString stored = run(window->protect(QStringLiteral("shared-token")));
    EXPECT_EQ(run(background->reveal(stored)), QStringLiteral("shared-token"));
    run(window->erase());
    EXPECT_EQ(run(background->reveal(stored)), QString());
    run(window->protect(QStringLiteral("next-login")));
    EXPECT_EQ(run(background->reveal(stored)), QStringLiteral("next-login"));
}

TEST(RealSecretService, AClearTextValueIsReturnedAsItIs)
{
    const auto vault = createPlatformTokenVault();
    EXPECT_EQ(run(vault->reveal(QStringLiteral("legacy"))), QStringLiteral("legacy"));
}

void collect(const QString& line, void* context)
{
    static_cast<QStringList*>(context)->append(line);
}

TEST(NoSecretService, TheTokenIsKeptForThisRunOnlyWithOneWarning)
{
    QStringList lines;
    setLogSink(&collect, &lines);
    const auto vault = createPlatformTokenVault();
    const QString stored = run(vault->protect(QStringLiteral("run-only")));
    run(vault->protect(QStringLiteral("run-only-2")));
    setLogSink(nullptr, nullptr);

    EXPECT_TRUE(TokenVault::isProtected(stored));
    EXPECT_EQ(run(vault->reveal(stored)), QStringLiteral("run-only-2"));
    EXPECT_EQ(run(createPlatformTokenVault()->reveal(stored)), QString());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("[Settings] No Secret Service")));
}

} // namespace
} // namespace korvel
