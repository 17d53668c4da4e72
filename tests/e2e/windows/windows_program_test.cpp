// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows program as a shop would run it, under wine: it starts, shows its window, serves
// the local API, prints through wine's spooler into a private cupsd with the same ESC/POS bytes
// as the Linux build, answers its background commands, keeps the vendor's token through DPAPI
// across a restart, and installs from its installer. What wine cannot stand in for (a real GDI
// printer driver, PowerShell for the update) is tested elsewhere against fakes.
#include "tests/e2e/print/e2e_support.h"
#include "tests/e2e/windows/wine.h"
#include "tests/fixtures/background_process/background_process.h"

#include "app/models/printer_config.h"
#include "tests/fixtures/fake_backend/fake_billing_backend.h"
#include "tests/fixtures/fake_backend/standard_fixture.h"
#include "tests/support/missing_tool.h"
#include "tests/support/raw_http_client.h"
#include "tests/support/xvfb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cups/ipp.h>

namespace korvel::test {
namespace {

// The token the fake backend demands and logIn stores by default; the token test stores it first
// and then makes the backend demand a different one.
const char* const kToken = "windows-vendor-token";
// Path of the built Windows executable, fixed at build time; every launch appends it after the
// runner's leading arguments.
const QString kExe = QStringLiteral(KORVEL_WINDOWS_EXE);

// Predicate for serverStatus events: a missing "running" key counts as not running.
bool isRunning(const Json& data)
{
    return data.value("running", false);
}

// Either terminal status ends the wait, so a failed print returns at once instead of letting
// waitForEvent run to its timeout.
bool hasEnded(const Json& data)
{
    return data["status"] == "done" || data["status"] == "failed";
}

// An unopenable file gives an empty array, so a missing output fails the later emptiness or
// equality checks instead of throwing.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each test holds the wine prefix for its whole run and drives the Windows program through bg;
// only the tests that call startSpooler, startBackend and logIn get a spooler, a backend or a
// login.
class WindowsProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bool missingWine = false;
        // A missing wine is reported through the flag and becomes a skip; any other non-empty text
        // fails the test.
        const std::string failure = wine.acquire(missingWine);
        if (missingWine) {
            KORVEL_SKIP_WITHOUT_TOOL() << failure;
        }
        ASSERT_TRUE(failure.empty()) << failure;
        // Each test starts from no settings.
        QFile::remove(wine.settingsFile());
        // Takes a copy of the prefix environment as it is now; startSpooler calls this again once
        // the spooler's variables exist.
        useWindowsProgram(bg);
    }

    // A private spooler whose queues wine's spooler lists, as a shop's printers.
    void startSpooler()
    {
        // Checked first so that a host unable to run a private cupsd fails with its reason rather
        // than with a null spooler.
        ASSERT_TRUE(PrivateCups::unavailableReason().empty()) << PrivateCups::unavailableReason();
        // The spooler is shared across e2e tests, not started per test; its cups pointer is null
        // when it failed, with the reason in failure.
        spooler = &sharedE2eSpooler();
        // ASSERT inside a helper only returns from the helper, so callers wrap these helpers in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_NE(spooler->cups, nullptr) << spooler->failure;
        // The spooler is in this process's environment only now; the prefix's children take it from here.
        useWindowsProgram(bg);
    }

    // The background process driver runs the Windows program in the prefix instead.
    void useWindowsProgram(BackgroundProcess& process)
    {
        // wine.environment() is built from this process's environment at call time, so a process
        // configured before startSpooler would lack the spooler.
        process.useProgram(WinePrefix::runner(), WinePrefix::leadingArguments() << kExe, wine.settingsFile(),
                           wine.environment());
    }

    void startBackend(const char* requiredToken = kToken)
    {
        loadStandardFixture(backend);
        // The backend refuses any token other than requiredToken, which lets a test prove which
        // token the program actually sent.
        backend.setRequiredToken(QString::fromLatin1(requiredToken));
        ASSERT_TRUE(backend.listen());
    }

    void logIn(const char* token = kToken)
    {
        // The program is logged in on the test's own port, and its printer is a Windows printer
        // whose address is the "capture" queue the print test waits on, at 80 mm paper.
        bg.setLoggedIn(backend.baseUrl(), QString::fromLatin1(token), port);
        PrinterConfig printer;
        printer.name = QStringLiteral("Till (capture)");
        printer.address = QStringLiteral("capture");
        printer.type = PrinterType::windowsPrinter;
        printer.paperWidth = PaperWidth::mm80;
        bg.setSetting(QStringLiteral("printer_config"), printer.toJsonString());
    }

