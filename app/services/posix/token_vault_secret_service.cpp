// SPDX-License-Identifier: GPL-3.0-or-later
// Linux: the token lives in the user's Secret Service (GNOME Keyring, KWallet) through QtKeychain.
#include "app/base/log.h"
#include "app/services/token_vault.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

#include <chrono>

namespace korvel {
namespace {

using namespace std::chrono_literals;

const QString kService = QStringLiteral("Korvel Print");
const QString kKey = QStringLiteral("api_token");
const QString kMarker = TokenVault::kProtectedMarker + QStringLiteral("secret-service");

// A Secret Service that is being activated can take D-Bus' whole 25-second time-out to fail;
// the settings must not wait that long.
constexpr auto kJobDeadline = 5s;

// Runs a keychain job to its end. Null when it did not finish in time; the job then deletes
// itself whenever it does finish.
QCoro::Task<std::unique_ptr<QKeychain::Job>> runJob(QKeychain::Job* job)
{
    job->setAutoDelete(false);
    job->start();
    const auto finished = co_await qCoro(job, &QKeychain::Job::finished, kJobDeadline);
    if (!finished) {
        job->setAutoDelete(true);
        co_return std::unique_ptr<QKeychain::Job>();
    }
    co_return std::unique_ptr<QKeychain::Job>(job);
}

class SecretServiceTokenVault : public TokenVault {
public:
    QCoro::Task<QString> protect(QString token) override
    {
        memory_ = token;
        auto* job = new QKeychain::WritePasswordJob(kService);
        job->setKey(kKey);
        job->setTextData(token);
        const auto done = co_await runJob(job);
        if (!done || done->error() != QKeychain::NoError) {
            warnOnce_();
        }
        co_return kMarker;
    }

    QCoro::Task<QString> reveal(QString stored) override
    {
        if (!isProtected(stored)) {
            co_return stored;
        }
        // Always ask the keyring: another process of this user (the window and the background
        // service) may have logged in or out since. The copy in memory only stands in when the
        // keyring cannot answer.
        auto* job = new QKeychain::ReadPasswordJob(kService);
        job->setKey(kKey);
        const auto done = co_await runJob(job);
        if (!done) {
            co_return memory_;
        }
        switch (done->error()) {
        case QKeychain::NoError:
            memory_ = static_cast<QKeychain::ReadPasswordJob*>(done.get())->textData();
            break;
        case QKeychain::EntryNotFound:
            memory_.clear();
            break;
        default:
            break; // no keyring: keep what this run knows
        }
        co_return memory_;
    }

    QCoro::Task<void> erase() override
    {
        memory_.clear();
        auto* job = new QKeychain::DeletePasswordJob(kService);
        job->setKey(kKey);
        const auto done = co_await runJob(job);
        (void)done; // an entry that was never written is as good as erased
    }

private:
    void warnOnce_()
    {
        if (!warned_) {
            warned_ = true;
            logLine(QStringLiteral("[Settings] No Secret Service available: the access token is kept for "
                                   "this run only"));
        }
    }

    QString memory_;
    bool warned_ = false;
};

} // namespace

std::unique_ptr<TokenVault> createPlatformTokenVault()
{
    return std::make_unique<SecretServiceTokenVault>();
}

} // namespace korvel
