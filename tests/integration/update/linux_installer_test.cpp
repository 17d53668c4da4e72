// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/settings_service.h"
#include "app/update/installer_launch.h"
#include "app/update/update_service.h"
#include "tests/fixtures/fake_backend/fake_billing_backend.h"
#include "tests/integration/update/zip_builder.h"
#include "tests/support/run_task.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace korvel {
namespace {

// A stand-in for the application: records that it was started, and which build it was.
QByteArray standIn(const char* build)
{
    // The script appends the given build name as a line to started.txt beside itself, so the file
    // shows which build ran and how many times.
    return QByteArray("#!/bin/sh\necho \"") + build + "\" >> \"$(dirname \"$0\")/started.txt\"\n";
}

// Returns false on an open failure or a short write. With the default empty permissions it leaves
// the file as created; otherwise the result is that of setPermissions.
bool writeFile(const QString& path, const QByteArray& data, QFile::Permissions permissions = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size()) {
        return false;
    }
    file.close();
    return permissions == QFile::Permissions() || file.setPermissions(permissions);
}

// A missing or unreadable file yields an empty array, so comparisons against expected content fail
// instead of throwing.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The process id of a process that has already ended, so the script does not wait for it.
qint64 endedProcessId()
{
    // The pid is read between start and finish, because processId() returns 0 once the process is
    // no longer running.
    QProcess process;
    process.start(QStringLiteral("/bin/true"));
    process.waitForStarted();
    const qint64 pid = process.processId();
    process.waitForFinished();
    return pid;
}

bool waitForFile(const QString& path)
{
    // Polls every 50 ms while processing events, for at most 20 s. The final check means a file
    // that appears right at the deadline still counts.
    QDeadlineTimer deadline(std::chrono::seconds(20));
    while (!QFile::exists(path) && !deadline.hasExpired()) {
        QTest::qWait(50);
    }
    return QFile::exists(path);
}

// Owner read, write and execute, enough for the shell to run the script.
constexpr QFile::Permissions kExecutable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

class LinuxInstallerTest : public ::testing::Test {
protected:
    // The install folder starts with the old build, plus kept.txt, which the archive lacks and
    // which must survive, and data.txt, which the archive overwrites.
    void SetUp() override
    {
        installDir_ = install_.path();
        executable_ = QDir(installDir_).filePath(QStringLiteral("korvel-print"));
        ASSERT_TRUE(writeFile(executable_, standIn("old"), kExecutable));
        ASSERT_TRUE(writeFile(QDir(installDir_).filePath(QStringLiteral("kept.txt")), "kept"));
        ASSERT_TRUE(writeFile(QDir(installDir_).filePath(QStringLiteral("data.txt")), "old data"));
    }

    // Replaces the executable and data.txt and adds a lib/ folder entry and a file inside it, so
    // unpacking must also create folders that did not exist.
    QByteArray newBuild() const
    {
        return test::makeZip({{QStringLiteral("korvel-print"), standIn("new"), 0100755},
                              {QStringLiteral("data.txt"), "new data"},
                              {QStringLiteral("lib/"), QByteArray(), 040755},
                              {QStringLiteral("lib/plugin.so"), "plugin"}});
    }

    // After started.txt appears, the test waits 100 ms more so a second start would have time to
    // append. Exactly "new\n" then means only the new build ran, and only once. The rest checks
    // replaced, added and untouched files.
    void expectNewBuildRunning()
    {
        const QString started = QDir(installDir_).filePath(QStringLiteral("started.txt"));
        ASSERT_TRUE(waitForFile(started));
        QTest::qWait(100);
        EXPECT_EQ(readFile(started), "new\n");
        EXPECT_EQ(readFile(executable_), standIn("new"));
        EXPECT_EQ(readFile(QDir(installDir_).filePath(QStringLiteral("data.txt"))), "new data");
        EXPECT_EQ(readFile(QDir(installDir_).filePath(QStringLiteral("lib/plugin.so"))), "plugin");
        EXPECT_EQ(readFile(QDir(installDir_).filePath(QStringLiteral("kept.txt"))), "kept");
    }

    QTemporaryDir temp_;
    QTemporaryDir install_;
    QString installDir_;
    QString executable_;
};

