// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/base/strings.h"

#include <QString>

#include <optional>

namespace korvel {

// Declaration order is the stored index; the names are the stored JSON values.
enum class PaperWidth { mm58, mm80 };
enum class PrinterType { bluetooth, windowsPrinter };

int paperWidthMm(PaperWidth width);
QString paperWidthName(PaperWidth width);
QString printerTypeName(PrinterType type);

// The chosen printer: an immutable value, replaced whole when the user picks another.
struct PrinterConfig {
    QString name;
    QString address;
    PrinterType type = PrinterType::windowsPrinter;
    PaperWidth paperWidth = PaperWidth::mm80;

    Json toJson() const;
    QString toJsonString() const;

    // Throws when "name" or "address" is missing or not text; unknown "type" and
    // "paperWidth" fall back to bluetooth and mm80.
    static PrinterConfig fromJson(const Json& object);
    // None for absent or empty text and for anything fromJson cannot read.
    static std::optional<PrinterConfig> tryParse(const std::optional<QString>& text);

    friend bool operator==(const PrinterConfig&, const PrinterConfig&) = default;
};

} // namespace korvel
