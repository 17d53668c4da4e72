// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/missing_tool.h"
#include "tests/support/raw_http_client.h"
#include "tests/support/xvfb.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

using korvel::test::freePort;
using korvel::test::RawHttpClient;
using korvel::test::Xvfb;

// Where the program's tray icon is on the screen, read from `xwininfo -root -tree`: a window of
// the program nested in the panel of the tray host.
std::optional<QRect> trayIconIn(const QByteArray& tree)
{
    const auto indent = [](const QByteArray& line) {
        qsizetype n = 0;
        while (n < line.size() && line.at(n) == ' ') {
            ++n;
        }
        return n;
    };
    // "0x600006 "Korvel Print": ("korvel-print" "korvel-print")  22x24+0+0  +1897+1"
    static const QRegularExpression geometry(QStringLiteral(R"((\d+)x(\d+)[+-]\d+[+-]\d+\s+\+(-?\d+)\+(-?\d+))"));
    const QList<QByteArray> lines = tree.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines[i].contains("(\"panel\" \"trayer\")")) {
            continue;
        }
        const qsizetype panelIndent = indent(lines[i]);
        for (qsizetype j = i + 1; j < lines.size() && indent(lines[j]) > panelIndent; ++j) {
            if (!lines[j].contains("(\"korvel-print\" \"korvel-print\")")) {
                continue;
            }
            const QRegularExpressionMatch m = geometry.match(QString::fromLatin1(lines[j]));
            if (m.hasMatch()) {
                return QRect(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(),
                             m.captured(2).toInt());
            }
        }
    }
    return std::nullopt;
}

// How many colours an area of the picture holds, looking at every other pixel.
int coloursIn(const QImage& image, const QRect& area)
{
    QSet<QRgb> colours;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); y += 2) {
        for (int x = inside.left(); x <= inside.right(); x += 2) {
            colours.insert(image.pixel(x, y));
        }
    }
    return static_cast<int>(colours.size());
}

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
        for (QProcess* p : {&first, &second, &third, &tray, &windowManager}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000)) {
                    p->kill();
                    p->waitForFinished(5000);
                }
            }
        }
    }

    void launch(QProcess& process, const QStringList& arguments = {}, const QMap<QString, QString>& environment = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), xvfb.display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), config.path());
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        for (auto it = environment.begin(); it != environment.end(); ++it) {
            env.insert(it.key(), it.value());
        }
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
        return startOnDisplay(
            tray, QStringLiteral("trayer"),
            {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right")});
    }

    // A window manager on the private display, so windows get frames and titles as on a
    // desktop; false when none is installed.
    bool startWindowManager()
    {
        return startOnDisplay(windowManager, QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    }

    // Starts a desktop program on the private display, its settings in the test's own folder.
    bool startOnDisplay(QProcess& process, const QString& name, const QStringList& arguments)
    {
        const QString program = QStandardPaths::findExecutable(name);
        if (program.isEmpty()) {
            return false;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), xvfb.display());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, arguments);
        return process.waitForStarted(5000);
    }

    // What an X tool printed when run on the private display; nullopt when it is missing or
    // failed.
    std::optional<QByteArray> x11Tool(const QString& name, const QStringList& arguments)
    {
        const QString program = QStandardPaths::findExecutable(name);
        if (program.isEmpty()) {
            return std::nullopt;
        }
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), xvfb.display());
        process.setProcessEnvironment(env);
        process.start(program, arguments);
        if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            return std::nullopt;
        }
        return process.readAllStandardOutput();
    }

    // The sizes of the program's visible windows named as it is: the main window, dialogs and
    // the tray icon.
    QList<QSize> programWindows()
    {
        QList<QSize> sizes;
        const auto ids =
            x11Tool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                QStringLiteral("--name"), QStringLiteral("^Korvel Print$")});
        for (const QByteArray& id : ids ? ids->trimmed().split('\n') : QList<QByteArray>{}) {
            const auto info = x11Tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::fromLatin1(id)});
            if (!info || !info->contains("Map State: IsViewable")) {
                continue;
            }
            static const QRegularExpression width(QStringLiteral(R"(Width: (\d+))"));
            static const QRegularExpression height(QStringLiteral(R"(Height: (\d+))"));
            const QString text = QString::fromLatin1(*info);
            sizes.append(QSize(width.match(text).captured(1).toInt(), height.match(text).captured(1).toInt()));
        }
        return sizes;
    }

    // The whole screen as `import` takes it, written beside the other screenshots; null when it
    // could not be taken.
    QImage captureScreen(const QString& name)
    {
        const QString dir = QStringLiteral(KORVEL_SCREENSHOT_DIR);
        QDir().mkpath(dir);
        const QString path = dir + u'/' + name + QStringLiteral(".png");
        QFile::remove(path);
        if (!x11Tool(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path})) {
            return {};
        }
        return QImage(path);
    }

    QProcess first;
    QProcess second;
    QProcess third;
    QProcess tray;
    QProcess windowManager;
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

