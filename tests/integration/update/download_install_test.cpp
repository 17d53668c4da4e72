// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/settings_service.h"
#include "app/update/download_progress_dialog.h"
#include "app/update/installer_script.h"
#include "app/update/update_dialog.h"
#include "app/update/update_service.h"
#include "tests/fixtures/fake_backend/fake_billing_backend.h"
#include "tests/integration/update/zip_builder.h"
#include "tests/support/run_task.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace korvel {
namespace {

using test::FakeBillingBackend;
using test::FakeReply;

QByteArray goodArchive()
{
    // Holds an executable script (regular file, mode 755), a directory entry and a plain 644 file.
    // Extraction therefore has to handle all three kinds.
    return test::makeZip({{QStringLiteral("korvel-print"), "#!/bin/sh\necho new\n", 0100755},
                          {QStringLiteral("data/"), QByteArray(), 040755},
                          {QStringLiteral("data/new.txt"), "new", 0100644}});
}

QString sha256Of(const QByteArray& data)
{
    // Lowercase hex SHA-256, the form the offers and the version reply carry.
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

class DownloadInstallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(backend_.listen());
        // Uses an in-memory token vault, so these tests never touch a keyring or token file.
        settings_ = std::make_unique<SettingsService>(
            [path = config_.filePath(QStringLiteral("s.ini"))] { return std::make_unique<IniPreferencesStore>(path); },
            std::make_unique<MemoryTokenVault>());
        // The window must be shown for dialogs parented under `screen_` to become visible.
        // `visibleDialogs` and the click helpers find those dialogs through it.
        window_ = std::make_unique<QWidget>();
        window_->resize(800, 500);
        // Owned by `window_` through Qt parenting, so it is not deleted separately.
        screen_ = new QWidget(window_.get());
        window_->show();
        executable_ = QDir(install_.path()).filePath(QStringLiteral("korvel-print"));
    }

    UpdateEnvironment environment()
    {
        // Starts from the real environment and replaces every part that would affect the machine:
        // temp folder, executable path, process id, installer start and process exit.
        UpdateEnvironment env = UpdateEnvironment::system();
        env.tempDir = temp_.path();
        env.executablePath = executable_;
        env.processId = 4242;
        // Records each launch instead of running anything. When `installerStarts_` is false it
        // reports failure with the error "no shell".
        env.startInstaller = [this](const InstallerLaunch& launch, QString* error) {
            launches_.append(launch);
            if (!installerStarts_) {
                *error = QStringLiteral("no shell");
            }
            return installerStarts_;
        };
        // Counts requests to end the process instead of exiting the test run.
        env.endProcess = [this] { ++ended_; };
        return env;
    }

    UpdateInfo offer(const char* path, QString sha256) const
    {
        UpdateInfo info;
        info.version = QStringLiteral("1.2.0");
        info.versionCode = 12;
        info.downloadUrl = backend_.baseUrl() + QString::fromLatin1(path);
        info.hasUpdate = true;
        info.sha256 = std::move(sha256);
        return info;
    }

    // A new service per call. `failure_` holds the message shown for a failure, or nullopt when
    // the update went ahead or stopped without anything to say.
    void install(const UpdateInfo& info)
    {
        UpdateService service(*settings_, environment());
        failure_ = test::run(service.downloadAndInstall(screen_, info));
    }

