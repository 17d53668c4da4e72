// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

namespace korvel {

// The outcome of one print. Printing never throws: it reports through this value.
struct PrintResult {
    bool success = false;
    std::optional<QString> error;

    static PrintResult ok() { return {true, std::nullopt}; }
    static PrintResult failure(QString message) { return {false, std::move(message)}; }
};

// One printer the system knows; both fields hold the printer's name as the OS reports it.
struct PrinterDevice {
    QString name;
    QString address;
    // What the shop calls it ("Epson TM-T20 at the counter"), where the OS keeps one apart from
    // the queue's name; empty otherwise.
    QString description = QString();

    friend bool operator==(const PrinterDevice&, const PrinterDevice&) = default;
};

} // namespace korvel
