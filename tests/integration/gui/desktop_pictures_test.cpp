// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on a desktop with a window manager and a tray, driven as a shop uses it and
// pictured at each step: a receipt that fails while the window is in the tray, the notification
// and the history it opens on, the settings screens, the smallest window and the consent
// dialog, at scale factors 1 and 2.
#include "tests/fixtures/cups/private_cups.h"
#include "tests/support/missing_tool.h"
#include "tests/support/raw_http_client.h"
#include "tests/support/xvfb.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

using korvel::test::freePort;
using korvel::test::PrivateCups;
using korvel::test::RawHttpClient;
using korvel::test::Xvfb;

class DesktopPictures : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config.isValid());
        for (const char* tool : {"openbox", "trayer", "import", "xdotool", "xwininfo", "cupsd"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty() &&
                !korvel::test::ProgramExists(tool)) {
                KORVEL_SKIP_WITHOUT_TOOL() << tool << " is not installed (scripts/install-deps installs it)";
            }
        }
        if (!PrivateCups::unavailableReason().empty()) {
            KORVEL_SKIP_WITHOUT_TOOL() << PrivateCups::unavailableReason();
        }
        if (!xvfb.start()) {
            KORVEL_SKIP_WITHOUT_TOOL() << "Xvfb is not available (scripts/install-deps installs it)";
        }
    }

    void TearDown() override
    {
        for (QProcess* p : {&program, &backend, &tray, &windowManager}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000)) {
                    p->kill();
                    p->waitForFinished(5000);
                }
            }
        }
    }

    // Returns an empty suffix at scale 1 and "@2x" at scale 2, so each scale writes its own file
    // names and the two runs do not overwrite each other's pictures.
    QString scaleSuffix() const { return GetParam() == 1 ? QString() : QStringLiteral("@%1x").arg(GetParam()); }

    // Every helper process gets the private display and the temporary folder as its config home,
    // so no real desktop or user settings are touched.
    QProcessEnvironment displayEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), xvfb.display());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        return env;
    }

    bool startOnDisplay(QProcess& process, const QString& name, const QStringList& arguments)
    {
        const QString path = QStandardPaths::findExecutable(name);
        process.setProcessEnvironment(displayEnvironment());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(path, arguments);
        return process.waitForStarted(5000);
    }

    // Yields the tool's standard output only when it ends within 30 s, normally and with exit code
    // 0. A timeout, crash or non-zero code all give nullopt, which callers treat as "no window" or
    // an assertion failure.
    std::optional<QByteArray> x11(const QString& name, const QStringList& arguments)
    {
        QProcess process;
        process.setProcessEnvironment(displayEnvironment());
        process.start(QStandardPaths::findExecutable(name), arguments);
        if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            return std::nullopt;
        }
        return process.readAllStandardOutput();
    }

    // The program's visible windows named as it is, largest first, in screen pixels.
    QList<std::pair<QString, QRect>> programWindows()
    {
        QList<std::pair<QString, QRect>> windows;
        const auto ids = x11(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                         QStringLiteral("--name"), QStringLiteral("^Korvel Print$")});
        // When the search fails the loop runs over nothing. An empty id makes xwininfo fail, so
        // that case is skipped below.
        for (const QByteArray& id : ids ? ids->trimmed().split('\n') : QList<QByteArray>{}) {
            const auto info = x11(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::fromLatin1(id)});
            // Windows that exist but are not mapped, such as hidden dialogs, are left out.
            if (!info || !info->contains("Map State: IsViewable")) {
                continue;
            }
            const QString text = QString::fromLatin1(*info);
            const auto number = [&](const char* label) {
                // Captures the signed integer after "label:" and any spaces. A label missing from
                // the output gives an empty capture, which toInt turns into 0.
                const QRegularExpression re(QString::fromLatin1(label) + QStringLiteral(R"(:\s+(-?\d+))"));
                return re.match(text).captured(1).toInt();
            };
            windows.append(
                {QString::fromLatin1(id), QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"),
                                                number("Width"), number("Height"))});
        }
        // Sorting by area, largest first, is what lets mainWindow take the first entry as the main
        // window rather than a smaller dialog.
        std::sort(windows.begin(), windows.end(), [](const auto& a, const auto& b) {
            return a.second.width() * a.second.height() > b.second.width() * b.second.height();
        });
        return windows;
    }

    // The program's first window, or one with an empty id. Not a std::optional of the pair: g++ 12
    // takes its copy for a read of uninitialised memory (-Wmaybe-uninitialized).
    struct FoundWindow {
        QString first;
        QRect second;
        // An empty id is the "not found" case, so `ASSERT_TRUE(window)` works as it would on an
        // optional.
        explicit operator bool() const { return !first.isEmpty(); }
        // Returning itself lets callers write `window->second` just as with std::optional, even on
        // an empty result, where it yields a null rect.
        const FoundWindow* operator->() const { return this; }
    };
    FoundWindow mainWindow()
    {
        const auto windows = programWindows();
        return windows.isEmpty() ? FoundWindow{} : FoundWindow{windows.first().first, windows.first().second};
    }

    // The screen, cut to `area` (grown a little, for the frame's shadow), written under the
    // build's screenshots as name + the scale suffix.
    bool picture(const QString& name, const QRect& area)
    {
        // Gives the windows 800 ms to finish drawing after the previous action before the root
        // window is captured.
        QTest::qWait(800);
        const QString dir = QStringLiteral(KORVEL_SCREENSHOT_DIR);
        QDir().mkpath(dir);
        // One capture file per scale: the two scales may run at once.
        const QString whole = dir + QStringLiteral("/screen") + scaleSuffix() + QStringLiteral(".png");
        if (!x11(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), whole})) {
            return false;
        }
        const QImage shot(whole);
        // The full-screen capture is removed as soon as it is loaded; only the cut-out picture is
        // kept.
        QFile::remove(whole);
        // Grows the area by 4 pixels at the left, right and bottom and 30 at the top, then clips
        // it to the screen. For example, (100,200) 400x300 becomes (96,170) 408x334.
        const QRect cut = area.adjusted(-4, -30, 4, 4).intersected(shot.rect());
        // A capture that failed to load gives false rather than saving an empty picture.
        return !shot.isNull() && shot.copy(cut).save(dir + u'/' + name + scaleSuffix() + QStringLiteral(".png"));
    }

    // Collects everything the program writes into `output`, so later checks can search the whole
    // log.
    bool waitForLine(const QByteArray& line, int timeoutMs = 30000)
    {
        return QTest::qWaitFor(
                   [&] {
                       output += program.readAll();
                       // Stops waiting early if the program has exited. The final contains check
                       // then reports the line as missing instead of waiting out the full timeout.
                       return output.contains(line) || program.state() == QProcess::NotRunning;
                   },
                   timeoutMs) &&
               output.contains(line);
    }

    void print(const QByteArray& type, int id)
    {
        // For example, type "invoice" and id 1001 give {"type":"invoice","id":1001}.
        const QByteArray body = "{\"type\":\"" + type + "\",\"id\":" + QByteArray::number(id) + "}";
        const auto reply = korvel::test::request(port, "POST", "/print", body);
        ASSERT_TRUE(reply.has_value());
        // 202 means the job was only accepted; whether it printed shows up later in the program's
        // log, which is why the test waits for log lines.
        ASSERT_EQ(reply->status, 202);
    }

    // Clicks at a point of the main window given in its own logical units.
    void clickInWindow(QPoint logical)
    {
        const auto window = mainWindow();
        ASSERT_TRUE(window);
        // Logical units are multiplied by the scale factor because QT_SCALE_FACTOR makes the
        // window that many times larger in screen pixels. At scale 2, (100,28) lands 200,56 pixels
        // from the window's top-left.
        const QPoint at = window->second.topLeft() + logical * GetParam();
        ASSERT_TRUE(
            x11(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()),
                                            QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")}));
    }

    void key(const QString& name)
    {
        const auto window = mainWindow();
        ASSERT_TRUE(window);
        ASSERT_TRUE(
            x11(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--window"), window->first, name}));
        QTest::qWait(300);
    }

    // The top bar's last action, "Server Settings": 8 units in from the right, a 36-unit button.
    void openServerSettings()
    {
        const auto window = mainWindow();
        ASSERT_TRUE(window);
        // Converts the pixel width back to logical units and aims at the button's centre: 8 units
        // of margin plus half of 36. For a 2560-pixel window at scale 2 that is 1280 - 26 = 1254
        // units across, 28 down.
        clickInWindow(QPoint(window->second.width() / GetParam() - 8 - 18, 28));
        QTest::qWait(500);
    }

    // The same temporary folder serves as the config home of every process and as the program's
    // runtime folder.
    QTemporaryDir config;
    Xvfb xvfb;
    QProcess program;
    QProcess backend;
    QProcess tray;
    QProcess windowManager;
    QByteArray output;
    // Filled in by the test with a free port. It is written to the settings as server_port and
    // used by every request the test sends.
    quint16 port = 0;
};

TEST_P(DesktopPictures, TheTillAsTheShopSeesIt)
{
    // A counter printer that is switched off, as shops find theirs in the morning.
    PrivateCups cups;
    cups.addCaptureQueue("Bar_Printer", false);

    backend.setProcessChannelMode(QProcess::SeparateChannels);
    // The fake backend reports on the first line of its standard output where it can be reached;
    // the test waits up to 30 s for that line.
    backend.start(QStringLiteral(KORVEL_FAKE_BACKEND_EXE), {QStringLiteral("--fixture"), QStringLiteral("standard")});
    QByteArray said;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            said += backend.readAllStandardOutput();
            return said.contains('\n');
        },
        30000));
    // Takes only the first line, drops its first ten characters and trims the rest to get the URL.
    const QString backendUrl = QString::fromLatin1(said.left(said.indexOf('\n')).mid(10).trimmed());

    port = freePort();
    {
        // The braces end the QSettings object, which writes the file before the program is started
        // and reads it.
        QSettings ini(config.filePath(QStringLiteral("Korvel/korvel-print.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("api_url"), backendUrl);
        ini.setValue(QStringLiteral("api_token"), QStringLiteral("test-token-123"));
        ini.setValue(QStringLiteral("server_port"), port);
        ini.setValue(QStringLiteral("vendor_name"), QStringLiteral("Corner Shop"));
        ini.setValue(QStringLiteral("vendor_email"), QStringLiteral("owner@corner-shop.example"));
        ini.setValue(QStringLiteral("printer_config"),
                     QStringLiteral(R"({"name":"Bar_Printer","address":"Bar_Printer","type":"windowsPrinter",)"
                                    R"("paperWidth":"mm80"})"));
    }
    // The tray host starts before the window manager, each given 1.5 s to come up, so the panel is
    // already there when the window manager takes over the existing windows.
    ASSERT_TRUE(startOnDisplay(
        tray, QStringLiteral("trayer"),
        {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right")}));
    QTest::qWait(1500);
    ASSERT_TRUE(startOnDisplay(windowManager, QStringLiteral("openbox"), {QStringLiteral("--sm-disable")}));
    QTest::qWait(1500);

    QProcessEnvironment env = displayEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), config.path());
    // The scale factor under test, which clickInWindow and the window resize below multiply by.
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(GetParam()));
    // No session bus: notifications come as the tray's own balloon, and no keyring prompt
    // covers the picture.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    // Started at login: the window stays in the tray.
    program.start(QStringLiteral(KORVEL_PRINT_EXE), {QStringLiteral("--hidden")});
    ASSERT_TRUE(waitForLine("[HomeScreen] Ready")) << output.constData();
    ASSERT_TRUE(output.contains("[Window] Started hidden in the tray")) << output.constData();

    // A receipt fails while nobody looks at the window: the tray says so.
    print("invoice", 1001);
    // The job fails because the queue was created switched off. The tray notification is the only
    // sign of it while the window stays hidden.
    ASSERT_TRUE(waitForLine("[Tray] Notified: Not printed: INVOICE")) << output.constData();
    EXPECT_TRUE(output.contains("is switched off or disabled")) << output.constData();
    // The person clicks it: the window opens on that job.
    const auto balloon = [&]() -> std::optional<QRect> {
        // Searching by class rather than by name finds the balloon window; the size filter below
        // excludes small windows of the same class, such as the tray icon.
        const auto ids = x11(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                         QStringLiteral("--class"), QStringLiteral("korvel-print")});
        for (const QByteArray& id : ids ? ids->trimmed().split('\n') : QList<QByteArray>{}) {
            const auto info = x11(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::fromLatin1(id)});
            if (info && info->contains("Map State: IsViewable")) {
                const QString text = QString::fromLatin1(*info);
                const auto number = [&](const char* label) {
                    const QRegularExpression re(QString::fromLatin1(label) + QStringLiteral(R"(:\s+(-?\d+))"));
                    return re.match(text).captured(1).toInt();
                };
                const QRect r(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                              number("Height"));
                if (r.width() > 100 && r.height() > 40) {
                    return r;
                }
            }
        }
        return std::nullopt;
    };
    std::optional<QRect> tip;
    // Polls for up to 10 s, since the balloon can appear a moment after the program logs the
    // notification.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            tip = balloon();
            return tip.has_value();
        },
        10000))
        << "no notification balloon on the screen";
    // The balloon with the tray icon it points at, top right.
    ASSERT_TRUE(picture(QStringLiteral("notification"), tip->united(QRect(1920 - 240, 0, 240, 40))));
    // Clicks the middle of the balloon in screen pixels.
    ASSERT_TRUE(x11(QStringLiteral("xdotool"),
                    {QStringLiteral("mousemove"), QString::number(tip->center().x()),
                     QString::number(tip->center().y()), QStringLiteral("click"), QStringLiteral("1")}));
    ASSERT_TRUE(waitForLine("[Tray] Notification clicked")) << output.constData();

    // Fixed at the printer; the next receipts print, and the history shows them all.
    cups.lpadmin({"-p", "Bar_Printer", "-E"});
    print("invoice", 1002);
    print("order", 57);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            output += program.readAll();
            // Waits for two successes, one for each receipt sent after the queue was enabled.
            return output.count("Print SUCCESS") >= 2;
        },
        60000))
        << output.constData();
    // The next morning: the program starts again and the history is still there.
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(20000));
    // Clearing the log means the checks that follow match only the new run's lines.
    output.clear();
    // Started without --hidden, so the main window appears this time.
    program.start(QStringLiteral(KORVEL_PRINT_EXE), QStringList());
    ASSERT_TRUE(waitForLine("[HomeScreen] Ready")) << output.constData();
    // "Ready" in the log can come before the window is mapped, so the test also waits for the
    // window to be found.
    ASSERT_TRUE(QTest::qWaitFor([&] { return static_cast<bool>(mainWindow()); }, 10000));
    QTest::qWait(1000);
    auto window = mainWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(picture(QStringLiteral("home"), window->second));

    // The printer settings, as a web page's "open settings" brings them up.
    ASSERT_EQ(korvel::test::request(port, "GET", "/open-settings", QByteArray())->status, 200);
    QTest::qWait(1500);
    ASSERT_TRUE(picture(QStringLiteral("printer-settings"), mainWindow()->second));
    key(QStringLiteral("Escape"));
    openServerSettings();
    ASSERT_TRUE(picture(QStringLiteral("server-settings"), mainWindow()->second));
    key(QStringLiteral("Escape"));

    // The smallest window.
    window = mainWindow();
    // xdotool sizes in screen pixels, so the 480x400 logical size becomes 960x800 at scale 2.
    ASSERT_TRUE(x11(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), window->first,
                                                QString::number(480 * GetParam()), QString::number(400 * GetParam())}));
    QTest::qWait(800);
    ASSERT_TRUE(picture(QStringLiteral("home-480x400"), mainWindow()->second));
    ASSERT_EQ(korvel::test::request(port, "GET", "/open-settings", QByteArray())->status, 200);
    QTest::qWait(1500);
    ASSERT_TRUE(picture(QStringLiteral("printer-settings-480x400"), mainWindow()->second));
    key(QStringLiteral("Escape"));
    openServerSettings();
    ASSERT_TRUE(picture(QStringLiteral("server-settings-480x400"), mainWindow()->second));
    key(QStringLiteral("Escape"));

    // A page asks to move the service to another backend.
    auto caller = std::make_unique<RawHttpClient>(port);
    const QByteArray body = R"({"api_url":"https://other.example","api_token":"t2"})";
    // A raw request with an Origin header; Content-Length is computed from the body so the program
    // reads exactly that body.
    caller->send("POST /configure HTTP/1.1\r\nHost: x\r\nOrigin: https://shop.example\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\n\r\n" + body);
    // Waits for a second visible window of the program's name, the dialog, to appear next to the
    // main window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return programWindows().size() >= 2; }, 30000));
    const auto windows = programWindows();
    QRect dialog;
    for (const auto& [id, rect] : windows) {
        // Keeps the last window whose rectangle differs from the main window's and is taller than
        // 80 pixels; if none matches, the rect stays null and the next assertion fails.
        dialog = rect != mainWindow()->second && rect.height() > 80 ? rect : dialog;
    }
    ASSERT_FALSE(dialog.isNull());
    ASSERT_TRUE(picture(QStringLiteral("consent-dialog"), dialog));
    caller.reset();
}

// Runs the test at scale factors 1 and 2, named x1 and x2.
INSTANTIATE_TEST_SUITE_P(AtScale, DesktopPictures, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) { return "x" + std::to_string(info.param); });

} // namespace
