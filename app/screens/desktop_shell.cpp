// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/desktop_shell.h"

#include "app/base/data_files.h"
#include "app/base/detached.h"
#include "app/base/log.h"
#include "app/models/cashier_text.h"
#include "app/screens/consent_dialog.h"
#include "app/screens/home_screen.h"
#include "app/screens/job_row.h"
#include "app/screens/main_window.h"
#include "app/screens/theme.h"
#include "app/services/service_manager.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace korvel {
namespace {

// Stands in for the icon file if an installation lost it, so the tray still has an icon.
QIcon drawnIcon()
{
    // A 32 px transparent pixmap with a rounded blue square and a white rectangle on it.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x1E, 0x5E, 0xA8));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(9, 7, 14, 18));
    return QIcon(pixmap);
}

// The service stops first: it takes no more prints, lets the receipt at the printer finish
// and ends every other job, so none is left without its end. Immediate when nothing runs.
QCoro::Task<void> stopServiceThenExit(QPointer<VelmoraApp> app, std::function<void(int)> exit)
{
    // If the app is already destroyed, nothing needs stopping and the program exits at once.
    if (app) {
        co_await app->manager().shutDown();
    }
    // The exit code is 0 on both paths.
    exit(0);
}

} // namespace

DesktopShell::DesktopShell(std::unique_ptr<SettingsService> settings, VelmoraApp::Dependencies dependencies,
                           Options options)
    : options_(std::move(options))
    , window_(std::make_unique<MainWindow>())
{
    // Without an exit hook, the shell ends Qt's event loop itself.
    if (!options_.exit) {
        options_.exit = [](int code) { QCoreApplication::exit(code); };
    }
    // Created hidden at its start size; shown by showWhenReady.
    window_->resize(kWidth, kHeight);
    window_->setMinimumSize(kMinWidth, kMinHeight);
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // The app is a child of the window, so the window deletes it. The shell passes itself as the
    // app's window control.
    app_ = new VelmoraApp(std::move(settings), std::move(dependencies), *this, window_.get());
    layout->addWidget(app_);
    connect(window_.get(), &MainWindow::closeRequested, this, &DesktopShell::onWindowClose);
    // Consent questions from the service open the dialog. Only allowed counts as yes; denied and
    // withdrawn both give false.
    app_->manager().setConsentCallback([](const ConsentQuestion& question) -> QCoro::Task<bool> {
        const ConsentDialog::Answer answer = co_await ConsentDialog::ask(question);
        co_return answer == ConsentDialog::Answer::allowed;
    });
    initTray_();
    connect(&app_->manager(), &ServiceManager::changed, this, &DesktopShell::updateTrayState_);
    connect(&app_->manager(), &ServiceManager::jobUpdated, this, &DesktopShell::onJobUpdated_);
    connect(&app_->home(), &HomeScreen::printerChecked, this, &DesktopShell::updateTrayState_);
    connect(&app_->settings(), &SettingsService::changed, this, &DesktopShell::updateTrayState_);
    // Computed once here, so the state and tooltip are set before any signal arrives.
    updateTrayState_();
}

DesktopShell::~DesktopShell()
{
    // The callback is cleared first, so no consent dialog can open while the shell is being torn
    // down.
    app_->manager().setConsentCallback({});
    // The tray goes before the window; its menu, owned by menu_, outlives it as a member declared
    // earlier.
    tray_.reset();
    window_.reset();
}

QString DesktopShell::defaultTrayIconPath()
{
    return dataFilePath(QStringLiteral("assets/tray_icon.ico"));
}