    // What the temporary folder holds besides what a test put there.
    QStringList leftInTemp() const
    {
        // `QDir::System` also lists entries such as broken symlinks, so a leftover dangling link
        // is still counted.
        QStringList left = QDir(temp_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        // The victim file is planted by tests on purpose and is not a leftover.
        left.removeAll(QStringLiteral("victim.txt"));
        return left;
    }

    // A failure must give exactly this message, leave the temp folder empty, not end the process
    // and leave no progress dialog showing.
    void expectFailure(const QString& message)
    {
        EXPECT_EQ(failure_, std::optional<QString>(message));
        EXPECT_TRUE(leftInTemp().isEmpty()) << leftInTemp().join(u' ').toStdString();
        EXPECT_EQ(ended_, 0);
        EXPECT_EQ(visibleDialogs(), 0);
    }

    int visibleDialogs() const
    {
        // Counts only visible dialogs, so a progress dialog that was hidden but not yet deleted is
        // ignored.
        const auto dialogs = window_->findChildren<DownloadProgressDialog*>();
        return static_cast<int>(
            std::count_if(dialogs.begin(), dialogs.end(), [](QWidget* w) { return w->isVisible(); }));
    }

    QTemporaryDir config_;
    QTemporaryDir temp_;
    QTemporaryDir install_;
    QString executable_;
    FakeBillingBackend backend_;
    std::unique_ptr<SettingsService> settings_;
    std::unique_ptr<QWidget> window_;
    QWidget* screen_ = nullptr;
    QList<InstallerLaunch> launches_;
    bool installerStarts_ = true;
    int ended_ = 0;
    std::optional<QString> failure_;
};

TEST_F(DownloadInstallTest, VerifiedArchiveStartsTheInstallerFromAPrivateFolderAndEnds)
{
    const QByteArray zip = goodArchive();
    FakeReply reply = FakeReply::json(200, zip);
    // 64-byte chunks split even this small archive into many reads.
    reply.chunkSize = 64;
    reply.chunkInterval = std::chrono::milliseconds(1);
    backend_.setReply("GET", "/k.zip", reply);
    install(offer("/k.zip", sha256Of(zip)));

    EXPECT_EQ(failure_, std::nullopt);
    ASSERT_EQ(launches_.size(), 1);
    const InstallerLaunch& launch = launches_.front();
    // The archive and the script lie in a folder made for this update, which only this user
    // can enter, and which the installer removes when it is done.
    const QFileInfo folder(QFileInfo(launch.scriptPath).absolutePath());
    // The update folder lies directly inside the configured temp folder.
    EXPECT_EQ(folder.absolutePath(), QFileInfo(temp_.path()).absoluteFilePath());
    EXPECT_TRUE(folder.fileName().startsWith(QStringLiteral("korvel-print-update-")))
        << folder.fileName().toStdString();
    // Strips the `User` permission flags, then requires owner read, write and execute and nothing
    // else, which matches mode 0700.
    EXPECT_EQ(folder.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString archive = QDir(folder.filePath()).filePath(QStringLiteral("korvel_print_update.zip"));
    EXPECT_EQ(launch.program, QStringLiteral("/bin/sh"));
    // Arguments are, in order: the script, the archive, the install folder, the executable and the
    // process id.
    EXPECT_EQ(launch.arguments,
              (QStringList{QDir(folder.filePath()).filePath(QStringLiteral("korvel_print_updater.sh")), archive,
                           QFileInfo(executable_).absolutePath(), executable_, QStringLiteral("4242")}));
    QFile script(launch.scriptPath);
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    EXPECT_EQ(script.readAll(), posixInstallerScript());
    QFile file(archive);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), zip);
    // The process is asked to end once, after the installer has been started.
    EXPECT_EQ(ended_, 1);
    EXPECT_EQ(visibleDialogs(), 0);
    // The download is a plain GET: nothing of the backend's credentials goes along.
    ASSERT_EQ(backend_.requests().size(), 1);
    EXPECT_FALSE(backend_.requests().front().hasHeader("Authorization"));
}

