// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/message_bar.h"
#include "app/screens/theme.h"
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
    return test::makeZip({{QStringLiteral("korvel-print"), "#!/bin/sh\necho new\n", 0100755},
                          {QStringLiteral("data/"), QByteArray(), 040755},
                          {QStringLiteral("data/new.txt"), "new", 0100644}});
}

QString sha256Of(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

class DownloadInstallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(backend_.listen());
        settings_ = std::make_unique<SettingsService>(
            [path = temp_.filePath(QStringLiteral("s.ini"))] { return std::make_unique<IniPreferencesStore>(path); },
            std::make_unique<MemoryTokenVault>());
        window_ = std::make_unique<QWidget>();
        window_->resize(800, 500);
        screen_ = new QWidget(window_.get());
        bar_ = new MessageBar(window_.get());
        window_->show();
        executable_ = QDir(install_.path()).filePath(QStringLiteral("korvel-print"));
    }

    UpdateEnvironment environment()
    {
        UpdateEnvironment env = UpdateEnvironment::system();
        env.tempDir = temp_.path();
        env.executablePath = executable_;
        env.processId = 4242;
        env.startInstaller = [this](const InstallerLaunch& launch, QString* error) {
            launches_.append(launch);
            if (!installerStarts_) {
                *error = QStringLiteral("no shell");
            }
            return installerStarts_;
        };
        env.endProcess = [this] { ++ended_; };
        return env;
    }

    UpdateInfo offer(const char* path, QString sha256 = {}) const
    {
        UpdateInfo info;
        info.version = QStringLiteral("1.2.0");
        info.downloadUrl = backend_.baseUrl() + QString::fromLatin1(path);
        info.hasUpdate = true;
        info.sha256 = std::move(sha256);
        return info;
    }

    void install(const UpdateInfo& info)
    {
        UpdateService service(*settings_, environment());
        test::run(service.downloadAndInstall(screen_, info));
    }

    QString archive() const { return temp_.filePath(QStringLiteral("korvel_print_update.zip")); }

    void expectFailure(const QString& message)
    {
        EXPECT_TRUE(bar_->isVisible());
        EXPECT_EQ(bar_->text(), message);
        EXPECT_EQ(bar_->background(), theme::red);
        EXPECT_EQ(bar_->duration(), std::chrono::milliseconds(5000));
        EXPECT_FALSE(QFile::exists(archive()));
        EXPECT_EQ(ended_, 0);
        EXPECT_EQ(visibleDialogs(), 0);
    }

    int visibleDialogs() const
    {
        const auto dialogs = window_->findChildren<DownloadProgressDialog*>();
        return static_cast<int>(
            std::count_if(dialogs.begin(), dialogs.end(), [](QWidget* w) { return w->isVisible(); }));
    }

    QTemporaryDir temp_;
    QTemporaryDir install_;
    QString executable_;
    FakeBillingBackend backend_;
    std::unique_ptr<SettingsService> settings_;
    std::unique_ptr<QWidget> window_;
    QWidget* screen_ = nullptr;
    MessageBar* bar_ = nullptr;
    QList<InstallerLaunch> launches_;
    bool installerStarts_ = true;
    int ended_ = 0;
};

TEST_F(DownloadInstallTest, VerifiedArchiveStartsTheInstallerAndEnds)
{
    const QByteArray zip = goodArchive();
    FakeReply reply = FakeReply::json(200, zip);
    reply.chunkSize = 64;
    reply.chunkInterval = std::chrono::milliseconds(1);
    backend_.setReply("GET", "/k.zip", reply);
    install(offer("/k.zip", sha256Of(zip)));

    ASSERT_EQ(launches_.size(), 1);
    const InstallerLaunch& launch = launches_.front();
    EXPECT_EQ(launch.program, QStringLiteral("/bin/sh"));
    EXPECT_EQ(launch.arguments,
              (QStringList{temp_.filePath(QStringLiteral("korvel_print_updater.sh")), archive(),
                           QFileInfo(executable_).absolutePath(), executable_, QStringLiteral("4242")}));
    QFile script(launch.scriptPath);
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    EXPECT_EQ(script.readAll(), posixInstallerScript());
    QFile file(archive());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), zip);
    EXPECT_EQ(ended_, 1);
    EXPECT_FALSE(bar_->isVisible());
    EXPECT_EQ(visibleDialogs(), 0);
    // The download is a plain GET: nothing of the backend's credentials goes along.
    ASSERT_EQ(backend_.requests().size(), 1);
    EXPECT_FALSE(backend_.requests().front().hasHeader("Authorization"));
}

