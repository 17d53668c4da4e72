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

inline constexpr qint64 kDefaultPort = 8765;

} // namespace korvel::settings_keys