// Another user of the machine who puts files or links under the names the update uses in the
// shared temporary folder, first, changes nothing: neither what is installed nor their target.
TEST_F(DownloadInstallTest, PlantedFilesAndLinksInTheTemporaryFolderChangeNothing)
{
    const QString victim = temp_.filePath(QStringLiteral("victim.txt"));
    QFile mine(victim);
    // Planted before the update runs: a victim file, an evil archive under the archive's name, and
    // a link to the victim under the script's name.
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly) && mine.write("mine") == 4);
    mine.close();
    const QByteArray evilZip = test::makeZip({{QStringLiteral("korvel-print"), "#!/bin/sh\necho evil\n", 0100755}});
    QFile planted(temp_.filePath(QStringLiteral("korvel_print_update.zip")));
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly) && planted.write(evilZip) == evilZip.size());
    planted.close();
    ASSERT_TRUE(QFile::link(victim, temp_.filePath(QStringLiteral("korvel_print_updater.sh"))));
    const QStringList before = leftInTemp();

    const QByteArray zip = goodArchive();
    backend_.setReply("GET", "/k.zip", FakeReply::json(200, zip));
    install(offer("/k.zip", sha256Of(zip)));

    ASSERT_EQ(launches_.size(), 1);
    const QString archive = launches_.front().arguments.value(1);
    QFile installed(archive);
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    EXPECT_EQ(installed.readAll(), zip);
    // The script must not be the planted link at the shared name.
    EXPECT_NE(launches_.front().scriptPath, temp_.filePath(QStringLiteral("korvel_print_updater.sh")));
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    // Neither the link's target nor the planted archive may have been written.
    EXPECT_EQ(mine.readAll(), "mine");
    ASSERT_TRUE(planted.open(QIODevice::ReadOnly));
    EXPECT_EQ(planted.readAll(), evilZip);
    // Beside what was planted, only the update's own folder.
    QStringList after = leftInTemp();
    for (const QString& name : before) {
        // Every planted name must still be there.
        EXPECT_TRUE(after.removeOne(name)) << name.toStdString();
    }
    EXPECT_EQ(after, QStringList{QFileInfo(archive).dir().dirName()});
}

