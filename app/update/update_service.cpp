// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/update/update_service.h"

#include "app/base/app_exception.h"
#include "app/base/log.h"
#include "app/screens/message_bar.h"
#include "app/screens/theme.h"
#include "app/services/http_client_util.h"
#include "app/services/settings_service.h"
#include "app/update/archive_check.h"
#include "app/update/archive_download.h"
#include "app/update/download_progress_dialog.h"
#include "app/update/installer_launch.h"
#include "app/update/update_dialog.h"

#include <QApplication>
#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkRequest>
#include <QTemporaryFile>

namespace korvel {
namespace {

constexpr std::chrono::seconds kFailureShownFor{5};

void showInMessageBar(QWidget* screen, const QString& text)
{
    MessageBar* bar = screen != nullptr ? screen->window()->findChild<MessageBar*>() : nullptr;
    if (bar != nullptr) {
        bar->showMessage(text, kFailureShownFor, theme::red);
    }
}

void endApplication()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        window->hide();
    }
    QCoreApplication::exit(0);
}

// A real file rather than the folder's attributes: Windows reports folders under Program Files
// as writable to users who cannot write there, and the installer would fail halfway.
bool canCreateFilesIn(const QString& folder)
{
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".korvel-write-check-XXXXXX")));
    return probe.open();
}

void closeDialog(QPointer<DownloadProgressDialog>& dialog)
{
    if (dialog) {
        dialog->hide();
        dialog->deleteLater();
    }
}

} // namespace

UpdateEnvironment UpdateEnvironment::system()
{
    UpdateEnvironment env;
    env.running = runningVersion();
    env.tempDir = QDir::tempPath();
    env.executablePath = QCoreApplication::applicationFilePath();
    env.processId = QCoreApplication::applicationPid();
    env.startInstaller = startInstallerDetached;
    env.endProcess = endApplication;
    env.showFailure = showInMessageBar;
    return env;
}

UpdateService::UpdateService(SettingsService& settings, UpdateEnvironment environment)
    : settings_(settings)
    , env_(std::move(environment))
{
}

UpdateService::~UpdateService() = default;

QString UpdateService::archivePath() const
{
    return QDir(env_.tempDir).filePath(QStringLiteral("korvel_print_update.zip"));
}

