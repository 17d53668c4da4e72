// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/update/update_core.h"

#include "app/base/app_exception.h"
#include "app/base/log.h"
#include "app/services/http_client_util.h"
#include "app/services/settings_service.h"
#include "app/update/archive_check.h"
#include "app/update/archive_download.h"
#include "app/update/installer_launch.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QTemporaryFile>

namespace korvel {
namespace {

// A real file rather than the folder's attributes: Windows reports folders under Program Files
// as writable to users who cannot write there, and the installer would fail halfway.
bool canCreateFilesIn(const QString& folder)
{
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".korvel-write-check-XXXXXX")));
    return probe.open();
}

// Why a newer build is not offered, or nothing when it is.
QString notOfferedBecause(const UpdateInfo& update, const QString& member, const SkippedBuilds& skipped)
{
    if (skipped.contains(update.versionCode)) {
        return QStringLiteral("it was declined or failed to install earlier in this run");
    }
    if (!update.downloadUrl) {
        return QStringLiteral("the version reply names no \"%1\" download").arg(member);
    }
    if (!UpdateCore::canBeFetched(update)) {
        return QStringLiteral("its download URL \"%1\" would be refused").arg(*update.downloadUrl);
    }
    if (update.sha256.isEmpty()) {
        return QStringLiteral("the version reply gives no sha256 to check its archive against");
    }
    return {};
}

} // namespace

UpdateEnvironment UpdateEnvironment::system()
{
    UpdateEnvironment env;
    env.running = runningVersion();
    env.tempDir = QDir::tempPath();
    env.executablePath = QCoreApplication::applicationFilePath();
    env.processId = QCoreApplication::applicationPid();
    env.platformMember = platformArchiveMember();
    env.startInstaller = startInstallerDetached;
    // Leaving the event loop ends the program the normal way: the window and the tray go with it.
    env.endProcess = [] { QCoreApplication::exit(0); };
    return env;
}

UpdateCore::UpdateCore(SettingsService& settings, UpdateEnvironment environment, std::shared_ptr<SkippedBuilds> skipped)
    : settings_(settings)
    , env_(std::move(environment))
    , skipped_(std::move(skipped))
{
}

UpdateCore::~UpdateCore() = default;

bool UpdateCore::canBeFetched(const UpdateInfo& update)
{
    return update.downloadUrl && ArchiveDownload::isTrustedUrl(QUrl(*update.downloadUrl));
}

void UpdateCore::skip(const UpdateInfo& update)
{
    skipped_->add(update.versionCode);
}

void UpdateCore::cancel()
{
    if (download_) {
        download_->cancel();
    }
}