TEST_F(LinuxInstallerTest, ScriptUnpacksOverTheInstallationAndStartsTheNewBuild)
{
    const QString archive = temp_.filePath(QStringLiteral("korvel_print_update.zip"));
    ASSERT_TRUE(writeFile(archive, newBuild()));
    // Passing the pid of a process that has already ended keeps the script from waiting. The test
    // writes the script text itself, then runs it directly and waits for it.
    const InstallerLaunch launch = posixInstaller(temp_.path(), archive, installDir_, executable_, endedProcessId());
    ASSERT_TRUE(writeFile(launch.scriptPath, launch.scriptText));

    QProcess script;
    script.start(launch.program, launch.arguments);
    ASSERT_TRUE(script.waitForFinished(60000));
    // On failure, the script's stderr is printed with the exit code.
    EXPECT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
    // The script reports its three stages in this order on stdout: waiting, extracting, then
    // restarting.
    EXPECT_EQ(script.readAllStandardOutput(), "Korvel Print Updater: waiting for app to close...\n"
                                              "Korvel Print Updater: extracting update...\n"
                                              "Korvel Print Updater: restarting app...\n");
    expectNewBuildRunning();
    // On success the script deletes both the archive and itself.
    EXPECT_FALSE(QFile::exists(archive));
    EXPECT_FALSE(QFile::exists(launch.scriptPath));
}

// From the offer to the new build running: the download, the checks, the detached script. A
// Linux build takes the reply's "linux" archive.
TEST_F(LinuxInstallerTest, WholeUpdateAgainstTheFakeBackend)
{
    test::FakeBillingBackend backend;
    ASSERT_TRUE(backend.listen());
    QTemporaryDir config;
    SettingsService settings(
        [path = config.filePath(QStringLiteral("s.ini"))] { return std::make_unique<IniPreferencesStore>(path); },
        std::make_unique<MemoryTokenVault>());
    test::run(settings.load());
    // Unlike VersionCheckTest, the base URL has no trailing slash here.
    test::run(settings.setApiSettings(backend.baseUrl(), QStringLiteral("token")));
    const QByteArray zip = newBuild();
    backend.setReply("GET", "/api/print-service/version",
                     test::FakeReply::json(200, QByteArray(R"({"data":{"version_code":99,"version":"9.0.0",)") +
                                                    R"("linux":{"download_url":")" + backend.baseUrl().toUtf8() +
                                                    R"(/files/k.zip","sha256":")" +
                                                    QCryptographicHash::hash(zip, QCryptographicHash::Sha256).toHex() +
                                                    R"("}}})"));
    test::FakeReply archiveReply = test::FakeReply::json(200, zip);
    // The archive reply overrides the content type that json() gives it.
    archiveReply.contentType = "application/zip";
    backend.setReply("GET", "/files/k.zip", archiveReply);

    // The environment keeps system()'s running version, which code 99 must exceed. It sets the
    // temporary and install paths and the pid of an ended process, and counts endProcess calls
    // instead of exiting.
    UpdateEnvironment env = UpdateEnvironment::system();
    env.tempDir = temp_.path();
    env.executablePath = executable_;
    env.processId = endedProcessId();
    int ended = 0;
    env.endProcess = [&ended] { ++ended; };
    UpdateService service(settings, env);
    const std::optional<UpdateInfo> found = test::run(service.checkForUpdate());
    ASSERT_TRUE(found.has_value());
    ASSERT_TRUE(found->hasUpdate);
    QWidget screen;
    // A plain QWidget serves as the parent for the service's dialogs. The call returns after the
    // installer is started, before the detached script finishes.
    test::run(service.downloadAndInstall(&screen, *found));
    // endProcess is called exactly once, after the installer starts.
    EXPECT_EQ(ended, 1);
    expectNewBuildRunning();
    // The installer removes the archive, itself and the folder they were in.
    const auto leftInTemp = [this] { return QDir(temp_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); };
    QDeadlineTimer deadline(std::chrono::seconds(20));
    while (!leftInTemp().isEmpty() && !deadline.hasExpired()) {
        QTest::qWait(50);
    }
    EXPECT_TRUE(leftInTemp().isEmpty()) << leftInTemp().join(u' ').toStdString();
}

} // namespace
} // namespace korvel
