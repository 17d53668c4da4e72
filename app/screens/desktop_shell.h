// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/app.h"
#include "app/screens/window_control.h"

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
    };

    DesktopShell(std::unique_ptr<SettingsService> settings, VelmoraApp::Dependencies dependencies, Options options);
    ~DesktopShell() override;

    // "assets/tray_icon.ico" in the program's data files.
    static QString defaultTrayIconPath();
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 720;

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

    MainWindow* window() const { return window_.get(); }
    VelmoraApp& app() const { return *app_; }
    QSystemTrayIcon* tray() const { return tray_.get(); }
    QMenu* trayMenu() const { return menu_.get(); }

private:
    void initTray_();
    void placeWindow_();

    Options options_;
    std::unique_ptr<MainWindow> window_;
    VelmoraApp* app_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> tray_;
};

} // namespace korvel