QCoro::Task<std::optional<UpdateInfo>> UpdateCore::check()
{
    QPointer<UpdateCore> self(this);
    try {
        QString base = settings_.apiUrl();
        if (base.endsWith(u'/')) {
            base.chop(1);
        }
        QNetworkRequest request(QUrl(base + QStringLiteral("/api/print-service/version")));
        request.setRawHeader("X-App-Version", env_.running.version.toUtf8());
        const HttpExchange exchange =
            co_await sendWithDeadline(&network_, request, QByteArrayLiteral("GET"), QByteArray(), env_.checkDeadline);
        if (!self) {
            co_return std::nullopt;
        }
        if (exchange.status != 200) {
            logLine(QStringLiteral("[UpdateService] Version check answered HTTP %1").arg(exchange.status));
            co_return std::nullopt;
        }
        const Json reply = parseJsonText(decodeBody(exchange.body, exchange.contentType));
        std::optional<UpdateInfo> info =
            parseVersionReply(reply, env_.running.buildNumber, env_.platformMember.toStdString());
        if (info && info->hasUpdate) {
            // Offering it would only end in an error after the user said yes, or offer again
            // what the user has already turned down.
            const QString reason = notOfferedBecause(*info, env_.platformMember, *skipped_);
            if (!reason.isEmpty()) {
                logLine(QStringLiteral("[UpdateService] v%1 is not offered: %2").arg(info->version, reason));
                info->hasUpdate = false;
            }
        }
        if (info) {
            logLine(
                QStringLiteral("[UpdateService] Backend offers v%1, update %2")
                    .arg(info->version, info->hasUpdate ? QStringLiteral("available") : QStringLiteral("not needed")));
        }
        co_return info;
    } catch (const std::exception& e) {
        // A failed check only means no update this time; the user is not told.
        logLine(QStringLiteral("[UpdateService] Version check failed: ") + errorText(e));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> UpdateCore::install(UpdateInfo update)
{
    if (!update.downloadUrl || update.downloadUrl->isEmpty()) {
        co_return std::nullopt;
    }
    const QUrl url(*update.downloadUrl);
    if (!ArchiveDownload::isTrustedUrl(url)) {
        co_return fail_(
            update,
            AppException(
                QStringLiteral("Refusing to download the update over an insecure connection: %1").arg(url.toString()))
                .text());
    }
    if (update.sha256.isEmpty()) {
        co_return fail_(update, QStringLiteral("the version reply gives no sha256 for this update, so it is not "
                                               "installed"));
    }
    const QString installDir = QFileInfo(env_.executablePath).absolutePath();
    if (!canCreateFilesIn(installDir)) {
        co_return fail_(
            update, AppException(QStringLiteral("The installation folder %1 is not writable").arg(installDir)).text());
    }
    // A folder of its own, made by mkdtemp (0700): nobody else can put a file or a link where
    // the archive and the script go, nor swap the archive once it is checked. It goes with
    // everything in it unless the installer has taken it over.
    QTemporaryDir folder(QDir(env_.tempDir).filePath(QStringLiteral("korvel-print-update-XXXXXX")));
    if (!folder.isValid()) {
        co_return fail_(
            update,
            AppException(
                QStringLiteral("Cannot make a folder for the update in %1: %2").arg(env_.tempDir, folder.errorString()))
                .text());
    }
    const QString archive = folder.filePath(QStringLiteral("korvel_print_update.zip"));

    QPointer<UpdateCore> self(this);
    ArchiveDownload download(&network_, url, archive, env_.replyWait);
    download_ = &download;
    progress_.reset();
    connect(&download, &ArchiveDownload::progressChanged, this, [this, &download] {
        progress_ = download.progress();
        Q_EMIT progressChanged();
    });
    logLine(QStringLiteral("[UpdateService] Downloading ") + url.toString());
    download.start();
    Q_EMIT downloadStarted();
    co_await qCoro(&download, &ArchiveDownload::finished);
    if (!self) {
        co_return std::nullopt;
    }
    download_.clear();

    if (download.outcome() == ArchiveDownload::Outcome::cancelled) {
        logLine(QStringLiteral("[UpdateService] Download cancelled"));
        skip(update);
        co_return std::nullopt;
    }
    if (download.outcome() != ArchiveDownload::Outcome::completed) {
        co_return fail_(update, download.errorText());
    }
    QString refused;
    try {
        // Read back from the file the installer will unpack, not from the bytes as they came.
        const QString actual = fileSha256(archive);
        if (actual != update.sha256) {
            logLine(QStringLiteral("[UpdateService] Checksum %1, expected %2").arg(actual, update.sha256));
            throw UpdateRefused("checksum mismatch");
        }
        checkUpdateArchive(archive);
        handOver_(folder, archive);
    } catch (const std::exception& e) {
        refused = errorText(e);
    }
    if (!refused.isEmpty()) {
        co_return fail_(update, refused);
    }
    co_return std::nullopt;
}

void UpdateCore::handOver_(QTemporaryDir& folder, const QString& archive)
{
    const QString installDir = QFileInfo(env_.executablePath).absolutePath();
    const InstallerLaunch launch =
        platformInstaller(folder.path(), archive, installDir, env_.executablePath, env_.processId);
    QFile script(launch.scriptPath);
    // NewOnly: created here and now, never an existing file or the target of a link.
    if (!script.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        script.write(launch.scriptText) != launch.scriptText.size() || !script.flush()) {
        throw AppException(QStringLiteral("Cannot write %1: %2").arg(launch.scriptPath, script.errorString()));
    }
    script.close();
    QString error;
    if (!env_.startInstaller(launch, &error)) {
        throw AppException(QStringLiteral("Cannot start the installer: ") + error);
    }
    // The script removes the folder when it is done.
    folder.setAutoRemove(false);
    logLine(QStringLiteral("[UpdateService] Installer started; exiting"));
    env_.endProcess();
}

std::optional<QString> UpdateCore::fail_(const UpdateInfo& update, const QString& text)
{
    const QString message = QStringLiteral("Update failed: ") + text;
    logLine(QStringLiteral("[UpdateService] ") + message);
    skip(update);
    return message;
}

QString fileSha256(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) {
        return {};
    }
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace korvel
