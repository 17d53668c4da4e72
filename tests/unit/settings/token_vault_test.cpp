// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/app_exception.h"
#include "app/services/cipher_token_vault.h"
#include "app/services/keyring_token_vault.h"
#include "tests/support/run_task.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

namespace korvel {
namespace {

using test::run;

// A keyring whose secret lives in a shared slot, so a second vault sees what the first wrote,
// and whose failures the test chooses.
struct KeyringState {
    std::optional<QString> secret;
    // Fails read and write alike, leaving the stored secret as it was, while remove still clears
    // the slot but reports unavailable.
    bool unavailable = false; // no service, locked, prompt dismissed
    // Only writes fail here, so a read still reports whatever an earlier write left in the shared
    // slot.
    bool writeRefused = false;
    // Writes succeed and store the real secret, but every read returns a different value, so a
    // vault that checks what it wrote by reading it back sees a mismatch.
    bool readsBackOther = false;
    // Incremented on every write, read and remove, whether the call succeeds or fails.
    int calls = 0;
};

class FakeKeyring : public Keyring {
public:
    explicit FakeKeyring(KeyringState& state)
        : state_(state)
    {
    }

    // Either failure flag returns unavailable with a message and leaves the shared secret
    // untouched; writeRefused alone still lets reads through.
    QCoro::Task<Result> write(QString secret) override
    {
        ++state_.calls;
        if (state_.unavailable || state_.writeRefused) {
            co_return Result{Status::unavailable, {}, QStringLiteral("The collection is locked")};
        }
        state_.secret = secret;
        co_return Result{Status::ok, {}, {}};
    }
    QCoro::Task<Result> read() override
    {
        ++state_.calls;
        if (state_.unavailable) {
            co_return Result{Status::unavailable, {}, QStringLiteral("No keyring")};
        }
        if (!state_.secret) {
            co_return Result{Status::notFound, {}, {}};
        }
        // readsBackOther changes only the returned value; the slot keeps what was written.
        co_return Result{Status::ok, state_.readsBackOther ? QStringLiteral("garbled") : *state_.secret, {}};
    }
    QCoro::Task<Result> remove() override
    {
        ++state_.calls;
        // The slot is cleared before availability is checked, so even an unavailable keyring ends
        // up with no secret.
        state_.secret.reset();
        co_return Result{state_.unavailable ? Status::unavailable : Status::ok, {}, {}};
    }

private:
    KeyringState& state_;
};

class KeyringTokenVaultTest : public ::testing::Test {
protected:
    // Every call builds a new vault over the same keyring state and the same file path, standing
    // in for a new process that finds what an earlier one left behind.
    std::unique_ptr<KeyringTokenVault> vault()
    {
        return std::make_unique<KeyringTokenVault>(std::make_unique<FakeKeyring>(keyring), TokenFile(filePath()));
    }
    // The Korvel subfolder does not exist in a fresh temporary dir, so the first write through
    // TokenFile has to create it.
    QString filePath() const { return dir.filePath(QStringLiteral("Korvel/korvel-print.token")); }
    QByteArray fileBytes() const
    {
        QFile file(filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }
    mode_t fileMode() const
    {
        struct stat info {};
        // Masking keeps only the permission bits, e.g. 0100600 becomes 0600; a failed stat gives
        // 0, so a missing file never passes a 0600 check.
        return ::stat(QFile::encodeName(filePath()).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
    }

    // Deleted with its contents when the fixture goes, so each test starts with no token file.
    QTemporaryDir dir;
    KeyringState keyring;
};

TEST_F(KeyringTokenVaultTest, AWorkingKeyringHoldsTheTokenAndNoFileIsLeft)
{
    // A file from a run without a keyring goes once the keyring has the token.
    TokenFile(filePath()).write(QStringLiteral("older"));
    // protect returns a marker rather than the token; the token itself ends up in the keyring
    // slot.
    const QString stored = run(vault()->protect(QStringLiteral("tok-1")));
    EXPECT_EQ(stored, KeyringTokenVault::kKeyringMarker);
    EXPECT_EQ(keyring.secret, QStringLiteral("tok-1"));
    EXPECT_EQ(fileBytes(), QByteArray("<none>"));
    // A second vault finds the token through the shared keyring slot, not through anything the
    // first vault kept.
    EXPECT_EQ(run(vault()->reveal(stored)), QStringLiteral("tok-1"));
    EXPECT_EQ(vault()->placeOf(stored), QStringLiteral("in the desktop keyring (Secret Service)"));
}

TEST_F(KeyringTokenVaultTest, WithoutAUsableKeyringTheTokenGoesToAPrivateFileAndSurvivesARestart)
{
    struct Case {
        const char* name;
        bool unavailable;
        bool writeRefused;
        bool readsBackOther;
    };
    // Each case breaks the keyring in a different way, and all three must fall back to the file in
    // the same way.
    for (const Case& c : {Case{"no keyring or locked", true, false, false}, Case{"write refused", false, true, false},
                          Case{"reads back another value", false, false, true}}) {
        SCOPED_TRACE(c.name);
        // Resetting the whole state clears the secret and flags left by the previous case.
        keyring = {};
        keyring.unavailable = c.unavailable;
        keyring.writeRefused = c.writeRefused;
        keyring.readsBackOther = c.readsBackOther;
        const QString stored = run(vault()->protect(QStringLiteral("tok-2")));
        EXPECT_EQ(stored, KeyringTokenVault::kFileMarker);
        // The stored setting names only the place, never the token.
        EXPECT_FALSE(stored.contains(QStringLiteral("tok-2")));
        EXPECT_EQ(fileBytes(), QByteArray("tok-2"));
        // Owner read and write only.
        EXPECT_EQ(fileMode(), 0600u);
        // A new process, keyring or not, finds it.
        EXPECT_EQ(run(vault()->reveal(stored)), QStringLiteral("tok-2"));
        EXPECT_EQ(vault()->placeOf(stored), QStringLiteral("in %1, readable only by you").arg(filePath()));

        // After erase the file is gone and reveal gives an empty string, the logged-out value.
        run(vault()->erase());
        EXPECT_EQ(fileBytes(), QByteArray("<none>"));
        EXPECT_EQ(run(vault()->reveal(stored)), QString());
    }
}

TEST_F(KeyringTokenVaultTest, AFileThatCannotBeWrittenIsReportedNotMarked)
{
    // With the keyring unavailable, protect can only use the file.
    keyring.unavailable = true;
    // A plain file where the folder should be: no folder, whoever runs the test.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    KeyringTokenVault blocked(std::make_unique<FakeKeyring>(keyring),
                              TokenFile(dir.filePath(QStringLiteral("blocker/korvel-print.token"))));
    // A failed file write must throw instead of returning kFileMarker for a token that was never
    // stored.
    EXPECT_THROW(run(blocked.protect(QStringLiteral("tok"))), AppException);
}

TEST_F(KeyringTokenVaultTest, AFileOthersCouldReadIsMadePrivateWhenRead)
{
    TokenFile file(filePath());
    file.write(QStringLiteral("tok-3"));
    // Adds read for others, giving mode 0604.
    ASSERT_TRUE(QFile::setPermissions(filePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    // Reading the file tightens its mode back to 0600 as a side effect.
    EXPECT_EQ(file.read(), QStringLiteral("tok-3"));
    EXPECT_EQ(fileMode(), 0600u);
}

TEST_F(KeyringTokenVaultTest, HalfWrittenTokenFilesOfAnEarlierRunAreRemovedAndRecentOnesKept)
{
    TokenFile file(filePath());
    file.write(QStringLiteral("tok-4"));
    // Creates a sibling of the token file with the given suffix and a modification time ageSeconds
    // in the past.
    const auto place = [&](const char* suffix, int ageSeconds) {
        const QString path = filePath() + QString::fromLatin1(suffix);
        QFile leftover(path);
        EXPECT_TRUE(leftover.open(QIODevice::WriteOnly));
        leftover.write("old-token");
        leftover.flush(); // before the time is set, or the write would move it again
        leftover.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime);
        return path;
    };
    // A six-character suffix as mkstemp makes, an hour old, counts as left by a killed run and
    // must be removed.
    const QString killed = place(".a1B2c3", 3600);
    const QString inProgress = place(".Zz9Yy8", 0); // another process may be writing it now
    const QString unrelated = place(".bak", 3600);  // not a name mkstemp gives
    // The cleanup is expected to happen during read, not only during write.
    EXPECT_EQ(file.read(), QStringLiteral("tok-4"));
    EXPECT_FALSE(QFile::exists(killed));
    EXPECT_TRUE(QFile::exists(inProgress));
    EXPECT_TRUE(QFile::exists(unrelated));
    EXPECT_TRUE(QFile::exists(filePath()));
}

TEST_F(KeyringTokenVaultTest, KeyringValuesFollowOtherProcessesAndOutagesKeepWhatThisRunKnew)
{
    // Two vaults over one keyring play two processes of the app.
    const auto window = vault();
    const QString stored = run(window->protect(QStringLiteral("shared")));
    const auto background = vault();
    EXPECT_EQ(run(background->reveal(stored)), QStringLiteral("shared"));
    keyring.secret.reset(); // logged out elsewhere
    // reveal asks the keyring each time, so a secret removed elsewhere reads as logged out.
    EXPECT_EQ(run(background->reveal(stored)), QString());
    keyring.secret = QStringLiteral("again");
    EXPECT_EQ(run(background->reveal(stored)), QStringLiteral("again"));
    keyring.unavailable = true;
    // While the keyring is unavailable, reveal keeps returning the last value this vault read
    // ("again") instead of empty.
    EXPECT_EQ(run(background->reveal(stored)), QStringLiteral("again"));
    // Clear text from an earlier version and unknown markers.
    EXPECT_EQ(run(background->reveal(QStringLiteral("legacy"))), QStringLiteral("legacy"));
    // kProtectedMarker with an unknown suffix reads as empty rather than being passed through as
    // clear text.
    EXPECT_EQ(run(background->reveal(TokenVault::kProtectedMarker + QStringLiteral("memory"))), QString());
}

// DPAPI stands behind the cipher interface; its failures are played here.
class FakeCipher : public UserCipher {
public:
    // Sealing reverses the bytes and adds the "sealed:" prefix, so "tok" becomes "sealed:kot".
    bool encrypt(const QByteArray& plain, QByteArray& sealed, QString& error) override
    {
        if (encryptFails) {
            error = QStringLiteral("CryptProtectData failed (err=1783)");
            return false;
        }
        sealed = plain;
        std::reverse(sealed.begin(), sealed.end());
        sealed.prepend("sealed:");
        return true;
    }
    bool decrypt(const QByteArray& sealed, QByteArray& plain, QString& error) override
    {
        // Anything without the prefix fails, as data sealed for another account or damaged data
        // would.
        if (!sealed.startsWith("sealed:")) {
            error = QStringLiteral("CryptUnprotectData failed (err=13)");
            return false;
        }
        // mid(7) skips the seven characters of "sealed:".
        plain = sealed.mid(7);
        std::reverse(plain.begin(), plain.end());
        if (decryptsToOther) {
            // The extra byte makes the decrypted value differ from what was sealed, so a read-back
            // check fails.
            plain += "x";
        }
        return true;
    }

    bool encryptFails = false;
    bool decryptsToOther = false;
};

TEST(CipherTokenVault, ProtectsRevealsAndReportsFailures)
{
    auto cipher = std::make_unique<FakeCipher>();
    // A raw pointer is kept so the failure flags can be flipped after the vault takes ownership.
    FakeCipher* fake = cipher.get();
    CipherTokenVault vault(std::move(cipher));

    const QString stored = run(vault.protect(QStringLiteral("tok-4")));
    EXPECT_TRUE(stored.startsWith(CipherTokenVault::kMarker));
    EXPECT_FALSE(stored.contains(QStringLiteral("tok-4")));
    EXPECT_EQ(run(vault.reveal(stored)), QStringLiteral("tok-4"));
    EXPECT_EQ(vault.placeOf(stored), QStringLiteral("in the settings file, encrypted for your Windows account"));

    struct Case {
        const char* name;
        bool encryptFails;
        bool decryptsToOther;
        const char* message;
    };
    // The encrypt case expects a fixed prefix followed by the cipher's own error text.
    for (const Case& c : {Case{"encrypt fails", true, false,
                               "The access token could not be protected: CryptProtectData failed (err=1783)"},
                          Case{"reads back another value", false, true,
                               "The protected access token did not read back: another value came out"}}) {
        SCOPED_TRACE(c.name);
        fake->encryptFails = c.encryptFails;
        fake->decryptsToOther = c.decryptsToOther;
        try {
            run(vault.protect(QStringLiteral("tok-5")));
            ADD_FAILURE() << "no failure reported";
        } catch (const AppException& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
    // Flags are cleared so the reveals below decrypt normally.
    fake->encryptFails = false;
    fake->decryptsToOther = false;
    // Values it cannot decrypt (another account's, damaged) read as logged out.
    const QStringList bads{CipherTokenVault::kMarker + QStringLiteral("!!!"),
                           CipherTokenVault::kMarker + QString::fromLatin1(QByteArray("other").toBase64()),
                           TokenVault::kProtectedMarker + QStringLiteral("secret-service")};
    for (const QString& bad : bads) {
        // Each undecryptable value, including the keyring vault's marker, must reveal as empty.
        EXPECT_EQ(run(vault.reveal(bad)), QString()) << bad.toStdString();
    }
    // A value with no marker is returned unchanged as clear text.
    EXPECT_EQ(run(vault.reveal(QStringLiteral("legacy"))), QStringLiteral("legacy"));
}

} // namespace
} // namespace korvel
