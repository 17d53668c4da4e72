// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/base/detached.h"
#include "app/models/print_result.h"
#include "app/models/printer_config.h"
#include "app/screens/update_offer.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace korvel {

class AuthApiService;
class LoginStart;
class MessageBar;
class Navigator;
class PrinterPlatform;
class ServiceManager;
class SettingsService;
class WindowControl;

// The printer operations the screens use: the program's printer bridge, or what a test puts in.
struct PrinterAccess {
    std::function<QCoro::Task<QList<PrinterDevice>>()> getDevices;
    // The test page on a printer, laid out for its head.
    std::function<QCoro::Task<PrintResult>(PrinterConfig printer, QString displayName)> printTest;
    // The alignment page (rulers, numbered dot columns). Optional.
    std::function<QCoro::Task<PrintResult>(PrinterConfig printer)> printAlignment;
    // What keeps a printer from printing now, in plain words; empty when nothing does. Optional.
    std::function<QCoro::Task<QString>(QString printerName)> printerProblem;

    static PrinterAccess of(const PrinterPlatform& bridge);
};

using AuthMaker = std::function<std::unique_ptr<AuthApiService>(QString baseUrl)>;

// What every screen can reach: the two state objects, the navigator, the transient messages,
// the main window, and the outside services screens call.
struct ScreenContext {
    SettingsService& settings;
    ServiceManager& manager;
    Navigator& navigator;
    MessageBar& messages;
    WindowControl& window;
    PrinterAccess printers;
    AuthMaker makeAuth;
    UpdateOfferMaker makeUpdateOffer;
    std::shared_ptr<LoginStart> loginStart; // none: the platform offers no start at login
};

// Runs a task nobody waits for, logging under "[UI] " instead of losing what it throws.
inline void detach(QCoro::Task<void> task, QString what)
{
    detach(std::move(task), QStringLiteral("[UI] "), std::move(what));
}

} // namespace korvel