TEST_F(DownloadInstallTest, RefusedOrFailedDownloadsSayWhy)
{
    const QByteArray zip = goodArchive();
    struct Case {
        const char* name;
        FakeReply reply;
        QString sha256;
        QString message;
    };
    const Case cases[] = {
        {"404", FakeReply::json(404, R"({"message":"Not found"})"), QString(),
         QStringLiteral("Update failed: Exception: Server returned HTTP 404")},
        {"checksum mismatch", FakeReply::json(200, zip), QStringLiteral("0").repeated(64),
         QStringLiteral("Update failed: checksum mismatch")},
        {"parent entries",
         FakeReply::json(200,
                         test::makeZip({{QStringLiteral("ok.txt"), "ok"}, {QStringLiteral("../evil.sh"), "rm -rf ~"}})),
         QString(), QStringLiteral("Update failed: the update archive holds an unsafe path: ../evil.sh")},
        {"absolute entry", FakeReply::json(200, test::makeZip({{QStringLiteral("/etc/evil"), "x"}})), QString(),
         QStringLiteral("Update failed: the update archive holds an unsafe path: /etc/evil")},
        {"symbolic link", FakeReply::json(200, test::makeZip({{QStringLiteral("lib"), "/etc", 0120777}})), QString(),
         QStringLiteral("Update failed: the update archive holds a symbolic link: lib")},
        {"not a zip", FakeReply::json(200, "<html>maintenance</html>"), QString(),
         QStringLiteral("Update failed: the update is not a readable ZIP archive (Not a zip archive)")},
        {"damaged zip", FakeReply::json(200, zip.left(zip.size() / 2) + QByteArray(zip.size() - zip.size() / 2, '\0')),
         QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bar_->hide();
        backend_.setReply("GET", "/k.zip", c.reply);
        install(offer("/k.zip", c.sha256));
        if (c.message.isEmpty()) {
            EXPECT_TRUE(bar_->text().startsWith(QStringLiteral("Update failed: the update ")))
                << bar_->text().toStdString();
            EXPECT_FALSE(QFile::exists(archive()));
        } else {
            expectFailure(c.message);
        }
        EXPECT_TRUE(launches_.isEmpty());
    }
}

TEST_F(DownloadInstallTest, InstallerThatCannotStart)
{
    backend_.setReply("GET", "/k.zip", FakeReply::json(200, goodArchive()));
    installerStarts_ = false;
    install(offer("/k.zip"));
    expectFailure(QStringLiteral("Update failed: Exception: Cannot start the installer: no shell"));
    EXPECT_FALSE(QFile::exists(temp_.filePath(QStringLiteral("korvel_print_updater.sh"))));
}

TEST_F(DownloadInstallTest, NothingIsFetchedWhenItCannotBeTrusted)
{
    struct Case {
        const char* name;
        std::optional<QString> url;
        QString message; // empty: nothing shown at all
    };
    const Case cases[] = {
        {"no URL", std::nullopt, QString()},
        {"empty URL", QString(), QString()},
        {"plain HTTP elsewhere", QStringLiteral("http://updates.example.com/k.zip"),
         QStringLiteral("Update failed: Exception: Refusing to download the update over an insecure connection: "
                        "http://updates.example.com/k.zip")},
        {"not HTTP at all", QStringLiteral("file:///etc/passwd"),
         QStringLiteral("Update failed: Exception: Refusing to download the update over an insecure connection: "
                        "file:///etc/passwd")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bar_->hide();
        UpdateInfo info = offer("/k.zip");
        info.downloadUrl = c.url;
        install(info);
        EXPECT_EQ(bar_->isVisible(), !c.message.isEmpty());
        if (!c.message.isEmpty()) {
            EXPECT_EQ(bar_->text(), c.message);
        }
        EXPECT_TRUE(backend_.requests().isEmpty());
        EXPECT_EQ(visibleDialogs(), 0);
    }
}

TEST_F(DownloadInstallTest, ReadOnlyInstallationIsToldBeforeDownloading)
{
    ASSERT_TRUE(QFile::setPermissions(install_.path(), QFile::ReadOwner | QFile::ExeOwner));
    if (QFileInfo(install_.path()).isWritable()) {
        QFile::setPermissions(install_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        GTEST_SKIP() << "this user can write to a read-only folder (root)";
    }
    install(offer("/k.zip"));
    QFile::setPermissions(install_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(
        bar_->text(),
        QStringLiteral("Update failed: Exception: The installation folder %1 is not writable").arg(install_.path()));
    EXPECT_TRUE(backend_.requests().isEmpty());
}

TEST_F(DownloadInstallTest, CancelMidwayLeavesNothingAndSaysNothing)
{
    FakeReply reply = FakeReply::json(200, QByteArray(400 * 1024, 'z'));
    reply.chunkSize = 1024;
    reply.chunkInterval = std::chrono::milliseconds(10);
    backend_.setReply("GET", "/k.zip", reply);
    QStringList seen;
    QTimer poll;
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
    install(offer("/k.zip"));
    poll.stop();
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_FALSE(QFile::exists(archive()));
    EXPECT_FALSE(bar_->isVisible());
    EXPECT_TRUE(launches_.isEmpty());
    EXPECT_EQ(ended_, 0);
}

TEST_F(DownloadInstallTest, UpdateNowInTheDialogDownloads)
{
    backend_.setReply("GET", "/k.zip", FakeReply::json(200, goodArchive()));
    QTimer::singleShot(0, [this] {
        auto* dialog = window_->findChild<UpdateDialog*>();
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(dialog->updateNowButton(), Qt::LeftButton);
    });
    UpdateService service(*settings_, environment());
    test::run(service.showUpdateDialog(screen_, offer("/k.zip")));
    EXPECT_EQ(launches_.size(), 1);
    EXPECT_EQ(ended_, 1);
}

} // namespace
} // namespace korvel
