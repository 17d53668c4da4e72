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

// Starts the program as a shop does, but with the settings under configHome, offscreen and
// without a session bus: it reads nothing of the machine's own settings or keyring.
void startWithPrivateConfig(QProcess& process, const QString& configHome, const QStringList& arguments = {},
                            const QString& program = QStringLiteral(KORVEL_PRINT_EXE))
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    process.setProcessEnvironment(env);
    process.start(program, arguments);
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
                                       R"("linux","printer_configured":false})"));
    EXPECT_EQ(health->header("Access-Control-Allow-Origin"), QByteArray("*"));
    EXPECT_EQ(health->header("Access-Control-Allow-Methods"), QByteArray("GET, POST, OPTIONS"));
    EXPECT_EQ(health->header("Access-Control-Allow-Headers"), QByteArray("Content-Type, Authorization"));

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

// The service runs all day, so it must not carry the window's libraries; the window program
// takes over the process the user started (the same process id) when there is a display.
TEST(Executable, TheServiceRunsWithoutTheWindowsLibraries)
{
    const struct {
        const char* mode;
        QStringList arguments;
        const char* program;
        bool widgets;
    } cases[] = {
        {"background", {QStringLiteral("--background")}, "korvel-print", false},
        {"window", {}, "korvel-print-window", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        QTemporaryDir config;
        const quint16 port = freePort();
        writeSettings(config.path(), port, QStringLiteral("a-token"));
        QProcess process;
        startWithPrivateConfig(process, config.path(), c.arguments);
        ASSERT_TRUE(process.waitForStarted());
        EXPECT_TRUE(QTest::qWaitFor([&] { return request(port, "GET", "/health", {}, {}).has_value(); }, 15000));
        const QString proc = QStringLiteral("/proc/%1/").arg(process.processId());
        EXPECT_EQ(QFileInfo(proc + QStringLiteral("exe")).symLinkTarget(),
                  QFileInfo(QStringLiteral(KORVEL_PRINT_EXE)).dir().filePath(QString::fromUtf8(c.program)));
        EXPECT_EQ(readFile(proc + QStringLiteral("maps")).contains("libQt6Widgets"), c.widgets);
        process.terminate();
        process.waitForFinished(5000);
    }
}

TEST(Executable, SaysSoWhenTheWindowProgramIsMissing)
{
    QTemporaryDir folder;
    const QString alone = folder.filePath(QStringLiteral("korvel-print"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KORVEL_PRINT_EXE), alone));
    QProcess process;
    startWithPrivateConfig(process, folder.path(), {}, alone);
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 1);
    const QByteArray expected =
        "Could not start the window program " + folder.filePath(QStringLiteral("korvel-print-window")).toUtf8();
    EXPECT_TRUE(process.readAllStandardOutput().contains(expected));
}

} // namespace
} // namespace korvel::test
