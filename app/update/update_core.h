// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/update/installer_script.h"
#include "app/update/running_version.h"
#include "app/update/version_reply.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTemporaryDir;

namespace korvel {

class ArchiveDownload;
class SettingsService;

// What the update needs from the process and the platform; tests put in their own folders,
// deadlines and stand-ins for starting the installer and ending the process.
struct UpdateEnvironment {
    RunningVersion running;
    // Where the private folder of one update is made.
    QString tempDir;
    QString executablePath;
    qint64 processId = 0;
    // The member of the version reply that names this platform's archive.
    QString platformMember;
    std::chrono::milliseconds checkDeadline{std::chrono::seconds(10)};
    std::chrono::milliseconds replyWait{std::chrono::seconds(900)};
    std::function<bool(const InstallerLaunch& launch, QString* error)> startInstaller;
    // Ends the process with exit code 0 once the installer has it.
    std::function<void()> endProcess;

    static UpdateEnvironment system();
};

// The builds not to offer again in this run: declined, cancelled or failed to install. One
// list for every offer the window makes, so a later check does not bring the same one back.
class SkippedBuilds {
public:
    void add(long long versionCode) { codes_.insert(versionCode); }
    bool contains(long long versionCode) const { return codes_.contains(versionCode); }

private:
    QSet<long long> codes_;
};

// The update itself, without a screen: the version check, the download into a folder made for
// this update alone, the checks of the archive and the hand-over to the installer script. It
// reports through its results and signals; what the user sees is the screens' business.
class UpdateCore : public QObject {
    Q_OBJECT
public:
    UpdateCore(SettingsService& settings, UpdateEnvironment environment, std::shared_ptr<SkippedBuilds> skipped);
    ~UpdateCore() override;

    // None when the check failed in any way. An update is offered only when it can be
    // fetched and checked and this run has not skipped it.
    QCoro::Task<std::optional<UpdateInfo>> check();

    // Downloads, checks and installs: on success the installer runs and the process ends. The
    // failure to show ("Update failed: …"); none on success and when there is nothing to say
    // (no URL, cancelled).
    QCoro::Task<std::optional<QString>> install(UpdateInfo update);

    // The user said no to the update (or cancelled its download).
    void skip(const UpdateInfo& update);
    // Stops a running download; install() then ends without a failure.
    void cancel();

    // The fraction downloaded, or none while the size is unknown.
    std::optional<double> progress() const { return progress_; }

    // Whether the update names a download URL this program would fetch.
    static bool canBeFetched(const UpdateInfo& update);

Q_SIGNALS:
    // The download has begun; progressChanged() follows it.
    void downloadStarted();
    void progressChanged();

private:
    // Writes the installer script beside the archive, starts it and ends the process; throws
    // when it cannot.
    void handOver_(QTemporaryDir& folder, const QString& archive);
    std::optional<QString> fail_(const UpdateInfo& update, const QString& text);

    SettingsService& settings_;
    UpdateEnvironment env_;
    std::shared_ptr<SkippedBuilds> skipped_;
    QNetworkAccessManager network_;
    QPointer<ArchiveDownload> download_;
    std::optional<double> progress_;
};

// The SHA-256 of a file's content in lower-case hex; empty when it cannot be read.
QString fileSha256(const QString& path);

} // namespace korvel