    // Posts a print of invoice 1001 and returns the job's last event.
    Json printInvoice()
    {
        // Events are counted before posting, so only this print's events are searched and an
        // earlier job's terminal event cannot end the wait.
        const size_t from = bg.events().size();
        const auto reply =
            request(port, "POST", "/print", R"({"type":"invoice","id":1001})", {"Content-Type: application/json"});
        // 202 means the print was accepted; its outcome arrives later as jobStatus events.
        EXPECT_TRUE(reply && reply->status == 202);
        const int last = bg.waitForEvent("jobStatus", hasEnded, from);
        // A negative index means no terminal event arrived; the empty Json then fails the caller's
        // status check.
        return last < 0 ? Json() : bg.events().at(static_cast<size_t>(last))["data"];
    }

    WinePrefix wine;
    E2eSpooler* spooler = nullptr;
    FakeBillingBackend backend;
    BackgroundProcess bg;
    // Chosen when the fixture is built; logIn hands it to the program and every request targets
    // it.
    quint16 port = freePort();
    QTemporaryDir work;
};

TEST_F(WindowsProgramTest, PrintsItsVersionAndRendersTheTestPageAsTheLinuxBuildDoes)
{
    const ProcessResult version = wine.run({kExe, QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0) << version.output;
    // The version text must include the build suffix after the plus sign.
    EXPECT_NE(version.output.find("Korvel Print 1.0.0+1"), std::string::npos) << version.output;

    // Both paper widths; each width renders the test page once per build into its own pair of
    // files under work.
    for (const char* paper : {"58", "80"}) {
        const QString windows = work.filePath(QStringLiteral("windows-%1.bin").arg(QLatin1String(paper)));
        const QString linux = work.filePath(QStringLiteral("linux-%1.bin").arg(QLatin1String(paper)));
        const ProcessResult rendered =
            wine.run({kExe, QStringLiteral("render"), QStringLiteral("--test-page"), QStringLiteral("--paper"),
                      QString::fromLatin1(paper), QStringLiteral("--escpos"), WinePrefix::windowsPath(windows)});
        ASSERT_EQ(rendered.exitCode, 0) << rendered.output;
        const ProcessResult reference =
            runKorvelPrint({QStringLiteral("render"), QStringLiteral("--test-page"), QStringLiteral("--paper"),
                            QString::fromLatin1(paper), QStringLiteral("--escpos"), linux});
        ASSERT_EQ(reference.exitCode, 0) << reference.output;
        const QByteArray expected = readAll(linux);
        // An empty reference would make two empty files compare equal, so it is rejected first.
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_TRUE(readAll(windows) == expected) << paper << " mm: the Windows build renders other bytes";
    }
}

TEST_F(WindowsProgramTest, ServesTheLocalApiAndPrintsTheLinuxBuildsBytesThroughTheSpooler)
{
    // Each helper's fatal assertion only returns from the helper; this stops the test as well.
    ASSERT_NO_FATAL_FAILURE(startSpooler());
    ASSERT_NO_FATAL_FAILURE(startBackend());
    ASSERT_NO_FATAL_FAILURE(logIn());
    bg.start();
    // Index 0 is required, so the very first serverStatus event must already report running.
    ASSERT_EQ(bg.waitForEvent("serverStatus", isRunning), 0) << qPrintable(bg.diagnostics());

    const auto health = request(port, "GET", "/health", {}, {});
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    const Json healthBody = Json::parse(health->body.toStdString());
    EXPECT_EQ(healthBody["platform"], "windows") << health->body.constData();
    // True because logIn stored a printer configuration before the start.
    EXPECT_EQ(healthBody["printer_configured"], true) << health->body.constData();
    const auto status = request(port, "GET", "/status", {}, {});
    ASSERT_TRUE(status);
    // Compared as parsed JSON, so key order does not matter but any extra or missing key fails.
    EXPECT_EQ(Json::parse(status->body.toStdString()),
              Json::parse(R"({"status":"running","port":)" + std::to_string(port) + R"(,"platform":"windows"})"));

    // Removing the capture file first means the bytes read below come only from this job.
    std::filesystem::remove(spooler->captureDevice);
    const Json job = printInvoice();
    ASSERT_EQ(job["status"], "done") << job.dump() << "\n" << qPrintable(bg.diagnostics());
    // The program reporting done is not enough: cupsd must also have completed the job on the
    // capture queue before its device file is read.
    ASSERT_EQ(spooler->cups->waitForJobs("capture"), IPP_JSTATE_COMPLETED);
    const std::vector<std::uint8_t> captured = ReadFileBytes(spooler->captureDevice);
    ASSERT_FALSE(captured.empty());

    // The Linux build's bytes for the same record.
    const QString record = work.filePath(QStringLiteral("record.json"));
    // The Linux build renders the same record the backend serves for invoice 1001, fetched with
    // the same token, at the 80 mm width set in logIn.
    const QString escpos = work.filePath(QStringLiteral("record.bin"));
    {
        QFile file(record);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(fetchRecord(backend.port(), kToken, "/api/invoices/1001"));
    }
    const ProcessResult rendered =
        runKorvelPrint({QStringLiteral("render"), record, QStringLiteral("--type"), QStringLiteral("invoice"),
                        QStringLiteral("--paper"), QStringLiteral("80"), QStringLiteral("--escpos"), escpos});
    ASSERT_EQ(rendered.exitCode, 0) << rendered.output;
    // Any byte that differs from the Linux rendering fails the test.
    EXPECT_TRUE(ReadFileBytes(escpos.toStdString()) == captured) << "the spooler got other bytes than Linux makes";
}

TEST_F(WindowsProgramTest, BackgroundModeAnswersItsCommandsAndStopsAtTheEndOfInput)
{
    // Nobody logged in: one status event, and "restart" reports again.
    bg.start();
    ASSERT_EQ(bg.waitForEvent("serverStatus"), 0) << qPrintable(bg.diagnostics());
    // With no login, the single status event carries this exact message instead of starting the
    // server.
    EXPECT_EQ(bg.events()[0]["data"]["error"], "Not logged in. Open the app and login to start the service.");
    bg.sendCommand("restart");
    // Searching from index 1 and expecting 1 means "restart" must add exactly the next event.
    EXPECT_EQ(bg.waitForEvent("serverStatus", {}, 1), 1) << qPrintable(bg.diagnostics());
    // A line that is not JSON must be ignored, not fatal: the stop after it must still give exit
    // code 0, and the log must record the ignored line.
    bg.sendLine("not json");
    bg.sendCommand("stop");
    ASSERT_TRUE(bg.waitForExit()) << qPrintable(bg.diagnostics());
    EXPECT_EQ(bg.process().exitCode(), 0);
    EXPECT_TRUE(bg.diagnostics().contains(QStringLiteral("Ignored a line that is not JSON")))
        << qPrintable(bg.diagnostics());

    // The controller going away ends the service.
    BackgroundProcess ended;
    // bg has already exited, so a second process from the same prefix checks the other way to end.
    useWindowsProgram(ended);
    ended.start();
    ASSERT_EQ(ended.waitForEvent("serverStatus"), 0) << qPrintable(ended.diagnostics());
    // Closing stdin without any command must end the program with exit code 0 and an "End of
    // input" log line.
    ended.closeInput();
    ASSERT_TRUE(ended.waitForExit()) << qPrintable(ended.diagnostics());
    EXPECT_EQ(ended.process().exitCode(), 0);
    EXPECT_TRUE(ended.diagnostics().contains(QStringLiteral("End of input"))) << qPrintable(ended.diagnostics());
}

TEST_F(WindowsProgramTest, BackgroundModeStopsOnACloseRequest)
{
    // Windows always has a desktop; under wine one display shared by the program and taskkill
    // is what lets taskkill find the program's windows.
    Xvfb xvfb;
    // Without Xvfb there is no display to share, so the test skips rather than fails.
    if (!xvfb.start()) {
        KORVEL_SKIP_WITHOUT_TOOL() << "Xvfb is not available (scripts/install-deps installs it)";
    }
    QProcessEnvironment environment = wine.environment();
    environment.insert(QStringLiteral("DISPLAY"), xvfb.display());
    BackgroundProcess closed;
    // Configured here rather than through useWindowsProgram, which would use the prefix
    // environment without DISPLAY.
    closed.useProgram(WinePrefix::runner(), WinePrefix::leadingArguments() << kExe, wine.settingsFile(), environment);
    closed.start();
    ASSERT_EQ(closed.waitForEvent("serverStatus"), 0) << qPrintable(closed.diagnostics());

    // taskkill without /F asks the program's windows to close, as Windows does at a log-off.
    QProcess kill;
    kill.setProcessEnvironment(environment);
    kill.setProcessChannelMode(QProcess::MergedChannels);
    kill.start(WinePrefix::runner(), WinePrefix::leadingArguments()
                                         << QStringLiteral("taskkill") << QStringLiteral("/IM")
                                         << QStringLiteral("korvel-print.exe"));
    // taskkill may take up to 120 s; a non-zero exit code is shown together with its merged
    // output.
    ASSERT_TRUE(kill.waitForFinished(120000));
    EXPECT_EQ(kill.exitCode(), 0) << kill.readAll().constData();
    // The program must end by itself, with exit code 0, and log that the close request made it
    // stop.
    ASSERT_TRUE(closed.waitForExit()) << qPrintable(closed.diagnostics());
    EXPECT_EQ(closed.process().exitCode(), 0);
    EXPECT_TRUE(closed.diagnostics().contains(QStringLiteral("Close requested: stop")))
        << qPrintable(closed.diagnostics());
}

TEST_F(WindowsProgramTest, TheTokenIsStoredWithDataProtectionAndStillWorksAfterARestart)
{
    // The program logs in with kToken but the backend accepts only renewed, so a later print
    // succeeds only if the token set through /configure is the one in use.
    const char* const renewed = "renewed-windows-token";
    ASSERT_NO_FATAL_FAILURE(startSpooler());
    ASSERT_NO_FATAL_FAILURE(startBackend(renewed));
    ASSERT_NO_FATAL_FAILURE(logIn(kToken));
    bg.start();
    ASSERT_EQ(bg.waitForEvent("serverStatus", isRunning), 0) << qPrintable(bg.diagnostics());

    const QByteArray body =
        QByteArray(R"({"api_url":")") + backend.baseUrl().toUtf8() + R"(","api_token":")" + renewed + R"("})";
    const auto configured = request(port, "POST", "/configure", body, {"Content-Type: application/json"});
    ASSERT_TRUE(configured);
    ASSERT_EQ(configured->status, 200) << configured->body.constData();
    // Stopping first means the settings file is read after the process that wrote it has ended.
    bg.sendCommand("stop");
    ASSERT_TRUE(bg.waitForExit()) << qPrintable(bg.diagnostics());

    const QByteArray stored = readAll(wine.settingsFile());
    // The key must be present while neither token's clear text is, so the stored value is in
    // another form.
    EXPECT_TRUE(stored.contains("api_token")) << stored.constData();
    EXPECT_FALSE(stored.contains(renewed)) << "the token is in the settings file in clear text";
    EXPECT_FALSE(stored.contains(kToken)) << "the first token is still in clear text";

    // A new process, the same Windows user: the backend accepts only the renewed token.
    BackgroundProcess again;
    useWindowsProgram(again);
    again.start();
    ASSERT_EQ(again.waitForEvent("serverStatus", isRunning), 0) << qPrintable(again.diagnostics());
    // Counted before posting so an older event cannot satisfy the wait.
    const size_t from = again.events().size();
    const auto reply =
        request(port, "POST", "/print", R"({"type":"invoice","id":1001})", {"Content-Type: application/json"});
    ASSERT_TRUE(reply && reply->status == 202);
    const int last = again.waitForEvent("jobStatus", hasEnded, from);
    ASSERT_GE(last, 0) << qPrintable(again.diagnostics());
    EXPECT_EQ(again.events().at(static_cast<size_t>(last))["data"]["status"], "done")
        << qPrintable(again.diagnostics());
}

TEST_F(WindowsProgramTest, TheWindowAppearsOnADesktop)
{
    Xvfb xvfb;
    if (!xvfb.start()) {
        KORVEL_SKIP_WITHOUT_TOOL() << "Xvfb is not available (scripts/install-deps installs it)";
    }
    QProcess program;
    QProcessEnvironment environment = wine.environment();
    environment.insert(QStringLiteral("DISPLAY"), xvfb.display());
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    // Started without arguments, so the program opens its window; channels are merged so the log
    // line can be found in one stream.
    program.start(WinePrefix::runner(), WinePrefix::leadingArguments() << kExe);
    QByteArray output;
    // Polls for up to 120 s; the program exiting also ends the wait, and the check below tells the
    // two outcomes apart.
    const bool shown = QTest::qWaitFor(
        [&] {
            output += program.readAll();
            return output.contains("[Window] Shown: Korvel Print 1280x720") || program.state() == QProcess::NotRunning;
        },
        120000);
    // Only the prefix is checked here, so a window of another size still passes.
    EXPECT_TRUE(shown && output.contains("[Window] Shown")) << output.constData();

    QProcess tree;
    tree.setProcessEnvironment(environment);
    // xwininfo lists every window on the shared display; one must carry the exact title in quotes.
    tree.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    tree.waitForFinished(30000);
    EXPECT_TRUE(tree.readAll().contains("\"Korvel Print\"")) << "no window titled Korvel Print on the display";

    // For people to look at.
    QDir().mkpath(QStringLiteral(KORVEL_SCREENSHOT_DIR));
    QProcess shot;
    shot.setProcessEnvironment(environment);
    shot.start(QStringLiteral("import"),
               {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral(KORVEL_SCREENSHOT_DIR "/home.png")});
    shot.waitForFinished(30000);
    // endAll ends the program and every other process in the prefix, so the wait below returns
    // quickly.
    wine.endAll();
    program.waitForFinished(30000);
}

TEST_F(WindowsProgramTest, TheInstallerInstallsAndStartsTheProgram)
{
    const QString setup = QStringLiteral(KORVEL_WINDOWS_SETUP);
    // Empty when the build made no installer.
    ASSERT_FALSE(setup.isEmpty()) << "no installer in the Windows build folder";
    const QString folder = wine.userFolder() + QStringLiteral("/AppData/Local/Programs/Korvel Print");
    const QString runKey = QStringLiteral("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    // Removing an earlier install makes the existence checks below prove this run's install.
    QDir(folder).removeRecursively();

    // /S installs silently; the install may take up to 300 s.
    const ProcessResult installed = wine.run({setup, QStringLiteral("/S")}, 300);
    ASSERT_EQ(installed.exitCode, 0) << installed.output;
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/korvel-print.exe")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/assets/tray_icon.ico")));
    EXPECT_TRUE(QFileInfo::exists(
        wine.userFolder() + QStringLiteral("/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Korvel Print.lnk")));
    const ProcessResult run = wine.run({QStringLiteral("reg"), QStringLiteral("query"), runKey});
    EXPECT_NE(run.output.find("Korvel Print"), std::string::npos) << run.output;
    // The Run entry must start the installed executable, with its path in quotes, followed by
    // --hidden.
    EXPECT_NE(run.output.find("korvel-print.exe\" --hidden"), std::string::npos) << run.output;

    // Runs the installed copy through its Windows path, not the build output.
    const ProcessResult version =
        wine.run({WinePrefix::windowsPath(folder + QStringLiteral("/korvel-print.exe")), QStringLiteral("--version")});
    EXPECT_NE(version.output.find("Korvel Print 1.0.0+1"), std::string::npos) << version.output;
}