void DesktopShell::initTray_()
{
    QIcon icon(options_.trayIconPath);
    // Either test failing logs the path and falls back to the drawn icon.
    if (icon.isNull() || !QFileInfo::exists(options_.trayIconPath)) {
        logLine(QStringLiteral("[Tray] Icon file missing: ") + options_.trayIconPath);
        icon = drawnIcon();
    }
    // trayIconFor_ draws onto baseIcon_, so it must be set before the tray icon is created below.
    baseIcon_ = icon;
    window_->setWindowIcon(icon);
    // Windows without a parent, the consent dialog among them, show the program's icon too
    // rather than the window manager's stand-in.
    QGuiApplication::setWindowIcon(icon);
    // Without a tray, menu_ and tray_ stay null. hideWindow and exitApp test tray_ for this case.
    if (!options_.trayAvailable) {
        logLine(QStringLiteral("[Tray] No system tray: closing the window minimises it"));
        return;
    }
    menu_ = std::make_unique<QMenu>();
    QAction* showHide = menu_->addAction(QStringLiteral("Show / Hide Window"));
    showHide->setData(QStringLiteral("show_hide"));
    menu_->addSeparator();
    QAction* exit = menu_->addAction(QStringLiteral("Exit"));
    exit->setData(QStringLiteral("exit"));
    // Items are told apart by the key each carries in its data, not by its label.
    connect(menu_.get(), &QMenu::triggered, this, &DesktopShell::onTrayMenuItemClick);

    // The first icon reflects trayState_, which starts as stopped.
    tray_ = std::make_unique<QSystemTrayIcon>(trayIconFor_(trayState_));
    tray_->setToolTip(QStringLiteral("Korvel Print"));
    connect(tray_.get(), &QSystemTrayIcon::messageClicked, this, &DesktopShell::onNotificationClicked);
    // Right button: the platform pops the menu up itself.
    tray_->setContextMenu(menu_.get());
    // Left clicks arrive through activated; see onTrayActivated.
    connect(tray_.get(), &QSystemTrayIcon::activated, this, &DesktopShell::onTrayActivated);
    tray_->show();
}

void DesktopShell::showWhenReady()
{
    placeWindow_();
    showWindow();
    focusWindow();
    // The window manager has framed the window by the next turns of the loop.
    QTimer::singleShot(200, this, [this] { keepOnScreen_(); });
    logLine(QStringLiteral("[Window] Shown: %1 %2x%3")
                .arg(window_->windowTitle())
                .arg(window_->width())
                .arg(window_->height()));
}

void DesktopShell::startHidden()
{
    placeWindow_();
    hideWindow();
    logLine(tray_ ? QStringLiteral("[Window] Started hidden in the tray")
                  : QStringLiteral("[Window] Started minimised: no system tray"));
    // The service starts here directly, since a hidden window never shows a first frame.
    app_->home().start();
}

void DesktopShell::placeWindow_()
{
    // Leaves maximised, full-screen or minimised state, so the resize and move below take effect.
    window_->setWindowState(Qt::WindowNoState);
    // The display under the pointer, else the primary one. With no display at all, only the title
    // is set.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen != nullptr) {
        const QRect area = screen->availableGeometry();
        // A smaller display gets a window that fits it, frame and title bar included: at a
        // large scale factor a window of the display's size put its bottom edge, and the
        // buttons there, off the screen. The frame is known once the window is shown (see
        // showWindow); until then a usual one is allowed for.
        const QMargins frame = frameMargins_();
        const QSize room = area.size().shrunkBy(frame);
        // Example: an available area of 1366×728 with the usual frame 8, 40, 8, 8 leaves room of
        // 1350×680. 1280×720 is bounded to 1280×680, which is already above the 480×400 minimum.
        const QSize size = QSize(kWidth, kHeight).boundedTo(room).expandedTo(window_->minimumSize());
        window_->resize(size);
        // Centring the outer size, frame included, keeps the title bar inside the area. In the
        // example above, the 1296×728 frame lands exactly on the area.
        QRect outer(QPoint(0, 0), size.grownBy(frame));
        outer.moveCenter(area.center());
        window_->move(outer.topLeft());
    }
    window_->setWindowTitle(MainWindow::title());
}

QMargins DesktopShell::frameMargins_() const
{
    const QRect outer = window_->frameGeometry();
    const QRect inner = window_->geometry();
    // Only a visible window whose frame differs from its client area gives real margins. Otherwise
    // the guess is 8 left, 40 top, 8 right and 8 bottom.
    if (window_->isVisible() && outer != inner) {
        return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                outer.bottom() - inner.bottom()};
    }
    return {8, 40, 8, 8};
}

