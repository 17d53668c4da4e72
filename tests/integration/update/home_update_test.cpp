// SPDX-License-Identifier: GPL-3.0-or-later
// The update as the user meets it: the home screen's start-up check against the fake backend
// shows the banner and the dialog, and "Update Now" downloads, verifies and installs.
#include "app/app.h"
#include "app/screens/home_screen.h"
#include "app/screens/update_banner.h"
#include "app/screens/window_control.h"
#include "app/update/download_progress_dialog.h"
#include "app/update/update_dialog.h"
#include "app/update/update_service.h"
#include "tests/fixtures/fake_backend/fake_billing_backend.h"
#include "tests/integration/update/zip_builder.h"
#include "tests/support/run_task.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace korvel {
namespace {

// Its show, hide, focus and exit calls do nothing, and it always reports a visible window with a
// tray, so the app can run the update flow without a desktop window or quitting.
class StillWindow : public WindowControl {
public:
    void showWindow() override {}
    void hideWindow() override {}
    void focusWindow() override {}
    bool isWindowVisible() const override { return true; }
    bool hasTray() const override { return true; }
    void exitApp() override {}
};

// Runs the user's whole path in one widget tree: the start-up check, the dialog and banner, then
// "Update Now" through download and verification to the installer launch, which is only recorded
// here.
TEST(HomeUpdate, BannerDialogAndInstallAgainstTheFakeBackend)
{
    test::FakeBillingBackend backend;
    ASSERT_TRUE(backend.listen());
    // The archive holds one executable entry, and its SHA-256 hex digest goes into the version
    // reply so that the downloaded bytes pass the checksum check.
    const QByteArray zip = test::makeZip({{QStringLiteral("korvel-print"), "#!/bin/sh\n", 0100755}});
    const QByteArray hash = QCryptographicHash::hash(zip, QCryptographicHash::Sha256).toHex();
    // Version code 99 is above the running code 1 set in the offer below, so the check finds an
    // update, and the download URL points back at the same backend.
    backend.setReply(
        "GET", "/api/print-service/version",
        test::FakeReply::json(200, R"({"data":{"version_code":99,"version":"9.0.0","linux":{"download_url":")" +
                                       backend.baseUrl().toUtf8() + R"(/k.zip","sha256":")" + hash +
                                       R"("},"release_notes":"Faster receipts"}})"));
    test::FakeReply archive = test::FakeReply::json(200, zip);
    // Serving the archive 16 bytes every 2 ms spreads the download over many chunks, so the
    // progress dialog stays up long enough for the poll timer to see its status text.
    archive.chunkSize = 16;
    archive.chunkInterval = std::chrono::milliseconds(2);
    backend.setReply("GET", "/k.zip", archive);

    QTemporaryDir dir;
    QTemporaryDir install;
    auto settings = std::make_unique<SettingsService>(
        [path = dir.filePath(QStringLiteral("s.ini"))] { return std::make_unique<IniPreferencesStore>(path); },
        std::make_unique<MemoryTokenVault>());
    test::run(settings->load());
    // Logged in, so the home screen shows its cards (and the banner above them), with the
    // local server on a free port.
    QTcpServer probe;
    // Listening on the loopback with no port lets the system pick a free one, and closing the
    // probe releases that port for the app's local server.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    test::run(settings->setPort(port));
    test::run(settings->setApiSettings(backend.baseUrl(), QStringLiteral("token")));

    QList<InstallerLaunch> launches;
    int ended = 0;
    VelmoraApp::Dependencies deps;
    // Gives the app an empty interface list instead of querying the host.
    deps.service.listInterfaces = [] { return QList<QList<QHostAddress>>{}; };
    // The app calls this with its own settings. The environment starts from system() but runs as
    // 1.0.0 (code 1), writes into the temporary folder and treats the install folder as home. It
    // records installer launches and process ends in the captured counters instead of starting a
    // script or exiting.
    deps.makeUpdateOffer = [&](SettingsService& s) -> std::unique_ptr<UpdateOffer> {
        UpdateEnvironment env = UpdateEnvironment::system();
        env.running = {QStringLiteral("1.0.0"), 1};
        env.tempDir = dir.path();
        env.executablePath = QDir(install.path()).filePath(QStringLiteral("korvel-print"));
        // Returning true reports a successful launch, and the error out-parameter is left
        // untouched.
        env.startInstaller = [&](const InstallerLaunch& launch, QString*) {
            launches.append(launch);
            return true;
        };
        env.endProcess = [&] { ++ended; };
        return std::make_unique<UpdateService>(s, env);
    };
    StillWindow window;
    VelmoraApp app(std::move(settings), std::move(deps), window);
    app.resize(900, 700);
    // The spy exists before show(), so a check that ends during or right after showing is still
    // caught.
    QSignalSpy checked(&app.home(), &HomeScreen::updateCheckEnded);
    app.show();
    ASSERT_TRUE(checked.wait(20000));

    // The dialog may appear after the check-ended signal, so it is waited for separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.findChild<UpdateDialog*>() != nullptr; }, 5000));
    auto* dialog = app.findChild<UpdateDialog*>();
    EXPECT_EQ(dialog->title(), QStringLiteral("Update Available \u2014 v9.0.0"));
    EXPECT_EQ(dialog->body(), QStringLiteral("Faster receipts"));
    EXPECT_TRUE(app.home().heldUpdate().has_value());
    EXPECT_TRUE(app.home().updateBanner()->isVisible());
    EXPECT_EQ(app.home().updateBanner()->text(), QStringLiteral("Korvel Print v9.0.0 is available"));
    // processEvents lets pending layout and painting run before the grab, so the saved screenshot
    // shows the dialog and banner.
    QDir().mkpath(QStringLiteral(KORVEL_SCREENSHOT_DIR));
    QCoreApplication::processEvents();
    EXPECT_TRUE(app.grab().save(QStringLiteral(KORVEL_SCREENSHOT_DIR "/home_update_dialog.png")));

    QStringList statuses;
    QTimer poll;
    // Records each distinct status the progress dialog shows. value() on an empty list yields an
    // empty string, so the first status is compared against that.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* progress = app.findChild<DownloadProgressDialog*>();
        if (progress != nullptr && progress->isVisible() && statuses.value(statuses.size() - 1) != progress->status()) {
            statuses.append(progress->status());
        }
    });
    poll.start(1);
    QTest::mouseClick(dialog->updateNowButton(), Qt::LeftButton);
    // ended rises only when the service ends the process after launching the installer, so this
    // waits for the whole download, verification and install.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended > 0; }, 20000));
    poll.stop();
    ASSERT_EQ(launches.size(), 1);
    // The launch's second argument is the archive path. It must be named korvel_print_update.zip
    // and sit in a folder directly inside the temporary dir, since its parent's parent is that
    // dir.
    const QFileInfo archivePath(launches.front().arguments.value(1));
    EXPECT_EQ(archivePath.fileName(), QStringLiteral("korvel_print_update.zip"));
    EXPECT_EQ(QFileInfo(archivePath.absolutePath()).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    ASSERT_FALSE(statuses.isEmpty());
    // The last status seen has the percentage form, so progress text was still updating when the
    // download finished.
    EXPECT_TRUE(statuses.back().endsWith(QStringLiteral("% \u2014 please wait..."))) << statuses.back().toStdString();
}

} // namespace
} // namespace korvel
