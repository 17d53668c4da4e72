// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/update/update_service.h"

#include "app/update/download_progress_dialog.h"
#include "app/update/update_dialog.h"

#include <QCoroSignal>
#include <QPointer>

namespace korvel {
namespace {

// deleteLater leaves the deletion to the event loop, so the dialog is not freed while it may still
// be delivering a signal. hide() removes it from view at once.
void closeDialog(const QPointer<DownloadProgressDialog>& dialog)
{
    if (dialog) {
        dialog->hide();
        dialog->deleteLater();
    }
}

} // namespace

UpdateService::UpdateService(SettingsService& settings, UpdateEnvironment environment,
                             std::shared_ptr<SkippedBuilds> skipped)
    : core_(std::make_unique<UpdateCore>(settings, std::move(environment), std::move(skipped)))
{
}

UpdateService::~UpdateService() = default;

QCoro::Task<std::optional<UpdateInfo>> UpdateService::checkForUpdate()
{
    QPointer<UpdateCore> core(core_.get());
    std::optional<UpdateInfo> found = co_await core->check();
    co_return found;
}

// The screen or the service can go away while the coroutine waits, so both are held by QPointer
// and checked after each co_await.
QCoro::Task<std::optional<QString>> UpdateService::showUpdateDialog(QWidget* screen, UpdateInfo update)
{
    QPointer<QWidget> screenRef(screen);
    if (!screenRef) {
        co_return std::nullopt;
    }
    QPointer<UpdateCore> core(core_.get());
    QPointer<UpdateDialog> dialog = new UpdateDialog(screenRef, update);
    dialog->present();
    // This await always resumes, even if the window is destroyed with the dialog open, because the
    // dialog's destructor emits closed(false).
    const bool updateNow = co_await qCoro(dialog.data(), &UpdateDialog::closed);
    if (dialog) {
        dialog->deleteLater();
    }
    if (!core || !screenRef) {
        co_return std::nullopt;
    }
    // "Later" or a dismissal skips this build. Every service made by the same maker shares the
    // skip list, so later checks in this run will not offer it again.
    if (!updateNow) {
        core->skip(update);
        co_return std::nullopt;
    }
    std::optional<QString> failure = co_await downloadAndInstall(screenRef.data(), std::move(update));
    co_return failure;
}

QCoro::Task<std::optional<QString>> UpdateService::downloadAndInstall(QWidget* screen, UpdateInfo update)
{
    QPointer<QWidget> screenRef(screen);
    if (!screenRef) {
        co_return std::nullopt;
    }
    QPointer<UpdateCore> core(core_.get());
    // The progress shows once the download begins: an update refused before it shows its
    // reason alone.
    QPointer<DownloadProgressDialog> dialog;
    // The lambda writes the coroutine's local dialog by reference. This is sound only because the
    // connection is cut right after install() returns, while that frame still exists. screenRef as
    // context drops the connection if the screen goes first.
    const QMetaObject::Connection started =
        QObject::connect(core.data(), &UpdateCore::downloadStarted, screenRef.data(), [&dialog, screenRef, core] {
            auto* shown = new DownloadProgressDialog(screenRef);
            dialog = shown;
            QObject::connect(core.data(), &UpdateCore::progressChanged, shown,
                             [shown, core] { shown->setProgress(core->progress()); });
            QObject::connect(shown, &DownloadProgressDialog::cancelled, core.data(), &UpdateCore::cancel);
            shown->present();
        });
    // On success install() ends the process through the environment and yields none. A refusal
    // before the download never emits downloadStarted, so no progress dialog appears.
    std::optional<QString> failure = co_await core->install(std::move(update));
    QObject::disconnect(started);
    // dialog is null when the download never started; closeDialog does nothing then.
    closeDialog(dialog);
    if (!core) {
        co_return std::nullopt;
    }
    co_return failure;
}

UpdateOfferMaker updateServiceMaker()
{
    // One SkippedBuilds list is created per maker and shared with every UpdateService it creates.
    auto skipped = std::make_shared<SkippedBuilds>();
    return [skipped](SettingsService& settings) -> std::unique_ptr<UpdateOffer> {
        return std::make_unique<UpdateService>(settings, UpdateEnvironment::system(), skipped);
    };
}

} // namespace korvel