void DesktopShell::keepOnScreen_()
{
    QScreen* screen = window_->screen();
    // Maximised and full-screen windows are left where the window manager placed them.
    if (screen == nullptr || window_->isMaximized() || window_->isFullScreen()) {
        return;
    }
    const QRect area = screen->availableGeometry();
    // A frame already inside the available area is left untouched.
    if (area.contains(window_->frameGeometry())) {
        return;
    }
    const QMargins frame = frameMargins_();
    const QSize size = window_->size().boundedTo(area.size().shrunkBy(frame)).expandedTo(window_->minimumSize());
    window_->resize(size);
    QRect outer(window_->frameGeometry().topLeft(), size.grownBy(frame));
    // QRect's bottom is inclusive, hence the +1. qMax makes the top edge win when the window is
    // taller than the area. Example: area 0–767 and outer height 800 give qMax(0, -32) = 0, so the
    // title bar stays on screen.
    outer.moveTop(qBound(area.top(), outer.top(), qMax(area.top(), area.bottom() - outer.height() + 1)));
    outer.moveLeft(qBound(area.left(), outer.left(), qMax(area.left(), area.right() - outer.width() + 1)));
    window_->move(outer.topLeft());
}

void DesktopShell::showWindow()
{
    // Clearing only the minimised bit keeps a maximised window maximised.
    if (window_->isMinimized()) {
        window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void DesktopShell::hideWindow()
{
    // Without a tray, a hidden window could not be brought back, so it is minimised to the taskbar
    // instead.
    if (tray_) {
        window_->hide();
    } else {
        window_->showMinimized();
    }
}

void DesktopShell::focusWindow()
{
    window_->raise();
    window_->activateWindow();
}

bool DesktopShell::isWindowVisible() const
{
    // A minimised window counts as not visible, so toggleWindow restores it rather than hiding it.
    return window_->isVisible() && !window_->isMinimized();
}

void DesktopShell::onWindowClose()
{
    hideWindow();
}

void DesktopShell::toggleWindow()
{
    if (isWindowVisible()) {
        hideWindow();
    } else {
        showWindow();
        focusWindow();
    }
}

void DesktopShell::exitApp()
{
    logLine(QStringLiteral("[Tray] Exit"));
    if (tray_) {
        // Hiding first removes the icon from the tray at once, before the service finishes
        // stopping.
        tray_->hide();
        tray_.reset();
    }
    // The window itself goes with the shell once the event loop has ended.
    window_->hide();
    // The shutdown runs unawaited. app_ is passed as a QPointer so the coroutine skips shutdown if
    // the app is destroyed first.
    detach(stopServiceThenExit(app_, options_.exit), QStringLiteral("[Tray] "), QStringLiteral("exit"));
}

void DesktopShell::onTrayActivated(QSystemTrayIcon::ActivationReason reason)
{
    // A double click also arrives as a single click first; toggling twice would undo it.
    if (reason == QSystemTrayIcon::Trigger) {
        toggleWindow();
    }
}

void DesktopShell::onTrayMenuItemClick(QAction* item)
{
    // Ignores a null action, and any action that is not in this menu.
    if (!menu_ || item == nullptr || !menu_->actions().contains(item)) {
        return;
    }
    const QString key = item->data().toString();
    if (key == QLatin1String("show_hide")) {
        toggleWindow();
    } else if (key == QLatin1String("exit")) {
        exitApp();
    }
}

void DesktopShell::updateTrayState_()
{
    const ServiceManager& manager = app_->manager();
    const QString printerProblem = app_->home().printerProblem();
    // The newest job that has ended: a failure stays a problem until a receipt prints again.
    PrintJobPtr lastEnded;
    // Takes the first done or failed job in recentJobs' order, skipping jobs that have not ended.
    for (const PrintJobPtr& job : manager.recentJobs()) {
        if (job->status == PrintJobStatus::done || job->status == PrintJobStatus::failed) {
            lastEnded = job;
            break;
        }
    }
    TrayState state = TrayState::running;
    QString text;
    // The first matching case wins: starting, then stopped with an error, then printer problem,
    // then last receipt failed, else running.
    if (!manager.isRunning() && !manager.errorMessage()) {
        state = TrayState::stopped;
        text = QStringLiteral("Korvel Print \u2014 starting");
    } else if (!manager.isRunning()) {
        state = TrayState::stopped;
        text = QStringLiteral("Korvel Print — stopped: ") +
               serviceProblemText(manager.errorMessage().value_or(QString()), manager.port()).cause;
    } else if (!printerProblem.isEmpty()) {
        state = TrayState::printerProblem;
        text = QStringLiteral("Korvel Print — printer problem: ") + printerProblem;
    } else if (lastEnded && lastEnded->status == PrintJobStatus::failed) {
        state = TrayState::printerProblem;
        text = QStringLiteral("Korvel Print — last receipt failed: ") +
               jobFailureText(lastEnded->error.value_or(QString()), lastEnded->printerName).cause;
    } else {
        text = QStringLiteral("Korvel Print — running on port ") + QString::number(manager.port());
    }
    // The icon is redrawn only when the state changes or the tray icon is null. The tooltip is
    // rewritten on every call.
    const bool iconChanged = state != trayState_ || !tray_;
    trayState_ = state;
    toolTip_ = text;
    if (tray_) {
        if (iconChanged || tray_->icon().isNull()) {
            tray_->setIcon(trayIconFor_(state));
        }
        tray_->setToolTip(text);
    }
}

QIcon DesktopShell::trayIconFor_(TrayState state) const
{
    // The program's icon with a dot in its corner: green running, grey stopped, red problem.
    const QColor dot = state == TrayState::running   ? theme::green
                       : state == TrayState::stopped ? theme::grey
                                                     : theme::red;
    QIcon icon;
    // Several sizes let the platform pick the one that fits its tray. Sizes the base icon cannot
    // provide are skipped.
    for (const int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap = baseIcon_.pixmap(size, size);
        if (pixmap.isNull()) {
            continue;
        }
        // A pixmap can come back smaller than asked; scaling it to the full size keeps the dot in
        // the corner.
        pixmap = pixmap.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // At size 32, r is 7.04 and the centre is at 24.46, so the dot's edge ends at 31.5, just
        // inside the pixmap.
        const qreal r = size * 0.22;
        const QPointF centre(size - r - 0.5, size - r - 0.5);
        painter.setPen(QPen(Qt::white, qMax(1.0, size / 16.0)));
        painter.setBrush(dot);
        painter.drawEllipse(centre, r, r);
        // A problem adds an exclamation mark: a stroke from above the centre to just below it, and
        // a point beneath.
        if (state == TrayState::printerProblem) {
            painter.setPen(QPen(Qt::white, qMax(1.0, size / 14.0), Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(centre.x(), centre.y() - r * 0.5), QPointF(centre.x(), centre.y() + r * 0.1));
            painter.drawPoint(QPointF(centre.x(), centre.y() + r * 0.5));
        }
        painter.end();
        icon.addPixmap(pixmap);
    }
    // If no size produced a pixmap, the plain base icon is used.
    return icon.isNull() ? baseIcon_ : icon;
}

void DesktopShell::onJobUpdated_(const PrintJobPtr& job)
{
    // Only failed jobs notify, and a job already notified does not notify again on later updates.
    if (job->status != PrintJobStatus::failed || job->id == notifiedJobId_) {
        return;
    }
    // A person looking at the window sees the job fail there.
    if (isWindowVisible() && window_->isActiveWindow()) {
        // notifiedJobId_ is left unchanged here, so this job can still notify if it is updated
        // again while the window is not in front.
        return;
    }
    notifiedJobId_ = job->id;
    const CashierText text = jobFailureText(job->error.value_or(QString()), job->printerName);
    const QString title = QStringLiteral("Not printed: ") + JobRow::receiptText(*job);
    logLine(QStringLiteral("[Tray] Notified: ") + title + QStringLiteral(" — ") + text.line());
    // Tried in order: the notify hook, then the tray balloon for 15 seconds, then a taskbar alert.
    if (options_.notify) {
        options_.notify(title, text.line());
    } else if (tray_ && QSystemTrayIcon::supportsMessages()) {
        tray_->showMessage(title, text.line(), QSystemTrayIcon::Warning, 15000);
    } else {
        // No tray to speak from: the task bar entry asks for attention instead.
        QApplication::alert(window_.get());
    }
}

void DesktopShell::onNotificationClicked()
{
    logLine(QStringLiteral("[Tray] Notification clicked: opening job ") + notifiedJobId_);
    showWindow();
    focusWindow();
    // Before any notification the id is empty, and the window only opens.
    if (!notifiedJobId_.isEmpty()) {
        app_->home().showJob(notifiedJobId_);
    }
}

} // namespace korvel