TEST_F(WindowsProgramTest, TheUninstallerRemovesTheProgram)
{
    const QString setup = QStringLiteral(KORVEL_WINDOWS_SETUP);
    ASSERT_FALSE(setup.isEmpty()) << "no installer in the Windows build folder";
    const QString folder = wine.userFolder() + QStringLiteral("/AppData/Local/Programs/Korvel Print");
    const QString runKey = QStringLiteral("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    // Installed here as well, so this test does not depend on the installer test having run first.
    const ProcessResult installed = wine.run({setup, QStringLiteral("/S")}, 300);
    ASSERT_EQ(installed.exitCode, 0) << installed.output;
    ASSERT_TRUE(QFileInfo::exists(folder + QStringLiteral("/korvel-print.exe")));

    // As the Apps list runs it (its QuietUninstallString): the uninstaller copies itself out of
    // the folder, starts the copy and ends at once; the copy does the removal.
    const ProcessResult removed =
        wine.run({WinePrefix::windowsPath(folder) + QStringLiteral("\\uninstall.exe"), QStringLiteral("/S")});
    ASSERT_EQ(removed.exitCode, 0) << removed.output;
    // The copy removes the folder after uninstall.exe has already exited, so the test polls for up
    // to 60 s and lists whatever is left on failure.
    EXPECT_TRUE(QTest::qWaitFor([&folder] { return !QFileInfo::exists(folder); }, 60000))
        << "still there: " << qPrintable(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u' '));
    const ProcessResult after = wine.run({QStringLiteral("reg"), QStringLiteral("query"), runKey});
    // The Run entry must be gone too, so nothing starts the removed program at log-in.
    EXPECT_EQ(after.output.find("Korvel Print"), std::string::npos) << after.output;
}

} // namespace
} // namespace korvel::test
