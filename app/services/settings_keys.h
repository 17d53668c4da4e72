// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace korvel::settings_keys {

// Every key of the settings file, spelled here only. Defaults live beside them.
inline const QString apiUrl = QStringLiteral("api_url");               // text, default: the build's URL
inline const QString apiToken = QStringLiteral("api_token");           // text, protected, default ""
inline const QString serverPort = QStringLiteral("server_port");       // integer, default 8765
inline const QString vendorName = QStringLiteral("vendor_name");       // text, default ""
inline const QString vendorEmail = QStringLiteral("vendor_email");     // text, default ""
inline const QString printerConfig = QStringLiteral("printer_config"); // PrinterConfig JSON, default none
// JSON array of PrinterConfig objects, each with its "role" ("kitchen"); default none. The
// default printer stays in printer_config.
inline const QString printers = QStringLiteral("printers");
// integer 0 or 1, default 0: the start-at-login switch has been set once, by the user or by the
// first login, so a later login leaves the user's choice alone
inline const QString loginStartChosen = QStringLiteral("login_start_chosen");
// text, default "": the web origins approved to use the local API besides the backend's own
// site ("https://shop.example, http://192.168.1.20:3000"), separated by commas or blanks
inline const QString allowedOrigins = QStringLiteral("allowed_origins");

inline constexpr qint64 kDefaultPort = 8765;

} // namespace korvel::settings_keys