TEST_F(GuiTest, TheWindowItsTrayIconAndTheConsentDialogOnADesktop)
{
    for (const char* tool : {"openbox", "trayer", "import", "xdotool", "xwininfo", "xprop"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            KORVEL_SKIP_WITHOUT_TOOL() << tool << " is not installed (scripts/install-deps installs it)";
        }
    }
    // Logged in, so the home screen shows the running service with its cards.
    const quint16 port = freePort();
    {
        QSettings ini(config.filePath(QStringLiteral("Korvel/korvel-print.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("api_url"), QStringLiteral("http://127.0.0.1:9"));
        ini.setValue(QStringLiteral("api_token"), QStringLiteral("token-for-the-picture"));
        ini.setValue(QStringLiteral("server_port"), port);
        ini.setValue(QStringLiteral("allowed_origins"), QStringLiteral("https://shop.example"));
        ini.setValue(QStringLiteral("vendor_name"), QStringLiteral("Corner Shop"));
    }
    // One after the other, each once the last is up. The tray panel comes before the window
    // manager, which takes over the windows it finds at its start; a panel mapped while the
    // window manager is still starting can stay unmapped.
    const auto xprop = [&](const QString& property) {
        return x11Tool(QStringLiteral("xprop"), {QStringLiteral("-root"), property});
    };
    const auto panelShown = [&] {
        const auto panel =
            x11Tool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                QStringLiteral("--class"), QStringLiteral("trayer")});
        return panel && !panel->trimmed().isEmpty();
    };
    ASSERT_TRUE(startTray());
    ASSERT_TRUE(QTest::qWaitFor(panelShown, 60000))
        << (tray.state() == QProcess::Running ? "the tray host runs but shows no panel" : "the tray host ended");
    ASSERT_TRUE(startWindowManager());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto wm = xprop(QStringLiteral("_NET_SUPPORTING_WM_CHECK"));
            return wm && wm->contains("window id");
        },
        60000))
        << "the window manager did not come up";
    // The program looks for a tray once, at its start: the panel must still be up.
    ASSERT_TRUE(QTest::qWaitFor(panelShown, 60000)) << "the window manager left the tray panel unmapped";

    // A bus nobody listens on: without it the session bus is started on the display, and a
    // keyring's "new keyring" prompt would cover the picture.
    launch(first, {}, {{QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent")}});
    QByteArray output;
    ASSERT_TRUE(waitForLine(first, output, "[HomeScreen] Ready")) << output.constData();
    EXPECT_TRUE(output.contains("[Window] Shown: Korvel Print 1280x720")) << output.constData();
    const QByteArray listening = "Listening on 0.0.0.0:" + QByteArray::number(port);
    EXPECT_TRUE(output.contains(listening)) << output.constData();
    EXPECT_FALSE(output.contains("No system tray")) << output.constData();

    // Mapped by the window manager under its title, at its size.
    const QSize mainSize(1280, 720);
    ASSERT_TRUE(QTest::qWaitFor([&] { return programWindows().contains(mainSize); }, 60000))
        << "no 1280x720 window shown; the program's windows: " << ::testing::PrintToString(programWindows().size());

    // The tray icon sits in the panel: a window of the program among the panel's descendants.
    const auto tree = x11Tool(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    ASSERT_TRUE(tree);
    const std::optional<QRect> icon = trayIconIn(*tree);
    ASSERT_TRUE(icon) << tree->constData();

    // Let the first frames settle before the picture is taken.
    QTest::qWait(1500);
    const QImage shot = captureScreen(QStringLiteral("desktop_with_tray"));
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(1920, 1080));
    // Both are drawn, not left as bare background: the window's middle and the tray icon each
    // hold more than a few colours.
    EXPECT_GT(coloursIn(shot, QRect(QPoint(320, 180), mainSize)), 16);
    EXPECT_GT(coloursIn(shot, *icon), 4) << icon->x() << "," << icon->y();

    // A page asks to move the service to another backend: one dialog comes up over the window.
    const auto dialogs = [&] {
        int count = 0;
        for (const QSize& size : programWindows()) {
            count += size != mainSize && size.height() > icon->height() * 2 ? 1 : 0;
        }
        return count;
    };
    auto caller = std::make_unique<RawHttpClient>(port);
    const QByteArray body = R"({"api_url":"https://other.example","api_token":"t2"})";
    caller->send("POST /configure HTTP/1.1\r\nHost: x\r\nOrigin: https://shop.example\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\n\r\n" + body);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs() == 1; }, 60000)) << "dialogs shown: " << dialogs();
    QTest::qWait(500);
    EXPECT_FALSE(captureScreen(QStringLiteral("desktop_consent_dialog")).isNull());

    // The page goes away before anyone answers: the dialog closes and nothing changes.
    caller.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialogs() == 0; }, 60000)) << "dialogs shown: " << dialogs();
    EXPECT_TRUE(waitForLine(first, output, "Backend change to https://other.example refused: the caller left"))
        << output.constData();
    EXPECT_EQ(QSettings(config.filePath(QStringLiteral("Korvel/korvel-print.ini")), QSettings::IniFormat)
                  .value(QStringLiteral("api_url"))
                  .toString(),
              QStringLiteral("http://127.0.0.1:9"));
}

} // namespace
