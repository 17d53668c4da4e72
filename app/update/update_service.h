// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/screens/update_offer.h"
#include "app/update/installer_script.h"
#include "app/update/running_version.h"
#include "app/update/version_reply.h"

#include <QNetworkAccessManager>
#include <QPointer>

#include <chrono>
#include <functional>

namespace korvel {

class SettingsService;

// What the update needs from the process and the platform; tests put in their own folders,
// deadlines and stand-ins for starting the installer and ending the process.
struct UpdateEnvironment {
    RunningVersion running;
    QString tempDir;
    QString executablePath;
    qint64 processId = 0;
    std::chrono::milliseconds checkDeadline{std::chrono::seconds(10)};
    std::chrono::milliseconds replyWait{std::chrono::seconds(900)};
    std::function<bool(const InstallerLaunch& launch, QString* error)> startInstaller;
    // Destroys the main window and ends the process with exit code 0.
    std::function<void()> endProcess;
    // The red transient message at the bottom of the screen's window, for 5 seconds.
    std::function<void(QWidget* screen, const QString& text)> showFailure;

    static UpdateEnvironment system();
};

// Keeps the installed application current: asks the billing backend for a newer build, offers
// it, downloads it with progress, checks it and hands it to the installer script. Made afresh
// for each use on the settings, from which it takes the backend URL.
class UpdateService final : public UpdateOffer {
public:
    explicit UpdateService(SettingsService& settings, UpdateEnvironment environment = UpdateEnvironment::system());
    ~UpdateService() override;

    QCoro::Task<std::optional<UpdateInfo>> checkForUpdate() override;
    QCoro::Task<void> showUpdateDialog(QWidget* screen, UpdateInfo update) override;
    QCoro::Task<void> downloadAndInstall(QWidget* screen, UpdateInfo update) override;

    // Whether the update names a download URL this program would fetch: an update that cannot be
    // fetched is not offered.
    static bool canBeFetched(const UpdateInfo& update);

    // Where the archive is downloaded to.
    QString archivePath() const;

private:
    // Deletes the file if it exists, ignoring every failure.
    static void safeDelete_(const QString& path);
    // Writes the installer script, starts it and ends the process; throws when it cannot.
    void install_(const QString& archivePath);
    void fail_(const QPointer<QWidget>& screen, const QString& text);

    SettingsService& settings_;
    UpdateEnvironment env_;
    QNetworkAccessManager network_;
};

// Makes an UpdateService for the home screen.
UpdateOfferMaker updateServiceMaker();

} // namespace korvel
