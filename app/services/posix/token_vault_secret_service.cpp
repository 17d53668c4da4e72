// SPDX-License-Identifier: GPL-3.0-or-later
// Linux: the token lives in the user's Secret Service (GNOME Keyring, KWallet) through QtKeychain,
// or in a file only the user can read where no Secret Service works.
#include "app/services/keyring.h"
#include "app/services/keyring_token_vault.h"

#include <QCoroSignal>
#include <QFileInfo>
#include <qt6keychain/keychain.h>

#include <chrono>
#include <functional>

namespace korvel {
namespace {

using namespace std::chrono_literals;

const QString kService = QStringLiteral("Korvel Print");
const QString kKey = QStringLiteral("api_token");

// A Secret Service that is being activated can take D-Bus' whole 25-second time-out to fail;
// the settings must not wait that long.
constexpr auto kJobDeadline = 5s;

// The Secret Service is reached over the session bus. Without one (a headless box, a service
// started outside a login session) asking would only load the keyring client's libraries, a few
// megabytes that then stay for the life of the process, to learn that it is not there.
bool sessionBusReachable()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        return true;
    }
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo(runtime + QStringLiteral("/bus")).exists();
}

class SecretServiceKeyring : public Keyring {
public:
    QCoro::Task<Result> write(QString secret) override
    {
        return run_([secret]() -> QKeychain::Job* {
            auto* job = new QKeychain::WritePasswordJob(kService);
            job->setTextData(secret);
            return job;
        });
    }

    QCoro::Task<Result> read() override
    {
        return run_([]() -> QKeychain::Job* { return new QKeychain::ReadPasswordJob(kService); });
    }

    QCoro::Task<Result> remove() override
    {
        return run_([]() -> QKeychain::Job* { return new QKeychain::DeletePasswordJob(kService); });
    }

private:
    // Makes the job only when there is a session bus to ask, and runs it to its end. A job that
    // does not finish in time deletes itself whenever it does finish.
    static QCoro::Task<Result> run_(std::function<QKeychain::Job*()> makeJob)
    {
        if (!sessionBusReachable()) {
            Result none;
            none.error = QStringLiteral("no D-Bus session bus");
            co_return none;
        }
        QKeychain::Job* const job = makeJob();
        job->setKey(kKey);
        job->setAutoDelete(false);
        job->start();
        const auto finished = co_await qCoro(job, &QKeychain::Job::finished, kJobDeadline);
        Result result;
        if (!finished) {
            job->setAutoDelete(true);
            result.error = QStringLiteral("no answer within 5 seconds");
            co_return result;
        }
        const std::unique_ptr<QKeychain::Job> done(job);
        switch (done->error()) {
        case QKeychain::NoError:
            result.status = Status::ok;
            if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done.get())) {
                result.secret = read->textData();
            }
            break;
        case QKeychain::EntryNotFound:
            result.status = Status::notFound;
            break;
        default:
            result.error = done->errorString();
            break;
        }
        co_return result;
    }
};

} // namespace

std::unique_ptr<TokenVault> createPlatformTokenVault()
{
    return std::make_unique<KeyringTokenVault>(std::make_unique<SecretServiceKeyring>(),
                                               TokenFile(TokenFile::defaultPath()));
}

} // namespace korvel
