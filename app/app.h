// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/screens/screen_context.h"
#include "app/services/service_manager.h"
#include "app/services/settings_service.h"

#include <QWidget>

#include <memory>

class QApplication;

namespace korvel {

class HomeScreen;
class LoginStart;
class MessageBar;
class Navigator;
class WindowControl;

// The root of the application: the two state objects for the whole run, the home route and
// the named settings routes, the transient messages, and the light theme.
class VelmoraApp : public QWidget {
    Q_OBJECT
public:
    struct Dependencies {
        ServiceManager::Dependencies service;
        PrinterAccess printers; // the program's printer bridge (see PrinterAccess::of)
        AuthMaker makeAuth;     // an AuthApiService on the URL when empty
        UpdateOfferMaker makeUpdateOffer = NoUpdateOffer::maker();
        std::shared_ptr<LoginStart> loginStart; // the platform's when empty
    };

    static inline const QString kPrinterSettingsRoute = QStringLiteral("/printer-settings");
    static inline const QString kServerSettingsRoute = QStringLiteral("/server-settings");

    // Starts loading the settings (not awaited: the service manager waits for it before it
    // first starts the server).
    VelmoraApp(std::unique_ptr<SettingsService> settings, Dependencies dependencies, WindowControl& window,
               QWidget* parent = nullptr);
    ~VelmoraApp() override;

    static void applyTheme(QApplication& app);

    SettingsService& settings() const { return *settings_; }
    ServiceManager& manager() const { return *manager_; }
    Navigator& navigator() const { return *navigator_; }
    MessageBar& messages() const { return *messages_; }
    HomeScreen& home() const { return *home_; }
    ScreenContext context();

private:
    std::unique_ptr<SettingsService> settings_;
    std::unique_ptr<ServiceManager> manager_;
    Dependencies deps_;
    WindowControl& window_;
    Navigator* navigator_;
    MessageBar* messages_;
    HomeScreen* home_;
};

} // namespace korvel
