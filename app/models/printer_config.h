// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/base/strings.h"
#include "app/models/printer_profile.h"

#include <QList>
#include <QString>

#include <optional>

namespace korvel {

// Declaration order is the stored index; the names are the stored JSON values (PaperWidth
// lives with the profile, which takes its defaults from it).
enum class PrinterType { bluetooth, windowsPrinter };

int paperWidthMm(PaperWidth width);
// 58 is mm58; any other width is taken as 80 mm paper.
PaperWidth paperWidthForMm(int millimetres);
QString paperWidthName(PaperWidth width);
QString printerTypeName(PrinterType type);

// The chosen printer: an immutable value, replaced whole when the user picks another.
struct PrinterConfig {
    QString name;
    QString address;
    PrinterType type = PrinterType::windowsPrinter;
    PaperWidth paperWidth = PaperWidth::mm80;
    // The head as set by the shop; none means the common head for the paper width, so a config
    // stored before profiles existed keeps printing as it did, on the right width.
    std::optional<PrinterProfile> profile = std::nullopt;
    // What this printer is for ("counter", "kitchen", ...), in the list of printers; empty for
    // the default printer.
    QString role = QString();

    // The profile in force: the one set, or the default for the paper.
    PrinterProfile head() const;

    Json toJson() const;
    QString toJsonString() const;

    // Throws when "name" or "address" is missing or not text; unknown "type" and
    // "paperWidth" fall back to bluetooth and mm80. Profile members of the wrong kind keep
    // their defaults; members nobody knows are ignored.
    static PrinterConfig fromJson(const Json& object);
    // None for absent or empty text and for anything fromJson cannot read.
    static std::optional<PrinterConfig> tryParse(const std::optional<QString>& text);

    // The list of printers with roles: a JSON array of such objects. Entries that cannot be
    // read, or that have no role, are left out (and named in errors when given).
    static QList<PrinterConfig> listFromJson(const QString& text, QStringList* errors = nullptr);
    static QString listToJsonString(const QList<PrinterConfig>& printers);

    friend bool operator==(const PrinterConfig&, const PrinterConfig&) = default;
};

} // namespace korvel
