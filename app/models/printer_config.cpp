// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/models/printer_config.h"

#include "app/base/app_exception.h"
#include "app/base/json_read.h"

namespace korvel {

int paperWidthMm(PaperWidth width)
{
    // Any width but mm58 is 80 mm, so this and paperWidthForMm round-trip 58 and 80 and send every
    // other millimetre count to 80.
    return width == PaperWidth::mm58 ? 58 : 80;
}

PaperWidth paperWidthForMm(int millimetres)
{
    return millimetres == 58 ? PaperWidth::mm58 : PaperWidth::mm80;
}

QString paperWidthName(PaperWidth width)
{
    // fromJson compares against these strings exactly; only "mm58" reads back as mm58.
    return width == PaperWidth::mm58 ? QStringLiteral("mm58") : QStringLiteral("mm80");
}

QString printerTypeName(PrinterType type)
{
    // "windowsPrinter" is the only name fromJson maps to that type; any other stored text reads as
    // bluetooth.
    return type == PrinterType::bluetooth ? QStringLiteral("bluetooth") : QStringLiteral("windowsPrinter");
}

Json PrinterConfig::toJson() const
{
    Json object = Json::object();
    object["name"] = ss(name);
    object["address"] = ss(address);
    object["type"] = ss(printerTypeName(type));
    object["paperWidth"] = ss(paperWidthName(paperWidth));
    // Profile members go flat into this same object, not nested; their presence is what tells
    // fromJson that a profile was set.
    if (profile) {
        profile->writeTo(object);
    }
    // An empty role is left out, and listFromJson rejects entries without one, so a printer saved
    // here with no role is not read back by it.
    if (!role.isEmpty()) {
        object["role"] = ss(role);
    }
    return object;
}

QString PrinterConfig::toJsonString() const
{
    return qs(toJson().dump());
}

namespace {

QString requiredText(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) {
        throw AppException(QStringLiteral("printer_config: \"%1\" must be text").arg(QLatin1String(key)));
    }
    return qs(it->get<std::string>());
}

bool memberEquals(const Json& object, const char* key, const char* expected)
{
    const auto it = object.find(key);
    // Case-sensitive exact match on a string; a missing key or a value of another kind gives
    // false.
    return it != object.end() && it->is_string() && it->get_ref<const std::string&>() == expected;
}

} // namespace

PrinterConfig PrinterConfig::fromJson(const Json& object)
{
    if (!object.is_object()) {
        throw AppException(QStringLiteral("printer_config must be a JSON object"));
    }
    PrinterConfig config;
    config.name = requiredText(object, "name");
    config.address = requiredText(object, "address");
    config.type = memberEquals(object, "type", "windowsPrinter") ? PrinterType::windowsPrinter : PrinterType::bluetooth;
    // The paper width is read before the profile because readFrom starts from this width's
    // default: an mm58 config with no "dotsPerLine" gets 384.
    config.paperWidth = memberEquals(object, "paperWidth", "mm58") ? PaperWidth::mm58 : PaperWidth::mm80;
    if (PrinterProfile::presentIn(object)) {
        config.profile = PrinterProfile::readFrom(object, config.paperWidth);
    }
    const auto role = object.find("role");
    if (role != object.end() && role->is_string()) {
        // Trimmed, so a role of only blanks counts as empty; a role that is not text is ignored.
        config.role = qs(role->get<std::string>()).trimmed();
    }
    return config;
}

PrinterProfile PrinterConfig::head() const
{
    // With no profile set, the default is built from the current paperWidth on each call, so it
    // follows a changed width.
    return profile.value_or(PrinterProfile::defaultFor(paperWidth));
}

std::optional<PrinterConfig> PrinterConfig::tryParse(const std::optional<QString>& text)
{
    if (!text || text->isEmpty()) {
        return std::nullopt;
    }
    try {
        return fromJson(parseJson(ss(*text)));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QList<PrinterConfig> PrinterConfig::listFromJson(const QString& text, QStringList* errors)
{
    QList<PrinterConfig> printers;
    // Blank text is an empty list with no error, not a parse failure.
    if (text.trimmed().isEmpty()) {
        return printers;
    }
    Json list;
    try {
        list = parseJson(ss(text));
    } catch (const std::exception& e) {
        if (errors) {
            errors->append(QStringLiteral("printers is not JSON: %1").arg(QString::fromUtf8(e.what())));
        }
        return printers;
    }
    if (!list.is_array()) {
        if (errors) {
            errors->append(QStringLiteral("printers must be a JSON array"));
        }
        return printers;
    }
    // Each entry is read on its own: a bad one is reported with its index, as "printers[2]: ...",
    // and the rest are still kept.
    for (size_t i = 0; i < list.size(); ++i) {
        try {
            PrinterConfig printer = fromJson(list[i]);
            // fromJson accepts a missing role; in this list it is required, so it becomes an error
            // for this entry.
            if (printer.role.isEmpty()) {
                throw AppException(QStringLiteral("\"role\" must be text that is not empty"));
            }
            printers.append(std::move(printer));
        } catch (const std::exception& e) {
            if (errors) {
                errors->append(QStringLiteral("printers[%1]: %2").arg(i).arg(QString::fromUtf8(e.what())));
            }
        }
    }
    return printers;
}

QString PrinterConfig::listToJsonString(const QList<PrinterConfig>& printers)
{
    Json list = Json::array();
    for (const PrinterConfig& printer : printers) {
        list.push_back(printer.toJson());
    }
    return qs(list.dump());
}

} // namespace korvel
