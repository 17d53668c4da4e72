// SPDX-License-Identifier: GPL-3.0-or-later
// The real program, started the way a shop starts it, with its own settings file.
#include "tests/support/raw_http_client.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace korvel::test {
namespace {

QString runToEnd(const QStringList& arguments, int* exitCode)
{
    QProcess process;
    process.start(QStringLiteral(KORVEL_PRINT_EXE), arguments);
    process.waitForFinished(10000);
    *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Starts the program as a shop does, but with the settings under configHome, offscreen (or
// where no display can be reached at all) and without a session bus: it reads nothing of the
// machine's own settings or keyring.
void startWithPrivateConfig(QProcess& process, const QString& configHome, const QStringList& arguments = {},
                            bool display = true)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (display) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(KORVEL_PRINT_EXE), arguments);
}

void writeSettings(const QString& configHome, quint16 port, const QString& token)
{
    QSettings ini(configHome + QStringLiteral("/Korvel/korvel-print.ini"), QSettings::IniFormat);
    ini.setValue(QStringLiteral("api_url"), QStringLiteral("http://127.0.0.1:9"));
    ini.setValue(QStringLiteral("api_token"), token);
    ini.setValue(QStringLiteral("server_port"), port);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

TEST(Executable, VersionAndHelp)
{
    int code = -1;
    EXPECT_EQ(runToEnd({QStringLiteral("--version")}, &code), QStringLiteral("Korvel Print 1.0.0+1\n"));
    EXPECT_EQ(code, 0);
    const QString help = runToEnd({QStringLiteral("--help")}, &code);
    EXPECT_EQ(code, 0);
    for (const char* option : {"--background", "--hidden", "--version", "--help"}) {
        EXPECT_TRUE(help.contains(QLatin1String(option))) << option;
    }
}

TEST(Executable, ServesHealthWithAStoredClearTextToken)
{
    QTemporaryDir config;
    const quint16 port = freePort();
    writeSettings(config.path(), port, QStringLiteral("clear-text-from-old-version"));
    QProcess process;
    startWithPrivateConfig(process, config.path());
    ASSERT_TRUE(process.waitForStarted());

    std::optional<RawResponse> health;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (health = request(port, "GET", "/health", {}, {})).has_value(); }, 10000))
        << process.readAllStandardOutput().constData();
    EXPECT_EQ(health->status, 200);
    EXPECT_EQ(health->body, QByteArray(R"({"status":"ok","service":"velmora","version":"1.0.0","platform":)"
                                       R"("linux","printer_configured":false,"printer":null})"));
    EXPECT_EQ(health->header("Access-Control-Allow-Origin"), QByteArray("*"));
    EXPECT_EQ(health->header("Access-Control-Allow-Methods"), QByteArray("GET, POST, OPTIONS"));
    EXPECT_EQ(health->header("Access-Control-Allow-Headers"),
              QByteArray("Content-Type, Authorization, Idempotency-Key"));

    process.terminate();
    process.waitForFinished(5000);
    EXPECT_FALSE(process.readAllStandardOutput().contains("clear-text-from-old-version"));
}

// Without a Secret Service (a headless box, the systemd service) the login must still be there
// after a restart: the token goes to a file only the user can read, never into the INI file.
TEST(Executable, ALoginSurvivesRestartsWithoutASecretService)
{
    QTemporaryDir config;
    const quint16 port = freePort();
    const QString iniPath = config.filePath(QStringLiteral("Korvel/korvel-print.ini"));
    const QString tokenPath = config.filePath(QStringLiteral("Korvel/korvel-print.token"));
    writeSettings(config.path(), port, QStringLiteral("token-of-an-old-version"));
    // The service only listens while a vendor is logged in: a /health answer says the token
    // was found.
    const auto runOnce = [&](const std::function<void()>& whileRunning) {
        QProcess process;
        startWithPrivateConfig(process, config.path());
        ASSERT_TRUE(process.waitForStarted());
        EXPECT_TRUE(QTest::qWaitFor([&] { return request(port, "GET", "/health", {}, {}).has_value(); }, 15000))
            << process.readAllStandardOutput().constData();
        whileRunning();
        process.terminate();
        process.waitForFinished(5000);
    };

    runOnce([] {});
    EXPECT_EQ(QSettings(iniPath, QSettings::IniFormat).value(QStringLiteral("api_token")).toString(),
              QStringLiteral("protected:file"));
    EXPECT_EQ(readFile(tokenPath), QByteArray("token-of-an-old-version"));
    EXPECT_EQ(QFile::permissions(tokenPath), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

    runOnce([&] {
        const auto reply = request(port, "POST", "/configure",
                                   R"({"api_url":"http://127.0.0.1:9","api_token":"token-from-configure"})",
                                   {"Content-Type: application/json"});
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->status, 200) << reply->body.constData();
    });
    EXPECT_EQ(readFile(tokenPath), QByteArray("token-from-configure"));
    runOnce([] {});
    EXPECT_FALSE(readFile(iniPath).contains("token-"));
}

// Every mode is the one program the user started, in the same process: the service without a
// window (asked for, or where no display can be reached), the window, and rendering to a file.
TEST(Executable, OneProgramRunsEveryMode)
{
    const struct {
        const char* mode;
        QStringList arguments;
        bool display;
        const char* saysOnStart; // on standard output
    } cases[] = {
        {"background", {QStringLiteral("--background")}, true, R"({"event":"serverStatus")"},
        {"window", {}, true, "[Window] Shown"},
        {"no display", {}, false, "[Window] No display: running the print service without a window"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        QTemporaryDir config;
        const quint16 port = freePort();
        writeSettings(config.path(), port, QStringLiteral("a-token"));
        QProcess process;
        startWithPrivateConfig(process, config.path(), c.arguments, c.display);
        ASSERT_TRUE(process.waitForStarted());
        EXPECT_TRUE(QTest::qWaitFor([&] { return request(port, "GET", "/health", {}, {}).has_value(); }, 15000));
        // The name the kernel knows the process by: the program started, not another it became.
        EXPECT_EQ(readFile(QStringLiteral("/proc/%1/comm").arg(process.processId())), QByteArray("korvel-print\n"));
        QByteArray output;
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return (output += process.readAllStandardOutput()).contains(c.saysOnStart); }, 10000))
            << output.constData();
        process.terminate();
        EXPECT_TRUE(process.waitForFinished(5000));
    }

    QTemporaryDir folder;
    const QString png = folder.filePath(QStringLiteral("test-page.png"));
    QProcess render;
    startWithPrivateConfig(render, folder.path(),
                           {QStringLiteral("render"), QStringLiteral("--test-page"), QStringLiteral("--png"), png},
                           false);
    ASSERT_TRUE(render.waitForFinished(20000));
    EXPECT_EQ(render.exitCode(), 0) << render.readAllStandardError().constData();
    EXPECT_TRUE(readFile(png).startsWith("\x89PNG"));
}

} // namespace
} // namespace korvel::test
