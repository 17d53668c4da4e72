// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/missing_tool.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

TEST(RunKeyUnderWine, TheRunValueIsSetAndClearedAndTaskManagersSwitchIsHonoured)
{
    // The probe path comes from a build macro. It is empty or absent when the Windows cross-build
    // was not made, and then the test is skipped instead of failing.
    if (QString::fromUtf8(KORVEL_RUN_KEY_PROBE).isEmpty() || !QFileInfo::exists(QStringLiteral(KORVEL_RUN_KEY_PROBE))) {
        KORVEL_SKIP_WITHOUT_TOOL() << "mingw-w64 is not installed (scripts/install-deps installs it)";
    }
    QProcess wine;
    wine.setProcessChannelMode(QProcess::SeparateChannels);
    // The runner gets the wine prefix and the probe executable as its two arguments.
    wine.start(QStringLiteral(KORVEL_WINE_RUNNER),
               {QStringLiteral(KORVEL_WINE_PREFIX), QStringLiteral(KORVEL_RUN_KEY_PROBE)});
    // Waits up to 240000 ms, four minutes, since starting wine in a fresh prefix can be slow.
    ASSERT_TRUE(wine.waitForFinished(240000));
    const QByteArray output = wine.readAllStandardOutput();
    // The code treats exit code 77 from the runner as a missing tool and uses the runner's stdout
    // as the skip reason.
    if (wine.exitCode() == 77) {
        KORVEL_SKIP_WITHOUT_TOOL() << output.constData();
    }
    ASSERT_EQ(wine.exitCode(), 0) << output.constData() << wine.readAllStandardError().constData();
    // The probe prints this `run=` text after every step where the Run value is set.
    const QByteArray run = "run=\"C:\\Program Files\\Korvel Print\\korvel-print.exe\" --hidden";
    // The "on again" line carries no `approval=` field even though the probe set approval 3 just
    // before it. `setRunValue` must therefore clear Task Manager's switch. The "empty" line shows
    // that an empty command counts as off.
    const QByteArray expected = "start: ok off run=none\n"
                                "on: ok on " +
                                run +
                                "\n"
                                "task manager off: ok off " +
                                run +
                                " approval=3\n"
                                "task manager on: ok on " +
                                run +
                                " approval=2\n"
                                "on again: ok on " +
                                run +
                                "\n"
                                "off: ok off run=none\n"
                                "off again: ok off run=none\n"
                                "empty: ok off run=\n";
    // Output from the Windows probe may use `\r\n` line ends. Normalising them makes the byte
    // comparison independent of that.
    EXPECT_EQ(QByteArray(output).replace("\r\n", "\n"), expected);
}

} // namespace