TEST_F(DownloadInstallTest, RefusedOrFailedDownloadsSayWhy)
{
    const QByteArray zip = goodArchive();
    struct Case {
        const char* name;
        QByteArray body;
        int status;
        QString sha256; // empty: the body's own
        QString message;
    };
    // A good entry next to one that climbs out through `../`. The whole archive must be refused,
    // not just that entry.
    const QByteArray parentEntries =
        test::makeZip({{QStringLiteral("ok.txt"), "ok"}, {QStringLiteral("../evil.sh"), "rm -rf ~"}});
    const QByteArray damaged = zip.left(zip.size() / 2) + QByteArray(zip.size() - zip.size() / 2, '\0');
    const Case cases[] = {
        {"404", R"({"message":"Not found"})", 404, QString(),
         QStringLiteral("Update failed: Exception: Server returned HTTP 404")},
        {"checksum mismatch", zip, 200, QStringLiteral("0").repeated(64),
         QStringLiteral("Update failed: checksum mismatch")},
        {"parent entries", parentEntries, 200, QString(),
         QStringLiteral("Update failed: the update archive holds an unsafe path: ../evil.sh")},
        {"absolute entry", test::makeZip({{QStringLiteral("/etc/evil"), "x"}}), 200, QString(),
         QStringLiteral("Update failed: the update archive holds an unsafe path: /etc/evil")},
        {"symbolic link", test::makeZip({{QStringLiteral("lib"), "/etc", 0120777}}), 200, QString(),
         QStringLiteral("Update failed: the update archive holds a symbolic link: lib")},
        {"not a zip", "<html>maintenance</html>", 200, QString(),
         QStringLiteral("Update failed: the update is not a readable ZIP archive (Not a zip archive)")},
        {"damaged zip", damaged, 200, QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend_.setReply("GET", "/k.zip", FakeReply::json(c.status, c.body));
        install(offer("/k.zip", c.sha256.isEmpty() ? sha256Of(c.body) : c.sha256));
        if (c.message.isEmpty()) {
            ASSERT_TRUE(failure_.has_value());
            EXPECT_TRUE(failure_->startsWith(QStringLiteral("Update failed: the update "))) << failure_->toStdString();
            EXPECT_TRUE(leftInTemp().isEmpty());
        } else {
            expectFailure(c.message);
        }
        // `launches_` is never cleared, so an installer start in any earlier case would also fail
        // this check.
        EXPECT_TRUE(launches_.isEmpty());
    }
}

TEST_F(DownloadInstallTest, InstallerThatCannotStart)
{
    const QByteArray zip = goodArchive();
    backend_.setReply("GET", "/k.zip", FakeReply::json(200, zip));
    installerStarts_ = false;
    install(offer("/k.zip", sha256Of(zip)));
    expectFailure(QStringLiteral("Update failed: Exception: Cannot start the installer: no shell"));
}

TEST_F(DownloadInstallTest, NothingIsFetchedWhenItCannotBeTrustedOrChecked)
{
    struct Case {
        const char* name;
        std::optional<QString> url;
        QString sha256;
        QString message; // empty: nothing to tell
    };
    // A well-formed 64-character hex hash, so only the URL decides the first cases.
    const QString hash = QStringLiteral("ab").repeated(32);
    const Case cases[] = {
        {"no URL", std::nullopt, hash, QString()},
        {"empty URL", QString(), hash, QString()},
        {"plain HTTP elsewhere", QStringLiteral("http://updates.example.com/k.zip"), hash,
         QStringLiteral("Update failed: Exception: Refusing to download the update over an insecure connection: "
                        "http://updates.example.com/k.zip")},
        {"not HTTP at all", QStringLiteral("file:///etc/passwd"), hash,
         QStringLiteral("Update failed: Exception: Refusing to download the update over an insecure connection: "
                        "file:///etc/passwd")},
        {"no checksum", backend_.baseUrl() + QStringLiteral("/k.zip"), QString(),
         QStringLiteral("Update failed: the version reply gives no sha256 for this update, so it is not installed")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateInfo info = offer("/k.zip", c.sha256);
        info.downloadUrl = c.url;
        install(info);
        EXPECT_EQ(failure_, c.message.isEmpty() ? std::nullopt : std::optional<QString>(c.message));
        // Requests accumulate across cases, so an empty list after each case shows that none of
        // them fetched anything.
        EXPECT_TRUE(backend_.requests().isEmpty());
        EXPECT_EQ(visibleDialogs(), 0);
        EXPECT_TRUE(leftInTemp().isEmpty());
    }
}

TEST_F(DownloadInstallTest, ReadOnlyInstallationIsToldBeforeDownloading)
{
    // Makes the install folder read-only for its owner.
    ASSERT_TRUE(QFile::setPermissions(install_.path(), QFile::ReadOwner | QFile::ExeOwner));
    // Root can still write there, so the test cannot check the refusal. It restores the
    // permissions and skips.
    if (QFileInfo(install_.path()).isWritable()) {
        QFile::setPermissions(install_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        GTEST_SKIP() << "this user can write to a read-only folder (root)";
    }
    install(offer("/k.zip", sha256Of(goodArchive())));
    // Restores write permission before checking, so the temporary folder can still be removed even
    // if a check fails.
    QFile::setPermissions(install_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(
        failure_,
        QStringLiteral("Update failed: Exception: The installation folder %1 is not writable").arg(install_.path()));
    // The folder is checked before downloading, so no request reaches the backend.
    EXPECT_TRUE(backend_.requests().isEmpty());
}

TEST_F(DownloadInstallTest, CancelMidwayLeavesNothingAndSaysNothing)
{
    const QByteArray big(400 * 1024, 'z');
    FakeReply reply = FakeReply::json(200, big);
    reply.chunkSize = 1024;
    reply.chunkInterval = std::chrono::milliseconds(10);
    backend_.setReply("GET", "/k.zip", reply);
    QStringList seen;
    QTimer poll;
    // Polls every 5 ms and records each status the visible dialog shows. It clicks Cancel once a
    // percentage other than 0% is displayed, which is a point where the download has started but
    // not finished.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = window_->findChild<DownloadProgressDialog*>();
        if (dialog == nullptr || !dialog->isVisible()) {
            return;
        }
        seen.append(dialog->status());
        if (dialog->status().endsWith(QStringLiteral("% \u2014 please wait...")) &&
            dialog->status() != u"0% \u2014 please wait...") {
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        }
    });
    poll.start(5);
    install(offer("/k.zip", sha256Of(big)));
    poll.stop();
    // A non-empty list proves the progress dialog actually appeared.
    ASSERT_FALSE(seen.isEmpty());
    // A cancel by the user is not a failure, so nothing is reported.
    EXPECT_EQ(failure_, std::nullopt);
    EXPECT_TRUE(leftInTemp().isEmpty());
    EXPECT_TRUE(launches_.isEmpty());
    EXPECT_EQ(ended_, 0);
}

TEST_F(DownloadInstallTest, UpdateNowInTheDialogDownloads)
{
    const QByteArray zip = goodArchive();
    backend_.setReply("GET", "/k.zip", FakeReply::json(200, zip));
    // The zero-delay timer fires once the event loop runs while the dialog task is in progress. It
    // then finds the dialog and presses "Update now".
    QTimer::singleShot(0, [this] {
        auto* dialog = window_->findChild<UpdateDialog*>();
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(dialog->updateNowButton(), Qt::LeftButton);
    });
    UpdateService service(*settings_, environment());
    test::run(service.showUpdateDialog(screen_, offer("/k.zip", sha256Of(zip))));
    EXPECT_EQ(launches_.size(), 1);
    EXPECT_EQ(ended_, 1);
}

// In one run a build the user declined, or whose installation failed, is not offered again;
// another build still is.
TEST_F(DownloadInstallTest, ADeclinedOrFailedBuildIsNotOfferedAgainInThisRun)
{
    // The version check needs the backend URL and a token in the settings.
    test::run(settings_->load());
    test::run(settings_->setApiSettings(backend_.baseUrl(), QStringLiteral("token")));
    // For example, code 7 builds version "1.7.0" with a Linux download URL on the backend and a
    // 64-character sha256 of 'a's.
    const auto versionReply = [this](int code) {
        return FakeReply::json(200, QByteArray(R"({"data":{"version_code":)") + QByteArray::number(code) +
                                        R"(,"version":"1.)" + QByteArray::number(code) +
                                        R"(.0","linux":{"download_url":")" + backend_.baseUrl().toUtf8() +
                                        R"(/k.zip","sha256":")" + QByteArray(64, 'a') + R"("}}})");
    };
    // Shared by every service created below. The memory of skipped builds therefore outlives a
    // single service within this run.
    const auto skipped = std::make_shared<SkippedBuilds>();
    // True only when the check found an update and it is flagged as one.
    const auto offered = [&](int code) {
        backend_.setReply("GET", "/api/print-service/version", versionReply(code));
        UpdateService service(*settings_, environment(), skipped);
        const std::optional<UpdateInfo> found = test::run(service.checkForUpdate());
        return found && found->hasUpdate;
    };

    ASSERT_TRUE(offered(7));
    // The download then gets a 404, so installing build 7 fails with a message.
    backend_.setReply("GET", "/k.zip", FakeReply::json(404, "{}"));
    {
        UpdateService service(*settings_, environment(), skipped);
        const std::optional<UpdateInfo> found = test::run(service.checkForUpdate());
        ASSERT_TRUE(found.has_value());
        EXPECT_TRUE(test::run(service.downloadAndInstall(screen_, *found)).has_value());
    }
    // A build whose installation failed is no longer offered.
    EXPECT_FALSE(offered(7));

    ASSERT_TRUE(offered(8));
    {
        UpdateService service(*settings_, environment(), skipped);
        const std::optional<UpdateInfo> found = test::run(service.checkForUpdate());
        ASSERT_TRUE(found.has_value());
        QTimer::singleShot(0, [this] {
            auto* dialog = window_->findChild<UpdateDialog*>();
            ASSERT_NE(dialog, nullptr);
            // Pressing "Later" declines the build. `showUpdateDialog` then returns nothing to
            // report.
            QTest::mouseClick(dialog->laterButton(), Qt::LeftButton);
        });
        EXPECT_EQ(test::run(service.showUpdateDialog(screen_, *found)), std::nullopt);
    }
    EXPECT_FALSE(offered(8));
    // A newer build, 9, is still offered after 7 and 8 were skipped.
    EXPECT_TRUE(offered(9));
    // Neither the failed build nor the declined one got as far as starting the installer.
    EXPECT_TRUE(launches_.isEmpty());
}

} // namespace
} // namespace korvel
