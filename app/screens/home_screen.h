// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/models/print_job.h"
#include "app/screens/screen_context.h"
#include "app/screens/update_offer.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace korvel {

class JobHistoryCard;
class PrintCountCard;
class PrinterCard;
class ServerStatusCard;
class SetupRequiredView;
class TopBar;
class UpdateBanner;

// The home route, alive for the whole run: the service state, the two URLs, the printer, the
// last job and the print count, and the ways to both settings screens. After its first frame
// it installs the open-settings handler, starts the service and runs the update check once.
class HomeScreen : public QWidget {
    Q_OBJECT
public:
    explicit HomeScreen(ScreenContext context, QWidget* parent = nullptr);
    ~HomeScreen() override;

    const std::optional<OfferedUpdate>& heldUpdate() const { return update_; }

    TopBar* topBar() const { return topBar_; }
    QToolButton* minimizeButton() const { return minimize_; }
    QToolButton* settingsButton() const { return settings_; }
    // Only where there is no tray to exit from.
    QToolButton* exitButton() const { return exit_; }
    SetupRequiredView* setupView() const { return setup_; }
    UpdateBanner* updateBanner() const { return banner_; }
    ServerStatusCard* statusCard() const { return status_; }
    PrinterCard* printerCard() const { return printer_; }
    JobHistoryCard* historyCard() const { return history_; }
    QScrollArea* scrollArea() const { return scroll_; }
    PrintCountCard* printCountCard() const { return count_; }
    bool showsSetupView() const;

    // Installs the open-settings handler, starts the service and runs the update check, once:
    // after the first frame, or at once for a window that starts hidden and draws no frame.
    void start();

    // Brings the job's row into view and marks it (a notification about it was clicked).
    void showJob(const QString& jobId);
    // What keeps the chosen printer from printing, as last read; empty when nothing does.
    const QString& printerProblem() const { return printerProblem_; }

Q_SIGNALS:
    // The service start after the first frame is over.
    void ready();
    // The chosen printer's state has been read again.
    void printerChecked();
    // The start-up update check is over, whatever it found.
    void updateCheckEnded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    static QCoro::Task<void> init_(QPointer<HomeScreen> self);
    static QCoro::Task<void> checkForUpdate_(QPointer<HomeScreen> self);
    static QCoro::Task<void> openSettingsHandler_(QPointer<HomeScreen> self);
    static QCoro::Task<void> checkPrinter_(QPointer<HomeScreen> self);
    void dismissBanner_();
    void startUpdate_();
    // Shows a failed installation's message; what failed is no longer offered.
    static void showUpdateFailure_(const QPointer<HomeScreen>& self, const std::optional<QString>& failure);
    // Opens a settings route; when it closes, the service picks up what changed.
    void openRoute_(const QString& route);
    void rebuild_();

    ScreenContext ctx_;
    std::optional<OfferedUpdate> update_;
    // Said where the banner goes by a build that does not update itself.
    QString updateNotice_;
    bool started_ = false;
    // The last finished job the printer's state was read after.
    PrintJobPtr checkedAfter_;
    QString printerProblem_;

    TopBar* topBar_;
    QToolButton* minimize_;
    QToolButton* settings_;
    QToolButton* exit_ = nullptr;
    QStackedWidget* body_;
    SetupRequiredView* setup_;
    UpdateBanner* banner_;
    ServerStatusCard* status_;
    PrinterCard* printer_;
    QScrollArea* scroll_;
    JobHistoryCard* history_;
    PrintCountCard* count_;
};

} // namespace korvel
