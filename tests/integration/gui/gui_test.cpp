// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/missing_tool.h"
#include "tests/support/xvfb.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using korvel::test::Xvfb;

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config.isValid());
        if (!xvfb.start()) {
            KORVEL_SKIP_WITHOUT_TOOL() << "Xvfb is not available (scripts/install-deps installs it)";
        }
    }

    void TearDown() override
    {
        for (QProcess* p : {&first, &second, &third, &tray}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000)) {
                    p->kill();
                    p->waitForFinished(5000);
                }
            }
        }
    }

    void launch(QProcess& process, const QStringList& arguments = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), xvfb.display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), config.path());
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(KORVEL_PRINT_EXE), arguments);
    }

    // Waits until the process has written the line; keeps everything it wrote.
    bool waitForLine(QProcess& process, QByteArray& output, const QByteArray& line, int timeoutMs = 30000)
    {
        return QTest::qWaitFor(
                   [&] {
                       output += process.readAll();
                       return output.contains(line) || process.state() == QProcess::NotRunning;
                   },
                   timeoutMs) &&
               output.contains(line);
    }

    QTemporaryDir config;
    Xvfb xvfb;
    // A tray host on the private display; false when none is installed.
    bool startTray()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("trayer"));
        if (program.isEmpty()) {
            return false;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), xvfb.display());
        tray.setProcessEnvironment(env);
        tray.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tray.start(program, {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                             QStringLiteral("right")});
        return tray.waitForStarted(5000);
    }

    QProcess first;
    QProcess second;
    QProcess third;
    QProcess tray;
};

TEST_F(GuiTest, ReachesTheHomeScreenAndASecondStartHandsOver)
{
    launch(first);
    QByteArray output;
    ASSERT_TRUE(waitForLine(first, output, "[Window] Shown: Korvel Print 1280x720")) << output.constData();
    ASSERT_TRUE(waitForLine(first, output, "[HomeScreen] Ready")) << output.constData();
    // Nobody is logged in: the home screen asks for a login and the port stays closed.
    EXPECT_TRUE(output.contains("Not logged in. Open Settings and login to start the service.")) << output.constData();

    launch(second);
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAll().contains("already running")) << "second copy did not hand over";
    EXPECT_TRUE(waitForLine(first, output, "[Window] Brought to the front by a second start")) << output.constData();
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(GuiTest, AStartAtLoginStaysInTheTrayAndLeavesARunningCopyAlone)
{
    const bool withTray = startTray();
    launch(first, {QStringLiteral("--hidden")});
    QByteArray output;
    // The service starts although no frame is ever drawn.
    ASSERT_TRUE(waitForLine(first, output, "[HomeScreen] Ready")) << output.constData();
    EXPECT_TRUE(output.contains(withTray ? "[Window] Started hidden in the tray"
                                         : "[Window] Started minimised: no system tray"))
        << output.constData();
    EXPECT_FALSE(output.contains("[Window] Shown")) << output.constData();

    // The next login's start finds it running and ends without bringing it up.
    launch(second, {QStringLiteral("--hidden")});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAll().contains("left it as it is"));
    QTest::qWait(500);
    output += first.readAll();
    EXPECT_FALSE(output.contains("Brought to the front")) << output.constData();
    EXPECT_EQ(first.state(), QProcess::Running);

    // Started by hand, it comes to the front.
    launch(third);
    ASSERT_TRUE(third.waitForFinished(30000));
    EXPECT_TRUE(waitForLine(first, output, "[Window] Brought to the front by a second start")) << output.constData();
}

} // namespace
