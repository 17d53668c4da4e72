// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/log.h"
#include "app/services/keyring_token_vault.h"
#include "app/services/settings_keys.h"
#include "app/services/settings_service.h"
#include "tests/support/run_task.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace korvel {
namespace {

using test::run;

// Log sink callback: `context` is the `QStringList*` that was handed to `setLogSink`, so each
// logged line is appended to that list.
void collect(const QString& line, void* context)
{
    static_cast<QStringList*>(context)->append(line);
}

// The program's own settings service on a private config home: what reaches the INI file and
// what a restart finds.
class VaultOnDisk : public ::testing::Test {
protected:
    // Every test gets its own config home, so nothing a test writes reaches the real user's
    // settings or token file.
    void SetUp() override
    {
        // If the temporary directory could not be made, the environment variable below would point
        // nowhere. The test stops here instead.
        ASSERT_TRUE(home.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    }

    // Each call builds a brand-new service with a new platform vault and loads it. Calling it
    // again stands in for a restart of the program.
    std::unique_ptr<SettingsService> openSettings() const
    {
        // The store factory captures the path by value, so the service opens the same INI file
        // that `iniPath()` and `storedToken()` inspect.
        auto settings = std::make_unique<SettingsService>(
            [path = iniPath()] { return std::make_unique<IniPreferencesStore>(path); }, createPlatformTokenVault());
        // `load()` must finish before the service is asked for the token or login state.
        run(settings->load());
        return settings;
    }
    QString iniPath() const { return home.filePath(QStringLiteral("Korvel/korvel-print.ini")); }
    // Gives an empty array when the file cannot be opened. A `contains` check on it then passes as
    // well.
    QByteArray iniBytes() const
    {
        QFile file(iniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Reads the raw INI value under the token key without going through the service. It therefore
    // shows the marker the service stored, not the secret.
    QString storedToken() const
    {
        return QSettings(iniPath(), QSettings::IniFormat).value(settings_keys::apiToken).toString();
    }

    QTemporaryDir home;
};

using RealSecretService = VaultOnDisk;

// The inner scope ends the first service before the disk is examined. Only what was persisted can
// satisfy the checks that follow.
TEST_F(RealSecretService, TheTokenOutlivesTheProcessAndTheIniHoldsOnlyTheMarker)
{
    {
        const auto settings = openSettings();
        run(settings->setApiSettings(QStringLiteral("http://b"), QStringLiteral("keyring-secret-42")));
    }
    EXPECT_EQ(storedToken(), KeyringTokenVault::kKeyringMarker);
    EXPECT_FALSE(iniBytes().contains("keyring-secret-42"));
    // With a working keyring no fallback token file may be created.
    EXPECT_FALSE(QFile::exists(TokenFile::defaultPath()));

    // A new process has nothing in memory: the token can only come from the keyring.
    const auto later = openSettings();
    EXPECT_EQ(later->apiToken(), QStringLiteral("keyring-secret-42"));
    EXPECT_EQ(later->tokenPlace(), QStringLiteral("in the desktop keyring (Secret Service)"));

    // After `clearAuth`, a fresh service must find nothing to log in with, so the logout reaches
    // the keyring itself.
    run(later->clearAuth());
    EXPECT_FALSE(openSettings()->isLoggedIn());
}

TEST_F(RealSecretService, AClearTokenFromAnEarlierVersionMovesIntoTheKeyring)
{
    // Writes a plain token straight into the INI, the way an earlier build stored it.
    QSettings(iniPath(), QSettings::IniFormat).setValue(settings_keys::apiToken, QStringLiteral("legacy-secret"));
    EXPECT_EQ(openSettings()->apiToken(), QStringLiteral("legacy-secret"));
    EXPECT_EQ(storedToken(), KeyringTokenVault::kKeyringMarker);
    EXPECT_EQ(openSettings()->apiToken(), QStringLiteral("legacy-secret"));
}

TEST_F(RealSecretService, ALogoutByAnotherProcessIsSeen)
{
    const auto window = createPlatformTokenVault();
    const auto background = createPlatformTokenVault();
    const QString stored = run(window->protect(QStringLiteral("shared-token")));
    EXPECT_EQ(run(background->reveal(stored)), QStringLiteral("shared-token"));
    run(window->erase());
    EXPECT_EQ(run(background->reveal(stored)), QString());
    run(window->protect(QStringLiteral("next-login")));
    EXPECT_EQ(run(background->reveal(stored)), QStringLiteral("next-login"));
}

using NoSecretService = VaultOnDisk;

// Saving twice checks two things: the file holds only the latest token, and the missing-keyring
// note is logged once, not once per save.
TEST_F(NoSecretService, TheTokenGoesToAPrivateFileThatSurvivesARestartWithOneNote)
{
    QStringList lines;
    setLogSink(&collect, &lines);
    {
        const auto settings = openSettings();
        run(settings->setApiSettings(QStringLiteral("http://b"), QStringLiteral("file-secret-1")));
        run(settings->setApiSettings(QStringLiteral("http://b"), QStringLiteral("file-secret-2")));
    }
    setLogSink(nullptr, nullptr);
    EXPECT_EQ(storedToken(), KeyringTokenVault::kFileMarker);
    EXPECT_FALSE(iniBytes().contains("file-secret"));
    const QString path = TokenFile::defaultPath();
    EXPECT_EQ(path, home.filePath(QStringLiteral("Korvel/korvel-print.token")));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("file-secret-2"));
    // Compares only the permission bits, masked with `0777`. `0600` means read and write for the
    // owner and nothing for anyone else.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // On failure the message prints every collected log line, so the wrong count can be diagnosed.
    ASSERT_EQ(lines.filter(QStringLiteral("[Settings] No usable Secret Service")).size(), 1)
        << lines.join(u'\n').toStdString();

    const auto restarted = openSettings();
    EXPECT_EQ(restarted->apiToken(), QStringLiteral("file-secret-2"));
    EXPECT_EQ(restarted->tokenPlace(), QStringLiteral("in %1, readable only by you").arg(path));
    run(restarted->clearAuth());
    // `clearAuth` must delete the token file, not just blank the INI entry.
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(openSettings()->isLoggedIn());
}

TEST_F(NoSecretService, AClearTokenFromAnEarlierVersionMovesIntoTheFile)
{
    QSettings(iniPath(), QSettings::IniFormat).setValue(settings_keys::apiToken, QStringLiteral("legacy-secret"));
    EXPECT_EQ(openSettings()->apiToken(), QStringLiteral("legacy-secret"));
    EXPECT_EQ(storedToken(), KeyringTokenVault::kFileMarker);
    // After the move, the plain token must be gone from the INI bytes, not merely shadowed by the
    // marker.
    EXPECT_FALSE(iniBytes().contains("legacy-secret"));
    EXPECT_EQ(openSettings()->apiToken(), QStringLiteral("legacy-secret"));
}

} // namespace
} // namespace korvel
