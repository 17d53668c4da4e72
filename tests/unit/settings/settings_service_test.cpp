// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/app_exception.h"
#include "app/base/log.h"
#include "app/services/settings_keys.h"
#include "app/services/settings_service.h"
#include "korvel/version.h"
#include "tests/support/run_task.h"

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace korvel {
namespace {

using test::run;
namespace keys = settings_keys;

// Records what the vault was asked to keep, so tests can tell the token never reached the file.
class RecordingVault : public TokenVault {
public:
    // Counts each call and throws the set failure before keeping anything. Otherwise the token
    // stays in memory and only the marker-prefixed text is returned for the file.
    QCoro::Task<QString> protect(QString token) override
    {
        ++protects;
        if (failure) {
            throw AppException(*failure);
        }
        token_ = token;
        // The protected text is the same for every token, so the file shows that a token was
        // protected but never which one.
        co_return kProtectedMarker + QStringLiteral("test");
    }
    // Marker-prefixed text reveals the kept token; any other text is returned as it is, which is
    // how a clear-text token from an earlier installation is read.
    QCoro::Task<QString> reveal(QString stored) override { co_return isProtected(stored) ? token_ : stored; }
    // This text is what the tests compare with tokenPlace for a protected token.
    QString placeOf(const QString& stored) const override
    {
        return isProtected(stored) ? QStringLiteral("in the test vault") : clearTextPlace();
    }
    QCoro::Task<void> erase() override
    {
        token_.clear();
        ++erases;
        co_return;
    }

    // Public, so a test can carry the kept token into the next open() through vaultToken, as the
    // same user account would after a restart.
    QString token_;
    std::optional<QString> failure; // protect throws this while set
    int protects = 0;
    int erases = 0;
};

// A store whose writes can be made to fail.
class FailingStore : public PreferencesStore {
public:
    // Nothing is ever stored, so load ends with the defaults and every write throws "disk full".
    std::optional<QString> getText(const QString&) const override { return std::nullopt; }
    std::optional<qint64> getInt(const QString&) const override { return std::nullopt; }
    void setText(const QString&, const QString&) override { fail(); }
    void setInt(const QString&, qint64) override { fail(); }
    void remove(const QString&) override { fail(); }
    static void fail() { throw AppException(QStringLiteral("disk full")); }
};

class SettingsServiceTest : public ::testing::Test {
protected:
    QString iniPath() const { return dir.filePath(QStringLiteral("korvel-print.ini")); }

    // A settings service on the test's INI file; the vault is shared across "restarts".
    std::unique_ptr<SettingsService> open()
    {
        auto vault = std::make_unique<RecordingVault>();
        vault->token_ = vaultToken;
        lastVault = vault.get();
        const QString path = iniPath();
        auto service = std::make_unique<SettingsService>([path] { return std::make_unique<IniPreferencesStore>(path); },
                                                         std::move(vault));
        run(service->load());
        return service;
    }

    // Writes straight to the file, bypassing the service; the QSettings writes it out when it is
    // destroyed at the end of the scope.
    void seed(const QString& key, const QVariant& value)
    {
        QSettings ini(iniPath(), QSettings::IniFormat);
        ini.setValue(key, value);
    }

    // Reads the file afresh, so it shows what is on disk, not what the service holds in memory.
    QVariant stored(const QString& key) const
    {
        QSettings ini(iniPath(), QSettings::IniFormat);
        return ini.value(key);
    }

    // Raw file bytes, for checking that no clear-text token is on disk; a missing file gives empty
    // bytes.
    QByteArray fileBytes() const
    {
        QFile file(iniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QString vaultToken;
    RecordingVault* lastVault = nullptr;
};

// A fresh file gives the default URL, which already counts as configured, no token, port 8765 and
// no printer.
TEST_F(SettingsServiceTest, FreshInstallationHasTheDefaults)
{
    const auto settings = open();
    EXPECT_EQ(settings->apiUrl(), QString::fromUtf8(kDefaultApiUrl));
    EXPECT_EQ(settings->apiToken(), QString());
    EXPECT_EQ(settings->port(), 8765);
    EXPECT_FALSE(settings->printer());
    EXPECT_TRUE(settings->isApiConfigured());
    EXPECT_FALSE(settings->isLoggedIn());
    EXPECT_TRUE(settings->isLoadFinished());
}

// Before load the service answers with its construction values, and a setter throws because no
// store exists yet.
TEST_F(SettingsServiceTest, BeforeLoadTheConstructionValuesHold)
{
    SettingsService settings([] { return std::make_unique<FailingStore>(); }, std::make_unique<MemoryTokenVault>());
    EXPECT_FALSE(settings.isApiConfigured());
    EXPECT_EQ(settings.port(), 8765);
    EXPECT_THROW(run(settings.setPort(1)), AppException); // no store before load
}

// Load takes stored text as it is, untrimmed, and a printer stored without a type reads as
// bluetooth.
TEST_F(SettingsServiceTest, LoadTakesStoredValuesAsTheyAre)
{
    seed(keys::apiUrl, QStringLiteral(" http://b.example/ "));
    seed(keys::serverPort, 9100);
    seed(keys::vendorName, QStringLiteral("Corner Shop"));
    seed(keys::printerConfig, QStringLiteral(R"({"name":"P","address":"A"})"));
    const auto settings = open();
    EXPECT_EQ(settings->apiUrl(), QStringLiteral(" http://b.example/ "));
    EXPECT_EQ(settings->port(), 9100);
    EXPECT_EQ(settings->vendorName(), QStringLiteral("Corner Shop"));
    ASSERT_TRUE(settings->printer());
    EXPECT_EQ(settings->printer()->type, PrinterType::bluetooth);
}

// A printer entry that cannot be read loads as no printer and is left in the file as it was.
TEST_F(SettingsServiceTest, UnreadablePrinterConfigLoadsAsNoPrinterAndStaysStored)
{
    seed(keys::printerConfig, QStringLiteral(R"({"name":"P"})"));
    const auto settings = open();
    EXPECT_FALSE(settings->printer());
    EXPECT_EQ(stored(keys::printerConfig).toString(), QStringLiteral(R"({"name":"P"})"));
}

// The printers with roles live beside the default printer, which stays where it was.
TEST_F(SettingsServiceTest, PrintersWithRolesSurviveARestartBesideTheDefaultPrinter)
{
    PrinterConfig kitchen{QStringLiteral("Kitchen"), QStringLiteral("kitchen-q"), PrinterType::windowsPrinter,
                          PaperWidth::mm58};
    kitchen.role = QStringLiteral("kitchen");
    PrinterConfig bar{QStringLiteral("Bar"), QStringLiteral("bar-q"), PrinterType::windowsPrinter, PaperWidth::mm80};
    bar.role = QStringLiteral("bar");
    {
        const auto settings = open();
        run(settings->setPrinter(
            {QStringLiteral("Till"), QStringLiteral("till-q"), PrinterType::windowsPrinter, PaperWidth::mm80}));
        run(settings->setRolePrinter(kitchen));
        run(settings->setRolePrinter(bar));
        kitchen.address = QStringLiteral("kitchen-2");
        // Setting a printer for a role that already has one replaces it, so the kitchen ends up
        // with its second address.
        run(settings->setRolePrinter(kitchen)); // replaces the kitchen's printer
        // A config with no role is refused with an AppException.
        EXPECT_THROW(run(settings->setRolePrinter(PrinterConfig{})), AppException) << "a printer needs a role";
        // Removing goes by role and ignores case, so this removes the bar printer.
        run(settings->removeRolePrinter(QStringLiteral("BAR")));
    }
    const auto reopened = open();
    ASSERT_EQ(reopened->printers().size(), 1);
    EXPECT_EQ(reopened->printers().at(0), kitchen);
    // printerFor trims the role and ignores its case.
    EXPECT_EQ(reopened->printerFor(QStringLiteral(" Kitchen ")), kitchen);
    EXPECT_FALSE(reopened->printerFor(QStringLiteral("bar")).has_value());
    EXPECT_EQ(reopened->printer()->address, QStringLiteral("till-q"));
    EXPECT_TRUE(stored(keys::printers).toString().startsWith(QStringLiteral("[{")));
}

// A port stored as text makes load throw, without emitting changed. Load still counts as finished,
// so waiters are released, and the port keeps its default.
TEST_F(SettingsServiceTest, PortOfTheWrongKindEndsLoadWithoutNotifying)
{
    seed(keys::serverPort, QStringLiteral("eighty"));
    SettingsService settings([path = iniPath()] { return std::make_unique<IniPreferencesStore>(path); },
                             std::make_unique<MemoryTokenVault>());
    QSignalSpy changed(&settings, &SettingsService::changed);
    EXPECT_THROW(run(settings.load()), AppException);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(settings.isLoadFinished()); // waiters are released all the same
    EXPECT_EQ(settings.port(), 8765);
}

// The URL is trimmed and repeated trailing slashes become one; the token is trimmed. Both are set
// with a single changed signal.
TEST_F(SettingsServiceTest, SetApiSettingsNormalisesAndNotifiesOnce)
{
    const auto settings = open();
    QSignalSpy changed(settings.get(), &SettingsService::changed);
    run(settings->setApiSettings(QStringLiteral("  https://b.example/api//  "), QStringLiteral(" tok ")));
    EXPECT_EQ(settings->apiUrl(), QStringLiteral("https://b.example/api/"));
    EXPECT_EQ(settings->apiToken(), QStringLiteral("tok"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(stored(keys::apiUrl).toString(), QStringLiteral("https://b.example/api/"));
}

// Both setApiSettings and saveLoginResult keep the token out of the file, which holds only the
// vault's protected text. A reopen on the same vault token gets the clear token back, and
// clearAuth empties tokenPlace.
TEST_F(SettingsServiceTest, TheTokenNeverReachesTheFileInClearText)
{
    const auto settings = open();
    run(settings->setApiSettings(QStringLiteral("http://b"), QStringLiteral("very-secret-token")));
    run(settings->saveLoginResult(QStringLiteral("http://b"), QStringLiteral("other-secret-token"),
                                  QStringLiteral("Shop"), QStringLiteral("v@shop.test")));
    EXPECT_FALSE(fileBytes().contains("secret-token"));
    EXPECT_TRUE(TokenVault::isProtected(stored(keys::apiToken).toString()));

    vaultToken = lastVault->token_; // the same user account after a restart
    const auto reopened = open();
    EXPECT_EQ(reopened->apiToken(), QStringLiteral("other-secret-token"));
    EXPECT_EQ(reopened->tokenPlace(), QStringLiteral("in the test vault"));
    run(reopened->clearAuth());
    EXPECT_EQ(reopened->tokenPlace(), QString());
}

// A blank token is stored as empty text, and the vault is erased once instead of keeping it.
TEST_F(SettingsServiceTest, AnEmptyTokenIsStoredEmptyAndLeavesNothingInTheVault)
{
    const auto settings = open();
    run(settings->setApiSettings(QStringLiteral("http://b"), QStringLiteral("   ")));
    EXPECT_EQ(settings->apiToken(), QString());
    EXPECT_EQ(stored(keys::apiToken).toString(), QString());
    EXPECT_EQ(lastVault->erases, 1);
}

// A clear-text token from an earlier installation is moved into the vault only when the vault
// takes it. A failing vault leaves it in clear text. An unreadable printer entry means load writes
// nothing, and the move happens on the next change.
TEST_F(SettingsServiceTest, ClearTextTokenFromAnEarlierInstallationIsProtectedOnlyOnceTheVaultHasIt)
{
    struct Case {
        const char* name;
        std::optional<QString> vaultFailure;
        const char* printerConfig; // nullptr: none stored
        bool protectedAfterLoad;
        bool protectedAfterAChange;
        QString place; // after the change
    };
    const Case cases[] = {
        {"vault works", std::nullopt, nullptr, true, true, QStringLiteral("in the test vault")},
        {"vault fails", QStringLiteral("keyring locked and disk full"), nullptr, false, false,
         TokenVault::clearTextPlace()},
        // The file needs mending by hand, so loading it writes nothing; the next change does.
        {"unreadable printer entry", std::nullopt, R"({"name":)", false, true, QStringLiteral("in the test vault")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a file holding only what it seeds.
        QFile::remove(iniPath());
        seed(keys::apiToken, QStringLiteral("legacy-token"));
        if (c.printerConfig) {
            seed(keys::printerConfig, QString::fromUtf8(c.printerConfig));
        }
        vaultToken.clear();
        auto vault = std::make_unique<RecordingVault>();
        vault->failure = c.vaultFailure;
        RecordingVault* recording = vault.get();
        SettingsService settings([path = iniPath()] { return std::make_unique<IniPreferencesStore>(path); },
                                 std::move(vault));
        run(settings.load());
        EXPECT_EQ(settings.apiToken(), QStringLiteral("legacy-token"));
        EXPECT_TRUE(settings.isLoggedIn());
        // The file holds the clear token exactly when it has not yet been protected.
        EXPECT_EQ(fileBytes().contains("legacy-token"), !c.protectedAfterLoad);
        EXPECT_EQ(TokenVault::isProtected(stored(keys::apiToken).toString()), c.protectedAfterLoad);

        run(settings.setPort(9002));
        EXPECT_EQ(fileBytes().contains("legacy-token"), !c.protectedAfterAChange);
        // The vault holds the token only once it has been protected.
        EXPECT_EQ(recording->token_, c.protectedAfterAChange ? QStringLiteral("legacy-token") : QString());
        EXPECT_EQ(settings.apiToken(), QStringLiteral("legacy-token"));
        EXPECT_EQ(settings.tokenPlace(), c.place);
    }
}

// Both setApiSettings and saveLoginResult throw the vault's own message and leave the stored token
// as it was. A reopen still reveals the first token.
TEST_F(SettingsServiceTest, AVaultThatCannotKeepANewTokenLeavesTheStoredOneAndSaysWhy)
{
    const auto settings = open();
    run(settings->saveLoginResult(QStringLiteral("http://b"), QStringLiteral("first-token"), QStringLiteral("Shop"),
                                  QStringLiteral("v@shop.test")));
    const QVariant before = stored(keys::apiToken);
    lastVault->failure = QStringLiteral("CryptProtectData failed (err=5)");
    // Each attempt is wrapped in a function, so the same checks run for both setters.
    for (const auto& attempt : std::vector<std::function<QCoro::Task<void>()>>{
             [&] { return settings->setApiSettings(QStringLiteral("http://b"), QStringLiteral("second-token")); },
             [&] {
                 return settings->saveLoginResult(QStringLiteral("http://b"), QStringLiteral("second-token"),
                                                  QStringLiteral("Shop"), QStringLiteral("v@shop.test"));
             }}) {
        try {
            run(attempt());
            // Reached only if the attempt did not throw.
            ADD_FAILURE() << "the failure was not reported";
        } catch (const AppException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("CryptProtectData failed (err=5)"));
        }
        EXPECT_EQ(stored(keys::apiToken), before);
    }
    vaultToken = lastVault->token_;
    const auto reopened = open();
    EXPECT_EQ(reopened->apiToken(), QStringLiteral("first-token"));
}

// A vendor name set before login is kept over the name the login returns. The email is trimmed,
// and the URL loses its trailing slash.
TEST_F(SettingsServiceTest, LoginKeepsANameTheVendorSetAndWritesInOrder)
{
    const auto settings = open();
    run(settings->setVendorName(QStringLiteral("  My Till  ")));
    run(settings->saveLoginResult(QStringLiteral("http://b/"), QStringLiteral("t"), QStringLiteral("Big Corp"),
                                  QStringLiteral(" v@shop.test ")));
    EXPECT_EQ(settings->vendorName(), QStringLiteral("My Till"));
    EXPECT_EQ(settings->vendorEmail(), QStringLiteral("v@shop.test"));
    EXPECT_EQ(settings->apiUrl(), QStringLiteral("http://b"));
    EXPECT_EQ(stored(keys::vendorName).toString(), QStringLiteral("My Till"));
}

// With no name set, the login's name is taken, trimmed, and stored.
TEST_F(SettingsServiceTest, LoginNamesAnUnnamedShop)
{
    const auto settings = open();
    run(settings->saveLoginResult(QStringLiteral("http://b"), QStringLiteral("t"), QStringLiteral(" Big Corp "),
                                  QString()));
    EXPECT_EQ(settings->vendorName(), QStringLiteral("Big Corp"));
    EXPECT_EQ(stored(keys::vendorName).toString(), QStringLiteral("Big Corp"));
}

// clearAuth deletes only the token and email keys, empties the vault and emits changed once; the
// URL, vendor name, port and printer stay stored.
TEST_F(SettingsServiceTest, ClearAuthRemovesOnlyTokenAndEmail)
{
    const auto settings = open();
    run(settings->saveLoginResult(QStringLiteral("http://b"), QStringLiteral("t"), QStringLiteral("Shop"),
                                  QStringLiteral("v@shop.test")));
    run(settings->setPort(9001));
    run(settings->setPrinter(
        {QStringLiteral("P"), QStringLiteral("A"), PrinterType::windowsPrinter, PaperWidth::mm58}));
    QSignalSpy changed(settings.get(), &SettingsService::changed);
    run(settings->clearAuth());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(settings->isLoggedIn());
    EXPECT_FALSE(stored(keys::apiToken).isValid());
    EXPECT_FALSE(stored(keys::vendorEmail).isValid());
    for (const QString& kept : {keys::apiUrl, keys::vendorName, keys::serverPort, keys::printerConfig}) {
        EXPECT_TRUE(stored(kept).isValid()) << kept.toStdString();
    }
    EXPECT_EQ(lastVault->token_, QString());
}

// A reload sees a token removed from the file by another process. A later write does not put the
// old token back from memory.
TEST_F(SettingsServiceTest, AReloadSeesALogoutMadeElsewhere)
{
    seed(keys::apiToken, QStringLiteral("legacy-token"));
    const auto settings = open();
    ASSERT_TRUE(settings->isLoggedIn());
    {
        QSettings ini(iniPath(), QSettings::IniFormat);
        ini.remove(keys::apiToken); // another process of the user logged out
    }
    run(settings->load());
    EXPECT_FALSE(settings->isLoggedIn());
    run(settings->setPort(9002)); // and nothing brings the old token back
    EXPECT_FALSE(stored(keys::apiToken).isValid());
}

TEST_F(SettingsServiceTest, SettersSurviveARestart)
{
    {
        const auto settings = open();
        run(settings->setPort(9555));
        run(settings->setPrinter(
            {QStringLiteral("P"), QStringLiteral("A"), PrinterType::windowsPrinter, PaperWidth::mm58}));
        run(settings->setVendorName(QString()));
    }
    const auto reopened = open();
    EXPECT_EQ(reopened->port(), 9555);
    ASSERT_TRUE(reopened->printer());
    EXPECT_EQ(reopened->printer()->paperWidth, PaperWidth::mm58);
    // An empty vendor name is still written as a key.
    EXPECT_TRUE(stored(keys::vendorName).isValid()); // written even when empty
}

// The choice is stored as 1 and survives a restart. A value that is not a number counts as never
// chosen and does not stop the rest from loading.
TEST_F(SettingsServiceTest, TheStartAtLoginChoiceSurvivesARestartAndAnUnreadableOneCountsAsNone)
{
    EXPECT_FALSE(open()->loginStartChosen());
    // Each open() is a new service on the same file, standing for a restart.
    open()->markLoginStartChosen();
    EXPECT_TRUE(open()->loginStartChosen());
    EXPECT_EQ(stored(keys::loginStartChosen).toInt(), 1);

    // A hand-edited value that is not a number: as if never chosen, and the rest still loads.
    seed(keys::loginStartChosen, QStringLiteral("yes"));
    seed(keys::vendorName, QStringLiteral("Shop"));
    const auto settings = open();
    EXPECT_FALSE(settings->loginStartChosen());
    EXPECT_EQ(settings->vendorName(), QStringLiteral("Shop"));
    EXPECT_TRUE(settings->isLoadFinished());
}

// When the store cannot write, each setter throws, the old value stays in use and changed is never
// emitted.
TEST_F(SettingsServiceTest, AFailingWriteReachesTheCallerWithoutNotifying)
{
    SettingsService settings([] { return std::make_unique<FailingStore>(); }, std::make_unique<MemoryTokenVault>());
    run(settings.load());
    QSignalSpy changed(&settings, &SettingsService::changed);
    const qint64 portBefore = settings.port();
    EXPECT_THROW(run(settings.setPort(9100)), AppException);
    EXPECT_THROW(run(settings.setVendorName(QStringLiteral("New name"))), AppException);
    EXPECT_THROW(run(settings.setPrinter(PrinterConfig{QStringLiteral("P"), QStringLiteral("A"),
                                                       PrinterType::windowsPrinter, PaperWidth::mm58})),
                 AppException);
    // What could not be written is not in use either.
    EXPECT_EQ(settings.port(), portBefore);
    EXPECT_TRUE(settings.vendorName().isEmpty());
    EXPECT_FALSE(settings.printer());
    EXPECT_EQ(changed.count(), 0);
}

// In memory, with writes to one key failing, as a full disk would fail the second of two.
class OneKeyFailingStore : public PreferencesStore {
public:
    explicit OneKeyFailingStore(QString failingKey)
        : failingKey_(std::move(failingKey))
    {
    }
    std::optional<QString> getText(const QString& key) const override
    {
        const auto it = values_.find(key);
        return it == values_.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    // Integers are never stored, so reads always give none.
    std::optional<qint64> getInt(const QString&) const override { return std::nullopt; }
    void setText(const QString& key, const QString& value) override
    {
        failFor(key);
        values_[key] = value;
    }
    void setInt(const QString& key, qint64) override { failFor(key); }
    void remove(const QString& key) override
    {
        failFor(key);
        values_.erase(key);
    }
    // Throws for the one failing key before anything changes, so only that key's write is lost.
    void failFor(const QString& key) const
    {
        if (key == failingKey_) {
            throw AppException(QStringLiteral("disk full"));
        }
    }
    // Gives the test direct access to the stored values, for seeding the old URL.
    std::map<QString, QString>& values() { return values_; }

private:
    QString failingKey_;
    std::map<QString, QString> values_;
};

TEST_F(SettingsServiceTest, ABackendWhoseTokenCannotBeWrittenIsNeitherInUseNorHalfStored)
{
    OneKeyFailingStore* store = nullptr;
    SettingsService settings(
        [&store] {
            auto made = std::make_unique<OneKeyFailingStore>(keys::apiToken);
            made->values()[keys::apiUrl] = QStringLiteral("https://old.example");
            store = made.get();
            return made;
        },
        std::make_unique<MemoryTokenVault>());
    run(settings.load());
    // The token's write fails, so the whole backend change must throw.
    EXPECT_THROW(run(settings.setApiSettings(QStringLiteral("https://new.example"), QStringLiteral("new-token"))),
                 AppException);
    // The new URL is neither in use nor left in the store, so the old backend is not paired with a
    // missing token.
    EXPECT_EQ(settings.apiUrl(), QStringLiteral("https://old.example"));
    EXPECT_TRUE(settings.apiToken().isEmpty());
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->getText(keys::apiUrl), QStringLiteral("https://old.example"));
}

// A path under /proc cannot be created, so every write throws, and the failed values are not kept
// in memory and served by later reads.
TEST(IniPreferencesStore, AWriteTheFileCannotTakeIsNotServedFromMemory)
{
    // Not even root may create files here.
    IniPreferencesStore store(QStringLiteral("/proc/korvel-print-test.ini"));
    EXPECT_THROW(store.setText(keys::apiUrl, QStringLiteral("https://new.example")), AppException);
    EXPECT_EQ(store.getText(keys::apiUrl), std::nullopt);
    EXPECT_THROW(store.setInt(keys::serverPort, 9100), AppException);
    EXPECT_EQ(store.getInt(keys::serverPort), std::nullopt);
}

TEST_F(SettingsServiceTest, APrinterConfigWrittenByHandWithoutQuotesIsReportedAndTheWriterQuotes)
{
    {
        QFile file(iniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Written without quotes, the commas in the JSON make QSettings read the value as a list
        // of strings, not as the JSON text.
        file.write("[General]\nprinter_config={\"name\":\"Counter\",\"address\":\"counter\"}\n");
    }
    std::vector<QString> lines;
    // The sink collects each log line into the vector, and it is removed again right after open().
    setLogSink([](const QString& line, void* sink) { static_cast<std::vector<QString>*>(sink)->push_back(line); },
               &lines);
    const auto settings = open();
    setLogSink(nullptr, nullptr);
    EXPECT_FALSE(settings->printer());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("[Settings] The stored printer_config is not a printer")))
        << lines[0].toStdString();

    // The comma in the name checks that the writer quotes the value, so it reads back whole.
    const PrinterConfig counter{QStringLiteral("Counter, front"), QStringLiteral("counter"),
                                PrinterType::windowsPrinter, PaperWidth::mm58};
    run(settings->setPrinter(counter));
    EXPECT_TRUE(fileBytes().contains("printer_config=\"{")) << fileBytes().constData();
    EXPECT_EQ(open()->printer(), counter);
}

} // namespace
} // namespace korvel