QCoro::Task<std::optional<UpdateInfo>> UpdateService::checkForUpdate()
{
    try {
        QString base = settings_.apiUrl();
        if (base.endsWith(u'/')) {
            base.chop(1);
        }
        QNetworkRequest request(QUrl(base + QStringLiteral("/api/print-service/version")));
        request.setRawHeader("X-App-Version", env_.running.version.toUtf8());
        const HttpExchange exchange =
            co_await sendWithDeadline(&network_, request, QByteArrayLiteral("GET"), QByteArray(), env_.checkDeadline);
        if (exchange.status != 200) {
            logLine(QStringLiteral("[UpdateService] Version check answered HTTP %1").arg(exchange.status));
            co_return std::nullopt;
        }
        const Json reply = parseJsonText(decodeBody(exchange.body, exchange.contentType));
        std::optional<UpdateInfo> info = parseVersionReply(reply, env_.running.buildNumber);
        if (info && info->hasUpdate && !canBeFetched(*info)) {
            // Offering it would only end in an error after the user said yes.
            logLine(QStringLiteral("[UpdateService] v%1 is not offered: its download URL \"%2\" would be refused")
                        .arg(info->version, info->downloadUrl.value_or(QString())));
            info->hasUpdate = false;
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

QCoro::Task<void> UpdateService::showUpdateDialog(QWidget* screen, UpdateInfo update)
{
    QPointer<QWidget> screenRef(screen);
    if (!screenRef) {
        co_return;
    }
    QPointer<UpdateDialog> dialog = new UpdateDialog(screenRef, update);
    dialog->present();
    const bool updateNow = co_await qCoro(dialog.data(), &UpdateDialog::closed);
    if (dialog) {
        dialog->deleteLater();
    }
    if (!updateNow || !screenRef) {
        co_return;
    }
    co_await downloadAndInstall(screenRef.data(), std::move(update));
}

bool UpdateService::canBeFetched(const UpdateInfo& update)
{
    return update.downloadUrl && ArchiveDownload::isTrustedUrl(QUrl(*update.downloadUrl));
}

QCoro::Task<void> UpdateService::downloadAndInstall(QWidget* screen, UpdateInfo update)
{
    QPointer<QWidget> screenRef(screen);
    if (!update.downloadUrl || update.downloadUrl->isEmpty() || !screenRef) {
        co_return;
    }
    const QUrl url(*update.downloadUrl);
    if (!ArchiveDownload::isTrustedUrl(url)) {
        fail_(screenRef,
              AppException(
                  QStringLiteral("Refusing to download the update over an insecure connection: %1").arg(url.toString()))
                  .text());
        co_return;
    }
    const QString installDir = QFileInfo(env_.executablePath).absolutePath();
    if (!canCreateFilesIn(installDir)) {
        fail_(screenRef,
              AppException(QStringLiteral("The installation folder %1 is not writable").arg(installDir)).text());
        co_return;
    }

    QPointer<DownloadProgressDialog> dialog = new DownloadProgressDialog(screenRef);
    dialog->present();
    const QString target = archivePath();
    ArchiveDownload download(&network_, url, target, env_.replyWait);
    QObject::connect(&download, &ArchiveDownload::progressChanged, dialog,
                     [dialog, &download] { dialog->setProgress(download.progress()); });
    QObject::connect(dialog, &DownloadProgressDialog::cancelled, &download, &ArchiveDownload::cancel);
    logLine(QStringLiteral("[UpdateService] Downloading ") + url.toString());
    download.start();
    co_await qCoro(&download, &ArchiveDownload::finished);

    if (download.outcome() == ArchiveDownload::Outcome::cancelled) {
        logLine(QStringLiteral("[UpdateService] Download cancelled"));
        closeDialog(dialog);
        co_return;
    }
    if (download.outcome() != ArchiveDownload::Outcome::completed) {
        closeDialog(dialog);
        fail_(screenRef, download.errorText());
        co_return;
    }
    try {
        const QString actual = download.sha256();
        if (!update.sha256.isEmpty() && actual != update.sha256) {
            logLine(QStringLiteral("[UpdateService] Checksum %1, expected %2").arg(actual, update.sha256));
            throw UpdateRefused("checksum mismatch");
        }
        checkUpdateArchive(target);
        closeDialog(dialog);
        install_(target);
    } catch (const std::exception& e) {
        safeDelete_(target);
        closeDialog(dialog);
        fail_(screenRef, errorText(e));
    }
}

void UpdateService::install_(const QString& archive)
{
    const QString installDir = QFileInfo(env_.executablePath).absolutePath();
    const InstallerLaunch launch =
        platformInstaller(env_.tempDir, archive, installDir, env_.executablePath, env_.processId);
    QFile script(launch.scriptPath);
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        script.write(launch.scriptText) != launch.scriptText.size() || !script.flush()) {
        throw AppException(QStringLiteral("Cannot write %1: %2").arg(launch.scriptPath, script.errorString()));
    }
    script.close();
    QString error;
    if (!env_.startInstaller(launch, &error)) {
        safeDelete_(launch.scriptPath);
        throw AppException(QStringLiteral("Cannot start the installer: ") + error);
    }
    logLine(QStringLiteral("[UpdateService] Installer started; exiting"));
    env_.endProcess();
}

void UpdateService::fail_(const QPointer<QWidget>& screen, const QString& text)
{
    const QString message = QStringLiteral("Update failed: ") + text;
    logLine(QStringLiteral("[UpdateService] ") + message);
    if (screen) {
        env_.showFailure(screen.data(), message);
    }
}

void UpdateService::safeDelete_(const QString& path)
{
    if (QFile::exists(path)) {
        QFile::remove(path);
    }
}

UpdateOfferMaker updateServiceMaker()
{
    return [](SettingsService& settings) -> std::unique_ptr<UpdateOffer> {
        return std::make_unique<UpdateService>(settings);
    };
}

} // namespace korvel
