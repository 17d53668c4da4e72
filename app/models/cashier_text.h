// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace korvel {

// A failure as the person at the till reads it: what went wrong, in the shop's words, and what
// to do about it. The technical text it was made from stays as it is in the API, the events
// and the log; screens show it one click away.
struct CashierText {
    QString cause;
    QString action;

    // "cause — action", the one line a list or a notification has room for.
    QString line() const;
};

// A failed job's error. `printerName` is the printer it went to as the window names it; empty
// when not known.
CashierText jobFailureText(const QString& error, const QString& printerName);

// Why the print service is not running (the service manager's error message).
CashierText serviceProblemText(const QString& error, qint64 port);

// Where the person manages this system's printers, in its own words; one file per platform.
namespace platform_hints {
// The place itself: "the printer settings (CUPS)", "Windows Settings → Printers & scanners".
QString printerSettings();
} // namespace platform_hints

} // namespace korvel
