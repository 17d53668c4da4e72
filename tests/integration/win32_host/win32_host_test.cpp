// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/missing_tool.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

TEST(Win32Host, TitleBarFollowsAppsUseLightThemeOnlyWhenItIsADword)
{
    // An empty path or a missing file means the probe was not built. That is handled like any
    // other missing tool.
    if (QString::fromUtf8(KORVEL_TITLE_PROBE).isEmpty() || !QFileInfo::exists(QStringLiteral(KORVEL_TITLE_PROBE))) {
        KORVEL_SKIP_WITHOUT_TOOL() << "mingw-w64 is not installed (scripts/install-deps installs it)";
    }
    QProcess wine;
    wine.setProcessChannelMode(QProcess::SeparateChannels);
    wine.start(QStringLiteral(KORVEL_WINE_RUNNER),
               {QStringLiteral(KORVEL_WINE_PREFIX), QStringLiteral(KORVEL_TITLE_PROBE)});
    // Waits up to 240 seconds for wine to run the probe.
    ASSERT_TRUE(wine.waitForFinished(240000));
    const QByteArray output = wine.readAllStandardOutput();
    // The runner's exit code 77 becomes a skip, with the runner's output as the reason.
    if (wine.exitCode() == 77) {
        KORVEL_SKIP_WITHOUT_TOOL() << output.constData();
    }
    ASSERT_EQ(wine.exitCode(), 0) << output.constData() << wine.readAllStandardError().constData();
    const QByteArray expected = "missing -> none\n"
                                "dword 0 -> 0\n"
                                "dword 1 -> 1\n"
                                "dword 2 -> 2\n"
                                "string -> none\n";
    // Line ends are normalised to "\n" before comparing, because the probe's printf output may
    // carry "\r\n" under wine.
    EXPECT_EQ(QByteArray(output).replace("\r\n", "\n"), expected);
}

} // namespace
