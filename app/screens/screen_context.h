// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/base/detached.h"
#include "app/models/print_result.h"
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
class ServiceManager;
class SettingsService;
class WindowControl;

// The printer operations the printer settings screen uses; the printer bridge's own unless a
// test puts others in.
struct PrinterAccess {
    std::function<QCoro::Task<QList<PrinterDevice>>()> getDevices;
    std::function<QCoro::Task<PrintResult>(QString printerName, QString displayName, int paperWidthMm)> printTest;
    // What keeps a printer from printing now, in plain words; empty when nothing does. Optional.
    std::function<QCoro::Task<QString>(QString printerName)> printerProblem;

    static PrinterAccess platform();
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
