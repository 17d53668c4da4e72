// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/app.h"
#include "app/models/print_job.h"
#include "app/screens/window_control.h"

#include <QMargins>
#include <QObject>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>

class QAction;
class QMenu;

namespace korvel {

class MainWindow;

// Owns the main window and the tray icon for the whole run: the window is created hidden and
// shown when ready, closing hides it to the tray, the tray toggles it, and only the tray's
// "Exit" ends the program.
class DesktopShell : public QObject, public WindowControl {
    Q_OBJECT
public:
    struct Options {
        // Where the window can hide to. Without a tray, closing minimises instead, or the
        // window could never come back.
        bool trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
        QString trayIconPath = defaultTrayIconPath();
        std::function<void(int)> exit; // ends the event loop with the code; QCoreApplication::exit when empty
        // Shows a desktop notification; the tray's balloon when empty. Tests record it instead.
        std::function<void(const QString& title, const QString& text)> notify;
    };

    // What the tray icon and its tooltip say.
    enum class TrayState { running, stopped, printerProblem };

    DesktopShell(std::unique_ptr<SettingsService> settings, VelmoraApp::Dependencies dependencies, Options options);
    ~DesktopShell() override;

    // "assets/tray_icon.ico" in the program's data files.
    static QString defaultTrayIconPath();
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 720;
    // The smallest window every screen is made to work in.
    static constexpr int kMinWidth = 480;
    static constexpr int kMinHeight = 400;

    // Out of full-screen, maximised or minimised state, centred on the display under the mouse
    // pointer, titled, shown and focused.
    void showWhenReady();
    // A start at login: placed as showWhenReady would, but left in the tray (minimised when
    // there is no tray, so the taskbar can still bring it back), and the service started
    // without waiting for a first frame.
    void startHidden();

    void showWindow() override;
    void hideWindow() override;
    void focusWindow() override;
    bool isWindowVisible() const override;
    bool hasTray() const override { return options_.trayAvailable; }
    void exitApp() override;

    void onWindowClose();
    void toggleWindow();
    void onTrayActivated(QSystemTrayIcon::ActivationReason reason);
    void onTrayMenuItemClick(QAction* item);
    // The person clicked the last notification: the window opens on its job.
    void onNotificationClicked();

    TrayState trayState() const { return trayState_; }
    QString trayToolTip() const { return toolTip_; }
    // The job the last notification was about; empty before the first.
    const QString& notifiedJobId() const { return notifiedJobId_; }

    MainWindow* window() const { return window_.get(); }
    VelmoraApp& app() const { return *app_; }
    QSystemTrayIcon* tray() const { return tray_.get(); }
    QMenu* trayMenu() const { return menu_.get(); }

private:
    void initTray_();
    void placeWindow_();
    // The window manager's frame around the window; a usual one before it is shown.
    QMargins frameMargins_() const;
    // Pulls a window that sticks out of its display back in, shrinking it if need be.
    void keepOnScreen_();
    // Reads the state again from the service and the home screen; redraws the tray on change.
    void updateTrayState_();
    void onJobUpdated_(const PrintJobPtr& job);
    QIcon trayIconFor_(TrayState state) const;

    Options options_;
    std::unique_ptr<MainWindow> window_;
    VelmoraApp* app_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    QIcon baseIcon_;
    TrayState trayState_ = TrayState::stopped;
    QString toolTip_;
    QString notifiedJobId_;
};

} // namespace korvel
